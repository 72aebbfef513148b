/*
 * Sums, for each group of bins, the products of the kernel slice spectra with the spectra of the
 * older input blocks. A static initialiser asks the processor once which loop suits it and stores
 * that loop in active, through which sumHistory calls; sumHistoryWith picks a loop by name and
 * leaves active alone. The scalar and SSE loops share the walk over groups in forEachGroup, while
 * the AVX2 loop writes out the same walk. They gather in local sums and store after both runs, so
 * earlier output values are overwritten, not added to.
 */
#include "vantor_dsp/convolution/SpectrumAccumulator.h"

#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define VANTOR_ACCUMULATOR_X86 1
#endif

namespace Vantor
{

namespace
{
using Function = void (*) (const float*, const float*, int, int, int, float*, float*) noexcept;

constexpr int lanes = SpectrumAccumulator::lanes;
constexpr int record = SpectrumAccumulator::recordFloats;

// Each group is the sum of two contiguous runs of records: the slots after the newest block
// (kernel slices 1 .. S - 1 - newest) and the slots before it (the remaining slices).
template <typename Group>
void forEachGroup (const float* kernel, const float* history, int segments, int newest, int groups, float* outReal,
                   float* outImaginary, Group&& group) noexcept
{
    // The ring wraps at most once, so two straight runs cover it: with 5 segments and newest 1,
    // slices 1 to 3 meet slots 2 to 4, then slice 4 meets slot 0. newest must lie in 0 .. segments
    // - 1. The run lengths add up to segments - 1, so a single segment gives two empty runs and
    // zeros.
    const int firstRun = segments - 1 - newest;
    for (int g = 0; g < groups; ++g)
    {
        const float* k = kernel + static_cast<long> (g) * segments * record;
        const float* h = history + static_cast<long> (g) * segments * record;
        group (k + record, h + static_cast<long> (newest + 1) * record, firstRun,
               k + static_cast<long> (firstRun + 1) * record, h, newest, outReal + g * lanes, outImaginary + g * lanes);
    }
}

void sumScalar (const float* kernel, const float* history, int segments, int newest, int groups, float* outReal,
                float* outImaginary) noexcept
{
    forEachGroup (
        kernel, history, segments, newest, groups, outReal, outImaginary,
        [] (const float* k1, const float* h1, int n1, const float* k2, const float* h2, int n2, float* re, float* im)
        {
            float sumRe[lanes] = {};
            float sumIm[lanes] = {};
            auto run = [&sumRe, &sumIm] (const float* k, const float* h, int n)
            {
                for (int j = 0; j < n; ++j, k += record, h += record)
                    for (int l = 0; l < lanes; ++l)
                    {
                        // Complex product of one bin, the imaginary parts lying 8 floats behind
                        // the real ones.
                        sumRe[l] += k[l] * h[l] - k[lanes + l] * h[lanes + l];
                        sumIm[l] += k[l] * h[lanes + l] + k[lanes + l] * h[l];
                    }
            };
            run (k1, h1, n1);
            run (k2, h2, n2);
            std::memcpy (re, sumRe, sizeof (sumRe));
            std::memcpy (im, sumIm, sizeof (sumIm));
        });
}

#if VANTOR_ACCUMULATOR_X86
// Four lanes at a time, two halves per record, the real sum split into its two products so that
// the four running sums of each half are independent.
void sumSse (const float* kernel, const float* history, int segments, int newest, int groups, float* outReal,
             float* outImaginary) noexcept
{
    forEachGroup (
        kernel, history, segments, newest, groups, outReal, outImaginary,
        [] (const float* k1, const float* h1, int n1, const float* k2, const float* h2, int n2, float* re, float* im)
        {
            // The second pass, with half = 4, covers lanes 4 to 7: real parts at floats 4 to 7 of
            // a record, imaginary parts at 12 to 15.
            for (int half = 0; half < lanes; half += 4)
            {
                __m128 rePlus = _mm_setzero_ps(), reMinus = _mm_setzero_ps();
                __m128 imA = _mm_setzero_ps(), imB = _mm_setzero_ps();
                auto run = [&] (const float* k, const float* h, int n)
                {
                    for (int j = 0; j < n; ++j, k += record, h += record)
                    {
                        // These loads need 16-byte alignment, which holds because a 64-byte record
                        // sits in a 64-byte aligned array and the offsets are multiples of 4
                        // floats. The output pointers carry no such requirement, hence the
                        // unaligned stores.
                        const __m128 kr = _mm_load_ps (k + half), ki = _mm_load_ps (k + lanes + half);
                        const __m128 hr = _mm_load_ps (h + half), hi = _mm_load_ps (h + lanes + half);
                        rePlus = _mm_add_ps (rePlus, _mm_mul_ps (kr, hr));
                        reMinus = _mm_add_ps (reMinus, _mm_mul_ps (ki, hi));
                        imA = _mm_add_ps (imA, _mm_mul_ps (kr, hi));
                        imB = _mm_add_ps (imB, _mm_mul_ps (ki, hr));
                    }
                };
                run (k1, h1, n1);
                run (k2, h2, n2);
                _mm_storeu_ps (re + half, _mm_sub_ps (rePlus, reMinus));
                _mm_storeu_ps (im + half, _mm_add_ps (imA, imB));
            }
        });
}

// Eight lanes per record, two records per step into two sets of four running sums, fused
// multiply-adds: enough independent sums to keep both multiply-add units busy.
__attribute__ ((target ("avx2,fma"), always_inline)) inline void sumAvx2Run (const float* k, const float* h, int n,
                                                                             __m256 (&sums)[8]) noexcept
{
    // With n = 5, two steps take records 0 to 3 and the branch after the loop takes record 4,
    // which k and h then point at.
    int j = 0;
    for (; j + 2 <= n; j += 2, k += 2 * record, h += 2 * record)
    {
        const __m256 kr0 = _mm256_load_ps (k), ki0 = _mm256_load_ps (k + lanes);
        const __m256 hr0 = _mm256_load_ps (h), hi0 = _mm256_load_ps (h + lanes);
        const __m256 kr1 = _mm256_load_ps (k + record), ki1 = _mm256_load_ps (k + record + lanes);
        const __m256 hr1 = _mm256_load_ps (h + record), hi1 = _mm256_load_ps (h + record + lanes);
        // Sums 0 and 4 collect real x real, 1 and 5 imaginary x imaginary, and the other four the
        // cross products. The caller subtracts the second kind at the end.
        sums[0] = _mm256_fmadd_ps (kr0, hr0, sums[0]);
        sums[1] = _mm256_fmadd_ps (ki0, hi0, sums[1]);
        sums[2] = _mm256_fmadd_ps (kr0, hi0, sums[2]);
        sums[3] = _mm256_fmadd_ps (ki0, hr0, sums[3]);
        sums[4] = _mm256_fmadd_ps (kr1, hr1, sums[4]);
        sums[5] = _mm256_fmadd_ps (ki1, hi1, sums[5]);
        sums[6] = _mm256_fmadd_ps (kr1, hi1, sums[6]);
        sums[7] = _mm256_fmadd_ps (ki1, hr1, sums[7]);
    }
    if (j < n)
    {
        const __m256 kr = _mm256_load_ps (k), ki = _mm256_load_ps (k + lanes);
        const __m256 hr = _mm256_load_ps (h), hi = _mm256_load_ps (h + lanes);
        sums[0] = _mm256_fmadd_ps (kr, hr, sums[0]);
        sums[1] = _mm256_fmadd_ps (ki, hi, sums[1]);
        sums[2] = _mm256_fmadd_ps (kr, hi, sums[2]);
        sums[3] = _mm256_fmadd_ps (ki, hr, sums[3]);
    }
}

// Built for AVX2 and FMA whatever the target of the surrounding code, so call it only once hasAvx2
// has returned true. sumAvx2Run is always inlined and needs a caller with the same target
// features, which this function provides.
__attribute__ ((target ("avx2,fma"))) void sumAvx2 (const float* kernel, const float* history, int segments, int newest,
                                                    int groups, float* outReal, float* outImaginary) noexcept
{
    const int firstRun = segments - 1 - newest;
    for (int g = 0; g < groups; ++g)
    {
        const float* k = kernel + static_cast<long> (g) * segments * record;
        const float* h = history + static_cast<long> (g) * segments * record;
        // Zeroed once per group and carried through both runs, so the eight sums are combined a
        // single time.
        __m256 sums[8];
        for (auto& sum : sums)
            sum = _mm256_setzero_ps();
        sumAvx2Run (k + record, h + static_cast<long> (newest + 1) * record, firstRun, sums);
        sumAvx2Run (k + static_cast<long> (firstRun + 1) * record, h, newest, sums);
        const __m256 re = _mm256_sub_ps (_mm256_add_ps (sums[0], sums[4]), _mm256_add_ps (sums[1], sums[5]));
        const __m256 im = _mm256_add_ps (_mm256_add_ps (sums[2], sums[6]), _mm256_add_ps (sums[3], sums[7]));
        _mm256_storeu_ps (outReal + g * lanes, re);
        _mm256_storeu_ps (outImaginary + g * lanes, im);
    }
}

bool hasAvx2() noexcept
{
    // This first runs while statics are initialised, so the processor data is set up explicitly
    // before the queries. Both features are required because sumAvx2 is built for both.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
#endif

struct Implementation
{
    const char* name;
    Function function;
};

Implementation choose() noexcept
{
#if VANTOR_ACCUMULATOR_X86
    if (hasAvx2())
        return { "avx2", sumAvx2 };
    return { "sse", sumSse };
#else
    return { "scalar", sumScalar };
#endif
}

// The portable choice is in place from the start (constant initialisation); the best one replaces
// it while the library loads, before any audio thread exists.
#if VANTOR_ACCUMULATOR_X86
Implementation active{ "sse", sumSse };
#else
Implementation active{ "scalar", sumScalar };
#endif
// The comma expression assigns active and then yields true; the constant exists for that side
// effect. sumHistory reads active without a lock, so it must not be reassigned once audio runs.
[[maybe_unused]] const bool chosenAtStartUp = (active = choose(), true);
} // namespace

// outReal and outImaginary each need room for groups x 8 floats.
void SpectrumAccumulator::sumHistory (const float* kernel, const float* history, int segments, int newest, int groups,
                                      float* outReal, float* outImaginary) noexcept
{
    active.function (kernel, history, segments, newest, groups, outReal, outImaginary);
}

const char* SpectrumAccumulator::getImplementationName() noexcept
{
    return active.name;
}

bool SpectrumAccumulator::sumHistoryWith (const char* implementation, const float* kernel, const float* history,
                                          int segments, int newest, int groups, float* outReal,
                                          float* outImaginary) noexcept
{
    // Stays null for an unknown name or a loop that cannot run here. The hasAvx2 test is repeated
    // because a caller may ask for avx2 on a processor without it, where the instructions would
    // fault.
    Function function = nullptr;
    if (std::strcmp (implementation, "scalar") == 0)
        function = sumScalar;
#if VANTOR_ACCUMULATOR_X86
    else if (std::strcmp (implementation, "sse") == 0)
        function = sumSse;
    else if (std::strcmp (implementation, "avx2") == 0 && hasAvx2())
        function = sumAvx2;
#endif
    if (function == nullptr)
        return false;
    function (kernel, history, segments, newest, groups, outReal, outImaginary);
    return true;
}

} // namespace Vantor
