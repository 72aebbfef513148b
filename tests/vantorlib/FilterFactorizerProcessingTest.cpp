// The filter factorizer's processing entries, crossfade, coefficient hand-over, rate changes, settings, knob
// publication and the instantiations the models use.

#include "FilterFactorizerTestSupport.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilterFactorizerProcessingTestFile
{

using namespace factorizer_test;

namespace
{
/** The block entry over the input in calls of the given sizes, repeated; separate buffers or in place. */
template <typename W>
std::vector<double> runBlocks (W& w, std::vector<double> input, const std::vector<int>& sizes, bool inPlace)
{
    std::vector<double> output (input.size());
    size_t done = 0;
    for (size_t call = 0; done < input.size(); ++call)
    {
        const int size = std::min (sizes[call % sizes.size()], static_cast<int> (input.size() - done));
        double* from = input.data() + done;
        w.process (from, inPlace ? from : output.data() + done, size);
        done += static_cast<size_t> (size);
    }
    return inPlace ? input : output;
}

// A tenth-order function with real and complex roots over three decades, and a lower-order one, both stable.
const std::vector<std::complex<double>> tenPoles{ -200.0,           { -300, 1500 },   { -300, -1500 }, -2500.0,
                                                  { -900, 6000 },   { -900, -6000 },  -11000.0,        -30000.0,
                                                  { -4000, 20000 }, { -4000, -20000 } };
const std::vector<std::complex<double>> tenZeros{ -50.0,         { -100, 800 },  { -100, -800 }, -4000.0,
                                                  { -20, 7000 }, { -20, -7000 }, 9000.0,         -60000.0 };

/** The function moved far (poles and zeros scaled by 3): a crossfade. */
std::vector<std::complex<double>> scaled (std::vector<std::complex<double>> roots, double factor)
{
    for (auto& r : roots)
        r *= factor;
    return roots;
}

/** The weight at position l. */
double weight (double l, bool curved)
{
    return curved ? l / (9.0 - 8.0 * l) : l;
}
} // namespace

//======================================================================================================================
// Steady processing.
TEST (VantorLibFilterFactorizerProcessing, SteadyBlockEntryEqualsSampleEntry)
{
    const auto input = noise (700, 11);
    const auto check = [&] (auto makeOne)
    {
        auto a = makeOne(), b = makeOne(), c = makeOne();
        const auto expected = runSamples (*a, input);
        EXPECT_EQ (runBlocks (*b, input, { 64, 1, 17, 0, 200 }, false), expected);
        EXPECT_EQ (runBlocks (*c, input, { 64, 1, 17, 0, 200 }, true), expected);
    };
    check ([] { return makeWrapper<10> (fromRoots (tenZeros, 3.0), fromRoots (tenPoles)); });
    check (
        [] {
            return makeWrapper<5> (fromRoots ({ -30.0, 4000.0 }),
                                   fromRoots ({ -100.0, { -300, 900 }, { -300, -900 } }));
        });

    // Gain only: every entry scales by the gain section.
    auto gainOnly = makeWrapper<4> ({ 2.0 }, { 4.0 });
    EXPECT_EQ (gainOnly->process (3.0), 1.5);
    check ([] { return makeWrapper<4> ({ 2.0 }, { 4.0 }); });
}

TEST (VantorLibFilterFactorizerProcessing, FirstCallAfterConstructionTakesNothingUp)
{
    auto w = makeWrapper<6> (fromRoots ({ -100.0, -900.0 }), fromRoots ({ -50.0, { -300, 900 }, { -300, -900 } }));
    EXPECT_FALSE (w->hasPendingCoefficients());
    std::vector<Section*> sections (Access::cascades (*w), Access::cascades (*w) + w->getActiveCount());
    CascadeCopy copy (Access::cascades (*w), w->getActiveCount());
    const auto input = noise (10, 12);
    for (const double x : input)
        EXPECT_EQ (w->process (x), copy.process (x));
    EXPECT_EQ (std::vector<Section*> (Access::cascades (*w), Access::cascades (*w) + w->getActiveCount()), sections);
    EXPECT_EQ (Access::inUseRecord (*w), 0);
    EXPECT_FALSE (w->isCrossfading());
}

//======================================================================================================================
// Crossfades.
namespace
{
enum class Entry
{
    sample,
    block
};

struct CrossfadeCase
{
    const char* name;
    Entry entry;
    int length;
    bool curved;
    bool resetOnCrossfade;
    std::vector<int> blocks; // block entry: call sizes
};

/** Starts a crossfade from the tenth-order function to the one scaled by 3 after some processing, and checks every
    output sample against independent copies of the two cascades mixed with the expected weights, the positions,
    and where the crossfade ends. */
void checkCrossfade (const CrossfadeCase& c)
{
    SCOPED_TRACE (c.name);
    using W = Wrapper<10>;
    Policies<10> policies;
    policies.crossfade = c.curved ? W::CrossfadePolicy::CurvedCrossfade : W::CrossfadePolicy::LinearCrossfade;
    policies.memory =
        c.resetOnCrossfade ? W::FilterMemoryResetPolicy::ResetOnCrossfade : W::FilterMemoryResetPolicy::CopyMemory;
    auto w = makeWrapper<10> (fromRoots (tenZeros, 3.0), fromRoots (tenPoles), 48000.0f, policies);
    w->setCrossfadeLength (c.length, 48000.0f);
    runSamples (*w, noise (300, 13));

    publish (*w, fromRoots (scaled (tenZeros, 3.0), 3.0), fromRoots (scaled (tenPoles, 3.0)));
    Access::takeUp (*w);
    ASSERT_TRUE (w->isCrossfading());
    CascadeCopy newer (Access::cascades (*w), w->getActiveCount());
    CascadeCopy older (Access::cascades (*w) + 10, Access::fadingCount (*w));
    ASSERT_FALSE (newer.atZeroState()); // the hand-over gave the new cascade the old state
    if (c.resetOnCrossfade)
        newer.resetMemory();

    const auto input = noise (static_cast<size_t> (3 * c.length + 40), 14);
    std::vector<double> expected, positions;
    double l = 0.0;
    bool fading = true;
    size_t steps = 0;
    size_t done = 0;
    const auto expectSample = [&] (double x, bool stillBoth)
    {
        const double n = newer.process (x);
        if (!fading && !stillBoth)
            return n;
        const double o = older.process (x);
        const double f = weight (l, c.curved);
        positions.push_back (l);
        l = std::min (1.0, l + 1.0 / c.length);
        ++steps;
        return o * (1.0 - f) + n * f;
    };

    if (c.entry == Entry::sample)
    {
        for (const double x : input)
        {
            const double e = expectSample (x, false);
            EXPECT_NEAR (w->process (x), e, 1e-12 * std::max (1.0, std::abs (e)));
            if (fading && l >= 1.0)
            {
                fading = false; // ends right after the step that reaches 1
                EXPECT_FALSE (w->isCrossfading());
                EXPECT_EQ (w->getCrossfadePosition(), 0.0);
            }
            EXPECT_EQ (w->isCrossfading(), fading);
        }
        EXPECT_EQ (steps, static_cast<size_t> (c.length));
    }
    else
    {
        std::vector<double> buffer = input;
        for (size_t call = 0; done < input.size(); ++call)
        {
            const int size = std::min (c.blocks[call % c.blocks.size()], static_cast<int> (input.size() - done));
            const bool wasFading = fading;
            const double positionBefore = w->getCrossfadePosition();
            w->process (buffer.data() + done, buffer.data() + done, size);
            for (int k = 0; k < size; ++k)
            {
                const double e = expectSample (input[done + static_cast<size_t> (k)], wasFading);
                const double actual = buffer[done + static_cast<size_t> (k)];
                EXPECT_NEAR (actual, e, 1e-12 * std::max (1.0, std::abs (e)));
            }
            if (wasFading && l >= 1.0)
                fading = false; // ends after the block
            EXPECT_EQ (w->isCrossfading(), fading);
            if (size == 0)
            {
                EXPECT_EQ (w->getCrossfadePosition(), positionBefore);
            }
            else if (fading)
            {
                EXPECT_EQ (w->getCrossfadePosition(), l);
            }
            done += static_cast<size_t> (size);
        }
    }
    // Positions 0, 1/L, 2/L, ... (then 1 in a block that runs on past the end).
    ASSERT_GE (positions.size(), static_cast<size_t> (c.length));
    for (int k = 0; k < c.length; ++k)
        EXPECT_NEAR (positions[static_cast<size_t> (k)], static_cast<double> (k) / c.length, 1e-12);
    EXPECT_EQ (positions[0], 0.0);
}
} // namespace

TEST (VantorLibFilterFactorizerProcessing, CrossfadeMixesOldAndNewCascades)
{
    const CrossfadeCase cases[] = {
        { "sample entry, linear", Entry::sample, 16, false, false, {} },
        { "sample entry, curved", Entry::sample, 16, true, false, {} },
        { "sample entry, reset on crossfade", Entry::sample, 8, false, true, {} },
        { "sample entry, length 1", Entry::sample, 1, false, false, {} },
        { "block entry, ending inside a block", Entry::block, 16, false, false, { 5, 0, 7 } },
        { "block entry, curved, ending on a block's last sample", Entry::block, 16, true, false, { 8 } },
        { "block entry, reset on crossfade", Entry::block, 8, false, true, { 3 } },
        { "block entry, length 1", Entry::block, 1, false, false, { 3 } },
        { "block entry, 10 ms", Entry::block, 480, false, false, { 64 } },
    };
    for (const auto& c : cases)
        checkCrossfade (c);
}

TEST (VantorLibFilterFactorizerProcessing, CurvedWeightAtItsMarks)
{
    // Length 2, one block of 4: positions 0, 0.5, then clamped at 1 -> weights 0, 0.1, 1, 1. With an old cascade
    // that outputs 0 (numerator 0) and a new one of gain 1, the output is the weight times the new output.
    using W = Wrapper<3>;
    auto w = makeWrapper<3> ({ 0.0 }, fromRoots ({ -100.0 }), 48000.0f,
                             { .crossfade = W::CrossfadePolicy::CurvedCrossfade });
    w->setCrossfadeLength (2, 48000.0f);
    w->setChangeThreshold (0.0); // every take-up fades
    EXPECT_EQ (w->getChangeThreshold(), 0.0);
    publish (*w, { 1.0 }, { 1.0 });
    std::vector<double> block{ 1, 1, 1, 1 };
    w->process (block.data(), block.data(), 4);
    EXPECT_EQ (block, (std::vector<double>{ 0.0, 0.1, 1.0, 1.0 }));
    EXPECT_FALSE (w->isCrossfading());
}

TEST (VantorLibFilterFactorizerProcessing, PublicationsDuringACrossfadeWaitAndTheLastIsTakenUp)
{
    auto w = makeWrapper<10> (fromRoots (tenZeros, 3.0), fromRoots (tenPoles));
    w->setCrossfadeLength (8, 48000.0f);
    publish (*w, fromRoots (tenZeros, 3.0), fromRoots (scaled (tenPoles, 3.0)));
    w->process (0.5);
    ASSERT_TRUE (w->isCrossfading());
    const std::vector<Section*> fadingIn (Access::cascades (*w), Access::cascades (*w) + w->getActiveCount());

    // Two publications during the crossfade: neither is taken up while it runs.
    publish (*w, fromRoots (tenZeros, 3.0), fromRoots (scaled (tenPoles, 0.5)));
    const auto last = paddedTo (fromRoots (scaled (tenPoles, 0.25)), 10);
    publish (*w, fromRoots (tenZeros, 3.0), last);
    for (int k = 1; k < 8; ++k)
    {
        EXPECT_TRUE (w->isCrossfading());
        w->process (0.5);
        EXPECT_TRUE (w->hasPendingCoefficients());
    }
    ASSERT_FALSE (w->isCrossfading());

    // The next sample takes the last one up, in one refactorization from the cascade that faded in.
    w->process (0.5);
    EXPECT_FALSE (w->hasPendingCoefficients());
    const double* record = Access::coefficientRecords (*w)[Access::inUseRecord (*w)];
    EXPECT_EQ (std::vector<double> (record + 11, record + 22), last);
    EXPECT_EQ (
        std::vector<Section*> (Access::cascades (*w) + 10, Access::cascades (*w) + 10 + Access::fadingCount (*w)),
        fadingIn);
    EXPECT_TRUE (w->isCrossfading());
}

TEST (VantorLibFilterFactorizerProcessing, ResetMemoryDuringACrossfadeClearsTheNewCascadeOnly)
{
    auto w = makeWrapper<10> (fromRoots (tenZeros, 3.0), fromRoots (tenPoles));
    runSamples (*w, noise (100, 15));
    publish (*w, fromRoots (tenZeros, 3.0), fromRoots (scaled (tenPoles, 3.0)));
    runSamples (*w, noise (5, 16));
    ASSERT_TRUE (w->isCrossfading());
    w->resetMemory();
    EXPECT_TRUE (atZeroState (Access::cascades (*w), w->getActiveCount()));
    EXPECT_FALSE (atZeroState (Access::cascades (*w) + 10, Access::fadingCount (*w)));
    EXPECT_TRUE (w->isCrossfading());
}

TEST (VantorLibFilterFactorizerProcessing, CascadesWithoutSectionsScaleInEveryCrossfadePath)
{
    // From gain 0.5 to a cascade and back, every take-up fading (threshold 0), length 4.
    for (const Entry entry : { Entry::sample, Entry::block })
    {
        auto w = makeWrapper<4> ({ 2.0 }, { 4.0 });
        w->setChangeThreshold (0.0);
        w->setCrossfadeLength (4, 48000.0f);
        const auto input = noise (12, 17);
        const auto run = [&] (std::vector<double> x)
        { return entry == Entry::sample ? runSamples (*w, x) : runBlocks (*w, x, { 3 }, true); };

        for (const bool toSections : { true, false })
        {
            SCOPED_TRACE (toSections ? "gain to sections" : "sections to gain");
            if (toSections)
                publish (*w, { 1.0 }, fromRoots ({ -100.0, -300.0 }));
            else
                publish (*w, { 2.0 }, { 4.0 });
            Access::takeUp (*w);
            ASSERT_TRUE (w->isCrossfading());
            CascadeCopy newer (Access::cascades (*w), w->getActiveCount());
            CascadeCopy older (Access::cascades (*w) + 4, Access::fadingCount (*w));
            std::vector<double> expected;
            for (int k = 0; k < 4; ++k)
            {
                const double f = k / 4.0;
                expected.push_back (older.process (input[static_cast<size_t> (k)]) * (1 - f) +
                                    newer.process (input[static_cast<size_t> (k)]) * f);
            }
            const auto actual = run ({ input.begin(), input.begin() + 4 });
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR (actual[static_cast<size_t> (k)], expected[static_cast<size_t> (k)], 1e-15);
            ASSERT_FALSE (w->isCrossfading());
        }
        EXPECT_EQ (w->process (2.0), 1.0);
    }
}

//======================================================================================================================
// Rate changes.
TEST (VantorLibFilterFactorizerProcessing, SetSampleRateRescalesTheCrossfadeLength)
{
    const std::vector<double> numerator{ 1.0 }, denominator = fromRoots ({ -100.0, -300.0 });
    struct Case
    {
        float built;
        std::vector<float> rates;
        int length;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 44100.0f, { 48000.0f }, 480 },
        { 48000.0f, { 44100.0f }, 441 },
        { 22050.0f, { 44100.0f }, 442 },
        { 44100.0f, { 48000.0f, 44100.0f }, 441 },
        { 44100.0f, { 0.0f, -48000.0f, nan, inf }, 441 },           // ignored
        { nan, { 48000.0f }, 480 },                                 // built at an unusable rate
        { 0.0f, { 44100.0f }, 441 },                                // likewise
        { 44100.0f, { 3.0e38f }, std::numeric_limits<int>::max() }, // clamped
        { 44100.0f, { 1.0e-30f }, 1 },                              // at least 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.built << " -> " << c.rates.back());
        auto w = makeWrapper<3> (numerator, denominator, c.built);
        for (const float rate : c.rates)
            w->setSampleRate (rate);
        EXPECT_EQ (w->getCrossfadeLength(), c.length);
        const bool ignored = c.length == 441 && c.rates.size() == 4;
        EXPECT_EQ (w->hasPendingCoefficients(), !ignored);
        if (ignored)
        {
            EXPECT_EQ (w->getFilter()->getSampleRate(), 44100.0f);
            EXPECT_EQ (w->getSampleRate(), 44100.0f);
        }
        else
        {
            EXPECT_EQ (w->getFilter()->getSampleRate(), c.rates.back());
            EXPECT_EQ (w->getSampleRate(), c.rates.back());
        }
    }
}

