/*
 * Filters a sample stream with a kernel cut into partition-long slices, whose spectra are computed
 * at load time. Loading stores the taps and the partition length, then updateSegments derives the
 * sizes, spectra and FFT set-up from them, so it must run after either changes. Processing
 * transforms the input block gathered so far, adds its product with the first slice to the sum
 * over older blocks, transforms back and adds the overlap. A completed block leaves its second
 * half as the next overlap and moves the ring of input spectra by one slot.
 */
#include "vantor_dsp/convolution/FFTConvolver.h"

#include "vantor_dsp/convolution/SpectrumAccumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace Vantor
{

const float FFTConvolver::dirac[FFTConvolver::neutralLength] = { 1.0f };
const float FFTConvolver::zero[FFTConvolver::neutralLength] = {};

namespace
{
constexpr int accumulatorLanes = SpectrumAccumulator::lanes;
constexpr int recordFloats = SpectrumAccumulator::recordFloats;
constexpr std::align_val_t recordAlignment{ SpectrumAccumulator::alignment };
} // namespace

void FFTConvolver::AlignedFloats::Release::operator() (float* memory) const noexcept
{
    ::operator delete (memory, recordAlignment);
}

// The new block is obtained and zeroed before the old one is released, so a failed allocation
// leaves data and size as they were. A count of 0 leaves a null pointer with size 0, which clear
// skips.
void FFTConvolver::AlignedFloats::allocate (std::size_t count)
{
    float* memory = nullptr;
    if (count > 0)
    {
        memory = static_cast<float*> (::operator new (count * sizeof (float), recordAlignment));
        std::memset (memory, 0, count * sizeof (float));
    }
    data.reset (memory);
    size = count;
}

void FFTConvolver::AlignedFloats::clear() noexcept
{
    if (size > 0)
        std::memset (data.get(), 0, size * sizeof (float));
}

// The records of one group lie side by side, one per segment: with 3 segments, group 2, segment 1
// starts at float (2 x 3 + 1) x 16 = 112.
float* FFTConvolver::record (AlignedFloats& spectra, int group, int segment) noexcept
{
    return spectra.data.get() + (static_cast<std::size_t> (group) * static_cast<std::size_t> (segmentCount) +
                                 static_cast<std::size_t> (segment)) *
                                    recordFloats;
}

// Reads groupCount x 8 bins, more than complexSize, so the spectrum must be sized to whole groups
// as updateSegments does.
void FFTConvolver::storeRecords (AlignedFloats& spectra, int segment,
                                 const AlignedComplexVector<float, 32>& spectrum) noexcept
{
    for (int g = 0; g < groupCount; ++g)
    {
        float* target = record (spectra, g, segment);
        std::memcpy (target, spectrum.real() + g * accumulatorLanes, accumulatorLanes * sizeof (float));
        std::memcpy (target + accumulatorLanes, spectrum.imaginary() + g * accumulatorLanes,
                     accumulatorLanes * sizeof (float));
    }
}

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
    // With a limit of 0.001, a 100-tap kernel whose last 20 taps are 0.0001 keeps 80 taps if tap
    // 79 reaches the limit.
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

    // The checks and the tap copy come first, so a refusal or a failed copy changes nothing.
    // updateSegments reads the members set here and must come last.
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
    // Division rounded up, in 64 bits because the sum could pass the int range: 130 taps with a
    // partition of 64 give 193 / 64 = 3 segments.
    segmentCount = static_cast<int> ((static_cast<std::int64_t> (kernelLength) + partition - 1) / partition);
    // A real FFT of 2P samples has P + 1 distinct bins: for P = 64 that is 65, covered by (65 + 7)
    // / 8 = 9 groups.
    complexSize = partition + 1;
    groupCount = (complexSize + accumulatorLanes - 1) / accumulatorLanes;

    const std::size_t records = static_cast<std::size_t> (groupCount) * static_cast<std::size_t> (segmentCount);
    segments.allocate (records * recordFloats);
    kernelSegments.allocate (records * recordFloats);

    // The spectra hold whole groups; the bins beyond the complex size stay zero.
    newest.resize (groupCount * accumulatorLanes);
    newest.clear();
    preMultiplied.resize (groupCount * accumulatorLanes);
    preMultiplied.clear();
    convolved.resize (groupCount * accumulatorLanes);
    convolved.clear();

    fft.initialize (static_cast<unsigned long> (fftSize));
    fftBuffer.assign (static_cast<std::size_t> (fftSize), 0.0f);

    for (int i = 0; i < segmentCount; ++i)
    {
        const int start = i * partition;
        // The last slice may be short: of 130 taps with a partition of 64, slice 2 starts at 128
        // and has 2 taps. The zeros behind the taps keep the product of a block and a slice, at
        // most 2P - 1 samples, from wrapping round.
        const int taps = std::min (partition, kernelLength - start);
        std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
        std::copy_n (kernel.data() + start, taps, fftBuffer.data());
        fft.fft (fftBuffer.data(), newest.real(), newest.imaginary());
        storeRecords (kernelSegments, i, newest);
    }
    newest.clear();

    currentSegment = 0;
    inputFill = 0;
}

