#pragma once

#include <cmath>
#include <optional>

namespace VantorLib
{

/** The reading of a selector knob or switch of the amp models: a normalised value v becomes the position
    n = trunc (positions * v), the product formed in single precision, with n = positions taken as the last position
    (n - 1), so that v = 1 reads the top position as v just below 1 does.

    The product is truncated only when it is finite and lies within the int range: a NaN, an infinity or a value
    beyond the range reads as no position at all (std::nullopt), never as an undefined conversion. A caller that
    accepts only some positions ignores every other reading; a caller that must always hold a position clamps. */
inline std::optional<int> readPosition (float value, int positions) noexcept
{
    const float product = static_cast<float> (positions) * value;
    // 2^31 is exact in float; every float below it (and at or above -2^31) truncates to an int.
    if (!(product < 2147483648.0f && product >= -2147483648.0f))
        return std::nullopt;
    int n = static_cast<int> (product);
    if (n >= positions)
        n -= 1;
    return n;
}

/** A reading that must always give a position of 0 .. positions - 1 (a channel selector): the position of
    readPosition, clamped into the range; a product beyond the int range (or infinite) clamps by its sign. NaN gives
    std::nullopt: the caller keeps what it had. */
inline std::optional<int> readClampedPosition (float value, int positions) noexcept
{
    if (std::isnan (value))
        return std::nullopt;
    const std::optional<int> n = readPosition (value, positions);
    if (!n.has_value())
        return value > 0.0f ? positions - 1 : 0;
    return *n < 0 ? 0 : (*n >= positions ? positions - 1 : *n);
}

} // namespace VantorLib
