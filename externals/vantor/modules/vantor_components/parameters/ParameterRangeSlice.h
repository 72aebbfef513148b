#pragma once

#include "vantor_components/parameters/Range.h"
#include "vantor_core/text/String.h"

namespace Vantor
{

/** One stretch [start, end] of a parameter's 0..1 position axis with its own reading: a numeric
    range with a unit (NumericParameterRangeSlice) or a fixed label (LabeledParameterRangeSlice).

    A position equal to the end belongs to this slice only when the slice is closed (the last
    slice of every parameter is); otherwise it belongs to the next one. The range holds the plain
    values of the stretch, its curve and whether typed values equal to its ends belong to it. */
template <typename T>
class ParameterRangeSlice
{
public:
    ParameterRangeSlice (T startToUse, T endToUse, bool closedToUse, const Range<T>& rangeToUse,
                         const String& textToUse)
        : start (startToUse), end (endToUse), closed (closedToUse), range (rangeToUse), text (textToUse)
    {
    }

    virtual ~ParameterRangeSlice() = default;

    /** Start, end, closed and all seven range fields, with exact float equality (a NaN field never
        compares equal). Texts and formats are not compared. */
    virtual bool operator== (const ParameterRangeSlice& other) const
    {
        return start == other.start && end == other.end && closed == other.closed && range == other.range;
    }

    virtual bool operator!= (const ParameterRangeSlice& other) const { return !operator== (other); }

    /** The text of a position within the slice. */
    virtual String getValueAsString (T position) const = 0;

    /** The text with its unit; here the same as getValueAsString. */
    virtual String getFullTextValue (T position) const { return getValueAsString (position); }

    /** True when the position belongs to this slice: at or above its start and below its end, or
        equal to the end of a closed slice. */
    bool covers (T position) const noexcept
    {
        return (position == end && closed) || (position < end && position >= start);
    }

    /** True when a typed plain value belongs to the range: strictly between its ends, or equal to
        an end that is included. */
    bool accepts (T plain) const noexcept
    {
        if (plain == range.minimum)
            return range.minimumIncluded;
        if (plain == range.maximum)
            return range.maximumIncluded;
        return plain > range.minimum && plain < range.maximum;
    }

    /** The plain value of a position within the slice, through the range's curve. */
    T getPlainValue (T position) const noexcept { return range.convertFrom0to1 ((position - start) / (end - start)); }

    /** The position of an accepted plain value: 1 at or above the maximum, 0 at or below the
        minimum, else the reverse curve, placed between start and end. */
    T getPosition (T plain) const noexcept { return start + (end - start) * range.convertTo0to1 (plain); }

    T getStart() const noexcept { return start; }
    T getEnd() const noexcept { return end; }
    bool isClosed() const noexcept { return closed; }
    void setClosed (bool isNowClosed) noexcept { closed = isNowClosed; }
    const Range<T>& getRange() const noexcept { return range; }

    /** The unit of a numeric slice, the label of a labelled one. */
    const String& getText() const noexcept { return text; }

protected:
    T start;
    T end;
    bool closed;
    Range<T> range;
    String text;
};

} // namespace Vantor
