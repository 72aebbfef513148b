/*
 * Checks the bilinear transform, which turns the coefficients of an analog transfer function into
 * those of a digital one at a given sample rate, in two libraries. Coefficients are stored by
 * rising power, denominators before numerators in the calls. Output arrays start filled with a
 * sentinel, so the tests see both the values written and the entries that must stay untouched.
 * Results are held against closed forms or against the analog response, and refused inputs must
 * return false and write nothing. The typed tests cover what both libraries share; the later ones
 * cover how each treats its capacity and the order argument.
 */
#include "AllocationCounter.h"
#include "AnalogFilters.h"
#include "DigitalFunction.h"
#include "TwinLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ZTransformTestFile
{

namespace
{
using tessivar::test::AnalogFunction;
using tessivar::test::DigitalFunction;
using tessivar::test::expectMatchesAnalog;
using tessivar::test::sentinel;

// Fed in as a bad coefficient. It could not serve as the sentinel, because a NaN never compares
// equal to itself.
const double nan = std::numeric_limits<double>::quiet_NaN();

// M is the capacity fixed at compile time, order the degree asked for at run time. Whether order
// counts depends on the library and on M, as the tests further down show.
template <typename Library, int M>
bool bilinear (float fs, const double* A, const double* B, double* DA, double* DB, int order)
{
    // The word template is needed because ZTransform depends on the Library parameter; without it
    // the < would be read as a comparison.
    return Library::ZTransform::template bilinearTransform<double, M> (fs, A, B, DA, DB, order);
}

// Same call with both outputs taken from one DigitalFunction. The denominator goes first, as in
// the raw form.
template <typename Library, int M>
bool bilinear (float fs, const double* A, const double* B, DigitalFunction& d, int order)
{
    return bilinear<Library, M> (fs, A, B, d.denominator.data(), d.numerator.data(), order);
}

// The entry point without a capacity: the order alone decides how many coefficients are read and
// written.
template <typename Library>
bool transform (float fs, const AnalogFunction& analog, DigitalFunction& d, int order)
{
    return Library::transform (fs, analog.denominator.data(), analog.numerator.data(), d.denominator.data(),
                               d.numerator.data(), order);
}

//==============================================================================
// Both copies: the transform of an order both hold, and capacities 2 and 4 at their own order.
template <typename Library>
class ZTransformTwins : public ::testing::Test
{
};
// Runs each typed test once per library; maxTransformOrder differs between them, so loops over the
// order take their end from TypeParam.
TYPED_TEST_SUITE (ZTransformTwins, tessivar::test::TwinLibraries, tessivar::test::TwinNames);

TYPED_TEST (ZTransformTwins, OrderZeroGivesTheDCGain)
{
    // Denominator first, then numerator, each with 17 entries, enough for order 16.
    AnalogFunction analog{ std::vector<double> (17, 0.0), std::vector<double> (17, 0.0) };
    analog.denominator[0] = 2.0;
    analog.numerator[0] = 3.0;
    DigitalFunction d;
    ASSERT_TRUE (transform<TypeParam> (48000.0f, analog, d, 0));
    // The result is normalised so that the leading denominator coefficient is 1, which turns 3
    // over 2 into 1.5 over 1. Index 1 lies past order 0 and keeps its sentinel.
    EXPECT_EQ (d.denominator[0], 1.0);
    EXPECT_EQ (d.numerator[0], 1.5);
    EXPECT_EQ (d.denominator[1], sentinel);

    // Capacity 2 with every coefficient above index 0 zero: order-0 result, zeros above.
    DigitalFunction e;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    ASSERT_TRUE ((bilinear<TypeParam, 2> (48000.0f, analog.denominator.data(), analog.numerator.data(), e, 2)));
    EXPECT_EQ (e.denominator[0], 1.0);
    EXPECT_EQ (e.numerator[0], 1.5);
    for (int i = 1; i <= 2; ++i)
    {
        EXPECT_EQ (e.denominator[i], 0.0);
        EXPECT_EQ (e.numerator[i], 0.0);
    }
    // Entries up to the capacity are filled, here with zeros, but nothing beyond them is touched.
    EXPECT_EQ (e.denominator[3], sentinel);
}

TYPED_TEST (ZTransformTwins, FirstOrderLowPassHasTheClosedForm)
{
    const double tau = 1.0 / (2.0 * std::numbers::pi * 1000.0);
    // K is twice the rate, from s = K (1 - 1/z) / (1 + 1/z). Putting that into 1 / (1 + tau s)
    // gives (1 + 1/z) over (1 + K tau) + (1 - K tau) / z. Here K tau is about 15.28, so g is
    // 0.0614 and the second denominator coefficient is -0.877.
    const double K = 96000.0;
    const double g = 1.0 / (1.0 + K * tau);
    const double A[5] = { 1.0, tau, 0.0, 0.0, 0.0 };
    const double B[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };

    // The same function by three routes: at its own order, and with zero top coefficients at
    // orders 2 and 4.
    DigitalFunction first, viaCapacity2, viaCapacity4;
    ASSERT_TRUE (TypeParam::transform (48000.0f, A, B, first.denominator.data(), first.numerator.data(), 1));
    ASSERT_TRUE ((bilinear<TypeParam, 2> (48000.0f, A, B, viaCapacity2, 2)));
    ASSERT_TRUE ((bilinear<TypeParam, 4> (48000.0f, A, B, viaCapacity4, 4)));

    EXPECT_NEAR (first.numerator[0], g, 1e-16);
    EXPECT_NEAR (first.numerator[1], g, 1e-16);
    EXPECT_NEAR (first.denominator[0], 1.0, 2e-16);
    EXPECT_NEAR (first.denominator[1], (1.0 - K * tau) * g, 1e-15);
    EXPECT_NEAR ((first.numerator[0] + first.numerator[1]) / (1.0 + first.denominator[1]), 1.0, 1e-14); // z = 1
    EXPECT_NEAR (first.numerator[0] - first.numerator[1], 0.0, 1e-17);                                  // z = -1
    EXPECT_EQ (first.denominator[2], sentinel);

    // Zero top coefficients make the transforms of order 2 and 4 first-order ones, bit for bit, with zeros above.
    for (const DigitalFunction* d : { &viaCapacity2, &viaCapacity4 })
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (d->denominator[i], first.denominator[i]);
            EXPECT_EQ (d->numerator[i], first.numerator[i]);
        }
    for (int i = 2; i <= 4; ++i)
    {
        EXPECT_EQ (viaCapacity4.denominator[i], 0.0) << i;
        EXPECT_EQ (viaCapacity4.numerator[i], 0.0) << i;
    }
    EXPECT_EQ (viaCapacity4.denominator[5], sentinel);
    EXPECT_EQ (viaCapacity2.denominator[2], 0.0);
    EXPECT_EQ (viaCapacity2.numerator[2], 0.0);
    EXPECT_EQ (viaCapacity2.denominator[3], sentinel);
}

TYPED_TEST (ZTransformTwins, NumeratorOfHigherDegreeKeepsOrderTwo)
{
    const double tau = 1.0 / (2.0 * std::numbers::pi * 500.0);
    // The denominator has degree 1 but the numerator has degree 2, so the effective order must
    // come from the higher of the two.
    const AnalogFunction analog{ { 1.0, tau, 0.0 }, { 0.0, 0.0, tau * tau } };
    DigitalFunction d;
    ASSERT_TRUE ((bilinear<TypeParam, 2> (44100.0f, analog.denominator.data(), analog.numerator.data(), d, 2)));
    // Clearing the squared numerator multiplies the denominator by another 1 + 1/z. Its last
    // coefficient is then 1 - K tau before normalising, about -27 here, and not zero.
    EXPECT_NE (d.denominator[2], 0.0);
    EXPECT_NE (d.numerator[2], 0.0);
    expectMatchesAnalog (analog, d, 2, 44100.0f, 1e-8);
}

// Every order from 1 up to 6 the library holds, at two rates, for two sets of random coefficients.
TYPED_TEST (ZTransformTwins, LowOrdersMatchTheAnalogResponseAtTheWarpedFrequency)
{
    for (const float fs : { 44100.0f, 96000.0f })
        for (int order = 1; order <= std::min (6, TypeParam::maxTransformOrder); ++order)
            for (const std::uint32_t seed :
                 { static_cast<std::uint32_t> (order * 31), 11u + static_cast<unsigned> (order) })
            {
                const auto analog = AnalogFunction::random (order, seed, 300.0, 6000.0);
                DigitalFunction d;
                ASSERT_TRUE (transform<TypeParam> (fs, analog, d, order));
                // Normalising may leave a rounding error; the allowance is about two steps of a
                // double at 1.
                EXPECT_NEAR (d.denominator[0], 1.0, 4.5e-16) << order;
                // Higher orders multiply larger powers of twice the rate and lose more digits,
                // hence the wider tolerance above order 4.
                expectMatchesAnalog (analog, d, order, fs, order <= 4 ? 1e-8 : 1e-7);
                // One past the order is the first entry the transform has no business writing.
                EXPECT_EQ (d.denominator[order + 1], sentinel);
                EXPECT_EQ (d.numerator[order + 1], sentinel);
            }
}

TYPED_TEST (ZTransformTwins, AllocatesNothing)
{
    const int highest = std::min (10, TypeParam::maxTransformOrder);
    // The vectors are allocated here, before counting starts. Lower orders reuse the same arrays
    // and read just their first coefficients.
    const auto analog = AnalogFunction::random (highest, 3);
    DigitalFunction d;
    tessivar::test::AllocationScope scope;
    // The returned flag is ignored, because only the number of allocations matters here.
    for (int order = 0; order <= highest; ++order)
        transform<TypeParam> (48000.0f, analog, d, order);
    EXPECT_EQ (scope.count(), 0u);
}

// Inputs whose image is not finite leave the outputs as they were and report false.
TYPED_TEST (ZTransformTwins, RefusesResultsThatAreNotFinite)
{
    // Twice the rate, the value of s that the leading denominator coefficient is evaluated at.
    const double K = 96000.0;
    struct Case
    {
        const char* what;
        std::vector<double> A, B;
    };
    // In the first case the denominator is K - s, so its leading digital coefficient is 96000 -
    // 96000 = 0 and cannot be divided by. In the last, 1e300 times K squared is about 9e309,
    // beyond the largest double near 1.8e308, although the inputs themselves are finite.
    const std::vector<Case> cases{
        { "denominator vanishing at s = 2 fs", { K, -1.0, 0.0 }, { 1.0, 0.0, 0.0 } },
        { "zero denominator", { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 0.0 } },
        { "all zero", { 0.0, 0.0, 0.0 }, { 0.0, 0.0, 0.0 } },
        { "NaN on top", { 1.0, 1e-4, nan }, { 1.0, 0.0, 0.0 } },
        { "NaN in the middle", { 1.0, nan, 0.0 }, { 1.0, 0.0, 0.0 } },
        { "NaN in the numerator", { 1.0, 1e-4, 0.0 }, { nan, 0.0, 0.0 } },
        { "infinite", { 1.0, std::numeric_limits<double>::infinity(), 0.0 }, { 1.0, 0.0, 0.0 } },
        { "overflow", { 1e300, 1e300, 1e300 }, { 1e300, 1e300, 1e300 } },
    };
    for (const auto& c : cases)
    {
        // Exactly sized heap arrays: a read below index 0 or past the order would show under the sanitizers.
        const std::vector<double> A (c.A), B (c.B);
        std::vector<double> outA (3, sentinel), outB (3, sentinel);
        EXPECT_FALSE ((bilinear<TypeParam, 2> (48000.0f, A.data(), B.data(), outA.data(), outB.data(), 2))) << c.what;
        // Uses the same output arrays as the call above. That works because neither call may
        // write, and the checks below then cover both.
        EXPECT_FALSE (TypeParam::transform (48000.0f, A.data(), B.data(), outA.data(), outB.data(), 2)) << c.what;
        EXPECT_EQ (outA, std::vector<double> (3, sentinel)) << c.what;
        EXPECT_EQ (outB, std::vector<double> (3, sentinel)) << c.what;
    }
}

TYPED_TEST (ZTransformTwins, RefusesOrdersOutsideTheCapacity)
{
    // Seventeen entries are far fewer than order 1000 would read, so the order has to be refused
    // before any coefficient is touched.
    const AnalogFunction ones{ std::vector<double> (17, 1.0), std::vector<double> (17, 1.0) };
    // Covers a negative order, the first one past the library's maximum and one far outside.
    for (const int order : { -1, TypeParam::maxTransformOrder + 1, 1000 })
    {
        DigitalFunction d;
        EXPECT_FALSE (transform<TypeParam> (48000.0f, ones, d, order)) << order;
        EXPECT_EQ (d.denominator, std::vector<double> (17, sentinel));
        EXPECT_EQ (d.numerator, std::vector<double> (17, sentinel));
    }
}

//==============================================================================
// The circuit library only: capacities 3, 5, 6 and 16, capacities 2 to 6 ignoring the order argument.
using LibZ = tessivar::test::VantorLibTwin::ZTransform;

// Transforms one random function of degree M with the matching order argument, then repeats it
// with wrong ones and expects the same output.
template <int M>
void expectOrderArgumentIgnored()
{
    const auto analog = AnalogFunction::random (M, 100 + M, 300.0, 6000.0);
    std::vector<double> A (analog.denominator), B (analog.numerator);
    // Fills both arrays out to 17 entries with zeros where the random function supplies none.
    A.resize (17, 0.0);
    B.resize (17, 0.0);
    DigitalFunction reference;
    ASSERT_TRUE ((bilinear<tessivar::test::VantorLibTwin, M> (44100.0f, A.data(), B.data(), reference, M)));
    // Holds orders below M, a negative one and one far above it. None may be refused or shorten
    // the result.
    for (const int order : { 0, 1, -3, 99 })
    {
        DigitalFunction d;
        ASSERT_TRUE ((bilinear<tessivar::test::VantorLibTwin, M> (44100.0f, A.data(), B.data(), d, order)));
        // Compares the whole arrays exactly, so the untouched sentinels above M have to agree as
        // well.
        EXPECT_EQ (d.denominator, reference.denominator) << "capacity " << M << ", order " << order;
        EXPECT_EQ (d.numerator, reference.numerator) << "capacity " << M << ", order " << order;
    }
    EXPECT_EQ (reference.denominator[M + 1], sentinel);
    // Agreement among the calls alone would not show that the result is right, so the reference is
    // also held against the analog response.
    expectMatchesAnalog (analog, reference, M, 44100.0f, 1e-7);
}

TEST (VantorLibZTransform, CapacitiesTwoToSixTransformTheirOwnOrder)
{
    expectOrderArgumentIgnored<2>();
    expectOrderArgumentIgnored<3>();
    expectOrderArgumentIgnored<4>();
    expectOrderArgumentIgnored<5>();
    expectOrderArgumentIgnored<6>();
}

TEST (VantorLibZTransform, CapacitySixteenWritesOnlyTheOrderGiven)
{
    // Order 7 in a capacity of 16: unlike the smaller capacities, this one follows the order
    // argument and does not fill the entries above it with zeros.
    const auto analog = AnalogFunction::random (7, 7, 300.0, 6000.0);
    DigitalFunction d;
    ASSERT_TRUE ((bilinear<tessivar::test::VantorLibTwin, 16> (48000.0f, analog.denominator.data(),
                                                               analog.numerator.data(), d, 7)));
    for (int i = 0; i <= 7; ++i)
        EXPECT_NE (d.denominator[i], sentinel);
    for (int i = 8; i < 17; ++i)
    {
        EXPECT_EQ (d.denominator[i], sentinel) << i;
        EXPECT_EQ (d.numerator[i], sentinel) << i;
    }

    // A first-order function through capacity 16: two entries, bit for bit those of the first-order transform.
    const double tau = 1.0 / (2.0 * std::numbers::pi * 1000.0);
    // Three entries are enough although the capacity is 16, because with order 1 nothing past
    // index 1 may be read.
    const double A[3] = { 1.0, tau, 0.0 };
    const double B[3] = { 1.0, 0.0, 0.0 };
    DigitalFunction first, viaCapacity16;
    ASSERT_TRUE (LibZ::transform<double> (48000.0f, A, B, first.denominator.data(), first.numerator.data(), 1));
    ASSERT_TRUE ((bilinear<tessivar::test::VantorLibTwin, 16> (48000.0f, A, B, viaCapacity16, 1)));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (viaCapacity16.denominator[i], first.denominator[i]);
        EXPECT_EQ (viaCapacity16.numerator[i], first.numerator[i]);
    }
    EXPECT_EQ (viaCapacity16.denominator[2], sentinel);
}

