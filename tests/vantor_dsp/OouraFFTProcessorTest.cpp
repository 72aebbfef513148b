/*
 * Checks OouraFFTProcessor's forward and inverse real transforms, in float and double, against the
 * DFT formula, numpy, closed-form signals and their own round trips. A spectrum of n samples has
 * n/2 + 1 bins, held either as n + 2 interleaved values or as separate real and imaginary arrays,
 * and the two layouts carry opposite imaginary signs. Seeded signals and tolerances scaled to the
 * spectrum's peak let the same helpers serve many lengths. Further tests cover the object's life:
 * resizing, refused lengths, freedom from allocation, and independence of one call from the next.
 */
#include "vantor_dsp/fft/OouraFFTProcessor.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace OouraFFTProcessorTestFile
{

using Vantor::OouraFFTProcessor;

namespace
{
// Both ends are included: 2 to 16 gives 2, 4, 8, 16. The start must be above zero, since doubling
// 0 never passes the upper bound and the loop would not end.
std::vector<unsigned long> powersOfTwo (unsigned long from, unsigned long to)
{
    std::vector<unsigned long> sizes;
    for (unsigned long n = from; n <= to; n *= 2)
        sizes.push_back (n);
    return sizes;
}

// The same seed gives the same signal on each run of a given build, so a failure can be reproduced
// from the length in the trace.
std::vector<double> randomSignal (std::size_t n, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = dist (engine);
    return x;
}

// X[k] = sum x[j] e^(-2 pi i j k / n), k = 0 .. n/2, by the definition.
std::vector<std::complex<double>> naiveDft (const std::vector<double>& x)
{
    const std::size_t n = x.size();
    std::vector<std::complex<double>> spectrum (n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        // Sums in long double and rounds once per bin at the end, so the reference adds as little
        // error of its own as the platform allows.
        long double re = 0, im = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            // Reducing j * k modulo n leaves the value of the exponential unchanged but keeps the
            // angle below one turn, where sine and cosine lose no precision to a large argument.
            // For n = 1024, j = 1023, k = 512 the product 523776 reduces to 512, which is exactly
            // half a turn.
            const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double> ((j * k) % n) /
                                      static_cast<long double> (n);
            re += x[j] * std::cos (angle);
            im -= x[j] * std::sin (angle);
        }
        spectrum[k] = { static_cast<double> (re), static_cast<double> (im) };
    }
    return spectrum;
}

// The largest bin magnitude, used to turn a relative tolerance into an absolute one; bins near
// zero would make a per-bin relative tolerance meaningless. An empty spectrum gives 0.
double peakMagnitude (const std::vector<std::complex<double>>& spectrum)
{
    double peak = 0;
    for (const auto& c : spectrum)
        peak = std::max (peak, std::abs (c));
    return peak;
}

template <typename Sample>
std::vector<Sample> convert (const std::vector<double>& x)
{
    return std::vector<Sample> (x.begin(), x.end());
}

// The double overloads equal the definition within 1e-9 of the peak; the float overloads within 1e-6
// (the reference is taken from the float-rounded input).
template <typename Sample>
void checkAgainstNaiveDft (double relativeTolerance)
{
    // The reference costs n * (n/2 + 1) sine and cosine pairs, already 525312 at n = 1024, so
    // longer lengths are left to the round-trip, sine and numpy tests.
    for (unsigned long n : powersOfTwo (2, 1024))
    {
        SCOPED_TRACE (n);
        const auto input = convert<Sample> (randomSignal (n, static_cast<unsigned> (n)));
        const auto expected = naiveDft (std::vector<double> (input.begin(), input.end()));
        const double tolerance = relativeTolerance * peakMagnitude (expected);

        OouraFFTProcessor fft (n);
        Vantor::BaseFFTProcessor& base = fft;

        // n/2 + 1 bins of two values make n + 2 slots. The filler 7 exposes a slot the transform
        // fails to write, notably the imaginary slots that must come out as exact zeros.
        std::vector<Sample> interleaved (n + 2, Sample (7));
        base.fft (input.data(), interleaved.data());
        std::vector<Sample> inPlace (input);
        // The in-place transform reads n samples but writes n + 2 values, so the vector has to
        // grow before the call.
        inPlace.resize (n + 2);
        base.fft (inPlace.data());
        std::vector<Sample> real (n / 2 + 1, Sample (7)), imaginary (n / 2 + 1, Sample (7));
        base.fft (input.data(), real.data(), imaginary.data());

        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            // Interleaved: the conjugate convention; split: the usual one.
            EXPECT_NEAR (interleaved[2 * k], expected[k].real(), tolerance) << "bin " << k;
            EXPECT_NEAR (interleaved[2 * k + 1], -expected[k].imag(), tolerance) << "bin " << k;
            EXPECT_NEAR (real[k], expected[k].real(), tolerance) << "bin " << k;
            EXPECT_NEAR (imaginary[k], expected[k].imag(), tolerance) << "bin " << k;
        }
        // DC and Nyquist of a real signal have no imaginary part. These slots must be exactly zero
        // rather than merely within tolerance.
        EXPECT_EQ (interleaved[1], Sample (0));
        EXPECT_EQ (interleaved[n + 1], Sample (0));
        EXPECT_EQ (imaginary[0], Sample (0));
        EXPECT_EQ (imaginary[n / 2], Sample (0));
        // Exact comparison: working in place must give the very same values as writing to a
        // separate array.
        EXPECT_EQ (inPlace, interleaved);
    }
}

