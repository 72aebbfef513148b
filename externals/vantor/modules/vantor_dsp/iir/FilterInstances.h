#pragma once

#include "vantor_dsp/iir/ParametricIIRFilter.h"

namespace Vantor
{

// The filter instances of the effects (the overdrive's tone and level circuit, the cabinet's speaker resonance),
// compiled once in the module (FilterInstances.cpp).
extern template class IIRFilter<double, 2, TDFII, ZTransformMethod::bilinear>;
extern template class IIRFilter<double, 4, TDFII, ZTransformMethod::bilinear>;
extern template class ParametricIIRFilter<double, 2, 2, TDFII, ZTransformMethod::bilinear>;

} // namespace Vantor
