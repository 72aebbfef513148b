/*
 * Explicit definitions that pair with the header's extern declarations; template arguments changed
 * on one side only can leave users unresolved at link time.
 */
#include "vantor_dsp/iir/FilterInstances.h"

namespace Vantor
{

template class IIRFilter<double, 2, TDFII, ZTransformMethod::bilinear>;
template class IIRFilter<double, 4, TDFII, ZTransformMethod::bilinear>;
template class ParametricIIRFilter<double, 2, 2, TDFII, ZTransformMethod::bilinear>;

} // namespace Vantor
