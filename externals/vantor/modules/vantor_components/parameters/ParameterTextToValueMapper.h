#pragma once

#include "vantor_components/parameters/GenericParameter.h"
#include "vantor_core/math/ScaleType.h"

namespace Vantor
{

/** The generic parameter behind an editor's value label: shows the text of a knob position and
    parses typed text into a new position. Named "ParameterTextToValueMapper", initial value 0.5. */
class ParameterTextToValueMapper : public GenericParameter<float>
{
public:
    /** One numeric range {minimum, maximum, scale type, factor, break, true, true} with the curve
        factors of continuous parameters, printed with the given decimals ("%.2f" for 2). */
    ParameterTextToValueMapper (float minimum, float maximum, ScaleType scaleType, int decimals, const String& unit);

    /** A list of texts. */
    explicit ParameterTextToValueMapper (const Array<String>& texts);

    /** Takes the slices over. */
    explicit ParameterTextToValueMapper (const PointersArray<ParameterRangeSlice<float>>& slices);

    ~ParameterTextToValueMapper() override;

    static constexpr const char* mapperName = "ParameterTextToValueMapper";
};

} // namespace Vantor
