#pragma once

#include <atomic>

namespace Vantor
{

/** A memory reset asked for on any thread and carried out by the thread that processes.

    A processor whose memory (delay lines, filter states, oscillator phases) must be cleared from
    another thread than the one that processes cannot clear it there: the processing may be reading
    it at that moment. It raises this flag instead; its processing takes the flag at the start of
    its next block and clears the memory before it reads any of it, so that block starts from
    cleared memory as it would have after a clear made between the blocks. Raising the flag is one
    atomic store; several requests before the next block make one clear.

    @code
    // Any thread:
    resetRequest.request();
    // The processing, at the start of every block:
    if (resetRequest.take())
        resetMemory();
    @endcode */
class MemoryResetRequest
{
public:
    /** Asks for a clear at the next block start. Any thread; never blocks. */
    void request() noexcept { pending.store (true, std::memory_order_release); }

    /** True once per request (and then no longer pending). */
    bool take() noexcept
    {
        return pending.load (std::memory_order_relaxed) && pending.exchange (false, std::memory_order_acquire);
    }

    bool isPending() const noexcept { return pending.load (std::memory_order_acquire); }

private:
    std::atomic<bool> pending{ false };
};

} // namespace Vantor
