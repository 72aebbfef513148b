#pragma once

#include "vantor_core/containers/Set.h"

namespace Vantor
{

/** A set of pointers, compared by address, that never deletes what it points to. */
template <typename T>
class PointersSet : public Set<T*>
{
public:
    explicit PointersSet (int initialCapacity = 16) : Set<T*> (initialCapacity) {}
};

} // namespace Vantor
