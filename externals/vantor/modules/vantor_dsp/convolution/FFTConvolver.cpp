#include "vantor_dsp/convolution/FFTConvolver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define VANTOR_CONVOLVER_SSE 1
#endif

namespace Vantor
{

const float FFTConvolver::dirac[FFTConvolver::neutralLength] = { 1.0f };
const float FFTConvolver::zero[FFTConvolver::neutralLength] = {};

namespace
{
using Spectrum = AlignedComplexVector<float>;

// result = sum + a * b over n bins (complex products), four bins per vector operation with a
// scalar tail. result may be sum. The arrays are 16-byte aligned, so are the groups of four.
void multiplyAdd (Spectrum& result, const Spectrum& sum, const Spectrum& a, const Spectrum& b, int n) noexcept
{
    float* outRe = result.real();
    float* outIm = result.imaginary();
    const float* sumRe = sum.real();
    const float* sumIm = sum.imaginary();
    const float* aRe = a.real();
    const float* aIm = a.imaginary();
    const float* bRe = b.real();
    const float* bIm = b.imaginary();

    int i = 0;
#if VANTOR_CONVOLVER_SSE
    for (; i + 4 <= n; i += 4)
    {
        const __m128 ar = _mm_load_ps (aRe + i);
        const __m128 ai = _mm_load_ps (aIm + i);
        const __m128 br = _mm_load_ps (bRe + i);
        const __m128 bi = _mm_load_ps (bIm + i);
        const __m128 re = _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi));
        const __m128 im = _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br));
        _mm_store_ps (outRe + i, _mm_add_ps (_mm_load_ps (sumRe + i), re));
        _mm_store_ps (outIm + i, _mm_add_ps (_mm_load_ps (sumIm + i), im));
    }
#endif
    for (; i < n; ++i)
    {
        const float re = aRe[i] * bRe[i] - aIm[i] * bIm[i];
        const float im = aRe[i] * bIm[i] + aIm[i] * bRe[i];
        outRe[i] = sumRe[i] + re;
        outIm[i] = sumIm[i] + im;
    }
}
} // namespace

FFTConvolver::FFTConvolver()
{
    setKernelAndBlockSize (dirac, neutralLength, neutralLength, 0.0f);
}

FFTConvolver::~FFTConvolver() = default;

int FFTConvolver::getPartitionSize (int requestedBlockSize) noexcept
{
    if (requestedBlockSize <= 1)
        return 1;
    if (requestedBlockSize >= maximumPartitionSize)
        return maximumPartitionSize;
    return static_cast<int> (std::bit_ceil (static_cast<unsigned> (requestedBlockSize)));
}

int FFTConvolver::getTrimmedLength (const float* taps, int length, float threshold) noexcept
{
    if (taps == nullptr || length <= 0)
        return 0;

    const float limit = std::fabs (threshold);
    int kept = length;
    while (kept > neutralLength && std::fabs (taps[kept - 1]) < limit)
        --kept;
    return kept;
}

bool FFTConvolver::setKernelAndBlockSize (const float* newKernel, int length, int newBlockSize, float threshold)
{
    if (newKernel == nullptr || length < 1 || newBlockSize < 1)
        return false;

    const int partition = getPartitionSize (newBlockSize);
    const int kept = getTrimmedLength (newKernel, length, threshold);

    // Copied through a fresh vector: the taps may be this convolver's own kernel.
    std::vector<float> taps (newKernel, newKernel + kept);

    overlap.assign (static_cast<std::size_t> (partition), 0.0f);
    inputBlock.assign (static_cast<std::size_t> (partition), 0.0f);
    kernel.swap (taps);
    kernelLength = kept;
    blockSize = partition;
    updateSegments();
    return true;
}

bool FFTConvolver::replaceKernel (const float* newKernel, int length)
{
    if (newKernel == nullptr || length < 1)
        return false;

    std::vector<float> taps (newKernel, newKernel + length);
    kernel.swap (taps);
    kernelLength = length;
    updateSegments();
    return true;
}

