#pragma once

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** A value that any thread may set and that the audio thread takes up whole at the start of its next block: the
    amp models' pending-value pattern for what cannot go through a factorizer (the knobs of a directly run filter, a
    gain, a glide target).

    set stores the value, then moves a change counter with release ordering. The audio thread calls take once per
    block: when the counter moved since its last take, it reads the counter with acquire ordering and then the
    value, so it sees the newest value written up to that point (never a torn or invented one) and applies it. A
    value written while the audio thread reads may be taken twice; applying a value twice must change nothing.
    Construction and the rate hook, where no block runs, apply a value at once with peek. T must be a lock-free
    atomic type. Nothing here allocates, locks or calls the system. */
template <typename T>
class PendingValue
{
    static_assert (std::atomic<T>::is_always_lock_free, "the value must be a lock-free atomic");

public:
    explicit PendingValue (T initial) noexcept : value (initial) {}

    PendingValue (const PendingValue&) = delete;
    PendingValue& operator= (const PendingValue&) = delete;

    /** Any thread: the newest value wins. */
    void set (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        changes.fetch_add (1, std::memory_order_release);
    }

    /** The audio thread, at block start: true and the newest value in out when a set came since the last take,
        false (out untouched) otherwise. */
    bool take (T& out) noexcept
    {
        const std::uint32_t seen = changes.load (std::memory_order_acquire);
        if (seen == taken)
            return false;
        taken = seen;
        out = value.load (std::memory_order_relaxed);
        return true;
    }

    /** The newest value, for the places where no block runs (construction, the rate hook) and for inspection. */
    T peek() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    std::atomic<T> value;
    std::atomic<std::uint32_t> changes{ 0 };
    std::uint32_t taken = 0; // the audio thread's own
};

} // namespace VantorLib
