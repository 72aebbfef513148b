/*
 * Drives an oversampling wrapper with known signals and checks what comes out and what its hosted
 * processors see. A signal enters at the base rate, is raised through up to three 2x stages,
 * passes a hosted processor at the higher rate and is brought back down. The helpers build a
 * wrapper around simple hosted processors, run signals through it in chosen call sizes and measure
 * the result. Filter memories carry over from call to call, so the tests that compare output start
 * from a fresh or reset wrapper. A block size has to be set before anything can be oversampled.
 */
#include "vantor_dsp/oversampling/PolyphaseIIROversamplerWrapper.h"

#include "AllocationCounter.h"

#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PolyphaseIIROversamplerWrapperTestFile
{

using Prototype = Vantor::PolyphaseIIRPrototype<double>;
using Wrapper = Vantor::PolyphaseIIROversamplerWrapper<double>;

namespace
{
/** A hosted processor: gain * x or (gain * x)^3, optionally recording what it is fed (into storage
    reserved beforehand), with a settable latency. */
class InnerProcessor : public Vantor::SpecializedAudioProcessor<double>
{
public:
    enum Kind
    {
        identity,
        cube
    };

    // The rate given to the base class is just a start value: the wrapper replaces it when the
    // processor is added, which the tests read back.
    explicit InnerProcessor (Kind k = identity, double g = 1.0)
        : Vantor::SpecializedAudioProcessor<double> (1, 1, 44100.0f), kind (k), gain (g)
    {
    }

    // Counted in samples at the rate this processor runs at, so the wrapper has to divide it by
    // the factor to report it at the base rate.
    float onLatencyRequested() const override { return latency; }
    void onMemoryReset() override { ++resets; }

    // The cube makes the hosted step nonlinear, so its output depends on the exact samples it is
    // fed and not just on their sum.
    Kind kind;
    double gain;
    float latency = 0.0f;
    int resets = 0;
    // A running maximum that does not fall by itself; a test clears it before each measurement.
    int largestCall = 0;
    std::vector<double> recorded;
    bool recording = false;

protected:
    void onProcessMono (double* input, double* output, int numSamples) override
    {
        largestCall = std::max (largestCall, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            // Once the reserved storage is full, further samples are dropped, so push_back does
            // not reallocate while audio is processed.
            if (recording && recorded.size() < recorded.capacity())
                recorded.push_back (input[i]);
            // The gain is applied before the cube, so a gain of 2 turns 3 into 216. The input
            // sample is read before the output is written, which lets both pointers name the same
            // buffer.
            const double x = gain * input[i];
            output[i] = kind == cube ? x * x * x : x;
        }
    }
};

// The processors are added first, so the later block size and factor changes have to reach
// processors that are already hosted. Two are hosted by default, one for each channel of a stereo
// call. The helper keeps no pointers to them; tests get at them through hosted().
std::unique_ptr<Wrapper> makeWrapper (float rate, int blockSize, int factor, int numHosted = 2,
                                      InnerProcessor::Kind kind = InnerProcessor::identity)
{
    auto wrapper = std::make_unique<Wrapper> (Prototype::amplifierChainStages(), rate);
    for (int i = 0; i < numHosted; ++i)
        wrapper->addHostedProcessor (new InnerProcessor (kind));
    wrapper->setBlockSize (blockSize);
    wrapper->setOversamplingFactor (factor);
    return wrapper;
}

// The cast is unchecked. It holds because each processor added in these tests is an
// InnerProcessor, and the index must name one that was added, since the result is dereferenced.
InnerProcessor& hosted (Wrapper& wrapper, int index)
{
    return *static_cast<InnerProcessor*> (wrapper.getHostedProcessor (index));
}

// The values are drawn in single precision and then widened, so each double holds a number that a
// float can represent.
std::vector<double> noise (size_t count, unsigned seed)
{
    const std::vector<float> values = tessivar::test::noise (static_cast<std::size_t> (count), seed);
    return { values.begin(), values.end() };
}

// The phase starts at 0 and is computed from the sample index, not accumulated, so rounding errors
// do not build up over long signals.
std::vector<double> sine (size_t count, double hz, double rate, double amplitude)
{
    std::vector<double> values (count);
    for (size_t i = 0; i < count; ++i)
        values[i] = amplitude * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / rate);
    return values;
}

// Mono processing in calls of the given sizes, cycled.
std::vector<double> runMono (Wrapper& wrapper, std::vector<double> signal, const std::vector<int>& calls)
{
    size_t position = 0;
    for (size_t call = 0; position < signal.size(); ++call)
    {
        // The last call is cut to what is left. With sizes 1, 17, 512, 3 and 3000 samples, five
        // rounds cover 2665, then 1 and 17 follow, and the next call gets 317 instead of 512.
        // Sizes must be positive, or the loop would not advance.
        const int size = std::min (calls[call % calls.size()], static_cast<int> (signal.size() - position));
        wrapper.processMono (signal.data() + position, signal.data() + position, size);
        position += static_cast<size_t> (size);
    }
    return signal;
}

// Works in place on both vectors. The length is taken from the left one, so the right one must be
// at least as long.
void runStereo (Wrapper& wrapper, std::vector<double>& left, std::vector<double>& right, const std::vector<int>& calls)
{
    size_t position = 0;
    for (size_t call = 0; position < left.size(); ++call)
    {
        const int size = std::min (calls[call % calls.size()], static_cast<int> (left.size() - position));
        wrapper.processStereo (left.data() + position, right.data() + position, left.data() + position,
                               right.data() + position, size);
        position += static_cast<size_t> (size);
    }
}

// Blackman-Harris (four-term, periodic) windowed magnitude at a whole bin of the last n samples.
double windowedMagnitude (const std::vector<double>& x, size_t n, long bin)
{
    // x must hold at least n samples, because the unsigned subtraction would wrap otherwise.
    // Measuring the tail leaves out the time in which the filters settle.
    const size_t start = x.size() - n;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (n);
        // At t = 0 the four terms add up to 0.00006, so the ends of the segment are faded almost
        // to nothing and what is not periodic in n leaks little into distant bins.
        const double window =
            0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        const double angle = 2.0 * std::numbers::pi *
                             static_cast<double> ((bin * static_cast<long> (i)) % static_cast<long> (n)) /
                             static_cast<double> (n);
        re += window * x[start + i] * std::cos (angle);
        im -= window * x[start + i] * std::sin (angle);
    }
    // The sum is not scaled by n or by the window's gain, so it has meaning as a ratio between two
    // bins of the same length.
    return std::hypot (re, im);
}
} // namespace