TEST (VantorLibFilterFactorizerProcessing, RateChangeRediscretisesWithoutACrossfadeAndKeepsARunningOne)
{
    auto w = makeWrapper<10> (fromRoots (tenZeros, 3.0), fromRoots (tenPoles), 44100.0f);
    runSamples (*w, noise (100, 18));
    const double b0Before = w->getActiveSection (0)->digitalNumerator[0];
    w->setSampleRate (48000.0f);
    EXPECT_EQ (w->getActiveSection (0)->digitalNumerator[0], b0Before); // the running cascade is untouched
    w->process (0.0);
    EXPECT_FALSE (w->isCrossfading());
    EXPECT_NE (w->getActiveSection (0)->digitalNumerator[0], b0Before);

    // A crossfade running during a rate change goes on at the new length.
    publish (*w, fromRoots (tenZeros, 3.0), fromRoots (scaled (tenPoles, 3.0)));
    runSamples (*w, noise (240, 19));
    ASSERT_TRUE (w->isCrossfading());
    EXPECT_NEAR (w->getCrossfadePosition(), 240.0 / 480.0, 1e-12);
    w->setSampleRate (96000.0f);
    EXPECT_EQ (w->getCrossfadeLength(), 960);
    runSamples (*w, noise (470, 20));
    EXPECT_TRUE (w->isCrossfading());
    EXPECT_NEAR (w->getCrossfadePosition(), 0.5 + 470.0 / 960.0, 1e-12);
}

