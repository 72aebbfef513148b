/*
 * Checks the polyphase IIR half-band designer and the arithmetic helpers around it. A prototype
 * goes through the designer to give two coefficient arrays, and these are compared with known
 * values, fed to the resamplers for their latency, and expanded into one transfer function. That
 * expansion is evaluated by the frequency response analyser and compared with the all-pass product
 * computed in std::complex. The last tests cover the analyser, the polynomials and the complex
 * numbers alone, partly by exact comparison. The unity polynomial and the imaginary unit are
 * single shared objects, so a test must copy them before changing anything.
 */
#include "vantor_dsp/analysis/ComplexNumber.h"
#include "vantor_dsp/analysis/IIRFilterAnalyzer.h"
#include "vantor_dsp/analysis/Polynomial.h"
#include "vantor_dsp/oversampling/PolyphaseIIR2XDownsampler.h"
#include "vantor_dsp/oversampling/PolyphaseIIR2XUpsampler.h"
#include "vantor_dsp/oversampling/PolyphaseIIRDesigner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PolyphaseIIRDesignTestFile
{

using Vantor::Array;
using Vantor::ComplexNumber;
using Vantor::Polynomial;
using Vantor::PolyphaseIIRDesigner;
using Prototype = Vantor::PolyphaseIIRPrototype<double>;

namespace
{
// Coefficients from the constant term upwards, degree + 1 of them. Zero coefficients at the top
// are kept, so comparing two results also compares their degrees.
std::vector<double> values (const Polynomial<double>& p)
{
    return std::vector<double> (p.getData(), p.getData() + p.getDegree() + 1);
}

// One designed stage: n is the count the designer returned, and each path holds n coefficients.
struct Design
{
    Array<double> pathA, pathB;
    int n = 0;
};

Design design (const Prototype& prototype)
{
    Design d;
    d.n = PolyphaseIIRDesigner::design (prototype, d.pathA, d.pathB);
    return d;
}
} // namespace

TEST (PolyphaseIIRDesign, AmplifierChainStagesAndTheirFirstCoefficients)
{
    const Array<Prototype> stages = Prototype::amplifierChainStages();
    ASSERT_EQ (stages.getSize(), 3);
    const Prototype expectedStages[] = { { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } };
    // Path A's first two coefficients per stage, given to six decimals, hence the tolerance of
    // half a unit in the last place below. The latencies are likewise given to three decimals.
    const double firstTwo[3][2] = { { 0.021275, 0.171636 }, { 0.05177, 0.362656 }, { 0.120732, 0.663202 } };
    const float latencies[3] = { 5.242f, 3.234f, 1.983f };

    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ (stages[s], expectedStages[s]);
        const Design d = design (stages[s]);
        ASSERT_EQ (d.n, expectedStages[s].coefficientsPerPath);
        ASSERT_EQ (d.pathA.getSize(), d.n);
        ASSERT_EQ (d.pathB.getSize(), d.n);
        EXPECT_NEAR (d.pathA[0], firstTwo[s][0], 5e-7);
        EXPECT_NEAR (d.pathA[1], firstTwo[s][1], 5e-7);
        // Interleaved, the coefficients rise strictly inside (0, 1): path A takes the even-numbered ones.
        for (int i = 0; i < 2 * d.n - 1; ++i)
        {
            // Walks A[0], B[0], A[1], B[1] and so on: i = 1 compares B[0] with A[1]. The loop
            // stops at 2n - 2, where the next value is B[n - 1], the last one.
            const double current = (i % 2 == 0 ? d.pathA : d.pathB)[i / 2];
            const double next = (i % 2 == 0 ? d.pathB : d.pathA)[(i + 1) / 2];
            EXPECT_TRUE (current > 0.0 && current < next && next < 1.0) << i;
        }

        const Vantor::PolyphaseIIR2XUpsampler<double> up (d.pathA.getData(), d.pathB.getData(), d.n);
        const Vantor::PolyphaseIIR2XDownsampler<double> down (d.pathA.getData(), d.pathB.getData(), d.n);
        EXPECT_NEAR (up.getLatency(), latencies[s], 5e-4);
        // Exact equality holds because both directions are built from the same coefficients.
        EXPECT_EQ (up.getLatency(), down.getLatency());
    }
}

