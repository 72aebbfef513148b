/*
 * Sets up a parametric IIR filter by running the argument-free onParameterValueChange() once at
 * construction; the overload taking an index and a value discards both, so calling it changes
 * nothing.
 */
#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKIIToneVolumeFilter.h"

namespace VantorLib
{

WayHugeSwollenPickleMKIIToneVolumeFilter::WayHugeSwollenPickleMKIIToneVolumeFilter (float sampleRate)
    : ParametricIIRFilter (sampleRate)
{
    onParameterValueChange();
}

void WayHugeSwollenPickleMKIIToneVolumeFilter::onParameterValueChange (int index, float value)
{
    (void)index;
    (void)value;
}

// onParameterValueChange() and getResistances() are generated:
// WayHugeSwollenPickleMKIIToneVolumeFilterCoefficients.cpp.

} // namespace VantorLib
