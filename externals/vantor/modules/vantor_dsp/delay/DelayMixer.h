#pragma once

#include "vantor_dsp/delay/DelayLine.h"

#include <atomic>
#include <cmath>

namespace Vantor
{

/** A delay line that mixes its delayed signal with the input: out = in (1 - mix) + delayed mix.
    The crossfaded object of the cabinet's distance delay (ProcessorCrossfader<DelayMixer<float>, float>).

    Parameters (setParameter / getParameter): 0 the delay in milliseconds, 1 the delay in samples,
    2 the mix. A delay of D samples is stored back in milliseconds as max (D, 1) / rate * 1000.

    Two ways to process a sample: the integer delay (exactly D samples; D = 0 returns the input)
    and the fractional delay (the stored milliseconds as samples, read between two ring positions
    by linear interpolation). The integer delay is selected at construction.

    The mix may be set from another thread while the line processes; everything else belongs to
    one thread at a time. The storage is reserved for a longest delay in milliseconds (at
    construction and at every rate change), so that delay changes up to it allocate nothing; a
    longer delay grows the storage (DelayLine::setDelayGrowingStorage). */
template <typename T>
class DelayMixer : public DelayLine<T>
{
public:
    enum ParameterIndex
    {
        delayInMillisParameter = 0,
        delayInSamplesParameter = 1,
        mixParameter = 2
    };

    /** A line of initialDelay samples (DelayLine), mix 1, integer processing, storage reserved for
        reservedMilliseconds. */
    DelayMixer (float initialSampleRate, int initialDelay, float reservedMilliseconds = 0.0f)
        : DelayLine<T> (initialSampleRate, initialDelay), reservedMillis (reservedMilliseconds)
    {
        delayInMillis = millisecondsOf (this->delay);
        reserveForLongestDelay();
    }

    /** 2: mix = value. 1: the delay becomes max ((int) value, 0) samples. 0: the delay becomes
        ceil (value * rate / 1000) samples, 0 when that is not in 1 .. 2^31 - 1. For 0 and 1 the
        delay-change rule applies (DelayLine::setDelayGrowingStorage) and the milliseconds are
        stored back.
        Other indices are ignored. */
    void setParameter (int index, T value)
    {
        switch (index)
        {
        case mixParameter:
            mix.store (value, std::memory_order_relaxed);
            return;
        case delayInSamplesParameter:
            applyDelay (samplesOf (value));
            return;
        case delayInMillisParameter:
            applyDelay (samplesOfMilliseconds (value, this->sampleRate));
            return;
        default:
            return;
        }
    }

    /** The stored value: milliseconds for 0, samples for 1, the mix for 2, 0 otherwise. */
    T getParameter (int index) const noexcept
    {
        switch (index)
        {
        case delayInMillisParameter:
            return static_cast<T> (delayInMillis);
        case delayInSamplesParameter:
            return static_cast<T> (this->delay);
        case mixParameter:
            return mix.load (std::memory_order_relaxed);
        default:
            return T (0);
        }
    }

    /** Stores the rate, reserves the storage for the longest delay at it and, when the delay is
        not 0, sets the stored milliseconds again, so the delay keeps its time. */
    void setSampleRate (float newSampleRate)
    {
        this->sampleRate = newSampleRate;
        reserveForLongestDelay();
        if (this->delay != 0)
            setParameter (delayInMillisParameter, static_cast<T> (delayInMillis));
    }

    /** Selects the fractional (true) or the integer (false) delay for processSample and process. */
    void setFractionalDelay (bool fractional) noexcept
    {
        sampleProcessor = fractional ? &DelayMixer::processFractionalDelay : &DelayMixer::processIntegerDelay;
    }

    bool isFractionalDelay() const noexcept { return sampleProcessor == &DelayMixer::processFractionalDelay; }

    /** Takes over the other line's ring (DelayLine::copyMemory); the stored milliseconds follow
        the delay taken over. */
    void copyMemory (const DelayLine<T>& other) noexcept override
    {
        DelayLine<T>::copyMemory (other);
        delayInMillis = millisecondsOf (this->delay);
    }

    /** Writes x, reads the sample D samples old, advances both indices. A line without a ring
        (rate below 100 Hz at construction) delays by 0. */
    T processIntegerDelay (T x) noexcept
    {
        const int n = this->capacity;
        if (n == 0)
            return x;
        T* const ring = this->storage.getData();
        ring[this->writeIndex] = x;
        const T y = ring[this->readIndex];
        this->writeIndex = this->writeIndex + 1 == n ? 0 : this->writeIndex + 1;
        this->readIndex = this->readIndex + 1 == n ? 0 : this->readIndex + 1;
        const T wet = mix.load (std::memory_order_relaxed);
        return x * (T (1) - wet) + y * wet;
    }

