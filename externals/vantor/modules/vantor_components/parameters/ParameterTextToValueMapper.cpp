/*
 * Three ways to set up the same text-and-position mapper, each only choosing what the generic base
 * receives: one numeric range, a list of texts or ready-made slices.
 */
#include "vantor_components/parameters/ParameterTextToValueMapper.h"

#include "vantor_components/parameters/ParameterDescriptor.h"

namespace Vantor
{

namespace
{
// Builds a printf format: 2 gives "%.2f", 0 gives "%.0f".
String decimalsFormat (int decimals)
{
    return String ("%.").concat (String::valueOf (decimals, "%i")).concat ("f");
}
} // namespace

// Only the range of the temporary descriptor is used; unit and format reach the base separately.
ParameterTextToValueMapper::ParameterTextToValueMapper (float minimum, float maximum, ScaleType scaleType,
                                                        int decimals, const String& unit)
    : GenericParameter<float> (mapperName, 0.5f,
                               ParameterDescriptor::Builder::continuous (minimum, maximum, scaleType, unit, decimals).range,
                               unit, decimalsFormat (decimals))
{
}

ParameterTextToValueMapper::ParameterTextToValueMapper (const Array<String>& texts)
    : GenericParameter<float> (mapperName, 0.5f, texts)
{
}

ParameterTextToValueMapper::ParameterTextToValueMapper (const PointersArray<ParameterRangeSlice<float>>& slices)
    : GenericParameter<float> (mapperName, 0.5f, slices)
{
}

ParameterTextToValueMapper::~ParameterTextToValueMapper() = default;

} // namespace Vantor
