#pragma once

#include "vantor_core/containers/OwnedPointersArray.h"
#include "vantor_dsp/convolution/ConcurrentObject.h"

#include <atomic>
#include <bit>
#include <cstdint>

namespace Vantor
{

/** The crossfaders' queue of crossfaded parameter changes: one entry per crossfaded parameter,
    each a ConcurrentObject of ParameterChange records that the audio thread adopts at the start
    of a block.

    Writers are the message thread (user interface, preset loads) and the audio thread (MIDI), and
    none of them may wait. So every write first stores the value in the entry's pending slot, one
    atomic word holding the value and a sequence number, and then tries the entry's writer token.
    The token holder publishes whatever the pending slot holds (the newest value, not necessarily
    its own) and records its sequence number. A writer that finds the token taken leaves its value
    in the slot: the holder may still see it, and otherwise the audio thread publishes it at its
    next block start (publishPending). The newest value therefore always wins, and an older value
    can never overwrite a newer publication.

    The entries are added before processing starts (never while a process call runs); afterwards
    the array is only read. */
class CrossfadeQueue
{
public:
    /** One requested change: the index in the wrapped object's numbering and the value (the
        normalised value for processors of the framework, else the value the object takes). */
    struct ParameterChange
    {
        std::int32_t parameterIndex = 0;
        float value = 0.0f;
    };

    /** The hand-over of one crossfaded parameter. Both records start as {index, -1} with nothing
        published, so the entry counts as unchanged. */
    class Entry : public ConcurrentObject<ParameterChange>
    {
    public:
        explicit Entry (int index)
            : ConcurrentObject<ParameterChange> (ParameterChange{ index, -1.0f }), parameterIndex (index)
        {
        }

        int getParameterIndex() const noexcept { return parameterIndex; }

        /** Any thread; never waits. Stores the value as the newest one, then publishes the newest
            value when the writer token is free. */
        void write (float value) noexcept
        {
            std::uint64_t expected = pending.load (std::memory_order_relaxed);
            while (!pending.compare_exchange_weak (expected, pack (value, sequenceOf (expected) + 1u),
                                                   std::memory_order_acq_rel, std::memory_order_relaxed))
            {
            }
            publishPending();
        }

        /** Publishes the newest written value unless it has been published already or another
            writer holds the token (that writer, or the next block start, publishes it). Never
            waits. */
        void publishPending() noexcept
        {
            if (sequenceOf (pending.load (std::memory_order_acquire)) ==
                publishedSequence.load (std::memory_order_acquire))
                return;

            auto writer = tryWrite();
            if (!writer)
                return;

            // Read under the token: the token holders publish in sequence order.
            const std::uint64_t newest = pending.load (std::memory_order_acquire);
            const std::uint32_t sequence = sequenceOf (newest);
            if (sequence == publishedSequence.load (std::memory_order_relaxed))
                return;
            writer.getSpare() = ParameterChange{ parameterIndex, valueOf (newest) };
            writer.publish();
            publishedSequence.store (sequence, std::memory_order_release);
        }

        /** The newest value written (-1 before the first write). */
        float getNewestValue() const noexcept { return valueOf (pending.load (std::memory_order_acquire)); }

    private:
        static std::uint64_t pack (float value, std::uint32_t sequence) noexcept
        {
            return static_cast<std::uint64_t> (sequence) << 32 | std::bit_cast<std::uint32_t> (value);
        }
        static std::uint32_t sequenceOf (std::uint64_t word) noexcept
        {
            return static_cast<std::uint32_t> (word >> 32);
        }
        static float valueOf (std::uint64_t word) noexcept
        {
            return std::bit_cast<float> (static_cast<std::uint32_t> (word & 0xffffffffu));
        }

        const std::int32_t parameterIndex;
        std::atomic<std::uint64_t> pending{ pack (-1.0f, 0u) };
        std::atomic<std::uint32_t> publishedSequence{ 0u };
    };

    /** Empty, with room for 16 entries. */
    CrossfadeQueue() : entries (16) {}

    /** Appends an entry for the index unless one exists. Not while a process call runs. */
    void add (int parameterIndex)
    {
        if (find (parameterIndex) == nullptr)
            entries.add (new Entry (parameterIndex));
    }

    /** The entry of an index, or null. */
    Entry* find (int parameterIndex) const noexcept
    {
        for (int i = 0; i < entries.getSize(); ++i)
            if (entries[i]->getParameterIndex() == parameterIndex)
                return entries[i];
        return nullptr;
    }

    int getSize() const noexcept { return entries.getSize(); }
    Entry& operator[] (int i) const noexcept { return *entries[i]; }

    /** Audio thread, at the start of a block: publishes every value that a writer could not. */
    void publishPending() noexcept
    {
        for (int i = 0; i < entries.getSize(); ++i)
            entries[i]->publishPending();
    }

private:
    OwnedPointersArray<Entry> entries;
};

} // namespace Vantor
