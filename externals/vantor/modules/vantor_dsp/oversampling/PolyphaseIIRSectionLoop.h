#pragma once

#include <emmintrin.h>

namespace Vantor::PolyphaseIIRSectionLoop
{

/** One two-lane first-order all-pass section in z^-2 over numPairs samples: per lane
    y = (x - y_prev) c + x_prev, with the section's last input and output read from and written
    back to xState and yState (16-byte aligned pairs). load (k) gives the two-lane input of sample
    k, store (k, y) takes its output; two samples per loop step. */
template <typename Load, typename Store>
inline void run (const double* coefficientPair, double* xState, double* yState, int numPairs, Load&& load,
                 Store&& store) noexcept
{
    const __m128d c = _mm_load_pd (coefficientPair);
    __m128d xPrevious = _mm_load_pd (xState);
    __m128d yPrevious = _mm_load_pd (yState);

    int k = 0;
    for (; k + 1 < numPairs; k += 2)
    {
        const __m128d x0 = load (k);
        const __m128d x1 = load (k + 1);
        const __m128d y0 = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (x0, yPrevious), c), xPrevious);
        const __m128d y1 = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (x1, y0), c), x0);
        store (k, y0);
        store (k + 1, y1);
        xPrevious = x1;
        yPrevious = y1;
    }
    if (k < numPairs)
    {
        const __m128d x0 = load (k);
        const __m128d y0 = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (x0, yPrevious), c), xPrevious);
        store (k, y0);
        xPrevious = x0;
        yPrevious = y0;
    }

    _mm_store_pd (xState, xPrevious);
    _mm_store_pd (yState, yPrevious);
}

/** The section in place over pairs (16-byte aligned). */
inline void runInPlace (const double* coefficientPair, double* xState, double* yState, double* pairs,
                        int numPairs) noexcept
{
    run (
        coefficientPair, xState, yState, numPairs, [pairs] (int k) { return _mm_load_pd (pairs + 2 * k); },
        [pairs] (int k, __m128d y) { _mm_store_pd (pairs + 2 * k, y); });
}

} // namespace Vantor::PolyphaseIIRSectionLoop
