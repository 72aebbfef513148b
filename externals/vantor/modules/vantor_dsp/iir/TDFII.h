#pragma once

#include <cstdint>
#include <utility>

namespace Vantor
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

    /** A block: output[k] = the sample of input[k] (converted to T), converted to Out; each input is read before
        its output is written, so the two may be the same array. The state and the coefficients stay in locals for
        the whole block, which gives the same numbers as sample-by-sample processing without the memory round
        trip of the state between samples. */
    template <int N, typename In, typename Out>
    void process (const In* input, Out* output, int numSamples, const T* b, const T* a) noexcept
    {
        T s[N];
        T bl[N + 1];
        T al[N + 1];
        for (int i = 0; i < N; ++i)
            s[i] = state[i];
        for (int i = 0; i <= N; ++i)
        {
            bl[i] = b[i];
            al[i] = a[i];
        }
        for (int k = 0; k < numSamples; ++k)
            output[k] = static_cast<Out> (
                unrolledStep<N> (static_cast<T> (input[k]), bl, al, s, std::make_integer_sequence<int, N - 1>()));
        for (int i = 0; i < N; ++i)
            state[i] = s[i];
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
    /** step, written out for the compiler (the locals of the block loop then live in registers). */
    template <int N, int... I>
    static T unrolledStep (T x, const T* b, const T* a, T* s, std::integer_sequence<int, I...>) noexcept
    {
        const T y = b[0] * x + s[0];
        ((s[I] = b[I + 1] * x + s[I + 1] - a[I + 1] * y), ...);
        s[N - 1] = b[N] * x - a[N] * y;
        return y;
    }

    std::int32_t order;
    T* state;
    T* resetState;
};

} // namespace Vantor
