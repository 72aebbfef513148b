#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace VantorLib
{

/** Knob changes that could not be applied when they were asked for, kept until their owner can apply them.

    One slot per knob holds the newest value with a dirty mark, in one atomic word, so any thread may leave a
    request without waiting and a later request for the same knob replaces an earlier one. The owner takes every
    marked value out with drain. A summary flag lets the owner skip the slots cheaply when nothing was left.

    A request is never lost: a value left while a drain runs is either taken by that drain or stays marked (with the
    summary flag set) for the next one. */
template <int P>
class PendingKnobRequests
{
public:
    static_assert (P >= 1, "at least one knob");

    PendingKnobRequests() = default;
    PendingKnobRequests (const PendingKnobRequests&) = delete;
    PendingKnobRequests& operator= (const PendingKnobRequests&) = delete;

    /** Leaves the value for the knob (0 .. P - 1), replacing one left before; never waits. */
    void leave (int knob, float value) noexcept
    {
        slots[knob].store (dirtyMark | std::bit_cast<std::uint32_t> (value), std::memory_order_release);
        anyLeft.store (true, std::memory_order_release);
    }

    /** Whether a request may be waiting (a relaxed snapshot, for the owner's fast path). */
    bool mayHoldRequests() const noexcept { return anyLeft.load (std::memory_order_relaxed); }

    /** Calls apply (knob, value) for every knob with a request, in knob order, clearing each; returns whether any
        was applied. */
    template <typename Apply>
    bool drain (Apply&& apply)
    {
        if (!anyLeft.exchange (false, std::memory_order_acq_rel))
            return false;
        bool applied = false;
        for (int knob = 0; knob < P; ++knob)
        {
            const std::uint64_t slot = slots[knob].exchange (0, std::memory_order_acq_rel);
            if ((slot & dirtyMark) != 0)
            {
                apply (knob, std::bit_cast<float> (static_cast<std::uint32_t> (slot)));
                applied = true;
            }
        }
        return applied;
    }

private:
    static constexpr std::uint64_t dirtyMark = std::uint64_t (1) << 32;

    std::atomic<std::uint64_t> slots[P] = {};
    std::atomic<bool> anyLeft{ false };
};

} // namespace VantorLib
