#pragma once

#include "vantor_core/memory/Uncopyable.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

/** The intrusive, atomic reference count of shared objects such as the text buffers of Strings.

    T is the derived class. A new object has count 0. Holders change the count only through
    acquire(), release() and repoint(): the holder whose release brings the count to 0 calls
    onReferenceCountSetToZero() and then deletes the object through its virtual destructor.
    Nothing else deletes a reference-counted object. The count is not checked for overflow or
    for a release below zero. */
template <typename T>
class ReferenceCountedObject : public Uncopyable
{
public:
    virtual ~ReferenceCountedObject() = default;

    /** Called once when the count drops to 0, just before the object is deleted. */
    virtual void onReferenceCountSetToZero() {}

    /** The current count; only meaningful while no other thread changes it. */
    int32_t getReferenceCount() const noexcept { return referenceCount.load(); }

    /** A holder starts to refer to the object: the count goes up by one. Null is ignored. */
    static void acquire (T* object) noexcept
    {
        if (object != nullptr)
            static_cast<ReferenceCountedObject*> (object)->referenceCount.fetch_add (1, std::memory_order_seq_cst);
    }

    /** A holder stops referring to the object: the count goes down by one, and the holder that
        brings it to 0 runs onReferenceCountSetToZero() and deletes the object. Null is ignored. */
    static void release (T* object)
    {
        if (object == nullptr)
            return;

        auto* base = static_cast<ReferenceCountedObject*> (object);
        if (base->referenceCount.fetch_sub (1, std::memory_order_seq_cst) == 1)
        {
            base->onReferenceCountSetToZero();
            delete base;
        }
    }

    /** Re-points a holder: nothing when it already holds newObject; otherwise the new object is
        acquired first, stored, and only then the old one released. */
    static void repoint (T*& holder, T* newObject)
    {
        if (holder == newObject)
            return;

        acquire (newObject);
        T* old = holder;
        holder = newObject;
        release (old);
    }

protected:
    constexpr ReferenceCountedObject() noexcept = default;

    /** For objects with static storage that must never be deleted: they start with a count that
        stands for a permanent holder, so no release ever brings it to 0. */
    constexpr explicit ReferenceCountedObject (int32_t initialCount) noexcept : referenceCount (initialCount) {}

private:
    std::atomic<int32_t> referenceCount{ 0 };
};

} // namespace Vantor