// Each further stage adds less delay when counted at the base rate: 5.242 samples for the first,
// then 1.617, then 0.496.
TEST (PolyphaseIIROversamplerWrapper, ReportedLatencyPerFactor)
{
    auto wrapper = makeWrapper (48000.0f, 256, 8);
    EXPECT_EQ (wrapper->getNumStages(), 3);
    EXPECT_EQ (wrapper->getMaximumFactor(), 8);

    struct Case
    {
        int factor;
        float latency;
    };
    for (const Case c : { Case{ 1, 0.0f }, Case{ 2, 5.242f }, Case{ 4, 6.859f }, Case{ 8, 7.355f } })
    {
        wrapper->setOversamplingFactor (c.factor);
        EXPECT_NEAR (wrapper->getLatency(), c.latency, 5e-4) << c.factor;

        // A hosted latency of 8 oversampled samples adds 8 / factor base-rate samples.
        hosted (*wrapper, 0).latency = 8.0f;
        // Holds the filters' delay plus the hosted one. The hosted latency is then set back to 0,
        // so the difference below leaves the hosted share alone: 8 / 4 = 2 samples at factor 4.
        // Processor 1 keeps a latency of 0 throughout.
        const float expected = wrapper->onLatencyRequested();
        hosted (*wrapper, 0).latency = 0.0f;
        EXPECT_NEAR (expected - wrapper->getLatency(), 8.0f / static_cast<float> (c.factor), 2e-6) << c.factor;
    }
}