TEST (VantorLibFilterFactorizerProcessing, RepublishingUnchangedCoefficientsIsSeamless)
{
    // Zeros of s^3 + 10^9 (the root search restarts at its first step) over stable poles, under CopyMemory.
    const std::vector<double> numerator{ 1e9, 0, 0, 1 };
    const auto denominator = fromRoots ({ -500.0, -2000.0, -8000.0 });
    auto reference = makeWrapper<3> (numerator, denominator, 44100.0f);
    auto w = makeWrapper<3> (numerator, denominator, 44100.0f);
    const auto input = noise (2000, 21);
    const auto expected = runSamples (*reference, input);

    std::vector<double> output;
    int refactorizations = 0;
    for (size_t k = 0; k < input.size(); ++k)
    {
        if (k % 37 == 5)
            publish (*w, numerator, denominator);
        if (k % 101 == 7)
            w->setSampleRate (44100.0f);
        const Section* before = w->getActiveSection (0);
        output.push_back (w->process (input[k]));
        refactorizations += w->getActiveSection (0) != before;
        EXPECT_FALSE (w->isCrossfading());
    }
    EXPECT_EQ (output, expected);
    EXPECT_GT (refactorizations, 50);
    EXPECT_EQ (w->getCrossfadeLength(), 441);
}

