#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include "AllocationCounter.h"
#include "RadialCabinetGrid.h"
#include "ReferenceFiles.h"
#include "TestSupport.h"

#include "vantor_dsp/delay/DelayMixer.h"
#include "vantor_dsp/ir/R8BrainResampler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <dirent.h>
#include <numeric>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ZaridiVA4VIrurazaVazavevarTestFile
{

using tessivar::test::makeGrid;
using tessivar::test::makeSmoothGrid;
using tessivar::test::makeTapGrid;
using tessivar::test::playedKernel;
using Cabinet = Vantor::ZaridiVA4VIrurazaVazavevar;

namespace
{
constexpr auto synchronousMode = Cabinet::RenderMode::synchronous;

std::unique_ptr<Cabinet> makeCabinet (const Cabinet::IRHandler& handler, float rate = 44100.0f,
                                      Cabinet::RenderMode mode = synchronousMode)
{
    auto cabinet = std::make_unique<Cabinet> (&handler, rate, 400.0f, 0.0f, 0.0f, mode);
    cabinet->setBlockSize (256);
    return cabinet;
}

void moveTo (Cabinet& cabinet, float x, float y, float z, float w)
{
    cabinet.setNormalisedPosition (x, y);
    cabinet.setZ (z);
    cabinet.setW (w);
    cabinet.refreshState();
}

// The weight the kernel of the tap grid shows for slot s.
float tapOf (const std::vector<float>& kernel, int slot)
{
    const auto i = static_cast<std::size_t> (2 + 3 * slot);
    return i < kernel.size() ? kernel[i] : 0.0f;
}

int threadCount()
{
    int count = 0;
    if (DIR* folder = ::opendir ("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir (folder))
            count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir (folder);
    }
    return count;
}
} // namespace

// The edge positions select single grid points (or an equal pair), seen at their taps.
TEST (ZaridiVA4VIrurazaVazavevar, EdgePositionsSelectTheirGridPoints)
{
    const auto grid = makeTapGrid();
    const auto& h = grid->handler;
    struct Case
    {
        const char* name;
        float x, y, z, w;
        std::vector<std::pair<int, float>> slots; // slot, weight; every other slot 0
    };
    const Case cases[] = {
        { "centre", 0, 0, 0, 0, { { h.slotOf (0, 0, 0, 0), 1.0f } } },
        { "right rim", 1, 0, 0, 0, { { h.slotOf (1, 0, 0, 0), 1.0f } } },
        { "left rim", -1, 0, 0, 0, { { h.slotOf (1, 1, 0, 0), 1.0f } } },
        { "top", 0, 1, 0, 0, { { h.slotOf (1, 0, 0, 0), 0.5f }, { h.slotOf (1, 1, 0, 0), 0.5f } } },
        { "corner clamped to radius 1",
          1,
          1,
          0,
          0,
          { { h.slotOf (1, 0, 0, 0), 0.75f }, { h.slotOf (1, 1, 0, 0), 0.25f } } },
        { "Z half", 0, 0, 0.5f, 0, { { h.slotOf (0, 0, 1, 0), 1.0f } } },
        { "Z one", 0, 0, 1.0f, 0, { { h.slotOf (0, 0, 2, 0), 1.0f } } },
        { "W one", 0, 0, 0, 1.0f, { { h.slotOf (0, 0, 0, 1), 1.0f } } },
        { "NaN X and Y count as the centre", NAN, NAN, 0, 0, { { h.slotOf (0, 0, 0, 0), 1.0f } } },
        { "Z and W beyond the grid are clamped", 0, 0, 7.0f, -3.0f, { { h.slotOf (0, 0, 2, 0), 1.0f } } },
        { "NaN Z and W count as 0", 0, 0, NAN, NAN, { { h.slotOf (0, 0, 0, 0), 1.0f } } },
        { "X beyond the area", 5.0f, 0, 0, 0, { { h.slotOf (1, 0, 0, 0), 1.0f } } },
    };
    auto cabinet = makeCabinet (h);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        moveTo (*cabinet, c.x, c.y, c.z, c.w);
        const auto kernel = playedKernel (*cabinet);
        std::vector<float> expected (static_cast<std::size_t> (h.getSlotCount()), 0.0f);
        for (const auto& [slot, weight] : c.slots)
            expected[static_cast<std::size_t> (slot)] = weight;
        for (int s = 0; s < h.getSlotCount(); ++s)
            EXPECT_NEAR (tapOf (kernel, s), expected[static_cast<std::size_t> (s)], 1e-5) << "slot " << s;
        const float* w = cabinet->getWeights();
        EXPECT_NEAR (std::accumulate (w, w + 16, 0.0), 1.0, 1e-6);
    }
}

// The corner's angle is 1/8 of a turn: the pairs and coordinates as stored.
TEST (ZaridiVA4VIrurazaVazavevar, StoresPairsAndCoordinates)
{
    const auto grid = makeTapGrid (7, 2, 3, 3, 512);
    auto cabinet = makeCabinet (grid->handler);
    moveTo (*cabinet, -0.4f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ (cabinet->getIndexPair (Cabinet::radiusCoordinate), (Cabinet::IndexPair{ 2, 3 }));
    EXPECT_EQ (cabinet->getIndexPair (Cabinet::angleCoordinate), (Cabinet::IndexPair{ 1, 0 }));
    EXPECT_EQ (cabinet->getIndexPair (Cabinet::zCoordinate), (Cabinet::IndexPair{ 1, 2 }));
    EXPECT_EQ (cabinet->getIndexPair (Cabinet::wCoordinate), (Cabinet::IndexPair{ 1, 2 }));
    EXPECT_NEAR (cabinet->getCoordinate (Cabinet::radiusCoordinate), 0.4f, 1e-6f);
    EXPECT_NEAR (cabinet->getCoordinate (Cabinet::angleCoordinate), 0.5f, 1e-6f);
    // The reference blend of the pack: 0.6 of radius 2 and 0.4 of radius 3 on the second angle.
    const auto& h = grid->handler;
    const auto kernel = playedKernel (*cabinet);
    EXPECT_NEAR (tapOf (kernel, h.slotOf (2, 1, 1, 2)), 0.6f, 1e-5f);
    EXPECT_NEAR (tapOf (kernel, h.slotOf (3, 1, 1, 2)), 0.4f, 1e-5f);

    // The position convention: y points down.
    cabinet->setNormalisedPosition (0.5f, 0.5f);
    EXPECT_FLOAT_EQ (cabinet->getPositionX(), 300.0f);
    EXPECT_FLOAT_EQ (cabinet->getPositionY(), 100.0f);
}

// Weights of random positions against a numpy model of the index pairs and the multilinear weights.
TEST (ZaridiVA4VIrurazaVazavevar, WeightsMatchIndependentModel)
{
    struct Counts
    {
        int radii, angles, zs, ws;
    };
    for (const Counts counts : { Counts{ 7, 2, 3, 3 }, Counts{ 4, 5, 2, 4 }, Counts{ 3, 1, 2, 2 } })
    {
        SCOPED_TRACE (counts.angles);
        const auto grid = makeTapGrid (counts.radii, counts.angles, counts.zs, counts.ws, 512);
        std::mt19937 engine (17u + static_cast<unsigned> (counts.angles));
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::vector<float> positions;
        for (int i = 0; i < 200; ++i)
            positions.insert (positions.end(),
                              { 2 * unit (engine) - 1, 2 * unit (engine) - 1, unit (engine), unit (engine) });

        tessivar::test::TemporaryFolder folder;
        tessivar::test::writeFloats (folder.file ("positions.f32"), positions);
        ASSERT_TRUE (tessivar::test::runReferenceScript (
            "radial_weights_reference.py",
            { folder.file ("positions.f32"), folder.file ("weights.f64"), std::to_string (counts.radii),
              std::to_string (counts.angles), std::to_string (counts.zs), std::to_string (counts.ws) }));
        const auto expected = tessivar::test::readDoubles (folder.file ("weights.f64"));
        ASSERT_EQ (expected.size(), 200u * 24u);

        for (std::size_t i = 0; i < 200; ++i)
        {
            const auto p = Cabinet::place (grid->handler, positions[4 * i], positions[4 * i + 1], positions[4 * i + 2],
                                           positions[4 * i + 3]);
            const double* row = expected.data() + 24 * i;
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_EQ (p.pairs[c].low, static_cast<int> (row[2 * c])) << "row " << i << " coordinate " << c;
                EXPECT_EQ (p.pairs[c].high, static_cast<int> (row[2 * c + 1])) << "row " << i << " coordinate " << c;
            }
            double sum = 0;
            for (int k = 0; k < 16; ++k)
            {
                EXPECT_NEAR (p.weights[k], row[8 + k], 1e-6) << "row " << i << " weight " << k;
                sum += p.weights[k];
            }
            EXPECT_NEAR (sum, 1.0, 1e-6);
        }
    }
}

// At 48 kHz the 2048-sample blend becomes the resampler's 2230 samples times 44100/48000.
TEST (ZaridiVA4VIrurazaVazavevar, ResamplesTheBlendToTheProcessingRate)
{
    const auto grid = makeGrid (2, 1, 2, 2, 2048,
                                [] (int, std::vector<float>& x)
                                {
                                    const auto noise = tessivar::test::noise (x.size(), 5u);
                                    std::copy (noise.begin(), noise.end(), x.begin());
                                });
    auto cabinet = makeCabinet (grid->handler, 48000.0f);
    const auto kernel = playedKernel (*cabinet);
    std::vector<float> expected (2230);
    ASSERT_TRUE (Vantor::R8BrainResampler::resample (grid->responses[0].data(), 2048, expected.data(), 2230, 44100.0f,
                                                     48000.0f));
    for (auto& v : expected)
        v *= 44100.0f / 48000.0f;
    // The cabinet trims trailing taps below 1e-6 off the 2230.
    ASSERT_EQ (kernel.size(),
               static_cast<std::size_t> (Vantor::FFTConvolver::getTrimmedLength (expected.data(), 2230, 1e-6f)));
    EXPECT_GT (kernel.size(), 2200u);
    expected.resize (kernel.size());
    EXPECT_LT (tessivar::test::largestDifference (kernel, expected), 2e-6);

    // Back at the pack's rate the kernel is the blend itself.
    cabinet->setSampleRate (44100.0f);
    const auto same = playedKernel (*cabinet);
    ASSERT_EQ (same.size(), 2048u);
    EXPECT_LT (tessivar::test::largestDifference (same, grid->responses[0]), 2e-6);
}

// Gain laws and level of 0 give an input gain of exactly 1, and -1 with the polarity inverted; the
// laws of a handler attenuate by radius, Z and W.
TEST (ZaridiVA4VIrurazaVazavevar, InputGainLaw)
{
    const auto grid = makeTapGrid();
    auto cabinet = makeCabinet (grid->handler);
    moveTo (*cabinet, 0.3f, -0.2f, 0.7f, 0.4f);
    EXPECT_EQ (cabinet->getCabinet().getInputGain(), 1.0f);
    cabinet->getCabinet().setPolarityInverted (true);
    cabinet->refreshState();
    EXPECT_EQ (cabinet->getCabinet().getInputGain(), -1.0f);

    const auto second = makeTapGrid();
    second->handler.radiusGainLaw = 6.0f;
    second->handler.zGainLaw = 3.0f;
    second->handler.wGainLaw = 2.0f;
    second->handler.level = 1.5f;
    cabinet->setIRHandler (&second->handler);
    moveTo (*cabinet, 0.6f, 0.0f, 0.5f, 0.25f);
    EXPECT_NEAR (cabinet->getCabinet().getInputGain(), -std::pow (10.0, (1.5 - (3.6 + 1.5 + 0.5)) / 20.0), 1e-6);
}

// Off after construction: every rendering sets the delay mix to 0, cancelling a delay set directly.
// With a second handler's settings (on, 0 .. 0.04 m) Z = 1 gives 0.1166 ms, 6 samples at 48 kHz.
TEST (ZaridiVA4VIrurazaVazavevar, DistanceDelay)
{
    const auto grid = makeTapGrid();
    grid->handler.distanceDelay = true; // not taken at construction
    grid->handler.distanceMaximum = 0.04f;
    auto cabinet = makeCabinet (grid->handler, 48000.0f);
    auto& delay = cabinet->getCabinet().getDelay();
    EXPECT_TRUE (delay.getCurrentCopy().isFractionalDelay());
    EXPECT_TRUE (delay.getSpareCopy().isFractionalDelay());
    EXPECT_FALSE (cabinet->isDistanceDelayOn());
    EXPECT_EQ (delay.getCurrentCopy().getMix(), 0.0f);

    cabinet->getCabinet().setDelayInMillis (5.0f);
    EXPECT_EQ (delay.getCurrentCopy().getMix(), 1.0f);
    moveTo (*cabinet, 0, 0, 1.0f, 0);
    EXPECT_EQ (delay.getCurrentCopy().getMix(), 0.0f);
    EXPECT_EQ (delay.getSpareCopy().getMix(), 0.0f);

    const auto second = makeTapGrid();
    second->handler.distanceDelay = true;
    second->handler.distanceMinimum = 0.0f;
    second->handler.distanceMaximum = 0.04f;
    {
        auto writer = cabinet->getHandlerHandOver().write();
        writer.getSpare() = &second->handler;
        writer.publish();
    }
    std::vector<float> block (256, 0.0f);
    cabinet->processMono (block.data(), block.data(), 256); // adopts the handler, renders Z = 1
    EXPECT_EQ (cabinet->getIRHandler(), &second->handler);
    EXPECT_TRUE (cabinet->isDistanceDelayOn());
    EXPECT_EQ (cabinet->getDistanceRange(), (Vantor::Range<float>{ 0.0f, 0.04f }));
    for (int i = 0; i < 8; ++i)
        cabinet->processMono (block.data(), block.data(), 256);
    // 0.04 m / 343.1 m/s = 0.1166 ms: 5.6 samples, a delay of 6 at 48 kHz.
    EXPECT_EQ (delay.getCurrentCopy().getMix(), 1.0f);
    EXPECT_EQ (delay.getCurrentCopy().getParameter (Vantor::DelayMixer<float>::delayInSamplesParameter), 6.0f);
    // Half way: 0.0583 ms, 2.8 samples.
    moveTo (*cabinet, 0, 0, 0.5f, 0);
    for (int i = 0; i < 8; ++i)
        cabinet->processMono (block.data(), block.data(), 256);
    EXPECT_EQ (delay.getCurrentCopy().getParameter (Vantor::DelayMixer<float>::delayInSamplesParameter), 3.0f);

    moveTo (*cabinet, 0, 0, 0.0f, 0);
    EXPECT_EQ (delay.getCurrentCopy().getMix(), 0.0f);
}

// With the raw blend as the target, the matching filter is flat at every bin above DC and 0 at DC;
// post filter 1 is dirac afterwards, and the microphone has not moved.
TEST (ZaridiVA4VIrurazaVazavevar, MatchingFilterOfTheBlendItselfIsFlat)
{
    const auto grid = makeTapGrid();
    auto cabinet = makeCabinet (grid->handler);
    const std::vector<float> post = { 0.5f, 0.25f, -0.125f };
    cabinet->setPostProcessingFilter (post.data(), 3);
    EXPECT_EQ (cabinet->getPostFilter1Kernel(), post);
    moveTo (*cabinet, 0.1f, 0.2f, 0.3f, 0.9f);
    const auto microphone = [&]
    {
        return std::vector<float>{ cabinet->getPositionX(),
                                   cabinet->getPositionY(),
                                   cabinet->getCoordinate (Cabinet::radiusCoordinate),
                                   cabinet->getCoordinate (Cabinet::angleCoordinate),
                                   cabinet->getCoordinate (Cabinet::zCoordinate),
                                   cabinet->getCoordinate (Cabinet::wCoordinate) };
    };
    const auto before = microphone();

    const float x = 0.35f, y = -0.5f, z = 0.8f, w = 0.3f;
    const auto p = Cabinet::place (grid->handler, x, y, z, w);
    std::vector<float> target (128, 0.0f);
    for (int k = 0; k < 16; ++k)
    {
        const int r = p.pairs[0].low + ((k & 1) != 0 ? 1 : 0);
        const int a = (k & 2) != 0 ? p.pairs[1].high : p.pairs[1].low;
        const int zi = p.pairs[2].low + ((k & 4) != 0 ? 1 : 0);
        const int wi = p.pairs[3].low + ((k & 8) != 0 ? 1 : 0);
        target[static_cast<std::size_t> (2 + 3 * grid->handler.slotOf (r, a, zi, wi))] += p.weights[k];
    }
    std::vector<float> filter (128, 0.0f);
    cabinet->getPostProcessingFilterToMatchKernelAtNormalizedPosition (filter.data(), target.data(), 128, x, y, z, w);
    for (int k = 0; k <= 64; ++k)
    {
        std::complex<double> sum = 0;
        for (int n = 0; n < 128; ++n)
            sum +=
                static_cast<double> (filter[static_cast<std::size_t> (n)]) * std::polar (1.0, -2 * M_PI * k * n / 128);
        EXPECT_NEAR (std::abs (sum), k == 0 ? 0.0 : 1.0, 1e-4) << "bin " << k;
    }

    EXPECT_EQ (cabinet->getPostFilter1Kernel(),
               std::vector<float> (Vantor::FFTConvolver::dirac, Vantor::FFTConvolver::dirac + 64));
    EXPECT_EQ (microphone(), before);
    // The kernel played is the current position's, rendered again without the post filter.
    const auto kernel = playedKernel (*cabinet);
    const float* weights = cabinet->getWeights();
    const auto pairs = [&] (int c, int k)
    {
        return ((k >> c) & 1) != 0 ? cabinet->getIndexPair (Cabinet::Coordinate (c)).high
                                   : cabinet->getIndexPair (Cabinet::Coordinate (c)).low;
    };
    for (int k = 0; k < 16; ++k)
    {
        if (weights[k] > 0.01f)
        {
            EXPECT_NEAR (tapOf (kernel, grid->handler.slotOf (pairs (0, k), pairs (1, k), pairs (2, k), pairs (3, k))),
                         weights[k], 1e-5f);
        }
    }
}

// An IR length that is not a power of two of at least 4: the design writes zeros.
TEST (ZaridiVA4VIrurazaVazavevar, MatchingFilterRefusesLengthsItCannotTransform)
{
    const auto grid = makeTapGrid (2, 2, 3, 2, 96);
    auto cabinet = makeCabinet (grid->handler);
    std::vector<float> filter (96, 7.0f);
    const std::vector<float> target (96, 0.5f);
    cabinet->getPostProcessingFilterToMatchKernelAtNormalizedPosition (filter.data(), target.data(), 96, 0, 0, 0, 0);
    EXPECT_EQ (filter, std::vector<float> (96, 0.0f));
}

// A rendering depends on the position alone: A then B equals B directly, bit for bit, also with a
// post filter longer than one partition.
TEST (ZaridiVA4VIrurazaVazavevar, RenderingDependsOnThePositionAlone)
{
    const auto grid = makeSmoothGrid (7, 2, 3, 3, 512);
    auto post = tessivar::test::noise (300, 9u);
    for (std::size_t i = 0; i < post.size(); ++i)
        post[i] *= static_cast<float> (std::exp (-static_cast<double> (i) / 60.0));
    for (float rate : { 44100.0f, 48000.0f })
    {
        SCOPED_TRACE (rate);
        auto first = makeCabinet (grid->handler, rate);
        auto second = makeCabinet (grid->handler, rate);
        first->setPostProcessingFilter (post.data(), 300);
        second->setPostProcessingFilter (post.data(), 300);
        moveTo (*first, -0.9f, 0.1f, 1.0f, 0.0f);
        moveTo (*first, 0.2f, 0.6f, 0.3f, 0.8f);
        moveTo (*second, 0.2f, 0.6f, 0.3f, 0.8f);
        EXPECT_EQ (playedKernel (*first), playedKernel (*second));
    }
}

// Synchronous mode: asking again for what the cabinet plays (the same position, the same post filter taps, a memory
// reset, the same rate) renders nothing; any change to the position, the taps (also in place, at the same address),
// the post filter (the matching design) or the rate renders, and the kernel is then a fresh cabinet's, bit for bit.
TEST (ZaridiVA4VIrurazaVazavevar, SynchronousRenderingSkipsOnlyWhatTheCabinetPlays)
{
    const auto grid = makeSmoothGrid (7, 2, 3, 3, 512);
    auto taps = tessivar::test::noise (200, 5u);
    for (std::size_t i = 0; i < taps.size(); ++i)
        taps[i] *= static_cast<float> (std::exp (-static_cast<double> (i) / 40.0));
    const std::array<float, 4> at{ 0.2f, -0.4f, 0.6f, 0.3f };
    const auto fresh = [&] (float rate)
    {
        auto reference = makeCabinet (grid->handler, rate);
        reference->setPostProcessingFilter (taps.data(), 200);
        moveTo (*reference, at[0], at[1], at[2], at[3]);
        return playedKernel (*reference);
    };
    auto cabinet = makeCabinet (grid->handler, 48000.0f);
    const auto rendersOf = [&] (auto&& step)
    {
        const int before = Cabinet::getRenderCountOnThisThread();
        step();
        return Cabinet::getRenderCountOnThisThread() - before;
    };
    const auto setTaps = [&] { cabinet->setPostProcessingFilter (taps.data(), 200); };
    const auto move = [&] { moveTo (*cabinet, at[0], at[1], at[2], at[3]); };

    EXPECT_EQ (rendersOf (setTaps), 1);
    EXPECT_EQ (rendersOf (move), 1);
    EXPECT_EQ (rendersOf (setTaps), 0);
    EXPECT_EQ (rendersOf (move), 0);
    EXPECT_EQ (rendersOf ([&] { cabinet->resetMemory(); }), 0);
    EXPECT_EQ (playedKernel (*cabinet), fresh (48000.0f));

    taps[7] = -taps[7];
    EXPECT_EQ (rendersOf (setTaps), 1);
    EXPECT_EQ (playedKernel (*cabinet), fresh (48000.0f));

    std::vector<float> filter (512, 0.0f);
    EXPECT_EQ (rendersOf (
                   [&] {
                       cabinet->getPostProcessingFilterToMatchKernelAtNormalizedPosition (filter.data(), taps.data(),
                                                                                          200, 0, 0, 0, 0);
                   }),
               1);
    EXPECT_EQ (rendersOf (setTaps), 1);
    EXPECT_EQ (playedKernel (*cabinet), fresh (48000.0f));

    EXPECT_EQ (rendersOf ([&] { cabinet->setSampleRate (44100.0f); }), 1);
    EXPECT_EQ (playedKernel (*cabinet), fresh (44100.0f));
    EXPECT_EQ (rendersOf ([&] { cabinet->setSampleRate (48000.0f); }), 1);
    EXPECT_EQ (playedKernel (*cabinet), fresh (48000.0f));

    EXPECT_EQ (rendersOf ([&] { moveTo (*cabinet, at[0], at[1], at[2], 0.9f); }), 1);
    EXPECT_EQ (rendersOf (move), 1);
    EXPECT_EQ (playedKernel (*cabinet), fresh (48000.0f));
}

// Worker mode: the audio thread moves the microphone every block and processes; it allocates
// nothing and renders nothing; once the worker has caught up the kernel is the synchronous one.
TEST (ZaridiVA4VIrurazaVazavevar, WorkerModeKeepsRenderingOffTheAudioThread)
{
    const auto grid = makeSmoothGrid (7, 2, 3, 3, 2048);
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        auto cabinet = makeCabinet (grid->handler, rate, Cabinet::RenderMode::worker);
        auto reference = makeCabinet (grid->handler, rate);
        std::vector<float> block (256);
        const auto input = tessivar::test::noise (256, 3u);
        const auto position = [] (int b)
        {
            const float t = static_cast<float> (b) / 200.0f;
            return std::array<float, 4>{ std::cos (9 * t) * t, std::sin (7 * t) * 0.8f, t, 1 - t };
        };
        const int rendersBefore = Cabinet::getRenderCountOnThisThread();
        {
            tessivar::test::AllocationScope scope;
            for (int b = 0; b < 200; ++b)
            {
                const auto p = position (b);
                cabinet->setNormalisedPosition (p[0], p[1]);
                cabinet->setZ (p[2]);
                cabinet->setW (p[3]);
                cabinet->refreshState();
                std::copy (input.begin(), input.end(), block.begin());
                cabinet->processMono (block.data(), block.data(), 256);
                if (b % 50 == 0)
                    cabinet->resetMemory();
            }
            EXPECT_EQ (scope.count(), 0u);
        }
        EXPECT_EQ (Cabinet::getRenderCountOnThisThread(), rendersBefore);

        cabinet->waitForPendingRender();
        const auto last = position (199);
        moveTo (*reference, last[0], last[1], last[2], last[3]);
        EXPECT_EQ (playedKernel (*cabinet), playedKernel (*reference));
        EXPECT_EQ (cabinet->getCabinet().getInputGain(), reference->getCabinet().getInputGain());
    }
}

