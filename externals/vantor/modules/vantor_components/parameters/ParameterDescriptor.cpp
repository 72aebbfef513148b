/*
 * Turns a value span, a curve type, a unit and a decimal count into the descriptor of a continuous
 * parameter, choosing the curve constants itself so that callers never pass them.
 */
#include "vantor_components/parameters/ParameterDescriptor.h"

namespace Vantor
{

ParameterDescriptor ParameterDescriptor::Builder::continuous (float minimum, float maximum, ScaleType scaleType,
                                                              const String& unit, int decimals)
{
    float factor = 0.0f;
    float breakValue = 0.0f;
    switch (scaleType)
    {
    case bentScale:
    case inverseBentScale:
    case sShapedScale:
    case inverseSShapedScale:
        factor = 9.0f;
        break;
    case breakPointScale:
    case inverseBreakPointScale:
        factor = 0.5f;
        breakValue = 0.1f;
        break;
    // Scale types without a case, linear among them, keep both constants at 0.
    default:
        break;
    }

    ParameterDescriptor descriptor;
    descriptor.range = { minimum, maximum, scaleType, factor, breakValue, true, true };
    descriptor.kind = continuousKind;
    descriptor.decimals = decimals;
    descriptor.unit = unit;
    return descriptor;
}

} // namespace Vantor
