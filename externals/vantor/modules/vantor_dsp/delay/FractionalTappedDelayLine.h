#pragma once

#include "vantor_dsp/buffers/Vector.h"
#include "vantor_dsp/delay/DelayLine.h"

namespace Vantor
{

template <typename T>
class FractionalTappedDelayLine;

/** A delay line read at any number of fractional tap positions, each with its own gain: the early
    reflections of the reverb tank. Taps are added before processing starts; their positions are
    kept in samples and follow rate changes in milliseconds. */
template <>
class FractionalTappedDelayLine<double>
{
public:
    /** The line with that delay in samples (twice that capacity), room for 16 taps, none in use. */
    FractionalTappedDelayLine (int delay, float sampleRate);
    virtual ~FractionalTappedDelayLine();

    FractionalTappedDelayLine (const FractionalTappedDelayLine&) = delete;
    FractionalTappedDelayLine& operator= (const FractionalTappedDelayLine&) = delete;

    /** A tap max (rate * ms / 1000, 0) samples behind the write index with that gain; the room for
        taps doubles when it is full. Not while processing. */
    void addTap (double milliseconds, double gain);

    /** The sum of every tap's gain times the line read at the tap's position behind the write
        index, read before the sample is written; then the sample is written and the line advances. */
    double processSample (double input) noexcept
    {
        const double* ring = line.getBuffer();
        const int capacity = line.getCapacity();
        const int write = line.getWriteIndex();
        const double* delays = tapDelays.getData();
        const double* gains = tapGains.getData();
        double sum = 0.0;
        for (int i = 0; i < tapCount; ++i)
            sum += gains[i] * DelayLine<double>::readBehind (ring, capacity, write, delays[i]);
        line.write (input);
        line.advance();
        return sum;
    }

    /** Each tap keeps its time in milliseconds (ms = tap * 1000 / old rate, new tap
        max (max (ms, 0) * rate / 1000, 0)), then the line keeps its delay in milliseconds. */
    void setSampleRate (float newRate);

    DelayLine<double>& getLine() noexcept { return line; }
    const DelayLine<double>& getLine() const noexcept { return line; }
    int getNumTaps() const noexcept { return tapCount; }
    int getTapCapacity() const noexcept { return tapDelays.getSize(); }
    double getTapDelay (int i) const noexcept { return tapDelays[i]; }
    double getTapGain (int i) const noexcept { return tapGains[i]; }

private:
    DelayLine<double> line;
    Vector<double> tapDelays;
    Vector<double> tapGains;
    int tapCount = 0;
};

} // namespace Vantor
