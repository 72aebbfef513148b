#pragma once

#include "VantorLib/filters/TFilterCoefficients.h"

namespace VantorLib
{

/** A section of a filter cascade: its coefficients, and the past inputs and outputs of its recursion.

    inputMemory and outputMemory hold memoryOrder + 1 values each: entry k is the input, respectively output, k samples
    back (entry 1 the latest); entry 0 is not read. Like the coefficients they are allocated zero-filled by the
    constructor and released by the destructor, before the coefficients. */
template <typename T>
class TBaseFilter : public TFilterCoefficients<T>
{
public:
    /** A section of the given order whose memories reach memoryOrder samples back; a negative memory order means
        the order. */
    TBaseFilter (int order, int memoryOrder)
        : TFilterCoefficients<T> (order),
          inputMemory (cascadeDetail::allocateZeroed<T> (resolvedMemoryOrder (order, memoryOrder) + 1)),
          outputMemory (cascadeDetail::allocateZeroed<T> (resolvedMemoryOrder (order, memoryOrder) + 1)),
          memoryOrder (resolvedMemoryOrder (order, memoryOrder))
    {
    }

    using TFilterCoefficients<T>::toStringLaplace;

    /** The analog transfer function as text, with the section's gain figure. */
    String toStringLaplace() const override { return this->toStringLaplace (String::valueOf (double (getGain()))); }

    ~TBaseFilter() override
    {
        std::free (inputMemory);
        std::free (outputMemory);
    }

    /** Writes 0 into all memoryOrder + 1 entries of both memories; the coefficients stay. */
    virtual void resetMemory()
    {
        for (int i = 0; i <= memoryOrder; ++i)
        {
            inputMemory[i] = 0;
            outputMemory[i] = 0;
        }
    }

    /** Copies entries 0 .. memoryOrder of the other section's memories into this section's; the other section's
        memories must be at least as long (first- and second-order sections hold three entries each). */
    virtual void copyMemoryFrom (const TBaseFilter<T>& other)
    {
        for (int i = 0; i <= memoryOrder; ++i)
        {
            inputMemory[i] = other.inputMemory[i];
            outputMemory[i] = other.outputMemory[i];
        }
    }

    /** A gain figure of the section from its analog coefficients; the cascade divides the section's analog
        numerator by it. */
    virtual T getGain() const = 0;

    /** The magnitude of the digital response at w radians per sample (pi is the Nyquist frequency), in decibels or
        as a linear factor. The base answers 0. */
    virtual T getGainAtFrequency (double w, bool inDecibels) const
    {
        (void)w;
        (void)inDecibels;
        return 0;
    }

    /** One sample through the section; the digital a0 is taken as 1 and never read. */
    virtual T process (T input) = 0;

    /** output[i] = process (input[i]) for i = 0 .. count - 1; each input is read before its output is written, so
        the two may be one buffer. A count of 0 or less does nothing. */
    virtual void process (T* input, T* output, int count)
    {
        for (int i = 0; i < count; ++i)
            output[i] = process (input[i]);
    }

    T* inputMemory;
    T* outputMemory;
    int memoryOrder;

private:
    static int resolvedMemoryOrder (int order, int memoryOrder) noexcept
    {
        return memoryOrder < 0 ? order : memoryOrder;
    }
};

extern template class TBaseFilter<double>;

} // namespace VantorLib
