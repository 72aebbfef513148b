/*
 * Checks the bilinear transform from analog to digital coefficients, then the filters that run on
 * its result. The transform tests compare with closed-form values and with the analog response,
 * and require a refused call to leave its output arrays alone. The filter tests follow one path:
 * analog arrays go in, the filter transforms them for its rate, tells its listeners and runs
 * samples through a state that survives a coefficient change. Coefficient arrays hold ascending
 * powers, of s on the analog side and of 1/z on the digital side, and the denominator is passed
 * before the numerator.
 */
#include "vantor_dsp/iir/FilterInstances.h"

#include "AllocationCounter.h"
#include "AnalogFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using Vantor::TDFII;
using Vantor::ZTransformMethod;
using Z = Vantor::ZTransform<ZTransformMethod::bilinear>;
using tessivar::test::AnalogFunction;
using tessivar::test::evaluatePolynomial;

using SpeakerFilter = Vantor::IIRFilter<double, 4, TDFII, ZTransformMethod::bilinear>;
using ToneFilter = Vantor::ParametricIIRFilter<double, 2, 2, TDFII, ZTransformMethod::bilinear>;

// Fills output arrays before a call, so that an entry the transform must not write can be
// recognised afterwards.
constexpr double sentinel = 123.25;

// M is the capacity, the highest order accepted; order is the one asked for in this call and may
// be lower.
template <int M>
bool bilinear (float fs, const double* A, const double* B, double* DA, double* DB, int order)
{
    return Z::bilinearTransform<double, M> (fs, A, B, DA, DB, order);
}

// Does not reset the filter, so consecutive runs continue from the state the last one left.
std::vector<double> run (Vantor::BaseIIRFilter<double>& filter, const std::vector<double>& input)
{
    std::vector<double> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = filter.process (input[i]);
    return output;
}

// n must be at least 1, because the first element is written without a check.
std::vector<double> impulse (size_t n)
{
    std::vector<double> x (n, 0.0);
    x[0] = 1.0;
    return x;
}

// Capacities 2 and 4 transform the order they are given and leave the rest of the caller's arrays alone.
TEST (ZTransform, CapacitiesTwoAndFourTakeTheOrderArgument)
{
    // The analog filter is 1 / (1 + s tau), a 1 kHz low-pass. With K = 2 fs = 96000, K tau is
    // about 15.28, so g is about 0.0614 and den[1] about -0.877.
    const double tau = 1.0 / (2.0 * std::numbers::pi * 1000.0);
    const double K = 96000.0, g = 1.0 / (1.0 + K * tau);
    const double A[5] = { 1.0, tau, 0.0, 0.0, 0.0 };
    const double B[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };

    std::vector<double> den (5, sentinel), num (5, sentinel);
    ASSERT_TRUE (bilinear<2> (48000.0f, A, B, den.data(), num.data(), 1));
    EXPECT_NEAR (num[0], g, 1e-16);
    EXPECT_NEAR (num[1], g, 1e-16);
    EXPECT_NEAR (den[1], (1.0 - K * tau) * g, 1e-15);
    EXPECT_EQ (den[2], sentinel);

    std::vector<double> den4 (5, sentinel), num4 (5, sentinel);
    // Order 4 with three zero top coefficients must give the same first-order result. Plain
    // substitution at order 4 would leave a common factor (1 + 1/z)^3 in both polynomials and make
    // den4[2] non-zero.
    ASSERT_TRUE (bilinear<4> (48000.0f, A, B, den4.data(), num4.data(), 4));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (den4[i], den[i]);
        EXPECT_EQ (num4[i], num[i]);
    }
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ (den4[i], 0.0); // zero top coefficients: a first-order image

    // Order 3 exceeds capacity 2 and -1 is no order. Both outputs point to the same array, so a
    // write through either one would show.
    std::vector<double> untouched (5, sentinel);
    EXPECT_FALSE (bilinear<2> (48000.0f, A, B, untouched.data(), untouched.data(), 3));
    EXPECT_FALSE (bilinear<4> (48000.0f, A, B, untouched.data(), untouched.data(), -1));
    EXPECT_EQ (untouched, std::vector<double> (5, sentinel));
}

