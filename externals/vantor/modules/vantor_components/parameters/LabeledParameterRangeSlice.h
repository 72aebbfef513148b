#pragma once

#include "vantor_components/parameters/ParameterRangeSlice.h"

namespace Vantor
{

/** A slice that reads as a fixed label whatever the position. Every labelled slice of this
    system uses the plain unit range {0, 1, linear, 0, 0, true, true}. */
template <typename T>
class LabeledParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    LabeledParameterRangeSlice (T start, T end, bool closed, const String& label,
                                const Range<T>& range = Range<T>{ T (0), T (1), linearScale, T (0), T (0), true, true })
        : ParameterRangeSlice<T> (start, end, closed, range, label)
    {
    }

    String getValueAsString (T) const override { return this->text; }
};

} // namespace Vantor
