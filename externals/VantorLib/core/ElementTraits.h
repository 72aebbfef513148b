#pragma once

#include <concepts>
#include <type_traits>

namespace VantorLib
{

/** How the containers compare their elements.

    Pointers compare by address, types with an equality operator (String, Variant, NamedVariant, numbers) by
    that operator, and plain records without one (the filter structs) by identity: an element equals only
    itself, never a copy of itself. */
template <typename T>
struct ElementTraits
{
    static constexpr bool comparesByIdentity = !std::is_pointer_v<T> && !std::equality_comparable<T>;

    static bool equal (const T& a, const T& b) noexcept
    {
        if constexpr (comparesByIdentity)
            return &a == &b;
        else
            return a == b;
    }
};

} // namespace VantorLib
