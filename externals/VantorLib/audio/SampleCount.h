#pragma once

#include <cstdint>

namespace VantorLib
{

/** A non-negative sample count from an already rounded value: 0 for a negative value or a NaN, the largest int
    for a value beyond it. */
constexpr int32_t toSampleCount (double roundedValue) noexcept
{
    if (!(roundedValue > 0.0))
        return 0;
    if (roundedValue >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t> (roundedValue);
}

} // namespace VantorLib
