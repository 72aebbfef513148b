/*
 * Checks the switch and gain-pot laws and the four filters driven by them, mostly with exact
 * comparisons. The knob laws are tested first as plain functions; the filter tests then set knobs
 * with notify true and read the analog and digital coefficients that result, or push single
 * samples through. Coefficients copies the arrays out of a filter, so settings can be compared
 * after the filters are gone. No filter outlives its test, so the order of the tests does not
 * matter.
 */
#include "VantorLib/models/FocusriteIsa110/FocusriteIsa110Filters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FocusriteIsa110FiltersTestFile
{

// The coefficient formulas, the capacitor tables and the response figures are checked against numpy and
// scipy.signal.bilinear by tests/probe/check_equaliser.py.

namespace
{
namespace Controls = VantorLib::FocusriteIsa110Controls;

constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** The four arrays of a filter, compared bit for bit. */
template <int N>
struct Coefficients
{
    std::array<double, N + 1> aDen, aNum, dDen, dNum;

    // N has to match the filter's order, since N + 1 doubles are copied from each array; a smaller
    // N would leave the top coefficients uncompared.
    template <typename Filter>
    explicit Coefficients (const Filter& f)
    {
        std::memcpy (aDen.data(), f.getAnalogDenominator(), sizeof (aDen));
        std::memcpy (aNum.data(), f.getAnalogNumerator(), sizeof (aNum));
        std::memcpy (dDen.data(), f.getDigitalDenominator(), sizeof (dDen));
        std::memcpy (dNum.data(), f.getDigitalNumerator(), sizeof (dNum));
    }

    // Comparing bytes is stricter than comparing doubles: 0.0 and -0.0 differ, while NaNs with the
    // same bits match. It works on the whole object because four arrays of double leave no
    // padding.
    bool operator== (const Coefficients& other) const { return std::memcmp (this, &other, sizeof (*this)) == 0; }
};

// Counts the callbacks and keeps the order passed with the last one, so a test can tell an
// announced transform from a skipped one.
struct CountingListener : VantorLib::BaseIIRFilter<double>::CoefficentsChangeListener
{
    void onCoefficientsChange (const VantorLib::BaseIIRFilter<double>*, const double*, const double*, const double*,
                               const double*, int n) override
    {
        ++calls;
        order = n;
    }
    int calls = 0;
    int order = 0;
};

// Builds a filter at 48 kHz, applies the knobs and returns a copy of its coefficients. N cannot be
// deduced and is named by the caller; knob1 counts only for filters with a second parameter.
template <typename Filter, int N>
Coefficients<N> at (float knob0, float knob1 = 0.5f)
{
    Filter filter (48000.0f);
    filter.setParameter (0, knob0, true);
    if constexpr (Filter::numParameters > 1)
        filter.setParameter (1, knob1, true);
    else
        (void)knob1;
    return Coefficients<N> (filter);
}
} // namespace

TEST (FocusriteIsa110Controls, PositionRule)
{
    struct Case
    {
        float knob;
        int position;
    };
    // The expected positions agree with knob * 6 truncated toward zero, 6 itself counting as 5:
    // 0.8333 gives 4.9998 and so 4, 1.16 gives 6.96 and so 5, -0.16 gives -0.96 and so 0. From a
    // product of 7 up, from -1 down and for NaN the answer is -1, no position.
    const Case cases[] = {
        { 0.0f, 0 },
        { -0.0f, 0 },
        { 0.1f, 0 },
        { 0.2f, 1 },
        { 0.3f, 1 },
        { 0.5f, 3 },
        { 0.8333f, 4 },
        { 0.9f, 5 },
        { 1.0f, 5 },
        { 1.1f, 5 },
        { 1.16f, 5 },
        { 7.0f / 6.0f, -1 },
        { 1.5f, -1 },
        { -0.1f, 0 },
        { -0.16f, 0 },
        { -1.0f / 6.0f, -1 },
        { -0.5f, -1 },
        { qnan, -1 },
        { -qnan, -1 },
        { infinity, -1 },
        { -infinity, -1 },
        { 1.0e30f, -1 },
        { -1.0e30f, -1 },
        { std::numeric_limits<float>::max(), -1 },
        { std::numeric_limits<float>::denorm_min(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (Controls::position (c.knob), c.position) << "knob " << c.knob;
}

TEST (FocusriteIsa110Controls, GainPotWiperAndLegs)
{
    struct Case
    {
        float knob, wiper;
    };
    // Finite knobs are clamped to 0.005 .. 0.995, so neither leg of the pot reaches zero. NaN and
    // both infinities give the lower end, so +infinity does not act like the large finite knob
    // 7.0.
    const Case cases[] = { { 0.0f, 0.005f },     { 0.005f, 0.005f },   { 0.5f, 0.5f },   { 0.995f, 0.995f },
                           { 1.0f, 0.995f },     { -3.0f, 0.005f },    { 7.0f, 0.995f }, { qnan, 0.005f },
                           { infinity, 0.005f }, { -infinity, 0.005f } };
    for (const Case& c : cases)
        EXPECT_EQ (Controls::wiper (c.knob), c.wiper) << "knob " << c.knob;

    // The legs share 20000: a wiper of 0.25 puts 0.75 * 20000 = 15000 in r1 and 5000 in r2.
    const Controls::PotLegs legs = Controls::legs (0.25f);
    EXPECT_EQ (legs.r1, 15000.0);
    EXPECT_EQ (legs.r2, 5000.0);
    // In double precision from the single-precision wiper.
    EXPECT_EQ (Controls::legs (0.995f).r2, 20000.0 * static_cast<double> (0.995f));
}

TEST (FocusriteIsa110Filters, HiPassPositionZeroIsAnExactPassThroughWithoutListeners)
{
    VantorLib::FocusriteIsa110HiPassFilter filter (44100.0f);
    CountingListener listener;
    // Added after construction, so whatever the constructor computes is not counted.
    filter.getCoefficientsChangeListeners().add (&listener);

    filter.setParameter (0, 0.0f, true);
    EXPECT_EQ (listener.calls, 0);
    const Coefficients<4> c (filter);
    for (int k = 0; k <= 4; ++k)
    {
        EXPECT_EQ (c.aDen[k], k == 0 ? 1.0 : 0.0);
        EXPECT_EQ (c.aNum[k], k == 0 ? 1.0 : 0.0);
        EXPECT_EQ (c.dDen[k], 0.0);
        EXPECT_EQ (c.dNum[k], k == 0 ? 1.0 : 0.0);
    }
    for (const double x : { 0.25, -1.0, 3.5e-7, 0.0 })
        EXPECT_EQ (filter.process (x), x);

    // Every other position runs the transform and tells the listener, with the order.
    for (const float knob : { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f })
    {
        // Times 6 these knobs give 1.2, 2.4, 3.6, 4.8 and 6, hence positions 1 to 5, with one
        // callback expected for each.
        filter.setParameter (0, knob, true);
        EXPECT_NE (filter.getAnalogNumerator()[4], 0.0);
    }
    EXPECT_EQ (listener.calls, 5);
    EXPECT_EQ (listener.order, 4);
}

TEST (FocusriteIsa110Filters, KnobsSelectingTheSameSettingGiveIdenticalCoefficients)
{
    using namespace VantorLib;
    // Position knob: 1.0 and 0.9 are position 5, 0.8333 and 0.75 position 4.
    EXPECT_TRUE ((at<FocusriteIsa110HiPassFilter, 4> (1.0f) == at<FocusriteIsa110HiPassFilter, 4> (0.9f)));
    EXPECT_TRUE ((at<FocusriteIsa110LoPassFilter, 3> (0.8333f) == at<FocusriteIsa110LoPassFilter, 3> (0.75f)));
    // Neighbouring positions must differ, which also shows that the comparison can fail. The
    // doubled parentheses keep the macro from splitting its argument at the template commas.
    EXPECT_FALSE ((at<FocusriteIsa110LoPassFilter, 3> (0.8333f) == at<FocusriteIsa110LoPassFilter, 3> (0.9f)));
    // Gain pot: 0 is 0.005 and 1 is 0.995, a NaN knob the lowest setting.
    for (const float corner : { 0.0f, 0.5f, 1.0f })
    {
        EXPECT_TRUE ((at<FocusriteIsa110HiShelvFilter, 3> (corner, 0.0f) ==
                      at<FocusriteIsa110HiShelvFilter, 3> (corner, 0.005f)));
        EXPECT_TRUE ((at<FocusriteIsa110HiShelvFilter, 3> (corner, 1.0f) ==
                      at<FocusriteIsa110HiShelvFilter, 3> (corner, 0.995f)));
        EXPECT_TRUE ((at<FocusriteIsa110LoShelvFilter, 5> (corner, 0.0f) ==
                      at<FocusriteIsa110LoShelvFilter, 5> (corner, 0.005f)));
        EXPECT_TRUE ((at<FocusriteIsa110LoShelvFilter, 5> (corner, 1.0f) ==
                      at<FocusriteIsa110LoShelvFilter, 5> (corner, 0.995f)));
        EXPECT_TRUE ((at<FocusriteIsa110LoShelvFilter, 5> (corner, qnan) ==
                      at<FocusriteIsa110LoShelvFilter, 5> (corner, 0.005f)));
    }
}

TEST (FocusriteIsa110Filters, KnobsOutsideThePositionsSelectNoCapacitor)
{
    using namespace VantorLib;
    for (const float knob : { -0.5f, 1.5f, qnan, infinity })
    {
        // Hi-pass: every capacitor 0 leaves a zero numerator, silence.
        FocusriteIsa110HiPassFilter hiPass (44100.0f);
        // -0.5 and 1.5 give -3 and 9, outside the switch. This is not position 0, where the
        // hi-pass passes the signal unchanged: here the numerator is all zero over a non-zero a0,
        // so the output is 0.0 and not NaN.
        hiPass.setParameter (0, knob, true);
        for (int k = 0; k <= 4; ++k)
            EXPECT_EQ (hiPass.getAnalogNumerator()[k], 0.0) << knob;
        EXPECT_EQ (hiPass.getAnalogDenominator()[0], 19806101010.6099);
        EXPECT_EQ (hiPass.process (1.0), 0.0);

        // Lo-pass: a flat gain of -2400.01 / 2400.02.
        FocusriteIsa110LoPassFilter loPass (44100.0f);
        loPass.setParameter (0, knob, true);
        EXPECT_EQ (loPass.getAnalogDenominator()[1], 0.0);
        EXPECT_NEAR (loPass.getDigitalNumerator()[0], -2400.01 / 2400.02, 1e-15) << knob;
        EXPECT_EQ (loPass.getDigitalNumerator()[1], 0.0);

        // Shelves: finite coefficients, the gain pot still acting.
        FocusriteIsa110HiShelvFilter hiShelv (44100.0f);
        hiShelv.setParameter (0, knob, true);
        FocusriteIsa110LoShelvFilter loShelv (44100.0f);
        loShelv.setParameter (0, knob, true);
        for (int k = 0; k <= 3; ++k)
            EXPECT_TRUE (std::isfinite (hiShelv.getDigitalNumerator()[k]) &&
                         std::isfinite (hiShelv.getDigitalDenominator()[k]));
        for (int k = 0; k <= 5; ++k)
            EXPECT_TRUE (std::isfinite (loShelv.getDigitalNumerator()[k]) &&
                         std::isfinite (loShelv.getDigitalDenominator()[k]));
    }
}

TEST (FocusriteIsa110Filters, ConstructionAtHalfKnobsAndRecomputationKeepsTheState)
{
    using namespace VantorLib;
    FocusriteIsa110LoShelvFilter filter (44100.0f);
    EXPECT_EQ (filter.getParameter (0), 0.5f);
    EXPECT_EQ (filter.getParameter (1), 0.5f);
    // At the pot's centre the low shelf's DC gain is -1: b0 = -a0.
    EXPECT_EQ (filter.getAnalogNumerator()[0], -filter.getAnalogDenominator()[0]);

    std::vector<double> response (64);
    filter.process (1.0);
    // Both filters receive 1.0 and then 0.0, and only the twin recomputes in between. Equal second
    // outputs mean that the delay state survived; a cleared state would answer the zero input with
    // 0.0.
    const double next = [&]
    {
        FocusriteIsa110LoShelvFilter twin (44100.0f);
        twin.process (1.0);
        twin.setParameter (1, 0.5f, true); // same value: recomputes, the state stays
        return twin.process (0.0);
    }();
    EXPECT_EQ (filter.process (0.0), next);
}

} // namespace FocusriteIsa110FiltersTestFile