TEST (PolyphaseIIROversamplerWrapper, FactorsAreRaisedToPowersOfTwoAndCapped)
{
    auto wrapper = makeWrapper (32000.0f, 100, 8);
    struct Case
    {
        int requested, effective;
    };
    // Requests below 1 become 1, others go up to the next power of two, and three stages cap the
    // result at 2 * 2 * 2 = 8. The row with 1 << 30 checks that a huge request ends at the cap
    // too.
    const Case cases[] = { { -3, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 4 },
                           { 5, 8 },  { 6, 8 }, { 7, 8 }, { 8, 8 }, { 9, 8 }, { 1 << 30, 8 } };
    for (const Case c : cases)
    {
        wrapper->setOversamplingFactor (c.requested);
        EXPECT_EQ (wrapper->getOversamplingFactor(), c.effective) << c.requested;
        for (int i = 0; i < 2; ++i)
        {
            // 32000 times a power of two is exact in single precision, so the rates can be
            // compared without a tolerance.
            EXPECT_EQ (hosted (*wrapper, i).getSampleRate(), 32000.0f * static_cast<float> (c.effective));
            EXPECT_EQ (hosted (*wrapper, i).getBlockSize(), 100 * c.effective);
        }
    }

    // Without stages the only factor is 1, and hosted processor 0 runs at the base rate.
    Wrapper plain (Vantor::Array<Prototype>(), 44100.0f);
    EXPECT_EQ (plain.getMaximumFactor(), 1);
    EXPECT_EQ (plain.getOversamplingFactor(), 1);
    plain.setOversamplingFactor (4);
    EXPECT_EQ (plain.getOversamplingFactor(), 1);
    plain.addHostedProcessor (new InnerProcessor (InnerProcessor::identity, 2.0));
    double x[3] = { 1.0, -2.0, 3.0 };
    // No block size was set, yet the signal gets through: at factor 1 no upsampled buffers are
    // needed. The same omission at a higher factor gives silence, as a later test shows.
    plain.processMono (x, x, 3);
    EXPECT_EQ (std::vector<double> (x, x + 3), (std::vector<double>{ 2.0, -4.0, 6.0 }));
}

TEST (PolyphaseIIROversamplerWrapper, RateAndBlockSizeReachTheHostedProcessors)
{
    Wrapper wrapper (Prototype::amplifierChainStages(), 44100.0f);
    // A new wrapper starts at its highest factor, so the hosted processor sees 8 * 44100 = 352800
    // Hz as soon as it is added.
    EXPECT_EQ (wrapper.getOversamplingFactor(), 8);
    EXPECT_EQ (wrapper.getBufferCapacity(), 0);
    wrapper.addHostedProcessor (new InnerProcessor());
    EXPECT_EQ (hosted (wrapper, 0).getSampleRate(), 352800.0f);
    EXPECT_EQ (hosted (wrapper, 0).getBlockSize(), 0);

    wrapper.setBlockSize (64);
    // The capacity is counted in base-rate samples: 64 here, while the hosted processor is told 64
    // * 8 = 512.
    EXPECT_EQ (wrapper.getBufferCapacity(), 64);
    EXPECT_EQ (hosted (wrapper, 0).getBlockSize(), 512);
    wrapper.setSampleRate (48000.0f);
    EXPECT_EQ (hosted (wrapper, 0).getSampleRate(), 384000.0f);
    wrapper.setBpm (97.0f);
    EXPECT_EQ (hosted (wrapper, 0).getBpm(), 97.0f);
    wrapper.resetMemory();
    // The counter runs from construction, so a value of 1 also shows that the rate, block size and
    // tempo changes above did not reset the hosted processor.
    EXPECT_EQ (hosted (wrapper, 0).resets, 1);

    // A hosted processor added later gets the oversampled rate and block size at once.
    wrapper.addHostedProcessor (new InnerProcessor());
    EXPECT_EQ (hosted (wrapper, 1).getSampleRate(), 384000.0f);
    EXPECT_EQ (hosted (wrapper, 1).getBlockSize(), 512);
}

TEST (PolyphaseIIROversamplerWrapper, SameFactorKeepsMemoriesNewFactorClearsThem)
{
    // Factor 4 uses stages 0 and 1 and leaves stage 2 idle, which is why two memories are recorded
    // below.
    auto wrapper = makeWrapper (44100.0f, 128, 4);
    std::vector<double> left = noise (300, 5), right = noise (300, 6);
    runStereo (*wrapper, left, right, { 128 });

    // Collects the input and output memories of a stage's upsampler and downsampler for both
    // channels, two values of each kind per coefficient. The casts to the shared base type let one
    // loop read both resamplers.
    auto memoryOf = [&wrapper] (int stage)
    {
        std::vector<double> values;
        for (const Vantor::PolyphaseIIR2XResampler<double>* r :
             { static_cast<const Vantor::PolyphaseIIR2XResampler<double>*> (&wrapper->getUpsampler (stage)),
               static_cast<const Vantor::PolyphaseIIR2XResampler<double>*> (&wrapper->getDownsampler (stage)) })
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 2 * r->getNumCoefficients(); ++i)
                {
                    values.push_back (r->getXMemory (channel)[i]);
                    values.push_back (r->getYMemory (channel)[i]);
                }
        return values;
    };
    const std::vector<double> before[2] = { memoryOf (0), memoryOf (1) };
    // Guards the comparisons below: if the memories were still all zero, a wrapper that cleared
    // them would pass unnoticed.
    EXPECT_NE (before[0], std::vector<double> (before[0].size(), 0.0));
    EXPECT_NE (before[1], std::vector<double> (before[1].size(), 0.0));

    wrapper->setOversamplingFactor (4);
    wrapper->setOversamplingFactor (3); // raised to 4: still the same factor
    EXPECT_EQ (memoryOf (0), before[0]);
    EXPECT_EQ (memoryOf (1), before[1]);

    wrapper->setOversamplingFactor (2);
    // All three stages are checked, since a change of factor has to clear the stages that the new
    // factor does not use as well.
    for (int stage = 0; stage < 3; ++stage)
    {
        const std::vector<double> after = memoryOf (stage);
        EXPECT_EQ (after, std::vector<double> (after.size(), 0.0)) << stage;
    }
}

