/*
 * Checks a stereo delay with feedback, ping-pong routing, tempo sync, modulation and a low-pass
 * and high-pass on its echoes. Parameter changes set a requested delay in samples, the two lines
 * take it at the next block start, and an impulse then returns D - 1 samples later. Many tests
 * predict the output by sending an ideal echo train through copies of the delay's own filters, and
 * compare for exact equality. Lines, filters and oscillator phases carry over between blocks, so a
 * test that reuses a delay resets its memory or accounts for what is left. Other tests cover
 * switching off, rate changes, NaN input and allocation.
 */
#include "PingPongDelaySupport.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>

// Everything below is local to this file (the test executables are built in batches).
namespace FilteredPingPongDelayEffectTestFile
{

using namespace tessivar::test;
using Vantor::AudioProcessor;
using Vantor::VicanekFilter;
using Mode = AudioProcessor::ProcessingMode;

namespace
{
/** Copies of the left (0) or right (1) echo filters of a delay, taken before it runs. */
struct EchoFilters
{
    VicanekFilter<double> low, high;

    // Filters 0 and 1 are the left and right high-pass, 2 and 3 the left and right low-pass. The
    // copies include the filters' memories, so they must be taken after the parameters are set and
    // before the delay processes anything.
    EchoFilters (const PingPongDelay& delay, int channel)
        : low (delay.getFilter (2 + channel)), high (delay.getFilter (channel))
    {
    }

    /** A signal through the low-pass, then the high-pass. */
    std::vector<double> operator() (const std::vector<double>& x)
    {
        std::vector<double> y (x.size());
        // The order matters for the exact comparisons: high-pass first would round differently.
        // The memories persist, so a second call continues where the first one stopped.
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = high.processSample (low.processSample (x[i]));
        return y;
    }
};

/** Single echoes of the input: dry 0, wet 1, the given feedback. */
void setEchoOnly (PingPongDelay& delay, float feedback)
{
    delay.setParameterValue (DelayParameter::dryLevel, 0.0f);
    delay.setParameterValue (DelayParameter::wetLevel, 1.0f);
    delay.setParameterValue (DelayParameter::feedback, feedback);
}

// Evaluates the biquad's transfer function at z = e^(j omega), with omega in radians per sample.
// Only the coefficients are used, so it may be called after the filter has run.
std::complex<double> response (const VicanekFilter<double>& f, double omega)
{
    const std::complex<double> z1 = std::polar (1.0, -omega);
    return (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (f.a0 + f.a1 * z1 + f.a2 * z1 * z1);
}

/** The complex amplitude Y of y[n] = Re (Y e^(j w n)) over a window, fitted with a constant and a
    slope beside it (least squares through the normal equations). */
std::complex<double> fitTone (const std::vector<double>& y, size_t from, size_t count, double omega)
{
    // Four normal equations with the right-hand side in the fifth column.
    double m[4][5] = {};
    for (size_t n = from; n < from + count; ++n)
    {
        const double t = double (n - from) / double (count);
        // The phase runs on the absolute index n, not from the window start, so results from
        // different windows can be compared directly. The slope variable t stays between 0 and 1,
        // which keeps its sums in the range of the others.
        const double basis[4] = { std::cos (omega * double (n)), std::sin (omega * double (n)), 1.0, t };
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
                m[r][c] += basis[r] * basis[c];
            m[r][4] += basis[r] * y[n];
        }
    }
    // Gauss-Jordan elimination without row exchanges: each pivot clears its column in the other
    // three rows, leaving a diagonal system. This needs four independent basis functions, so the
    // window must be long enough to tell the tone from the constant and the slope.
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < 4; ++r)
            if (r != p)
            {
                const double factor = m[r][p] / m[p][p];
                for (int c = 0; c < 5; ++c)
                    m[r][c] -= factor * m[p][c];
            }
    const double a = m[0][4] / m[0][0], b = m[1][4] / m[1][1];
    // Re (Y e^(j w n)) is Re Y cos (w n) - Im Y sin (w n), so the fitted sine weight is the
    // negated imaginary part.
    return { a, -b };
}
} // namespace

