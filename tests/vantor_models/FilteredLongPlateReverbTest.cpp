/*
 * Checks a plate reverb from its parameter table to stored sample values. Its signal path, rebuilt
 * by hand in the time-change test, runs from a short pre-modulation delay into two tanks held by a
 * crossfader, then through a high-pass and a low-pass filter, with the delayed signal added as the
 * dry part. Pre-delay and time changes wait for the next block and then fade, so tests that need
 * settled tanks call finishFade first; decay, bandwidth and damping reach both tanks at once.
 * Expected values come from hand-set tanks and delays, the tap tables and a golden table.
 */
#include "models/NamespacedVantorFilteredLongPlateReverb.h"

#include "AllocationCounter.h"
#include "StereoProcessorRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilteredLongPlateReverbTestFile
{

using Vantor::DattorroReverb;
using Vantor::FilteredLongPlateReverb;
using Vantor::VicanekFilter;
using Mode = Vantor::AudioProcessor::ProcessingMode;
using P = FilteredLongPlateReverb::Parameter;
using Tank = DattorroReverb<double>;
using tessivar::test::impulse;
using tessivar::test::Route;
using tessivar::test::run;
using tessivar::test::Stereo;

namespace
{
std::unique_ptr<FilteredLongPlateReverb> makeReverb (float rate = 44100.0f, int block = 512)
{
    // The object is built at 44100 Hz and then given its rate, because the constructor's rate does
    // not reach the members; ConstructionState shows that.
    auto reverb = std::make_unique<FilteredLongPlateReverb> ("Long Plate Reverb", 44100.0f);
    reverb->setSampleRate (rate);
    reverb->setBlockSize (block);
    return reverb;
}

std::vector<double> noise (size_t n, unsigned seed, double level = 0.5)
{
    // A fixed seed makes a render repeatable within one build. The standard fixes the engine's
    // numbers but not how the distribution maps them, so the samples may differ between standard
    // libraries; for that reason noise serves only for comparisons between renders and for level
    // checks, not for stored values.
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> value (-level, level);
    std::vector<double> x (n);
    for (auto& v : x)
        v = value (engine);
    return x;
}

/** Both tanks of the crossfader. */
template <typename Check>
void forBothTanks (const FilteredLongPlateReverb& reverb, Check&& check)
{
    // The check runs on the current tank first and the spare second. A setting that reached only
    // the current one would be lost after the next swap.
    check (reverb.getTanks().getCurrentCopy());
    check (reverb.getTanks().getSpareCopy());
}

/** Runs silence until a running crossfade has ended. */
void finishFade (FilteredLongPlateReverb& reverb)
{
    std::vector<double> silence (512, 0.0), right (512);
    // The first block runs unconditionally, because a queued change starts its fade only when a
    // block is processed and isCrossfading() is still false before that. The cap of 100 blocks is
    // 51200 samples, more than twice the 22050 of a fade at 44100 Hz, and keeps a fade that never
    // ends from hanging the test.
    for (int i = 0; i < 100 && (i == 0 || reverb.getTanks().isCrossfading()); ++i)
        reverb.processMonoToStereo (silence.data(), silence.data(), right.data(), 512);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE (reverb.getTanks().isCrossfading());
}

size_t onset (const std::vector<double>& x)
{
    // Compares with exact zero, so even the smallest output counts as the onset. A signal of zeros
    // gives x.size(), one past the last index.
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0)
            return i;
    return x.size();
}

double rms (const std::vector<double>& x, size_t from, size_t count)
{
    // The range from + count must lie within x, and count must not be 0, as the mean would then be
    // 0 / 0.
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += x[i] * x[i];
    return std::sqrt (sum / double (count));
}
} // namespace

