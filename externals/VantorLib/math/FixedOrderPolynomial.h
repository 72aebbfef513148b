#pragma once

#include "VantorLib/math/PolynomialRootFinder.h"

namespace VantorLib
{

/** The K + 1 coefficients of a polynomial of degree at most K, constant term first: coefficient k multiplies s^k.

    A plain holder: all coefficients are 0 when it is made, and its owner reads and writes them directly. The filter
    factorizer keeps the analog numerator and denominator it splits in holders of degree bound N, and the numerator
    and denominator of each section in holders of degree bound 2. */
template <typename T, int K>
class FixedOrderPolynomial
{
public:
    static_assert (K >= 0, "a polynomial has at least its constant term");

    static constexpr int degreeBound = K;

    virtual ~FixedOrderPolynomial() = default;

    T& operator[] (int k) noexcept { return coefficients[k]; }
    const T& operator[] (int k) const noexcept { return coefficients[k]; }

    T* data() noexcept { return coefficients; }
    const T* data() const noexcept { return coefficients; }

    /** The highest k from K down to 1 whose coefficient is not zero (a NaN counts as not zero), 0 when there is
        none; the constant term plays no part. */
    int degree() const noexcept { return PolynomialRootFinder::trueDegree (coefficients, K); }

    T coefficients[K + 1] = {};
};

} // namespace VantorLib
