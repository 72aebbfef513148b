/*
 * Checks the conversion of analog filter coefficients, in ascending powers of s, into digital ones
 * in ascending powers of 1/z. The conversion is reached in two ways, with the order as a run-time
 * argument or through a fixed capacity, and the results are held against closed forms, against
 * each other and against the analog frequency response. Output arrays are filled with a marker
 * value first, so the tests can tell written entries from untouched ones, both after a success and
 * after a refusal. The last test runs conversions in parallel and compares them with results
 * computed beforehand on one thread.
 */
#include "VantorLib/filters/ZTransform.h"

#include "AllocationCounter.h"
#include "AnalogFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
using Z = VantorLib::ZTransform<VantorLib::ZTransformMethod::bilinear>;
using tessivar::test::AnalogFunction;
using tessivar::test::evaluatePolynomial;

// Exactly representable and finite, so == recognises an untouched entry reliably, which a NaN
// marker would not allow.
constexpr double sentinel = 123.25;

// Leaves the capacity as the single template argument, so calls fit inside the test macros: the
// comma in <double, M> would be taken as a separator between macro arguments. The denominator
// comes before the numerator in both inputs and outputs.
template <int M>
bool bilinear (float fs, const double* A, const double* B, double* DA, double* DB, int order)
{
    return Z::bilinearTransform<double, M> (fs, A, B, DA, DB, order);
}
const double nan = std::numeric_limits<double>::quiet_NaN();

// Seventeen entries hold the coefficients of the largest order used, 16, including index 0.
struct Digital
{
    std::vector<double> denominator = std::vector<double> (17, sentinel);
    std::vector<double> numerator = std::vector<double> (17, sentinel);
};

// The digital response at the angular frequency w against the analog one at 2 fs tan (w / 2), relative to the peak
// of the response. Expanded polynomials grow ill-conditioned with the order, so this holds to near double precision
// for the low orders only; the coefficients of every order are checked against exact rational arithmetic by the
// probe's reference checks.
void expectMatchesAnalog (const AnalogFunction& analog, const Digital& digital, int order, float fs)
{
    const double K = static_cast<double> (fs + fs);
    double worst = 0.0, peak = 0.0;
    // The steps are geometric and give 31 frequencies from 0.001 to about 2.62. They must stay
    // below pi, where tan (w / 2) has its pole.
    for (double w = 0.001; w < 3.1; w *= 1.3)
    {
        // On the unit circle K (1 - 1/z) / (1 + 1/z) equals j K tan (w / 2), so this is the analog
        // frequency that the transform maps onto w.
        const std::complex<double> s (0.0, K * std::tan (w / 2.0));
        const auto ha = evaluatePolynomial (analog.numerator.data(), order, s) /
                        evaluatePolynomial (analog.denominator.data(), order, s);
        const std::complex<double> zInverse = std::polar (1.0, -w);
        auto a = evaluatePolynomial (digital.denominator.data(), order, zInverse);
        a += 1.0 - digital.denominator[0]; // the digital a0 is taken as exactly 1
        const auto hd = evaluatePolynomial (digital.numerator.data(), order, zInverse) / a;
        // The largest error is set against the largest response, not taken point by point, because
        // a relative error would grow without meaning where the response is close to zero.
        worst = std::max (worst, std::abs (hd - ha));
        peak = std::max (peak, std::abs (ha));
    }
    EXPECT_LT (worst / peak, 1e-7) << "order " << order;
}

TEST (VantorLibZTransform, OrderZeroGivesTheDCGain)
{
    const double A[17] = { 2.0 };
    const double B[17] = { 3.0 };
    Digital d;
    ASSERT_TRUE (Z::transform<double> (48000.0f, A, B, d.denominator.data(), d.numerator.data(), 0));
    // With no power of s left the result is B0 / A0 = 3 / 2 = 1.5, and the denominator is exactly
    // 1 without any rounding.
    EXPECT_EQ (d.denominator[0], 1.0);
    EXPECT_EQ (d.numerator[0], 1.5);
    EXPECT_EQ (d.denominator[1], sentinel);

    // Capacity 2 with every coefficient above index 0 zero: order-0 result, zeros above.
    Digital e;
    ASSERT_TRUE (bilinear<2> (48000.0f, A, B, e.denominator.data(), e.numerator.data(), 2));
    EXPECT_EQ (e.denominator[0], 1.0);
    EXPECT_EQ (e.numerator[0], 1.5);
    // A fixed capacity of 2 fills its whole range, so the unused entries become 0.0, while the
    // order-0 call above leaves index 1 alone.
    for (int i = 1; i <= 2; ++i)
    {
        EXPECT_EQ (e.denominator[i], 0.0);
        EXPECT_EQ (e.numerator[i], 0.0);
    }
    EXPECT_EQ (e.denominator[3], sentinel);
}

