#pragma once

#include "vantor_core/memory/HeapBlock.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>

namespace Vantor
{

/** A polynomial in one variable: degree + 1 coefficients in ascending powers.

    The degree is never trimmed: a product or sum whose leading coefficients come out zero keeps
    them, so the degree of a product is always the sum of the degrees. Not for the audio thread:
    every product and sum allocates. */
template <typename T>
class Polynomial
{
public:
    /** The constant polynomial 1 (degree 0). */
    Polynomial() : Polynomial (0) { coefficients.getData()[0] = T (1); }

    /** Coefficients c[0] .. c[degree]. */
    Polynomial (const T* ascendingCoefficients, int degree) : Polynomial (degree)
    {
        std::copy_n (ascendingCoefficients, this->degree + 1, coefficients.getData());
    }

    Polynomial (std::initializer_list<T> ascendingCoefficients)
        : Polynomial (static_cast<int> (ascendingCoefficients.size()) - 1)
    {
        std::copy (ascendingCoefficients.begin(), ascendingCoefficients.end(), coefficients.getData());
    }

    Polynomial (const Polynomial& other) : Polynomial (other.getData(), other.degree) {}

    Polynomial& operator= (const Polynomial& other)
    {
        if (this != &other)
        {
            coefficients.resize (other.degree + 1, false);
            std::copy_n (other.getData(), other.degree + 1, coefficients.getData());
            degree = other.degree;
        }
        return *this;
    }

    virtual ~Polynomial() = default;

    /** One shared polynomial equal to 1, made on first use; copies of it start products. */
    static const Polynomial& unity()
    {
        static const Polynomial one;
        return one;
    }

    int getDegree() const noexcept { return degree; }

    /** degree + 1 values, ascending powers. */
    const T* getData() const noexcept { return coefficients.getData(); }

    T operator[] (int power) const noexcept
    {
        assert (power >= 0 && power <= degree);
        return coefficients.getData()[power];
    }

    /** Replaces this polynomial by the product; the degree becomes the sum of both degrees. */
    Polynomial& operator*= (const Polynomial& other)
    {
        Polynomial product (degree + other.degree);
        T* out = product.coefficients.getData();
        const T* mine = getData();
        const T* theirs = other.getData();
        for (int i = 0; i <= degree; ++i)
            for (int k = 0; k <= other.degree; ++k)
                out[i + k] += mine[i] * theirs[k];
        return *this = product;
    }

    /** The sum, of degree max (both degrees); the shorter one counts as zero above its degree. */
    Polynomial operator+ (const Polynomial& other) const
    {
        Polynomial sum (std::max (degree, other.degree));
        T* out = sum.coefficients.getData();
        for (int i = 0; i <= degree; ++i)
            out[i] += getData()[i];
        for (int i = 0; i <= other.degree; ++i)
            out[i] += other.getData()[i];
        return sum;
    }

private:
    // Zero coefficients of the given degree (at least 0).
    explicit Polynomial (int degreeOfZeroPolynomial)
        : coefficients (std::max (degreeOfZeroPolynomial, 0) + 1), degree (std::max (degreeOfZeroPolynomial, 0))
    {
    }

    HeapBlock<T> coefficients;
    int degree;
};

} // namespace Vantor
