#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace Vantor
{

/** The slow oscillator that modulates an echo time (the ping-pong delay) or the reverb tank's
    modulated sections: a plain record with a phase in 0 .. 1 that advances by frequency / rate
    per sample.

    Its output is the raw waveform value times the depth plus the offset; with depth 0.5 and
    offset 0.5, as every owner sets them, it runs from 0 to 1. A memory reset puts the phase back
    to the initial phase. */
struct ModulationOscillator
{
    enum Waveform : std::int32_t
    {
        sine = 0,
        square = 1,
        risingSaw = 2,
        fallingSaw = 3,
        triangle = 4 ///< any other value plays the sine
    };

    std::int32_t waveform = sine;
    double frequency = 1.0;      // Hz
    float sampleRate = 44100.0f; // Hz
    double depth = 0.5;          // factor on the raw waveform value
    double offset = 0.5;         // added after the depth
    double initialPhase = 0.0;
    double phase = 0.0; // 0 <= phase < 1
    double increment = 1.0 / 44100.0;

    /** The raw waveform at a phase: sine sin (2 pi phase); square +1 below 0.5, else -1; rising
        saw 2 phase - 1; falling saw 1 - 2 phase; triangle 4 phase - 1 below 0.5, else 3 - 4 phase. */
    static double rawValue (std::int32_t shape, double at) noexcept
    {
        switch (shape)
        {
        case square:
            return at < 0.5 ? 1.0 : -1.0;
        case risingSaw:
            return 2.0 * at - 1.0;
        case fallingSaw:
            return 1.0 - 2.0 * at;
        case triangle:
            return at < 0.5 ? 4.0 * at - 1.0 : 3.0 - 4.0 * at;
        default:
            return std::sin (2.0 * std::numbers::pi * at);
        }
    }

    /** The output at the current phase, then the phase advances (dropping its integer part when it
        reaches 1). */
    double next() noexcept
    {
        const double output = rawValue (waveform, phase) * depth + offset;
        phase += increment;
        if (phase >= 1.0)
            phase -= std::floor (phase);
        return output;
    }

    void setFrequency (double hz) noexcept
    {
        frequency = hz;
        increment = 1.0 / (static_cast<double> (sampleRate) / hz);
    }

    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        increment = 1.0 / (static_cast<double> (rate) / frequency);
    }

    void resetPhase() noexcept { phase = initialPhase; }
};

} // namespace Vantor