TEST (PolyphaseIIROversamplerWrapper, BuffersOnlyGrow)
{
    auto wrapper = makeWrapper (44100.0f, 256, 8);
    const double* buffers[4];
    for (int stage = 0; stage < 3; ++stage)
        EXPECT_NE (wrapper->getUpsampledBuffer (stage, 1), nullptr);
    // The addresses are kept for later: an unchanged address after a smaller request shows that
    // the buffer was not replaced.
    buffers[0] = wrapper->getUpsampledBuffer (2, 0);
    buffers[1] = wrapper->getInnerOutputBuffer (2, 1);

    wrapper->ensureTempBuffersSize (100);
    wrapper->setBlockSize (32);
    EXPECT_EQ (wrapper->getBufferCapacity(), 256);
    EXPECT_EQ (wrapper->getUpsampledBuffer (2, 0), buffers[0]);
    EXPECT_EQ (wrapper->getInnerOutputBuffer (2, 1), buffers[1]);
    // This 256 is the new block size times the factor, 32 * 8, and not the old block size. The
    // hosted block size follows each change downwards while the buffer capacity stays.
    EXPECT_EQ (hosted (*wrapper, 0).getBlockSize(), 256);

    wrapper->setBlockSize (1000);
    EXPECT_EQ (wrapper->getBufferCapacity(), 1000);
    EXPECT_EQ (hosted (*wrapper, 0).getBlockSize(), 8000);

    // Calls longer than the block size reach the hosted processors in pieces of their own block size.
    wrapper->setBlockSize (32);
    EXPECT_EQ (wrapper->getBufferCapacity(), 1000);
    // The buffers could take all 500 samples at once, but the split follows the block size of 32:
    // pieces of 32 samples at factor 1 and of 256 at factor 8.
    for (const int factor : { 1, 8 })
    {
        wrapper->setOversamplingFactor (factor);
        hosted (*wrapper, 0).largestCall = 0;
        runMono (*wrapper, std::vector<double> (500, 0.1), { 500 });
        EXPECT_EQ (hosted (*wrapper, 0).largestCall, 32 * factor);
    }
}

// A constant input must come back at the same level, so the gains of the upsamplers and
// downsamplers have to cancel. Just the last 100 of 20000 samples are checked, after the filters
// have settled.
TEST (PolyphaseIIROversamplerWrapper, DCGainIsOneAtEveryFactor)
{
    for (const int factor : { 1, 2, 4, 8 })
    {
        auto wrapper = makeWrapper (44100.0f, 512, factor);
        const std::vector<double> out = runMono (*wrapper, std::vector<double> (20000, 1.0), { 512 });
        for (size_t i = out.size() - 100; i < out.size(); ++i)
            ASSERT_NEAR (out[i], 1.0, 1e-9) << factor;
    }
}

