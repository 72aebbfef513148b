/*
 * Provides processors with simple arithmetic, so that crossfade and splitter tests can predict
 * each output sample by hand. LevelObject is a plain template with the calls a ProcessorCrossfader
 * needs, while AffineBranch derives from SpecializedAudioProcessor and is reached through its
 * virtual hooks. Both send every sample through their own at() and keep public counters or records
 * that a test reads afterwards. These records are vectors that grow on use, so a test that counts
 * allocations has to reserve them first. Nothing here is synchronised.
 */
#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_audio/processors/SpecializedAudioProcessor.h"

#include <string>
#include <vector>

namespace tessivar::test
{

/** The object a ProcessorCrossfader doubles in the tests: out = gain * in + level + offset, with
    level (parameter 0) and offset (parameter 1) declared crossfaded by the tests and gain
    (parameter 2) not. It keeps a memory (the sum of its outputs since its last reset) and counts
    resets, memory copies and process calls. The mono-to-stereo and stereo forms give the right
    output the negated value. */
template <typename T>
struct LevelObject
{
    // The defaults pass the input through unchanged: 1 * in + 0 + 0.
    T level = T (0);
    T offset = T (0);
    T gain = T (1);
    float sampleRate = 44100.0f;

    // In the forms with two outputs only the left value is added; the right one would cancel it
    // when both inputs are equal.
    T memory = T (0);
    int resets = 0;
    int memoryCopies = 0;
    int processCalls = 0;
    std::vector<T> received; // every value given to setParameter for level, in order

    // Repeated level values are recorded again, which lets a test see every write and its order.
    // An unknown index is ignored.
    void setParameter (int index, T value)
    {
        if (index == 0)
        {
            level = value;
            received.push_back (value);
        }
        else if (index == 1)
            offset = value;
        else if (index == 2)
            gain = value;
    }

    T getParameter (int index) const
    {
        switch (index)
        {
        case 0:
            return level;
        case 1:
            return offset;
        case 2:
            return gain;
        default:
            return T (0);
        }
    }

    float getSampleRate() const { return sampleRate; }
    void setSampleRate (float rate) { sampleRate = rate; }
    // Clears the running sum only; parameters and the received record stay as they are.
    void resetMemory()
    {
        memory = T (0);
        ++resets;
    }
    // Takes over the sum but not level, offset or gain, so two copies can share a history and
    // still hold different parameter values.
    void copyMemory (const LevelObject& other)
    {
        memory = other.memory;
        ++memoryCopies;
    }

    // With gain 1, level 2 and offset 0 an input of 0.5 gives 2.5, and a silent input gives the
    // level itself.
    T at (T input) const { return gain * input + level + offset; }

    // Each input sample is read before its output is written, so input and output may be the same
    // buffer.
    void process (T* input, T* output, int n)
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
        {
            output[i] = at (input[i]);
            memory += output[i];
        }
    }

    void process (T* input, T* outputLeft, T* outputRight, int n)
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
        {
            // Computed once before either write, so the input buffer may also serve as one of the
            // outputs.
            const T value = at (input[i]);
            outputLeft[i] = value;
            outputRight[i] = -value;
            memory += value;
        }
    }

    void process (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int n)
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read before either output is written, which keeps in-place stereo
            // correct even with the channels exchanged.
            const T left = at (inputLeft[i]);
            const T right = -at (inputRight[i]);
            outputLeft[i] = left;
            outputRight[i] = right;
            memory += left;
        }
    }
};

/** A branch of the splitter-merger: out = gain * in + offset in every routing (the right output
    of the one-input routings: -(gain * in + offset)). Records the hooks it receives. */
class AffineBranch : public Vantor::SpecializedAudioProcessor<float>
{
public:
    // The latency is only stored for onLatencyRequested; the processing does not delay anything.
    AffineBranch (float gainToUse, float offsetToUse, float latencyToReport)
        : Vantor::SpecializedAudioProcessor<float> (2, 2, 44100.0f), gain (gainToUse), offset (offsetToUse),
          latency (latencyToReport)
    {
    }

    float gain, offset, latency;
    int processCalls = 0;
    std::vector<std::string> events;

    float at (float input) const { return gain * input + offset; }

    using Vantor::SpecializedAudioProcessor<float>::onBlockSizeChange;
    using Vantor::SpecializedAudioProcessor<float>::onSampleRateChange;
    // The rate is cut to a whole number, so 44100.5 would be recorded as "rate 44100".
    void onSampleRateChange (float rate) override { events.push_back ("rate " + std::to_string (int (rate))); }
    void onBlockSizeChange (int size) override { events.push_back ("block " + std::to_string (size)); }
    void onBpmChange (float bpm) override { events.push_back ("bpm " + std::to_string (int (bpm))); }
    void onMemoryReset() override { events.push_back ("reset"); }
    float onLatencyRequested() const override { return latency; }

protected:
    using Vantor::SpecializedAudioProcessor<float>::onProcessMono;
    using Vantor::SpecializedAudioProcessor<float>::onProcessMonoToDualMono;
    using Vantor::SpecializedAudioProcessor<float>::onProcessMonoToStereo;
    using Vantor::SpecializedAudioProcessor<float>::onProcessStereo;
    using Vantor::SpecializedAudioProcessor<float>::onProcessStereoToDualMono;

    void onProcessMono (float* in, float* out, int n) override
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
            out[i] = at (in[i]);
    }
    void onProcessMonoToStereo (float* in, float* outL, float* outR, int n) override { oneToTwo (in, outL, outR, n); }
    void onProcessMonoToDualMono (float* in, float* outL, float* outR, int n) override { oneToTwo (in, outL, outR, n); }
    // Unlike LevelObject's stereo form, the right output is not negated here.
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        twoToTwo (inL, inR, outL, outR, n);
    }
    void onProcessStereoToDualMono (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        twoToTwo (inL, inR, outL, outR, n);
    }

private:
    // The opposite signs let a test tell the two outputs apart: gain 0.5 and offset 1 turn 0.25
    // into 1.125 on the left and -1.125 on the right.
    void oneToTwo (float* in, float* outL, float* outR, int n)
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
        {
            const float value = at (in[i]);
            outL[i] = value;
            outR[i] = -value;
        }
    }

    // Counts as one process call for both channels, and reads both inputs before writing, so the
    // buffers may be shared.
    void twoToTwo (float* inL, float* inR, float* outL, float* outR, int n)
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
        {
            const float left = at (inL[i]);
            const float right = at (inR[i]);
            outL[i] = left;
            outR[i] = right;
        }
    }
};

} // namespace tessivar::test