// The count grows with the attenuation and with a narrower transition: 100 dB takes 4 coefficients
// per path at 0.05 but 6 at 0.01.
TEST (PolyphaseIIRDesign, CoefficientCountFromAttenuation)
{
    struct Case
    {
        double transition, attenuation;
        int expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0 dB and NaN make the order negative or undefined: the smallest design (m = 1, raised to 2).
    const Case cases[] = { { 0.01, 100.0, 6 }, { 0.05, 100.0, 4 }, { 0.01, 139.9, 8 },
                           { 0.05, 0.0, 2 },   { 0.05, nan, 2 },   { 0.05, 1e-4, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.attenuation);
        // A count of 0 asks the designer to derive it from the attenuation.
        const Design d = design ({ c.transition, c.attenuation, 0 });
        EXPECT_EQ (d.n, c.expected);
        EXPECT_EQ (d.pathA.getSize(), c.expected);
    }

    // An explicit count wins over the attenuation; a negative one gives a stage without coefficients.
    EXPECT_EQ (design ({ 0.05, 100.0, 3 }).n, 3);
    const Design none = design ({ 0.05, 100.0, -1 });
    EXPECT_EQ (none.n, 0);
    EXPECT_EQ (none.pathA.getSize(), 0);
}

TEST (PolyphaseIIRDesign, ExpandedTransferFunctionMatchesTheProductForm)
{
    const Design d = design ({ 0.025, 0.0, 4 });
    const Vantor::PolyphaseIIR2XUpsampler<double> up (d.pathA.getData(), d.pathB.getData(), d.n);
    // Each of the 2n sections is of first order in z^-2, so together they give degree 4n, and path
    // B's extra delay adds one. For n = 4 the order is 17, which takes 18 entries in each array.
    const int order = 4 * d.n + 1;
    std::vector<double> a (static_cast<size_t> (order + 1)), b (static_cast<size_t> (order + 1));
    up.getExpandedFilterCoefficients (d.n, d.pathA.getData(), d.pathB.getData(), a.data(), b.data());
    // Checked on its own because the analyser takes a[0] as 1 without reading it, so the
    // comparison below could not notice another value.
    EXPECT_EQ (a[0], 1.0);

    for (const double f : { 0.0, 0.01, 0.1, 0.2, 0.3, 0.45 })
    {
        // This is z^-2 at f cycles per sample; the sections run on every second sample of the high
        // rate.
        const std::complex<double> z2 = std::exp (std::complex<double> (0.0, -4.0 * std::numbers::pi * f));
        std::complex<double> a0 = 1.0, a1 = 1.0;
        for (int i = 0; i < d.n; ++i)
        {
            a0 *= (d.pathA[i] + z2) / (1.0 + d.pathA[i] * z2);
            a1 *= (d.pathB[i] + z2) / (1.0 + d.pathB[i] * z2);
        }
        // Path B comes one high-rate sample later. The sum is not halved: at f = 0 each section is
        // 1, so the response is 2.
        const std::complex<double> expected =
            a0 + std::exp (std::complex<double> (0.0, -2.0 * std::numbers::pi * f)) * a1;
        const auto h = Vantor::IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse (a.data(), b.data(), order, f, 1.0);
        EXPECT_NEAR (h.re, expected.real(), 1e-9) << f;
        EXPECT_NEAR (h.im, expected.imag(), 1e-9) << f;
    }
}

TEST (PolyphaseIIRDesign, StageWithoutCoefficientsPassesBothPaths)
{
    // A0 = A1 = 1: the filter is 1 + z^-1, half a sample of delay, and the resamplers hold no arrays.
    const Vantor::PolyphaseIIR2XUpsampler<double> up (nullptr, nullptr, 0);
    EXPECT_EQ (up.getNumCoefficients(), 0);
    // With no coefficients the pointer is null, so it must not be read without checking the count.
    EXPECT_EQ (up.getCoefficientPairs(), nullptr);
    EXPECT_NEAR (up.getLatency(), 0.5f, 1e-6);
}

TEST (IIRFilterAnalyzer, OnePoleResponseAndIgnoredLeadingDenominator)
{
    // H = (0.5 + 0.25 w) / (1 - 0.5 w); a[0] is never read.
    const double a[] = { 123.0, -0.5 };
    const double b[] = { 0.5, 0.25 };
    for (const double f : { 0.0, 1000.0, 11025.0, 22050.0 })
    {
        const std::complex<double> w = std::exp (std::complex<double> (0.0, -2.0 * std::numbers::pi * f / 44100.0));
        const std::complex<double> expected = (0.5 + 0.25 * w) / (1.0 - 0.5 * w);
        const auto h = Vantor::IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse (a, b, 1, f, 44100.0);
        EXPECT_NEAR (h.re, expected.real(), 1e-15) << f;
        EXPECT_NEAR (h.im, expected.imag(), 1e-15) << f;
    }
}

TEST (Polynomial, ProductsAndSumsKeepTheirDegree)
{
    const Polynomial<double>& one = Polynomial<double>::unity();
    EXPECT_EQ (&one, &Polynomial<double>::unity());
    EXPECT_EQ (one.getDegree(), 0);
    EXPECT_EQ (one[0], 1.0);

    // A copy, since the products below change p in place and unity is shared; the last check
    // confirms it is still 1.
    Polynomial<double> p (one);
    p *= Polynomial<double>{ 1.0, 1.0 };  // 1 + x
    p *= Polynomial<double>{ 1.0, -1.0 }; // 1 - x^2: the x term cancels
    EXPECT_EQ (values (p), (std::vector<double>{ 1.0, 0.0, -1.0 }));
    p *= Polynomial<double>{ 2.0, 0.0 }; // a zero leading coefficient stays
    EXPECT_EQ (p.getDegree(), 3);
    EXPECT_EQ (values (p), (std::vector<double>{ 2.0, 0.0, -2.0, 0.0 }));

    const Polynomial<double> q{ 0.0, 1.0, 0.0, 0.0, 5.0 };
    // The operands differ in length: p has degree 3 and q degree 4, so p's missing top term counts
    // as zero.
    const Polynomial<double> sum = p + q;
    EXPECT_EQ (values (sum), (std::vector<double>{ 2.0, 1.0, -2.0, 0.0, 5.0 }));
    // Even when all terms cancel the degree stays 3, as sums do not trim zeros.
    const Polynomial<double> cancelled = p + Polynomial<double>{ -2.0, 0.0, 2.0, 0.0 };
    EXPECT_EQ (cancelled.getDegree(), 3);
    EXPECT_EQ (values (cancelled), (std::vector<double> (4, 0.0)));

    // Assignment has to grow p from four coefficients to five.
    p = q;
    EXPECT_EQ (values (p), values (q));
    EXPECT_EQ (values (one), (std::vector<double>{ 1.0 }));
}

TEST (ComplexNumber, UnitAndArithmetic)
{
    EXPECT_EQ (&ComplexNumber<double>::j(), &ComplexNumber<double>::j());
    EXPECT_EQ (ComplexNumber<double>::j(), (ComplexNumber<double>{ 0.0, 1.0 }));
    const ComplexNumber<double> z{ 3.0, -4.0 };
    // (3 - 4j) j = 3j + 4, exact in floating point, as is the magnitude 5.
    EXPECT_EQ (z * ComplexNumber<double>::j(), (ComplexNumber<double>{ 4.0, 3.0 }));
    EXPECT_EQ (z.magnitude(), 5.0);
    // Multiplying by the conjugate gives (3 - 4j)(1 - 2j) / 5 = (-5 - 10j) / 5 = -1 - 2j.
    const ComplexNumber<double> q = z / ComplexNumber<double>{ 1.0, 2.0 };
    EXPECT_NEAR (q.re, -1.0, 1e-15);
    EXPECT_NEAR (q.im, -2.0, 1e-15);
    // Euler's identity; the imaginary part is only near zero because pi is rounded to a double.
    const auto e = ComplexNumber<double>::exp (ComplexNumber<double>::j() * std::numbers::pi);
    EXPECT_NEAR (e.re, -1.0, 1e-15);
    EXPECT_NEAR (e.im, 0.0, 1e-15);
}

} // namespace PolyphaseIIRDesignTestFile
