/*
 * Supplies a processor whose output and hook calls a test can predict exactly. A test sets the
 * public switches, drives the object through the base class, then reads log, hookSizes and state.
 * Mono hooks go straight to respond; stereo and dual-mono hooks go through stereo, which runs
 * respond once per channel from the same starting state. Float and double processing share that
 * one state, so the results depend on the order of the calls.
 */
#pragma once

#include "VantorLib/audio/AudioProcessor.h"

#include <string>
#include <vector>

namespace vantorlib_test
{

using VantorLib::AudioComponent;
using VantorLib::AudioProcessor;
using VantorLib::Result;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

/** A processor with a recognisable response and a log of its hooks.

    Every processing hook writes out = 2 × in + state and counts its calls and sample counts; the state is a value
    that decays by half per call, so feeding silence shows a tail. Each stereo channel is treated the same way.
    The log records the mode, routing, rate, block-size and tempo hooks; the request hooks refuse on demand. */
class ProcessorProbe : public AudioProcessor
{
public:
    // Virtual calls made while the base constructor runs do not reach the overrides below, so the
    // log starts empty.
    ProcessorProbe (int numInputs = 2, int numOutputs = 2, float rate = 44100.0f)
        : AudioProcessor (numInputs, numOutputs, rate)
    {
    }

    std::vector<std::string> log;
    bool quiet = false; ///< no log entries (they allocate)
    // One entry per processing call. It is filled even when quiet is set, so its push_back can
    // allocate unless capacity was reserved beforehand.
    std::vector<int> hookSizes;
    // Constant within a block and halved after it: starting from 1, silent blocks come out as 1,
    // 0.5, 0.25 and so on.
    double state = 0.0;
    bool refuseRate = false;
    bool refuseBlockSize = false;
    bool useIdentityHook = false;

protected:
    // Logged before the answer is given, so a refused request leaves an entry too. The cast drops
    // any fraction of the rate.
    Result onSampleRateChangeRequested (float rate) override
    {
        if (!quiet)
            log.push_back ("request rate " + std::to_string (static_cast<int> (rate)));
        return refuseRate ? Result::KO : Result::OK;
    }
    Result onBlockSizeChangeRequested (int size) override
    {
        if (!quiet)
            log.push_back ("request block " + std::to_string (size));
        return refuseBlockSize ? Result::KO : Result::OK;
    }
    void onSampleRateChange (float rate) override
    {
        if (!quiet)
            log.push_back ("rate " + std::to_string (static_cast<int> (rate)));
    }
    // The two overloads write different texts, "rate 48000" and "rate 44100 to 48000", so the log
    // shows which one was called.
    void onSampleRateChange (float oldRate, float rate) override
    {
        if (!quiet)
            log.push_back ("rate " + std::to_string (static_cast<int> (oldRate)) + " to " +
                           std::to_string (static_cast<int> (rate)));
    }
    void onBlockSizeChange (int size) override
    {
        if (!quiet)
            log.push_back ("block " + std::to_string (size));
    }
    void onBlockSizeChange (int oldSize, int size) override
    {
        if (!quiet)
            log.push_back ("block " + std::to_string (oldSize) + " to " + std::to_string (size));
    }
    // Only logs: state keeps its value across a reset, and likewise across a copy.
    void onMemoryReset() override
    {
        if (!quiet)
            log.push_back ("reset");
    }
    void onMemoryCopy (const AudioComponent&) override
    {
        if (!quiet)
            log.push_back ("copy");
    }
    void onBpmChange (float bpm) override
    {
        if (!quiet)
            log.push_back ("bpm " + std::to_string (static_cast<int> (bpm)));
    }
    // The mode is logged as its number, so expected strings depend on the enum's values.
    void onMasterProcessingModeAboutToChange (Mode::Value mode, bool refresh) override
    {
        if (!quiet)
            log.push_back ("master about " + std::to_string (mode) + (refresh ? " refresh" : " keep"));
    }
    void onMasterProcessingModeChange (Mode::Value mode) override
    {
        if (!quiet)
            log.push_back ("master " + std::to_string (mode));
    }
    void onProcessingModeAboutToChange (Mode::Value mode) override
    {
        if (!quiet)
            log.push_back ("about " + std::to_string (mode));
    }
    void onProcessingModeChange (Mode::Value mode) override
    {
        if (!quiet)
            log.push_back ("mode " + std::to_string (mode));
    }
    void onRoutingModeChange (Routing::Value routing) override
    {
        if (!quiet)
            log.push_back ("routing " + std::to_string (routing));
    }
    // Differs from the bypassed value, so a test can tell which hook answered; the half sample
    // would reveal rounding.
    float onLatencyRequested() const override { return 7.5f; }
    float onLatencyRequestedWhenBypassed() const override { return 1.0f; }

    template <typename T>
    void respond (T* in, T* out, int n)
    {
        // Recorded for the identity response as well, and state is halved there too.
        hookSizes.push_back (n);
        for (int i = 0; i < n; ++i)
            out[i] = useIdentityHook ? in[i] : static_cast<T> (2.0 * static_cast<double> (in[i]) + state);
        state *= 0.5;
    }

    void onProcessMono (float* in, float* out, int n) override { respond (in, out, n); }
    void onProcessMono (double* in, double* out, int n) override { respond (in, out, n); }

    // The two-output mono routings keep the framework's defaults (the mono hook, then a copy).

    void onProcessStereo (float* in1, float* in2, float* out1, float* out2, int n) override
    {
        stereo (in1, in2, out1, out2, n);
    }
    void onProcessStereo (double* in1, double* in2, double* out1, double* out2, int n) override
    {
        stereo (in1, in2, out1, out2, n);
    }
    void onProcessStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int n) override
    {
        stereo (in1, in2, out1, out2, n);
    }
    void onProcessStereoToDualMono (double* in1, double* in2, double* out1, double* out2, int n) override
    {
        stereo (in1, in2, out1, out2, n);
    }

private:
    template <typename T>
    void stereo (T* in1, T* in2, T* out1, T* out2, int n)
    {
        // Both channels must start from the same state. From state 1, each channel gets + 1 and
        // 0.5 remains; without restoring s the second channel would get + 0.5 and 0.25 would
        // remain.
        const double s = state;
        respond (in1, out1, n);
        state = s;
        respond (in2, out2, n);
        // Each respond call added an entry. Dropping one makes a stereo block of 64 samples count
        // once, as a mono block does.
        hookSizes.pop_back();
    }
};

} // namespace vantorlib_test