TEST (PolyphaseIIROversamplerWrapper, MeasuredPhaseDelayEqualsTheReportedLatency)
{
    const double rate = 48000.0, hz = 100.0;
    const double omega = 2.0 * std::numbers::pi * hz / rate;
    // One period of 100 Hz is 480 samples at 48 kHz, so the measured stretch is 48 whole periods.
    // Over whole periods the sine and cosine sums do not mix.
    const size_t settle = 9600, periods = 48, length = periods * 480;
    for (const int factor : { 1, 2, 4, 8 })
    {
        auto wrapper = makeWrapper (static_cast<float> (rate), 512, factor);
        const std::vector<double> out = runMono (*wrapper, sine (settle + length, hz, rate, 0.5), { 512 });
        double re = 0.0, im = 0.0;
        for (size_t i = settle; i < settle + length; ++i)
        {
            re += out[i] * std::sin (omega * static_cast<double> (i));
            im += out[i] * std::cos (omega * static_cast<double> (i));
        }
        // For an output sin (omega * i - phi), re is proportional to cos (phi) and im to -sin
        // (phi), so atan2 (-im, re) gives phi, and dividing by omega turns it into samples. A
        // delay of 7.355 samples is a phase of about 0.096 radians, far from the wrap at pi.
        const double delay = std::atan2 (-im, re) / omega;
        EXPECT_NEAR (delay, wrapper->getLatency(), 0.01) << factor;
    }
}

TEST (PolyphaseIIROversamplerWrapper, ImageOfATonePresentedToTheHostedProcessorIsFarDown)
{
    // 1 kHz at 48 kHz, upsampled to 96 kHz: its image lies at 47 kHz.
    auto wrapper = makeWrapper (48000.0f, 480, 2, 1);
    InnerProcessor& inner = hosted (*wrapper, 0);
    const size_t settle = 4800, length = 48000;
    // Factor 2 hands the hosted processor two samples for each input sample. The storage must be
    // reserved before processing, as recording stops at the capacity.
    inner.recorded.reserve (2 * (settle + length));
    inner.recording = true;
    runMono (*wrapper, sine (settle + length, 1000.0, 48000.0, 1.0), { 480 });
    ASSERT_EQ (inner.recorded.size(), 2 * (settle + length));

    // The last 96000 samples are one second at 96 kHz, so a bin number equals its frequency in Hz.
    const double tone = windowedMagnitude (inner.recorded, 96000, 1000);
    const double image = windowedMagnitude (inner.recorded, 96000, 47000);
    // The window's gain cancels in the ratio. 130 dB means the tone is more than three million
    // times as large as its image.
    EXPECT_GT (20.0 * std::log10 (tone / image), 130.0);
}

TEST (PolyphaseIIROversamplerWrapper, BlockSizesDoNotChangeTheOutput)
{
    const std::vector<double> left = noise (3000, 7), right = noise (3000, 8);
    for (const int factor : { 1, 2, 4, 8 })
    {
        SCOPED_TRACE (factor);
        // The outputs are compared for exact equality, so splitting a signal into calls must not
        // change even the rounding. The nonlinear hosted step also brings out any change in the
        // samples it receives.
        auto reference = makeWrapper (44100.0f, 512, factor, 2, InnerProcessor::cube);
        const std::vector<double> mono = runMono (*reference, left, { 512 });
        // The reference for the right channel is a mono run, which uses the first hosted
        // processor. Stereo sends the right channel through the second one and must still give the
        // same numbers.
        auto rightOnly = makeWrapper (44100.0f, 512, factor, 2, InnerProcessor::cube);
        const std::vector<double> monoRight = runMono (*rightOnly, right, { 512 });

        for (const std::vector<int>& calls : { std::vector<int>{ 1 }, std::vector<int>{ 17 }, std::vector<int>{ 512 },
                                               std::vector<int>{ 1, 17, 512, 3 } })
        {
            auto wrapper = makeWrapper (44100.0f, 512, factor, 2, InnerProcessor::cube);
            EXPECT_EQ (runMono (*wrapper, left, calls), mono);

            // Stereo: the left channel equals mono processing, the right one runs on its own memories.
            auto stereo = makeWrapper (44100.0f, 512, factor, 2, InnerProcessor::cube);
            std::vector<double> l = left, r = right;
            runStereo (*stereo, l, r, calls);
            EXPECT_EQ (l, mono);
            EXPECT_EQ (r, monoRight);
        }

        // A call longer than the buffers runs in chunks of their capacity.
        auto small = makeWrapper (44100.0f, 64, factor, 2, InnerProcessor::cube);
        // 3000 samples in buffers of 64 make 46 full chunks and a last one of 56.
        EXPECT_EQ (runMono (*small, left, { 3000 }), mono);
    }
}

