#pragma once

#include <cstdint>

namespace VantorLib
{

/** The direct form I realisation of an IIR filter: the last N + 1 inputs and outputs (index k holds the value k
    samples back). The recursion takes the coefficients from the filter that holds it: b the numerator, a the
    denominator, both in ascending powers of z^-1, a[0] taken as 1 and never read. */
template <typename T>
class DFI
{
public:
    explicit DFI (int order) : order (order), inputHistory (new T[order + 1]()), outputHistory (new T[order + 1]()) {}

    DFI (const DFI&) = delete;
    DFI& operator= (const DFI&) = delete;

    virtual ~DFI()
    {
        delete[] inputHistory;
        delete[] outputHistory;
    }

    int getOrder() const noexcept { return order; }

    /** One sample; N is the filter's order (the one given to the constructor). */
    template <int N>
    T process (T x, const T* b, const T* a) noexcept
    {
        return step<N> (x, b, a, inputHistory, outputHistory);
    }

    void reset() noexcept
    {
        for (int i = 0; i <= order; ++i)
        {
            inputHistory[i] = 0;
            outputHistory[i] = 0;
        }
    }

    /** The first n samples of the response to 1, 0, 0, ... from the zero state. */
    template <int N>
    static void impulseResponse (const T* b, const T* a, T* output, int numSamples) noexcept
    {
        T X[N + 1] = {};
        T Y[N + 1] = {};
        for (int k = 0; k < numSamples; ++k)
            output[k] = step<N> (k == 0 ? T (1) : T (0), b, a, X, Y);
    }

    template <int N>
    static T step (T x, const T* b, const T* a, T* X, T* Y) noexcept
    {
        X[0] = x;
        T acc = x * b[0];
        Y[0] = acc;
        for (int i = 1; i <= N; ++i)
        {
            acc = acc + (b[i] * X[i] - a[i] * Y[i]);
            Y[0] = acc;
        }
        for (int k = N; k >= 1; --k)
        {
            X[k] = X[k - 1];
            Y[k] = Y[k - 1];
        }
        return acc;
    }

private:
    std::int32_t order;
    T* inputHistory;
    T* outputHistory;
};

} // namespace VantorLib
