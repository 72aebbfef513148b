#pragma once

#include "VantorLib/filters/TBaseFilter.h"
#include "VantorLib/math/PolynomialRootFinder.h"

#include <cmath>

namespace VantorLib
{

/** The second-order section of a cascade: y = b0 x + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], summed in this
    order. */
template <typename T>
class TBiquadraticFilter final : public TBaseFilter<T>
{
public:
    TBiquadraticFilter() : TBaseFilter<T> (2, -1) {}

    /** With N and D the analog numerator and denominator: N[0] / D[0] when N[1] and N[2] are both 0 (no root
        search). Otherwise the zeros (N at degree 2 when N[2] is not 0, a NaN counting as not 0, else degree 1) and
        the poles (D at degree `order`) are paired in the order the root finder writes them:
        e = max (1, |zero 0| / |pole 0|), f = max (1, |zero 1| / |pole 1|) for two zeros, else 1, where a ratio that
        is not a number passes through unchanged; the result is e f N[order] when N[order] is not 0, else e f.

        The roots are found in stack buffers from copies of the coefficients: the query allocates nothing and can
        run on the audio thread. */
    T getGain() const override
    {
        const T* n = this->analogNumerator;
        const T* d = this->analogDenominator;
        if (n[2] == 0 && n[1] == 0)
            return n[0] / d[0];

        const int numeratorDegree = n[2] != 0 ? 2 : 1;
        T numerator[3] = { n[0], n[1], n[2] };
        T denominator[3] = { d[0], d[1], d[2] };
        T zeros[4] = {};
        T poles[4] = {};
        PolynomialRootFinder::findroot (numerator, zeros, numeratorDegree);
        PolynomialRootFinder::findroot (denominator, poles, this->order);

        const T e = atLeastOne (modulus (zeros[0], zeros[1]) / modulus (poles[0], poles[1]));
        const T f =
            numeratorDegree == 2 ? atLeastOne (modulus (zeros[2], zeros[3]) / modulus (poles[2], poles[3])) : T (1);
        const T leading = n[this->order];
        return leading != 0 ? e * f * leading : e * f;
    }

    /** |b0 + b1 e^-jw + b2 e^-2jw| / |a0 + a1 e^-jw + a2 e^-2jw| from the squared magnitudes written with
        phi = 4 sin^2 (w / 2), every coefficient first divided by a0. */
    T getGainAtFrequency (double w, bool inDecibels) const override
    {
        const T a0 = this->digitalDenominator[0];
        const T b0 = this->digitalNumerator[0] / a0;
        const T b1 = this->digitalNumerator[1] / a0;
        const T b2 = this->digitalNumerator[2] / a0;
        const T a1 = this->digitalDenominator[1] / a0;
        const T a2 = this->digitalDenominator[2] / a0;
        const T sine = std::sin (static_cast<T> (w) / T (2));
        const T phi = T (4) * sine * sine;
        const T sumB = b0 + b1 + b2;
        const T sumA = T (1) + a1 + a2;
        const T p = sumB * sumB + phi * (phi * b0 * b2 - T (4) * b0 * b2 - b1 * (b0 + b2));
        const T q = sumA * sumA + phi * (phi * a2 - T (4) * a2 - a1 * (T (1) + a2));
        const T decibels = T (10) * std::log10 (p) - T (10) * std::log10 (q);
        return inDecibels ? decibels : std::pow (T (10), decibels / T (20));
    }

    T process (T input) override
    {
        T* x = this->inputMemory;
        T* y = this->outputMemory;
        const T* b = this->digitalNumerator;
        const T* a = this->digitalDenominator;
        const T output = b[0] * input + b[1] * x[1] + b[2] * x[2] - a[1] * y[1] - a[2] * y[2];
        x[2] = x[1];
        x[1] = input;
        y[2] = y[1];
        y[1] = output;
        return output;
    }

    /** The per-sample recursion over a block, with the memories held in locals in between. */
    void process (T* input, T* output, int count) override
    {
        if (count <= 0)
            return;
        const T b0 = this->digitalNumerator[0];
        const T b1 = this->digitalNumerator[1];
        const T b2 = this->digitalNumerator[2];
        const T a1 = this->digitalDenominator[1];
        const T a2 = this->digitalDenominator[2];
        T x1 = this->inputMemory[1], x2 = this->inputMemory[2];
        T y1 = this->outputMemory[1], y2 = this->outputMemory[2];
        for (int i = 0; i < count; ++i)
        {
            const T x = input[i];
            const T y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            output[i] = y;
        }
        this->inputMemory[1] = x1;
        this->inputMemory[2] = x2;
        this->outputMemory[1] = y1;
        this->outputMemory[2] = y2;
    }

private:
    static T modulus (T re, T im) noexcept { return std::sqrt (re * re + im * im); }

    /** max (1, ratio), except that a NaN ratio passes through. */
    static T atLeastOne (T ratio) noexcept { return ratio < T (1) ? T (1) : ratio; }
};

extern template class TBiquadraticFilter<double>;

} // namespace VantorLib