// Output is compared with the input directly, so the inverse must already include the 1/n scaling.
// A failed ASSERT leaves only this helper, and the caller's loop goes on to the next length.
template <typename Sample>
void checkRoundTrips (unsigned long n)
{
    SCOPED_TRACE (n);
    const auto input = convert<Sample> (randomSignal (n, 99));
    const double tolerance = std::is_same_v<Sample, double> ? 1e-12 : 1e-5;
    OouraFFTProcessor fft (n);

    std::vector<Sample> spectrum (n + 2), output (n, Sample (0));
    fft.fft (input.data(), spectrum.data());
    if constexpr (std::is_same_v<Sample, float>)
    {
        fft.ifft (output.data(), spectrum.data());
    }
    else
    {
        // The double interleaved inverse runs in place only.
        fft.ifft (spectrum.data());
        // The in-place inverse leaves its n samples at the front of the n + 2 slots; the last two
        // are not part of the signal.
        std::copy (spectrum.begin(), spectrum.begin() + static_cast<long> (n), output.begin());
    }
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR (output[i], input[i], tolerance) << "interleaved, sample " << i;

    std::vector<Sample> real (n / 2 + 1), imaginary (n / 2 + 1);
    fft.fft (input.data(), real.data(), imaginary.data());
    // Without this reset, a split inverse that wrote nothing would still pass on the samples left
    // by the interleaved one.
    std::fill (output.begin(), output.end(), Sample (0));
    fft.ifft (output.data(), real.data(), imaginary.data());
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR (output[i], input[i], tolerance) << "split, sample " << i;
}
} // namespace

TEST (OouraFFTProcessor, DoubleOverloadsEqualTheDefinition)
{
    checkAgainstNaiveDft<double> (1e-9);
}

TEST (OouraFFTProcessor, FloatOverloadsEqualTheDefinition)
{
    checkAgainstNaiveDft<float> (1e-6);
}

