#pragma once

#include "vantor_components/parameters/ParameterRangeSlice.h"

namespace Vantor
{

/** A slice that reads as a number: its range's plain value printed with a printf-style format
    (for example "%.1f"), followed in the full text by the unit. */
template <typename T>
class NumericParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    NumericParameterRangeSlice (T start, T end, bool closed, const Range<T>& range, const String& unit,
                                const String& formatToUse)
        : ParameterRangeSlice<T> (start, end, closed, range, unit), format (formatToUse)
    {
    }

    /** The plain value printed with the format. */
    String getValueAsString (T position) const override
    {
        return String::valueOf (static_cast<float> (this->getPlainValue (position)), format.getCharPointer());
    }

    /** The value text, a space and the unit, trimmed of spaces at both ends. */
    String getFullTextValue (T position) const override
    {
        return getValueAsString (position).concat (" ").concat (this->text).trim (L' ');
    }

    const String& getFormat() const noexcept { return format; }

private:
    String format;
};

} // namespace Vantor
