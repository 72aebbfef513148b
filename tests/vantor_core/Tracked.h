#pragma once

#include <string>

namespace tessivar::test
{

/** A heap object that records its deletion, so that a test can check which objects an owner
    deleted, in which order, and that none was deleted twice (the sanitizer build also sees
    double deletes and leaks). */
struct Tracked
{
    static inline std::string deleted; // the names of deleted objects, in order
    static inline int alive = 0;

    explicit Tracked (char nameToUse) : name (nameToUse) { ++alive; }
    ~Tracked()
    {
        deleted += name;
        --alive;
    }

    static void reset()
    {
        deleted.clear();
        alive = 0;
    }

    char name;
};

} // namespace tessivar::test
