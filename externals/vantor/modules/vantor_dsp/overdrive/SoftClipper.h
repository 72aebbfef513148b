#pragma once

namespace Vantor
{

/** The soft clipper of the overdrive: linear with slope S up to a threshold on each side, then a rational curve
    that joins it with the same value and slope and approaches the saturation level asymptotically.

    For u above k+ s+ the output is S (u - s+ k+^2) / (1 - 2 k+ + u / s+); for u below -k- s- it is
    S (u + s- k-^2) / (1 - 2 k- - u / s-); in between S u; the offset is added last. A knee of 1 makes a hard clip at
    the saturation, a knee of 0 the curve S s u / (s + |u|). The input gain is the owner's: it multiplies the signal
    before clip() is called.

    A plain record: the setters store a knee or a saturation and recompute the squares, reciprocals and thresholds.
    Saturations must not be zero; knees lie in 0 .. 1. */
struct SoftClipper
{
    double positiveKnee = 0.0;               // k+
    double negativeKnee = 0.0;               // k-
    double offset = 0.0;                     // added to every output
    double inputGain = 1.0;                  // G
    double positiveSaturation = 1.0;         // s+
    double negativeSaturation = -1.0;        // -s- (stored negated)
    double positiveKneeSquared = 0.0;        // k+^2
    double positiveKneeTerm = 1.0;           // 1 - 2 k+
    double negativeKneeSquared = 0.0;        // k-^2
    double negativeKneeTerm = 1.0;           // 1 - 2 k-
    double positiveSaturationInverse = 1.0;  // 1 / s+
    double negativeSaturationInverse = -1.0; // -1 / s-
    double upperThreshold = 0.0;             // k+ s+
    double lowerThreshold = 0.0;             // -k- s-
    double scale = 1.0;                      // S

    void setPositiveKnee (double knee) noexcept
    {
        positiveKnee = knee;
        update();
    }

    void setNegativeKnee (double knee) noexcept
    {
        negativeKnee = knee;
        update();
    }

    /** s+ (a positive level). */
    void setPositiveSaturation (double saturation) noexcept
    {
        positiveSaturation = saturation;
        update();
    }

    /** s- (a positive level; stored negated). */
    void setNegativeSaturation (double saturation) noexcept
    {
        negativeSaturation = -saturation;
        update();
    }

    /** Recomputes the squares, reciprocals and thresholds from the knees and saturations. */
    void update() noexcept
    {
        positiveKneeSquared = positiveKnee * positiveKnee;
        positiveKneeTerm = 1.0 - 2.0 * positiveKnee;
        negativeKneeSquared = negativeKnee * negativeKnee;
        negativeKneeTerm = 1.0 - 2.0 * negativeKnee;
        positiveSaturationInverse = 1.0 / positiveSaturation;
        negativeSaturationInverse = 1.0 / negativeSaturation;
        upperThreshold = positiveKnee * positiveSaturation;
        lowerThreshold = negativeKnee * negativeSaturation;
    }

    /** The curve, in a form without cancellation: with d = u - threshold and r = 1 - k, the clipping branches are
        S (d + threshold r) / (r + d / s), which equals the expressions above but stays exact next to the threshold
        when the knee is 1 (there the plain form divides two rounding residues and can give any value, even
        infinity, a few units of precision above the threshold). */
    double clip (double u) const noexcept
    {
        double y;
        if (u < lowerThreshold)
        {
            const double d = u - lowerThreshold;
            const double r = 1.0 - negativeKnee;
            y = scale * (d + lowerThreshold * r) / (r + d * negativeSaturationInverse);
        }
        else if (u > upperThreshold)
        {
            const double d = u - upperThreshold;
            const double r = 1.0 - positiveKnee;
            y = scale * (d + upperThreshold * r) / (r + d * positiveSaturationInverse);
        }
        else
        {
            y = scale * u;
        }
        return y + offset;
    }
};

} // namespace Vantor
