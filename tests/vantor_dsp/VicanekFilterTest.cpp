/*
 * Checks a second-order filter with seven kinds of response, in its design and in its per-sample
 * step. Magnitudes computed from the coefficients are compared with fixed anchor values and analog
 * prototypes, and sines are run through the filter to show that processing realises the same
 * response. Parameters are plain fields that take effect on the coefficients at
 * updateCoefficients, whereas the wet amount is read while processing. Further tests feed extreme
 * and invalid parameters and require finite, stable coefficients, and others pin down state,
 * equality and allocation.
 */
#include "vantor_dsp/filters/VicanekFilter.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<double>;
// 1/√2 in single precision, the Q at which a second-order low-pass or high-pass has magnitude
// 0.7071 at its corner.
constexpr float rootHalf = 0.70710677f;

// Sample is the signal type alone; the parameters are float in both instances. The design call
// comes last because it reads the fields set before it.
template <typename Sample>
Vantor::VicanekFilter<Sample> makeFilter (int kind, float hz, float q, float gain, float fs = 44100.0f)
{
    Vantor::VicanekFilter<Sample> filter;
    filter.sampleRate = fs;
    filter.frequency = hz;
    filter.q = q;
    filter.gain = gain;
    filter.kind = kind;
    filter.updateCoefficients();
    return filter;
}

// |H (e^jw)| from the coefficients.
template <typename Filter>
double magnitudeAt (const Filter& filter, double hz)
{
    // z holds e^(-jw), a delay of one sample, so the coefficient with index n multiplies its nth
    // power. At 0 Hz it is 1 and the magnitude is the ratio of the coefficient sums.
    const Complex z = std::exp (Complex (0.0, -2.0 * std::numbers::pi * hz / filter.sampleRate));
    return std::abs ((filter.b0 + filter.b1 * z + filter.b2 * z * z) / (filter.a0 + filter.a1 * z + filter.a2 * z * z));
}

// The gain actually produced by the per-sample step: a sine through the filter, amplitude measured
// by correlation over whole periods after the transient has died away.
template <typename Sample>
double measuredGain (Vantor::VicanekFilter<Sample> filter, double hz)
{
    // The filter is passed by value, so the caller's state is left as it was.
    const double fs = filter.sampleRate;
    const int settle = static_cast<int> (fs);
    // Half a second holds whole periods for even frequencies: at 44.1 kHz, 200 Hz gives 100
    // periods in 22050 samples. With a fraction of a period the sine and cosine sums would leak
    // into each other.
    const int length = static_cast<int> (fs / 2);
    double re = 0, im = 0;
    for (int i = 0; i < settle + length; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hz * i / fs;
        const double out = static_cast<double> (filter.processSample (static_cast<Sample> (std::sin (phase))));
        if (i >= settle)
        {
            re += out * std::sin (phase);
            im += out * std::cos (phase);
        }
    }
    // The squared sine sums to length / 2 over whole periods, hence the factor 2 / length.
    // Combining both sums makes the result independent of the filter's phase shift.
    return 2.0 * std::hypot (re, im) / length;
}

// The analog prototypes the matched designs follow; s is normalised to the design frequency. The
// first-order shelves place the geometric mean of their pole and zero at pi times the frequency.
double analogMagnitude (int kind, double q, double g, double hzOverF)
{
    // At the design frequency s is j, so s² + 1 vanishes and just the damping terms remain. The
    // low-pass, for example, then has magnitude |1 / (j / q)| = q.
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
        return std::abs ((s * s + s * rg / q + 1.0) / (s * s + s / (q * rg) + 1.0));
    case 4:
    {
        // Picks the Q so that a cut is the exact inverse of the boost with the reciprocal gain.
        // With q = 1, g = 4 gives damping 4 over 1 and g = 0.25 gives 1 over 4. Kind 3 instead
        // splits the gain evenly between numerator and denominator.
        const double qe = g >= 1 ? q / rg : q * rg;
        return std::abs ((s * s + s * rg / qe + 1.0) / (s * s + s / (qe * rg) + 1.0));
    }
    case 5:
    {
        // High shelf: the ratio is 1 at DC and tends to rg / (1 / rg) = g far above the corner.
        const Complex t = s / std::numbers::pi;
        return std::abs ((1.0 + t * rg) / (1.0 + t / rg));
    }
    default:
    {
        // Low shelf: g at DC, and g · (1 / rg) / rg = 1 far above the corner.
        const Complex t = s / std::numbers::pi;
        return g * std::abs ((1.0 + t / rg) / (1.0 + t * rg));
    }
    }
}

