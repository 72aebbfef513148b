#pragma once

#include "VantorLib/filters/BaseIIRFilter.h"
#include "VantorLib/filters/DFI.h"
#include "VantorLib/filters/TDFII.h"
#include "VantorLib/filters/ZTransform.h"

#include <cmath>

namespace VantorLib
{

/** An IIR filter of fixed order N described in the analog domain.

    It holds the analog denominator and numerator (coefficients of s^i at index i), their digital image at the
    current sample rate (coefficients of z^-i; the denominator's index 0 is 1 and never read) and a realisation
    Form (TDFII or DFI) with the running state. All four arrays are zero at construction, so a new filter outputs
    zeros until its coefficients are set.

    The coefficient update transforms the analog arrays at getSampleRate() and, when the transform gives finite
    coefficients, tells every listener. It never touches the running state: the recursion goes on from the old
    state with the new coefficients. A transform that would give non-finite coefficients (an analog denominator
    that vanishes at s = 2 fs, NaN coefficients) changes nothing and notifies nobody.

    Processing, knob changes, sample-rate changes and the coefficient update allocate nothing. */
template <typename T, int N, template <typename> class Form, ZTransformMethod Method>
class IIRFilter : public BaseIIRFilter<T>
{
public:
    static_assert (N >= 2 && N <= 16, "filters of order 2 to 16");

    static constexpr int order = N;

    /** The capacity of the bilinear transform that serves this order. */
    static constexpr int transformCapacity = N <= 6 ? N : 16;

    /** Zero coefficients, zero state, an empty listener list and the given rate (Hz). */
    explicit IIRFilter (float sampleRate) : BaseIIRFilter<T> (sampleRate), realisation (N) {}

    ~IIRFilter() override = default;

    /** Nothing when the rate equals the stored one or is not finite and positive (a zero rate would collapse the
        filter to its DC gain, a negative one mirror its poles into instability). Otherwise stores it and
        re-transforms the analog coefficients already held; they are not recomputed (a parametric stage's
        coefficient function is not called), and the running state stays as it was. */
    void setSampleRate (float newSampleRate) override
    {
        if (newSampleRate == this->sampleRate || !(std::isfinite (newSampleRate) && newSampleRate > 0.0f))
            return;

        this->sampleRate = newSampleRate;
        updateCoefficients();
    }

    void resetMemory() override { realisation.reset(); }

    T process (T input) override
    {
        return realisation.template process<N> (input, digitalNumerator, digitalDenominator);
    }

    void process (T* input, T* output, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = realisation.template process<N> (input[i], digitalNumerator, digitalDenominator);
    }

    /** The first numSamples samples of the impulse response at the given rate: with the stored digital
        coefficients when the rate is the stored one, else with the analog coefficients transformed at that rate in
        temporary storage (when that transform is refused, the stored coefficients serve, as they would after a
        change to that rate). The filter's coefficients and state are not touched; nothing is allocated. */
    void getDigitalImpulseResponse (T* output, int numSamples, float sampleRate) const override
    {
        if (numSamples <= 0)
            return;

        if (sampleRate == this->sampleRate)
        {
            Form<T>::template impulseResponse<N> (digitalNumerator, digitalDenominator, output, numSamples);
            return;
        }

        T denominator[N + 1];
        T numerator[N + 1];
        for (int i = 0; i <= N; ++i)
        {
            denominator[i] = digitalDenominator[i];
            numerator[i] = digitalNumerator[i];
        }
        ZTransform<Method>::template bilinearTransform<T, transformCapacity> (
            sampleRate, analogDenominator, analogNumerator, denominator, numerator, N);
        Form<T>::template impulseResponse<N> (numerator, denominator, output, numSamples);
    }

    /** Copies N + 1 analog denominator and numerator coefficients (ascending powers of s) and performs the
        coefficient update. Returns false when the transform was refused (the digital coefficients then stay). */
    bool setAnalogCoefficients (const T* denominator, const T* numerator)
    {
        for (int i = 0; i <= N; ++i)
        {
            analogDenominator[i] = denominator[i];
            analogNumerator[i] = numerator[i];
        }
        return updateCoefficients();
    }

    const T* getAnalogDenominator() const noexcept { return analogDenominator; }
    const T* getAnalogNumerator() const noexcept { return analogNumerator; }
    const T* getDigitalDenominator() const noexcept { return digitalDenominator; }
    const T* getDigitalNumerator() const noexcept { return digitalNumerator; }

    const Form<T>& getRealisation() const noexcept { return realisation; }

protected:
    /** The coefficient update: bilinear transform of the analog arrays at getSampleRate(), then the listeners in
        list order. Returns false, changing nothing and telling nobody, when the transform is refused. */
    bool updateCoefficients()
    {
        const float fs = this->getSampleRate();
        if (!ZTransform<Method>::template bilinearTransform<T, transformCapacity> (
                fs, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator, N))
            return false;

        this->notifyCoefficientsChange (analogDenominator, analogNumerator, digitalDenominator, digitalNumerator, N);
        return true;
    }

    T analogDenominator[N + 1] = {};
    T analogNumerator[N + 1] = {};
    T digitalDenominator[N + 1] = {};
    T digitalNumerator[N + 1] = {};
    Form<T> realisation;
};

} // namespace VantorLib
