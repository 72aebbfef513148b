#pragma once

#include <typeinfo>

namespace VantorLib
{

/** True when the dynamic type of object is exactly Concrete (not a class derived from it), so that a per-sample
    caller can call Concrete's members directly and let them inline instead of going through the virtual slots.

    The test compares the addresses of the type names. Equal addresses mean the same type; unequal ones mean
    another type, or the same type with its name duplicated in another shared object, and the caller then takes
    the virtual call, which is right in every case. The addresses are compared rather than the type_info objects
    because type_info's equality compares the name strings whenever the addresses differ, which would cost every
    other type a string comparison per call. */
template <typename Concrete, typename Interface>
inline bool hasExactType (const Interface& object) noexcept
{
    return typeid (object).name() == typeid (Concrete).name();
}

} // namespace VantorLib
