/*
 * Emits the explicit instantiation definition of every filter type in the shared list.
 */
#include "VantorLib/filters/FilterInstances.h"

namespace VantorLib
{

#define VANTORLIB_DEFINE_INSTANCE(...) template class __VA_ARGS__;
VANTORLIB_IIR_FILTER_INSTANCES (VANTORLIB_DEFINE_INSTANCE)
#undef VANTORLIB_DEFINE_INSTANCE

} // namespace VantorLib