TEST (ZTransform, MatchesTheAnalogResponseAtTheWarpedFrequency)
{
    for (const int order : { 2, 4 })
    {
        const auto analog = AnalogFunction::random (order, 11u + static_cast<unsigned> (order), 300.0, 6000.0);
        std::vector<double> den (5), num (5);
        ASSERT_TRUE (order == 2 ? bilinear<2> (44100.0f, analog.denominator.data(), analog.numerator.data(), den.data(),
                                               num.data(), 2)
                                : bilinear<4> (44100.0f, analog.denominator.data(), analog.numerator.data(), den.data(),
                                               num.data(), 4));
        EXPECT_NEAR (den[0], 1.0, 4.5e-16);
        double worst = 0.0, peak = 0.0;
        // Stops short of pi, where the tangent below goes to infinity.
        for (double w = 0.001; w < 3.1; w *= 1.3)
        {
            // On the unit circle the transform maps the digital frequency w to s = j 2 fs tan (w /
            // 2), and 2 x 44100 = 88200. At that point both responses must agree up to rounding.
            const std::complex<double> s (0.0, 88200.0 * std::tan (w / 2.0));
            const auto ha = evaluatePolynomial (analog.numerator.data(), order, s) /
                            evaluatePolynomial (analog.denominator.data(), order, s);
            const auto z = std::polar (1.0, -w);
            // Adding 1 - den[0] makes the leading coefficient exactly 1, the value a normalised
            // recursion assumes.
            const auto hd =
                evaluatePolynomial (num.data(), order, z) / (evaluatePolynomial (den.data(), order, z) + 1.0 - den[0]);
            worst = std::max (worst, std::abs (hd - ha));
            peak = std::max (peak, std::abs (ha));
        }
        EXPECT_LT (worst / peak, 1e-8) << order;
    }
}

TEST (ZTransform, RefusesResultsThatAreNotFinite)
{
    // The leading denominator term is 96000 - 1 x 96000 = 0, so normalising would divide by zero.
    const std::vector<double> A{ 96000.0, -1.0, 0.0 }, B{ 1.0, 0.0, 0.0 }; // A (2 fs) = 0
    std::vector<double> den (3, sentinel), num (3, sentinel);
    EXPECT_FALSE (bilinear<2> (48000.0f, A.data(), B.data(), den.data(), num.data(), 2));
    const std::vector<double> nanA{ 1.0, std::numeric_limits<double>::quiet_NaN(), 0.0 };
    EXPECT_FALSE (bilinear<2> (48000.0f, nanA.data(), B.data(), den.data(), num.data(), 2));
    const std::vector<double> zeros (3, 0.0);
    EXPECT_FALSE (bilinear<2> (48000.0f, zeros.data(), zeros.data(), den.data(), num.data(), 2));
    EXPECT_EQ (den, std::vector<double> (3, sentinel));
    EXPECT_EQ (num, std::vector<double> (3, sentinel));
}

//==============================================================================
struct Listener : Vantor::BaseIIRFilter<double>::CoefficentsChangeListener
{
    Listener (int id, std::vector<int>& log) : id (id), log (log) {}
    void onCoefficientsChange (const Vantor::BaseIIRFilter<double>* f, const double*, const double*, const double*,
                               const double*, int n) override
    {
        EXPECT_NE (f, nullptr);
        order = n;
        log.push_back (id);
    }
    int id, order = 0;
    std::vector<int>& log;
};