//======================================================================================================================
// Settings changed after construction.
TEST (VantorLibFilterFactorizerProcessing, SettingsChangedAfterConstruction)
{
    // As the reactive power-amp wrappers are set up: position 0, 150 ms at 176.4 kHz, KeepMemory, CurvedCrossfade.
    using W = Wrapper<10>;
    auto w = makeWrapper<10> (fromRoots (tenZeros, 3.0), fromRoots (tenPoles), 176400.0f);
    w->setCrossfadePosition (0.0);
    w->setCrossfadeLength (static_cast<int> (std::ceil (176400.0f * 150.0f / 1000.0f)), 176400.0f);
    w->setFilterMemoryResetPolicy (W::FilterMemoryResetPolicy::KeepMemory);
    w->setCrossfadePolicy (W::CrossfadePolicy::CurvedCrossfade);
    EXPECT_EQ (w->getCrossfadeLength(), 26460);
    EXPECT_EQ (w->getFilterMemoryResetPolicy(), W::FilterMemoryResetPolicy::KeepMemory);
    EXPECT_EQ (w->getCrossfadePolicy(), W::CrossfadePolicy::CurvedCrossfade);
    EXPECT_EQ (w->getCrossfadePosition(), 0.0);
    runSamples (*w, noise (500, 22));

    // A large change fades with l / (9 - 8 l) from zero state.
    publish (*w, fromRoots (tenZeros, 3.0), fromRoots (scaled (tenPoles, 3.0)));
    Access::takeUp (*w);
    ASSERT_TRUE (w->isCrossfading());
    CascadeCopy newer (Access::cascades (*w), w->getActiveCount());
    CascadeCopy older (Access::cascades (*w) + 10, Access::fadingCount (*w));
    EXPECT_TRUE (newer.atZeroState());
    const auto input = noise (26460 + 100, 23);
    auto buffer = input;
    for (size_t done = 0; done < buffer.size(); done += 512)
        w->process (buffer.data() + done, buffer.data() + done,
                    static_cast<int> (std::min<size_t> (512, buffer.size() - done)));
    double l = 0.0, worst = 0.0;
    for (size_t k = 0; k < input.size(); ++k)
    {
        const double f = weight (l, true);
        const double e = older.process (input[k]) * (1 - f) + newer.process (input[k]) * f;
        worst = std::max (worst, std::abs (buffer[k] - e) / std::max (1.0, std::abs (e)));
        l = std::min (1.0, l + 1.0 / 26460);
    }
    EXPECT_LE (worst, 1e-12);
    EXPECT_FALSE (w->isCrossfading());

    // A small change swaps at once, at zero state.
    publish (*w, fromRoots (tenZeros, 3.0), fromRoots (scaled (tenPoles, 3.001)));
    Access::takeUp (*w);
    EXPECT_FALSE (w->isCrossfading());
    EXPECT_TRUE (atZeroState (Access::cascades (*w), w->getActiveCount()));

    // The length keeps its duration across a rate change: 150 ms at 44.1 kHz.
    w->setSampleRate (44100.0f);
    EXPECT_EQ (w->getCrossfadeLength(), 6615);
}

