#pragma once

#include <utility>

namespace VantorLib
{

/** Storage for one object that is built in place and never destroyed.

    With a constexpr constructor and a constinit variable, the object holds its value from program load: it can be
    read before main, from the static initialisers of any other unit and from their static destructors, whatever
    order those run in. The library's static values live in such storage. */
template <typename T>
union PermanentObject
{
    template <typename... Args>
    constexpr explicit PermanentObject (Args&&... args) : object (std::forward<Args> (args)...)
    {
    }

    PermanentObject (const PermanentObject&) = delete;
    PermanentObject& operator= (const PermanentObject&) = delete;

    /** Leaves the object alone: it outlives every user. */
    ~PermanentObject() {}

    T object;
};

} // namespace VantorLib
