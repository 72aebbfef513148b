#pragma once

#include "VantorLib/core/PointersArray.h"

namespace VantorLib
{

/** The interface shared by every IIR filter and by the parameter-change smoother: sample rate, per-sample and
    block processing, the impulse response and the coefficient-change listeners.

    A filter has no lock: every call on one filter must come from one thread at a time. */
template <typename T>
class BaseIIRFilter
{
public:
    /** Told after every coefficient update of a filter, with read access to its four coefficient arrays
        (ascending powers, order + 1 entries each). Listeners are not owned by the filter. */
    class CoefficentsChangeListener
    {
    public:
        virtual ~CoefficentsChangeListener() = default;

        virtual void onCoefficientsChange (const BaseIIRFilter<T>* filter, const T* analogDenominator,
                                           const T* analogNumerator, const T* digitalDenominator,
                                           const T* digitalNumerator, int order) = 0;
    };

    /** An empty listener list with room for 16 and the given rate (Hz). */
    explicit BaseIIRFilter (float sampleRate) : sampleRate (sampleRate) {}

    BaseIIRFilter (const BaseIIRFilter&) = delete;
    BaseIIRFilter& operator= (const BaseIIRFilter&) = delete;

    /** Frees the listener list's storage; the listeners themselves stay. */
    virtual ~BaseIIRFilter() = default;

    virtual float getSampleRate() const { return sampleRate; }

    virtual void setSampleRate (float newSampleRate) { sampleRate = newSampleRate; }

    /** A hook for owners that announce their block size; does nothing. */
    virtual void setBlockSize (int) {}

    /** Returns the running state to its reset value. */
    virtual void resetMemory() = 0;

    /** One sample through the filter. */
    virtual T process (T input) = 0;

    /** out[i] = process (in[i]) for i = 0 .. n - 1; each input is read before its output is written, so the two
        may be the same buffer. Nothing for n <= 0. */
    virtual void process (T* input, T* output, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = process (input[i]);
    }

    /** The first n samples of the filter's impulse response at the given rate, computed on a private state: the
        filter's coefficients and running state are left as they are. */
    virtual void getDigitalImpulseResponse (T* output, int numSamples, float sampleRate) const = 0;

    /** The listener list: owners add and remove listener pointers with the array's operations. Null slots are
        skipped when the listeners are told. */
    PointersArray<CoefficentsChangeListener>& getCoefficientsChangeListeners() noexcept { return listeners; }

protected:
    /** Tells every listener, in list order, about new coefficients. */
    void notifyCoefficientsChange (const T* analogDenominator, const T* analogNumerator, const T* digitalDenominator,
                                   const T* digitalNumerator, int order)
    {
        for (int i = 0; i < listeners.size(); ++i)
            if (CoefficentsChangeListener* listener = listeners[i])
                listener->onCoefficientsChange (this, analogDenominator, analogNumerator, digitalDenominator,
                                                digitalNumerator, order);
    }

    PointersArray<CoefficentsChangeListener> listeners;
    float sampleRate; // Hz
};

} // namespace VantorLib
