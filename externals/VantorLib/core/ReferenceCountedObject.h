#pragma once

#include "VantorLib/core/Uncopyable.h"

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** An intrusive reference count, changed only by atomic increments and decrements, so holders on several
    threads may share the object. A new object starts at 0 and is taken by its first holder at once.

    Release protocol: the decrement that takes the count from 1 to 0 calls onReferenceCountSetToZero() and then
    deletes the object through its virtual destructor. */
template <typename T>
class ReferenceCountedObject : public Uncopyable
{
public:
    virtual ~ReferenceCountedObject() = default;

    /** Called once, just before the object is deleted by its last release. */
    virtual void onReferenceCountSetToZero() {}

    void incReferenceCount() noexcept { referenceCount.fetch_add (1, std::memory_order_relaxed); }

    void decReferenceCount() noexcept
    {
        if (referenceCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
        {
            onReferenceCountSetToZero();
            delete this;
        }
    }

    int32_t getReferenceCount() const noexcept { return referenceCount.load (std::memory_order_relaxed); }

protected:
    ReferenceCountedObject() noexcept = default;

private:
    std::atomic<int32_t> referenceCount{ 0 };
};

} // namespace VantorLib
