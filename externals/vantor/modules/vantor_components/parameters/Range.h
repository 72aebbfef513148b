#pragma once

#include "vantor_core/math/Curves.h"
#include "vantor_core/math/ScaleType.h"

namespace Vantor
{

/** The plain-value range of a parameter: the values at normalised 0 and 1, the curve between them
    and whether a typed value equal to either end belongs to the range. A value type, copied whole.

    The curve factor is the bend of scale types 1 to 4, the number of steps of type 7 and, for
    types 5 and 6, one coordinate of the break point (a factor of 1 or more counts as 0.5); the
    break value is the other coordinate. {0, 1, linear, 0, 0, true, true} is the plain unit range. */
template <typename T>
struct Range
{
    T minimum = T (0);
    T maximum = T (1);
    ScaleType scaleType = linearScale;
    T curveFactor = T (0);
    T breakValue = T (0);
    bool minimumIncluded = true;
    bool maximumIncluded = true;

    /** The plain value at a normalised position: minimum + span * curve (position). */
    T convertFrom0to1 (T normalised) const noexcept
    {
        const float curved =
            Math::Curves::applyCurve (static_cast<float> (normalised), scaleType, static_cast<float> (curveFactor),
                                      static_cast<float> (breakValue));
        return minimum + (maximum - minimum) * static_cast<T> (curved);
    }

    /** The normalised position of a plain value: 1 at or above the maximum (tested first, so a
        range whose ends are equal gives 1 for that value), 0 at or below the minimum, else the
        reverse curve of the value's place within the span. */
    T convertTo0to1 (T plain) const noexcept
    {
        if (plain >= maximum)
            return T (1);
        if (plain <= minimum)
            return T (0);
        return static_cast<T> (
            Math::Curves::applyReverseCurve (static_cast<float> ((plain - minimum) / (maximum - minimum)), scaleType,
                                             static_cast<float> (curveFactor), static_cast<float> (breakValue)));
    }

    bool operator== (const Range& other) const noexcept
    {
        return minimum == other.minimum && maximum == other.maximum && scaleType == other.scaleType &&
               curveFactor == other.curveFactor && breakValue == other.breakValue &&
               minimumIncluded == other.minimumIncluded && maximumIncluded == other.maximumIncluded;
    }

    bool operator!= (const Range& other) const noexcept { return !(*this == other); }
};

/** A linear range from minimum to maximum with both ends included. */
inline Range<float> linearRange (float minimum, float maximum) noexcept
{
    return Range<float>{ minimum, maximum, linearScale, 0.0f, 0.0f, true, true };
}

} // namespace Vantor
