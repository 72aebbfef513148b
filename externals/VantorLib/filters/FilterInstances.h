/*
 * Keeps one list of filter types and tells each including source file not to emit their members
 * itself. The list is a macro that applies its argument X to every row, so the same rows serve two
 * expansions: the extern declarations made here and the instantiation definitions in
 * FilterInstances.cpp. Sharing the rows keeps the two in step; a type declared extern but never
 * instantiated could leave unresolved symbols at link time. A combination outside the list still
 * works, since the templates are fully defined in the included headers, and is instantiated
 * implicitly where it is used.
 */
#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

// The filter instances the circuit models use, compiled once in the library (FilterInstances.cpp).

#define VANTORLIB_IIR_FILTER_INSTANCES(X)                                                                              \
    X (IIRFilter<double, 2, TDFII, ZTransformMethod::bilinear>)                                                        \
    X (IIRFilter<double, 3, TDFII, ZTransformMethod::bilinear>)                                                        \
    X (IIRFilter<double, 4, TDFII, ZTransformMethod::bilinear>)                                                        \
    X (IIRFilter<double, 5, TDFII, ZTransformMethod::bilinear>)                                                        \
    X (IIRFilter<double, 6, TDFII, ZTransformMethod::bilinear>)                                                        \
    X (IIRFilter<double, 7, TDFII, ZTransformMethod::bilinear>)                                                        \
    X (IIRFilter<double, 8, TDFII, ZTransformMethod::bilinear>)                                                        \
    X (IIRFilter<double, 10, TDFII, ZTransformMethod::bilinear>)                                                       \
    X (IIRFilter<double, 2, DFI, ZTransformMethod::bilinear>)                                                          \
    X (ParametricIIRFilter<double, 2, 1, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 2, 1, DFI, ZTransformMethod::bilinear>)                                             \
    X (ParametricIIRFilter<double, 3, 1, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 3, 2, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 4, 1, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 4, 2, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 4, 5, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 4, 7, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 5, 2, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 5, 3, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 5, 4, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 5, 5, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 6, 1, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 6, 2, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 6, 3, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 6, 4, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 6, 5, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 7, 2, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 8, 1, TDFII, ZTransformMethod::bilinear>)                                           \
    X (ParametricIIRFilter<double, 10, 6, TDFII, ZTransformMethod::bilinear>)

// Variadic because the preprocessor splits a row at its commas, which angle brackets do not
// protect: IIRFilter<double, 2, TDFII, ZTransformMethod::bilinear> arrives as four arguments, and
// __VA_ARGS__ puts them back together with their commas.
#define VANTORLIB_DECLARE_EXTERN_INSTANCE(...) extern template class __VA_ARGS__;
// Explicitly instantiating a class does not do the same for its base, so the IIRFilter base of
// each ParametricIIRFilter row has a row of its own. A parametric row with a new order or Form
// needs its base added to get the same treatment. No row may appear twice, because a program may
// hold only one explicit instantiation definition of a type.
VANTORLIB_IIR_FILTER_INSTANCES (VANTORLIB_DECLARE_EXTERN_INSTANCE)
#undef VANTORLIB_DECLARE_EXTERN_INSTANCE

} // namespace VantorLib
