#pragma once

#include "VantorLib/audio/AmpSimulatorProcessor.h"
#include "VantorLib/audio/AudioProcessorLite.h"
#include "VantorLib/core/HeapAlignedAVX.h"

#include <atomic>
#include <stdexcept>
#include <vector>

namespace tessivar::test
{

/** A circuit model that keeps the model contract and counts what reaches it.

    It registers N records (0 "Status" at 1, the others unnamed at 0.25 with default 0.25), applies every record in
    index order at the end of its constructor, and switches its own mode from "Status" (10 at 0.5 and above, else 11).
    Its mono hook writes gain × input. Every hook counts its calls; nothing on a hook allocates. */
template <int N>
class FakeLiteModel : public VantorLib::AudioProcessorLite<double>
{
public:
    static constexpr int numRecords = N;
    static constexpr int logCapacity = 64;

    explicit FakeLiteModel (float initialSampleRate) : VantorLib::AudioProcessorLite<double> (initialSampleRate, N)
    {
        setParameterRecord (0, "Status", 1.0f, 1.0f);
        for (int i = 1; i < N; ++i)
            setParameterRecord (i, nullptr, 0.25f, 0.25f);
        applyAllParameters();
        ++alive;
    }

    ~FakeLiteModel() override { --alive; }

    /** Models alive of this kind. */
    static inline std::atomic<int> alive{ 0 };

    std::atomic<double> gain{ 2.0 };

    std::atomic<int> rateCalls{ 0 }, blockSizeCalls{ 0 }, parameterCalls{ 0 }, resetCalls{ 0 }, processCalls{ 0 };
    std::atomic<float> lastRate{ 0.0f }, lastValue{ 0.0f };
    std::atomic<int> lastIndex{ -2 };

    /** The first logCapacity parameter changes, and the sample counts of the first logCapacity mono blocks. */
    int changedIndices[logCapacity]{};
    float changedValues[logCapacity]{};
    int blockSizes[logCapacity]{};

protected:
    void onSampleRateChange (float rate) override
    {
        lastRate = rate;
        ++rateCalls;
    }

    void onBlockSizeChange (int) override { ++blockSizeCalls; }

    void onParameterValueChange (int index, float value) override
    {
        const int n = parameterCalls.fetch_add (1);
        if (n < logCapacity)
        {
            changedIndices[n] = index;
            changedValues[n] = value;
        }
        lastIndex = index;
        lastValue = value;
        if (index == 0)
            setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
    }

    void onMemoryReset() override { ++resetCalls; }

    void onProcessMono (double* in, double* out, int numSamples) override
    {
        const int n = processCalls.fetch_add (1);
        if (n < logCapacity)
            blockSizes[n] = numSamples;
        const double g = gain.load();
        for (int i = 0; i < numSamples; ++i)
            out[i] = g * in[i];
    }
};

/** A model whose constructor throws after its base and a member have allocated. */
class ThrowingLiteModel : public VantorLib::AudioProcessorLite<double>
{
public:
    explicit ThrowingLiteModel (float initialSampleRate)
        : VantorLib::AudioProcessorLite<double> (initialSampleRate, 4), scratch (1000, 0.0)
    {
        throw std::runtime_error ("model construction failed");
    }

private:
    std::vector<double> scratch;
};

/** An amplifier model in 32-byte aligned storage, with the record count of the largest head. Its constructor notes
    whether bytes it has not written yet read zero; its preamp triples, its power amp multiplies by five. */
class FakeAlignedAmp : public VantorLib::AmpSimulatorProcessor<double>, public VantorLib::HeapAlignedAVX
{
public:
    explicit FakeAlignedAmp (float initialSampleRate) : VantorLib::AmpSimulatorProcessor<double> (initialSampleRate, 26)
    {
        const volatile unsigned char* bytes = untouched;
        for (unsigned i = 0; i < sizeof (untouched); ++i)
            storageWasZero = storageWasZero && bytes[i] == 0;
        setParameterRecord (0, "Status", 1.0f, 1.0f);
        applyAllParameters();
        ++alive;
    }

    ~FakeAlignedAmp() override { --alive; }

    static inline std::atomic<int> alive{ 0 };
    bool storageWasZero = true;

    void setSpeakerLoad (const VantorLib::SpeakerReactiveLoad&) override {}

protected:
    void onParameterValueChange (int index, float value) override
    {
        if (index == 0)
            setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
    }

    void onProcessPreamp (double* in, double* out, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = 3.0 * in[i];
    }

    void onProcessPoweramp (double* in, double* out, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = 5.0 * in[i];
    }

private:
    unsigned char untouched[96];
};

} // namespace tessivar::test
