#pragma once

#include "vantor_dsp/convolution/AlignedComplexVector.h"
#include "vantor_dsp/fft/OouraFFTProcessor.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Vantor
{

/** Convolves a mono float stream with an impulse response by uniformly partitioned FFT convolution
    with overlap-add, without latency: every call returns the output of exactly the samples it was
    given, and the output equals the linear convolution of the whole stream with the kernel however
    the stream is split into calls.

    The partition length P is the smallest power of two at or above the block size (at most 32768);
    the kernel is cut into P-tap slices whose spectra (FFT size 2P) multiply a ring of the spectra of
    the most recent input blocks. Each input block costs one forward and one inverse FFT per call
    that touches it, and the products with the older blocks are summed once per input block, so
    small host blocks stay cheap. That sum runs over spectra stored bin-group major, vectorised
    for the processor at hand (SpectrumAccumulator).

    A default-constructed convolver holds dirac with block size 64. Loading (setKernelAndBlockSize,
    replaceKernel, updateSegments) allocates; process, reset and clearOverlap never do.
    Single-threaded: ConcurrentObject hands prepared convolvers to the audio thread. */
class FFTConvolver
{
public:
    /** Taps of dirac and zero. */
    static constexpr int neutralLength = 64;
    /** 1 followed by 63 zeros: the neutral kernel wherever a convolver must exist before a real
        impulse response is known. */
    static const float dirac[neutralLength];
    /** 64 zeros: the kernel of a muted chain. */
    static const float zero[neutralLength];
    /** The largest partition: the FFT serves lengths up to 65536 = 2P. */
    static constexpr int maximumPartitionSize = 32768;

    FFTConvolver();
    virtual ~FFTConvolver();

    FFTConvolver (const FFTConvolver&) = delete;
    FFTConvolver& operator= (const FFTConvolver&) = delete;

    /** Loads a kernel for a block size and discards the running state (history, overlap, input
        block): the output restarts from silence.

        P becomes the smallest power of two >= blockSize. When length > 64, trailing taps whose
        magnitude is below |threshold| are dropped, never below 64 taps (a tap equal to the
        threshold stops the scan; threshold 0 trims nothing). The remaining taps are copied.

        Refuses, changing nothing and returning false, a null kernel, a length below 1 or a block
        size below 1. */
    bool setKernelAndBlockSize (const float* kernel, int length, int blockSize, float threshold);

    /** Rebuilds the partitions from the stored kernel and P: a new zeroed history ring, the
        kernel slices' spectra, current segment and input fill 0. The overlap and the input block
        are kept. */
    void updateSegments();

    /** Replaces the stored kernel with length taps (no trimming), keeping P, and calls
        updateSegments: for owners that swap the kernel of a running convolver. Refuses a null
        kernel or a length below 1 (false, nothing changed). */
    bool replaceKernel (const float* kernel, int length);

    /** Convolves count samples; input and output may be the same array. count <= 0 does nothing. */
    void process (const float* input, float* output, int count) noexcept;

    /** Clears the running state: overlap, input block and fill, current segment and every history
        spectrum. The next output is what a freshly loaded convolver gives. */
    void reset() noexcept;

    /** Zeroes the overlap only (the tail of the previous block that the next block adds). */
    void clearOverlap() noexcept;

    const float* getKernel() const noexcept { return kernel.data(); }
    int getKernelLength() const noexcept { return kernelLength; }
    /** The partition length P. */
    int getBlockSize() const noexcept { return blockSize; }
    int getFFTSize() const noexcept { return fftSize; }
    int getSegmentCount() const noexcept { return segmentCount; }
    int getComplexSize() const noexcept { return complexSize; }
    int getCurrentSegment() const noexcept { return currentSegment; }
    int getInputFill() const noexcept { return inputFill; }

    /** P for a block size: the smallest power of two >= blockSize, within 1 .. maximumPartitionSize. */
    static int getPartitionSize (int blockSize) noexcept;

    /** The length left after trimming (see setKernelAndBlockSize); lengths of 64 and below are kept. */
    static int getTrimmedLength (const float* kernel, int length, float threshold) noexcept;

private:
    /** 64-byte aligned floats, zero-filled when allocated. */
    struct AlignedFloats
    {
        struct Release
        {
            void operator() (float* data) const noexcept;
        };
        std::unique_ptr<float[], Release> data;
        std::size_t size = 0;

        void allocate (std::size_t count);
        void clear() noexcept;
    };

    float* record (AlignedFloats& spectra, int group, int segment) noexcept;
    void storeRecords (AlignedFloats& spectra, int segment, const AlignedComplexVector<float, 32>& spectrum) noexcept;

    std::vector<float> kernel;
    int kernelLength = 0;
    int blockSize = 0;
    int fftSize = 0;
    int segmentCount = 0;
    int complexSize = 0;
    int groupCount = 0; // groups of 8 bins covering the complex size
    int currentSegment = 0;
    int inputFill = 0;
    // Spectra of the latest input blocks (a ring of segmentCount) and of the kernel slices, bin-group
    // major (see SpectrumAccumulator).
    AlignedFloats segments;
    AlignedFloats kernelSegments;
    std::vector<float> fftBuffer; // 2P samples
    OouraFFTProcessor fft;
    AlignedComplexVector<float, 32> newest;        // spectrum of the current input block
    AlignedComplexVector<float, 32> preMultiplied; // history products of the current input block
    AlignedComplexVector<float, 32> convolved;
    std::vector<float> overlap;    // P samples
    std::vector<float> inputBlock; // P samples
};

} // namespace Vantor
