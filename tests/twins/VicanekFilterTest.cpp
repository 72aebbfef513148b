/*
 * Drives a second-order digital filter in two libraries through its design and its per-sample
 * step. A filter is built by setting public fields and then calling updateCoefficients, which
 * turns them into a0 to b2; processSample then runs on those coefficients and on the state x1, x2,
 * y1 and y2. Designs are judged from the coefficients, through the response they imply, and from
 * the samples, through the gain a sine really gets. The typed tests run once per library and take
 * the range of kinds from the library's type, so kinds 7 and 8 are reached only where they exist.
 * The plain tests at the end cover those two shelves in one library and the float instance in the
 * other.
 */
#include "AllocationCounter.h"
#include "TestSupport.h"
#include "TwinLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace VicanekFilterTestFile
{

namespace
{
using Complex = std::complex<double>;
// With this Q a low-pass or high-pass has a gain of 0.7071 at its own frequency, since the gain
// there equals Q. It is also the default the filters start with.
constexpr float rootHalf = 0.70710677f;

// Builds a designed filter whose state is still that of a new one. Q comes before gain, and rate
// and output gain come last because most tests keep their defaults.
template <typename Filter>
Filter makeFilter (int kind, float hz, float q, float gain, float fs = 44100.0f, float outputGain = 1.0f)
{
    Filter filter;
    filter.sampleRate = fs;
    filter.frequency = hz;
    filter.q = q;
    filter.gain = gain;
    filter.outputGain = outputGain;
    filter.kind = kind;
    // Setting fields does not change the coefficients by itself; without this call the filter
    // would still hold the values it was constructed with.
    filter.updateCoefficients();
    return filter;
}

// |H (e^jw)| from the coefficients.
template <typename Filter>
double magnitudeAt (const Filter& filter, double hz)
{
    // z here is e^-jw, one sample of delay, so b1 and a1 multiply z and b2 and a2 multiply its
    // square. At half the rate z is -1 and the numerator becomes b0 - b1 + b2.
    const Complex z = std::exp (Complex (0.0, -2.0 * std::numbers::pi * hz / filter.sampleRate));
    return std::abs ((filter.b0 + filter.b1 * z + filter.b2 * z * z) / (filter.a0 + filter.a1 * z + filter.a2 * z * z));
}

// The gain the per-sample step produces: a sine through the filter, its amplitude measured by correlation over
// whole periods once the transient has died away.
template <typename Filter>
double measuredGain (Filter filter, double hz)
{
    using Sample = decltype (filter.processSample (0));
    // The filter comes in by value, so the samples run here leave the caller's state alone. At
    // 44100 Hz the first 44100 samples only settle it and the next 22050 are measured. That half
    // second holds 100, 500 or 3000 whole periods of the probes 200, 1000 and 6000 Hz; a probe
    // with a broken period in it would leave an error in the correlation.
    const double fs = filter.sampleRate;
    const int settle = static_cast<int> (fs);
    const int length = static_cast<int> (fs / 2);
    double re = 0, im = 0;
    for (int i = 0; i < settle + length; ++i)
    {
        // The phase is computed from i each time instead of being accumulated, so rounding does
        // not build up over the run.
        const double phase = 2.0 * std::numbers::pi * hz * i / fs;
        const double out = static_cast<double> (filter.processSample (static_cast<Sample> (std::sin (phase))));
        if (i >= settle)
        {
            // Correlating with both sine and cosine makes the result independent of the phase
            // shift the filter adds.
            re += out * std::sin (phase);
            im += out * std::cos (phase);
        }
    }
    // For an output A sin (phase + p) the two sums come to A cos (p) and A sin (p), each times
    // length / 2. Their hypotenuse is A length / 2, and the factor 2 / length leaves A, which is
    // the gain because the input has amplitude 1.
    return 2.0 * std::hypot (re, im) / length;
}

template <typename Filter>
bool isFinite (const Filter& f)
{
    // Covers the coefficients only, not the state, so it can be asked before any sample has been
    // processed.
    return std::isfinite (f.a0) && std::isfinite (f.a1) && std::isfinite (f.a2) && std::isfinite (f.b0) &&
           std::isfinite (f.b1) && std::isfinite (f.b2);
}

// Both poles inside the unit circle: the stability triangle.
template <typename Filter>
bool isStable (const Filter& f)
{
    // This holds for a denominator whose a0 is 1. A double pole at 0.9 gives a1 = -1.8 and a2 =
    // 0.81, and 1.8 < 1.81 passes; a double pole at 1 gives 2 < 2 and fails. A NaN coefficient
    // fails too, because its comparisons are false.
    return std::abs (f.a2) < 1.0 && std::abs (f.a1) < 1.0 + f.a2;
}

// The two filters may have different types, which lets a float instance be held against a double
// one.
template <typename A, typename B>
bool sameCoefficients (const A& a, const B& b)
{
    // Exact comparison on purpose: designs that are meant to meet at a limit must agree in every
    // bit. A NaN in either filter makes the answer false.
    return a.a0 == b.a0 && a.a1 == b.a1 && a.a2 == b.a2 && a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2;
}

// The analog prototypes the matched designs follow; s is normalised to the design frequency. The first-order
// shelves place the geometric mean of their pole and zero at pi times the frequency.
double analogMagnitude (int kind, double q, double g, double hzOverF)
{
    // At hzOverF = 1, s squared is -1 and cancels the constant term. The low-pass is then 1 / (j /
    // q), a magnitude of q, which is where the anchors of 0.3 for a Q of 0.3 come from.
    const Complex s (0.0, hzOverF);
    const double rg = std::sqrt (g);
    switch (kind)
    {
    case 0:
        return std::abs (1.0 / (s * s + s / q + 1.0));
    case 1:
        return std::abs (s * s / (s * s + s / q + 1.0));
    case 2:
        return std::abs ((s / q) / (s * s + s / q + 1.0));
    case 3:
        // At the design frequency only the middle terms remain, and their ratio is rg / q over 1 /
        // (q rg), which is g.
        return std::abs ((s * s + s * rg / q + 1.0) / (s * s + s / (q * rg) + 1.0));
    case 4:
    {
        // The adjusted Q makes a cut the exact inverse of the matching boost. For g >= 1 the
        // denominator's middle term is s / q and the numerator's is s g / q; for g < 1 the
        // numerator's is s / q and the denominator's is s / (q g).
        const double qe = g >= 1 ? q / rg : q * rg;
        return std::abs ((s * s + s * rg / qe + 1.0) / (s * s + s / (qe * rg) + 1.0));
    }
    case 5:
    {
        // Dividing by pi puts t = j at pi times the frequency. There the magnitude is rg, half the
        // gain in decibels; far below it is 1 and far above it is g.
        const Complex t = s / std::numbers::pi;
        return std::abs ((1.0 + t * rg) / (1.0 + t / rg));
    }
    default:
    {
        // The falling counterpart: g at zero frequency and g / (rg rg) = 1 far above.
        const Complex t = s / std::numbers::pi;
        return g * std::abs ((1.0 + t / rg) / (1.0 + t * rg));
    }
    }
}

// One point of a designed response. Gains are linear, not decibels, and the tolerance is absolute.
struct Anchor
{
    int kind;
    float hz, q, gain;
    // Anchors are designed at 44100 Hz, so a probe at 0 is the zero-frequency end and one at 22050
    // is exactly half the rate.
    double probeHz, expected, tolerance;
};

// Kinds 0-6, which both copies have.
const Anchor matchedAnchors[] = {
    { 0, 1000, rootHalf, 1, 0, 1.0, 1e-9 },
    { 0, 1000, rootHalf, 1, 1000, 0.70710678, 1e-4 },
    { 1, 1000, rootHalf, 1, 1000, 0.70710678, 1e-4 },
    { 1, 1000, rootHalf, 1, 22050, 1.0, 1e-4 },
    { 1, 1000, rootHalf, 1, 0, 0.0, 1e-9 },
    { 2, 1000, rootHalf, 1, 1000, 1.0, 1e-4 },
    { 2, 1000, 4.0f, 1, 1000, 1.0, 1e-4 },
    { 3, 1000, rootHalf, 4, 1000, 4.0, 1e-3 },
    { 3, 1000, rootHalf, 4, 0, 1.0, 1e-3 },
    { 3, 1000, rootHalf, 4, 22050, 1.0, 2e-2 },
    { 4, 1000, rootHalf, 0.25f, 1000, 0.25, 1e-3 },
    { 4, 1000, rootHalf, 4, 1000, 4.0, 1e-3 },
    { 5, 1000, rootHalf, 4, 0, 1.0, 1e-9 },
    { 5, 100, rootHalf, 4, 22050, 4.0, 5e-3 },
    { 6, 1000, rootHalf, 4, 0, 4.0, 1e-9 },
    { 6, 100, rootHalf, 4, 22050, 1.0, 5e-3 },
    { 0, 1000, 0.3f, 1, 1000, 0.3, 1e-3 },
    { 1, 1000, 0.3f, 1, 1000, 0.3, 1e-3 },
};

// The circuit library's cookbook shelves: the full gain at one end, none at the other, its square root at the
// frequency.
const Anchor shelfAnchors[] = {
    { 7, 1000, rootHalf, 4, 0, 1.0, 1e-9 },    { 7, 1000, rootHalf, 4, 22050, 4.0, 1e-6 },
    { 7, 1000, rootHalf, 4, 1000, 2.0, 1e-6 }, { 7, 3000, 2.0f, 0.25f, 3000, 0.5, 1e-6 },
    { 8, 1000, rootHalf, 4, 0, 4.0, 1e-6 },    { 8, 1000, rootHalf, 4, 22050, 1.0, 1e-9 },
    { 8, 1000, rootHalf, 4, 1000, 2.0, 1e-6 }, { 8, 200, 0.5f, 0.25f, 200, 0.5, 1e-6 },
};

// Taking the array by reference lets the compiler deduce its length, so a new anchor is checked
// without a count to keep in step.
template <typename Filter, size_t n>
void expectAnchors (const Anchor (&anchors)[n])
{
    for (const auto& a : anchors)
    {
        // Rate and output gain are left at the defaults of makeFilter; the anchors' probe at 22050
        // Hz depends on that rate.
        const auto filter = makeFilter<Filter> (a.kind, a.hz, a.q, a.gain);
        EXPECT_NEAR (magnitudeAt (filter, a.probeHz), a.expected, a.tolerance)
            << "kind " << a.kind << " f " << a.hz << " Q " << a.q << " G " << a.gain << " at " << a.probeHz << " Hz";
    }
}

// The per-sample step realises the designed response.
template <typename Filter>
void expectProcessingMatchesTheDesign (int kind, double tolerance)
{
    for (double probe : { 200.0, 1000.0, 6000.0 })
    {
        // The three probes lie below, at and above the design frequency. A gain of 3 and a Q of
        // 1.2 differ from the defaults, so a field the design ignored would be more likely to
        // show.
        const auto filter = makeFilter<Filter> (kind, 1000, 1.2f, 3);
        const double expected = magnitudeAt (filter, probe);
        // The allowance is a thousandth of the expected gain plus an absolute part. The absolute
        // part is what differs between double and float samples.
        EXPECT_NEAR (measuredGain (filter, probe), expected, 1e-3 * expected + tolerance) << kind << " " << probe;
    }
}

// The fields of a new filter; designed from them, the default peaking stage with gain 1 is a unity stage.
template <typename Filter>
void expectDefaultsThenUnityOnceDesigned (Filter& filter)
{
    // These values must be read before updateCoefficients runs. The filter is taken by reference,
    // so the caller has a designed filter afterwards and can go on using it.
    EXPECT_EQ (filter.sampleRate, 44100.0f);
    EXPECT_EQ (filter.frequency, 1000.0f);
    EXPECT_EQ (filter.q, 0.70710677f);
    EXPECT_EQ (filter.gain, 1.0f);
    EXPECT_EQ (filter.outputGain, 1.0f);
    EXPECT_EQ (filter.wet, 1.0f);
    EXPECT_EQ (filter.kind, 3);
    EXPECT_EQ (filter.a0, 1.0);
    EXPECT_EQ (filter.b0, 0.0);
    EXPECT_EQ (filter.x1 + filter.x2 + filter.y1 + filter.y2, 0.0);

    // With a gain of 1 the peaking numerator and denominator are the same polynomial, so the
    // response is 1 at whatever frequency is probed.
    filter.updateCoefficients();
    EXPECT_NEAR (magnitudeAt (filter, 123.0), 1.0, 1e-9);
    EXPECT_NEAR (magnitudeAt (filter, 9876.0), 1.0, 1e-9);
}

//==============================================================================
// Both copies, double samples, every kind each has (0-6 in both, the shelves 7 and 8 in the circuit library).
template <typename Library>
class VicanekFilterTwins : public ::testing::Test
{
};
// Each typed test below is instantiated once per library in the list, with TypeParam naming the
// filter class and the last kind it knows.
TYPED_TEST_SUITE (VicanekFilterTwins, tessivar::test::TwinLibraries, tessivar::test::TwinNames);

// The matched anchors apply to both libraries. The shelf anchors are dropped at compile time for a
// library whose last kind is below 8, where 7 and 8 would be unknown kinds.
TYPED_TEST (VicanekFilterTwins, GainAnchors)
{
    using Filter = typename TypeParam::VicanekFilter;
    expectAnchors<Filter> (matchedAnchors);
    if constexpr (TypeParam::lastVicanekKind >= 8)
        expectAnchors<Filter> (shelfAnchors);
}

// Away from Nyquist the matched designs follow their analog prototypes closely.
TYPED_TEST (VicanekFilterTwins, ResponseFollowsTheAnalogPrototype)
{
    struct Case
    {
        int kind;
        float hz, q, gain;
        // In decibels, so it bounds the relative error: 0.01 dB is about 0.12 percent of the gain.
        // The first-order shelves, kinds 5 and 6, get the widest allowance.
        double tolDb;
    };
    const Case cases[] = {
        { 0, 1000, rootHalf, 1, 0.01 }, { 0, 5000, 2.0f, 1, 0.01 },    { 0, 1000, 0.3f, 1, 0.01 },
        { 1, 1000, rootHalf, 1, 0.01 }, { 1, 200, 4.0f, 1, 0.01 },     { 2, 1000, 2.0f, 1, 0.02 },
        { 3, 1000, 2.0f, 4, 0.01 },     { 3, 3000, 0.5f, 0.1f, 0.05 }, { 4, 1000, rootHalf, 0.25f, 0.01 },
        { 4, 500, 1.5f, 8, 0.01 },      { 5, 1000, rootHalf, 4, 0.1 }, { 6, 300, rootHalf, 0.2f, 0.1 },
    };
    const double fs = 44100;
    for (const auto& c : cases)
    {
        const auto filter = makeFilter<typename TypeParam::VicanekFilter> (c.kind, c.hz, c.q, c.gain);
        // Steps of ten percent from 20 Hz up to 5512.5 Hz, an eighth of the rate. Nearer to half
        // the rate a digital response has to part from the analog one.
        for (double hz = 20; hz < fs / 8; hz *= 1.1)
        {
            const double digitalDb = 20 * std::log10 (magnitudeAt (filter, hz));
            // The prototype takes the ratio of the probe to the design frequency, so it knows
            // nothing of the sample rate.
            const double analogDb = 20 * std::log10 (analogMagnitude (c.kind, c.q, c.gain, hz / c.hz));
            EXPECT_NEAR (digitalDb, analogDb, c.tolDb) << "kind " << c.kind << " f " << c.hz << " at " << hz << " Hz";
        }
    }
}

TYPED_TEST (VicanekFilterTwins, ProcessingMatchesTheDesignedResponse)
{
    // The tight absolute tolerance suits double samples.
    for (int kind = 0; kind <= TypeParam::lastVicanekKind; ++kind)
        expectProcessingMatchesTheDesign<typename TypeParam::VicanekFilter> (kind, 1e-9);
}

// Kinds 0-6 design a frequency above 0.7 of the rate at 0.7 of it.
TYPED_TEST (VicanekFilterTwins, FrequenciesAboveSevenTenthsOfTheRateAreDesignedThere)
{
    using Filter = typename TypeParam::VicanekFilter;
    for (int kind = 0; kind <= 6; ++kind)
    {
        // The limit is 30870 Hz at this rate, already above half the rate. Infinity must land on
        // it as well, so the limit has to be applied before the frequency enters any arithmetic.
        const auto at = makeFilter<Filter> (kind, 0.7f * 44100.0f, 1.0f, 2.0f);
        for (float hz : { 40000.0f, 1.0e6f, std::numeric_limits<float>::infinity() })
            EXPECT_TRUE (sameCoefficients (makeFilter<Filter> (kind, hz, 1.0f, 2.0f), at)) << kind << " " << hz;

        // At 96000 Hz the limit moves to 67200 Hz, which shows that it follows the rate. The
        // design at 22000 Hz must differ, or a fixed limit would go unnoticed.
        const auto at96 = makeFilter<Filter> (kind, 0.7f * 96000.0f, 1.0f, 2.0f, 96000.0f);
        EXPECT_TRUE (sameCoefficients (makeFilter<Filter> (kind, 80000.0f, 1.0f, 2.0f, 96000.0f), at96)) << kind;
        EXPECT_FALSE (sameCoefficients (makeFilter<Filter> (kind, 22000.0f, 1.0f, 2.0f, 96000.0f), at96)) << kind;
    }
}

TYPED_TEST (VicanekFilterTwins, HeavyDampingGivesTwoRealPoles)
{
    for (int kind = 0; kind <= 2; ++kind)
    {
        // A Q below 0.5 makes the analog poles real: for 0.3 the discriminant of s s + s / q + 1
        // is 11.1 - 4, which is positive.
        const auto filter = makeFilter<typename TypeParam::VicanekFilter> (kind, 1000, 0.3f, 1);
        // The same discriminant for the digital denominator. Real poles and a product a2 between 0
        // and 1 mean the two share a sign.
        EXPECT_GT (filter.a1 * filter.a1 - 4.0 * filter.a2, 0.0) << kind;
        EXPECT_LT (filter.a2, 1.0);
        EXPECT_GT (filter.a2, 0.0);
    }
}

TYPED_TEST (VicanekFilterTwins, OutputGainScalesTheNumeratorOfEveryKind)
{
    using Filter = typename TypeParam::VicanekFilter;
    for (int kind = 0; kind <= TypeParam::lastVicanekKind; ++kind)
    {
        const auto unity = makeFilter<Filter> (kind, 700, 0.9f, 2.5f);
        // A factor of 2 only changes the exponent of a binary floating-point number, so the scaled
        // numerators can be compared exactly. A factor such as 0.3 would round and need a
        // tolerance.
        const auto doubled = makeFilter<Filter> (kind, 700, 0.9f, 2.5f, 44100.0f, 2.0f);
        EXPECT_EQ (doubled.b0, 2.0 * unity.b0) << kind;
        EXPECT_EQ (doubled.b1, 2.0 * unity.b1) << kind;
        EXPECT_EQ (doubled.b2, 2.0 * unity.b2) << kind;
        // The output gain must stay out of the denominator, or changing the level would move the
        // poles.
        EXPECT_EQ (doubled.a1, unity.a1) << kind;
        EXPECT_EQ (doubled.a2, unity.a2) << kind;
        EXPECT_NEAR (magnitudeAt (doubled, 1234.0), 2.0 * magnitudeAt (unity, 1234.0), 1e-12);

        // A redesigned copy gives the same.
        auto redesigned = unity;
        // As with the other fields, the new output gain reaches the coefficients only through the
        // redesign on the next line.
        redesigned.outputGain = 2.0f;
        redesigned.updateCoefficients();
        EXPECT_TRUE (sameCoefficients (redesigned, doubled)) << kind;
    }
}

// The first and the last kind of each copy.
TYPED_TEST (VicanekFilterTwins, WetAmountMixesDryAndFiltered)
{
    for (const int kind : { 0, TypeParam::lastVicanekKind })
    {
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        std::mt19937 engine (7);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        // Kind 0 has no use for a gain and gets 1; the last kind is a shelf and gets 3, so that
        // wet and dry differ clearly.
        auto filtered = makeFilter<typename TypeParam::VicanekFilter> (kind, 800, rootHalf, kind == 0 ? 1 : 3);
        auto dry = filtered;
        auto half = filtered;
        // All three copies start with the same coefficients and a fresh state, so the wet amount
        // is the one difference between them. It is changed without a redesign, because it acts in
        // the per-sample step.
        dry.wet = 0.0f;
        half.wet = 0.5f;
        for (int i = 0; i < 1000; ++i)
        {
            const double x = dist (engine);
            const double y = filtered.processSample (x);
            EXPECT_EQ (dry.processSample (x), x);
            // Half wet is the mean of input and filtered output; the tolerance covers a few
            // roundings at most. The dry path above is compared exactly.
            EXPECT_NEAR (half.processSample (x), 0.5 * (x + y), 1e-15);
        }
        // The state advances while the filter is dry.
        EXPECT_EQ (dry.y1, filtered.y1) << kind;
        // If a dry filter skipped its state, raising the wet amount later would start from stale
        // samples and click.
        EXPECT_EQ (dry.x1, filtered.x1) << kind;
    }
}

TYPED_TEST (VicanekFilterTwins, RedesignKeepsTheState)
{
    // Starts as a peaking stage; ten samples of a sine then leave values in the state that a reset
    // would visibly clear.
    auto filter = makeFilter<typename TypeParam::VicanekFilter> (3, 1000, 1, 2);
    for (int i = 0; i < 10; ++i)
        filter.processSample (std::sin (i * 0.3));
    // x1 and y1 are the latest input and output, x2 and y2 the ones before.
    const double x1 = filter.x1, x2 = filter.x2, y1 = filter.y1, y2 = filter.y2;
    const int last = TypeParam::lastVicanekKind;
    // Takes the high-pass and the last two kinds of each library, so the circuit library's shelves
    // are included.
    for (int kind : { 1, last - 1, last })
    {
        filter.frequency = 3000;
        filter.gain = 0.5f;
        filter.kind = kind;
        filter.updateCoefficients();
        EXPECT_EQ (filter.x1, x1);
        EXPECT_EQ (filter.x2, x2);
        EXPECT_EQ (filter.y1, y1);
        EXPECT_EQ (filter.y2, y2);
    }

    // The new coefficients apply from the next sample.
    const double expected = filter.b0 * 0.25 + filter.b1 * x1 + filter.b2 * x2 - filter.a1 * y1 - filter.a2 * y2;
    // The expected value is the difference equation written out with the saved state and a wet
    // amount of 1. It is compared exactly, so adding the terms in another order could change the
    // last bit and fail the test.
    EXPECT_EQ (filter.processSample (0.25), expected);
}

TYPED_TEST (VicanekFilterTwins, Defaults)
{
    typename TypeParam::VicanekFilter filter;
    expectDefaultsThenUnityOnceDesigned (filter);
}

// Very low corners: rounding makes the low-pass radicands slightly negative around 0.5-2 Hz; they are clamped.
TYPED_TEST (VicanekFilterTwins, VeryLowCornersStayFinite)
{
    // The corners climb from 0.05 Hz by a quarter each time, 27 of them up to 20 Hz, at rates up
    // to 192 kHz. The lower the corner against the rate, the closer the poles sit to 1 and the
    // more digits cancel.
    for (float fs : { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f })
        for (int kind = 0; kind <= TypeParam::lastVicanekKind; ++kind)
            for (float hz = 0.05f; hz <= 20.0f; hz *= 1.25f)
                for (float q : { 0.5f, rootHalf, 1.0f, 5.0f, 40.0f })
                {
                    const auto filter =
                        makeFilter<typename TypeParam::VicanekFilter> (kind, hz, q, kind >= 3 ? 3.0f : 1.0f, fs);
                    ASSERT_TRUE (isFinite (filter)) << "kind " << kind << " fs " << fs << " f " << hz << " Q " << q;
                    if (kind == 0)
                    {
                        // Still a low-pass, not the pass-through that stands in for a failed design.
                        EXPECT_NEAR (magnitudeAt (filter, 0.0), 1.0, 1e-3) << "fs " << fs << " f " << hz << " Q " << q;
                        // A second-order low-pass is down to about 1e-4 at a hundred times its
                        // corner, while a pass-through would still give 1, so this bound tells
                        // them apart.
                        EXPECT_LT (magnitudeAt (filter, 100.0 * hz), 2e-2) << "fs " << fs << " f " << hz << " Q " << q;
                    }
                }
}

// Bad design inputs, and kinds the library does not know, never give coefficients that are not finite or a filter
// that is not stable, and noise through the result stays bounded by the design's gain.
TYPED_TEST (VicanekFilterTwins, BadDesignInputsGiveFiniteStableFilters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float frequencies[] = { -100.0f, 0.0f, 1e-30f, 1000.0f, 1e30f, nan, inf };
    const float qs[] = { -1.0f, 0.0f, 1e-30f, 0.7f, 50.0f, nan };
    const float gains[] = { -2.0f, 0.0f, 1e-30f, 1e-6f, 1.0f, 1e6f, nan, inf };
    const float rates[] = { 44100.0f, 0.0f, -48000.0f, 1e-30f, nan, inf };
    // Starts one kind below the known range and ends one above it, so both sides of the kind
    // selection are tried with each combination of the other inputs.
    for (int kind = -1; kind <= TypeParam::lastVicanekKind + 1; ++kind)
        for (float hz : frequencies)
            for (float q : qs)
                for (float gain : gains)
                    for (float fs : rates)
                    {
                        auto filter = makeFilter<typename TypeParam::VicanekFilter> (kind, hz, q, gain, fs);
                        // Checked before any sample is run, so a failure names the design and its
                        // inputs rather than a runaway output.
                        ASSERT_TRUE (isFinite (filter) && isStable (filter))
                            << "kind " << kind << " f " << hz << " Q " << q << " G " << gain << " fs " << fs << ": a1 "
                            << filter.a1 << " a2 " << filter.a2 << " b0 " << filter.b0;
                        double peak = 0;
                        for (int i = 0; i < 4096; ++i)
                            peak = std::max (peak, std::abs (filter.processSample ((i * 7919 % 200) / 100.0 - 1.0)));
                        // A gain above 1 raises the allowance in proportion, for example to 1e7
                        // for 1e6. A NaN or infinite gain gets the plain bound of 10, so it must
                        // not come out as a huge amplification.
                        const double bound = 10.0 * (std::isfinite (gain) && gain > 1.0f ? gain : 1.0f);
                        ASSERT_LT (peak, bound)
                            << "kind " << kind << " f " << hz << " Q " << q << " G " << gain << " fs " << fs;
                    }
}

// Extreme cuts: the pole damping grows so large that cosh overflows; the two real poles are still formed.
TYPED_TEST (VicanekFilterTwins, ExtremeCutsKeepTheirPoles)
{
    for (int kind : { 3, 4 })
        for (float q : { 0.5f, 0.01f })
        {
            // For kind 3 with a Q of 0.01 the damping term is s / (0.01 * 0.001), or 100000 s.
            // Half of that times the angular frequency of 0.1425 is about 7100, and cosh of a
            // double overflows near 710.
            const auto filter = makeFilter<typename TypeParam::VicanekFilter> (kind, 1000, q, 1e-6f);
            ASSERT_TRUE (isFinite (filter)) << kind << " " << q;
            EXPECT_LT (filter.a1, -0.9); // one pole near 1, the other near 0
            EXPECT_GE (filter.a2, 0.0);
            // The nominal gain here is 1e-6. The loose bound asks only that the cut is still
            // there, and the next check that low frequencies still pass untouched.
            EXPECT_LT (magnitudeAt (filter, 1000.0), 1e-3);
            EXPECT_NEAR (magnitudeAt (filter, 0.0), 1.0, 1e-3);
        }
}

TYPED_TEST (VicanekFilterTwins, ProcessingAndRedesignAllocateNothing)
{
    // Built before the scope opens, so that only redesigning and processing are counted.
    auto filter = makeFilter<typename TypeParam::VicanekFilter> (3, 1000, 1, 2);
    tessivar::test::AllocationScope scope;
    double sum = 0;
    for (int i = 0; i < 256; ++i)
    {
        if (i % 32 == 0)
        {
            // Runs through kinds 0 to 7, one per 32 samples. For the library that ends at 6 this
            // includes an unknown kind, which must not allocate either.
            filter.kind = i / 32;
            filter.updateCoefficients();
        }
        sum += filter.processSample (0.1 * i);
    }
    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_EQ (scope.count(), 0u);
}

//==============================================================================
// The circuit library's second-order shelves (kinds 7 and 8).
using LibFilter = tessivar::test::VantorLibTwin::VicanekFilter;

// Against an independent Python transcription of the cookbook formulas: w0 from min (f, 22000 Hz) without the
// 0.7 fs limit, the gain's logarithm in single precision, alpha with Q as given.
TEST (VantorLibVicanekFilter, SecondOrderShelvesFollowTheCookbookFormulas)
{
    // One design input; its fields are written to the reference script in this order.
    struct Case
    {
        int kind;
        float fs, hz, q, gain, outputGain;
    };
    std::vector<Case> cases;
    // Gives 2016 cases. Frequencies above 22000 Hz reach the upper limit, and gains above 2 also
    // bring in an output gain of 0.5, so the numerator scaling is compared too.
    for (int kind : { 7, 8 })
        for (float fs : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
            for (float hz : { 20.0f, 150.0f, 1000.0f, 3200.0f, 12000.0f, 21000.0f, 22000.0f, 30000.0f, 60000.0f })
                for (float q : { 0.3f, rootHalf, 1.0f, 4.5f })
                    for (float gain : { 0.01f, 0.3f, 1.0f, 1.7f, 3.0f, 10.0f, 251.0f })
                        cases.push_back ({ kind, fs, hz, q, gain, gain > 2.0f ? 0.5f : 1.0f });

    tessivar::test::TemporaryFolder folder;
    const std::string casesPath = folder.file ("cases.txt");
    {
        // The inner block ends the stream's life, which flushes and closes the file before the
        // script opens it.
        std::ofstream out (casesPath);
        char line[256];
        for (const auto& c : cases)
        {
            // Nine significant digits are enough to restore a float exactly, so both sides design
            // from identical inputs.
            std::snprintf (line, sizeof (line), "%d %.9g %.9g %.9g %.9g %.9g\n", c.kind, c.fs, c.hz, c.q, c.gain,
                           c.outputGain);
            out << line;
        }
    }
    // The paths are in single quotes so that a folder name with spaces stays one argument.
    const auto result =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + std::string (TESSIVAR_TEST_DATA_DIR) +
                                    "/vicanek_shelf_reference.py' '" + casesPath + "'");
    // Stops here if the script failed and shows what it printed; parsing that output would only
    // produce misleading mismatches.
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::istringstream lines (result.output);
    for (const auto& c : cases)
    {
        double expected[6];
        // The script has to print six numbers per case, a0 to a2 and then b0 to b2, in the order
        // the cases were written.
        for (double& v : expected)
            ASSERT_TRUE (lines >> v);
        const auto filter = makeFilter<LibFilter> (c.kind, c.hz, c.q, c.gain, c.fs, c.outputGain);
        const double actual[6] = { filter.a0, filter.a1, filter.a2, filter.b0, filter.b1, filter.b2 };
        // The tolerance is absolute for values up to 1 and relative above, so the large numerators
        // of a gain of 251 are not held to more digits than a double has.
        for (int i = 0; i < 6; ++i)
            ASSERT_NEAR (actual[i], expected[i], 1e-13 * std::max (1.0, std::abs (expected[i])))
                << "coefficient " << i << " kind " << c.kind << " fs " << c.fs << " f " << c.hz << " Q " << c.q << " G "
                << c.gain;
    }
    // Reading one more number must fail; left-over output would mean that cases and results had
    // slipped out of step.
    double extra = 0;
    EXPECT_FALSE (lines >> extra);
}

// Above 22000 Hz the shelves are designed at 22000 Hz, at every rate (the matched kinds stop at 0.7 fs instead).
TEST (VantorLibVicanekFilter, ShelvesStopAt22000Hz)
{
    for (int kind : { 7, 8 })
        for (float fs : { 44100.0f, 96000.0f, 192000.0f })
        {
            const auto at = makeFilter<LibFilter> (kind, 22000.0f, 0.8f, 3.0f, fs);
            for (float hz : { 22001.0f, 40000.0f, 1.0e6f, std::numeric_limits<float>::infinity() })
                EXPECT_TRUE (sameCoefficients (makeFilter<LibFilter> (kind, hz, 0.8f, 3.0f, fs), at))
                    << kind << " " << fs << " " << hz;
            // One hertz below the limit must already give another design, so the limit cannot sit
            // lower than 22000 Hz.
            EXPECT_FALSE (sameCoefficients (makeFilter<LibFilter> (kind, 21999.0f, 0.8f, 3.0f, fs), at));
        }
}

// Below 44.1 kHz the shelves' frequency is held just under half the rate, where the cookbook form stays stable;
// a shelf past half the rate would have its poles outside the unit circle.
TEST (VantorLibVicanekFilter, ShelvesStayStableBelowTheUsualRates)
{
    // 0.499 of the rate is below 22000 Hz for rates under about 44088 Hz, so at each of these it
    // is the tighter of the two limits.
    for (float fs : { 8000.0f, 22050.0f, 32000.0f, 44000.0f })
        for (int kind : { 7, 8 })
            for (float hz : { 0.45f * fs, 0.5f * fs, 0.6f * fs, 20000.0f })
            {
                // 20000 Hz falls on either side of the limit: far above the 3992 Hz allowed at a
                // rate of 8000, but below the 21956 Hz allowed at 44000.
                const auto filter = makeFilter<LibFilter> (kind, hz, rootHalf, 4.0f, fs);
                ASSERT_TRUE (isFinite (filter) && isStable (filter)) << kind << " " << fs << " " << hz;
                if (hz >= 0.499f * fs)
                {
                    // Past the limit the design must be exactly the one at the limit, not merely
                    // some stable filter.
                    EXPECT_TRUE (
                        sameCoefficients (filter, makeFilter<LibFilter> (kind, 0.499f * fs, rootHalf, 4.0f, fs)));
                }
                // The low shelf keeps its gain below the frequency, the high shelf leaves the band alone.
                EXPECT_NEAR (magnitudeAt (filter, 100.0), kind == 8 ? 4.0 : 1.0, 0.05) << kind << " " << fs;
            }
}

//==============================================================================
// The DSP module's single-precision instance and identity comparison.
using DspDouble = tessivar::test::VantorTwin::VicanekFilter;
using DspFloat = Vantor::VicanekFilter<float>;

TEST (VicanekFilter, BothInstancesShareTheDesign)
{
    // The float instance has to hold the same coefficient values as the double one. Rounding them
    // to single precision would break this equality and shift low corners.
    for (int kind = 0; kind <= 6; ++kind)
    {
        const auto d = makeFilter<DspDouble> (kind, 2345.0f, 1.7f, 0.3f, 48000.0f);
        const auto f = makeFilter<DspFloat> (kind, 2345.0f, 1.7f, 0.3f, 48000.0f);
        EXPECT_EQ (d.a0, 1.0);
        EXPECT_TRUE (sameCoefficients (d, f)) << kind;
    }

    expectAnchors<DspFloat> (matchedAnchors);
    // Same check as for double samples, with a wider absolute allowance for single-precision
    // output.
    for (int kind = 0; kind <= 6; ++kind)
        expectProcessingMatchesTheDesign<DspFloat> (kind, 1e-6);
}

TEST (VicanekFilter, FloatInstanceMixesTheDrySignalInSinglePrecision)
{
    std::mt19937 engine (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    auto filtered = makeFilter<DspDouble> (0, 800, rootHalf, 1);
    auto dryFloat = makeFilter<DspFloat> (0, 800, rootHalf, 1);
    // Copied before the wet amount is set to 0, so this one stays fully wet.
    auto filteredFloat = dryFloat;
    dryFloat.wet = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        const double x = dist (engine);
        const double y = filtered.processSample (x);
        // The dry path must return the float it was given, bit for bit, while the wet path only
        // has to stay near the double filter.
        EXPECT_EQ (dryFloat.processSample (static_cast<float> (x)), static_cast<float> (x));
        EXPECT_NEAR (filteredFloat.processSample (static_cast<float> (x)), y, 1e-6);
    }
}

TEST (VicanekFilter, DefaultsAndIdentityEquality)
{
    DspFloat filter;
    expectDefaultsThenUnityOnceDesigned (filter);

    // The copy is taken after the design, so its values match the original, yet the two compare
    // unequal. Equality therefore cannot be used to ask whether two filters have the same
    // settings.
    const auto copy = filter;
    EXPECT_TRUE (filter == filter);
    EXPECT_FALSE (copy == filter);
}

TEST (VicanekFilter, FloatProcessingAllocatesNothing)
{
    // A first-order shelf in single precision, again built outside the counted scope.
    auto f = makeFilter<DspFloat> (5, 1000, 1, 2);
    tessivar::test::AllocationScope scope;
    float sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += f.processSample (0.1f * static_cast<float> (i));
    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace

} // namespace VicanekFilterTestFile