void FFTConvolver::updateSegments()
{
    const int partition = blockSize;
    fftSize = 2 * partition;
    segmentCount = static_cast<int> ((static_cast<std::int64_t> (kernelLength) + partition - 1) / partition);
    complexSize = partition + 1;

    std::vector<Spectrum> ring (static_cast<std::size_t> (segmentCount));
    std::vector<Spectrum> slices (static_cast<std::size_t> (segmentCount));
    for (int i = 0; i < segmentCount; ++i)
    {
        ring[static_cast<std::size_t> (i)].resize (complexSize);
        slices[static_cast<std::size_t> (i)].resize (complexSize);
    }
    segments.swap (ring);
    kernelSegments.swap (slices);

    fft.initialize (static_cast<unsigned long> (fftSize));
    fftBuffer.assign (static_cast<std::size_t> (fftSize), 0.0f);

    for (int i = 0; i < segmentCount; ++i)
    {
        const int start = i * partition;
        const int taps = std::min (partition, kernelLength - start);
        std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
        std::copy_n (kernel.data() + start, taps, fftBuffer.data());
        Spectrum& slice = kernelSegments[static_cast<std::size_t> (i)];
        fft.fft (fftBuffer.data(), slice.real(), slice.imaginary());
    }

    preMultiplied.resize (complexSize);
    preMultiplied.clear();
    convolved.resize (complexSize);
    convolved.clear();
    currentSegment = 0;
    inputFill = 0;
}

void FFTConvolver::process (const float* input, float* output, int count) noexcept
{
    if (count <= 0 || segmentCount <= 0)
        return;

    const int partition = blockSize;
    int done = 0;
    while (done < count)
    {
        const bool blockWasEmpty = inputFill == 0;
        const int taken = std::min (count - done, partition - inputFill);

        // Taken before any output is written: input and output may be the same array.
        std::copy_n (input + done, taken, inputBlock.data() + inputFill);

        std::copy_n (inputBlock.data(), partition, fftBuffer.data());
        std::fill_n (fftBuffer.data() + partition, partition, 0.0f);
        Spectrum& newest = segments[static_cast<std::size_t> (currentSegment)];
        fft.fft (fftBuffer.data(), newest.real(), newest.imaginary());

        // The older blocks' products change only when a new input block starts.
        if (blockWasEmpty)
        {
            preMultiplied.clear();
            for (int i = 1; i < segmentCount; ++i)
            {
                const Spectrum& older = segments[static_cast<std::size_t> ((currentSegment + i) % segmentCount)];
                multiplyAdd (preMultiplied, preMultiplied, kernelSegments[static_cast<std::size_t> (i)], older,
                             complexSize);
            }
        }

        multiplyAdd (convolved, preMultiplied, newest, kernelSegments[0], complexSize);
        fft.ifft (fftBuffer.data(), convolved.real(), convolved.imaginary());

        for (int j = 0; j < taken; ++j)
            output[done + j] =
                fftBuffer[static_cast<std::size_t> (inputFill + j)] + overlap[static_cast<std::size_t> (inputFill + j)];

        inputFill += taken;
        done += taken;

        if (inputFill == partition)
        {
            std::fill (inputBlock.begin(), inputBlock.end(), 0.0f);
            inputFill = 0;
            std::copy_n (fftBuffer.data() + partition, partition, overlap.data());
            currentSegment = currentSegment == 0 ? segmentCount - 1 : currentSegment - 1;
        }
    }
}

void FFTConvolver::reset() noexcept
{
    std::fill (overlap.begin(), overlap.end(), 0.0f);
    std::fill (inputBlock.begin(), inputBlock.end(), 0.0f);
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
    for (Spectrum& spectrum : segments)
        spectrum.clear();
    preMultiplied.clear();
    convolved.clear();
    inputFill = 0;
    currentSegment = 0;
}

void FFTConvolver::clearOverlap() noexcept
{
    std::fill (overlap.begin(), overlap.end(), 0.0f);
}

} // namespace Vantor