//======================================================================================================================
// Knob publication and the instantiations.
namespace
{
/** A parametric filter of order N with P knobs whose coefficient function places N stable poles and N - 1 zeros
    by the knob values: moving a knob by 0.4 moves roots by far more than 1000 rad/s. A knob at NaN makes the
    coefficients NaN. */
template <int N, int P>
class KnobFilter : public Base<N, P>
{
public:
    explicit KnobFilter (float rate) : Base<N, P> (rate) { onParameterValueChange(); }

    void onParameterValueChange() override
    {
        double denominator[N + 1] = { 1.0 };
        double numerator[N + 1] = { 1.0 };
        int poles = 0;
        for (int j = 0; poles < N; ++j)
        {
            const double v = this->parameters[j % P];
            const double w = 2.0 * 3.141592653589793 * 300.0 * (j + 1) * (1.0 + 2.0 * v);
            if (N - poles >= 2)
            {
                multiply (denominator, poles, { w * w, w / 0.7, 1.0 }, 2);
                poles += 2;
            }
            else
            {
                multiply (denominator, poles, { w, 1.0, 0.0 }, 1);
                poles += 1;
            }
        }
        for (int j = 0; j < N - 1; ++j)
            multiply (numerator, j, { 100.0 * (j + 1) * (1.0 + this->parameters[(j + 1) % P]), 1.0, 0.0 }, 1);
        this->setAnalogCoefficients (denominator, numerator);
    }

private:
    /** c (degree d) times the factor f (degree e), in place. */
    static void multiply (double* c, int d, std::array<double, 3> f, int e)
    {
        double result[N + 1] = {};
        for (int i = 0; i <= d; ++i)
            for (int k = 0; k <= e; ++k)
                result[i + k] += c[i] * f[static_cast<size_t> (k)];
        std::copy (result, result + N + 1, c);
    }
};

template <int N, int P>
std::unique_ptr<Wrapper<N, P>> makeKnobWrapper (float rate = 48000.0f)
{
    using W = Wrapper<N, P>;
    VantorLib::AutoPointer<Base<N, P>> filter (new KnobFilter<N, P> (rate));
    return std::make_unique<W> (filter, W::RootsAssociationPolicy::FirstFreeAssociation,
                                W::RootsSortingPolicy::AscendingMagnitude, W::FilterMemoryResetPolicy::CopyMemory,
                                W::CrossfadePolicy::LinearCrossfade, 1000.0, false);
}

template <int N, int P>
struct Instance
{
    static constexpr int order = N;
    static constexpr int knobs = P;
};
} // namespace

