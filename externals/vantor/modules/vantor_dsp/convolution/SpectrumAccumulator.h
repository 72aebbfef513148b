#pragma once

namespace Vantor
{

/** The history sum of the partitioned convolver, the loop that dominates its cost for long kernels:
    for every group of 8 bins, the sum over the older input blocks of (kernel slice spectrum) x
    (input block spectrum), complex products lane by lane.

    Spectra are stored bin-group major in records of 16 floats (8 real parts, then 8 imaginary
    parts): record (g, s) of an array of S slices starts at float (g S + s) 16, so the records one
    group needs are contiguous and the loop streams through memory. The array is 64-byte aligned.

    The implementation is chosen once at start-up: 8-lane AVX2 with fused multiply-adds where the
    processor has them, else 4-lane SSE (every x86-64), else plain C++. They agree to float rounding.
    Allocates nothing and may run on the audio thread. */
struct SpectrumAccumulator
{
    SpectrumAccumulator() = delete;

    static constexpr int lanes = 8;
    static constexpr int recordFloats = 2 * lanes;
    /** Byte alignment of the record arrays. */
    static constexpr int alignment = 64;

    /** For g < groups: out[g] = sum over i = 1 .. S - 1 of kernel (g, i) x history (g, (newest + i) mod S),
        written to outReal and outImaginary at lanes g 8 .. g 8 + 7 (zeros when S = 1). */
    static void sumHistory (const float* kernel, const float* history, int segments, int newest, int groups,
                            float* outReal, float* outImaginary) noexcept;

    /** The name of the implementation in use: "avx2", "sse" or "scalar". */
    static const char* getImplementationName() noexcept;

    /** The same sum by one implementation, for tests: "avx2" (only where the processor has it),
        "sse" (x86-64) or "scalar". False, writing nothing, for an implementation not available. */
    static bool sumHistoryWith (const char* implementation, const float* kernel, const float* history, int segments,
                                int newest, int groups, float* outReal, float* outImaginary) noexcept;
};

} // namespace Vantor