TEST (VantorLibZTransform, FirstOrderLowPassHasTheClosedForm)
{
    const double tau = 1.0 / (2.0 * std::numbers::pi * 1000.0);
    const double K = 96000.0;
    // Substituting s = K (1 - 1/z) / (1 + 1/z) in 1 / (1 + tau s) gives (1 + 1/z) / ((1 + K tau) +
    // (1 - K tau) / z). With K tau about 15.279, g is about 0.0614 and the second denominator
    // coefficient about -0.877.
    const double g = 1.0 / (1.0 + K * tau);
    const double A[3] = { 1.0, tau, 0.0 };
    const double B[3] = { 1.0, 0.0, 0.0 };

    Digital first, viaCapacity2, viaCapacity16;
    ASSERT_TRUE (Z::transform<double> (48000.0f, A, B, first.denominator.data(), first.numerator.data(), 1));
    ASSERT_TRUE (bilinear<2> (48000.0f, A, B, viaCapacity2.denominator.data(), viaCapacity2.numerator.data(), 2));
    ASSERT_TRUE (bilinear<16> (48000.0f, A, B, viaCapacity16.denominator.data(), viaCapacity16.numerator.data(), 1));

    EXPECT_NEAR (first.numerator[0], g, 1e-16);
    EXPECT_NEAR (first.numerator[1], g, 1e-16);
    EXPECT_NEAR (first.denominator[0], 1.0, 2e-16);
    EXPECT_NEAR (first.denominator[1], (1.0 - K * tau) * g, 1e-15);
    // The low-pass has unit gain at zero frequency and a zero at half the sampling rate, which the
    // two sums express without using tau.
    EXPECT_NEAR ((first.numerator[0] + first.numerator[1]) / (1.0 + first.denominator[1]), 1.0, 1e-14); // z = 1
    EXPECT_NEAR (first.numerator[0] - first.numerator[1], 0.0, 1e-17);                                  // z = -1
    EXPECT_EQ (first.denominator[2], sentinel);

    // A2 = B2 = 0 makes the order-2 transform a first-order one (third entry zero), bit for bit.
    for (const Digital* d : { &viaCapacity2, &viaCapacity16 })
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (d->denominator[i], first.denominator[i]);
            EXPECT_EQ (d->numerator[i], first.numerator[i]);
        }
    // Capacity 2 clears its third entry although the effective order is 1, whereas capacity 16
    // called with order 1 stops after index 1.
    EXPECT_EQ (viaCapacity2.denominator[2], 0.0);
    EXPECT_EQ (viaCapacity2.numerator[2], 0.0);
    EXPECT_EQ (viaCapacity16.denominator[2], sentinel);
}

TEST (VantorLibZTransform, NumeratorOfHigherDegreeKeepsOrderTwo)
{
    const double tau = 1.0 / (2.0 * std::numbers::pi * 500.0);
    // The denominator has degree 1 and the numerator degree 2, so the effective order must be
    // found from both. Taken from the denominator alone it would drop to 1 and lose the s squared
    // term. Here K tau is about 28.07, and the last digital denominator coefficient (1 - K tau) /
    // (1 + K tau) is about -0.93.
    const AnalogFunction analog{ { 1.0, tau, 0.0 }, { 0.0, 0.0, tau * tau } };
    Digital d;
    ASSERT_TRUE (bilinear<2> (44100.0f, analog.denominator.data(), analog.numerator.data(), d.denominator.data(),
                              d.numerator.data(), 2));
    EXPECT_NE (d.denominator[2], 0.0);
    EXPECT_NE (d.numerator[2], 0.0);
    expectMatchesAnalog (analog, d, 2, 44100.0f);
}

