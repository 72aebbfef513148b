#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/buffers/TemporaryBufferHolder.h"
#include "vantor_dsp/crossfade/ProcessorCrossfader.h"
#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"
#include "vantor_dsp/filters/StereoHighLowFilters.h"
#include "vantor_dsp/processors/MemoryResetRequest.h"
#include "vantor_dsp/reverb/DattorroReverb.h"

#include <atomic>

namespace Vantor
{

/** The plate reverb: a short modulated pre-delay (1 to 2 ms, one ping-pong delay per input
    channel), two Dattorro tanks in a crossfader, a high-pass and a low-pass filter on the wet
    signal, and dry and wet levels. Two inputs, two outputs, 15 parameters (normalised values;
    curve 1 is x / (9 - 8x)):

    | index | name                   | range                            | default | reaches                   |
    |-------|------------------------|----------------------------------|---------|---------------------------|
    | 0     | "Status"               | 0 .. 1                           | 1       | normal (>= 0.5) or bypass |
    | 1     | "Dry Level"            | 0 .. 1                           | 1       | dry level                 |
    | 2     | "Wet Level"            | 0 .. 1                           | 0.5     | wet level                 |
    | 3     | "Pre Delay"            | 0 .. 200 ms                      | 0       | tank pre-delay, faded     |
    | 4     | "Early Reflections"    | 0 .. 1                           | 0.5     | tank                      |
    | 5     | "Bandwidth"            | 0 .. 1                           | 1       | tank                      |
    | 6     | "Decay"                | 0 .. 1                           | 0       | tank                      |
    | 7     | "Damping"              | 0 .. 1                           | 0.5     | tank                      |
    | 8     | "Density"              | 0 .. 1                           | 0.45    | tank                      |
    | 9     | "Time"                 | 0.1 .. 1                         | 1       | tank time scale, faded    |
    | 10    | "Modulation"           | 0 .. 1                           | 1       | tank                      |
    | 11    | "HPF Frequency"        | 20 .. 1000 Hz, curve 1, factor 9 | 0       | both high-pass filters     |
    | 12    | "LPF Frequency"        | 4000 .. 22050 Hz, curve 1, f. 9  | 1       | both low-pass filters     |
    | 13    | "Pre Modulation Rate"  | 0.1 .. 10                        | 0       | pre-delays' modulation rate  |
    | 14    | "Pre Modulation Depth" | 0 .. 1                           | 0       | pre-delays' modulation depth |

    A "Pre Delay" or "Time" change goes to the idle tank, which fades in from silence over 500 ms
    while the other fades out; every other tank parameter reaches both tanks at once. The dry
    signal is the pre-modulated one. Processing allocates nothing; a block longer than the block
    size last announced is processed in pieces of it. */
class FilteredLongPlateReverb : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    struct Parameter
    {
        enum Index : int
        {
            status = 0,
            dryLevel = 1,
            wetLevel = 2,
            preDelay = 3,
            earlyReflections = 4,
            bandwidth = 5,
            decay = 6,
            damping = 7,
            density = 8,
            time = 9,
            modulation = 10,
            hpfFrequency = 11,
            lpfFrequency = 12,
            preModulationRate = 13,
            preModulationDepth = 14,
            count = 15
        };
    };

    using Tanks = ProcessorCrossfader<DattorroReverb<double>, double>;

    /** The tanks, pre-delays and filters start at 44100 Hz whatever the rate; the owner brings
        them to its rate with setSampleRate. */
    FilteredLongPlateReverb (const String& name, float initialSampleRate);
    ~FilteredLongPlateReverb() override;

    const Tanks& getTanks() const noexcept { return tanks; }
    Tanks& getTanks() noexcept { return tanks; }
    const FilteredPingPongDelayEffect<double>& getPreModulation (int channel) const noexcept
    {
        return channel == 0 ? leftPreModulation : rightPreModulation;
    }
    /** 0, 1: left and right high-pass; 2, 3: left and right low-pass, as the newest "HPF Frequency"
        and "LPF Frequency" design them (memory cleared). Any thread. */
    VicanekFilter<double> getFilter (int index) const noexcept { return filters.getDesign (index); }
    double getDryLevel() const noexcept { return dryLevel.load (std::memory_order_relaxed); }
    double getWetLevel() const noexcept { return wetLevel.load (std::memory_order_relaxed); }
    int getDryBufferCapacity() const noexcept { return dryBuffers.getCapacity(); }

    /** Asks for resetMemory at the start of the next processed block, for owners on another thread
        than the processing one; nothing is touched here. Any thread; never allocates or blocks. */
    void requestMemoryReset() noexcept { memoryResetRequest.request(); }
    bool isMemoryResetPending() const noexcept { return memoryResetRequest.isPending(); }

    void onSampleRateChange (float newRate) override;
    void onBlockSizeChange (int newSize) override;
    void onMemoryReset() override;
    void onParameterValueChange (int index, float value) override;

protected:
    void onProcessMono (double* input, double* output, int numSamples) override;
    void onProcessMonoToStereo (double* input, double* outputLeft, double* outputRight, int numSamples) override;
    void onProcessStereo (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                          int numSamples) override;

private:
    using FilterIndex = StereoHighLowFilters::Index;

    /** A requested reset and the filter frequencies set since the last block, taken up at the start
        of a block (the reset also at a rate change). */
    void applyRequestedMemoryReset();
    void startBlock();

    /** The wet path's filters over one side, then the levels: out = filtered out * wet + dry * dry
        level. */
    void finish (double* output, const double* dry, int highPass, int lowPass, int numSamples) noexcept;

    Tanks tanks;
    FilteredPingPongDelayEffect<double> leftPreModulation;
    FilteredPingPongDelayEffect<double> rightPreModulation;
    StereoHighLowFilters filters; // the processing thread's; other threads set frequencies only
    std::atomic<double> dryLevel{ 1.0 };
    std::atomic<double> wetLevel{ 0.5 };
    TemporaryBufferHolder<double, 2> dryBuffers;
    MemoryResetRequest memoryResetRequest;
};

} // namespace Vantor