// With P = 64 and an empty block, a call of 100 samples runs the loop for 64 and then 36. A
// following call of 10 transforms the 46 samples gathered so far and returns positions 36 to 45.
// Input positions not yet filled can only influence outputs at or after them, so the returned
// samples are already final.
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
        fft.fft (fftBuffer.data(), newest.real(), newest.imaginary());
        // A block still filling overwrites its own slot. The first write of a new block replaces
        // the oldest spectrum, which no kernel slice needs any more.
        storeRecords (segments, currentSegment, newest);

        // The older blocks' products change only when a new input block starts.
        if (blockWasEmpty)
            SpectrumAccumulator::sumHistory (kernelSegments.data.get(), segments.data.get(), segmentCount,
                                             currentSegment, groupCount, preMultiplied.real(),
                                             preMultiplied.imaginary());

        // Convolved = preMultiplied + newest x kernel slice 0, lane by lane.
        for (int g = 0; g < groupCount; ++g)
        {
            const float* k = record (kernelSegments, g, 0);
            const int b = g * accumulatorLanes;
            const float* newRe = newest.real() + b;
            const float* newIm = newest.imaginary() + b;
            const float* preRe = preMultiplied.real() + b;
            const float* preIm = preMultiplied.imaginary() + b;
            float* outRe = convolved.real() + b;
            float* outIm = convolved.imaginary() + b;
            // Through locals: the arrays are separate, but the compiler cannot know it, and would
            // otherwise keep the accumulatorLanes scalar.
            float re[accumulatorLanes], im[accumulatorLanes];
            for (int l = 0; l < accumulatorLanes; ++l)
            {
                re[l] = preRe[l] + (newRe[l] * k[l] - newIm[l] * k[accumulatorLanes + l]);
                im[l] = preIm[l] + (newRe[l] * k[accumulatorLanes + l] + newIm[l] * k[l]);
            }
            for (int l = 0; l < accumulatorLanes; ++l)
            {
                outRe[l] = re[l];
                outIm[l] = im[l];
            }
        }
        fft.ifft (fftBuffer.data(), convolved.real(), convolved.imaginary());

        for (int j = 0; j < taken; ++j)
            output[done + j] =
                fftBuffer[static_cast<std::size_t> (inputFill + j)] + overlap[static_cast<std::size_t> (inputFill + j)];

        inputFill += taken;
        done += taken;

        // Only a full block has a final tail, so the previous overlap must stay until here.
        // Stepping the slot down puts the input of i blocks ago at slot (currentSegment + i) mod
        // segmentCount, as sumHistory expects: with 3 segments the slots run 0, 2, 1, 0.
        if (inputFill == partition)
        {
            std::fill (inputBlock.begin(), inputBlock.end(), 0.0f);
            inputFill = 0;
            std::copy_n (fftBuffer.data() + partition, partition, overlap.data());
            currentSegment = currentSegment == 0 ? segmentCount - 1 : currentSegment - 1;
        }
    }
}

// Leaves the kernel spectra alone, so nothing has to be loaded again before the next process call.
void FFTConvolver::reset() noexcept
{
    std::fill (overlap.begin(), overlap.end(), 0.0f);
    std::fill (inputBlock.begin(), inputBlock.end(), 0.0f);
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
    segments.clear();
    newest.clear();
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
