#pragma once

#include "vantor_dsp/pitch/Accumulator.h"
#include "vantor_dsp/pitch/CircularBuffer.h"

#include <algorithm>
#include <cstdint>

namespace Vantor
{

/** An accumulator over a sliding window: the window holds the latest `size` samples and, once it
    has been filled, update() runs on it every `hop` samples (with a window of 4096 and a hop of
    1024 the windows overlap by 75 %). A block longer than the hop is split at the hop boundaries,
    so an update happens at every boundary inside it. A hop larger than the window skips the
    samples between windows.

    Only construction allocates; accumulate() and reset() run on the audio thread. */
template <typename Input, typename Output>
class BufferedAccumulator : public Accumulator<Input, Output>
{
public:
    /** A window of windowSize zeros (none for 0 or less); a hop of 0 or less means windowSize. */
    BufferedAccumulator (int windowSize, int hopSize)
        : window (windowSize), hop (hopSize > 0 ? hopSize : std::max (windowSize, 0))
    {
    }

    ~BufferedAccumulator() override = default;

    void reset() override
    {
        samplesUsed = 0;
        this->onReset();
        window.clear();
        updates = 0;
        fill = 0;
    }

    /** 0 before the first update, else the span of the windows analysed so far:
        updates * hop + size - hop. */
    std::int64_t getNumAccumulatedSamples() const override
    {
        if (updates == 0)
            return 0;
        return updates * hop + window.getSize() - hop;
    }

    void accumulate (const Input* samples, int n) override
    {
        const int size = window.getSize();
        if (size == 0 || samples == nullptr)
            return;

        while (n > 0)
        {
            const int count = std::min ({ n, hop, size - fill });
            window.write (samples, count);
            samples += count;
            n -= count;
            fill += count;
            if (fill == size)
            {
                this->update (window.getData(), size);
                samplesUsed += size;
                ++updates;
                fill -= hop;
            }
        }
    }

    /** The sum of the window fill levels at every update. */
    std::int64_t getNumSamplesUsed() const noexcept { return samplesUsed; }
    std::int64_t getNumUpdates() const noexcept { return updates; }
    int getWindowSize() const noexcept { return window.getSize(); }
    int getHopSize() const noexcept { return hop; }

private:
    std::int64_t samplesUsed = 0;
    std::int64_t updates = 0;
    CircularBuffer<Input> window;
    int hop;
    int fill = 0;
};

} // namespace Vantor
