#pragma once

namespace VantorLib
{

/** The knob laws of the amp models' stage filters: a knob value x (normalised 0 .. 1) becomes a pot position t in
    single precision, by the audio taper t = x / (a - (a - 1) x) or linearly (t = x), then clamped to
    [0.005, 0.995] so that no pot leg is ever zero. The caller widens t to double after the clamp.

    Every step is float arithmetic in a fixed order: d = (-(a - 1) x) + a, the product first, then t = x / d. The
    sources of the models are compiled without floating-point contraction so that no step fuses.

    Bad knob values end inside the bounds: a NaN gives the upper bound; with the audio taper, values below 0 and
    above a / (a - 1) (where the divisor turns negative) give the lower bound, values between 1 and a / (a - 1) the
    upper one; with the linear law, values below 0 give the lower bound and values above 1 the upper one. */
struct StageFilterKnobLaw
{
    /** The pot-position bounds (0.004999999888241291 and 0.9950000047683716 widened). */
    static constexpr float lowerBound = 0.005f;
    static constexpr float upperBound = 0.995f;

    /** The taper constant of most models' audio-taper pots. */
    static constexpr float defaultTaper = 5.5f;

    /** t = min (t, 0.995) by a comparison that sends NaN to the upper bound, then t = max (t, 0.005). */
    static float clamp (float t) noexcept
    {
        t = t < upperBound ? t : upperBound;
        return t > lowerBound ? t : lowerBound;
    }

    /** The audio taper with constant a (5.5 unless a model's pot says otherwise), clamped. */
    static float audio (float x, float a = defaultTaper) noexcept
    {
        const float product = -(a - 1.0f) * x;
        const float divisor = product + a;
        return clamp (x / divisor);
    }

    /** The linear law, clamped. */
    static float linear (float x) noexcept { return clamp (x); }
};

} // namespace VantorLib