    /** Writes x, advances both indices and reads the stored milliseconds as m = ms * rate / 1000
        samples: a = the sample written (int) m samples before x, b = the one before it,
        y = a + (b - a) * frac (m). Reads never reach beyond the ring. */
    T processFractionalDelay (T x) noexcept
    {
        const int n = this->capacity;
        if (n == 0)
            return x;
        T* const ring = this->storage.getData();
        const int written = this->writeIndex;
        ring[written] = x;
        this->writeIndex = written + 1 == n ? 0 : written + 1;
        this->readIndex = this->readIndex + 1 == n ? 0 : this->readIndex + 1;

        const float m = delayInMillis * this->sampleRate * 0.001f;
        int whole = m > 0.0f ? static_cast<int> (std::min (m, static_cast<float> (n - 1))) : 0;
        const T fraction = static_cast<T> (m - static_cast<float> (whole));
        whole = std::min (whole, n - 1);
        const int older = std::min (whole + 1, n - 1);
        const T a = ring[(written - whole + n) % n];
        const T b = ring[(written - older + n) % n];
        const T y = a + (b - a) * fraction;
        const T wet = mix.load (std::memory_order_relaxed);
        return x * (T (1) - wet) + y * wet;
    }

    /** One sample through the selected delay. */
    T processSample (T x) noexcept { return (this->*sampleProcessor) (x); }

    /** A block through the selected delay; input and output may be the same array. The mix is
        read once for the block. */
    void process (const T* input, T* output, int count) noexcept
    {
        if (sampleProcessor == &DelayMixer::processIntegerDelay)
            processIntegerDelayBlock (input, output, count);
        else
            for (int i = 0; i < count; ++i)
                output[i] = processFractionalDelay (input[i]);
    }

    T getMix() const noexcept { return mix.load (std::memory_order_relaxed); }
    float getDelayInMillis() const noexcept { return delayInMillis; }
    float getReservedMillis() const noexcept { return reservedMillis; }

    /** ceil (ms * rate / 1000), 0 when not in 1 .. 2^31 - 1 (NaN included). */
    static int samplesOfMilliseconds (T milliseconds, float rate) noexcept
    {
        return DelayLine<T>::toDelaySamples (static_cast<double> (milliseconds) * static_cast<double> (rate) / 1000.0);
    }

protected:
    static int samplesOf (T value) noexcept
    {
        return value >= T (1) ? (value < T (2147483647.0) ? static_cast<int> (value) : 2147483647) : 0;
    }

    float millisecondsOf (int samples) const noexcept
    {
        return static_cast<float> (std::max (samples, 1)) / this->sampleRate * 1000.0f;
    }

    /** processIntegerDelay over a block with the indices and the mix in locals: the same numbers,
        without reloading the line's fields after every store into the ring. */
    void processIntegerDelayBlock (const T* input, T* output, int count) noexcept
    {
        const int n = this->capacity;
        if (n == 0)
        {
            if (input != output)
                for (int i = 0; i < count; ++i)
                    output[i] = input[i];
            return;
        }
        T* const ring = this->storage.getData();
        int write = this->writeIndex;
        int read = this->readIndex;
        const T wet = mix.load (std::memory_order_relaxed);
        const T dry = T (1) - wet;
        for (int i = 0; i < count; ++i)
        {
            const T x = input[i];
            ring[write] = x;
            const T y = ring[read];
            write = write + 1 == n ? 0 : write + 1;
            read = read + 1 == n ? 0 : read + 1;
            output[i] = x * dry + y * wet;
        }
        this->setIndices (read, write);
    }

    void applyDelay (int samples)
    {
        this->setDelayGrowingStorage (samples);
        delayInMillis = millisecondsOf (this->delay);
    }

    void reserveForLongestDelay()
    {
        const int longest = samplesOfMilliseconds (static_cast<T> (reservedMillis), this->sampleRate);
        if (longest > 0)
            this->reserve (longest);
    }

    std::atomic<T> mix{ T (1) }; // written by owners on any thread, read per sample
    float delayInMillis = 0.0f;
    float reservedMillis;
    T (DelayMixer::*sampleProcessor) (T) noexcept = &DelayMixer::processIntegerDelay;
};

} // namespace Vantor
