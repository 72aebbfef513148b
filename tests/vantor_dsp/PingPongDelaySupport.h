#pragma once

#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"

#include <memory>
#include <vector>

namespace tessivar::test
{

using PingPongDelay = Vantor::FilteredPingPongDelayEffect<double>;
using DelayParameter = PingPongDelay::Parameter;

/** A delay as the application builds it: 0.01 .. 1000 ms at 44100 Hz, then brought to the rate. */
inline std::unique_ptr<PingPongDelay> makeDelay (float rate = 44100.0f, int blockSize = 512)
{
    auto delay = std::make_unique<PingPongDelay> ("Filtered Ping Pong Delay", 0.01, 1000.0, 44100.0f);
    delay->setSampleRate (rate);
    delay->setBlockSize (blockSize);
    return delay;
}

/** Stereo signal buffers. */
struct Stereo
{
    std::vector<double> left, right;
    explicit Stereo (size_t n) : left (n, 0.0), right (n, 0.0) {}
};

enum class Route
{
    mono,
    monoToStereo,
    stereo
};

/** Runs the delay over the inputs in blocks of the given size (separate output buffers); in mono
    only the left side is used. */
inline Stereo run (PingPongDelay& delay, Route route, const std::vector<double>& left, const std::vector<double>& right,
                   int block = 512)
{
    Stereo out (left.size());
    std::vector<double> inL = left, inR = right;
    for (size_t position = 0; position < left.size(); position += static_cast<size_t> (block))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (block), left.size() - position));
        double* l = inL.data() + position;
        double* r = inR.data() + position;
        double* oL = out.left.data() + position;
        double* oR = out.right.data() + position;
        switch (route)
        {
        case Route::mono:
            delay.processMono (l, oL, n);
            break;
        case Route::monoToStereo:
            delay.processMonoToStereo (l, oL, oR, n);
            break;
        case Route::stereo:
            delay.processStereo (l, r, oL, oR, n);
            break;
        }
    }
    return out;
}

} // namespace tessivar::test