TEST (VantorLibZTransform, CapacitySixteenRefusesBadOrdersAndAllZeroFunctions)
{
    const std::vector<double> ones (17, 1.0);
    // 17 is the first order above the capacity.
    for (const int order : { -1, 17, 1000 })
    {
        DigitalFunction d;
        EXPECT_FALSE ((bilinear<tessivar::test::VantorLibTwin, 16> (48000.0f, ones.data(), ones.data(), d, order)));
        EXPECT_EQ (d.denominator, std::vector<double> (17, sentinel));
    }

    // All zero at the largest order: the effective-order search stops at index 0.
    const std::vector<double> zeros (17, 0.0);
    DigitalFunction d;
    // With nothing but zeros the search ends at a constant 0 over 0, which has no finite value, so
    // the call is refused.
    EXPECT_FALSE ((bilinear<tessivar::test::VantorLibTwin, 16> (48000.0f, zeros.data(), zeros.data(), d, 16)));
    EXPECT_EQ (d.denominator, std::vector<double> (17, sentinel));
}

//==============================================================================
// The DSP module only: capacities 2 and 4 transform the order they are given and leave the rest of the caller's
// arrays alone.
TEST (ZTransform, CapacitiesTwoAndFourTakeTheOrderArgument)
{
    using Dsp = tessivar::test::VantorTwin;
    // The low-pass whose closed form is derived in the first-order test above, so the expected
    // values are the same.
    const double tau = 1.0 / (2.0 * std::numbers::pi * 1000.0);
    const double K = 96000.0, g = 1.0 / (1.0 + K * tau);
    const double A[5] = { 1.0, tau, 0.0, 0.0, 0.0 };
    const double B[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };

    std::vector<double> den (5, sentinel), num (5, sentinel);
    // Order 1 in a capacity of 2 leaves index 2 alone. Passing order 2 with the same coefficients
    // would write a zero there.
    ASSERT_TRUE ((bilinear<Dsp, 2> (48000.0f, A, B, den.data(), num.data(), 1)));
    EXPECT_NEAR (num[0], g, 1e-16);
    EXPECT_NEAR (num[1], g, 1e-16);
    EXPECT_NEAR (den[1], (1.0 - K * tau) * g, 1e-15);
    EXPECT_EQ (den[2], sentinel);

    std::vector<double> den4 (5, sentinel), num4 (5, sentinel);
    // The full order is given here, so the entries above the first-order result are written as
    // zeros, not left at the sentinel.
    ASSERT_TRUE ((bilinear<Dsp, 4> (48000.0f, A, B, den4.data(), num4.data(), 4)));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (den4[i], den[i]);
        EXPECT_EQ (num4[i], num[i]);
    }
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ (den4[i], 0.0); // zero top coefficients: a first-order image

    // One array can serve as both outputs because a refused call writes to neither.
    std::vector<double> untouched (5, sentinel);
    // 3 is above the capacity of 2, even though the input arrays hold five entries; the next call
    // tries a negative order.
    EXPECT_FALSE ((bilinear<Dsp, 2> (48000.0f, A, B, untouched.data(), untouched.data(), 3)));
    EXPECT_FALSE ((bilinear<Dsp, 4> (48000.0f, A, B, untouched.data(), untouched.data(), -1)));
    EXPECT_EQ (untouched, std::vector<double> (5, sentinel));
}

} // namespace

} // namespace ZTransformTestFile
