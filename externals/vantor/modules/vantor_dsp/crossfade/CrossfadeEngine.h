#pragma once

#include "vantor_core/containers/Arrays.h"
#include "vantor_core/math/ScaleType.h"
#include "vantor_dsp/crossfade/CrossfadeQueue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace Vantor
{

/** What the two crossfaders share: the queue of crossfaded parameters, the state of the running
    crossfade (length, position, step, curve) and the two scratch buffers that receive the
    incoming copy's output. The crossfaders own one each and supply what differs: how a copy's
    value is read and set, and how a copy processes a block.

    Everything here runs on the audio thread or in the rate and block-size hooks, except the queue
    writes (CrossfadeQueue). */
template <typename T>
class CrossfadeEngine
{
public:
    static constexpr int numScratchBuffers = 2;

    /** Enabled, not crossfading, no memory copy, no scratch, length from the duration at the rate. */
    CrossfadeEngine (float milliseconds, float sampleRate, ScaleType fadeCurve)
        : curve (fadeCurve), length (lengthFor (static_cast<double> (milliseconds) * sampleRate / 1000.0)),
          step (T (1) / static_cast<T> (length))
    {
    }

    ~CrossfadeEngine()
    {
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

    /** The same duration at a new rate; a running crossfade restarts from its beginning. */
    void changeSampleRate (float oldRate, float newRate) noexcept
    {
        // length / oldRate * 1000 ms at newRate, in one division so that no rounding of the
        // duration moves the result past a whole number.
        const double samples = static_cast<double> (length) * newRate / oldRate;
        length = lengthFor (std::max (samples, 0.0));
        step = T (1) / static_cast<T> (length);
        position = 0;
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

    /** Algorithm of the block start, step 1: when enabled and idle, adopts every changed entry;
        startWith (index, value) gives an adopted value to the incoming copy when it differs from
        the current copy's and returns whether it did. Returns whether a crossfade started. */
    template <typename StartWith>
    bool adoptChanges (StartWith&& startWith)
    {
        queue.publishPending();
        if (!enabled || crossfading)
            return false;

        for (int i = 0; i < queue.getSize(); ++i)
        {
            auto& entry = queue[i];
            if (!entry.adoptLatest())
                continue;
            const auto& change = entry.getCurrent();
            if (startWith (change.parameterIndex, change.value))
                crossfading = true;
        }
        return crossfading;
    }

    /** One block of count samples. Idle: runCurrent (0, count). Crossfading: in chunks of the
        scratch capacity, runSpare (offset, n, scratch) first (the outputs may be the inputs), then
        runCurrent (offset, n), then each output blended with its scratch buffer. Without scratch
        the incoming copy is not run and the crossfade ends with this block. */
    template <typename RunSpare, typename RunCurrent>
    void run (T* const* outputs, int numOutputs, int count, RunSpare&& runSpare, RunCurrent&& runCurrent)
    {
        if (!crossfading)
        {
            runCurrent (0, count);
            return;
        }
        if (scratchCapacity == 0)
        {
            runCurrent (0, count);
            position = length;
            return;
        }

        for (int offset = 0; offset < count;)
        {
            const int n = std::min (scratchCapacity, count - offset);
            runSpare (offset, n, scratch);
            runCurrent (offset, n);
            const T start = static_cast<T> (position) * step;
            for (int c = 0; c < numOutputs && c < numScratchBuffers; ++c)
                Arrays::crossfade (outputs[c] + offset, static_cast<const T*> (scratch[c]), n, step, curve, start);
            position = n > std::numeric_limits<int>::max() - position ? std::numeric_limits<int>::max() : position + n;
            offset += n;
        }
    }

    /** Whether the crossfade reached its length: it ends with the current block. */
    bool hasReachedEnd() const noexcept { return position >= length; }

    /** After the swap. */
    void finish() noexcept
    {
        crossfading = false;
        position = 0;
    }

    void restart() noexcept { position = 0; }

    CrossfadeQueue& getQueue() noexcept { return queue; }
    const CrossfadeQueue& getQueue() const noexcept { return queue; }
    bool isEnabled() const noexcept { return enabled; }
    bool isCrossfading() const noexcept { return crossfading; }
    bool shouldCopyMemoryAtStart() const noexcept { return copyMemoryAtStart; }
    ScaleType getCurve() const noexcept { return curve; }
    int getLength() const noexcept { return length; }
    int getPosition() const noexcept { return position; }
    T getStep() const noexcept { return step; }
    int getScratchCapacity() const noexcept { return scratchCapacity; }
    T* getScratch (int index) const noexcept { return scratch[index]; }

private:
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

    CrossfadeQueue queue;
    bool enabled = true;
    bool crossfading = false;
    bool copyMemoryAtStart = false;
    ScaleType curve;
    int length;
    int position = 0;
    T step;
    T* scratch[numScratchBuffers]{};
    int scratchCapacity = 0;
};

} // namespace Vantor
