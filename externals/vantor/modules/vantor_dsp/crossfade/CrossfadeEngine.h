#pragma once

#include "vantor_core/containers/Arrays.h"
#include "vantor_core/math/ScaleType.h"
#include "vantor_core/memory/AutoPointer.h"
#include "vantor_dsp/crossfade/CrossfadeQueue.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace Vantor
{

/** The two copies and the crossfade between them, shared by both crossfaders: the copies and
    their roles, the queue of crossfaded parameters, the running crossfade (length, position,
    step, curve) and the two scratch buffers that receive the incoming copy's output.

    Access says how a copy's stored value of a parameter is read and set:
    static Value get (const Copy&, int index) and static void set (Copy&, int index, Value value),
    Value being the type the copy stores (the sample type for a DSP object, the normalised float
    for a processor of the framework). A queued change (a float) is compared and applied as a
    Value; the catch-up after a swap goes through float.

    A readiness check (setReadyCheck) holds a crossfade back until the spare copy is ready to be
    heard (a copy that renders its new state on another thread): the changes go to the spare copy
    at once, the current copy alone plays until the check passes, and then the crossfade starts
    from its beginning. Changes that arrive meanwhile go to the spare copy too. The wait ends after
    maximumWaitLengths crossfade lengths at the latest.

    Threads: setParameter from the message thread or the audio thread, never waiting; the rest on
    the audio thread or in the owner's rate and block-size hooks. addCrossfadedParameter and
    setReadyCheck only before processing starts. */
template <typename Copy, typename T, typename Access>
class CrossfadeEngine
{
public:
    static constexpr int numScratchBuffers = 2;
    /** Whether a copy may fade in now; called on the audio thread (lock-free, allocation-free). */
    using ReadyCheck = bool (*) (const Copy&) noexcept;
    /** The longest a crossfade waits for its spare copy, in crossfade lengths. */
    static constexpr int maximumWaitLengths = 5;

    /** Takes over both copies. Enabled, not crossfading, no memory copy, no scratch; the length is
        the duration at the current copy's rate. */
    CrossfadeEngine (AutoPointer<Copy> currentCopy, AutoPointer<Copy> spareCopy, float milliseconds,
                     ScaleType fadeCurve)
        : copies{ currentCopy.release(), spareCopy.release() }, curve (fadeCurve),
          length (lengthFor (static_cast<double> (milliseconds) * copies[0]->getSampleRate() / 1000.0)),
          step (T (1) / static_cast<T> (length))
    {
    }

    ~CrossfadeEngine()
    {
        delete copies[0];
        delete copies[1];
        for (T* buffer : scratch)
            release (buffer);
    }

    CrossfadeEngine (const CrossfadeEngine&) = delete;
    CrossfadeEngine& operator= (const CrossfadeEngine&) = delete;

    /** ceil (samples) as a length: at least 1, also for 0, negative, NaN and results not below 2^31. */
    static int lengthFor (double samples) noexcept
    {
        const double rounded = std::ceil (samples);
        if (!(rounded >= 1.0) || rounded >= 2147483648.0)
            return 1;
        return static_cast<int> (rounded);
    }

    Copy& getCurrentCopy() const noexcept { return *copies[currentIndex.load (std::memory_order_acquire)]; }
    Copy& getSpareCopy() const noexcept { return *copies[1 - currentIndex.load (std::memory_order_acquire)]; }

    /** The current copy first, then the spare copy. */
    template <typename Action>
    void forBoth (Action&& action)
    {
        const int current = currentIndex.load (std::memory_order_acquire);
        action (*copies[current]);
        action (*copies[1 - current]);
    }

    void addCrossfadedParameter (int index) { queue.add (index); }

    /** The check a spare copy must pass before a crossfade to it starts; null: none (at once). With
        fromNextBlock, a change is never heard as ready at the block start that made it, only from the
        next one on: a copy that renders on another thread could otherwise be found ready or not by
        the same call depending on that thread's timing, and a render that waits for the worker
        between blocks would not give the same output twice. */
    void setReadyCheck (ReadyCheck check, bool fromNextBlock = false) noexcept
    {
        readyCheck = check;
        checkFromNextBlock = fromNextBlock;
    }

    /** Disabled, every change reaches both copies at once and the queue is never read. Not while
        processing. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    /** A crossfaded parameter is queued for the next block start; any other goes to both copies. */
    void setParameter (int index, float value)
    {
        if (enabled)
            if (auto* entry = queue.find (index))
                return entry->write (value);
        forBoth ([index, value] (Copy& copy) { Access::set (copy, index, static_cast<Value> (value)); });
    }

    /** The same duration at a new rate (a running crossfade restarts from its beginning and keeps
        running), then both copies get the rate. */
    void setSampleRate (float rate)
    {
        // length / old rate * 1000 ms at the new rate, in one division so that no rounding of the
        // duration moves the result past a whole number.
        const double samples = static_cast<double> (length) * rate / getCurrentCopy().getSampleRate();
        length = lengthFor (std::max (samples, 0.0));
        step = T (1) / static_cast<T> (length);
        position = 0;
        forBoth ([rate] (Copy& copy) { copy.setSampleRate (rate); });
    }

    /** Grows both scratch buffers to the smallest power of two not below n (at most 2^30),
        zero-filled; never shrinks them. n < 1 changes nothing. */
    void growScratch (int n)
    {
        if (n < 1)
            return;
        const int size = static_cast<int> (std::bit_ceil (std::min (static_cast<std::uint32_t> (n), 1u << 30)));
        if (size <= scratchCapacity)
            return;
        for (T*& buffer : scratch)
        {
            T* const fresh = allocate (size);
            release (buffer);
            buffer = fresh;
        }
        scratchCapacity = size;
    }

    /** Clears both copies; a running crossfade restarts from its beginning. */
    void resetMemory()
    {
        forBoth ([] (Copy& copy) { copy.resetMemory(); });
        position = 0;
    }

    /** At a block start: publishes what writers could not, then, when enabled and idle, adopts
        every changed entry; a value that differs from the current copy's (a NaN always differs)
        goes to the spare copy, and one crossfade starts that carries all of them, once the spare
        copy passes the readiness check. While it waits, a changed entry goes to the spare copy
        whenever it differs from the spare copy's value. */
    void updateBeforeProcessing()
    {
        queue.publishPending();
        if (!enabled || crossfading)
            return;

        bool changed = waiting;
        for (int i = 0; i < queue.getSize(); ++i)
        {
            auto& entry = queue[i];
            if (!entry.adoptLatest())
                continue;
            const auto& change = entry.getCurrent();
            const auto value = static_cast<Value> (change.value);
            if (waiting)
            {
                if (!(value == Access::get (getSpareCopy(), change.parameterIndex)))
                    Access::set (getSpareCopy(), change.parameterIndex, value);
                continue;
            }
            if (value == Access::get (getCurrentCopy(), change.parameterIndex))
                continue;
            Access::set (getSpareCopy(), change.parameterIndex, value);
            changed = true;
        }
        if (!changed)
            return;

        const bool madeNow = !waiting;
        if (readyCheck != nullptr && ((madeNow && checkFromNextBlock) || !readyCheck (getSpareCopy()))
            && waited < maximumWaitLengths * length)
        {
            if (!waiting)
                waited = 0;
            waiting = true;
            return;
        }
        waiting = false;
        crossfading = true;
        if (copyMemoryAtStart)
            getSpareCopy().copyMemory (getCurrentCopy());
    }

    /** One block of count samples. Idle: the current copy alone. Crossfading: in pieces of the
        scratch capacity, the spare copy into the scratch first (the outputs may be the inputs),
        then the current copy into the outputs, each output blended with its scratch buffer.
        Without scratch the spare copy is not run and the crossfade ends with this block.
        run (copy, offset, n, destinations) runs a copy on the inputs from offset on. */
    template <int NumOutputs, typename Run>
    void process (T* const (&outputs)[NumOutputs], int count, Run&& run)
    {
        static_assert (NumOutputs <= numScratchBuffers);
        if (!crossfading || scratchCapacity == 0)
        {
            if (waiting)
                waited =
                    count > std::numeric_limits<int>::max() - waited ? std::numeric_limits<int>::max() : waited + count;
            run (getCurrentCopy(), 0, count, outputs);
            if (crossfading)
                position = length;
            return;
        }

        for (int offset = 0; offset < count;)
        {
            const int n = std::min (scratchCapacity, count - offset);
            run (getSpareCopy(), offset, n, scratch);
            T* to[NumOutputs];
            for (int c = 0; c < NumOutputs; ++c)
                to[c] = outputs[c] + offset;
            run (getCurrentCopy(), offset, n, to);

            const T start = static_cast<T> (position) * step;
            for (int c = 0; c < NumOutputs; ++c)
                Arrays::crossfade (to[c], static_cast<const T*> (scratch[c]), n, step, curve, start);
            position = n > std::numeric_limits<int>::max() - position ? std::numeric_limits<int>::max() : position + n;
            offset += n;
        }
    }

    /** A whole block: the block start, the block, the block end. Nothing for fewer than 1 sample. */
    template <int NumOutputs, typename Run>
    void processBlock (T* const (&outputs)[NumOutputs], int count, Run&& run)
    {
        if (count < 1)
            return;
        updateBeforeProcessing();
        process (outputs, count, run);
        updateAfterProcessing();
    }

    /** At a block end, once the crossfade reached its length: the outgoing copy takes over every
        crossfaded value of the incoming one, the copies swap roles, the outgoing one is cleared. */
    void updateAfterProcessing()
    {
        if (position < length)
            return;

        Copy& outgoing = getCurrentCopy();
        const Copy& incoming = getSpareCopy();
        for (int i = 0; i < queue.getSize(); ++i)
        {
            const int index = queue[i].getCurrent().parameterIndex;
            const float value = static_cast<float> (Access::get (incoming, index));
            if (Access::get (outgoing, index) != value)
                Access::set (outgoing, index, static_cast<Value> (value));
        }
        currentIndex.store (1 - currentIndex.load (std::memory_order_relaxed), std::memory_order_release);
        outgoing.resetMemory();
        crossfading = false;
        position = 0;
    }

    const CrossfadeQueue& getQueue() const noexcept { return queue; }
    bool isCrossfading() const noexcept { return crossfading; }
    /** Whether a crossfade waits for its spare copy to pass the readiness check. */
    bool isWaitingForSpareCopy() const noexcept { return waiting; }
    ScaleType getCurve() const noexcept { return curve; }
    int getLength() const noexcept { return length; }
    int getPosition() const noexcept { return position; }
    T getStep() const noexcept { return step; }
    int getScratchCapacity() const noexcept { return scratchCapacity; }

private:
    using Value = decltype (Access::get (std::declval<const Copy&>(), 0));

    static constexpr std::align_val_t scratchAlignment{ 16 };

    static T* allocate (int n)
    {
        const auto bytes = static_cast<std::size_t> (n) * sizeof (T);
        auto* buffer = static_cast<T*> (::operator new (bytes, scratchAlignment));
        std::memset (buffer, 0, bytes);
        return buffer;
    }

    static void release (T* buffer) noexcept
    {
        if (buffer != nullptr)
            ::operator delete (buffer, scratchAlignment);
    }

    // Fixed for the engine's life; the roles swap through the index alone, so writers of both
    // copies on other threads never read a pointer that the swap changes.
    Copy* const copies[2];
    std::atomic<int> currentIndex{ 0 };

    CrossfadeQueue queue;
    bool enabled = true;
    bool crossfading = false;
    bool waiting = false;
    int waited = 0; // samples the current copy played alone while waiting
    ReadyCheck readyCheck = nullptr;
    bool checkFromNextBlock = false;
    bool copyMemoryAtStart = false; // no crossfader copies memory: the incoming copy starts from silence
    ScaleType curve;
    int length;
    int position = 0;
    T step;
    T* scratch[numScratchBuffers]{};
    int scratchCapacity = 0;
};

} // namespace Vantor
