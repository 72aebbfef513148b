#pragma once

#include <atomic>
#include <type_traits>

namespace Vantor
{

/** A one-pole level follower: m <- m + (x - m) k with k = 1 - e^(-1000 / (sample rate * time)),
    time in milliseconds, rising and falling alike.

    Owners set the time field and then call setSampleRate (or compute the coefficient with
    computeCoefficient). A time or rate that does not give a positive product (zero, negative, NaN)
    gives k = 1: the follower jumps to its input. The double instance computes k in double, the
    float one entirely in single precision.

    The memory is a relaxed atomic so that meters may read it from another thread; the arithmetic
    is that of a plain value. */
template <typename T>
class EnvelopeDetector
{
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>, "float or double samples");
    static_assert (std::atomic<T>::is_always_lock_free, "the memory must be readable without a lock");

public:
    EnvelopeDetector (float initialSampleRate = 44100.0f, T timeMs = T (10)) noexcept
        : sampleRate (initialSampleRate), time (timeMs), coefficient (computeCoefficient (initialSampleRate, timeMs))
    {
    }

    virtual ~EnvelopeDetector() = default;

    EnvelopeDetector (const EnvelopeDetector& other) noexcept
        : sampleRate (other.sampleRate), time (other.time), coefficient (other.coefficient), memory (other.getMemory())
    {
    }

    EnvelopeDetector& operator= (const EnvelopeDetector& other) noexcept
    {
        sampleRate = other.sampleRate;
        time = other.time;
        coefficient = other.coefficient;
        setMemory (other.getMemory());
        return *this;
    }

    /** k = 1 - e^(-1000 / (rate * time ms)); 1 when rate * time is not positive. */
    static T computeCoefficient (float rate, T timeMs) noexcept;

    /** Stores the rate and recomputes the coefficient from the stored time; the memory stays. */
    virtual void setSampleRate (float newRate);

    /** One step on the own memory; returns the new memory. */
    virtual T process (T input);

    /** One step on the caller's memory (updated in place); the own memory is untouched. */
    virtual T process (T input, T& externalMemory);

    /** output[i] = process (input[i]) through the virtual single-sample step; n <= 0 does nothing. */
    virtual void process (T* input, T* output, int numSamples);

    /** output[i] = process (|input[i]|). */
    virtual void rectifyAndProcess (const T* input, T* output, int numSamples);

    /** process (|input[i]|) for every sample: only the memory advances. */
    virtual void rectifyAndProcess (const T* input, int numSamples);

    /** process (|x|). */
    virtual T rectifyAndProcess (T input);

    virtual void resetMemory() { setMemory (T (0)); }
    virtual void setMemory (T value) { memory.store (value, std::memory_order_relaxed); }

    T getMemory() const noexcept { return memory.load (std::memory_order_relaxed); }
    float getSampleRate() const noexcept { return sampleRate; }
    T getTime() const noexcept { return time; }
    T getCoefficient() const noexcept { return coefficient; }

    /** |x| by clearing the sign bit. */
    static T absolute (T x) noexcept;

    float sampleRate; // Hz
    T time;           // ms
    T coefficient;

protected:
    std::atomic<T> memory{ T (0) };
};

extern template class EnvelopeDetector<double>;
extern template class EnvelopeDetector<float>;

} // namespace Vantor
