#pragma once

namespace VantorLib
{

/** The one-pole DC blocker at the output of the valve stages: y = c (x - x1 + y1), c = a / (1 + a) with
    a = fs / (2 pi fc). It starts at a 1 Hz corner for 44.1 kHz (the stages raise it to 10 Hz once their operating
    points are solved) and keeps a reset state that resetMemory restores. */
struct DCBlocker
{
    static constexpr double twoPi = 6.283185307179586;

    double coefficient = 0.9998575444391725; // c
    double cornerFrequency = 1.0;            // fc, hertz
    double sampleRate = 44100.0;             // hertz
    double previousInput = 0.0;              // x1
    double previousOutput = 0.0;             // y1
    double resetPreviousInput = 0.0;
    double resetPreviousOutput = 0.0;

    /** The coefficient a / (1 + a), a = fs / (2 pi fc). */
    static double coefficientFor (double fs, double fc) noexcept
    {
        const double a = fs / (twoPi * fc);
        return a / (1.0 + a);
    }

    void setSampleRate (double fs) noexcept
    {
        sampleRate = fs;
        coefficient = coefficientFor (sampleRate, cornerFrequency);
    }

    void setCornerFrequency (double fc) noexcept
    {
        cornerFrequency = fc;
        coefficient = coefficientFor (sampleRate, cornerFrequency);
    }

    /** Sets the running state and the reset state to {x1, y1}. */
    void setState (double x1, double y1) noexcept
    {
        previousInput = resetPreviousInput = x1;
        previousOutput = resetPreviousOutput = y1;
    }

    void reset() noexcept
    {
        previousInput = resetPreviousInput;
        previousOutput = resetPreviousOutput;
    }

    double process (double x) noexcept
    {
        const double y = coefficient * (x - previousInput + previousOutput);
        previousInput = x;
        previousOutput = y;
        return y;
    }
};

} // namespace VantorLib