// Only x[0] is non-zero and its factor is 1 in every bin, so each bin is exactly 1 + 0i and
// equality needs no tolerance.
TEST (OouraFFTProcessor, ImpulseOfLengthEightIsFlat)
{
    OouraFFTProcessor fft (8);
    const float impulse[8] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    float spectrum[10];
    std::fill (std::begin (spectrum), std::end (spectrum), 5.0f);
    fft.fft (impulse, spectrum);
    const float expected[10] = { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (spectrum[i], expected[i]) << "slot " << i;

    // The two 9s sit in the slots beyond the eight samples; they must be replaced by the Nyquist
    // bin's 1 and 0.
    double inPlace[10] = { 1, 0, 0, 0, 0, 0, 0, 0, 9, 9 };
    fft.fft (inPlace);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (inPlace[i], expected[i]) << "slot " << i;
}

// A sine exactly on a bin transforms to -i * n/2 there, so the split layout shows -n/2 and the
// interleaved one +n/2. Lengths start at 4 because n = 2 has only DC and Nyquist, where a sine has
// no such bin.
TEST (OouraFFTProcessor, SineSignsDifferBetweenTheLayouts)
{
    for (unsigned long n : powersOfTwo (4, 65536))
    {
        SCOPED_TRACE (n);
        // Keeps the bin strictly between DC and Nyquist: n = 4 and n = 8 both give 1, n = 16 gives
        // 3.
        const unsigned long bin = n / 4 > 1 ? n / 4 - 1 : 1;
        std::vector<double> sine (n);
        for (unsigned long j = 0; j < n; ++j)
            sine[j] = std::sin (2.0 * std::numbers::pi * static_cast<double> ((bin * j) % n) / static_cast<double> (n));

        OouraFFTProcessor fft (n);
        std::vector<double> real (n / 2 + 1), imaginary (n / 2 + 1), interleaved (n + 2);
        fft.fft (sine.data(), real.data(), imaginary.data());
        fft.fft (sine.data(), interleaved.data());

        const double half = static_cast<double> (n) / 2.0;
        EXPECT_NEAR (imaginary[bin], -half, 1e-9 * half);
        EXPECT_NEAR (interleaved[2 * bin + 1], half, 1e-9 * half);
        EXPECT_NEAR (real[bin], 0.0, 1e-9 * half);
    }
}

TEST (OouraFFTProcessor, ForwardThenInverseReturnsTheInputForEveryLength)
{
    for (unsigned long n : powersOfTwo (2, 65536))
    {
        checkRoundTrips<double> (n);
        checkRoundTrips<float> (n);
    }
}

TEST (OouraFFTProcessor, InPlaceInverseIgnoresTheZeroSlots)
{
    const unsigned long n = 16;
    const auto input = randomSignal (n, 5);
    OouraFFTProcessor fft (n);

    std::vector<double> spectrum (n + 2);
    fft.fft (input.data(), spectrum.data());
    spectrum[1] = 123.0;     // ignored
    spectrum[n + 1] = -55.0; // ignored
    // Copied after the two slots are overwritten, so the float inverse meets the same stray
    // values, and before the double inverse replaces the spectrum with samples.
    std::vector<float> spectrumFloat (spectrum.begin(), spectrum.end());

    fft.ifft (spectrum.data());
    fft.ifft (spectrumFloat.data());
    for (std::size_t i = 0; i < n; ++i)
    {
        EXPECT_NEAR (spectrum[i], input[i], 1e-12);
        EXPECT_NEAR (spectrumFloat[i], input[i], 1e-5);
    }

    // The split inverse ignores the imaginary parts of DC and Nyquist the same way.
    std::vector<double> real (n / 2 + 1), imaginary (n / 2 + 1), output (n);
    fft.fft (input.data(), real.data(), imaginary.data());
    imaginary[0] = 4.0;
    imaginary[n / 2] = -4.0;
    fft.ifft (output.data(), real.data(), imaginary.data());
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR (output[i], input[i], 1e-12);
}

TEST (OouraFFTProcessor, ReinitialisingKeepsOrRebuildsTheTables)
{
    OouraFFTProcessor fft (64);
    {
        // Asking for the current length again must keep the existing buffers, hence no allocation
        // at all.
        tessivar::test::AllocationScope scope;
        fft.initialize (64);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (fft.getSize(), 64u);

    {
        tessivar::test::AllocationScope scope;
        fft.initialize (16);
        // An allocation is demanded only when countsMalloc() is true; the 16-sample transform
        // below checks the rebuilt tables either way.
        if (tessivar::test::countsMalloc())
        {
            EXPECT_GT (scope.count(), 0u); // the buffers were rebuilt
        }
    }
    EXPECT_EQ (fft.getSize(), 16u);
    const auto input = randomSignal (16, 3);
    const auto expected = naiveDft (input);
    std::vector<double> spectrum (18, 0.0);
    fft.fft (input.data(), spectrum.data());
    for (std::size_t k = 0; k <= 8; ++k)
        EXPECT_NEAR (spectrum[2 * k], expected[k].real(), 1e-12);
}

TEST (OouraFFTProcessor, UnsupportedLengthsLeaveTheObjectUnsized)
{
    // Covers lengths below 2, lengths that are not powers of two, both neighbours of 65536, and a
    // power of two above it. The last value would wrap round to 1 if n + 2 were computed from it.
    const unsigned long refused[] = { 0,    1,     3,     6,      12,
                                      1000, 65535, 65537, 131072, std::numeric_limits<unsigned long>::max() };
    for (unsigned long n : refused)
    {
        SCOPED_TRACE (n);
        // Starting from a usable length shows that a refused one discards the old size instead of
        // keeping it. The arrays hold 64 + 2 values, so a transform still running at length 64
        // would stay in bounds and show up as changed contents.
        OouraFFTProcessor fft (64);
        fft.initialize (n);
        EXPECT_EQ (fft.getSize(), 0u);

        // Every transform of an unsized object leaves the arrays alone.
        std::vector<float> a (66, 3.0f), b (66, 4.0f), c (66, 5.0f);
        std::vector<double> d (66, 3.0), e (66, 4.0), f (66, 5.0);
        fft.fft (a.data());
        fft.fft (a.data(), b.data());
        fft.fft (a.data(), b.data(), c.data());
        fft.ifft (a.data(), b.data(), c.data());
        fft.ifft (a.data());
        fft.ifft (a.data(), b.data());
        fft.fft (d.data());
        fft.fft (d.data(), e.data());
        fft.fft (d.data(), e.data(), f.data());
        fft.ifft (d.data(), e.data(), f.data());
        fft.ifft (d.data());
        EXPECT_EQ (a, std::vector<float> (66, 3.0f));
        EXPECT_EQ (b, std::vector<float> (66, 4.0f));
        EXPECT_EQ (c, std::vector<float> (66, 5.0f));
        EXPECT_EQ (d, std::vector<double> (66, 3.0));
        EXPECT_EQ (e, std::vector<double> (66, 4.0));
        EXPECT_EQ (f, std::vector<double> (66, 5.0));
    }
    OouraFFTProcessor unsized;
    EXPECT_EQ (unsized.getSize(), 0u);
}

TEST (OouraFFTProcessor, TransformsAllocateNothing)
{
    for (unsigned long n : powersOfTwo (2, 65536))
    {
        SCOPED_TRACE (n);
        OouraFFTProcessor fft (n);
        std::vector<float> f1 (n + 2, 0.25f), f2 (n + 2), f3 (n / 2 + 1), f4 (n / 2 + 1);
        std::vector<double> d1 (n + 2, 0.5), d2 (n + 2), d3 (n / 2 + 1), d4 (n / 2 + 1);

        // Opened after the processor and vectors are built, so only the transforms and the
        // repeated initialize are counted.
        tessivar::test::AllocationScope scope;
        fft.fft (f1.data(), f2.data());
        fft.fft (f1.data());
        fft.fft (f1.data(), f3.data(), f4.data());
        fft.ifft (f2.data(), f3.data(), f4.data());
        fft.ifft (f2.data(), f1.data());
        fft.ifft (f1.data());
        fft.fft (d1.data(), d2.data());
        fft.fft (d1.data());
        fft.fft (d1.data(), d3.data(), d4.data());
        fft.ifft (d2.data(), d3.data(), d4.data());
        fft.ifft (d1.data());
        fft.initialize (n);
        EXPECT_EQ (scope.count(), 0u);
    }
}

TEST (OouraFFTProcessor, NaNInputStaysInsideTheBuffers)
{
    OouraFFTProcessor fft (32);
    std::vector<double> input (32, 0.0), spectrum (34, 0.0);
    input[3] = std::numeric_limits<double>::quiet_NaN();
    fft.fft (input.data(), spectrum.data());
    fft.ifft (spectrum.data());
    // Every bin sums over all samples, so one NaN input spreads through the spectrum and back into
    // the inverse's output.
    EXPECT_TRUE (std::isnan (spectrum[3]));

    // A clean transform afterwards is unaffected: the object keeps no state between calls.
    input[3] = 0.0;
    input[0] = 1.0;
    // The spectrum array still holds NaNs from the previous pass, so the exact 1.0 of an impulse
    // also proves that each real slot is overwritten.
    fft.fft (input.data(), spectrum.data());
    for (std::size_t k = 0; k <= 16; ++k)
        EXPECT_EQ (spectrum[2 * k], 1.0);
}

// numpy.fft.rfft is an independent implementation; its result is in the usual sign convention.
TEST (OouraFFTProcessor, AgreesWithNumpyRfft)
{
    // Reaches 16384 samples, beyond the lengths compared with the direct sum. The signal goes to
    // the script as text, and the script answers with one real and imaginary pair per bin.
    tessivar::test::TemporaryFolder folder;
    for (unsigned long n : { 2ul, 64ul, 1024ul, 16384ul })
    {
        SCOPED_TRACE (n);
        const auto input = randomSignal (n, 11 + static_cast<unsigned> (n));
        const std::string inputPath = folder.file ("signal.txt");
        {
            // The inner scope closes the stream, so the file is complete on disk before the
            // command reads it.
            std::ofstream out (inputPath);
            // Seventeen significant digits restore each double exactly, so both sides transform
            // the same input.
            out.precision (17);
            for (double v : input)
                out << v << "\n";
        }

        const auto result = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" +
                                                        std::string (TESSIVAR_TEST_DATA_DIR) + "/rfft_reference.py' '" +
                                                        inputPath + "'");
        ASSERT_EQ (result.exitCode, 0) << result.output;

        std::istringstream lines (result.output);
        std::vector<std::complex<double>> expected;
        double re = 0, im = 0;
        while (lines >> re >> im)
            expected.emplace_back (re, im);
        // Reading stops at the first text that is not a number, which would leave too few bins.
        // The test has to end here in that case, as the loop below indexes expected up to n/2.
        ASSERT_EQ (expected.size(), n / 2 + 1);

        OouraFFTProcessor fft (n);
        std::vector<double> interleaved (n + 2), real (n / 2 + 1), imaginary (n / 2 + 1);
        fft.fft (input.data(), interleaved.data());
        fft.fft (input.data(), real.data(), imaginary.data());
        const double tolerance = 1e-9 * peakMagnitude (expected);
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR (real[k], expected[k].real(), tolerance) << "bin " << k;
            ASSERT_NEAR (imaginary[k], expected[k].imag(), tolerance) << "bin " << k;
            ASSERT_NEAR (interleaved[2 * k], expected[k].real(), tolerance) << "bin " << k;
            ASSERT_NEAR (interleaved[2 * k + 1], -expected[k].imag(), tolerance) << "bin " << k;
        }
    }
}

} // namespace OouraFFTProcessorTestFile
