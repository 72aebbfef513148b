#include "VantorLib/filters/TBilinearFilterExtended.h"
#include "VantorLib/filters/TBiquadraticFilter.h"
#include "VantorLib/filters/TZeroOrderFilter.h"

namespace VantorLib
{

// The cascade sections are used over double only; they are compiled once here.
template class TFilterCoefficients<double>;
template class TBaseFilter<double>;
template class TZeroOrderFilter<double>;
template class TBilinearFilter<double>;
template class TBilinearFilterExtended<double>;
template class TBiquadraticFilter<double>;

} // namespace VantorLib
