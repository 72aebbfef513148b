/*
 * Supplies processors whose output is a simple formula of their input and which log what the
 * framework asks of them. A test sets the public fields, drives the processor through its base
 * class, then compares the output samples and reads the two logs. Change hooks append text to
 * events and the processing handlers append to calls; both logs stand still while recording is
 * false, but the audio is computed all the same. The request hooks only answer whether a value is
 * accepted and log nothing themselves.
 */
#pragma once

#include "vantor_audio/processors/SpecializedAudioProcessor.h"

#include <string>
#include <vector>

namespace tessivar::test
{

/** A processor whose normal mono and stereo handlers compute gain * input + offset in the sample
    type Native, and which records its hooks and the handler calls it receives.

    Base is Vantor::AudioProcessor (both sample types native: the handlers of the other type use
    the same formula) or one of the sample-type processors. The two-output routings without an
    override keep the framework's defaults. */
template <typename Base, typename Native>
class RecordingProcessor : public Base
{
public:
    using Base::Base;

    // One entry per handler call, so a block that arrives in pieces gives several entries, each
    // with its own length.
    struct Call
    {
        int numSamples;
        bool silentInput;
    };

    double gain = 2.0;
    double offset = 0.0;
    bool recording = true;
    std::vector<std::string> events;
    std::vector<Call> calls;

    void onProcessMono (float* in, float* out, int n) override { run (in, out, n); }
    void onProcessMono (double* in, double* out, int n) override { run (in, out, n); }
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        // Only the left channel goes through run, so a stereo block adds one Call and not two; its
        // silentInput therefore says nothing about the right channel.
        run (inL, outL, n);
        runUnrecorded (inR, outR, n);
    }
    void onProcessStereo (double* inL, double* inR, double* outL, double* outR, int n) override
    {
        run (inL, outL, n);
        runUnrecorded (inR, outR, n);
    }

    Vantor::Result onSampleRateChangeRequested (float rate) override
    {
        return rate == refusedRate ? Vantor::Result::failure ("Refused") : Vantor::Result::success();
    }
    Vantor::Result onBlockSizeChangeRequested (int size) override
    {
        return size == refusedBlockSize ? Vantor::Result::failure ("Refused") : Vantor::Result::success();
    }
    // The comparison with these is exact, and the negative defaults leave ordinary rates and sizes
    // accepted until a test sets them.
    float refusedRate = -1.0f;
    int refusedBlockSize = -1;

    void onSampleRateChange (float rate) override
    {
        if (recording)
            note ("rate " + number (rate));
    }
    void onSampleRateChange (float oldRate, float rate) override
    {
        if (recording)
            note ("rate " + number (oldRate) + ">" + number (rate));
    }
    void onBlockSizeChange (int size) override
    {
        if (recording)
            note ("block " + std::to_string (size));
    }
    void onBlockSizeChange (int oldSize, int size) override
    {
        if (recording)
            note ("block " + std::to_string (oldSize) + ">" + std::to_string (size));
    }
    void onBpmChange (float) override
    {
        if (recording)
            note ("bpm");
    }
    void onMasterProcessingModeAboutToChange (Vantor::AudioProcessor::ProcessingMode::Value mode,
                                              bool immediate) override
    {
        if (recording)
            note ("master about " + std::to_string (mode) + (immediate ? " now" : " later"));
    }
    void onMasterProcessingModeChange (Vantor::AudioProcessor::ProcessingMode::Value mode) override
    {
        if (recording)
            note ("master " + std::to_string (mode));
    }
    void onProcessingModeAboutToChange (Vantor::AudioProcessor::ProcessingMode::Value mode) override
    {
        // The current mode is read inside the hook, so the text shows which mode was still in
        // force when the change was announced.
        if (recording)
            note ("about " + std::to_string (mode) + " from " + std::to_string (this->getProcessingMode()));
    }
    void onProcessingModeChange (Vantor::AudioProcessor::ProcessingMode::Value mode) override
    {
        if (recording)
            note ("mode " + std::to_string (mode));
    }
    void onRoutingModeChange (Vantor::AudioProcessor::RoutingMode::Value routing) override
    {
        if (recording)
            note ("routing " + std::to_string (routing));
    }
    float onLatencyRequested() const override { return 7.0f; }
    float onLatencyRequestedWhenBypassed() const override { return 1.5f; }

    int count (const std::string& event) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == event ? 1 : 0;
        return n;
    }

    void clearRecords()
    {
        events.clear();
        calls.clear();
    }

private:
    // The input is scanned before the output is written, because both may be the same buffer. A
    // block of 0 samples counts as silent.
    template <typename T>
    void run (T* in, T* out, int n)
    {
        if (recording)
        {
            bool silent = true;
            for (int i = 0; i < n; ++i)
                silent = silent && in[i] == T (0);
            calls.push_back ({ n, silent });
        }
        runUnrecorded (in, out, n);
    }

    // The arithmetic is done in Native and converted to T once at the end. With Native double and
    // float samples, a gain of 1/3 is rounded only when stored; with Native float, a double sample
    // is narrowed before the multiplication.
    template <typename T>
    void runUnrecorded (T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<T> (static_cast<Native> (gain) * static_cast<Native> (in[i]) +
                                     static_cast<Native> (offset));
    }

    void note (const std::string& event) { events.push_back (event); }

    // Drops the fraction, so 44100.5 is logged as "44100".
    static std::string number (float value) { return std::to_string (static_cast<int> (value)); }
};

using NativeProcessor = RecordingProcessor<Vantor::AudioProcessor, double>;
template <typename T>
using ConvertingProcessor = RecordingProcessor<Vantor::SpecializedAudioProcessor<T>, T>;

} // namespace tessivar::test
