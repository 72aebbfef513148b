#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace VantorLib
{

/** Lets one writer at a time change an object that a reader on the audio thread takes its data from.

    A writer that may run on the audio thread takes the token with tryAcquire, which never waits, and does its work
    later when another writer holds it; writers elsewhere (constructors, rate hooks, the message thread) may wait for
    it with acquire. Taking the token is an acquire and giving it back a release, so everything one holder wrote is
    seen by the next holder.

    @code
    if (WriterToken::Hold hold { token, WriterToken::tryOnly }; hold)
        change();
    else
        keepForLater();
    @endcode */
class WriterToken
{
public:
    WriterToken() = default;
    WriterToken (const WriterToken&) = delete;
    WriterToken& operator= (const WriterToken&) = delete;

    /** Takes the token if it is free, without waiting; returns whether it was taken. */
    bool tryAcquire() noexcept
    {
        bool expected = false;
        return busy.compare_exchange_strong (expected, true, std::memory_order_acquire, std::memory_order_relaxed);
    }

    /** Takes the token, waiting while another writer holds it. Never on the audio thread. */
    void acquire() noexcept
    {
        for (int attempt = 0; !tryAcquire(); ++attempt)
        {
            if (attempt < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    }

    /** Gives the token back; only its holder may call this. */
    void release() noexcept { busy.store (false, std::memory_order_release); }

    /** Whether some writer holds the token now (a snapshot). */
    bool isTaken() const noexcept { return busy.load (std::memory_order_relaxed); }

    struct TryOnly
    {
    };
    static constexpr TryOnly tryOnly{};

    /** Holds the token for a scope: taken by waiting, or tried once (tryOnly); given back on leaving the scope when
        it was taken. Converts to whether it holds the token. */
    class Hold
    {
    public:
        explicit Hold (WriterToken& tokenToTake) noexcept : token (&tokenToTake) { token->acquire(); }
        Hold (WriterToken& tokenToTry, TryOnly) noexcept : token (tokenToTry.tryAcquire() ? &tokenToTry : nullptr) {}
        ~Hold()
        {
            if (token != nullptr)
                token->release();
        }
        Hold (const Hold&) = delete;
        Hold& operator= (const Hold&) = delete;

        explicit operator bool() const noexcept { return token != nullptr; }

    private:
        WriterToken* token;
    };

private:
    std::atomic<bool> busy{ false };
};

} // namespace VantorLib
