#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>

namespace tessivar::test
{

/** A value type that registers every live instance, so that a test can check that a container
    destroys each copy it made exactly once: a leak stays in the registry and a second
    destruction is counted. Copies can be made to fail after a number of successes, to test that
    a container is left unchanged when copying an element fails. */
struct Counted
{
    static inline std::set<const Counted*> live;
    static inline int destroyedTwice = 0;
    static inline int copiesBeforeFailure = -1; // negative: copies never fail

    static void reset()
    {
        live.clear();
        destroyedTwice = 0;
        copiesBeforeFailure = -1;
    }

    Counted (int idToUse = 0) : id (idToUse) { live.insert (this); }

    Counted (const Counted& other) : id (other.id)
    {
        if (copiesBeforeFailure == 0)
            throw std::runtime_error ("copy refused");
        if (copiesBeforeFailure > 0)
            --copiesBeforeFailure;
        live.insert (this);
    }

    Counted& operator= (const Counted& other)
    {
        id = other.id;
        return *this;
    }

    ~Counted()
    {
        if (live.erase (this) != 1)
            ++destroyedTwice;
    }

    bool operator== (const Counted& other) const { return id == other.id; }

    int id;
};

/** Hashes a Counted by its id, as the int keys are hashed. */
struct CountedHash
{
    static std::int64_t generateHash (const Counted& key) { return key.id < 0 ? -std::int64_t (key.id) : key.id; }
};

} // namespace tessivar::test