TEST (VantorLibZTransform, CapacitySixteenWritesOnlyTheOrderGiven)
{
    const auto analog = AnalogFunction::random (7, 7, 300.0, 6000.0);
    Digital d;
    ASSERT_TRUE (bilinear<16> (48000.0f, analog.denominator.data(), analog.numerator.data(), d.denominator.data(),
                               d.numerator.data(), 7));
    // Order 7 means eight coefficients, indices 0 to 7; the nine entries after them must keep the
    // marker.
    for (int i = 0; i <= 7; ++i)
        EXPECT_NE (d.denominator[i], sentinel);
    for (int i = 8; i < 17; ++i)
    {
        EXPECT_EQ (d.denominator[i], sentinel) << i;
        EXPECT_EQ (d.numerator[i], sentinel) << i;
    }
}

// For these capacities M alone sets the order, so 0, 1, -3 and 99 must give the same results as M.
// Capacity 16 differs: it uses the argument and refuses values out of range.
template <int M>
void expectOrderArgumentIgnored()
{
    const auto analog = AnalogFunction::random (M, 100 + M, 300.0, 6000.0);
    std::vector<double> A (analog.denominator), B (analog.numerator);
    A.resize (17, 0.0);
    B.resize (17, 0.0);
    Digital reference;
    ASSERT_TRUE (
        bilinear<M> (44100.0f, A.data(), B.data(), reference.denominator.data(), reference.numerator.data(), M));
    for (const int order : { 0, 1, -3, 99 })
    {
        Digital d;
        ASSERT_TRUE (bilinear<M> (44100.0f, A.data(), B.data(), d.denominator.data(), d.numerator.data(), order));
        EXPECT_EQ (d.denominator, reference.denominator) << "capacity " << M << ", order " << order;
        EXPECT_EQ (d.numerator, reference.numerator) << "capacity " << M << ", order " << order;
    }
    // The loop compares whole arrays, but a stray write common to both runs would go unnoticed
    // there, so the reference is checked for its own end as well.
    EXPECT_EQ (reference.denominator[M + 1], sentinel);
    expectMatchesAnalog (analog, reference, M, 44100.0f);
}

TEST (VantorLibZTransform, CapacitiesTwoToSixTransformTheirOwnOrder)
{
    expectOrderArgumentIgnored<2>();
    expectOrderArgumentIgnored<3>();
    expectOrderArgumentIgnored<4>();
    expectOrderArgumentIgnored<5>();
    expectOrderArgumentIgnored<6>();
}

TEST (VantorLibZTransform, LowOrdersMatchTheAnalogResponseAtTheWarpedFrequency)
{
    for (const float fs : { 44100.0f, 96000.0f })
        for (int order = 1; order <= 6; ++order)
        {
            const auto analog = AnalogFunction::random (order, static_cast<std::uint32_t> (order * 31), 300.0, 6000.0);
            Digital d;
            ASSERT_TRUE (Z::transform<double> (fs, analog.denominator.data(), analog.numerator.data(),
                                               d.denominator.data(), d.numerator.data(), order));
            // The leading coefficient is the product of a normalisation and may miss 1 by
            // rounding; the limit is just above two steps of double precision at 1.0, about
            // 4.44e-16.
            EXPECT_NEAR (d.denominator[0], 1.0, 4.5e-16) << order;
            expectMatchesAnalog (analog, d, order, fs);
            EXPECT_EQ (d.denominator[order + 1], sentinel);
        }
}

TEST (VantorLibZTransform, AllocatesNothing)
{
    const auto analog = AnalogFunction::random (10, 3);
    Digital d;
    // Starts after the vectors have been allocated, so their memory is not counted. The analog
    // function has order 10, which keeps the coefficients in bounds for each order in the loop.
    tessivar::test::AllocationScope scope;
    for (int order = 0; order <= 10; ++order)
        Z::transform<double> (48000.0f, analog.denominator.data(), analog.numerator.data(), d.denominator.data(),
                              d.numerator.data(), order);
    EXPECT_EQ (scope.count(), 0u);
}

