#pragma once

#include <cstdint>

namespace Vantor
{

/** Selects the curve that maps a normalised position onto a parameter's span.

    Stored as a signed 32-bit value in parameter ranges and program files: any value outside 1 to 7
    behaves as linear in every curve function. f is the range's curve factor, b its break value. */
enum ScaleType : std::int32_t
{
    linearScale = 0,            ///< x unchanged
    bentScale = 1,              ///< x / (f - (f - 1) x): below the diagonal for f > 1
    inverseBentScale = 2,       ///< f x / ((f - 1) x + 1): the inverse of type 1
    sShapedScale = 3,           ///< type 1 on the lower half, type 2 on the upper half
    inverseSShapedScale = 4,    ///< type 2 on the lower half, type 1 on the upper half
    breakPointScale = 5,        ///< two straight segments through (h, b)
    inverseBreakPointScale = 6, ///< two straight segments through (b, h)
    steppedScale = 7            ///< quantised to round(f) equal steps
};

} // namespace Vantor
