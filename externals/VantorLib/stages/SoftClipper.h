#pragma once

#include <array>

namespace VantorLib
{

/** A rational saturation curve: linear with slope S between a lower and an upper threshold, and beyond each
    threshold S (h - L k^2) / (h / L + (1 - 2 k)) with that side's limit L and knee k, which joins the line with the
    same value and slope at the threshold k L and tends to S L. h is the input times inputGain; the output is the
    input mixed with the curve plus offset: x (1 - mix) + (w + offset) mix.

    A plain record of sixteen doubles: setUp stores the eight settings and derives the squares, the knee terms, the
    reciprocals of the limits and the thresholds, which process reads and never recomputes. Limits must not be 0;
    knees lie in 0 .. 1. */
struct SoftClipper
{
    double upperKnee = 0.0;
    double lowerKnee = 0.0;
    double offset = 0.0;
    double inputGain = 1.0;
    double upperLimit = 1.0;
    double lowerLimit = -1.0;
    double upperKneeSquared = 0.0;
    double upperKneeTerm = 1.0; // 1 - 2 upperKnee
    double lowerKneeSquared = 0.0;
    double lowerKneeTerm = 1.0; // 1 - 2 lowerKnee
    double upperLimitInverse = 1.0;
    double lowerLimitInverse = -1.0;
    double upperThreshold = 0.0; // upperKnee upperLimit
    double lowerThreshold = 0.0; // lowerKnee lowerLimit
    double slope = 1.0;
    double mix = 1.0;

    /** Stores the settings (the lower limit as a negative level) and derives the rest. */
    void setUp (double newUpperKnee, double newLowerKnee, double newOffset, double newInputGain, double newUpperLimit,
                double newLowerLimit, double newSlope, double newMix) noexcept
    {
        upperKnee = newUpperKnee;
        lowerKnee = newLowerKnee;
        offset = newOffset;
        inputGain = newInputGain;
        upperLimit = newUpperLimit;
        lowerLimit = newLowerLimit;
        upperKneeSquared = upperKnee * upperKnee;
        upperKneeTerm = 1.0 - 2.0 * upperKnee;
        lowerKneeSquared = lowerKnee * lowerKnee;
        lowerKneeTerm = 1.0 - 2.0 * lowerKnee;
        upperLimitInverse = 1.0 / upperLimit;
        lowerLimitInverse = 1.0 / lowerLimit;
        upperThreshold = upperKnee * upperLimit;
        lowerThreshold = lowerKnee * lowerLimit;
        slope = newSlope;
        mix = newMix;
    }

    /** Symmetric limits +-L with the knees kept: the limits, their reciprocals (+-1/L) and the thresholds
        (+-L times the knee of each side). L = 0 gives infinite reciprocals and thresholds of 0: every finite input
        then maps to 0 (the curve's dry part aside). */
    void setLimit (double limit) noexcept
    {
        upperLimit = limit;
        lowerLimit = -limit;
        upperLimitInverse = 1.0 / limit;
        lowerLimitInverse = -1.0 / limit;
        upperThreshold = limit * upperKnee;
        lowerThreshold = -limit * lowerKnee;
    }

    /** The sixteen doubles in their order. */
    std::array<double, 16> values() const noexcept
    {
        return { upperKnee,
                 lowerKnee,
                 offset,
                 inputGain,
                 upperLimit,
                 lowerLimit,
                 upperKneeSquared,
                 upperKneeTerm,
                 lowerKneeSquared,
                 lowerKneeTerm,
                 upperLimitInverse,
                 lowerLimitInverse,
                 upperThreshold,
                 lowerThreshold,
                 slope,
                 mix };
    }

    double process (double x) const noexcept
    {
        const double h = inputGain * x;
        double w;
        if (h < lowerThreshold)
            w = (h - lowerLimit * lowerKneeSquared) * slope / (h * lowerLimitInverse + lowerKneeTerm);
        else if (h > upperThreshold)
            w = slope * (h - upperLimit * upperKneeSquared) / (h * upperLimitInverse + upperKneeTerm);
        else
            w = h * slope;
        return x * (1.0 - mix) + (w + offset) * mix;
    }
};

static_assert (sizeof (SoftClipper) == 16 * sizeof (double), "sixteen doubles");

} // namespace VantorLib
