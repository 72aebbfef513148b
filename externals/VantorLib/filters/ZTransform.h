#pragma once

#include <cmath>

namespace VantorLib
{

/** How an analog transfer function in s is mapped to a digital one in z^-1. Only the plain bilinear transform
    exists; the enumeration is a template argument of the transform and of the IIR filters. */
enum class ZTransformMethod : int
{
    bilinear = 0
};

namespace zTransformDetail
{
/** The bilinear transform s = K (1 - z^-1) / (1 + z^-1), K = 2 fs, without prewarping, of order N in working
    arrays of capacity M.

    Coefficient arrays hold ascending powers (s^i analog, z^-i digital), denominator first. The effective order n
    is the highest index at which either analog polynomial is non-zero (NaN counts as non-zero), so zero top
    coefficients never turn into (1 + z^-1) factors that cancel between numerator and denominator. Both digital
    polynomials are divided by the denominator's constant term, which leaves the digital a0 at 1 (or one bit off).
    Entries n + 1 .. N of the outputs are written as zero.

    When the order lies outside 0 .. M, or the reciprocal of the unnormalised a0 (the analog denominator at s = K)
    or any output coefficient is not finite, nothing is written and false is returned: a filter then keeps the
    coefficients it had instead of turning into a source of NaN. */
template <typename T, int M>
bool bilinear (float sampleRate, const T* analogDenominator, const T* analogNumerator, T* digitalDenominator,
               T* digitalNumerator, int N) noexcept
{
    static_assert (M >= 1 && M <= 16, "the transform works on orders up to 16");

    if (N < 0 || N > M)
        return false;

    const T* A = analogDenominator;
    const T* B = analogNumerator;

    // 1. The effective order: the highest index at which A or B is non-zero.
    int n = 0;
    int j = N;
    if (A[j] != 0)
    {
        n = j;
    }
    else
    {
        for (;;)
        {
            if (B[j] != 0)
            {
                n = j;
                break;
            }
            if (j == 0)
            {
                n = 0;
                break;
            }
            if (A[j - 1] != 0)
            {
                n = j - 1;
                break;
            }
            --j;
        }
    }

    // 2. K = fs + fs, formed in single precision.
    const float twiceRate = sampleRate + sampleRate;
    const T K = static_cast<T> (twiceRate);

    // 3-4. P holds K^k (z^-1 - 1)^k; DA and DB accumulate sum A[k] K^k (z^-1 - 1)^k (1 + z^-1)^(n - k).
    T P[M + 1] = {};
    T DA[M + 1] = {};
    T DB[M + 1] = {};
    DA[0] = A[0];
    DB[0] = B[0];
    P[0] = 1;

    for (int k = 1; k <= n; ++k)
    {
        P[k] = K * P[k - 1];
        DA[k] = A[k] * P[k] + DA[k - 1];
        DB[k] = B[k] * P[k] + DB[k - 1];

        for (int i = k - 1; i >= 1; --i)
        {
            P[i] = K * (P[i - 1] - P[i]);
            DA[i] = A[k] * P[i] + (DA[i - 1] + DA[i]);
            DB[i] = B[k] * P[i] + (DB[i - 1] + DB[i]);
        }

        P[0] = -K * P[0];
        DA[0] = DA[0] + A[k] * P[0];
        DB[0] = DB[0] + B[k] * P[0];
    }

    // 5. Reverse the first n + 1 entries: z^-1 -> 1 / z^-1, times z^-n.
    for (int i = 0; i < n - i; ++i)
    {
        const T a = DA[i];
        DA[i] = DA[n - i];
        DA[n - i] = a;

        const T b = DB[i];
        DB[i] = DB[n - i];
        DB[n - i] = b;
    }

    // 6. Normalise by the reciprocal of the constant term of the denominator.
    const T r = 1 / DA[0];
    if (!std::isfinite (r))
        return false;

    for (int i = 0; i <= n; ++i)
        DB[i] = DB[i] * r;
    for (int i = 0; i <= n; ++i)
        DA[i] = DA[i] * r;

    for (int i = 0; i <= n; ++i)
        if (!std::isfinite (DA[i]) || !std::isfinite (DB[i]))
            return false;

    // 7. N + 1 entries of each; those above n are zero.
    for (int i = 0; i <= N; ++i)
    {
        digitalDenominator[i] = DA[i];
        digitalNumerator[i] = DB[i];
    }
    return true;
}
} // namespace zTransformDetail

/** Turns analog transfer functions into digital ones. Stateless: every operation is static, re-entrant and works
    in its own stack storage, so it may run on the audio thread. */
template <ZTransformMethod Method>
class ZTransform
{
public:
    static_assert (Method == ZTransformMethod::bilinear, "only the bilinear transform is provided");

    /** The bilinear transform of capacity M (2, 3, 4, 5, 6 or 16).

        Arguments: sample rate (Hz), analog denominator and numerator (read), digital denominator and numerator
        (written), order. Capacities 2 to 6 transform order M and ignore the order argument; capacity 16
        transforms the order given (0 .. 16) and writes order + 1 coefficients per array, leaving the rest of the
        caller's arrays untouched.

        Returns false, writing nothing, when the order is out of range or the result would not be finite (an
        analog denominator that vanishes at s = 2 fs, NaN or infinite coefficients). */
    template <typename T, int M>
    static bool bilinearTransform (float sampleRate, const T* analogDenominator, const T* analogNumerator,
                                   T* digitalDenominator, T* digitalNumerator, int order) noexcept
    {
        static_assert ((M >= 2 && M <= 6) || M == 16, "capacities 2 to 6 and 16 exist");
        const int N = M == 16 ? order : M;
        return zTransformDetail::bilinear<T, M> (sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                                 digitalNumerator, N);
    }

    /** The bilinear transform of any order from 0 to 16: order 1 directly, orders 2 to 6 through the transform of
        that capacity, every other order through capacity 16. Same arguments and result as bilinearTransform. */
    template <typename T>
    static bool transform (float sampleRate, const T* analogDenominator, const T* analogNumerator,
                           T* digitalDenominator, T* digitalNumerator, int order) noexcept
    {
        const T* A = analogDenominator;
        const T* B = analogNumerator;
        T* DA = digitalDenominator;
        T* DB = digitalNumerator;

        switch (order)
        {
        case 1:
            return zTransformDetail::bilinear<T, 1> (sampleRate, A, B, DA, DB, 1);
        case 2:
            return bilinearTransform<T, 2> (sampleRate, A, B, DA, DB, order);
        case 3:
            return bilinearTransform<T, 3> (sampleRate, A, B, DA, DB, order);
        case 4:
            return bilinearTransform<T, 4> (sampleRate, A, B, DA, DB, order);
        case 5:
            return bilinearTransform<T, 5> (sampleRate, A, B, DA, DB, order);
        case 6:
            return bilinearTransform<T, 6> (sampleRate, A, B, DA, DB, order);
        default:
            return bilinearTransform<T, 16> (sampleRate, A, B, DA, DB, order);
        }
    }
};

} // namespace VantorLib