TEST (FilteredLongPlateReverb, ParameterTable)
{
    FilteredLongPlateReverb reverb ("Long Plate Reverb", 44100.0f);
    EXPECT_EQ (reverb.getName().toStdString(), "Long Plate Reverb");
    EXPECT_EQ (reverb.getNumParameters(), 15);
    EXPECT_EQ (reverb.getNumInputChannels(), 2);
    EXPECT_EQ (reverb.getNumOutputChannels(), 2);
    // Rows stand in index order. Minimum and maximum are in the parameter's own unit, but the
    // default is the normalised value from 0 to 1: "HPF Frequency" at 0 means 20 Hz and "LPF
    // Frequency" at 1 means 22050 Hz, as the filter checks in ConstructionState confirm.
    const struct
    {
        const char* name;
        float minimum, maximum, defaultValue;
        Vantor::ScaleType curve;
        float factor;
    } rows[] = {
        { "Status", 0.0f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Dry Level", 0.0f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Wet Level", 0.0f, 1.0f, 0.5f, Vantor::linearScale, 0.0f },
        { "Pre Delay", 0.0f, 200.0f, 0.0f, Vantor::linearScale, 0.0f },
        { "Early Reflections", 0.0f, 1.0f, 0.5f, Vantor::linearScale, 0.0f },
        { "Bandwidth", 0.0f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Decay", 0.0f, 1.0f, 0.0f, Vantor::linearScale, 0.0f },
        { "Damping", 0.0f, 1.0f, 0.5f, Vantor::linearScale, 0.0f },
        { "Density", 0.0f, 1.0f, 0.45f, Vantor::linearScale, 0.0f },
        { "Time", 0.1f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Modulation", 0.0f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "HPF Frequency", 20.0f, 1000.0f, 0.0f, Vantor::bentScale, 9.0f },
        { "LPF Frequency", 4000.0f, 22050.0f, 1.0f, Vantor::bentScale, 9.0f },
        { "Pre Modulation Rate", 0.1f, 10.0f, 0.0f, Vantor::linearScale, 0.0f },
        { "Pre Modulation Depth", 0.0f, 1.0f, 0.0f, Vantor::linearScale, 0.0f },
    };
    tessivar::test::expectParameterTable (reverb, rows);
}

TEST (FilteredLongPlateReverb, ConstructionState)
{
    // The constructor is given 48000 Hz on purpose: the delays, tanks and filters below must still
    // report 44100 Hz, since they take a new rate only through setSampleRate.
    FilteredLongPlateReverb reverb ("Long Plate Reverb", 48000.0f);
    for (int channel : { 0, 1 })
    {
        const auto& delay = reverb.getPreModulation (channel);
        using D = Vantor::FilteredPingPongDelayEffect<double>::Parameter;
        EXPECT_EQ (delay.getName().toStdString(), "Filtered Ping Pong Delay");
        EXPECT_EQ (delay.getSampleRate(), 44100.0f);
        EXPECT_EQ (delay.getParameterRange (D::delayTime).minimum, 1.0f);
        // With the range narrowed to 1 to 2 ms, the normalised delay time 0 set below means 1 ms,
        // not no delay.
        EXPECT_EQ (delay.getParameterRange (D::delayTime).maximum, 2.0f);
        EXPECT_EQ (delay.getParameterValue (D::dryLevel), 0.0f);
        EXPECT_EQ (delay.getParameterValue (D::wetLevel), 1.0f);
        EXPECT_EQ (delay.getParameterValue (D::bpmSync), 0.0f);
        EXPECT_EQ (delay.getParameterValue (D::delayTime), 0.0f);
        EXPECT_EQ (delay.getParameterValue (D::feedback), 0.0f);
        EXPECT_EQ (delay.getExcursion(), 9);
        EXPECT_EQ (delay.getLine (0).getDelay(), 45); // 1 ms: the echo 44 samples late
        EXPECT_EQ (delay.getMaximumTempoDelayInMillis(), 0.0f);
        EXPECT_EQ (delay.getLine (1).getStorageSize(), 88200); // no room for tempo delays
    }
    forBothTanks (reverb,
                  [] (const Tank& tank)
                  {
                      EXPECT_EQ (tank.getSampleRate(), 44100.0f);
                      // The tanks give only reverberation, dry 0 and wet 1; the reverb applies its
                      // own dry and wet levels after the filters.
                      EXPECT_EQ (tank.getParameter (Tank::dryLevelParameter), 0.0);
                      EXPECT_EQ (tank.getParameter (Tank::wetLevelParameter), 1.0);
                      EXPECT_EQ (tank.getPreDelay().getDelay(), 1);
                      EXPECT_EQ (tank.getDecayDiffusion(), 0.25);
                      // This coefficient is 1 - "Damping", here 1 - 0.5. The tests below follow
                      // the same rule with 0.2 giving 0.8 and 0.1 giving 0.9.
                      EXPECT_EQ (tank.getFilter (1).c, 0.5);
                      EXPECT_EQ (tank.getFilter (0).c, 1.0);
                      EXPECT_EQ (tank.getFilter (3).c, 1.0);
                      // The parameter is a float widened to double, and 0.45f is not the double
                      // 0.45, so the exact comparison needs the same widening. 0.5 and 1.0 are
                      // exact in both types.
                      EXPECT_EQ (tank.getParameter (Tank::densityParameter), double (0.45f));
                      EXPECT_EQ (tank.getParameter (Tank::timeScaleParameter), 1.0);
                      EXPECT_EQ (tank.getParameter (Tank::modulationParameter), 1.0);
                      EXPECT_EQ (tank.getParameter (Tank::earlyReflectionsParameter), 0.5);
                  });
    const auto& tanks = reverb.getTanks();
    // The fade lasts half a second: 22050 samples here, 24000 at 48000 Hz in RateChange.
    EXPECT_EQ (tanks.getLength(), 22050);
    EXPECT_EQ (tanks.getCurve(), Vantor::bentScale);
    // Pre-delay and time scale are the two settings that go through the fade. Both move read
    // positions in the delay lines, where a sudden change would make the output jump.
    ASSERT_EQ (tanks.getQueue().getSize(), 2);
    EXPECT_EQ (tanks.getQueue()[0].getParameterIndex(), Tank::preDelayParameter);
    EXPECT_EQ (tanks.getQueue()[1].getParameterIndex(), Tank::timeScaleParameter);
    EXPECT_FALSE (tanks.isCrossfading());
    // Filters 0 and 1 are the high-pass pair and 2 and 3 the low-pass pair. The mono route uses 0
    // and 2, as the time-change test relies on.
    EXPECT_EQ (reverb.getFilter (0).frequency, 20.0f);
    EXPECT_EQ (reverb.getFilter (2).frequency, 22050.0f);
    EXPECT_EQ (reverb.getFilter (1).kind, VicanekFilter<double>::highPass);
    EXPECT_EQ (reverb.getFilter (3).kind, VicanekFilter<double>::lowPass);
    EXPECT_EQ (reverb.getFilter (3).sampleRate, 44100.0f);
    EXPECT_EQ (reverb.getDryLevel(), 1.0);
    EXPECT_EQ (reverb.getWetLevel(), 0.5);
    EXPECT_EQ (reverb.getDryBufferCapacity(), 512);
    EXPECT_EQ (reverb.getProcessingMode(), Mode::Normal);
}

// The tank parameters reach both tanks, pre-delay and time through a crossfade.
TEST (FilteredLongPlateReverb, TankParameters)
{
    auto reverb = makeReverb();
    // A filter of -1 selects the decay diffusion instead of a filter coefficient. Its three rows
    // fit "Decay" + 0.15 held between 0.25 and 0.5: 0 gives 0.15, raised to 0.25; 0.2 gives 0.35;
    // 0.5 gives 0.65, lowered to 0.5.
    const struct
    {
        int index;
        float value;
        int filter;
        double c;
    } coefficients[] = { { P::decay, 0.0f, -1, 0.25 },   { P::decay, 0.2f, -1, 0.35 },   { P::decay, 0.5f, -1, 0.5 },
                         { P::bandwidth, 1.0f, 0, 1.0 }, { P::bandwidth, 1.0f, 4, 1.0 }, { P::bandwidth, 0.5f, 0, 0.5 },
                         { P::bandwidth, 0.5f, 3, 0.9 }, { P::damping, 0.2f, 2, 0.8 } };
    for (const auto& c : coefficients)
    {
        reverb->setParameterValue (c.index, c.value);
        forBothTanks (*reverb,
                      [&] (const Tank& tank)
                      {
                          const double actual = c.filter < 0 ? tank.getDecayDiffusion() : tank.getFilter (c.filter).c;
                          // The tolerance leaves room for float parameters widened to double;
                          // 0.2f, for example, lies about 3e-9 above 0.2.
                          EXPECT_NEAR (actual, c.c, 1e-7) << c.index << " " << c.value;
                      });
    }

    // "Pre Delay" 0 gives 1 sample, 200 ms gives 8820 at 44100 Hz, after the fade in both tanks.
    reverb->setParameterValue (P::preDelay, 1.0f);
    EXPECT_EQ (reverb->getTanks().getCurrentCopy().getPreDelay().getDelay(), 1); // until the next block
    finishFade (*reverb);
    forBothTanks (*reverb, [] (const Tank& tank) { EXPECT_EQ (tank.getPreDelay().getDelay(), 8820); });
    reverb->setParameterValue (P::preDelay, 0.0f);
    finishFade (*reverb);
    forBothTanks (*reverb, [] (const Tank& tank) { EXPECT_EQ (tank.getPreDelay().getDelay(), 1); });

    // "Time" 0.1: the eight all-pass sections, the output taps and the excursion shortened; the
    // four long delays and the pre-delay keep their lengths.
    reverb->setParameterValue (P::time, 0.0f);
    finishFade (*reverb);
    forBothTanks (*reverb,
                  [] (const Tank& tank)
                  {
                      // Normalised 0 means the range's minimum of 0.1. It is widened from float as
                      // the reverb does it, because the lengths below are rounded up and the scale
                      // itself is compared exactly.
                      const double scale = double (0.1f);
                      EXPECT_EQ (tank.getParameter (Tank::timeScaleParameter), scale);
                      for (int i = 0; i < 8; ++i)
                          EXPECT_EQ (tank.getAllPass (i).line.getDelay(),
                                     int (std::ceil (double (Tank::allPassLengths[size_t (i)]) * scale * 44.1)));
                      for (int i = 0; i < 4; ++i)
                          EXPECT_EQ (tank.getTankDelay (i).getDelay(),
                                     int (std::ceil (Tank::tankDelayLengths[size_t (i)] * 44.1)));
                      EXPECT_EQ (tank.getPreDelay().getDelay(), 1);
                      // Output taps are not rounded to whole samples, unlike the line lengths
                      // above: 99.92943 ms times 0.1 at 44.1 samples per ms is about 440.69.
                      EXPECT_DOUBLE_EQ (tank.getLeftOutputTap (1), 99.92943 * scale * 44100.0 / 1000.0);
                      EXPECT_EQ (tank.getExcursion(), 3);
                  });
}

// A "Pre Delay" change fades over 22050 samples from the old tank (still ringing) to a new one that
// starts from silence; a "Damping" change in the same block reaches both tanks.
TEST (FilteredLongPlateReverb, CrossfadeOnPreDelayChange)
{
    auto reverb = makeReverb();
    reverb->setParameterValue (P::decay, 0.6f);
    const auto x = noise (4096, 3);
    run (*reverb, Route::mono, x, x);
    // The address is kept to show later that the fade ends by swapping the roles of the two tanks,
    // not by copying settings into the current one.
    const Tank* before = &reverb->getTanks().getCurrentCopy();

    reverb->setParameterValue (P::preDelay, 0.5f);
    reverb->setParameterValue (P::damping, 0.1f);
    // No block has run since the change, so damping is written straight into both tanks, while the
    // pre-delay set just before it still waits.
    forBothTanks (*reverb, [] (const Tank& tank) { EXPECT_NEAR (tank.getFilter (1).c, 0.9, 1e-7); });
    // The incoming tank starts from silence.
    const auto& incoming = reverb->getTanks().getSpareCopy();
    for (int line = 0; line < 4; ++line)
        for (int i = 0; i < incoming.getTankDelay (line).getCapacity(); ++i)
            ASSERT_EQ (incoming.getTankDelay (line).getBuffer()[i], 0.0);
    std::vector<double> silence (512, 0.0), out (512);
    reverb->processMono (silence.data(), out.data(), 512);
    EXPECT_TRUE (reverb->getTanks().isCrossfading());
    // The block start gave the new length to the spare tank only: 0.5 of 200 ms is 100 ms, or 4410
    // samples. The current tank keeps its old length, as moving it while it is still heard would
    // break the signal.
    EXPECT_EQ (reverb->getTanks().getSpareCopy().getPreDelay().getDelay(), 4410);
    EXPECT_EQ (reverb->getTanks().getCurrentCopy().getPreDelay().getDelay(), 1);
    EXPECT_GT (rms (out, 0, 512), 1e-3); // the old tank rings on

    // Starts at 512 for the block already run above, the first one of the fade.
    int samples = 512;
    while (reverb->getTanks().isCrossfading())
    {
        reverb->processMono (silence.data(), out.data(), 512);
        samples += 512;
    }
    // 43 blocks make 22016 samples, 34 short of the fade's length, so it ends in block 44, at 44 *
    // 512 = 22528.
    EXPECT_EQ (samples, 22528); // the block in which 22050 samples are reached
    EXPECT_NE (&reverb->getTanks().getCurrentCopy(), before);
    // The old tank is cleared after the swap.
    const auto& cleared = reverb->getTanks().getSpareCopy();
    for (int line = 0; line < 4; ++line)
        for (int i = 0; i < cleared.getTankDelay (line).getCapacity(); ++i)
            ASSERT_EQ (cleared.getTankDelay (line).getBuffer()[i], 0.0);
}

// Null test: during a "Time" change the output is the curve-1 blend of a tank kept at the old
// settings and a fresh tank with the new ones, started at the fade's first block.
TEST (FilteredLongPlateReverb, TimeChangeBlendsOldAndFreshTank)
{
    // The change comes at sample 10 * 512 = 5120, after the old tank has taken in some signal, so
    // a fade from an empty tank would not pass. The 60 blocks leave room for the 44 that the fade
    // needs.
    constexpr int block = 512, changeBlock = 10, length = 22050;
    const size_t n = size_t (block) * 60;
    const auto x = noise (n, 4);

    // The pre-modulated signal: the reverb's own, with the wet level at 0.
    auto dryOnly = makeReverb();
    // A separate reverb gives this signal, so that reading it does not disturb the state of the
    // one under test.
    dryOnly->setParameterValue (P::wetLevel, 0.0f);
    const auto premodulated = run (*dryOnly, Route::mono, x, x).left;

    auto reverb = makeReverb();
    reverb->setParameterValue (P::decay, 0.5f);
    // These are copies with their own state, taken before the reverb has processed anything. Taken
    // later, they would start from a used filter state and the comparison would fail.
    VicanekFilter<double> high = reverb->getFilter (0), low = reverb->getFilter (2);
    auto configure = [] (Tank& tank, double scale)
    {
        // The values stand in the tank's own parameter order, which is not the reverb's; a change
        // to the tank's parameter enum must be followed here. They match the reverb's defaults
        // except for the decay of 0.5 and the scale passed in.
        const double values[] = { 0.0, 0.5, 1.0, 0.5, 0.5, double (0.45f), scale, 1.0, 0.0, 1.0 };
        for (int i = 0; i < Tank::numParameters; ++i)
            tank.setParameter (i, values[i]);
    };
    // Both references exist from the start, but the fresh one gets no input until the change.
    Tank old (44100.0f), fresh (44100.0f);
    configure (old, 1.0);
    {
        // A throwaway reverb maps the normalised 0.5 to the range, 0.1 + 0.5 * 0.9 = 0.55, so the
        // reference gets the same float result as the reverb, rounding included.
        FilteredLongPlateReverb scale ("Scale", 44100.0f);
        scale.setParameterValue (P::time, 0.5f);
        configure (fresh, double (scale.getParameterValueInRange (P::time)));
    }

    std::vector<double> out (n), in = x;
    std::vector<double> expected (n), a (block), b (block);
    const double step = 1.0 / double (length);
    int position = 0;
    for (int k = 0; k * block < int (n); ++k)
    {
        const size_t p = size_t (k * block);
        // Set before the block is processed, so the fade begins at this block's first sample,
        // where the fresh tank also starts.
        if (k == changeBlock)
            reverb->setParameterValue (P::time, 0.5f);
        reverb->processMono (in.data() + p, out.data() + p, block);

        // The old tank goes on receiving input during the fade; it is not merely left to ring out.
        // The cast is needed because process takes a non-const input pointer, and the output goes
        // to a separate buffer.
        old.process (const_cast<double*> (premodulated.data()) + p, a.data(), block);
        if (k >= changeBlock)
            fresh.process (const_cast<double*> (premodulated.data()) + p, b.data(), block);
        // The blend is worked out anew from the position at each block start and summed only
        // within the block, so rounding errors do not pile up over the whole fade.
        double blend = double (position) * step;
        for (int i = 0; i < block; ++i)
        {
            double tank = a[size_t (i)];
            if (k >= changeBlock)
            {
                // In the fade's last block the first 34 samples still rise, from 22016 to 22050;
                // from there on the blend is held at 1.
                blend = std::min (blend, 1.0);
                // The curve keeps 0 at 0 and 1 at 1 but rises late: halfway, 0.5 / (9 - 4) gives
                // the fresh tank a share of only 0.1. The two shares add up to 1 throughout.
                const double f = blend / (9.0 - 8.0 * blend);
                tank = f * b[size_t (i)] + (1.0 - f) * a[size_t (i)];
                blend += step;
            }
            // One filter pair runs on the blended signal, high-pass before low-pass, so its state
            // carries on through the fade. The default wet level 0.5 scales only this part; the
            // pre-modulated signal joins unfiltered at the default dry level 1.
            expected[p + size_t (i)] =
                low.processSample (high.processSample (tank)) * 0.5 + premodulated[p + size_t (i)];
        }
        if (k >= changeBlock)
            position += block;
        if (position >= length)
            break;
    }
    // 5120 samples before the change plus the 22528 of the fade's 44 blocks make 27648. The loop
    // stops there, so both vectors hold only zeros beyond this point.
    const size_t end = size_t (changeBlock * block + 22528);
    for (size_t i = 0; i < end; ++i)
        ASSERT_NEAR (out[i], expected[i], 1e-12) << i;
}

// "Wet Level" 0 gives the pre-modulated input times "Dry Level"; mono sums both sides and both
// reflections; "Status" below 0.5 bypasses at once.
TEST (FilteredLongPlateReverb, LevelsRoutingsAndStatus)
{
    const auto x = noise (6000, 5);
    // This reference is set by hand to what ConstructionState reads from the reverb's own delays:
    // a range of 1 to 2 ms, dry 0, wet 1, shortest time and no feedback. If those settings change,
    // they must change here too.
    Vantor::FilteredPingPongDelayEffect<double> premodulation ("Filtered Ping Pong Delay", 0.01, 1000.0, 44100.0f);
    using D = Vantor::FilteredPingPongDelayEffect<double>::Parameter;
    premodulation.setParameterRange (D::delayTime, Vantor::Range<float>{ 1.0f, 2.0f });
    for (auto [index, value] :
         { std::pair{ D::dryLevel, 0.0f }, { D::wetLevel, 1.0f }, { D::delayTime, 0.0f }, { D::feedback, 0.0f } })
        premodulation.setParameterValue (index, value);
    std::vector<double> delayed (x.size()), in = x;
    premodulation.processMono (in.data(), delayed.data(), int (in.size()));

    auto reverb = makeReverb();
    reverb->setParameterValue (P::wetLevel, 0.0f);
    reverb->setParameterValue (P::dryLevel, 0.7f);
    // Both sides get the same input, so one mono reference serves for left and right.
    const auto dryOnly = run (*reverb, Route::stereo, x, x);
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_DOUBLE_EQ (dryOnly.left[i], delayed[i] * double (0.7f)) << i;
        ASSERT_DOUBLE_EQ (dryOnly.right[i], delayed[i] * double (0.7f)) << i;
    }
    EXPECT_EQ (dryOnly.left[43], 0.0); // the pre-modulated signal is 44 samples late

    // Two reverbs are needed because a render leaves a tail behind, and the second route must
    // start from the same empty state as the first.
    auto mono = makeReverb(), split = makeReverb();
    for (auto* r : { mono.get(), split.get() })
    {
        // With the dry level at 0 only the reverberation is compared. The reflections are turned
        // fully up because their left and right tap tables are separate, so a mono route that used
        // one side alone would not match the sum.
        r->setParameterValue (P::dryLevel, 0.0f);
        r->setParameterValue (P::decay, 0.6f);
        r->setParameterValue (P::earlyReflections, 1.0f);
    }
    const auto summed = run (*mono, Route::mono, x, x).left;
    const auto sides = run (*split, Route::monoToStereo, x, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (summed[i], sides.left[i] + sides.right[i], 1e-12) << i;

    mono->setParameterValue (P::status, 0.4f);
    EXPECT_EQ (mono->getProcessingMode(), Mode::Bypass);
    std::vector<double> silence (2000, 0.0);
    silence[3] = 0.5;
    // The tanks still ring from the render above, so exact equality with the input shows that
    // bypass passes the signal through and cuts the tail.
    EXPECT_EQ (run (*mono, Route::mono, silence, silence).left, silence);
}

// The onset moves by 8819 samples between "Pre Delay" 0 and 200 ms (after the fade has ended).
TEST (FilteredLongPlateReverb, PreDelayShiftsTheOnset)
{
    size_t onsets[2];
    for (int i = 0; i < 2; ++i)
    {
        auto reverb = makeReverb();
        reverb->setParameterValue (P::dryLevel, 0.0f);
        // Without reflections the first non-zero sample has to come through the tank, and without
        // modulation no moving read position can shift it.
        reverb->setParameterValue (P::earlyReflections, 0.0f);
        reverb->setParameterValue (P::modulation, 0.0f);
        reverb->setParameterValue (P::preDelay, float (i));
        // The fade must be over before the impulse, or the onset of the long pre-delay would be
        // hidden by the old tank, which still uses the short one.
        finishFade (*reverb);
        const auto x = impulse (20000, 100);
        onsets[i] = onset (run (*reverb, Route::mono, x, x).left);
    }
    // An upper limit on the first onset also rules out a silent render, for which onset returns
    // the vector's length of 20000.
    EXPECT_LT (onsets[0], 1000u);
    // The line is 1 sample long at 0 ms and 8820 at 200 ms, so the shift is 8819 and not 8820.
    EXPECT_EQ (onsets[1] - onsets[0], 8819u);
}

// The difference of two renders with "Early Reflections" 1 and 0 is the tap train of the table,
// 44 samples late (the pre-modulation delay), each tap the table's gain times the wet level 0.5.
// A tap's gain is its sum over +-4 samples above the slow tails of the high-pass filters (the
// reverb's at 20 Hz, the pre-delay's at 10 Hz), measured beside the tap.
TEST (FilteredLongPlateReverb, EarlyReflectionsTapTrain)
{
    const auto x = impulse (4000, 0);
    Stereo renders[2];
    for (int i = 0; i < 2; ++i)
    {
        auto reverb = makeReverb();
        reverb->setParameterValue (P::earlyReflections, float (i));
        // Both renders start from a new reverb with equal settings apart from the reflections, so
        // the tank's part is identical and drops out of the difference.
        renders[i] = run (*reverb, Route::monoToStereo, x, x);
    }
    for (int channel : { 0, 1 })
    {
        const auto& taps = channel == 0 ? Tank::leftReflections : Tank::rightReflections;
        const auto& with = channel == 0 ? renders[1].left : renders[1].right;
        const auto& without = channel == 0 ? renders[0].left : renders[0].right;
        std::vector<double> difference (with.size());
        for (size_t i = 0; i < with.size(); ++i)
            difference[i] = with[i] - without[i];

        // Nothing before the first tap.
        const auto first = size_t (44.0 + taps[0].milliseconds * 44.1);
        for (size_t i = 0; i < first; ++i)
            ASSERT_EQ (difference[i], 0.0) << channel << " " << i;

        for (const auto& tap : taps)
        {
            const auto centre = size_t (std::lround (44.0 + tap.milliseconds * 44.1));
            double sum = 0.0, beside = 0.0;
            // Most taps fall between samples, so the gain is summed over 9 samples instead of
            // being read from the one at the centre.
            for (size_t i = centre - 4; i <= centre + 4; ++i)
                sum += difference[i];
            // Takes 6 samples on either side, 12 in all, just outside the sum. Their mean times 9
            // is the share of the slow tails in the 9 summed samples and is subtracted below.
            for (size_t k = 5; k <= 10; ++k)
                beside += difference[centre - k] + difference[centre + k];
            const double gain = sum - 9.0 * beside / 12.0;
            EXPECT_NEAR (gain, tap.gain * 0.5, 0.03 * tap.gain * 0.5) << channel << " " << tap.milliseconds;
        }
    }
}

// "Decay" 0: the impulse response falls below -100 dB of its peak within 1 s; the reverberation
// time grows with "Decay" from 0.3 to 0.5 to 0.7.
TEST (FilteredLongPlateReverb, DecayShapesTheReverberationTime)
{
    const size_t n = 44100 * 4;
    auto response = [&] (float decay)
    {
        auto reverb = makeReverb();
        reverb->setParameterValue (P::dryLevel, 0.0f);
        reverb->setParameterValue (P::decay, decay);
        const auto x = impulse (n, 0);
        return run (*reverb, Route::mono, x, x).left;
    };

    const auto shortest = response (0.0f);
    double peak = 0.0;
    for (double v : shortest)
        peak = std::max (peak, std::abs (v));
    // An amplitude ratio of 1e-5 is -100 dB. The check covers the remaining 3 s, so a late rise
    // would fail too.
    for (size_t i = 44100; i < n; ++i)
        ASSERT_LT (std::abs (shortest[i]), peak * 1e-5) << i;

    // Schroeder's backward integration; the time of the fall from -5 to -25 dB, times 3.
    auto reverberationTime = [] (const std::vector<double>& y)
    {
        // Element i holds the energy from sample i to the end, which gives a smooth falling curve
        // even where the response itself passes through zero. The extra last element is the 0 the
        // sum starts from.
        std::vector<double> energy (y.size() + 1, 0.0);
        for (size_t i = y.size(); i-- > 0;)
            energy[i] = energy[i + 1] + y[i] * y[i];
        size_t at5 = 0, at25 = 0;
        for (size_t i = 0; i < y.size(); ++i)
        {
            const double db = 10.0 * std::log10 (energy[i] / energy[0]);
            // An at5 of 0 means that the -5 dB point has not been found yet. Leaving out the first
            // 5 dB keeps the early part from bending the slope, and the 20 dB that follow are
            // scaled by 3 to the usual 60 dB.
            if (at5 == 0 && db <= -5.0)
                at5 = i;
            if (db <= -25.0)
            {
                at25 = i;
                break;
            }
        }
        return 3.0 * double (at25 - at5) / 44100.0;
    };
    const double t3 = reverberationTime (response (0.3f)), t5 = reverberationTime (response (0.5f)),
                 t7 = reverberationTime (response (0.7f));
    EXPECT_GT (t5, 1.2 * t3);
    EXPECT_GT (t7, 1.2 * t5);
    // This lower limit gives the two ratio checks a real base; with a t3 close to 0 they would
    // hold for almost any longer tail.
    EXPECT_GT (t3, 0.1);
}

// The tank never grows: after 30 s of noise at "Decay" 1, 30 s of silence never rise above the
// burst's last half second, and the last 5 s lie below the first 5 s after it; at the default density
// (0.45) with "Damping" 0 and 0.5, and at "Density" 0.
TEST (FilteredLongPlateReverb, TankNeverGrowsAtFullDecay)
{
    const size_t window = 22050, burst = 44100 * 30, n = 2 * burst;
    auto x = noise (burst, 6);
    // The added zeros are the 30 s of silence after the burst.
    x.resize (n, 0.0);
    const struct
    {
        float damping, density;
    } cases[] = { { 0.0f, 0.45f }, { 0.5f, 0.45f }, { 0.5f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "damping " << c.damping << ", density " << c.density);
        auto reverb = makeReverb();
        reverb->setParameterValue (P::dryLevel, 0.0f);
        reverb->setParameterValue (P::decay, 1.0f);
        reverb->setParameterValue (P::damping, c.damping);
        reverb->setParameterValue (P::density, c.density);
        const auto y = run (*reverb, Route::mono, x, x).left;
        const double last = rms (y, burst - window, window);
        // Without this check a silent render would satisfy the window comparison below, as 0 is
        // not above 0.
        ASSERT_GT (last, 0.0);
        // Walks through 60 separate half-second windows. Each is held against the same level from
        // the burst, not against its neighbour, so small ups and downs in the tail are allowed.
        for (size_t from = burst; from + window <= n; from += window)
            ASSERT_LE (rms (y, from, window), last) << "window at " << double (from) / 44100.0 << " s";
        // A tank that held its level for ever would pass the window check, so the tail must also
        // really fall over the 30 s.
        EXPECT_LT (rms (y, n - 5 * 44100, 5 * 44100), rms (y, burst, 5 * 44100));
    }
}

// Nothing allocates while processing, also when a crossfaded "Pre Delay" up to 200 ms is applied at
// a block start, under sweeps of every parameter.
TEST (FilteredLongPlateReverb, ProcessingAllocatesNothing)
{
    auto reverb = makeReverb();
    // The buffers are made before the counting scope opens, as their own allocations would be
    // counted otherwise.
    std::vector<double> l = noise (512, 7), r = noise (512, 8), oL (512), oR (512);
    tessivar::test::AllocationScope scope;
    for (int step = 0; step <= 8; ++step)
    {
        const float value = float (step) / 8.0f;
        // Starts at 1 to leave out "Status", index 0, which below 0.5 would bypass the reverb and
        // leave the real processing untested.
        for (int index = 1; index < P::count; ++index)
        {
            reverb->setParameterValue (index, value);
            reverb->processMono (l.data(), oL.data(), 512);
            // A block of 300 samples mixes in a length below the announced 512.
            reverb->processMonoToStereo (l.data(), oL.data(), oR.data(), 300);
            reverb->processStereo (l.data(), r.data(), oL.data(), oR.data(), 512);
        }
        // Moves the pre-delay against the sweep, from 200 ms in the first step to 0 in the last,
        // so the next block has a queued change to apply.
        reverb->setParameterValue (P::preDelay, 1.0f - value);
        reverb->processStereo (l.data(), r.data(), oL.data(), oR.data(), 512);
    }
    // Switching to bypass and back and the memory reset are counted as well, so none of them may
    // allocate.
    reverb->setParameterValue (P::status, 0.0f);
    reverb->processStereo (l.data(), r.data(), oL.data(), oR.data(), 512);
    reverb->setParameterValue (P::status, 1.0f);
    reverb->resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

// A block longer than the announced block size is processed in pieces, as if cut into blocks; NaN
// stays until a memory reset, after which the reverb sounds as a fresh one.
TEST (FilteredLongPlateReverb, LongBlocksAndNaN)
{
    const auto x = noise (3000, 9);
    auto pieces = makeReverb (44100.0f, 256), whole = makeReverb (44100.0f, 256);
    const auto expected = run (*pieces, Route::stereo, x, x, 256);
    // 3000 samples are eleven pieces of 256 and one of 184. The results must be exactly equal,
    // because both reverbs then have the same block boundaries.
    const auto actual = run (*whole, Route::stereo, x, x, 3000);
    EXPECT_EQ (actual.left, expected.left);
    EXPECT_EQ (actual.right, expected.right);

    auto poisoned = makeReverb(), fresh = makeReverb();
    auto bad = x;
    bad[100] = std::nan ("");
    const auto y = run (*poisoned, Route::monoToStereo, bad, bad);
    // The NaN enters at sample 100 and is still there at the last sample, because the feedback in
    // the tank keeps it going.
    EXPECT_TRUE (std::isnan (y.left[2999]));
    poisoned->resetMemory();
    // NaN is not equal to itself, so this comparison also shows that none is left. It needs
    // everything that shapes the sound to restart as in a new reverb, not just the delay lines.
    EXPECT_EQ (run (*poisoned, Route::monoToStereo, x, x).left, run (*fresh, Route::monoToStereo, x, x).left);
}

// At 48000 Hz the tanks, the pre-delays and the filters follow the rate; lines keep their lengths
// in milliseconds.
TEST (FilteredLongPlateReverb, RateChange)
{
    auto reverb = makeReverb (48000.0f);
    forBothTanks (*reverb,
                  [] (const Tank& tank)
                  {
                      EXPECT_EQ (tank.getSampleRate(), 48000.0f);
                      // The tolerance of two samples allows for the rounding of the line length
                      // when it is carried over to the new rate; 149.62534 ms are about 7182
                      // samples at 48000 Hz.
                      EXPECT_NEAR (tank.getTankDelay (0).getDelay(), 149.62534 * 48.0, 2.0);
                      EXPECT_NEAR (tank.getReflections (1).getTapDelay (0), 13.3 * 48.0, 1e-9);
                      EXPECT_EQ (tank.getFilter (1).sampleRate, 48000.0f);
                  });
    EXPECT_EQ (reverb->getTanks().getLength(), 24000);
    // 45 * 48000 / 44100 is about 48.98, hence 49. The length is converted from the existing
    // samples and not from the 1 ms setting, which would be 48.
    EXPECT_EQ (reverb->getPreModulation (0).getLine (0).getDelay(), 49); // 45 samples of 44.1 kHz
    EXPECT_EQ (reverb->getPreModulation (1).getSampleRate(), 48000.0f);
    EXPECT_EQ (reverb->getFilter (2).sampleRate, 48000.0f);
    reverb->setParameterValue (P::preDelay, 1.0f);
    finishFade (*reverb);
    forBothTanks (*reverb, [] (const Tank& tank) { EXPECT_EQ (tank.getPreDelay().getDelay(), 9600); });
}

// A golden regression of the modulated reverb: selected samples and the energy of both outputs.
// With TESSIVAR_PRINT_GOLDEN=1 the test prints the values it computed, in the form of the table
// below, for a deliberate update; it never rewrites the table itself.
TEST (FilteredLongPlateReverb, GoldenRegression)
{
    constexpr size_t indices[] = { 500, 3000, 9000, 15000, 24000, 35000 };
    struct Golden
    {
        // The five settings are normalised floats written with nine digits, enough to restore the
        // same float. The right column stays 0 for the mono route, which has a single output.
        Route route;
        float decay, damping, time, rate, depth;
        double left[std::size (indices)], right[std::size (indices)];
        double energy;
    };
    // clang-format off
    const Golden golden[] = {
        { Route::monoToStereo, 0.5, 0.300000012, 1, 0.300000012, 0.600000024, { 0.051845815230004991, 0.25403476136965053, -0.54789296687383571, 0.028574043030965307, 0.22859655732887829, 0.42534959134605455 }, { 0.051845815230004991, 0.20123301014086986, -0.33268656603284341, -0.20673800591435038, -0.18470776841771219, 0.33256083588061192 }, 5504.4498679551925 },
        { Route::stereo, 0.800000012, 0.600000024, 0.699999988, 0.800000012, 1, { 0.019711664112679522, 0.26837567792489575, -0.41845490986929923, -0.10382292569225191, 0.17110726911397101, 0.26709027303470256 }, { 0.46488480980769425, -0.56183799567030546, -0.19187693954850227, -0.72012209941472949, -0.27548762509680991, 0.13098802180154567 }, 7030.679375580582 },
        { Route::mono, 0.300000012, 0.100000001, 0.400000006, 0.5, 0.200000003, { 0.075033294651458832, 0.30600399835229841, -0.17139506406938898, -0.36956992734880223, -0.099554242075340055, 0.13975585467671486 }, { 0, 0, 0, 0, 0, 0 }, 2891.4601484633672 },
    };
    // clang-format on

    const Stereo x = tessivar::test::toneBursts (40000, 4.0, 0.3, 196.0, 1500.0, 294.0);
    for (const auto& g : golden)
    {
        auto reverb = makeReverb();
        reverb->setParameterValue (P::decay, g.decay);
        reverb->setParameterValue (P::damping, g.damping);
        reverb->setParameterValue (P::time, g.time);
        reverb->setParameterValue (P::preModulationRate, g.rate);
        reverb->setParameterValue (P::preModulationDepth, g.depth);
        // Both filters are moved off their default end positions so that they shape the stored
        // values.
        reverb->setParameterValue (P::hpfFrequency, 0.3f);
        reverb->setParameterValue (P::lpfFrequency, 0.6f);
        reverb->setParameterValue (P::preDelay, 0.1f);
        // "Time" and "Pre Delay" both go through the fade, so it has to end before the signal
        // starts; otherwise the stored samples would hold a mix of old and new settings.
        finishFade (*reverb);
        const auto out = run (*reverb, g.route, x.left, x.right, 256);
        tessivar::test::expectGolden (out, g.route, indices, { g.decay, g.damping, g.time, g.rate, g.depth }, g.left,
                                      g.right, g.energy);
    }
}

} // namespace FilteredLongPlateReverbTestFile
