#pragma once

#include <atomic>
#include <cassert>
#include <memory>
#include <utility>
#include <vector>

namespace Vantor
{

/** An owned object that one writer thread replaces while readers on other threads (the audio
    thread) keep using the one they took, for as long as they hold it.

    The writer publishes a new object with one pointer store and retires the old one; a retired
    object is deleted, on the writer thread, once no reader can still hold it. Readers register in
    the counter of the current epoch before they take the pointer; objects retired during an epoch
    are deleted two epoch changes later, and the epoch moves on only once the readers of the
    previous one are gone. A reader never waits, allocates or locks, and a steady stream of short
    readers never holds up the deletions for long, since each epoch's counter drains as soon as its
    readers end.

    Every member except Reader belongs to the writer thread (the message thread), which must also
    be the thread that destroys the object, after the readers have stopped.

    @code
    PublishedPointer<const Tables> tables { std::make_unique<Tables>() };

    // audio thread
    const PublishedPointer<const Tables>::Reader reader (tables);
    use (*reader);

    // message thread
    tables.publish (std::make_unique<Tables> (*tables.get()));
    @endcode */
template <typename T>
class PublishedPointer
{
public:
    explicit PublishedPointer (std::unique_ptr<T> initial = nullptr) noexcept : current (initial.release()) {}

    ~PublishedPointer() { clear(); }

    PublishedPointer (const PublishedPointer&) = delete;
    PublishedPointer& operator= (const PublishedPointer&) = delete;

    /** Holds the object that was published when it was made for as long as it lives. Any thread;
        no allocation, no lock, no wait. */
    class Reader
    {
    public:
        explicit Reader (const PublishedPointer& ownerToRead) noexcept : owner (ownerToRead)
        {
            // Register in the counter of the current epoch, then take the pointer. An epoch change
            // in between would leave the registration in a counter the writer may already have
            // found empty: register again in the new one.
            for (;;)
            {
                const unsigned int epoch = owner.epoch.load (std::memory_order_seq_cst);
                slot = epoch & 1u;
                owner.readerCounts[slot].fetch_add (1, std::memory_order_seq_cst);
                if (owner.epoch.load (std::memory_order_seq_cst) == epoch)
                    break;
                owner.readerCounts[slot].fetch_sub (1, std::memory_order_seq_cst);
            }
            object = owner.current.load (std::memory_order_seq_cst);
        }

        ~Reader() { owner.readerCounts[slot].fetch_sub (1, std::memory_order_seq_cst); }

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

        T* get() const noexcept { return object; }
        T* operator->() const noexcept { return object; }
        T& operator*() const noexcept { return *object; }
        explicit operator bool() const noexcept { return object != nullptr; }

    private:
        const PublishedPointer& owner;
        unsigned int slot = 0;
        T* object = nullptr;
    };

    /** The object published last (null when none); the writer's view. */
    T* get() const noexcept { return current.load (std::memory_order_acquire); }

    /** Whether nothing is published; any thread may ask, as a hint that needs no Reader. */
    bool isEmpty() const noexcept { return current.load (std::memory_order_relaxed) == nullptr; }

    /** Publishes the object (null allowed) and retires the previous one, then collects. */
    void publish (std::unique_ptr<T> next)
    {
        T* const previous = current.exchange (next.release(), std::memory_order_seq_cst);
        if (previous != nullptr)
            retiredThisEpoch.emplace_back (previous);
        collectRetired();
    }

    /** Deletes the retired objects that no reader can still hold, and moves the epoch on when it can.
        Cheap when nothing is retired; the writer calls it now and then. */
    void collectRetired()
    {
        if (retiredBefore.empty() && retiredThisEpoch.empty())
            return;

        // Readers of the previous epoch are gone: the objects retired before the current epoch began
        // were replaced before any reader of this epoch took its pointer, so nobody holds them.
        // Then the epoch moves on; the objects retired during this one wait for its readers to end.
        const unsigned int epochNow = epoch.load (std::memory_order_seq_cst);
        if (readerCounts[(epochNow + 1u) & 1u].load (std::memory_order_seq_cst) != 0)
            return;
        retiredBefore.clear();
        retiredBefore.swap (retiredThisEpoch);
        epoch.store (epochNow + 1u, std::memory_order_seq_cst);
    }

    /** Deletes every object, the published one and the retired ones, at once: only when no reader
        can be running any more (the owner's destruction, after processing has stopped). */
    void clear()
    {
        assert (readerCounts[0].load() == 0 && readerCounts[1].load() == 0);
        retiredBefore.clear();
        retiredThisEpoch.clear();
        delete current.exchange (nullptr);
    }

    /** The number of retired objects not deleted yet. */
    int getNumRetired() const noexcept { return static_cast<int> (retiredBefore.size() + retiredThisEpoch.size()); }

private:
    std::atomic<T*> current{ nullptr };
    mutable std::atomic<unsigned int> epoch{ 0 };
    mutable std::atomic<int> readerCounts[2] = { 0, 0 };
    std::vector<std::unique_ptr<T>> retiredThisEpoch;
    std::vector<std::unique_ptr<T>> retiredBefore;
};

} // namespace Vantor
