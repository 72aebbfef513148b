#pragma once

#include "vantor_core/math/ScaleType.h"

#include <cmath>
#include <cstdint>

namespace Vantor::Math
{

/** The scale curves: map a normalised position 0..1 onto a curved fraction of a parameter's span
    and back. A value in a range's own units is min + applyCurve (x) * (max - min); a value v inside
    the span goes back to a position through applyReverseCurve ((v - min) / (max - min)).

    Every function takes (x, type, f, b) with f the range's curve factor and b its break value, and
    computes in single precision. Header-only and stateless: the parameter ranges and the signal
    processing share it. */
class Curves
{
public:
    Curves() = delete;

    static float applyCurve (float x, ScaleType type, float f, float b) noexcept
    {
        switch (static_cast<std::int32_t> (type))
        {
        case bentScale:
            return bend (x, f);
        case inverseBentScale:
            return inverseBend (x, f);
        case sShapedScale:
            return x < 0.5f ? 0.5f * bend (2.0f * x, f) : 0.5f * (1.0f + inverseBend (2.0f * x - 1.0f, f));
        case inverseSShapedScale:
            return x < 0.5f ? 0.5f * inverseBend (2.0f * x, f) : 0.5f * (1.0f + bend (2.0f * x - 1.0f, f));
        case breakPointScale:
            return segments (x, f, b);
        case inverseBreakPointScale:
            return inverseSegments (x, f, b);
        case steppedScale:
            return quantise (x, f);
        default:
            return x;
        }
    }

    /** The inverse of applyCurve for types 1 to 6; type 7 and every other type return x. */
    static float applyReverseCurve (float x, ScaleType type, float f, float b) noexcept
    {
        switch (static_cast<std::int32_t> (type))
        {
        case bentScale:
            return inverseBend (x, f);
        case inverseBentScale:
            return bend (x, f);
        case sShapedScale:
            return x < 0.5f ? 0.5f * inverseBend (2.0f * x, f) : 0.5f * (1.0f + bend (2.0f * x - 1.0f, f));
        case inverseSShapedScale:
            return x < 0.5f ? 0.5f * bend (2.0f * x, f) : 0.5f * (1.0f + inverseBend (2.0f * x - 1.0f, f));
        case breakPointScale:
            return inverseSegments (x, f, b);
        case inverseBreakPointScale:
            return segments (x, f, b);
        default:
            return x;
        }
    }

    /** Turns a curved value back into its linear position: the same mapping as applyReverseCurve. */
    static float linearizeFromCurve (float x, ScaleType type, float f, float b) noexcept
    {
        return applyReverseCurve (x, type, f, b);
    }

private:
    // T1: x / (f - (f - 1) x); below the diagonal for f > 1, T1 (0.5) = 1 / (f + 1).
    static float bend (float x, float f) noexcept { return x / (f - (f - 1.0f) * x); }

    // T2: f x / ((f - 1) x + 1); the inverse of T1 for the same f.
    static float inverseBend (float x, float f) noexcept { return f * x / ((f - 1.0f) * x + 1.0f); }

    // The break position of the two-segment curves.
    static float breakPosition (float f) noexcept { return f >= 1.0f ? 0.5f : f; }

    static bool isDegenerate (float h, float b) noexcept { return b == 0.0f || b == 1.0f || h == 0.0f || h == 1.0f; }

    // L: straight segments through (0, 0), (h, b) and (1, 1).
    static float segments (float x, float f, float b) noexcept
    {
        const float h = breakPosition (f);
        if (isDegenerate (h, b))
            return x;
        return x <= h ? x * b / h : (x - h) * (b - 1.0f) / (h - 1.0f) + b;
    }

    // L^-1: straight segments through (0, 0), (b, h) and (1, 1).
    static float inverseSegments (float x, float f, float b) noexcept
    {
        const float h = breakPosition (f);
        if (isDegenerate (h, b))
            return x;
        return x <= b ? h * x / b : ((h - 1.0f) * x + b - h) / (b - 1.0f);
    }

    // The integer nearest to f, halves going to the even neighbour, independent of the rounding mode.
    static float nearestEven (float f) noexcept
    {
        float r = std::round (f); // halves away from zero
        if (std::fabs (r - f) == 0.5f && std::fmod (r, 2.0f) != 0.0f)
            r = 2.0f * f - r;
        return r;
    }

    // Quantisation to n = nearestEven (f) steps: the centre of the step holding x. A factor below one
    // step (zero, negative or NaN) counts as one step, and positions outside 0..1 land in the first or
    // the last step.
    static float quantise (float x, float f) noexcept
    {
        if (std::isnan (x))
            return x;
        float rounded = nearestEven (f);
        if (!(rounded >= 1.0f))
            rounded = 1.0f;

        const std::int32_t n = rounded < 2147483648.0f ? static_cast<std::int32_t> (rounded) : INT32_MAX;
        const float scaled = x * static_cast<float> (n);
        std::int32_t k = 0;
        if (scaled >= static_cast<float> (n))
            k = n - 1;
        else if (scaled > 0.0f)
            k = static_cast<std::int32_t> (scaled);

        const float step = 1.0f / static_cast<float> (n);
        return static_cast<float> (k) * step + 0.5f * step;
    }
};

} // namespace Vantor::Math