// One known point of a response: a design, the frequency at which to probe it, and the magnitude
// expected there.
struct Anchor
{
    int kind;
    float hz, q, gain;
    double probeHz, expected, tolerance;
};

template <typename Sample>
void checkAnchors()
{
    // The probes sit at DC, at the design frequency and at 22050 Hz, half the default rate. The
    // last two rows use Q 0.3, where the gain at the corner equals Q. Tolerances are tightest at
    // DC and widest for the peaking filter at half the rate.
    const Anchor anchors[] = {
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
    for (const auto& a : anchors)
    {
        const auto filter = makeFilter<Sample> (a.kind, a.hz, a.q, a.gain);
        EXPECT_NEAR (magnitudeAt (filter, a.probeHz), a.expected, a.tolerance)
            << "kind " << a.kind << " f " << a.hz << " Q " << a.q << " G " << a.gain << " at " << a.probeHz << " Hz";
    }
}
} // namespace

TEST (VicanekFilter, GainAnchors)
{
    checkAnchors<double>();
    checkAnchors<float>();
}

// Away from Nyquist the matched designs follow their analog prototypes closely.
TEST (VicanekFilter, ResponseFollowsTheAnalogPrototype)
{
    struct Case
    {
        int kind;
        float hz, q, gain;
        double tolDb;
    };
    // The tolerance belongs to the case because the match varies with the design: the shelves get
    // 0.1 dB, most other cases 0.01 dB.
    const Case cases[] = {
        { 0, 1000, rootHalf, 1, 0.01 }, { 0, 5000, 2.0f, 1, 0.01 },    { 0, 1000, 0.3f, 1, 0.01 },
        { 1, 1000, rootHalf, 1, 0.01 }, { 1, 200, 4.0f, 1, 0.01 },     { 2, 1000, 2.0f, 1, 0.02 },
        { 3, 1000, 2.0f, 4, 0.01 },     { 3, 3000, 0.5f, 0.1f, 0.05 }, { 4, 1000, rootHalf, 0.25f, 0.01 },
        { 4, 500, 1.5f, 8, 0.01 },      { 5, 1000, rootHalf, 4, 0.1 }, { 6, 300, rootHalf, 0.2f, 0.1 },
    };
    const double fs = 44100;
    for (const auto& c : cases)
    {
        const auto filter = makeFilter<double> (c.kind, c.hz, c.q, c.gain);
        // Steps of 10 % spread the probes evenly in pitch from 20 Hz to about 5.5 kHz, an eighth
        // of the rate.
        for (double hz = 20; hz < fs / 8; hz *= 1.1)
        {
            const double digitalDb = 20 * std::log10 (magnitudeAt (filter, hz));
            const double analogDb = 20 * std::log10 (analogMagnitude (c.kind, c.q, c.gain, hz / c.hz));
            EXPECT_NEAR (digitalDb, analogDb, c.tolDb) << "kind " << c.kind << " f " << c.hz << " at " << hz << " Hz";
        }
    }
}

// The per-sample step realises the designed response in both instances.
TEST (VicanekFilter, ProcessingMatchesTheDesignedResponse)
{
    for (int kind = 0; kind <= 6; ++kind)
        for (double probe : { 200.0, 1000.0, 6000.0 })
        {
            const auto d = makeFilter<double> (kind, 1000, 1.2f, 3);
            const auto f = makeFilter<float> (kind, 1000, 1.2f, 3);
            // The double design serves as reference for both instances, as their coefficients are
            // equal. The small absolute term keeps the limit from shrinking to nothing where the
            // gain is low, and is larger for float because of its coarser rounding.
            const double expected = magnitudeAt (d, probe);
            EXPECT_NEAR (measuredGain (d, probe), expected, 1e-3 * expected + 1e-9) << kind << " " << probe;
            EXPECT_NEAR (measuredGain (f, probe), expected, 1e-3 * expected + 1e-6) << kind << " " << probe;
        }
}