TEST (IIRFilter, SpeakerResonanceInstanceFollowsTheRate)
{
    SpeakerFilter filter (44100.0f);
    std::vector<int> log;
    Listener first (1, log), second (2, log);
    filter.getCoefficientsChangeListeners().add (&first);
    filter.getCoefficientsChangeListeners().add (&second);
    EXPECT_EQ (run (filter, { 1.0, 1.0 }), (std::vector<double>{ 0.0, 0.0 }));

    const auto analog = AnalogFunction::random (4, 21);
    ASSERT_TRUE (filter.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data()));
    EXPECT_EQ (log, (std::vector<int>{ 1, 2 }));
    EXPECT_EQ (first.order, 4);

    log.clear();
    // Setting the rate the filter already has must not notify.
    filter.setSampleRate (44100.0f);
    EXPECT_TRUE (log.empty());

    SpeakerFilter moved (96000.0f);
    ASSERT_TRUE (moved.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data()));
    std::vector<double> foreign (64);
    // Asks for the response at a rate other than the filter's own. It must match a filter built at
    // that rate, and it must not notify: the log, empty here, holds just one round after the rate
    // change below.
    filter.getDigitalImpulseResponse (foreign.data(), 64, 96000.0f);
    EXPECT_EQ (foreign, run (moved, impulse (64)));

    filter.setSampleRate (96000.0f);
    EXPECT_EQ (log, (std::vector<int>{ 1, 2 }));
    // The filter must have kept its analog arrays, since the new rate needs them transformed
    // again.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ (filter.getDigitalNumerator()[i], moved.getDigitalNumerator()[i]);
}

// At 32768 Hz these arrays have the exact image b = {g, 0, 0}, a = {1, -0.5, 0}.
void setHalving (ToneFilter& filter, double g)
{
    // With K = 2 x 32768 = 65536, the denominator gives 1 + 3 = 4 and 1 - 3 = -2, so a1 = -2 / 4 =
    // -0.5. The numerator gives 4g and 0, so b0 = g and b1 = 0. Powers of two keep this free of
    // rounding, which lets the tests compare exactly.
    const double den[3] = { 1.0, 3.0 / 65536.0, 0.0 };
    const double num[3] = { 2.0 * g, 2.0 * g / 65536.0, 0.0 };
    ASSERT_TRUE (filter.setAnalogCoefficients (den, num));
}

TEST (IIRFilter, ToneInstanceRecursionStateAndReset)
{
    ToneFilter filter (32768.0f);
    EXPECT_EQ (filter.getNumParameters(), 2);
    EXPECT_EQ (filter.getParameter (0), 0.5f);
    EXPECT_EQ (filter.getParameter (1), 0.5f);

    setHalving (filter, 1.0);
    EXPECT_EQ (run (filter, impulse (4)), (std::vector<double>{ 1.0, 0.5, 0.25, 0.125 }));
    setHalving (filter, 2.0); // the state carries over
    // The recursion is y = g x + 0.5 y', with y' the previous output. After 0.125 a zero gives
    // 0.0625, then 2 x 1 + 0.03125 = 2.03125.
    EXPECT_EQ (run (filter, { 0.0, 1.0 }), (std::vector<double>{ 0.0625, 2.03125 }));
    filter.resetMemory();
    EXPECT_EQ (filter.process (1.0), 2.0);

    std::vector<double> buffer (256, 0.5), copy (buffer), separate (256);
    ToneFilter other (32768.0f);
    setHalving (other, 2.0);
    filter.resetMemory();
    // Starts after the vectors and filters are built, so their own allocations are not counted.
    tessivar::test::AllocationScope scope;
    filter.process (buffer.data(), buffer.data(), 256);
    other.process (copy.data(), separate.data(), 256);
    filter.getDigitalImpulseResponse (copy.data(), 16, 48000.0f);
    filter.setSampleRate (48000.0f);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (buffer, separate);
}

struct HookOrder : ToneFilter
{
    HookOrder() : ToneFilter (48000.0f) {}
    // Logs the stored value next to the new one; they differ as long as the parameter has not been
    // written yet.
    void onParameterValueChange (int index, float value) override
    {
        seen.push_back (getParameter (index));
        seen.push_back (value);
    }
    void onParameterValueChange() override { seen.push_back (getParameter (1)); }
    std::vector<float> seen;
};

TEST (ParametricIIRFilter, SetParameterCallsTheHookBeforeStoring)
{
    HookOrder filter;
    // With false the value is stored but no hook runs. The 0.25 logged by the next call proves
    // that it was stored.
    filter.setParameter (1, 0.25f, false);
    EXPECT_TRUE (filter.seen.empty());
    filter.setParameter (1, 0.75f, true);
    // The indexed hook sees the old 0.25 and the coming 0.75; the hook without arguments runs
    // after the store and reads 0.75.
    EXPECT_EQ (filter.seen, (std::vector<float>{ 0.25f, 0.75f, 0.75f }));
}

} // namespace
