/*
 * Supplies the definitions behind the extern template declarations that the header generates from
 * its instance list.
 */
#include "VantorLib/filters/FilterFactorizerWrapper.h"

namespace VantorLib
{

// The type must match the header's extern declaration, or code using it can fail to link.
#define VANTORLIB_DEFINE_FACTORIZER_INSTANCE(N, P)                                                                     \
    template class FilterFactorizerWrapper<double,                                                                     \
                                           ParametricIIRFilter<double, N, P, TDFII, ZTransformMethod::bilinear>, N>;
VANTORLIB_FILTER_FACTORIZER_INSTANCES (VANTORLIB_DEFINE_FACTORIZER_INSTANCE)
#undef VANTORLIB_DEFINE_FACTORIZER_INSTANCE

} // namespace VantorLib
