#include "vantor_dsp/oversampling/PolyphaseIIR2XDownsampler.h"
#include "vantor_dsp/oversampling/PolyphaseIIR2XUpsampler.h"
#include "vantor_dsp/oversampling/PolyphaseIIRDesigner.h"

#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PolyphaseIIR2XResamplerTestFile
{

using Prototype = Vantor::PolyphaseIIRPrototype<double>;
using Upsampler = Vantor::PolyphaseIIR2XUpsampler<double>;
using Downsampler = Vantor::PolyphaseIIR2XDownsampler<double>;

namespace
{
/** The two all-pass paths sample by sample, in plain scalar code: y = (x - y_prev) c + x_prev per section. */
struct ScalarPaths
{
    std::vector<double> a, b, xa, ya, xb, yb;

    ScalarPaths (const Vantor::Array<double>& pathA, const Vantor::Array<double>& pathB)
        : a (pathA.begin(), pathA.end()), b (pathB.begin(), pathB.end()), xa (a.size()), ya (a.size()), xb (b.size()),
          yb (b.size())
    {
    }

    static double run (double x, const std::vector<double>& c, std::vector<double>& xs, std::vector<double>& ys)
    {
        for (size_t i = 0; i < c.size(); ++i)
        {
            const double y = (x - ys[i]) * c[i] + xs[i];
            xs[i] = x;
            ys[i] = y;
            x = y;
        }
        return x;
    }

    double pathA (double x) { return run (x, a, xa, ya); }
    double pathB (double x) { return run (x, b, xb, yb); }
};

struct Stage
{
    Vantor::Array<double> pathA, pathB;
    int n;
    explicit Stage (const Prototype& prototype) { n = Vantor::PolyphaseIIRDesigner::design (prototype, pathA, pathB); }
};

// 16-byte aligned work buffers.
struct alignas (16) Buffer
{
    double data[1024];
};

std::vector<double> noise (int count, unsigned seed)
{
    const std::vector<float> values = tessivar::test::noise (static_cast<std::size_t> (count), seed);
    return { values.begin(), values.end() };
}
} // namespace

// The two-lane loops (sections fused up to four per sample) against the scalar recurrence, over blocks of
// odd and even lengths, both channels with their own memories: the amp chains' stages and section counts that
// leave a partial or a middle group of four.
TEST (PolyphaseIIR2XResampler, SectionLoopsEqualTheScalarRecurrence)
{
    const Vantor::Array<Prototype> chainStages = Prototype::amplifierChainStages();
    std::vector<Prototype> prototypes (chainStages.begin(), chainStages.end());
    for (int n : { 1, 3, 5, 9, 13 })
        prototypes.push_back ({ 0.01, 0.0, n });
    for (const Prototype& prototype : prototypes)
    {
        const Stage stage (prototype);
        SCOPED_TRACE (stage.n);
        Upsampler up (stage.pathA.getData(), stage.pathB.getData(), stage.n);
        Downsampler down (stage.pathA.getData(), stage.pathB.getData(), stage.n);
        ScalarPaths upReference[2] = { { stage.pathA, stage.pathB }, { stage.pathA, stage.pathB } };
        ScalarPaths downReference[2] = { { stage.pathA, stage.pathB }, { stage.pathA, stage.pathB } };
        double previousB[2] = { 0.0, 0.0 };

        const std::vector<double> input[2] = { noise (600, 1), noise (600, 2) };
        size_t position = 0;
        for (const int block : { 1, 2, 7, 64, 5, 200, 321 })
        {
            Buffer high[2], out[2];
            for (int channel = 0; channel < 2; ++channel)
            {
                up.upsample (input[channel].data() + position, high[channel].data, block, channel);
                for (int k = 0; k < block; ++k)
                {
                    const double x = input[channel][position + static_cast<size_t> (k)];
                    ASSERT_EQ (high[channel].data[2 * k], upReference[channel].pathA (x));
                    ASSERT_EQ (high[channel].data[2 * k + 1], upReference[channel].pathB (x));
                }
            }

            // The downsampler reads the upsampled blocks back (2 block samples into block outputs); the
            // loops overwrite their input, so the reference reads copies.
            const std::vector<double> copy[2] = { { high[0].data, high[0].data + 2 * block },
                                                  { high[1].data, high[1].data + 2 * block } };
            for (int channel = 0; channel < 2; ++channel)
            {
                // The last section's memory holds the previous block's last path-B output, unscaled.
                EXPECT_EQ (down.getYMemory (channel)[2 * (stage.n - 1) + 1], previousB[channel]);
            }
            down.downsample (high[0].data, high[1].data, out[0].data, out[1].data, 2 * block);
            for (int channel = 0; channel < 2; ++channel)
            {
                for (size_t k = 0; k < static_cast<size_t> (block); ++k)
                {
                    const double a = downReference[channel].pathA (copy[channel][2 * k]);
                    const double expected = 0.5 * a + 0.5 * previousB[channel];
                    previousB[channel] = downReference[channel].pathB (copy[channel][2 * k + 1]);
                    ASSERT_EQ (out[channel].data[k], expected) << k;
                }
            }
            position += static_cast<size_t> (block);
        }
    }
}

TEST (PolyphaseIIR2XResampler, ResetsAndTheDownsamplerWorksInPlace)
{
    const Stage stage (Prototype::amplifierChainStages()[1]);
    Upsampler up (stage.pathA.getData(), stage.pathB.getData(), stage.n);
    Downsampler inPlace (stage.pathA.getData(), stage.pathB.getData(), stage.n);
    Downsampler separate (stage.pathA.getData(), stage.pathB.getData(), stage.n);

    const std::vector<double> input = noise (100, 3);
    Buffer high, copy, out;
    up.upsample (input.data(), high.data, 100, 0);
    std::copy_n (high.data, 200, copy.data);
    separate.downsampleChannel (copy.data, out.data, 200, 0);
    inPlace.downsampleChannel (high.data, high.data, 200, 0);
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (high.data[k], out.data[k]) << k;

    // An odd count leaves its last sample unread; fewer than two samples write nothing.
    out.data[0] = 42.0;
    separate.downsampleChannel (copy.data, out.data, 1, 0);
    EXPECT_EQ (out.data[0], 42.0);

    up.resetMemory();
    for (int i = 0; i < 2 * stage.n; ++i)
    {
        EXPECT_EQ (up.getXMemory (0)[i], 0.0);
        EXPECT_EQ (up.getYMemory (0)[i], 0.0);
    }
    EXPECT_NE (up.getCoefficientPairs()[0], 0.0);
    EXPECT_EQ (up.getCoefficientPairs()[0], stage.pathA[0]);
    EXPECT_EQ (up.getCoefficientPairs()[1], stage.pathB[0]);
    up.resetCoeffs();
    for (int i = 0; i < 2 * stage.n; ++i)
        EXPECT_EQ (up.getCoefficientPairs()[i], 0.0);
}

TEST (PolyphaseIIR2XResampler, StageWithoutCoefficientsDuplicatesAndAverages)
{
    Upsampler up (nullptr, nullptr, 0);
    Downsampler down (nullptr, nullptr, 0);
    const double input[3] = { 1.0, 2.0, 4.0 };
    Buffer high, out;
    up.upsample (input, high.data, 3, 1);
    EXPECT_EQ (std::vector<double> (high.data, high.data + 6), (std::vector<double>{ 1, 1, 2, 2, 4, 4 }));
    down.downsampleChannel (high.data, out.data, 6, 1);
    EXPECT_EQ (std::vector<double> (out.data, out.data + 3), (std::vector<double>{ 0.5, 1.5, 3.0 }));
    alignas (16) double next[2] = { 8.0, 0.0 };
    down.downsampleChannel (next, out.data, 2, 1);
    EXPECT_EQ (out.data[0], 6.0); // (8 + the previous block's last odd sample 4) / 2
}

} // namespace PolyphaseIIR2XResamplerTestFile
