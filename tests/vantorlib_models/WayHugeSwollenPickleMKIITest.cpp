/*
 * Runs the whole pedal through processMono and checks that knobs, bypass, rate changes and resets
 * reach the circuit solver, the fixed filters and the tone stage as intended. A knob write takes
 * effect in the circuit at the next processed block, so the tests process a block, at times an
 * empty one, between writing a knob and reading the result. Most comparisons run two models
 * through the same history and demand equal samples, so any difference in hidden state shows. The
 * tone stage crossfades after it takes up new coefficients, and tests that depend on a settled
 * stage first process enough samples to get past that.
 */
#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace WayHugeSwollenPickleMKIITestFile
{

using VantorLib::WayHugeSwollenPickleMKII;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Phase starts at zero on every call, so two buffers rendered one after the other do not join into
// one continuous sine.
std::vector<double> sine (int length, double amplitude, double hz, double rate)
{
    std::vector<double> s (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
        s[static_cast<size_t> (n)] = amplitude * std::sin (2.0 * pi * hz * n / rate);
    return s;
}

// Overwrites the buffer with the model's output. The block size must be positive, as a size of
// zero would never advance the position.
void render (WayHugeSwollenPickleMKII& model, std::vector<double>& buffer, int block)
{
    for (size_t position = 0; position < buffer.size(); position += static_cast<size_t> (block))
    {
        // The last block shrinks to what is left: 300 samples in blocks of 256 would run as 256
        // and then 44.
        const int n = static_cast<int> (std::min (buffer.size() - position, static_cast<size_t> (block)));
        model.processMono (buffer.data() + position, buffer.data() + position, n);
    }
}

// Compares the solver's memory only: both ages of every node voltage and the capacitor currents.
// Filter and tone stage memory are not looked at, so callers must compare later output to cover
// those.
bool sameState (const WayHugeSwollenPickleMKII& a, const WayHugeSwollenPickleMKII& b)
{
    for (int node = 0; node < WayHugeSwollenPickleMKII::numNodes; ++node)
        for (int age = 0; age < 2; ++age)
            if (a.getNodeHistory (node, age) != b.getNodeHistory (node, age))
                return false;
    // memcmp works on bits, so 0.0 and -0.0 count as different here, while the node comparison
    // above takes them as equal.
    return std::memcmp (a.getCapacitorCurrents(), b.getCapacitorCurrents(), sizeof (double) * 13) == 0;
}
} // namespace

// The parameter table and the component values the constructor leaves (defaults applied).
TEST (WayHugeSwollenPickleMKII, ParametersAndComponentsAsBuilt)
{
    WayHugeSwollenPickleMKII model (44100.0f);
    const char* names[] = {
        "Status", "Impedance", "Sustain", "Clip", "Crunch", "Voice", "Filter", "Scoop", "Loudness"
    };
    // Voice defaults to 0 while the tone filter is built with its knobs at 0.5, so construction
    // alone already leaves a tone change for the first block to take up.
    const float defaults[] = { 1.0f, 0.2f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f };
    ASSERT_EQ (model.getNumParameters(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_STREQ (model.getParameterRecord (i)->name, names[i]);
        EXPECT_EQ (model.getParameterRecord (i)->defaultValue, defaults[i]);
        EXPECT_EQ (model.getParameterValue (i), defaults[i]);
    }
    const double* c = model.getComponents();
    // Entries 11, 12, 15, 16 and 27 are left out because they follow the Sustain, Clip and Crunch
    // knobs; they are checked separately below.
    const struct
    {
        int entry;
        double value;
    } fixed[] = { { 0, 9.0 },
                  { 1, 7.88 },
                  { 2, 7.86 },
                  { 3, 3.0303030303030302e-5 },
                  { 4, 2.1276595744680853e-6 },
                  { 5, 1e-5 },
                  { 6, 4.7e-10 },
                  { 7, 1e-4 },
                  { 8, 3.3e-9 },
                  { 9, 1e-7 },
                  { 10, 0.01 },
                  { 13, 1e-6 },
                  { 14, 1e-4 },
                  { 17, 2.1276595744680853e-6 },
                  { 18, 1e-5 },
                  { 19, 4.7e-10 },
                  { 20, 1e-7 },
                  { 21, 4.7e-8 },
                  { 22, 1e-4 },
                  { 23, 3.3e-9 },
                  { 24, 1e-6 },
                  { 25, 0.01 },
                  { 26, 1e-4 },
                  { 28, 2.1276595744680853e-6 },
                  { 29, 1e-5 },
                  { 30, 4.7e-10 },
                  { 31, 1e-7 },
                  { 32, 1e-4 },
                  { 33, 3.3e-9 },
                  { 34, 1e-6 },
                  { 35, 0.01 },
                  { 36, 3.0303030303030302e-5 } };
    for (const auto& f : fixed)
        EXPECT_EQ (c[f.entry], f.value) << "entry " << f.entry;
    // Sustain 0.5: legs 54 001 and 47 000 ohms; Clip 0: 500 001 and 1 ohm; Crunch 0.5: 47 100 ohms.
    // The knob terms are single precision: (1 - 0.92 * 0.5) * 100 is 53.99999 in float.
    EXPECT_NEAR (c[11], 1.0 / 54001.0, 1e-6 / 54001.0);
    EXPECT_NEAR (c[12], 1.0 / 47000.0, 1e-6 / 47000.0);
    EXPECT_EQ (c[15], 1.0 / 500001.0);
    EXPECT_EQ (c[16], 1.0);
    EXPECT_EQ (c[27], 1.0 / 47100.0);

    const double reference[] = { 0.255763418656971, 5.100542611378563, 0.037963769804968, 7.396e-12,
                                 4.282e-12,         0.308779208437337, 0.308779208436904, 0.308779208435937,
                                 0.308779208436393, 1.76004152348601,  1.760041523485698, 1.760041523486162,
                                 0.060890805556715, 0.308423648569948, 0.308423648570201, 0.308423648570658,
                                 1.758014832004442, 1.758014832009604, 0.060711428031332, 0.0 };
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ (model.getReferenceNodeVoltages()[n], reference[n]) << "node " << n;

    EXPECT_EQ (model.getFixedBoostFilter().kind, 4);
    EXPECT_EQ (model.getFixedBoostFilter().frequency, 5000.0f);
    EXPECT_EQ (model.getFixedBoostFilter().q, 0.4f);
    EXPECT_EQ (model.getFixedBoostFilter().gain, 1.258925437927246f);
    EXPECT_EQ (model.getCrunchTrimFilter().kind, 4);
    EXPECT_EQ (model.getCrunchTrimFilter().frequency, 690.0f);
    EXPECT_EQ (model.getCrunchTrimFilter().q, 0.1f);
    EXPECT_EQ (model.getCrunchTrimFilter().gain, 1.0f) << "Crunch 0.5";
    EXPECT_EQ (model.getImpedanceFilter().kind, 3);
    EXPECT_EQ (model.getImpedanceFilter().frequency, 3200.0f);
    EXPECT_EQ (model.getImpedanceFilter().q, 0.9f);
}

// Knobs 1 to 4 reach the components and filters at the next processed block.
TEST (WayHugeSwollenPickleMKII, CircuitKnobMapping)
{
    WayHugeSwollenPickleMKII model (44100.0f);
    std::vector<double> block (16, 0.0);
    // The buffer is processed in place and not cleared, so each call feeds the previous output
    // back in. That does not matter to the component checks, which depend on the knobs alone.
    auto apply = [&] (int index, float value)
    {
        model.setParameterValue (index, value);
        model.processMono (block.data(), block.data(), 16);
    };

    apply (1, 1.0f);
    EXPECT_EQ (model.getImpedanceFilter().outputGain, 1.0f);
    EXPECT_EQ (model.getImpedanceFilter().gain, 1.0f);
    apply (1, 0.0f);
    EXPECT_NEAR (model.getImpedanceFilter().outputGain, 0.1f, 1e-7);
    EXPECT_NEAR (model.getImpedanceFilter().gain, 0.0001f, 1e-10);

    // The three Crunch checks fit 100 + 470 000 * x ohms, with x = 1 at knob 1, 0.1 at 0.5 and
    // 0.05 at 0.25.
    apply (4, 1.0f);
    EXPECT_EQ (model.getComponents()[27], 1.0 / 470100.0);
    EXPECT_NEAR (model.getCrunchTrimFilter().gain, 0.6918309, 1e-7);
    apply (4, 0.5f);
    EXPECT_EQ (model.getComponents()[27], 1.0 / 47100.0);
    EXPECT_EQ (model.getCrunchTrimFilter().gain, 1.0f);
    apply (4, 0.25f); // x = 0.05: 23 600 ohms
    EXPECT_NEAR (model.getComponents()[27], 1.0 / 23600.0, 1e-12);

    // Clip 1 swaps the two legs found at Clip 0. The 1 ohm left at the short end keeps the stored
    // reciprocal finite.
    apply (3, 1.0f);
    EXPECT_EQ (model.getComponents()[15], 1.0);
    EXPECT_EQ (model.getComponents()[16], 1.0 / 500001.0);
    // At Sustain 0 the 0.92 term vanishes, so nothing is rounded in float and the legs can be
    // compared exactly, unlike at 0.5.
    apply (2, 0.0f);
    EXPECT_EQ (model.getComponents()[11], 1.0 / 100001.0);
    EXPECT_EQ (model.getComponents()[12], 1.0 / 1000.0);

    // A NaN knob is taken as given and never crashes; the solver gives up on every sample and outputs 0.
    apply (2, std::numeric_limits<float>::quiet_NaN());
    // The last apply wrote its output into this buffer, so these are the samples made with the NaN
    // knob.
    for (double y : block)
        EXPECT_TRUE (std::isfinite (y));
}

// Both models share one history, then only one of them gets an extra block while bypassed. If
// bypass moved any state, the two would part on the block that follows.
TEST (WayHugeSwollenPickleMKII, StatusBypassCopiesAndFreezes)
{
    WayHugeSwollenPickleMKII model (44100.0f), untouched (44100.0f);
    auto warm = sine (300, 0.3, 220.0, 44100.0);
    auto warmCopy = warm;
    model.processMono (warm.data(), warm.data(), 300);
    untouched.processMono (warmCopy.data(), warmCopy.data(), 300);

    // 0.49 bypasses and 0.5, used further down, processes again, which pins the switching point
    // from both sides.
    model.setParameterValue (0, 0.49f);
    auto in = sine (256, 0.7, 330.0, 44100.0);
    std::vector<double> out (256);
    model.processMono (in.data(), out.data(), 256);
    EXPECT_EQ (std::memcmp (in.data(), out.data(), sizeof (double) * 256), 0);
    EXPECT_TRUE (sameState (model, untouched));

    model.setParameterValue (0, 0.5f);
    auto next = sine (256, 0.3, 220.0, 44100.0);
    auto nextCopy = next;
    model.processMono (next.data(), next.data(), 256);
    untouched.processMono (nextCopy.data(), nextCopy.data(), 256);
    EXPECT_EQ (next, nextCopy) << "processing resumes where it stopped";
}

TEST (WayHugeSwollenPickleMKII, ToneKnobPublishesOnlyOnAChange)
{
    WayHugeSwollenPickleMKII model (44100.0f);
    auto& stage = model.getToneVolumeStage();
    double none = 0.0;
    model.processMono (&none, &none, 0); // takes up the construction's publication (Voice 0)
    ASSERT_FALSE (stage.hasPendingCoefficients());
    // 0.5 is the value the knob already holds, so nothing may be published.
    model.setParameterValue (6, 0.5f);
    EXPECT_FALSE (stage.hasPendingCoefficients());
    model.setParameterValue (6, 0.7f);
    EXPECT_TRUE (stage.hasPendingCoefficients());
    EXPECT_EQ (stage.getFilter()->getParameter (1), 0.7f);

    // A zero-sample block takes the publication up (once no crossfade runs) and touches nothing else.
    std::vector<double> warm = sine (2000, 0.3, 220.0, 44100.0);
    // 2000 samples outlast two crossfades of 441 samples each at this rate, the construction's and
    // the one for Filter 0.7.
    model.processMono (warm.data(), warm.data(), 2000);
    ASSERT_FALSE (stage.isCrossfading());
    model.setParameterValue (7, 0.1f);
    WayHugeSwollenPickleMKII::ToneVolumeStage* s = &stage;
    // Read after a signal has run, so that even one stray sample through the chain would be likely
    // to move these memories.
    const double boostY1 = model.getFixedBoostFilter().y1, trimY1 = model.getCrunchTrimFilter().y1;
    const double node19 = model.getNodeHistory (19, 0);
    double dummy = 0.0;
    model.processMono (&dummy, &dummy, 0);
    EXPECT_FALSE (s->hasPendingCoefficients());
    EXPECT_EQ (model.getFixedBoostFilter().y1, boostY1);
    EXPECT_EQ (model.getCrunchTrimFilter().y1, trimY1);
    EXPECT_EQ (model.getNodeHistory (19, 0), node19);
}

TEST (WayHugeSwollenPickleMKII, SampleRateChange)
{
    WayHugeSwollenPickleMKII model (44100.0f);
    // The crossfade lasts a hundredth of a second: 44100 / 100 = 441 samples, and 882 after the
    // change to 88200.
    EXPECT_EQ (model.getToneVolumeStage().getCrossfadeLength(), 441);
    // The signal moves the node away from its reference voltage, so a rate change that reloaded
    // the reference state would be noticed.
    std::vector<double> warm = sine (200, 0.3, 220.0, 44100.0);
    model.processMono (warm.data(), warm.data(), 200);
    const double kept = model.getNodeHistory (1, 0);
    model.setSampleRate (88200.0f);
    EXPECT_EQ (model.getToneVolumeStage().getCrossfadeLength(), 882);
    EXPECT_EQ (model.getSolverSampleRate(), 88200.0f);
    EXPECT_EQ (model.getFixedBoostFilter().sampleRate, 88200.0f);
    EXPECT_EQ (model.getCrunchTrimFilter().sampleRate, 88200.0f);
    EXPECT_EQ (model.getImpedanceFilter().sampleRate, 88200.0f);
    EXPECT_EQ (model.getNodeHistory (1, 0), kept) << "the solver state is kept";
}

// Block size 1 and 512 give the same samples; a reset gives what a fresh model gives; NaN and infinite input give
// finite output and the chain recovers after a reset.
TEST (WayHugeSwollenPickleMKII, NullTestsAndBadInput)
{
    for (float rate : { 22050.0f, 176400.0f, 384000.0f })
    {
        WayHugeSwollenPickleMKII a (rate), b (rate), fresh (rate);
        // Past the tone stage's first crossfade (the construction publishes Voice 0), in the same blocks.
        for (auto* m : { &a, &b })
        {
            // At the highest rate here a crossfade takes 3840 samples, so 8192 are enough at every
            // rate. Both models settle in equal blocks, which leaves the sine below as the only
            // part where block size differs.
            std::vector<double> settle (8192, 0.0);
            render (*m, settle, 512);
        }
        auto x = sine (2048, 1.5, 220.0, rate);
        auto y = x;
        render (a, x, 1);
        render (b, y, 512);
        EXPECT_EQ (x, y) << rate;

        std::vector<double> burst = {
            0.1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e6, 8.0, -8.0
        };
        // Keeps the six values above and fills the other 506 with 0.2, so ordinary samples follow
        // the bad ones through the same chain.
        burst.resize (512, 0.2);
        render (a, burst, 64);
        for (double v : burst)
            ASSERT_TRUE (std::isfinite (v)) << rate;

        a.resetMemory();
        std::vector<double> settle (8192, 0.0);
        // Model a is long past its construction crossfade, while this one has yet to run it.
        // Settling before the reset puts both tone stages on the same coefficients, so the
        // comparison tests the reset alone.
        render (fresh, settle, 512);
        fresh.resetMemory();
        auto p = sine (1024, 0.3, 220.0, rate);
        auto q = p;
        render (a, p, 256);
        render (fresh, q, 256);
        EXPECT_EQ (p, q) << rate;
    }
}

TEST (WayHugeSwollenPickleMKII, ProcessingAllocatesNothing)
{
    WayHugeSwollenPickleMKII model (176400.0f);
    auto in = sine (512, 2.0, 220.0, 176400.0);
    std::vector<double> out (512);
    // Counting starts here, so the model and both buffers have to be created before this line.
    tessivar::test::AllocationScope scope;
    for (int block = 0; block < 16; ++block)
    {
        // Status is left on, since a bypassed block would exercise nothing. Each block shifts
        // every knob by 7 steps modulo 10, so all of them change every time: knob 3 gets 3/9 in
        // block 0 and 10 % 10 = 0 in block 1. Over 16 blocks each knob visits all ten values from
        // 0 to 1.
        for (int knob = 1; knob < 9; ++knob)
            model.setParameterValue (knob, static_cast<float> ((block * 7 + knob) % 10) / 9.0f);
        model.processMono (in.data(), out.data(), 512);
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace WayHugeSwollenPickleMKIITestFile
