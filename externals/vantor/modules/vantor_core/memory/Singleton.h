#pragma once

#include "vantor_core/memory/Uncopyable.h"

namespace Vantor
{

/** The process-wide instance of T, created on first use and destroyed at exit.

    T derives from Singleton<T> and has a default constructor (which may be private with
    Singleton<T> as a friend). The instance lives in static storage inside getInstance():
    the first call constructs it under the one-time initialisation guard of static objects,
    so callers racing on the first use wait for one construction and share its result. A
    constructor that throws leaves the instance unconstructed and the next call tries again.
    Instances are destroyed at normal exit in the reverse order of their construction. */
template <typename T>
class Singleton : public Uncopyable
{
public:
    static T& getInstance()
    {
        static T instance;
        return instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
};

} // namespace Vantor
