#include "VantorLib/core/Curves.h"

#include <cmath>
#include <cstdint>

namespace VantorLib::Math
{

namespace
{
/** Below the diagonal for f > 1: T1(0.5) = 1 / (f + 1). */
float bend (float x, float f) noexcept
{
    return x / (f - (f - 1.0f) * x);
}

/** Above the diagonal for f > 1, and the inverse of bend for the same f. */
float inverseBend (float x, float f) noexcept
{
    return f * x / ((f - 1.0f) * x + 1.0f);
}

/** Type 1 on the lower half, type 2 on the upper half: flat at both ends, steep in the middle. */
float sShape (float x, float f) noexcept
{
    if (x < 0.5f)
        return 0.5f * bend (2.0f * x, f);
    return 0.5f * (1.0f + inverseBend (2.0f * x - 1.0f, f));
}

/** Type 2 on the lower half, type 1 on the upper half: steep at both ends, flat in the middle. */
float inverseSShape (float x, float f) noexcept
{
    if (x < 0.5f)
        return 0.5f * inverseBend (2.0f * x, f);
    return 0.5f * (1.0f + bend (2.0f * x - 1.0f, f));
}

/** Break position of the two-segment curves. */
float breakPosition (float f) noexcept
{
    return f >= 1.0f ? 0.5f : f;
}

bool isDegenerate (float h, float b) noexcept
{
    return b == 0.0f || b == 1.0f || h == 0.0f || h == 1.0f;
}

/** Straight segments through (0, 0), (h, b) and (1, 1). */
float segments (float x, float f, float b) noexcept
{
    const float h = breakPosition (f);
    if (isDegenerate (h, b))
        return x;
    if (x <= h)
        return x * b / h;
    return (x - h) * (b - 1.0f) / (h - 1.0f) + b;
}

/** Straight segments through (0, 0), (b, h) and (1, 1): the inverse of segments. */
float inverseSegments (float x, float f, float b) noexcept
{
    const float h = breakPosition (f);
    if (isDegenerate (h, b))
        return x;
    if (x <= b)
        return h * x / b;
    return ((h - 1.0f) * x + b - h) / (b - 1.0f);
}

/** The centre of the step that holds x, for round(f) steps (halves to even). A factor that rounds to no step
    (zero, negative or NaN) counts as one step; positions outside 0 … 1 fall into the first or the last step. */
float steps (float x, float f) noexcept
{
    constexpr float maxSteps = 16777216.0f; // 2^24: beyond this, float positions cannot tell steps apart
    float rounded = std::nearbyint (f);
    if (!(rounded >= 1.0f))
        rounded = 1.0f;

    const auto n = static_cast<std::int32_t> (rounded < maxSteps ? rounded : maxSteps);
    const float scaled = x * static_cast<float> (n);
    std::int32_t k = 0;
    if (scaled >= static_cast<float> (n))
        k = n - 1;
    else if (scaled > 0.0f)
        k = static_cast<std::int32_t> (scaled);

    const float step = 1.0f / static_cast<float> (n);
    return static_cast<float> (k) * step + 0.5f * step;
}
} // namespace

float Curves::applyCurve (float x, ScaleType type, float f, float b) noexcept
{
    switch (static_cast<std::int32_t> (type))
    {
    case bentScale:
        return bend (x, f);
    case inverseBentScale:
        return inverseBend (x, f);
    case sShapedScale:
        return sShape (x, f);
    case inverseSShapedScale:
        return inverseSShape (x, f);
    case breakPointScale:
        return segments (x, f, b);
    case inverseBreakPointScale:
        return inverseSegments (x, f, b);
    case steppedScale:
        return steps (x, f);
    default:
        return x;
    }
}

float Curves::applyReverseCurve (float x, ScaleType type, float f, float b) noexcept
{
    switch (static_cast<std::int32_t> (type))
    {
    case bentScale:
        return inverseBend (x, f);
    case inverseBentScale:
        return bend (x, f);
    case sShapedScale:
        return inverseSShape (x, f);
    case inverseSShapedScale:
        return sShape (x, f);
    case breakPointScale:
        return inverseSegments (x, f, b);
    case inverseBreakPointScale:
        return segments (x, f, b);
    default:
        return x;
    }
}

} // namespace VantorLib::Math
