#pragma once

#include "VantorLib/core/Set.h"

namespace VantorLib
{

/** A set of pointers, compared by address; it does not own what they point to. */
template <typename T>
class PointersSet : public Set<T*>
{
};

} // namespace VantorLib
