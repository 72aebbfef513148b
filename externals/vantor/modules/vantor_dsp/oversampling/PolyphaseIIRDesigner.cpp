/*
 * Turns a stage's transition bandwidth and attenuation into all-pass coefficients for its two
 * paths. The bandwidth gives k and q, q and the attenuation give the count, and the count fixes
 * the order that every coefficient is computed with. The functions keep no state, so the results
 * depend on the arguments alone.
 */
#include "vantor_dsp/oversampling/PolyphaseIIRDesigner.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace Vantor
{

namespace
{
// x^n for n >= 0 by repeated squaring.
template <typename T>
T integerPower (T x, long long n) noexcept
{
    // The bits of n choose which squares enter the product: n = 6 (binary 110) multiplies x^2 by
    // x^4.
    T result = T (1);
    while (n > 0)
    {
        if ((n & 1) != 0)
            result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

// The integer part (towards zero) of a value that may lie outside int or be NaN: NaN gives 0,
// the infinities and values beyond int the nearest end of int.
template <typename T>
int truncateToInt (T value) noexcept
{
    // NaN has to be caught first: it fails both range comparisons and would reach the cast, which
    // is undefined for it.
    if (std::isnan (value))
        return 0;
    if (value <= T (INT_MIN))
        return INT_MIN;
    if (value >= T (INT_MAX))
        return INT_MAX;
    return static_cast<int> (value);
}
} // namespace

template <typename T>
void PolyphaseIIRDesigner::computeTransitionParameters (T transitionBandwidth, T& k, T& q) noexcept
{
    const T t = std::tan ((T (1) - T (2) * transitionBandwidth) * std::numbers::pi_v<T> / T (4));
    k = t * t;
    // kk is the square root of the complementary modulus; e and the polynomial below are the usual
    // fast series for the nome, in Horner form over e^4. A bandwidth of 0.25 gives k = 0.1716 and
    // q = 0.00187.
    const T kk = std::pow (T (1) - k * k, T (0.25));
    const T e = T (0.5) * (T (1) - kk) / (T (1) + kk);
    const T e4 = e * e * e * e;
    q = e * (T (1) + e4 * (T (2) + e4 * (T (15) + T (150) * e4)));
}

template <typename T>
int PolyphaseIIRDesigner::computeCoefficientsPerPath (T attenuation, T q) noexcept
{
    const T x = std::pow (T (10), -attenuation / T (10));
    const T e = x / (T (1) - x);
    // Both logarithms are negative in normal use, so t is positive. For 100 dB and q = 0.00187 the
    // quotient is about 7.77, hence t = 7, m = 3, n = 2 and order 9.
    const int t = truncateToInt (std::log (e * e / T (16)) / std::log (q));
    // Orders below 2, negative ones included, give m = 1.
    const int m = t < 2 ? 1 : t >> 1;
    int n = (m + 1) / 2;
    // An odd count is raised to the next even one: t = 10 gives m = 5, n = 3, then 4.
    if ((n & 1) != 0)
        ++n;
    // The order 4 n + 1 must stay an int.
    constexpr int largest = 1 << 28;
    // Unclamped, t = INT_MAX would lead to n = 2^29, and 4 n + 1 would overflow.
    return n < largest ? n : largest;
}

template <typename T>
T PolyphaseIIRDesigner::computeCoefficient (int index, T k, T q, int order) noexcept
{
    const long long c = index + 1;
    const T pi = std::numbers::pi_v<T>;
    constexpr T smallest = T (1e-100);

    // Each series ends after its first term whose magnitude is not above 1e-100; that term counts.
    T numerator = T (0);
    // The exponents m (m + 1) run 0, 2, 6, 12, so the terms die out quickly, but only while q lies
    // below 1.
    for (long long m = 0;; ++m)
    {
        const T sign = (m & 1) != 0 ? T (-1) : T (1);
        const T term = sign * integerPower (q, m * (m + 1)) *
                       std::sin (static_cast<T> (2 * m + 1) * static_cast<T> (c) * pi / static_cast<T> (order));
        numerator += term;
        // Negated so that a NaN term, which fails every comparison, ends the loop too.
        if (!(std::fabs (term) > smallest))
            break;
    }
    numerator *= std::pow (q, T (0.25));

    // Starting at 0.5 instead of 1 leaves both series at half the usual theta function scale; the
    // factor cancels in w.
    T denominator = T (0.5);
    for (long long m = 1;; ++m)
    {
        const T sign = (m & 1) != 0 ? T (-1) : T (1);
        const T term = sign * integerPower (q, m * m) *
                       std::cos (static_cast<T> (2 * m) * static_cast<T> (c) * pi / static_cast<T> (order));
        denominator += term;
        if (!(std::fabs (term) > smallest))
            break;
    }

    const T w = numerator / denominator;
    const T ww = w * w;
    const T x = std::sqrt ((T (1) - ww / k) * (T (1) - ww * k)) / (T (1) + ww);
    return (T (1) - x) / (T (1) + x);
}

template <typename T>
int PolyphaseIIRDesigner::design (const PolyphaseIIRPrototype<T>& prototype, Array<T>& pathA, Array<T>& pathB)
{
    pathA.clear();
    pathB.clear();

    T k = T (0), q = T (0);
    computeTransitionParameters (prototype.transitionBandwidth, k, q);
    // A count of 0 asks for one derived from the attenuation; a negative count leaves both paths
    // empty.
    const int n = prototype.coefficientsPerPath == 0 ? computeCoefficientsPerPath (prototype.attenuation, q)
                                                     : prototype.coefficientsPerPath;
    if (n <= 0)
        return 0;

    const int order = 4 * n + 1;
    // With n = 2, coefficients 0 and 2 go to path A, 1 and 3 to path B.
    for (int i = 0; i < 2 * n; ++i)
    {
        const T coefficient = computeCoefficient (i, k, q, order);
        ((i & 1) == 0 ? pathA : pathB).add (coefficient);
    }
    return n;
}

template void PolyphaseIIRDesigner::computeTransitionParameters<double> (double, double&, double&) noexcept;
template int PolyphaseIIRDesigner::computeCoefficientsPerPath<double> (double, double) noexcept;
template double PolyphaseIIRDesigner::computeCoefficient<double> (int, double, double, int) noexcept;
template int PolyphaseIIRDesigner::design<double> (const PolyphaseIIRPrototype<double>&, Array<double>&,
                                                   Array<double>&);

} // namespace Vantor
