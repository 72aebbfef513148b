/*
 * Checks a partitioned FFT convolver against direct convolution, and checks what its loading,
 * reset and refusal paths leave behind. Most tests load a kernel with a block size, stream noise
 * through convolveInCalls in calls of chosen lengths and compare the collected output with a
 * reference. The convolver keeps state between calls (a partly filled input block, a current
 * segment and an overlap), so a comparison holds only when both sides start from the same state.
 * Output has no delay, even when a call ends in the middle of a block.
 */
#include "vantor_dsp/convolution/FFTConvolver.h"

#include "AllocationCounter.h"
#include "ReferenceFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FFTConvolverTestFile
{

using Vantor::FFTConvolver;

namespace
{
// Runs the whole input through the convolver in calls of the given lengths (cycled), in place when asked.
std::vector<float> convolveInCalls (FFTConvolver& convolver, const std::vector<float>& input,
                                    const std::vector<int>& callLengths, bool inPlace = false)
{
    // Prefilled with NaN so that a sample the convolver leaves unwritten fails the ASSERT_NEAR and
    // EXPECT_NEAR comparisons of the callers.
    std::vector<float> output (input.size(), std::numeric_limits<float>::quiet_NaN());
    std::vector<float> buffer = input;
    std::size_t position = 0;
    for (std::size_t call = 0; position < input.size(); ++call)
    {
        // The last call is cut to what remains: 256 samples in calls of 100 run as 100, 100 and
        // 56. The list must hold at least one length, and the lengths must be positive, or the
        // position would not advance.
        const int length =
            std::min (callLengths[call % callLengths.size()], static_cast<int> (input.size() - position));
        if (inPlace)
        {
            convolver.process (buffer.data() + position, buffer.data() + position, length);
            // The result is copied out after each call; the part of the buffer not yet processed
            // still holds the original input.
            std::copy_n (buffer.data() + position, length, output.data() + position);
        }
        else
        {
            convolver.process (input.data() + position, output.data() + position, length);
        }
        position += static_cast<std::size_t> (length);
    }
    return output;
}

// Largest magnitude, 0 for an empty vector; it scales the error tolerance to the size of the
// reference output.
double peakOf (const std::vector<double>& x)
{
    double peak = 0;
    for (double v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

double largestError (const std::vector<float>& actual, const std::vector<double>& expected)
{
    double error = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        error = std::max (error, std::abs (static_cast<double> (actual[i]) - expected[i]));
    return std::isnan (error) ? std::numeric_limits<double>::infinity() : error;
}

// A decaying noise response, like a room or a cabinet.
std::vector<float> decayingKernel (int length, unsigned seed)
{
    auto kernel = tessivar::test::noise (static_cast<std::size_t> (length), seed);
    // The envelope falls to 1/e at tap 600 and to about 0.007 at tap 3000, so even late segments
    // of a long kernel still contribute measurably.
    for (int i = 0; i < length; ++i)
        kernel[static_cast<std::size_t> (i)] *= static_cast<float> (std::exp (-i / 600.0));
    return kernel;
}

// Sums in double and treats everything before the first sample as silence, as a freshly loaded
// convolver does. The output stops at the input's length, so the tail after the last input sample
// is not computed. The cost is the product of both lengths, which suits the short signals used
// here.
std::vector<double> directConvolution (const std::vector<float>& kernel, const std::vector<float>& input)
{
    std::vector<double> y (input.size(), 0.0);
    for (std::size_t n = 0; n < input.size(); ++n)
        for (std::size_t k = 0; k < kernel.size() && k <= n; ++k)
            y[n] += static_cast<double> (kernel[k]) * input[n - k];
    return y;
}
} // namespace

TEST (FFTConvolver, NeutralKernelsAreTranscribed)
{
    // An assertion rather than an expectation, because the loops below index 64 entries of each
    // array.
    ASSERT_EQ (FFTConvolver::neutralLength, 64);
    EXPECT_EQ (FFTConvolver::dirac[0], 1.0f);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ (FFTConvolver::dirac[i], 0.0f) << i;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (FFTConvolver::zero[i], 0.0f) << i;
}

// The output equals numpy's direct convolution for every partition size and every split of the
// stream into calls, in place or not.
TEST (FFTConvolver, EqualsDirectConvolutionForAnySplit)
{
    tessivar::test::TemporaryFolder folder;
    const auto input = tessivar::test::noise (5000, 7);
    tessivar::test::writeFloats (folder.file ("input.f32"), input);

    // The splits cover one call for the whole stream, single samples, a length that fits no block
    // size, one sample more than the largest block, and an irregular mix that starts and ends
    // calls at changing places within a block.
    const std::vector<std::vector<int>> splits = { { 5000 }, { 1 }, { 7 }, { 513 }, { 3, 64, 1, 200, 129, 17, 600 } };

    // Lengths 64 and 65 sit on either side of a segment boundary: with block size 64 the first
    // needs one segment, the second two.
    for (int kernelLength : { 1, 64, 65, 700, 2048, 3001 })
    {
        SCOPED_TRACE ("kernel length " + std::to_string (kernelLength));
        const auto kernel = decayingKernel (kernelLength, 100u + static_cast<unsigned> (kernelLength));
        // The same file names are reused for each kernel length, so the kernel must be rewritten
        // before the script runs again.
        tessivar::test::writeFloats (folder.file ("kernel.f32"), kernel);
        ASSERT_TRUE (tessivar::test::runReferenceScript (
            "convolve_reference.py",
            { folder.file ("kernel.f32"), folder.file ("input.f32"), folder.file ("out.f64") }));
        const auto expected = tessivar::test::readDoubles (folder.file ("out.f64"));
        // The reference has to be cut to the input's length, because the convolver returns one
        // output sample for each input sample.
        ASSERT_EQ (expected.size(), input.size());
        // Float rounding grows with the number of summed products: bound it by the kernel's L1 norm too.
        double kernelNorm = 0;
        for (float tap : kernel)
            kernelNorm += std::abs (tap);
        // The norm term takes over once the sum of tap magnitudes exceeds ten times the output
        // peak (or ten, for peaks below 1). With a norm of 50 and a peak of 2 the bound is 1e-5
        // instead of 4e-6.
        const double tolerance = std::max (2e-6 * std::max (1.0, peakOf (expected)), 2e-7 * kernelNorm);

        for (int blockSize : { 1, 64, 100, 128, 512 })
        {
            for (std::size_t s = 0; s < splits.size(); ++s)
            {
                // Block size 1 with long kernels is slow in the sanitizer builds: one split is enough.
                if (blockSize == 1 && kernelLength > 700 && s != 4)
                    continue;
                FFTConvolver convolver;
                ASSERT_TRUE (convolver.setKernelAndBlockSize (kernel.data(), kernelLength, blockSize, 0.0f));
                // Odd splits, the calls of 1 and of 513 samples, run in place; the others write to
                // a separate buffer.
                const bool inPlace = s % 2 == 1;
                const auto output = convolveInCalls (convolver, input, splits[s], inPlace);
                EXPECT_LE (largestError (output, expected), tolerance)
                    << "block size " << blockSize << ", split " << s << (inPlace ? " in place" : "");
            }
        }
    }
}

// dirac passes the signal through, without delay, for every block size (the spectra are float).
TEST (FFTConvolver, DiracReproducesTheInput)
{
    const auto input = tessivar::test::noise (3000, 11);
    for (int blockSize : { 1, 17, 64, 100, 512, 4096 })
    {
        FFTConvolver convolver;
        ASSERT_TRUE (convolver.setKernelAndBlockSize (FFTConvolver::dirac, 64, blockSize, 0.0f));
        // After a call of one block, the calls of 1 and 333 samples shift the following ones off
        // the block boundaries, so output must also come from partly filled blocks.
        const auto output = convolveInCalls (convolver, input, { blockSize, 1, 333 });
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], input[i], 1e-6) << "block size " << blockSize << ", sample " << i;
    }

    FFTConvolver constructed; // loaded with dirac, block size 64
    EXPECT_EQ (constructed.getKernelLength(), 64);
    EXPECT_EQ (constructed.getBlockSize(), 64);
    const auto output = convolveInCalls (constructed, input, { 64 });
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (output[i], input[i], 1e-6) << i;
}

TEST (FFTConvolver, PartitionSizesAndSegmentCounts)
{
    struct Case
    {
        int blockSize, kernelLength, partition, fftSize, segments;
    };
    // The partition is the block size rounded up to a power of two, the FFT is twice as long, and
    // the segments are the kernel length divided by the partition, rounded up: 100 becomes 128,
    // and 2049 / 128 = 16.01 needs 17 segments. A request of 2^20 is held at 32768.
    const Case cases[] = {
        { 100, 2048, 128, 256, 16 },
        { 128, 2048, 128, 256, 16 },
        { 128, 2049, 128, 256, 17 },
        { 1, 64, 1, 2, 64 },
        { 64, 64, 64, 128, 1 },
        { 65, 3000, 128, 256, 24 },
        { 1 << 20, 100, 32768, 65536, 1 }, // the largest partition the FFT serves
    };
    // One kernel serves all cases, each using its first kernelLength taps, so no case may ask for
    // more than 3000.
    const auto kernel = decayingKernel (3000, 5);
    for (const auto& c : cases)
    {
        FFTConvolver convolver;
        ASSERT_TRUE (convolver.setKernelAndBlockSize (kernel.data(), c.kernelLength, c.blockSize, 0.0f));
        EXPECT_EQ (convolver.getBlockSize(), c.partition) << c.blockSize;
        EXPECT_EQ (convolver.getFFTSize(), c.fftSize) << c.blockSize;
        EXPECT_EQ (convolver.getSegmentCount(), c.segments) << c.blockSize;
        // A real transform of N points has N / 2 + 1 distinct bins, and N / 2 is the partition
        // size.
        EXPECT_EQ (convolver.getComplexSize(), c.partition + 1) << c.blockSize;
        EXPECT_EQ (convolver.getKernelLength(), c.kernelLength);
    }

    // The largest partition still convolves without delay.
    FFTConvolver huge;
    ASSERT_TRUE (huge.setKernelAndBlockSize (FFTConvolver::dirac, 64, 1 << 20, 0.0f));
    const auto input = tessivar::test::noise (100, 3);
    // 100 samples are far from filling a partition of 32768, yet their output must be complete
    // when the call returns.
    const auto output = convolveInCalls (huge, input, { 100 });
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (output[i], input[i], 1e-6) << i;
}

TEST (FFTConvolver, TrimsTrailingTapsBelowTheThreshold)
{
    struct Case
    {
        const char* name;
        int length;
        int quietFrom; // taps from here on have magnitude `quiet`
        float quiet;
        float threshold;
        int expected;
    };
    // The scan runs from the end and stops at the first tap whose magnitude is not below that of
    // the threshold, but it does not go under 64 taps. In the first case taps 999 down to 700 are
    // 5e-7, below 1e-6, and tap 699 is 0.5, so 700 remain. With threshold 0 even a zero tap is not
    // below it.
    const Case cases[] = {
        { "quiet tail dropped", 1000, 700, 5e-7f, 1e-6f, 700 },
        { "negative threshold acts by magnitude", 1000, 700, -5e-7f, -1e-6f, 700 },
        { "never below 64 taps", 100, 0, 0.0f, 1e-6f, 64 },
        { "64 taps and fewer are kept", 50, 0, 0.0f, 1e-6f, 50 },
        { "a tap equal to the threshold stops the scan", 1000, 700, 1e-6f, 1e-6f, 1000 },
        { "threshold 0 trims nothing", 1000, 700, 0.0f, 0.0f, 1000 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> kernel (static_cast<std::size_t> (c.length), 0.5f);
        // Signs alternate so that half of the quiet taps are negative and the comparison has to
        // work on magnitudes.
        for (int i = c.quietFrom; i < c.length; ++i)
            kernel[static_cast<std::size_t> (i)] = (i % 2 == 0) ? c.quiet : -c.quiet;
        EXPECT_EQ (FFTConvolver::getTrimmedLength (kernel.data(), c.length, c.threshold), c.expected) << c.name;

        FFTConvolver convolver;
        ASSERT_TRUE (convolver.setKernelAndBlockSize (kernel.data(), c.length, 64, c.threshold));
        EXPECT_EQ (convolver.getKernelLength(), c.expected) << c.name;
        // Trimming only shortens the kernel; the taps that remain must be stored unchanged.
        EXPECT_TRUE (std::equal (kernel.begin(), kernel.begin() + c.expected, convolver.getKernel())) << c.name;
    }

    // A loud tap inside the quiet tail ends the scan there.
    std::vector<float> kernel (1000, 1e-7f);
    kernel[0] = 1.0f;
    kernel[800] = 2e-6f;
    // Tap 800 is the last one at or above 1e-6, and the length counts from tap 0, hence 801.
    EXPECT_EQ (FFTConvolver::getTrimmedLength (kernel.data(), 1000, 1e-6f), 801);
}

// setKernelAndBlockSize restarts from silence; updateSegments and replaceKernel keep the overlap, so
// a single-partition kernel continues the stream without a break.
TEST (FFTConvolver, LoadingClearsTheStateAndUpdatingSegmentsKeepsTheOverlap)
{
    const auto first = decayingKernel (64, 21);
    const auto second = decayingKernel (64, 22);
    const auto input = tessivar::test::noise (256, 23);
    // The head is three full blocks of 64, so the change happens on a block boundary and the tail
    // is exactly the next block.
    const std::vector<float> head (input.begin(), input.begin() + 192);
    const std::vector<float> tail (input.begin() + 192, input.end());

    // Gives each change a new convolver with the same history. With 64 taps and blocks of 64 there
    // is a single segment, so what the head still owes the tail block is held in the overlap
    // alone.
    auto run = [&] (auto&& change)
    {
        FFTConvolver convolver;
        convolver.setKernelAndBlockSize (first.data(), 64, 64, 0.0f);
        convolveInCalls (convolver, head, { 64 });
        change (convolver);
        return convolveInCalls (convolver, tail, { 64 });
    };

    // Reloaded: only the new block counts.
    const auto reloaded = run ([&] (FFTConvolver& c) { c.setKernelAndBlockSize (first.data(), 64, 64, 0.0f); });
    const auto fresh = directConvolution (first, tail);
    for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_NEAR (reloaded[i], fresh[i], 1e-5) << i;

    // Segments rebuilt: the tail of the earlier blocks still arrives.
    const auto updated = run ([] (FFTConvolver& c) { c.updateSegments(); });
    const auto continued = directConvolution (first, input);
    for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_NEAR (updated[i], continued[192 + i], 1e-5) << i;

    // Kernel replaced: the old kernel's tail plus the new kernel on the new block.
    const auto replaced = run ([&] (FFTConvolver& c) { ASSERT_TRUE (c.replaceKernel (second.data(), 64)); });
    const auto oldOnAll = directConvolution (first, input);
    const auto oldOnTail = directConvolution (first, tail); // taken away: the old kernel never sees the new block
    const auto newOnTail = directConvolution (second, tail);
    for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_NEAR (replaced[i], oldOnAll[192 + i] - oldOnTail[i] + newOnTail[i], 1e-5) << i;
}

// reset clears everything a NaN left behind; mid-block as well. The output then equals a fresh
// convolver's, bit for bit.
TEST (FFTConvolver, ResetRecoversFromNaNInput)
{
    const auto kernel = decayingKernel (700, 31);
    auto input = tessivar::test::noise (1000, 32);
    const auto after = tessivar::test::noise (1500, 33);

    FFTConvolver fresh;
    fresh.setKernelAndBlockSize (kernel.data(), 700, 128, 0.0f);
    // Processed in calls of 100, like the runs after a reset below, so that both sides do the same
    // arithmetic and can be compared for equality.
    const auto expected = convolveInCalls (fresh, after, { 100 });

    // 1000 samples end 104 samples into a block of 128, and 1037 end 13 samples into the next one,
    // so neither reset falls on a block boundary.
    for (int resetAfter : { 1000, 1037 })
    {
        FFTConvolver convolver;
        convolver.setKernelAndBlockSize (kernel.data(), 700, 128, 0.0f);
        input[500] = std::numeric_limits<float>::quiet_NaN();
        const auto poisoned = convolveInCalls (convolver, input, { 100 });
        // Sample 600 follows the NaN at 500 by 100 samples, within reach of the 700 taps.
        EXPECT_TRUE (std::isnan (poisoned[600]));
        if (resetAfter == 1037)
            convolveInCalls (convolver, std::vector<float> (37, 0.5f), { 37 }); // leave a partly filled block

        convolver.reset();
        EXPECT_EQ (convolver.getInputFill(), 0);
        EXPECT_EQ (convolver.getCurrentSegment(), 0);
        const auto output = convolveInCalls (convolver, after, { 100 });
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ (output[i], expected[i]) << "reset after " << resetAfter << ", sample " << i;
    }
}

TEST (FFTConvolver, RefusesUnusableKernelsAndCounts)
{
    const auto kernel = decayingKernel (300, 41);
    struct Case
    {
        const char* name;
        const float* taps;
        int length, blockSize;
    };
    const Case cases[] = {
        { "null kernel", nullptr, 300, 64 },
        { "length 0", kernel.data(), 0, 64 },
        { "negative length", kernel.data(), -5, 64 },
        { "block size 0", kernel.data(), 300, 0 },
        { "negative block size", kernel.data(), 300, -128 },
    };
    const auto input = tessivar::test::noise (256, 42);
    for (const auto& c : cases)
    {
        FFTConvolver convolver; // dirac, block size 64
        // A refused load must leave the earlier kernel and block size in use, which the
        // pass-through of the dirac kernel then confirms on real samples.
        EXPECT_FALSE (convolver.setKernelAndBlockSize (c.taps, c.length, c.blockSize, 0.0f)) << c.name;
        EXPECT_EQ (convolver.getKernelLength(), 64) << c.name;
        EXPECT_EQ (convolver.getBlockSize(), 64) << c.name;
        const auto output = convolveInCalls (convolver, input, { 64 });
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], input[i], 1e-6) << c.name;
    }

    FFTConvolver convolver;
    EXPECT_FALSE (convolver.replaceKernel (nullptr, 10));
    EXPECT_FALSE (convolver.replaceKernel (kernel.data(), 0));
    EXPECT_EQ (convolver.getKernelLength(), 64);

    // Counts of zero and below touch nothing.
    std::vector<float> output (8, 3.0f);
    convolver.process (input.data(), output.data(), 0);
    convolver.process (input.data(), output.data(), -4);
    EXPECT_EQ (output, std::vector<float> (8, 3.0f));
    EXPECT_EQ (convolver.getInputFill(), 0);
}

TEST (FFTConvolver, ProcessingAndResetAllocateNothing)
{
    const auto kernel = decayingKernel (2048, 51);
    auto buffer = tessivar::test::noise (4096, 52);
    for (int blockSize : { 1, 128, 512 })
    {
        FFTConvolver convolver;
        // Loading comes before the counting scope; only processing, reset and clearOverlap are
        // held to zero allocations.
        convolver.setKernelAndBlockSize (kernel.data(), 2048, blockSize, 1e-6f);
        tessivar::test::AllocationScope scope;
        for (int length : { 1, 7, 128, 513, 1000 })
            convolver.process (buffer.data(), buffer.data(), length);
        convolver.reset();
        convolver.clearOverlap();
        // Output starts 2000 samples after the input, so the two ranges of 300 do not overlap and
        // the separate-buffer path is exercised as well.
        convolver.process (buffer.data(), buffer.data() + 2000, 300);
        EXPECT_EQ (scope.count(), 0u) << "block size " << blockSize;
    }
}

} // namespace FFTConvolverTestFile
