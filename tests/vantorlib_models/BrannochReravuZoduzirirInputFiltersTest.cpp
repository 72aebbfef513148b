// The BrannochReravuZoduzirir head's input filter and effects-loop filter: channel selection, the closed forms of the
// input network, the printed poles, zeros and gains, and the behaviour of rate changes and deferred knob values.
// Coefficients against an independent transcription and scipy's transform: tests/probe/stagefilters/brannoch.py.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirFxLoopFilter.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirInputFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirInputFiltersTestFile
{

namespace
{
using namespace VantorLib;
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;

// Joins the denominator and the numerator, order + 1 coefficients apiece, into one vector, so that
// a single sameBits call covers the whole analog filter. The vector is a copy and keeps its values
// when the filter changes later.
template <typename Filter>
std::vector<double> analogArrays (const Filter& f)
{
    std::vector<double> all (f.getAnalogDenominator(), f.getAnalogDenominator() + Filter::order + 1);
    all.insert (all.end(), f.getAnalogNumerator(), f.getAnalogNumerator() + Filter::order + 1);
    return all;
}

// Equality of bits, not of values: 0.0 and -0.0 differ, and identical NaNs match. The sizes are
// compared first so that memcmp cannot read past the shorter vector.
bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

// Horner's scheme with c[k] as the coefficient of s^k, lowest power first, so c must hold order +
// 1 values. For order 2 the steps are c2, c2 s + c1, (c2 s + c1) s + c0.
Complex polynomialAt (const double* c, int order, Complex s)
{
    Complex v = 0.0;
    for (int k = order; k >= 0; --k)
        v = v * s + c[k];
    return v;
}

/** The roots (Hz, as magnitudes of real roots) of c0 + c1 s + c2 s^2. */
void quadraticRootsHz (const double* c, double& low, double& high)
{
    // Needs c[2] != 0 and real roots. A negative discriminant makes d NaN, which then fails the
    // EXPECT_NEAR checks of the callers.
    const double d = std::sqrt (c[1] * c[1] - 4.0 * c[2] * c[0]);
    const double r1 = (-c[1] + d) / (2.0 * c[2]);
    const double r2 = (-c[1] - d) / (2.0 * c[2]);
    low = std::min (std::abs (r1), std::abs (r2)) / (2.0 * pi);
    high = std::max (std::abs (r1), std::abs (r2)) / (2.0 * pi);
}

struct ChannelCase
{
    float knob;
    bool clean;
};

// The magnitude of the knob decides: -0.3 is clean like 0.49, and -0.6 is lead like 1.0. Exactly
// 0.5 belongs to lead, and so does NaN, for which a test for "below 0.5" is false.
const ChannelCase channelCases[] = { { 0.0f, true },
                                     { 0.49f, true },
                                     { -0.3f, true },
                                     { 0.5f, false },
                                     { 1.0f, false },
                                     { -0.6f, false },
                                     { std::numeric_limits<float>::quiet_NaN(), false } };

TEST (BrannochReravuZoduzirirInputFilter, ChannelSelectsTheComponentsAndTheDcGainIsTheDivider)
{
    for (const double rs : { 5000.0, 1000.0, 200000.0 })
    {
        for (const auto& c : channelCases)
        {
            BrannochReravuZoduzirirInputFilter filter (48000.0f, rs);
            filter.setParameter (0, c.knob, true);
            const double E = c.clean ? 68750.0 : 152777.77777777778;
            const double* a = filter.getAnalogDenominator();
            const double* b = filter.getAnalogNumerator();
            // The tolerance is relative because the coefficient is large: clean with Rs 5000 gives
            // 1.005e6 * 313050 = 3.146e11, so about 0.3 is allowed.
            EXPECT_NEAR (a[0], (1e6 + rs) * (244300.0 + E), 1e-12 * a[0]) << c.knob << " Rs " << rs;
            EXPECT_NEAR (b[0], 2.443e11 + 1e6 * E, 1e-12 * b[0]) << c.knob;
            // s^2 of the numerator is 270 C E: tells the capacitor and E apart.
            const double C = c.clean ? 2.3e-05 : 1e-06;
            // Clean gives 270 * 2.3e-05 * 68750 = 426.94, lead 270 * 1e-06 * 152777.78 = 41.25.
            EXPECT_NEAR (b[2], 270.0 * C * E, 1e-12 * b[2]) << c.knob;
            // b[0] is 1e6 (244300 + E), so the factor with E cancels and the DC gain depends on Rs
            // alone: 1e6 / 1.005e6 = 0.995025 at 5000 Ohm on both channels.
            EXPECT_NEAR (b[0] / a[0], 1e6 / (1e6 + rs), 1e-15) << c.knob << " Rs " << rs;
        }
    }

    BrannochReravuZoduzirirInputFilter clean (48000.0f), lead (48000.0f);
    clean.setParameter (0, 0.0f, true);
    lead.setParameter (0, 1.0f, true);
    // Built without a second argument, the filter must take 5000 Ohm; the two gains below rest on
    // that value.
    EXPECT_EQ (clean.getSourceResistance(), 5000.0);
    EXPECT_NEAR (lead.getAnalogNumerator()[0] / lead.getAnalogDenominator()[0], 0.9950248756218905, 1e-15);
    EXPECT_NEAR (clean.getAnalogNumerator()[0] / clean.getAnalogDenominator()[0], 0.9950248756218905, 1e-15);
}

TEST (BrannochReravuZoduzirirInputFilter, PolesAndZerosAtTheDefaultSource)
{
    BrannochReravuZoduzirirInputFilter lead (48000.0f);
    lead.setParameter (0, 1.0f, true);
    double poleLow, poleHigh, zeroLow, zeroHigh;
    quadraticRootsHz (lead.getAnalogDenominator(), poleLow, poleHigh);
    quadraticRootsHz (lead.getAnalogNumerator(), zeroLow, zeroHigh);
    // The low pole and zero of the lead channel nearly cancel. A tolerance of 0.05 Hz still tells
    // 163.6 from 163.1, so swapped arrays would fail.
    EXPECT_NEAR (poleLow, 163.6, 0.05);
    EXPECT_NEAR (zeroLow, 163.1, 0.05);
    EXPECT_NEAR (poleHigh, 23.8e3, 50.0);

    BrannochReravuZoduzirirInputFilter clean (48000.0f);
    clean.setParameter (0, 0.0f, true);
    quadraticRootsHz (clean.getAnalogDenominator(), poleLow, poleHigh);
    quadraticRootsHz (clean.getAnalogNumerator(), zeroLow, zeroHigh);
    EXPECT_NEAR (poleLow, 9.17, 0.005);
    EXPECT_NEAR (zeroLow, 9.17, 0.005);
    EXPECT_NEAR (poleHigh, 32.2e3, 50.0);
}

TEST (BrannochReravuZoduzirirInputFilter, DeferredKnobAndRateChangeKeepTheAnalogArrays)
{
    BrannochReravuZoduzirirInputFilter filter (44100.0f);
    const auto lead = analogArrays (filter); // knob 0.5: lead
    // With false as the last argument the knob value is stored and can be read back, but the
    // coefficients stay as they were until onParameterValueChange() applies it.
    filter.setParameter (0, 0.0f, false);
    EXPECT_EQ (filter.getParameter (0), 0.0f);
    EXPECT_TRUE (sameBits (analogArrays (filter), lead));
    filter.onParameterValueChange();
    EXPECT_FALSE (sameBits (analogArrays (filter), lead));

    const auto clean = analogArrays (filter);
    const double z1 = filter.getDigitalNumerator()[1];
    // A rate change redoes the digital coefficients from the analog ones, which do not depend on
    // the rate and must keep their bits.
    filter.setSampleRate (192000.0f);
    EXPECT_TRUE (sameBits (analogArrays (filter), clean));
    EXPECT_NE (filter.getDigitalNumerator()[1], z1);
}

TEST (BrannochReravuZoduzirirFxLoopFilter, InvertingHighPassWithThePrintedGains)
{
    BrannochReravuZoduzirirFxLoopFilter filter (44100.0f);
    const double* a = filter.getAnalogDenominator();
    const double* b = filter.getAnalogNumerator();
    // Exact zeros in b[0] and b[1] put a double zero at s = 0, which makes this a high-pass that
    // blocks DC completely.
    EXPECT_EQ (b[0], 0.0);
    EXPECT_EQ (b[1], 0.0);
    struct Point
    {
        double hz, db;
    };
    for (const Point p : { Point{ 500.0, 29.24 }, Point{ 1000.0, 29.33 }, Point{ 20000.0, 29.16 } })
    {
        const Complex s (0.0, 2.0 * pi * p.hz);
        const Complex h = polynomialAt (b, 4, s) / polynomialAt (a, 4, s);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (h)), p.db, 0.005) << p.hz;
        // A negative real part means that the phase is within 90 degrees of a full inversion; the
        // level check above cannot see the sign.
        EXPECT_LT (h.real(), 0.0) << "inverted polarity at " << p.hz;
    }
    // Real poles at the printed frequencies: the denominator changes sign across each of them on the negative axis.
    for (const double hz : { 1.973, 7.630, 81.22, 92.88e3 })
    {
        // On the real axis the polynomial is real, so opposite signs at 0.1 % either side prove a
        // real root in between. For 1.973 Hz the bracket is about 1.971 to 1.975 Hz.
        const double below = polynomialAt (a, 4, Complex (-2.0 * pi * hz * 0.999, 0.0)).real();
        const double above = polynomialAt (a, 4, Complex (-2.0 * pi * hz * 1.001, 0.0)).real();
        EXPECT_LT (below * above, 0.0) << hz;
    }
    // The same bracketing for the numerator's zero at 3.288 Hz, apart from the double zero at the
    // origin.
    const double zeroBelow = polynomialAt (b, 4, Complex (-2.0 * pi * 3.288 * 0.999, 0.0)).real();
    const double zeroAbove = polynomialAt (b, 4, Complex (-2.0 * pi * 3.288 * 1.001, 0.0)).real();
    EXPECT_LT (zeroBelow * zeroAbove, 0.0);
}

TEST (BrannochReravuZoduzirirFxLoopFilter, RateChangeTransformsTheSameAnalogArrays)
{
    BrannochReravuZoduzirirFxLoopFilter filter (44100.0f);
    const auto analog = analogArrays (filter);
    const double z2 = filter.getDigitalNumerator()[2];
    // The list ends at the starting rate on purpose: the check after the loop needs the filter
    // back at 44100 Hz.
    for (const float rate : { 176400.0f, 192000.0f, 44100.0f })
    {
        filter.setSampleRate (rate);
        EXPECT_TRUE (sameBits (analogArrays (filter), analog)) << rate;
    }
    // Exact equality after the round trip shows that the transform leaves nothing behind from the
    // rates in between.
    EXPECT_EQ (filter.getDigitalNumerator()[2], z2);
    filter.setSampleRate (96000.0f);
    EXPECT_NE (filter.getDigitalNumerator()[2], z2);
}

} // namespace

} // namespace BrannochReravuZoduzirirInputFiltersTestFile