TEST (VicanekFilter, BothInstancesShareTheDesign)
{
    for (int kind = 0; kind <= 6; ++kind)
    {
        const auto d = makeFilter<double> (kind, 2345.0f, 1.7f, 0.3f, 48000.0f);
        const auto f = makeFilter<float> (kind, 2345.0f, 1.7f, 0.3f, 48000.0f);
        EXPECT_EQ (d.a0, 1.0);
        // Equality is exact, so the float instance has to keep its coefficients in double
        // precision; rounding them to float would break it.
        EXPECT_EQ (d.a1, f.a1);
        EXPECT_EQ (d.a2, f.a2);
        EXPECT_EQ (d.b0, f.b0);
        EXPECT_EQ (d.b1, f.b1);
        EXPECT_EQ (d.b2, f.b2);
    }
}

TEST (VicanekFilter, FrequenciesAboveSevenTenthsOfTheRateAreDesignedThere)
{
    for (int kind = 0; kind <= 6; ++kind)
    {
        // 0.7 · 44100 is 30870 Hz, which lies above half the rate: the design frequency is limited
        // there and not at 22050 Hz.
        const auto at = makeFilter<double> (kind, 0.7f * 44100.0f, 1.0f, 2.0f);
        for (float hz : { 40000.0f, 1.0e6f, std::numeric_limits<float>::infinity() })
        {
            const auto above = makeFilter<double> (kind, hz, 1.0f, 2.0f);
            EXPECT_EQ (above.a1, at.a1) << kind;
            EXPECT_EQ (above.a2, at.a2) << kind;
            EXPECT_EQ (above.b0, at.b0) << kind;
            EXPECT_EQ (above.b1, at.b1) << kind;
            EXPECT_EQ (above.b2, at.b2) << kind;
        }
    }
}

TEST (VicanekFilter, HeavyDampingGivesTwoRealPoles)
{
    for (int kind = 0; kind <= 2; ++kind)
    {
        const auto filter = makeFilter<double> (kind, 1000, 0.3f, 1);
        // A positive discriminant of z² + a1 z + a2 means two distinct real poles. With Q 0.3 the
        // prototype has 1 / q² - 4 = 7.1, also positive. a2 is the product of the poles and so
        // lies between 0 and 1.
        EXPECT_GT (filter.a1 * filter.a1 - 4.0 * filter.a2, 0.0) << kind;
        EXPECT_LT (filter.a2, 1.0);
        EXPECT_GT (filter.a2, 0.0);
    }
}

TEST (VicanekFilter, OutputGainScalesTheNumeratorOfEveryKind)
{
    for (int kind = 0; kind <= 6; ++kind)
    {
        const auto unity = makeFilter<double> (kind, 700, 0.9f, 2.5f);
        // The copy needs a redesign of its own because the output gain is folded into b0, b1 and
        // b2. Doubling is exact in binary floating point, which is why the comparisons can be
        // exact.
        auto doubled = unity;
        doubled.outputGain = 2.0f;
        doubled.updateCoefficients();
        EXPECT_EQ (doubled.b0, 2.0 * unity.b0) << kind;
        EXPECT_EQ (doubled.b1, 2.0 * unity.b1) << kind;
        EXPECT_EQ (doubled.b2, 2.0 * unity.b2) << kind;
        EXPECT_EQ (doubled.a1, unity.a1) << kind;
        EXPECT_NEAR (magnitudeAt (doubled, 1234.0), 2.0 * magnitudeAt (unity, 1234.0), 1e-12);
    }
}

