// The per-sample blend of the processor crossfaders.

#include "vantor_core/containers/Arrays.h"

#include <algorithm>
#include <cstdint>

namespace Vantor
{

namespace
{
/** The scale curves with the crossfaders' fixed shape (curve factor 9, break value 0.1), in the
    sample type T. The formulas and their order of operations are those of Math::Curves, so the
    float instance agrees with Math::Curves::applyCurve (x, curve, 9, 0.1) bit for bit; the double
    instance widens the single-precision break value, as the parameter ranges store it. */
template <typename T>
struct BlendCurve
{
    static constexpr T factor = T (9);
    static constexpr T breakValue = static_cast<T> (0.1f);
    // The break position of the two-segment curves: 0.5 for every factor of at least 1.
    static constexpr T breakPosition = T (0.5);

    static T bend (T x) noexcept { return x / (factor - (factor - T (1)) * x); }
    static T inverseBend (T x) noexcept { return factor * x / ((factor - T (1)) * x + T (1)); }

    static T sShaped (T x) noexcept
    {
        return x < T (0.5) ? T (0.5) * bend (T (2) * x) : T (0.5) * (T (1) + inverseBend (T (2) * x - T (1)));
    }

    static T inverseSShaped (T x) noexcept
    {
        return x < T (0.5) ? T (0.5) * inverseBend (T (2) * x) : T (0.5) * (T (1) + bend (T (2) * x - T (1)));
    }

    static T segments (T x) noexcept
    {
        constexpr T h = breakPosition, b = breakValue;
        return x <= h ? x * b / h : (x - h) * (b - T (1)) / (h - T (1)) + b;
    }

    static T inverseSegments (T x) noexcept
    {
        constexpr T h = breakPosition, b = breakValue;
        return x <= b ? h * x / b : ((h - T (1)) * x + b - h) / (b - T (1));
    }

    // Nine equal steps: the centre of the step holding x.
    static T stepped (T x) noexcept
    {
        constexpr std::int32_t n = 9;
        const T scaled = x * static_cast<T> (n);
        std::int32_t k = 0;
        if (scaled >= static_cast<T> (n))
            k = n - 1;
        else if (scaled > T (0))
            k = static_cast<std::int32_t> (scaled);
        const T step = T (1) / static_cast<T> (n);
        return static_cast<T> (k) * step + T (0.5) * step;
    }
};

// One instantiation per curve (each a lambda of its own type), so the curve inlines into the loop.
template <typename T, typename IndexType, typename Curve>
void blend (T* values, const T* other, IndexType count, T step, T start, Curve curve) noexcept
{
    T x = start;
    for (IndexType i = 0; i < count; ++i)
    {
        x = std::min (x, T (1));
        const T f = curve (x);
        values[i] = f * other[i] + (T (1) - f) * values[i];
        x += step;
    }
}
} // namespace

template <typename T, typename IndexType>
void Arrays::crossfade (T* values, const T* other, IndexType count, T step, ScaleType curve, T start) noexcept
{
    using Curve = BlendCurve<T>;
    switch (static_cast<std::int32_t> (curve))
    {
    case bentScale:
        return blend (values, other, count, step, start, [] (T x) noexcept { return Curve::bend (x); });
    case inverseBentScale:
        return blend (values, other, count, step, start, [] (T x) noexcept { return Curve::inverseBend (x); });
    case sShapedScale:
        return blend (values, other, count, step, start, [] (T x) noexcept { return Curve::sShaped (x); });
    case inverseSShapedScale:
        return blend (values, other, count, step, start, [] (T x) noexcept { return Curve::inverseSShaped (x); });
    case breakPointScale:
        return blend (values, other, count, step, start, [] (T x) noexcept { return Curve::segments (x); });
    case inverseBreakPointScale:
        return blend (values, other, count, step, start, [] (T x) noexcept { return Curve::inverseSegments (x); });
    case steppedScale:
        return blend (values, other, count, step, start, [] (T x) noexcept { return Curve::stepped (x); });
    default:
        return blend (values, other, count, step, start, [] (T x) noexcept { return x; });
    }
}

template void Arrays::crossfade<float, int> (float*, const float*, int, float, ScaleType, float) noexcept;
template void Arrays::crossfade<double, int> (double*, const double*, int, double, ScaleType, double) noexcept;

} // namespace Vantor
