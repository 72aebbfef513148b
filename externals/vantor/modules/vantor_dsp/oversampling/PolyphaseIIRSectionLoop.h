#pragma once

#include <emmintrin.h>

namespace Vantor::PolyphaseIIRSectionLoop
{

/** Sections 0 … K − 1 of a cascade of two-lane first-order all-pass sections in z^-2, per lane
    y = (x - y_prev) c + x_prev, one after another per sample: each section computes what it would alone over the
    block, but the sections' recurrences overlap instead of each waiting on its own. Coefficient pair j and the last
    input and output of section j (16-byte aligned pairs, read at the start and written back at the end) are at 2 j
    from the given pointers. load (k) gives the first section's two-lane input of sample k, store (k, y) takes the
    last section's output. */
template <int K, typename Load, typename Store>
inline void runFused (const double* coefficientPairs, double* xState, double* yState, int numPairs, Load&& load,
                      Store&& store) noexcept
{
    __m128d c[K];
    __m128d xPrevious[K];
    __m128d yPrevious[K];
#pragma GCC unroll 4
    for (int j = 0; j < K; ++j)
    {
        c[j] = _mm_load_pd (coefficientPairs + 2 * j);
        xPrevious[j] = _mm_load_pd (xState + 2 * j);
        yPrevious[j] = _mm_load_pd (yState + 2 * j);
    }

    for (int k = 0; k < numPairs; ++k)
    {
        __m128d x = load (k);
#pragma GCC unroll 4
        for (int j = 0; j < K; ++j)
        {
            const __m128d y = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (x, yPrevious[j]), c[j]), xPrevious[j]);
            xPrevious[j] = x;
            yPrevious[j] = y;
            x = y;
        }
        store (k, x);
    }

#pragma GCC unroll 4
    for (int j = 0; j < K; ++j)
    {
        _mm_store_pd (xState + 2 * j, xPrevious[j]);
        _mm_store_pd (yState + 2 * j, yPrevious[j]);
    }
}

/** numSections (1 or more) sections of a cascade over numPairs samples, up to four fused at a time (see runFused).
    load gives the first section's input, store takes the last section's output; between groups the intermediate
    samples are kept in pairs (16-byte aligned), which load may read and store may write. */
template <typename Load, typename Store>
inline void runCascade (const double* coefficientPairs, double* xState, double* yState, int numSections, double* pairs,
                        int numPairs, Load&& load, Store&& store) noexcept
{
    const auto loadPairs = [pairs] (int k) { return _mm_load_pd (pairs + 2 * k); };
    const auto storePairs = [pairs] (int k, __m128d y) { _mm_store_pd (pairs + 2 * k, y); };
    const auto group = [&] (int first, int count, auto&& groupLoad, auto&& groupStore)
    {
        const double* c = coefficientPairs + 2 * first;
        double* x = xState + 2 * first;
        double* y = yState + 2 * first;
        switch (count)
        {
        case 1:
            runFused<1> (c, x, y, numPairs, groupLoad, groupStore);
            break;
        case 2:
            runFused<2> (c, x, y, numPairs, groupLoad, groupStore);
            break;
        case 3:
            runFused<3> (c, x, y, numPairs, groupLoad, groupStore);
            break;
        default:
            runFused<4> (c, x, y, numPairs, groupLoad, groupStore);
            break;
        }
    };

    constexpr int maximumGroup = 4;
    if (numSections <= maximumGroup)
    {
        group (0, numSections, load, store);
        return;
    }
    // Groups of four, the last taking the remainder (1-4 sections).
    const int numGroups = (numSections + maximumGroup - 1) / maximumGroup;
    group (0, maximumGroup, load, storePairs);
    for (int g = 1; g + 1 < numGroups; ++g)
        group (g * maximumGroup, maximumGroup, loadPairs, storePairs);
    const int lastFirst = (numGroups - 1) * maximumGroup;
    group (lastFirst, numSections - lastFirst, loadPairs, store);
}

} // namespace Vantor::PolyphaseIIRSectionLoop