TEST (FilteredPingPongDelayEffect, ParameterTableAndTempoDivisions)
{
    PingPongDelay delay ("Echo", 0.01, 1000.0, 44100.0f);
    EXPECT_EQ (delay.getName().toStdString(), "Echo");
    EXPECT_EQ (delay.getNumParameters(), 14);
    EXPECT_EQ (delay.getNumInputChannels(), 2);
    EXPECT_EQ (delay.getNumOutputChannels(), 2);

    // Rows are in parameter index order. Defaults are normalized positions between 0 and 1, not
    // values in the range: 0.5 for "Delay Time" means 0.01 + 0.5 * 999.99 = 500.005 ms.
    const struct
    {
        const char* name;
        float minimum, maximum, defaultValue;
        Vantor::ScaleType curve;
        float factor;
    } rows[] = {
        { "Status", 0.0f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Delay Time", 0.01f, 1000.0f, 0.5f, Vantor::linearScale, 0.0f },
        { "Delay Tempo", 0.0f, 1.0f, 0.5f, Vantor::linearScale, 0.0f },
        { "BPM Sync", 0.0f, 1.0f, 0.0f, Vantor::linearScale, 0.0f },
        { "Feedback", 0.0f, 1.0f, 0.5f, Vantor::linearScale, 0.0f },
        { "Dry Level", 0.0f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Wet Level", 0.0f, 1.0f, 0.5f, Vantor::linearScale, 0.0f },
        { "Tail Spillover", 0.0f, 1.0f, 0.0f, Vantor::linearScale, 0.0f },
        { "HPF Frequency", 10.0f, 10000.0f, 0.0f, Vantor::bentScale, 9.0f },
        { "LPF Frequency", 500.0f, 22000.0f, 1.0f, Vantor::bentScale, 9.0f },
        { "Ping Pong", 0.0f, 1.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Modulation Rate", 0.1f, 10.0f, 0.0f, Vantor::linearScale, 0.0f },
        { "Modulation Depth", 0.0f, 1.0f, 0.0f, Vantor::linearScale, 0.0f },
        { "Modulation Type", 0.0f, 1.0f, 0.0f, Vantor::linearScale, 0.0f },
    };
    expectParameterTable (delay, rows);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (delay.getParameterValue (i), rows[i].defaultValue) << i;

    // Triplet, straight, dotted of 1/32 .. 2, in whole notes.
    const struct
    {
        float numerator, denominator;
    } divisions[21] = { { 1, 48 }, { 1, 32 }, { 3, 64 }, { 1, 24 }, { 1, 16 }, { 3, 32 }, { 1, 12 },
                        { 1, 8 },  { 3, 16 }, { 1, 6 },  { 1, 4 },  { 3, 8 },  { 1, 3 },  { 1, 2 },
                        { 3, 4 },  { 2, 3 },  { 1, 1 },  { 3, 2 },  { 4, 3 },  { 2, 1 },  { 3, 1 } };
    // The loop below reads 21 entries, so a wrong size has to stop the test here.
    ASSERT_EQ (PingPongDelay::tempoDivisions.size(), 21u);
    for (size_t i = 0; i < 21; ++i)
        EXPECT_EQ (PingPongDelay::tempoDivisions[i], divisions[i].numerator / divisions[i].denominator) << i;
}

TEST (FilteredPingPongDelayEffect, DefaultsAfterConstruction)
{
    PingPongDelay delay ("Filtered Ping Pong Delay", 0.01, 1000.0, 44100.0f);
    // 500.005 ms are 22050.22 samples at 44100 Hz, and the delay is rounded up.
    EXPECT_EQ (delay.getRequestedDelay(), 22051); // 500.005 ms
    for (int channel : { 0, 1 })
    {
        EXPECT_EQ (delay.getLine (channel).getDelay(), 22051);
        EXPECT_EQ (delay.getLine (channel).getCapacity(), 88200);
        EXPECT_EQ (delay.getLine (channel).getStorageSize(), 352800); // 6000 ms of tempo delay
        EXPECT_EQ (delay.getLine (channel).getSampleRate(), 44100.0f);
        EXPECT_EQ (delay.getOscillator (channel).waveform, 0);
        EXPECT_FLOAT_EQ (static_cast<float> (delay.getOscillator (channel).frequency), 0.1f);
    }
    EXPECT_EQ (delay.getFeedback(), 0.5);
    EXPECT_EQ (delay.getDryLevel(), 1.0);
    EXPECT_EQ (delay.getWetLevel(), 0.5);
    EXPECT_TRUE (delay.isPingPong());
    EXPECT_FALSE (delay.isTempoSynced());
    EXPECT_EQ (delay.getModulationDepth(), 0.0);
    // The excursion is 0.2 ms rounded up to whole samples: 8.82 gives 9 here, and 19.2 gives 20 at
    // 96000 Hz below.
    EXPECT_EQ (delay.getExcursion(), 9);
    // The default positions 0 and 1 lie at the ends of the two frequency ranges, 10 Hz and 22000
    // Hz.
    EXPECT_EQ (delay.getFilter (0).frequency, 10.0f);
    EXPECT_EQ (delay.getFilter (1).frequency, 10.0f);
    EXPECT_EQ (delay.getFilter (2).frequency, 22000.0f);
    EXPECT_EQ (delay.getFilter (3).frequency, 22000.0f);
    EXPECT_EQ (delay.getFilter (0).kind, VicanekFilter<double>::highPass);
    EXPECT_EQ (delay.getFilter (2).kind, VicanekFilter<double>::lowPass);
    EXPECT_EQ (delay.getProcessingMode(), Mode::Normal);

    // Built for another rate: lines still at 44100 Hz, delay and excursion at the given rate.
    PingPongDelay fast ("Fast", 0.01, 1000.0, 96000.0f);
    EXPECT_EQ (fast.getLine (0).getSampleRate(), 44100.0f);
    EXPECT_EQ (fast.getExcursion(), 20); // ceil (19.2)
    EXPECT_EQ (fast.getRequestedDelay(), 48001);
}

// With feedback 0, dry 0, wet 1 and no modulation an impulse gives one echo D - 1 samples later,
// shaped only by the two filters.
TEST (FilteredPingPongDelayEffect, SingleEchoShapedByTheFilters)
{
    // Position 0 gives 0.01 ms, or 0.44 samples, rounded up to D = 1: its echo falls on the input
    // sample itself. The other two give D = 89 and D = 4411.
    for (float time : { 0.0f, 0.002f, 0.1f })
    {
        auto delay = makeDelay();
        setEchoOnly (*delay, 0.0f);
        delay->setParameterValue (DelayParameter::hpfFrequency, 0.4f);
        delay->setParameterValue (DelayParameter::lpfFrequency, 0.3f);
        delay->setParameterValue (DelayParameter::delayTime, time);
        // Computed in float, like the expected delay in DelayTimeWhileSynced, since rounding up
        // makes the result sensitive to the last digits.
        const float ms = 0.01f + (1000.0f - 0.01f) * time;
        const int d = int (std::ceil (ms * 44100.0f / 1000.0f));
        ASSERT_EQ (delay->getRequestedDelay(), d);

        // Leaves about 3000 samples after the echo for the filters to ring.
        const size_t n = size_t (d) + 3000;
        const auto x = impulse (n, 5);
        EchoFilters filters (*delay, 0);
        const auto out = run (*delay, Route::mono, x, x, 333);
        // The input impulse sits at sample 5, so its echo is expected at 5 + D - 1.
        const auto expected = filters (impulse (n, 5 + size_t (d) - 1));
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ (out.left[i], expected[i]) << "D " << d << ", sample " << i;
    }
}

// Ping-pong mono to stereo: left D - 1, right 2D - 1, left 3D - 1, ... each echo half the last.
TEST (FilteredPingPongDelayEffect, PingPongAlternatesAndHalves)
{
    auto delay = makeDelay();
    setEchoOnly (*delay, 0.5f);
    delay->setParameterValue (DelayParameter::delayTime, 0.01f);
    // Position 0.01 gives 10.01 ms, so d is 442.
    const int d = delay->getRequestedDelay();
    const size_t n = size_t (5 * d);
    const auto x = impulse (n);
    EchoFilters filtersL (*delay, 0), filtersR (*delay, 1);
    const auto out = run (*delay, Route::monoToStereo, x, x);

    std::vector<double> trainL (n, 0.0), trainR (n, 0.0);
    // Builds five bare echoes: left at 441, 1325 and 2209 with 1, 0.25 and 0.0625, right at 883
    // and 1767 with 0.5 and 0.125. Powers of 0.5 are exact in binary, which allows the equality
    // checks below.
    for (int k = 1; size_t (k * d - 1) < n; ++k)
        (k % 2 == 1 ? trainL : trainR)[size_t (k * d - 1)] = std::pow (0.5, k - 1);
    // The whole train passes the filters once, so later echoes are quieter but not filtered
    // repeatedly. A filter inside the feedback path would dull each further echo and break this
    // comparison.
    const auto expectedL = filtersL (trainL), expectedR = filtersR (trainR);
    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_EQ (out.left[i], expectedL[i]) << i;
        ASSERT_EQ (out.right[i], expectedR[i]) << i;
    }
    // Seen as peaks: each echo (the filters' impulse response) half the last, the other side quiet.
    const double first = out.left[size_t (d - 1)];
    for (int k = 1; k <= 4; ++k)
    {
        const auto& side = k % 2 == 1 ? out.left : out.right;
        const auto& other = k % 2 == 1 ? out.right : out.left;
        EXPECT_NEAR (side[size_t (k * d - 1)] / first, std::pow (0.5, k - 1), 1e-2 * std::pow (0.5, k - 1)) << k;
        // The bound is not zero because the other side still carries the fading filter response of
        // its own earlier echo.
        EXPECT_LT (std::abs (other[size_t (k * d - 1)]), 2e-3 * first) << k;
    }

    // The normal routine keeps each side on its own line.
    delay->setParameterValue (DelayParameter::pingPong, 0.0f);
    // Without the reset, echoes of the ping-pong run would still circulate and mix into the
    // comparison.
    delay->resetMemory();
    const auto normal = run (*delay, Route::monoToStereo, x, x);
    EXPECT_EQ (normal.right[size_t (d - 1)], first);
    EXPECT_EQ (normal.left, normal.right);
}

// Echo k of a 1 kHz burst arrives k D - 1 samples after it with wet fb^(k-1) H_LP H_HP (1 kHz).
TEST (FilteredPingPongDelayEffect, BurstEchoesFollowFeedbackAndFilterResponse)
{
    const double rate = 44100.0, omega = 2.0 * std::numbers::pi * 1000.0 / rate;
    auto delay = makeDelay();
    delay->setParameterValue (DelayParameter::dryLevel, 0.0f);
    delay->setParameterValue (DelayParameter::wetLevel, 0.8f);
    delay->setParameterValue (DelayParameter::feedback, 0.6f);
    delay->setParameterValue (DelayParameter::hpfFrequency, 0.3f);
    delay->setParameterValue (DelayParameter::lpfFrequency, 0.5f);
    // This setter takes the value in milliseconds, unlike the normalized positions used around it.
    delay->setParameterValueInRange (DelayParameter::delayTime, 100.0f);
    const int d = delay->getRequestedDelay();

    // The burst of 1764 samples is 40 ms, shorter than the delay of about 100 ms, so successive
    // echoes do not overlap and can be measured one by one.
    const size_t start = 100, length = 1764, n = start + size_t (4 * d) + 2000;
    std::vector<double> x (n, 0.0);
    // The phase of 0.3 makes the very first sample nonzero, which the check for the exact start of
    // the echo relies on.
    for (size_t i = start; i < start + length; ++i)
        x[i] = 0.5 * std::sin (omega * double (i - start) + 0.3);
    const auto out = run (*delay, Route::mono, x, x);

    // Nothing before the first echo, which starts exactly D - 1 samples after the burst.
    for (size_t i = 0; i < start + size_t (d) - 1; ++i)
        ASSERT_EQ (out.left[i], 0.0) << i;
    EXPECT_NE (out.left[start + size_t (d) - 1], 0.0);

    const auto h = response (delay->getFilter (2), omega) * response (delay->getFilter (0), omega);
    // The sine is rewritten as a cosine, hence the -pi / 2, and its phase is moved from the burst
    // start to sample 0, the reference that fitTone uses.
    const std::complex<double> input = 0.5 * std::polar (1.0, 0.3 - omega * double (start) - std::numbers::pi / 2);
    for (int k = 1; k <= 3; ++k)
    {
        const double lag = double (k * d - 1);
        // A lag of L samples turns the phase by -omega * L. The levels for the three echoes are
        // 0.8, 0.48 and 0.288 before the filters.
        const auto expected = 0.8 * std::pow (0.6, k - 1) * h * input * std::polar (1.0, -omega * lag);
        // The window skips the first 400 samples, where the filters are still settling, and ends
        // at 1400, before the burst of 1764 stops.
        const auto measured = fitTone (out.left, start + size_t (k * d - 1) + 400, 1000, omega);
        EXPECT_LT (std::abs (measured - expected) / std::abs (expected), 1e-3) << "echo " << k;
    }
}

TEST (FilteredPingPongDelayEffect, TempoDelays)
{
    const struct
    {
        float bpm, tempo;
        int samples;
    } cases[] = { { 120.0f, 0.5f, 22050 },  // index 10: a quarter note
                  { 120.0f, 1.0f, 264600 }, // index 20: three whole notes, 6000 ms
                  { 60.0f, 1.0f, 264600 },  // 12000 ms, held at the cap
                  { 120.0f, 0.0f, 1838 },   // index 0: 1/48 of 2000 ms
                  { 90.0f, 0.62f, 58801 },  // index 13: a half note of 2666.6667 ms
                  { 0.0f, 0.5f, 264600 },   // no tempo: held at the cap
                  { -10.0f, 0.5f, 1 },      // not a delay: clamped to 1
                  { std::nanf (""), 0.5f, 1 } };
    for (const auto& c : cases)
    {
        auto delay = makeDelay();
        delay->setParameterValue (DelayParameter::bpmSync, 1.0f);
        delay->setParameterValue (DelayParameter::delayTempo, c.tempo);
        delay->setBpm (c.bpm);
        EXPECT_EQ (delay->getRequestedDelay(), c.samples) << c.bpm << " bpm, " << c.tempo;
    }

    // Every index at 120 bpm: ceil (rate * 2000 ms * division / 1000) in double.
    auto delay = makeDelay();
    delay->setParameterValue (DelayParameter::bpmSync, 1.0f);
    for (int index = 0; index < 21; ++index)
    {
        // Aims at the middle of each of the 21 bands so that float rounding cannot tip the
        // position into a neighbouring index.
        delay->setParameterValue (DelayParameter::delayTempo, (float (index) + 0.5f) / 21.0f);
        const double expected =
            std::ceil (44100.0 * 2000.0 * double (PingPongDelay::tempoDivisions[size_t (index)]) / 1000.0);
        EXPECT_EQ (delay->getRequestedDelay(), int (expected)) << index;
    }
}

// "Delay Time" is ignored while synced and applied when sync goes off; tempo changes recompute
// only the synced delay.
TEST (FilteredPingPongDelayEffect, DelayTimeWhileSynced)
{
    auto delay = makeDelay();
    delay->setParameterValue (DelayParameter::bpmSync, 1.0f);
    EXPECT_EQ (delay->getRequestedDelay(), 22050);
    delay->setParameterValue (DelayParameter::delayTime, 0.1f);
    EXPECT_EQ (delay->getRequestedDelay(), 22050);
    delay->setBpm (100.0f);
    // At 100 bpm a whole note lasts 2400 ms, so the quarter is 600 ms.
    EXPECT_EQ (delay->getRequestedDelay(), 26460);
    delay->setParameterValue (DelayParameter::bpmSync, 0.0f);
    EXPECT_EQ (delay->getRequestedDelay(), int (std::ceil ((0.01f + (1000.0f - 0.01f) * 0.1f) * 44100.0f / 1000.0f)));
    const int unsynced = delay->getRequestedDelay();
    delay->setBpm (140.0f);
    delay->setParameterValue (DelayParameter::delayTempo, 0.9f);
    EXPECT_EQ (delay->getRequestedDelay(), unsynced);

    // The lines take the request at the next block start.
    EXPECT_EQ (delay->getLine (0).getDelay(), 22051);
    std::vector<double> block (64, 0.0);
    delay->processMono (block.data(), block.data(), 64);
    EXPECT_EQ (delay->getLine (0).getDelay(), unsynced);
    // The mono routine has to update the right line too, or the sides would disagree after a
    // switch to stereo.
    EXPECT_EQ (delay->getLine (1).getDelay(), unsynced);
}

TEST (FilteredPingPongDelayEffect, TailRepetitionsAndTailTime)
{
    const struct
    {
        float wet, feedback;
        int n;
    } cases[] = { { 1.0f, 1.0f, 1376 }, { 0.5f, 0.5f, 20 }, { 0.5f, 0.0f, 2 }, { 0.0f, 0.5f, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (PingPongDelay::countTailRepetitions (c.wet, c.feedback), c.n) << c.wet << " " << c.feedback;

    auto delay = makeDelay();
    // Defaults: 22051 samples, n = 20.
    EXPECT_FLOAT_EQ (delay->getTailTimeInMillis(), 22051.0f / 44100.0f * 1000.0f * 20.0f * 4.0f);
    EXPECT_EQ (delay->getTemporaryNextMode(), Mode::Bypass);
    delay->setParameterValue (DelayParameter::feedback, 1.0f);
    delay->setParameterValue (DelayParameter::wetLevel, 1.0f);
    // 500.02 * 1376 * 4 would be around 2.75 million ms; the tail is capped at two minutes.
    EXPECT_EQ (delay->getTailTimeInMillis(), 120000.0f);
    EXPECT_EQ (delay->getTemporaryLength(), int (std::ceil (120000.0f * 44100.0f / 1000.0f)));
    delay->setParameterValue (DelayParameter::feedback, 0.0f);
    delay->setParameterValue (DelayParameter::delayTime, 0.0f); // 1 sample
    // One sample of delay, two repetitions and the factor 4 make eight samples, about 0.18 ms.
    EXPECT_FLOAT_EQ (delay->getTailTimeInMillis(), 1.0f / 44100.0f * 1000.0f * 2.0f * 4.0f);
}

// "Status" off with "Tail Spillover" on: the echoes ring out (temporary tail), then bypass; with
// it off: the dry input at once and a clear of the lines, performed when the delay next processes
// (the switch may come from another thread than the processing one).
TEST (FilteredPingPongDelayEffect, SwitchingOffWithAndWithoutTail)
{
    auto delay = makeDelay();
    delay->setParameterValue (DelayParameter::delayTime, 0.002f); // 2.01 ms: 89 samples
    delay->setParameterValue (DelayParameter::tailSpillover, 1.0f);
    const int d = delay->getRequestedDelay();
    const int tail = delay->getTemporaryLength();
    ASSERT_EQ (tail, int (std::ceil (delay->getTailTimeInMillis() * 44100.0f / 1000.0f)));

    // The input is shorter than the delay of 89 samples, so no echo has come out yet when the
    // status is switched off.
    const auto x = impulse (64);
    run (*delay, Route::monoToStereo, x, x);
    delay->setParameterValue (DelayParameter::status, 0.0f);
    EXPECT_EQ (delay->getProcessingMode(), Mode::TemporaryTail);

    // Longer than the tail, so the countdown runs out inside this call and the mode checked
    // afterwards has already moved on to bypass.
    std::vector<double> silence (size_t (tail) + 1000, 0.0);
    silence[10] = 0.25; // the dry input passes
    const auto rung = run (*delay, Route::monoToStereo, silence, silence, 100);
    // The first echo is due 88 samples after the impulse, which is index 24 of this run, so sample
    // 10 holds just the dry input.
    EXPECT_EQ (rung.left[10], 0.25);
    double echoes = 0.0;
    for (size_t i = 0; i < size_t (3 * d); ++i)
        echoes += std::abs (rung.left[i]) + std::abs (rung.right[i]);
    // The dry 0.25 at sample 10 is part of this sum, which is why the bound is well above zero.
    EXPECT_GT (echoes, 0.5);
    EXPECT_EQ (delay->getProcessingMode(), Mode::Bypass);

    // Without spillover: dry at once, lines cleared.
    delay->setParameterValue (DelayParameter::status, 1.0f);
    delay->setParameterValue (DelayParameter::tailSpillover, 0.0f);
    run (*delay, Route::stereo, x, x);
    delay->setParameterValue (DelayParameter::status, 0.0f);
    EXPECT_EQ (delay->getProcessingMode(), Mode::Bypass);
    std::vector<double> ramp (300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.001 * double (i);
    const auto dry = run (*delay, Route::stereo, ramp, ramp);
    EXPECT_EQ (dry.left, ramp);
    EXPECT_EQ (dry.right, ramp);
    // Bypassed blocks pass the dry signal and leave the request pending; the clear is carried out
    // once the delay processes again.
    EXPECT_TRUE (delay->isMemoryResetPending());
    delay->setParameterValue (DelayParameter::status, 1.0f);
    const std::vector<double> quiet (300, 0.0);
    const auto after = run (*delay, Route::stereo, quiet, quiet);
    EXPECT_EQ (after.left, quiet) << "an echo from before the switch-off came back";
    EXPECT_EQ (after.right, quiet);
    // Looks at the stored samples directly, since silent output alone would not show whether
    // something older remains in the buffers.
    for (int channel : { 0, 1 })
        for (int i = 0; i < delay->getLine (channel).getCapacity(); ++i)
            ASSERT_EQ (delay->getLine (channel).getBuffer()[i], 0.0);

    // A master bypass rings out with spillover unless immediate, else clears.
    delay->setParameterValue (DelayParameter::status, 1.0f);
    delay->setParameterValue (DelayParameter::tailSpillover, 1.0f);
    delay->setMasterProcessingMode (Mode::Bypass, false);
    // The delay's own mode changes here, because the tail has to be rendered by the delay itself
    // while the master is bypassed.
    EXPECT_EQ (delay->getProcessingMode(), Mode::TemporaryTail);
    delay->setMasterProcessingMode (Mode::Normal, false);
    // The own mode is set back explicitly so that the immediate case below starts from normal
    // processing rather than from the tail.
    delay->setProcessingMode (Mode::Normal);
    run (*delay, Route::mono, x, x);
    delay->setMasterProcessingMode (Mode::Bypass, true);
    // An immediate master bypass leaves the delay's own mode alone and only requests the clear.
    EXPECT_EQ (delay->getProcessingMode(), Mode::Normal);
    EXPECT_TRUE (delay->isMemoryResetPending());
    delay->setMasterProcessingMode (Mode::Normal, true);
    const auto cleared = run (*delay, Route::mono, quiet, quiet);
    EXPECT_EQ (cleared.left, quiet) << "an echo from before the master bypass came back";
}

// At 48000 Hz a 500 ms delay is 24000 samples and the 9-sample excursion stays 9; filters and
// oscillators follow the rate.
TEST (FilteredPingPongDelayEffect, RateChange)
{
    PingPongDelay delay ("Filtered Ping Pong Delay", 0.01, 1000.0, 44100.0f);
    // With sync on, the delay follows from the tempo and is exactly 500 ms, free of the 0.005 ms
    // offset in the default delay time.
    delay.setParameterValue (DelayParameter::bpmSync, 1.0f); // 500 ms at 120 bpm
    ASSERT_EQ (delay.getRequestedDelay(), 22050);
    delay.setSampleRate (48000.0f);
    EXPECT_EQ (delay.getRequestedDelay(), 24000);
    // No block is processed in between, so a rate change must hand the new delay to the lines
    // itself instead of leaving it to the next block.
    EXPECT_EQ (delay.getLine (0).getDelay(), 24000);
    EXPECT_EQ (delay.getLine (1).getDelay(), 24000);
    EXPECT_EQ (delay.getExcursion(), 9);
    EXPECT_EQ (delay.getFilter (3).sampleRate, 48000.0f);
    EXPECT_EQ (delay.getOscillator (1).sampleRate, 48000.0f);
    // 6000 ms need 288000 samples at 48000 Hz, which still fit the existing storage. At 192000 Hz
    // they need 1152000 and the storage has to grow.
    EXPECT_EQ (delay.getLine (0).getStorageSize(), 352800);

    delay.setSampleRate (192000.0f);
    EXPECT_EQ (delay.getRequestedDelay(), 96000);
    // This is 9 * 192000 / 48000, scaled from the value at the previous rate. Building the delay
    // at 192000 Hz by rounding 0.2 ms up would give 39, so the excursion depends on how the rate
    // was reached.
    EXPECT_EQ (delay.getExcursion(), 36);
    EXPECT_EQ (delay.getLine (0).getStorageSize(), 1411200);
    delay.setParameterValue (DelayParameter::delayTempo, 1.0f); // 6000 ms
    EXPECT_EQ (delay.getRequestedDelay(), 1152000);
}

// Depth 0 leaves the echo time exact for every waveform and rate; with depth the echo moves by up
// to the excursion.
TEST (FilteredPingPongDelayEffect, ModulationDepthZeroKeepsTheEchoTime)
{
    auto reference = makeDelay();
    setEchoOnly (*reference, 0.3f);
    reference->setParameterValue (DelayParameter::delayTime, 0.005f);
    std::mt19937 engine (3);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> x (6000);
    for (auto& v : x)
        v = noise (engine);
    const auto expected = run (*reference, Route::stereo, x, x);

    // One position for each of the five waveforms; see the table of shapes at the end of this
    // test.
    for (float type : { 0.0f, 0.3f, 0.5f, 0.7f, 1.0f })
    {
        auto delay = makeDelay();
        setEchoOnly (*delay, 0.3f);
        delay->setParameterValue (DelayParameter::delayTime, 0.005f);
        delay->setParameterValue (DelayParameter::modulationType, type);
        delay->setParameterValue (DelayParameter::modulationRate, 0.8f);
        const auto out = run (*delay, Route::stereo, x, x);
        EXPECT_EQ (out.left, expected.left) << type;
        EXPECT_EQ (out.right, expected.right) << type;

        // Depth 1: a shifted echo, never more than the excursion earlier.
        delay->resetMemory();
        delay->setParameterValue (DelayParameter::modulationDepth, 1.0f);
        const auto moved = run (*delay, Route::stereo, x, x);
        EXPECT_NE (moved.left, expected.left) << type;
    }
    EXPECT_EQ (makeDelay()->getOscillator (0).waveform, 0);
    auto delay = makeDelay();
    // The waveform is floor (value * 5), held at 4: 0.45 gives 2.25 and so 2, while 1.0 would give
    // 5 and is held.
    const std::pair<float, int> shapes[] = { { 0.0f, 0 }, { 0.2f, 1 }, { 0.45f, 2 },
                                             { 0.6f, 3 }, { 0.8f, 4 }, { 1.0f, 4 } };
    for (const auto& [value, shape] : shapes)
    {
        delay->setParameterValue (DelayParameter::modulationType, value);
        EXPECT_EQ (delay->getOscillator (0).waveform, shape) << value;
        EXPECT_EQ (delay->getOscillator (1).waveform, shape) << value;
    }
}

// Block size 1, odd sizes and 512, in place and not, give the same output.
TEST (FilteredPingPongDelayEffect, BlockSizesAndInPlaceAgree)
{
    std::mt19937 engine (5);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> left (4000), right (4000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (engine);
        right[i] = noise (engine);
    }
    for (Route route : { Route::mono, Route::monoToStereo, Route::stereo })
    {
        std::vector<Stereo> outs;
        // The first entry is the reference for the others and uses the same 512 samples per call
        // as the in-place run below.
        for (int block : { 512, 1, 37 })
        {
            auto delay = makeDelay();
            delay->setParameterValue (DelayParameter::delayTime, 0.02f);
            // Modulation is on so that oscillator phases also have to carry over correctly from
            // block to block. With fresh phases in each block the sizes would disagree.
            delay->setParameterValue (DelayParameter::modulationDepth, 0.6f);
            delay->setParameterValue (DelayParameter::modulationRate, 1.0f);
            outs.push_back (run (*delay, route, left, right, block));
        }
        EXPECT_EQ (outs[0].left, outs[1].left);
        EXPECT_EQ (outs[0].left, outs[2].left);
        EXPECT_EQ (outs[0].right, outs[2].right);

        auto delay = makeDelay();
        delay->setParameterValue (DelayParameter::delayTime, 0.02f);
        delay->setParameterValue (DelayParameter::modulationDepth, 0.6f);
        delay->setParameterValue (DelayParameter::modulationRate, 1.0f);
        std::vector<double> l = left, r = right;
        for (size_t p = 0; p < l.size(); p += 512)
        {
            // 4000 samples are seven blocks of 512 and a last one of 416.
            const int n = int (std::min<size_t> (512, l.size() - p));
            if (route == Route::mono)
                delay->processMono (l.data() + p, l.data() + p, n);
            else if (route == Route::monoToStereo)
                delay->processMonoToStereo (l.data() + p, l.data() + p, r.data() + p, n);
            else
                delay->processStereo (l.data() + p, r.data() + p, l.data() + p, r.data() + p, n);
        }
        EXPECT_EQ (l, outs[0].left);
        if (route != Route::mono)
        {
            EXPECT_EQ (r, outs[0].right);
        }
    }
}

// Delays outside the lines' contract are clamped; NaN samples stay until a memory reset, which
// clears the lines, the filters and the oscillators' phases.
TEST (FilteredPingPongDelayEffect, BadInput)
{
    auto delay = makeDelay();
    delay->setDelay (0);
    EXPECT_EQ (delay->getRequestedDelay(), 1);
    delay->setDelay (-5);
    EXPECT_EQ (delay->getRequestedDelay(), 1);
    delay->setDelay (100000000);
    // The upper limit is one less than the storage of 352800 samples.
    EXPECT_EQ (delay->getRequestedDelay(), 352799);
    std::vector<double> block (16, 0.0);
    delay->processMono (block.data(), block.data(), 16);
    EXPECT_EQ (delay->getLine (0).getDelay(), 352799);
    // The capacity started at 88200; taking over the long delay at the block start extends it
    // within storage that already exists.
    EXPECT_EQ (delay->getLine (0).getCapacity(), 352800);

    auto fresh = makeDelay();
    auto used = makeDelay();
    for (auto* d : { fresh.get(), used.get() })
    {
        d->setParameterValue (DelayParameter::delayTime, 0.003f);
        // With modulation on, a reset that forgot the oscillator phases would shift the echoes and
        // break the equality at the end.
        d->setParameterValue (DelayParameter::modulationDepth, 0.5f);
        d->setParameterValue (DelayParameter::modulationRate, 0.5f);
    }
    auto x = impulse (2000, 3);
    x[50] = std::nan ("");
    const auto poisoned = run (*used, Route::stereo, x, x);
    // The delay is about 3 ms, so sample 1500 comes many echoes after the NaN at 50: it is still
    // there because it lives on in the feedback and the filter memories.
    EXPECT_TRUE (std::isnan (poisoned.left[1500]));
    EXPECT_TRUE (std::isnan (poisoned.right[1900]));
    used->resetMemory();
    const auto y = impulse (3000, 7);
    EXPECT_EQ (run (*used, Route::stereo, y, y).left, run (*fresh, Route::stereo, y, y).left);
}

// Nothing allocates while processing, under sweeps of every parameter, tempo delays up to the cap
// and tempo changes.
TEST (FilteredPingPongDelayEffect, ProcessingAllocatesNothing)
{
    auto delay = makeDelay();
    // Buffers and delay exist before the counting scope opens, since building them allocates.
    std::vector<double> l (512, 0.1), r (512, -0.1), oL (512), oR (512);
    AllocationScope scope;
    for (int step = 0; step <= 10; ++step)
    {
        const float value = float (step) / 10.0f;
        for (int index = 0; index < DelayParameter::count; ++index)
        {
            // Parameter 0 is the status and stays on; otherwise the sweep would go through bypass
            // and skip the delay routines it is meant to cover.
            delay->setParameterValue (index, index == 0 ? 1.0f : value);
            delay->processMono (l.data(), oL.data(), 512);
            delay->processMonoToStereo (l.data(), oL.data(), oR.data(), 333);
            delay->processStereo (l.data(), r.data(), oL.data(), oR.data(), 77);
        }
        // Tempos run from 20 to 320 bpm. At 20 bpm a whole note lasts 12000 ms, so the longer
        // divisions reach the cap.
        delay->setBpm (20.0f + 30.0f * float (step)); // tempo delays up to the 6000 ms cap
        delay->processStereo (l.data(), r.data(), oL.data(), oR.data(), 512);
    }
    // These last steps take the paths that the sweep leaves out: a ringing tail, a switch-off
    // without tail, and an explicit reset.
    delay->setParameterValue (DelayParameter::tailSpillover, 1.0f);
    delay->setParameterValue (DelayParameter::status, 0.0f);
    delay->processStereo (l.data(), r.data(), oL.data(), oR.data(), 512);
    delay->setParameterValue (DelayParameter::tailSpillover, 0.0f);
    delay->setParameterValue (DelayParameter::status, 1.0f);
    delay->setParameterValue (DelayParameter::status, 0.0f);
    delay->resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

// A golden regression of the modulated routines: selected samples and the energy of each output.
// With TESSIVAR_PRINT_GOLDEN=1 the test prints the values it computed, in the form of the table
// below, for a deliberate update; it never rewrites the table itself.
TEST (FilteredPingPongDelayEffect, GoldenRegression)
{
    // Sample 900 lies before the first echo at about 4410 and so shows the dry signal; the later
    // positions contain echoes.
    constexpr size_t indices[] = { 900, 4410, 9000, 13230, 20000, 26459 };
    // The array sizes follow the index list. Adding an index without adding values to each row
    // still compiles, and the missing entries become zero.
    struct Golden
    {
        Route route;
        float pingPong, type, depth, rate;
        double left[std::size (indices)], right[std::size (indices)];
        // The energy covers the output as a whole, so a change that misses the six selected
        // samples still shows up.
        double energy;
    };
    // clang-format off
    const Golden golden[] = {
        { Route::mono, 0, 0, 1, 0.5, { 0.1772126347326832, 0.051149730965658162, 0.0029532119818167363, 0.1721035649335117, 0.051160839011378134, 0.1973820385886306 }, { 0, 0, 0, 0, 0, 0 }, 2695.5977232553259 },
        { Route::monoToStereo, 1, 0.5, 0.699999988, 0.300000012, { 0.1772126347326832, 0.012286949417668881, -0.035212284654892387, 0.12269615048199015, -0.027474183932788415, 0.12306457971486387 }, { 0.1772126347326832, 1.6338402446297736e-14, -0.047072957668061369, 0.077852622614338077, -0.071383529562055223, 0.033252126006485944 }, 4938.0900690047656 },
        { Route::stereo, 1, 0.899999976, 0.400000006, 1, { 0.1772126347326832, 1.6338402446297736e-14, -0.070796723506365067, 0.16282991704950064, -0.087069163471578587, 0.13517581966870895 }, { -0.53851808841765691, 0.18930539832919432, 0.15836169886876994, 0.37460481760683673, -0.29249956793804638, 0.38221525185217131 }, 7005.1234569593862 },
        { Route::stereo, 0, 0.25, 1, 0.800000012, { 0.1772126347326832, 1.6338402446297736e-14, 0.11468064450568739, 0.23118888924190348, 0.023647617475722693, 0.061701693316682002 }, { -0.53851808841765691, 0.18926529656495458, -0.01909415502956871, 0.45030356821930895, -0.51966994713826509, 0.45630251342519113 }, 7246.5495694133797 },
    };
    // clang-format on

    const Stereo x = toneBursts (30000, 3.0, 0.25, 220.0, 1330.0, 330.0);
    for (const auto& g : golden)
    {
        // A new delay for each row keeps phases, filters and echoes of one case out of the next.
        auto delay = makeDelay();
        delay->setParameterValue (DelayParameter::delayTime, 0.1f);
        delay->setParameterValue (DelayParameter::feedback, 0.55f);
        delay->setParameterValue (DelayParameter::hpfFrequency, 0.2f);
        delay->setParameterValue (DelayParameter::lpfFrequency, 0.6f);
        delay->setParameterValue (DelayParameter::pingPong, g.pingPong);
        delay->setParameterValue (DelayParameter::modulationType, g.type);
        delay->setParameterValue (DelayParameter::modulationDepth, g.depth);
        delay->setParameterValue (DelayParameter::modulationRate, g.rate);
        const auto out = run (*delay, g.route, x.left, x.right, 256);
        expectGolden (out, g.route, indices, { g.pingPong, g.type, g.depth, g.rate }, g.left, g.right, g.energy);
    }
}

} // namespace FilteredPingPongDelayEffectTestFile
