/*
 * Keeps the positions and gains of a delay line's taps, with the positions in samples and held
 * within the ring's capacity. The two tap arrays share one index and must grow together.
 */
#include "vantor_dsp/delay/FractionalTappedDelayLine.h"

#include <algorithm>

namespace Vantor
{

namespace
{
/** A tap position inside the ring: 0 .. capacity samples (0 for a position that is not a number). */
double withinRing (double samples, int capacity) noexcept
{
    return samples > 0.0 ? std::min (samples, static_cast<double> (capacity)) : 0.0;
}
} // namespace

FractionalTappedDelayLine<double>::FractionalTappedDelayLine (int delay, float sampleRate)
    : line (sampleRate, delay), tapDelays (16), tapGains (16)
{
}

FractionalTappedDelayLine<double>::~FractionalTappedDelayLine() = default;

void FractionalTappedDelayLine<double>::addTap (double milliseconds, double gain)
{
    if (tapCount == tapDelays.getSize())
    {
        // A full set of 16 grows to 32; the 1 lets an empty array grow, where doubling 0 would
        // give 0.
        const int room = std::max (tapCount * 2, 1);
        tapDelays.resize (room);
        tapGains.resize (room);
    }
    const double samples = static_cast<double> (line.getSampleRate()) * milliseconds / 1000.0;
    tapDelays[tapCount] = withinRing (std::max (samples, 0.0), line.getCapacity());
    tapGains[tapCount] = gain;
    ++tapCount;
}

void FractionalTappedDelayLine<double>::setSampleRate (float newRate)
{
    const double oldRate = line.getSampleRate();
    for (int i = 0; i < tapCount; ++i)
    {
        const double milliseconds = tapDelays[i] * 1000.0 / oldRate;
        tapDelays[i] = std::max (std::max (milliseconds, 0.0) * static_cast<double> (newRate) / 1000.0, 0.0);
    }
    // The limit is applied only after the line has its new capacity: a tap at 441 samples for
    // 44100 Hz moves to 480 for 48000 Hz, which the old ring might not hold.
    line.setSampleRate (newRate);
    for (int i = 0; i < tapCount; ++i)
        tapDelays[i] = withinRing (tapDelays[i], line.getCapacity());
}

} // namespace Vantor