// Inputs whose image is not finite leave the outputs as they were and report false.
TEST (VantorLibZTransform, RefusesResultsThatAreNotFinite)
{
    const double K = 96000.0;
    struct Case
    {
        const char* what;
        std::vector<double> A, B;
    };
    // In the first case A(s) = K - s with K = 2 * 48000, so the leading digital coefficient, A at
    // s = K, is 96000 - 96000 = 0 and cannot be divided by. In the overflow case 1e300 times K
    // squared is about 9e309, beyond the range of a double.
    const std::vector<Case> cases{
        { "denominator vanishing at s = 2 fs", { K, -1.0, 0.0 }, { 1.0, 0.0, 0.0 } },
        { "zero denominator", { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 0.0 } },
        { "all zero", { 0.0, 0.0, 0.0 }, { 0.0, 0.0, 0.0 } },
        { "NaN on top", { 1.0, 1e-4, nan }, { 1.0, 0.0, 0.0 } },
        { "NaN in the numerator", { 1.0, 1e-4, 0.0 }, { nan, 0.0, 0.0 } },
        { "infinite", { 1.0, std::numeric_limits<double>::infinity(), 0.0 }, { 1.0, 0.0, 0.0 } },
        { "overflow", { 1e300, 1e300, 1e300 }, { 1e300, 1e300, 1e300 } },
    };
    for (const auto& c : cases)
    {
        // Exactly sized heap arrays: a read below index 0 or past the order would show under the sanitizers.
        const std::vector<double> A (c.A), B (c.B);
        // The marker must survive a refusal, so the transform has to judge its results before it
        // stores them.
        std::vector<double> outA (3, sentinel), outB (3, sentinel);
        EXPECT_FALSE (bilinear<2> (48000.0f, A.data(), B.data(), outA.data(), outB.data(), 2)) << c.what;
        EXPECT_FALSE (Z::transform<double> (48000.0f, A.data(), B.data(), outA.data(), outB.data(), 2)) << c.what;
        EXPECT_EQ (outA, std::vector<double> (3, sentinel)) << c.what;
        EXPECT_EQ (outB, std::vector<double> (3, sentinel)) << c.what;
    }

    // All zero at the largest order: the effective-order search stops at index 0.
    const std::vector<double> zeros (17, 0.0);
    Digital d;
    EXPECT_FALSE (bilinear<16> (48000.0f, zeros.data(), zeros.data(), d.denominator.data(), d.numerator.data(), 16));
    EXPECT_EQ (d.denominator, std::vector<double> (17, sentinel));
}

TEST (VantorLibZTransform, RefusesOrdersOutsideTheCapacity)
{
    // The coefficients are finite and non-zero, leaving the order as the reason for the refusal;
    // 17 is the first value above the capacity.
    const std::vector<double> A (17, 1.0), B (17, 1.0);
    for (const int order : { -1, 17, 1000 })
    {
        Digital d;
        EXPECT_FALSE (
            Z::transform<double> (48000.0f, A.data(), B.data(), d.denominator.data(), d.numerator.data(), order));
        EXPECT_FALSE (bilinear<16> (48000.0f, A.data(), B.data(), d.denominator.data(), d.numerator.data(), order));
        EXPECT_EQ (d.denominator, std::vector<double> (17, sentinel));
    }
}

// The transform keeps no state between calls: concurrent calls give the results of single calls.
TEST (VantorLibZTransformThreads, ConcurrentCallsAreIndependent)
{
    constexpr int numThreads = 4;
    std::array<AnalogFunction, numThreads> analog;
    std::array<Digital, numThreads> expected;
    for (int t = 0; t < numThreads; ++t)
    {
        // Each thread gets its own order, 8 to 11, and its own function, so scratch data shared
        // between calls would mix unlike values and show up as a difference.
        analog[t] = AnalogFunction::random (8 + t, 900 + t);
        Z::transform<double> (48000.0f, analog[t].denominator.data(), analog[t].numerator.data(),
                              expected[t].denominator.data(), expected[t].numerator.data(), 8 + t);
    }

    // Each thread writes a separate bool object, which is free of data races. A std::vector<bool>
    // could pack several flags into one byte and would not be.
    std::array<bool, numThreads> allEqual{};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                // The thread gathers a flag and leaves the assertions to the main thread. The
                // index t is captured by value because the loop goes on changing it; the arrays
                // are captured by reference and stay alive until the joins.
                bool equal = true;
                for (int i = 0; i < 500; ++i)
                {
                    // Fresh in each round, so a call that wrote nothing could not pass on the
                    // results of the previous one.
                    Digital d;
                    Z::transform<double> (48000.0f, analog[t].denominator.data(), analog[t].numerator.data(),
                                          d.denominator.data(), d.numerator.data(), 8 + t);
                    equal = equal && d.denominator == expected[t].denominator && d.numerator == expected[t].numerator;
                }
                allEqual[t] = equal;
            });
    // Joining comes before the flags are read; it makes the threads' writes visible here.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < numThreads; ++t)
        EXPECT_TRUE (allEqual[t]) << t;
}

} // namespace