// A handler published to a worker-mode cabinet is adopted on the audio thread without allocating;
// the worker grows the buffers, installs its post filter and renders.
TEST (ZaridiVA4VIrurazaVazavevar, WorkerAdoptsAPublishedHandler)
{
    const auto small = makeSmoothGrid (2, 2, 2, 2, 128);
    const auto large = makeSmoothGrid (3, 2, 2, 2, 1024);
    large->postKernel = tessivar::test::noise (1024, 4u); // a post kernel holds IR length taps
    for (std::size_t i = 100; i < 1024; ++i)
        large->postKernel[i] = 0.0f;
    large->handler.postProcessingKernel = large->postKernel.data();

    auto cabinet = makeCabinet (small->handler, 48000.0f, Cabinet::RenderMode::worker);
    {
        auto writer = cabinet->getHandlerHandOver().write();
        writer.getSpare() = &large->handler;
        writer.publish();
    }
    std::vector<float> block (256, 0.0f);
    {
        tessivar::test::AllocationScope scope;
        cabinet->processMono (block.data(), block.data(), 256);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (cabinet->getIRHandler(), &large->handler);
    cabinet->waitForPendingRender();

    auto reference = makeCabinet (large->handler, 48000.0f);
    EXPECT_EQ (playedKernel (*cabinet), playedKernel (*reference));
}

// Cabinets share the process's one render thread: building one starts no thread, and destroying one with renderings
// pending waits for its rendering in progress and leaves the others rendering.
TEST (ZaridiVA4VIrurazaVazavevar, CabinetsShareOneRenderThreadAndLeaveItWhenDestroyed)
{
    const auto grid = makeSmoothGrid (7, 2, 3, 3, 2048);
    auto kept = makeCabinet (grid->handler, 96000.0f, Cabinet::RenderMode::worker);
    const int threadsBefore = threadCount();
    for (int i = 0; i < 5; ++i)
    {
        auto cabinet = makeCabinet (grid->handler, 96000.0f, Cabinet::RenderMode::worker);
        EXPECT_EQ (threadCount(), threadsBefore);
        moveTo (*cabinet, 0.5f, 0.5f, 0.5f, 0.5f);
        moveTo (*kept, 0.1f * static_cast<float> (i), 0.5f, 0.5f, 0.5f);
        moveTo (*cabinet, -0.5f, 0.5f, 0.2f, 0.5f);
    }
    EXPECT_EQ (threadCount(), threadsBefore);
    kept->waitForPendingRender();
    auto reference = makeCabinet (grid->handler, 96000.0f);
    moveTo (*reference, 0.4f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (playedKernel (*kept), playedKernel (*reference));
}

// A memory reset renders the same kernel again and clears the cabinet's history.
TEST (ZaridiVA4VIrurazaVazavevar, MemoryResetRestartsFromSilence)
{
    const auto grid = makeSmoothGrid (2, 2, 3, 2, 256);
    for (auto mode : { synchronousMode, Cabinet::RenderMode::worker })
    {
        auto cabinet = makeCabinet (grid->handler, 44100.0f, mode);
        moveTo (*cabinet, 0.4f, 0.1f, 0.2f, 0.6f);
        cabinet->waitForPendingRender();
        const auto impulseResponse = [&]
        {
            std::vector<float> x (512, 0.0f);
            x[0] = 1.0f;
            cabinet->processMono (x.data(), x.data(), 512);
            return x;
        };
        const auto first = impulseResponse();
        std::vector<float> noise = tessivar::test::noise (300, 1u);
        cabinet->processMono (noise.data(), noise.data(), 300);
        cabinet->resetMemory();
        cabinet->waitForPendingRender();
        EXPECT_EQ (impulseResponse(), first);
    }
}

} // namespace ZaridiVA4VIrurazaVazavevarTestFile