// Both channels get the same input, so the different gains tell which processor ran where: 0.25 on
// the left and 3 * 0.25 = 0.75 on the right.
TEST (PolyphaseIIROversamplerWrapper, StereoUsesOneHostedProcessorPerChannel)
{
    for (const int factor : { 1, 4 })
    {
        auto wrapper = makeWrapper (44100.0f, 64, factor, 0);
        wrapper->addHostedProcessor (new InnerProcessor (InnerProcessor::identity, 1.0));
        wrapper->addHostedProcessor (new InnerProcessor (InnerProcessor::identity, 3.0));
        std::vector<double> left (4000, 0.25), right (4000, 0.25);
        runStereo (*wrapper, left, right, { 64 });
        EXPECT_NEAR (left.back(), 0.25, 1e-9) << factor;
        EXPECT_NEAR (right.back(), 0.75, 1e-9) << factor;
    }
}

TEST (PolyphaseIIROversamplerWrapper, MissingHostedProcessorsAndUnsizedBuffersGiveSilence)
{
    for (const int factor : { 1, 2, 8 })
    {
        // Processing is in place, so the zeros show that the wrapper overwrites the buffer;
        // leaving it alone would let the 0.5 through.
        auto none = makeWrapper (44100.0f, 64, factor, 0);
        EXPECT_EQ (runMono (*none, std::vector<double> (200, 0.5), { 64 }), std::vector<double> (200, 0.0));

        // With one processor hosted, the left channel still runs and just the right one falls
        // silent.
        auto one = makeWrapper (44100.0f, 64, factor, 1);
        std::vector<double> left (200, 0.5), right (200, 0.5);
        runStereo (*one, left, right, { 64 });
        EXPECT_EQ (right, std::vector<double> (200, 0.0)) << factor;
        EXPECT_NE (left, std::vector<double> (200, 0.0)) << factor;
    }

    // No block size yet: no buffers to oversample in.
    Wrapper unsized (Prototype::amplifierChainStages(), 44100.0f);
    unsized.addHostedProcessor (new InnerProcessor());
    std::vector<double> x (10, 1.0);
    // This wrapper is still at its starting factor of 8, where the missing buffers matter even
    // though a processor is hosted.
    unsized.processMono (x.data(), x.data(), 10);
    EXPECT_EQ (x, std::vector<double> (10, 0.0));
}

TEST (PolyphaseIIROversamplerWrapper, NaNPropagatesUntilResetMemory)
{
    for (const int factor : { 1, 2, 8 })
    {
        SCOPED_TRACE (factor);
        auto wrapper = makeWrapper (44100.0f, 128, factor);
        std::vector<double> burst = noise (128, 9);
        burst[40] = std::numeric_limits<double>::quiet_NaN();
        runMono (*wrapper, burst, { 128 });
        // The second block holds no NaN itself, so one at its end must come from the filters,
        // which feed their own output back. At factor 1 no filter runs, hence the condition below.
        const std::vector<double> after = runMono (*wrapper, noise (128, 10), { 128 });
        if (factor > 1)
        {
            EXPECT_TRUE (std::isnan (after.back()));
        }

        wrapper->resetMemory();
        auto fresh = makeWrapper (44100.0f, 128, factor);
        const std::vector<double> signal = noise (1000, 11);
        // Exact equality with a new wrapper shows that the reset leaves no trace of the NaN or of
        // the earlier noise.
        EXPECT_EQ (runMono (*wrapper, signal, { 128 }), runMono (*fresh, signal, { 128 }));
    }
}

TEST (PolyphaseIIROversamplerWrapper, ProcessingAllocatesNothing)
{
    std::vector<double> left = noise (700, 12), right = noise (700, 13);
    for (const int factor : { 1, 2, 4, 8 })
    {
        auto wrapper = makeWrapper (44100.0f, 256, factor);
        // Counting starts here, after the wrapper has been built and its buffers sized, so that
        // setup is left out of the count.
        tessivar::test::AllocationScope scope;
        wrapper->processMono (left.data(), left.data(), 256);
        // 700 samples exceed the block size and run as 256, 256 and 188.
        wrapper->processMono (left.data(), left.data(), 700); // chunked
        wrapper->processStereo (left.data(), right.data(), left.data(), right.data(), 700);
        wrapper->processStereo (left.data(), right.data(), left.data(), right.data(), 1);
        wrapper->resetMemory();
        // Both sides are the same call, so this line just brings getLatency under the count.
        EXPECT_FLOAT_EQ (wrapper->getLatency(), wrapper->getLatency());
        EXPECT_EQ (scope.count(), 0u) << factor;
    }
}

} // namespace PolyphaseIIROversamplerWrapperTestFile
