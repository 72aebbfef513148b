#pragma once

#include <cstdint>

namespace VantorLib
{

/** The transposed direct form II realisation of an IIR filter: N state values, and the state that a memory reset
    restores (zero, and left so). The recursion takes the coefficients from the filter that holds it: b the
    numerator, a the denominator, both in ascending powers of z^-1, a[0] taken as 1 and never read. */
template <typename T>
class TDFII
{
public:
    explicit TDFII (int order) : order (order), state (new T[order]()), resetState (new T[order]()) {}

    TDFII (const TDFII&) = delete;
    TDFII& operator= (const TDFII&) = delete;

    virtual ~TDFII()
    {
        delete[] state;
        delete[] resetState;
    }

    int getOrder() const noexcept { return order; }

    /** One sample; N is the filter's order (the one given to the constructor). */
    template <int N>
    T process (T x, const T* b, const T* a) noexcept
    {
        return step<N> (x, b, a, state);
    }

    void reset() noexcept
    {
        for (int i = 0; i < order; ++i)
            state[i] = resetState[i];
    }

    /** The first n samples of the response to 1, 0, 0, ... from the zero state. */
    template <int N>
    static void impulseResponse (const T* b, const T* a, T* output, int numSamples) noexcept
    {
        T s[N] = {};
        for (int k = 0; k < numSamples; ++k)
            output[k] = step<N> (k == 0 ? T (1) : T (0), b, a, s);
    }

    template <int N>
    static T step (T x, const T* b, const T* a, T* s) noexcept
    {
        static_assert (N >= 1, "a realisation has at least one state value");
        const T y = b[0] * x + s[0];
        for (int i = 1; i < N; ++i)
            s[i - 1] = b[i] * x + s[i] - a[i] * y;
        s[N - 1] = b[N] * x - a[N] * y;
        return y;
    }

private:
    std::int32_t order;
    T* state;
    T* resetState;
};

} // namespace VantorLib
