#pragma once

#include "VantorLib/tables/SplineInterpolator.h"

namespace VantorLib
{

/** The natural cubic spline through (x[i], y[i]), i = 0 .. n - 1, on uniformly spaced x: second derivatives M with
    M[0] = M[n - 1] = 0, and per cell i, with h = x[i + 1] - x[i] and t in [0, 1):
    c0 = y[i], c1 = (y[i + 1] - y[i]) - h^2 (2 M[i] + M[i + 1]) / 6, c2 = h^2 M[i] / 2, c3 = h^2 (M[i + 1] - M[i]) / 6.

    With n = 2 the spline is the straight line; with n = 1 the one cell stays zero and the inverse step is 0;
    n <= 0 gives no coefficients at all (the tables built on it handle those cases). Built off the audio thread:
    construction allocates. */
template <typename T, ProgressionType::Value Progression>
class CubicInterpolator : public SplineInterpolator<T, 3, Progression>
{
public:
    using Samples = typename Interpolator<T>::Samples;

    /** Takes ownership of both arrays (the caller's pointers are left empty) and computes the coefficients. */
    CubicInterpolator (Samples x, Samples y, std::int32_t n) noexcept : SplineInterpolator<T, 3, Progression> (x, y, n)
    {
        computeCoefficients();
    }

private:
    void computeCoefficients() noexcept
    {
        const std::int32_t n = this->count;
        if (n < 2)
            return;

        const T* x = this->x;
        const T* y = this->y;
        T* m = static_cast<T*> (StandardAllocator::allocateZeroed (static_cast<std::size_t> (n), sizeof (T)));
        T* u = static_cast<T*> (StandardAllocator::allocateZeroed (static_cast<std::size_t> (n), sizeof (T)));

        // Tridiagonal system of the natural spline, forward sweep then back substitution; m becomes M.
        for (std::int32_t i = 1; i < n - 1; ++i)
        {
            const T sigma = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
            const T p = sigma * m[i - 1] + T (2);
            m[i] = (sigma - T (1)) / p;
            u[i] = (T (6) * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                        (x[i + 1] - x[i - 1]) -
                    sigma * u[i - 1]) /
                   p;
        }
        for (std::int32_t k = n - 2; k >= 0; --k)
            m[k] = m[k] * m[k + 1] + u[k];

        T* c = this->coefficients;
        for (std::int32_t i = 0; i < n - 1; ++i)
        {
            const T h = x[i + 1] - x[i];
            const T hh = h * h;
            c[4 * i] = y[i];
            c[4 * i + 1] = (y[i + 1] - y[i]) - hh * (T (2) * m[i] + m[i + 1]) / T (6);
            c[4 * i + 2] = hh * m[i] / T (2);
            c[4 * i + 3] = hh * (m[i + 1] - m[i]) / T (6);
        }

        StandardAllocator::release (m);
        StandardAllocator::release (u);
    }
};

} // namespace VantorLib
