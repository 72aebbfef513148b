#pragma once

#include "StereoProcessorRuns.h"

#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"

#include <memory>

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

} // namespace tessivar::test