template <typename I>
class VantorLibFilterFactorizerInstances : public ::testing::Test
{
};
using Instances =
    ::testing::Types<Instance<3, 1>, Instance<3, 2>, Instance<4, 1>, Instance<4, 2>, Instance<4, 5>, Instance<4, 7>,
                     Instance<5, 2>, Instance<5, 3>, Instance<5, 4>, Instance<5, 5>, Instance<6, 1>, Instance<6, 2>,
                     Instance<6, 3>, Instance<6, 4>, Instance<6, 5>, Instance<7, 2>, Instance<8, 1>, Instance<10, 6>>;
TYPED_TEST_SUITE (VantorLibFilterFactorizerInstances, Instances);

TYPED_TEST (VantorLibFilterFactorizerInstances, KnobChangesRunAndWrappersStayIndependent)
{
    constexpr int N = TypeParam::order, P = TypeParam::knobs;
    auto changed = makeKnobWrapper<N, P>(), other = makeKnobWrapper<N, P>(), untouched = makeKnobWrapper<N, P>();
    EXPECT_EQ (changed->getActiveCount(), (N + 1) / 2);
    const auto input = noise (1500, 24);
    auto a = input, b = input, c = input;
    changed->process (a.data(), a.data(), 500);
    other->process (b.data(), b.data(), 500);
    untouched->process (c.data(), c.data(), 500);

    // The same value again publishes nothing; a new one publishes and, at the next block, fades.
    EXPECT_TRUE (changed->setFilterParameter (0, 0.5f));
    EXPECT_FALSE (changed->hasPendingCoefficients());
    for (int knob = 0; knob < P; ++knob)
        EXPECT_TRUE (changed->setFilterParameter (knob, 0.9f));
    EXPECT_TRUE (changed->hasPendingCoefficients());
    EXPECT_EQ (changed->getFilter()->getParameter (P - 1), 0.9f);
    changed->process (a.data() + 500, a.data() + 500, 1000);
    other->process (b.data() + 500, b.data() + 500, 1000);
    untouched->process (c.data() + 500, c.data() + 500, 1000);
    EXPECT_FALSE (changed->hasPendingCoefficients());
    EXPECT_NE (a, c);
    EXPECT_EQ (b, c); // the other wrapper of this instantiation was not touched
    for (const double y : a)
        ASSERT_TRUE (std::isfinite (y));

    // A NaN is always published, and refused at the take-up: the cascade goes on.
    const Section* running = changed->getActiveSection (0);
    EXPECT_TRUE (changed->setFilterParameter (0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE (changed->hasPendingCoefficients());
    EXPECT_TRUE (std::isfinite (changed->process (1.0)));
    EXPECT_FALSE (changed->hasPendingCoefficients());
    EXPECT_EQ (changed->getActiveSection (0), running);
    // NaN again: the comparison finds it changed once more.
    EXPECT_TRUE (changed->setFilterParameter (0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE (changed->hasPendingCoefficients());
}

namespace
{
/** Fixed coefficients except numerator term 1, which is 0 times knob 0 (so +0 or -0). */
class SignedZeroFilter : public Base<3>
{
public:
    SignedZeroFilter() : Base<3> (48000.0f) { onParameterValueChange(); }
    void onParameterValueChange() override
    {
        const double denominator[] = { 6e6, 1.1e4, 1.0, 0.0 };
        const double numerator[] = { 1e6, 0.0 * this->parameters[0], 0.0, 0.0 };
        this->setAnalogCoefficients (denominator, numerator);
    }
};
} // namespace

TEST (VantorLibFilterFactorizerProcessing, SetFilterParameterComparesZeroSignsAsEqual)
{
    using W = Wrapper<3>;
    VantorLib::AutoPointer<Base<3>> filter (new SignedZeroFilter());
    W w (filter, W::RootsAssociationPolicy::FirstFreeAssociation, W::RootsSortingPolicy::AscendingMagnitude,
         W::FilterMemoryResetPolicy::CopyMemory, W::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    EXPECT_TRUE (w.setFilterParameter (0, -1.0f));
    EXPECT_TRUE (std::signbit (w.getFilter()->getAnalogNumerator()[1]));
    EXPECT_FALSE (w.hasPendingCoefficients());
    EXPECT_FALSE (w.setFilterParameter (3, 1.0f)); // no such knob: ignored
    EXPECT_FALSE (w.setFilterParameter (-1, 1.0f));
    EXPECT_FALSE (w.hasPendingCoefficients());
}

TEST (VantorLibFilterFactorizerProcessing, RequestsMadeWhileTheTokenIsTakenAreAppliedLater)
{
    auto w = makeKnobWrapper<4, 2>();
    auto& token = Access::writerToken (*w);

    // Taken by another writer: the request is left, never waited for; the processing call applies it only when
    // the token is free again, then takes the publication up in the same call.
    ASSERT_TRUE (token.tryAcquire());
    EXPECT_FALSE (w->setFilterParameter (1, 0.1f));
    EXPECT_FALSE (w->setFilterParameter (1, 0.9f)); // the newer request for the knob replaces the first
    EXPECT_EQ (w->getFilter()->getParameter (1), 0.5f);
    w->process (0.0);
    EXPECT_EQ (w->getFilter()->getParameter (1), 0.5f);
    EXPECT_FALSE (w->hasPendingCoefficients());
    token.release();
    w->process (0.0);
    EXPECT_EQ (w->getFilter()->getParameter (1), 0.9f);
    EXPECT_FALSE (w->hasPendingCoefficients());
    EXPECT_TRUE (w->isCrossfading());

    // A writer that gets the token applies requests left before it ahead of its own: its value wins.
    ASSERT_TRUE (token.tryAcquire());
    EXPECT_FALSE (w->setFilterParameter (0, 0.2f));
    token.release();
    EXPECT_TRUE (w->setFilterParameter (0, 0.7f));
    EXPECT_EQ (w->getFilter()->getParameter (0), 0.7f);
    std::vector<double> block (2000, 0.0);
    w->process (block.data(), block.data(), 2000);
    w->process (block.data(), block.data(), 2000);
    EXPECT_EQ (w->getFilter()->getParameter (0), 0.7f);
    EXPECT_FALSE (w->hasPendingCoefficients());
}

//======================================================================================================================
// Nothing allocates on the audio path or in the publications of the rate hook.
TEST (VantorLibFilterFactorizerProcessing, ProcessingRefactorizationAndPublicationAllocateNothing)
{
    auto w = makeWrapper<10> (fromRoots (tenZeros, 3.0), fromRoots (tenPoles));
    auto knobs = makeKnobWrapper<10, 6>();
    const auto moved = paddedTo (fromRoots (scaled (tenPoles, 3.0)), 10);
    const auto top = paddedTo (fromRoots (tenZeros, 3.0), 10);
    const auto original = paddedTo (fromRoots (tenPoles), 10);
    auto block = noise (512, 25);

    tessivar::test::AllocationScope scope;
    w->setCoefficients (top.data(), moved.data());
    for (int k = 0; k < 600; ++k) // take-up, refactorization and a crossfade, sample by sample
        block[static_cast<size_t> (k % 512)] = w->process (block[static_cast<size_t> (k % 512)]);
    w->setSampleRate (44100.0f);
    w->process (block.data(), block.data(), 512); // the take-up of the new rate
    w->setCoefficients (top.data(), original.data());
    knobs->setFilterParameter (2, 0.8f);
    for (int k = 0; k < 3; ++k)
        knobs->process (block.data(), block.data(), 512);
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace FilterFactorizerProcessingTestFile
