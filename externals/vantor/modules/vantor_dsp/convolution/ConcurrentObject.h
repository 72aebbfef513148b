#pragma once

#include "vantor_core/misc/AudioThread.h"

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <thread>

namespace Vantor
{

/** Hands an object from its writers to one reader, the audio thread, which takes the newest
    publication over at the start of a block. Used for prepared convolvers, the crossfaders'
    parameter-change records and a cabinet-handler pointer.

    Heavy objects are built off the audio thread: a convolver's kernel, its partitions and its FFT
    plans are prepared by a writer on another thread, and the audio thread only adopts them. A type
    that must never be written on the audio thread says so with a static constexpr bool
    isBuiltOffTheAudioThread = true (FFTConvolver does); for such a type tryWrite refuses, in debug
    builds, when called on a thread marked as the audio thread (AudioThread::Scope).

    A triple buffer of three instances of T: the reader's current instance, the writers' private
    spare and a shared slot. A writer fills its spare and publishes it: one atomic exchange puts the
    spare into the shared slot, marked fresh, and gives the writer the slot's previous instance as
    its new spare. At the start of a block the reader, only when the slot is fresh, exchanges its
    current instance for the slot's. So the newest publication always wins, a publication the reader
    has not adopted is superseded by the next one, and no writer ever touches the instance the
    reader is using. The reader never waits and never allocates.

    Writers take a writer token first. The audio thread may be a writer of light records too
    (MIDI-driven parameter changes, a pointer): it uses tryWrite, and when another writer holds the
    token it keeps its change and tries again at its next block. Only writers off the audio thread
    may wait for the token (write). A writer reads what was last published through getLatest, its
    own record, never through the reader's current instance.

    @code
    // reader, at the start of each block
    object.adoptLatest();
    use (object.getCurrent());

    // writer on the message thread
    auto writer = object.write();
    fill (writer.getSpare());
    writer.publish();

    // writer of a light record on the audio thread
    if (auto writer = object.tryWrite())
    {
        fill (writer.getSpare());
        writer.publish();
    }
    // else: keep the change and try again at the next block
    @endcode */
template <typename T>
class ConcurrentObject
{
public:
    /** Three value-initialised instances; nothing published yet. */
    ConcurrentObject() requires std::default_initializable<T>
    = default;

    /** Three copies of the initial value; nothing published yet, so the reader's current instance
        and the writers' latest record hold the same value. */
    explicit ConcurrentObject (const T& initial) requires std::copy_constructible<T>
        : instances{ initial, initial, initial }
    {
    }

    ConcurrentObject (const ConcurrentObject&) = delete;
    ConcurrentObject& operator= (const ConcurrentObject&) = delete;

    //==============================================================================================
    // Reader: one thread, the audio thread.

    /** Makes the newest publication current when one arrived since the last adoption; returns
        whether it did. The previous current instance goes back to the writers. */
    bool adoptLatest() noexcept
    {
        if ((shared.load (std::memory_order_relaxed) & freshFlag) == 0)
            return false;

        const std::uint32_t previous = shared.exchange (readerIndex, std::memory_order_acq_rel);
        readerIndex = previous & indexMask;
        return true;
    }

    /** True when a publication is waiting for adoptLatest: the latest instance differs from the
        current one. */
    bool hasNewPublication() const noexcept { return (shared.load (std::memory_order_acquire) & freshFlag) != 0; }

    /** The instance the reader uses until its next adoption. */
    T& getCurrent() noexcept { return instances[readerIndex]; }
    const T& getCurrent() const noexcept { return instances[readerIndex]; }

    //==============================================================================================
    // Writers.

    /** The writer token and the writer's view of the object while it holds the token. Converts
        to false when the token was not obtained (tryWrite); then no other member may be used.
        The token is given back when the writer is destroyed. */
    class Writer
    {
    public:
        ~Writer()
        {
            if (owner != nullptr)
                owner->writerBusy.store (false, std::memory_order_release);
        }

        Writer (const Writer&) = delete;
        Writer& operator= (const Writer&) = delete;

        explicit operator bool() const noexcept { return owner != nullptr; }

        /** The writer's private instance, to fill before publish. It holds whatever it held when it
            last left the reader or the shared slot: fill it completely. */
        T& getSpare() noexcept { return owner->instances[owner->writerIndex]; }

        /** What was last published (before the first publication: the initial instance). The
            reader may be using it: read only what the reader does not change. */
        const T& getLatest() const noexcept { return owner->instances[owner->latestIndex]; }

        /** Publishes the spare; the reader takes it over at its next block start. The writer gets a
            new spare, which is never the instance the reader uses. */
        void publish() noexcept
        {
            const std::uint32_t previous =
                owner->shared.exchange (owner->writerIndex | freshFlag, std::memory_order_acq_rel);
            owner->latestIndex = owner->writerIndex;
            owner->writerIndex = previous & indexMask;
        }

    private:
        friend class ConcurrentObject;
        explicit Writer (ConcurrentObject* newOwner) noexcept : owner (newOwner) {}

        ConcurrentObject* owner;
    };

    /** Takes the writer token if it is free, without waiting; the result converts to false when
        another writer holds it. For writers of light records on the audio thread. For a type built
        off the audio thread, debug builds refuse on the audio thread: it only adopts such objects. */
    Writer tryWrite() noexcept
    {
#ifndef NDEBUG
        if constexpr (requires { T::isBuiltOffTheAudioThread; })
            if (T::isBuiltOffTheAudioThread && AudioThread::isCurrent())
                return Writer (nullptr);
#endif
        return Writer (tryAcquireToken() ? this : nullptr);
    }

    /** Takes the writer token, waiting while another writer holds it. Never on the audio thread. */
    Writer write() noexcept
    {
        for (int attempt = 0; !tryAcquireToken(); ++attempt)
        {
            if (attempt < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
        return Writer (this);
    }

private:
    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshFlag = 4;

    bool tryAcquireToken() noexcept
    {
        bool expected = false;
        return writerBusy.compare_exchange_strong (expected, true, std::memory_order_acquire,
                                                   std::memory_order_relaxed);
    }

    T instances[3]{};

    alignas (64) std::atomic<std::uint32_t> shared{ 2 }; // index of the slot's instance | freshFlag
    alignas (64) std::uint32_t readerIndex = 0;          // the reader's alone
    alignas (64) std::atomic<bool> writerBusy{ false };  // the writer token
    std::uint32_t writerIndex = 1;                       // guarded by the token
    std::uint32_t latestIndex = 0;                       // guarded by the token
};

} // namespace Vantor