TEST (VicanekFilter, WetAmountMixesDryAndFiltered)
{
    std::mt19937 engine (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    auto filtered = makeFilter<double> (0, 800, rootHalf, 1);
    auto dry = filtered;
    auto half = filtered;
    auto dryFloat = makeFilter<float> (0, 800, rootHalf, 1);
    auto filteredFloat = dryFloat;
    // Changed after the design and without a new one: the wet amount scales the mix in the sample
    // step and does not enter the coefficients.
    dry.wet = 0.0f;
    dryFloat.wet = 0.0f;
    half.wet = 0.5f;
    for (int i = 0; i < 1000; ++i)
    {
        const double x = dist (engine);
        const double y = filtered.processSample (x);
        EXPECT_EQ (dry.processSample (x), x);
        EXPECT_EQ (dryFloat.processSample (static_cast<float> (x)), static_cast<float> (x));
        EXPECT_NEAR (half.processSample (x), 0.5 * (x + y), 1e-15);
        EXPECT_NEAR (filteredFloat.processSample (static_cast<float> (x)), y, 1e-6);
    }
    // The state advances while the filter is dry.
    EXPECT_EQ (dry.y1, filtered.y1);
    // The recursion keeps the filtered signal and not the mixed output, so raising the wet amount
    // later continues a running filter without a fresh transient.
    EXPECT_EQ (dry.x1, filtered.x1);
}

TEST (VicanekFilter, RedesignKeepsTheState)
{
    auto filter = makeFilter<double> (3, 1000, 1, 2);
    for (int i = 0; i < 10; ++i)
        filter.processSample (std::sin (i * 0.3));
    // The state is the last two inputs and the last two outputs, as in direct form I. These values
    // mean the same under any coefficients, which is what lets a design change in mid-signal
    // without clearing them.
    const double x1 = filter.x1, x2 = filter.x2, y1 = filter.y1, y2 = filter.y2;
    filter.frequency = 3000;
    filter.gain = 0.5f;
    filter.kind = 1;
    filter.updateCoefficients();
    EXPECT_EQ (filter.x1, x1);
    EXPECT_EQ (filter.x2, x2);
    EXPECT_EQ (filter.y1, y1);
    EXPECT_EQ (filter.y2, y2);

    // The new coefficients apply from the next sample.
    const double expected = filter.b0 * 0.25 + filter.b1 * x1 + filter.b2 * x2 - filter.a1 * y1 - filter.a2 * y2;
    EXPECT_EQ (filter.processSample (0.25), expected);
}

TEST (VicanekFilter, DefaultsAndIdentityEquality)
{
    Vantor::VicanekFilter<float> filter;
    EXPECT_EQ (filter.sampleRate, 44100.0f);
    EXPECT_EQ (filter.frequency, 1000.0f);
    EXPECT_EQ (filter.q, 0.70710677f);
    EXPECT_EQ (filter.gain, 1.0f);
    EXPECT_EQ (filter.outputGain, 1.0f);
    EXPECT_EQ (filter.wet, 1.0f);
    EXPECT_EQ (filter.kind, 3);
    EXPECT_EQ (filter.a0, 1.0);
    // A new filter has default parameters but no design yet, so updateCoefficients must run before
    // its response means anything.
    EXPECT_EQ (filter.b0, 0.0);
    EXPECT_EQ (filter.x1 + filter.x2 + filter.y1 + filter.y2, 0.0);

    // The default peaking stage with gain 1 is a unity stage once designed.
    filter.updateCoefficients();
    // With gain 1 the peaking numerator and denominator are the same polynomial and cancel at all
    // frequencies.
    EXPECT_NEAR (magnitudeAt (filter, 123.0), 1.0, 1e-9);
    EXPECT_NEAR (magnitudeAt (filter, 9876.0), 1.0, 1e-9);

    const auto copy = filter;
    // Equality is identity: the filter equals itself, but not a copy with the same contents. Code
    // that searches for a stage by value would not find a copied one.
    EXPECT_TRUE (filter == filter);
    EXPECT_FALSE (copy == filter);
}

// Very low corners: rounding used to make the low-pass radicand negative (NaN coefficients).
TEST (VicanekFilter, VeryLowCornersStayFinite)
{
    for (float fs : { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f })
        for (int kind = 0; kind <= 6; ++kind)
            for (float hz = 0.05f; hz <= 20.0f; hz *= 1.25f)
                for (float q : { 0.5f, rootHalf, 1.0f, 5.0f, 40.0f })
                {
                    const auto filter = makeFilter<double> (kind, hz, q, kind >= 3 ? 3.0f : 1.0f, fs);
                    ASSERT_TRUE (std::isfinite (filter.b0) && std::isfinite (filter.b1) && std::isfinite (filter.b2) &&
                                 std::isfinite (filter.a1) && std::isfinite (filter.a2))
                        << "kind " << kind << " fs " << fs << " f " << hz << " Q " << q;
                    // At such corners the low-pass gain at DC is a quotient of two tiny sums. For
                    // 0.05 Hz at 192 kHz, 1 + a1 + a2 is of the order of 1e-12, so rounding errors
                    // in the coefficients show up here first.
                    if (kind == 0)
                    {
                        EXPECT_NEAR (magnitudeAt (filter, 0.0), 1.0, 1e-3) << "fs " << fs << " f " << hz << " Q " << q;
                    }
                }
}

// Bad design inputs never give coefficients that are not finite or a filter that is not stable, and
// noise through the result stays bounded by the design's gain.
TEST (VicanekFilter, BadDesignInputsGiveFiniteStableFilters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float frequencies[] = { -100.0f, 0.0f, 1e-30f, 1000.0f, nan };
    const float qs[] = { -1.0f, 0.0f, 1e-30f, 0.7f, 50.0f, nan };
    const float gains[] = { -2.0f, 0.0f, 1e-30f, 1e-6f, 1.0f, 1e6f, nan, inf };
    const float rates[] = { 44100.0f, 0.0f, -48000.0f, nan };
    // -1 and 7 lie just outside the kinds 0 to 6 and must give a usable filter as well.
    for (int kind = -1; kind <= 7; ++kind)
        for (float hz : frequencies)
            for (float q : qs)
                for (float gain : gains)
                    for (float fs : rates)
                    {
                        auto filter = makeFilter<double> (kind, hz, q, gain, fs);
                        const bool finite = std::isfinite (filter.b0) && std::isfinite (filter.b1) &&
                                            std::isfinite (filter.b2) && std::isfinite (filter.a1) &&
                                            std::isfinite (filter.a2);
                        // Both poles inside the unit circle: the stability triangle.
                        const bool stable = std::abs (filter.a2) < 1.0 && std::abs (filter.a1) < 1.0 + filter.a2;
                        // For a2 = 0.5 the condition allows |a1| below 1.5. The assertion is
                        // fatal, so the first bad combination ends the test instead of flooding
                        // the log with thousands of similar messages.
                        ASSERT_TRUE (finite && stable)
                            << "kind " << kind << " f " << hz << " Q " << q << " G " << gain << " fs " << fs << ": a1 "
                            << filter.a1 << " a2 " << filter.a2 << " b0 " << filter.b0;
                        double peak = 0;
                        // 7919 shares no factor with 200, so the input steps through all 200
                        // levels from -1 to 0.99 before repeating: -1, then 0.19, and so on.
                        for (int i = 0; i < 4096; ++i)
                            peak = std::max (peak, std::abs (filter.processSample ((i * 7919 % 200) / 100.0 - 1.0)));
                        // Ten times the gain when it is finite and above 1, otherwise 10. A gain
                        // of 1e6 may thus reach 1e7, whereas NaN and infinity must not amplify
                        // beyond 10.
                        const double bound = 10.0 * (std::isfinite (gain) && gain > 1.0f ? gain : 1.0f);
                        ASSERT_LT (peak, bound)
                            << "kind " << kind << " f " << hz << " Q " << q << " G " << gain << " fs " << fs;
                    }
}

// Extreme cuts: the pole damping grows so large that cosh overflows; the poles are still formed.
TEST (VicanekFilter, ExtremeCutsKeepTheirPoles)
{
    for (int kind : { 3, 4 })
    {
        // For kind 4 the prototype's damping term is 1 / (0.5 · 1e-6) = 2e6. Half of that times 2π
        // · 1000 / 44100 is about 1.4e5, while cosh overflows a double just above 710.
        auto filter = makeFilter<double> (kind, 1000, 0.5f, 1e-6f);
        EXPECT_TRUE (std::isfinite (filter.a1));
        EXPECT_LT (filter.a1, -0.9); // one pole near 1, the other near 0
        // Zero is allowed because the pole near 0 can underflow, and a2 is the product of both
        // poles.
        EXPECT_GE (filter.a2, 0.0);
        EXPECT_TRUE (std::isfinite (filter.b0));
        EXPECT_LT (magnitudeAt (filter, 1000.0), 1e-3);
        EXPECT_NEAR (magnitudeAt (filter, 0.0), 1.0, 1e-3);
    }
}

TEST (VicanekFilter, ProcessingAllocatesNothing)
{
    auto d = makeFilter<double> (3, 1000, 1, 2);
    auto f = makeFilter<float> (5, 1000, 1, 2);
    // The filters are built before counting starts, so the count covers processing alone.
    tessivar::test::AllocationScope scope;
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += d.processSample (0.1 * i) + f.processSample (0.1f * static_cast<float> (i));
    // Using the sum keeps the outputs of both filters part of the checked result.
    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_EQ (scope.count(), 0u);
}
