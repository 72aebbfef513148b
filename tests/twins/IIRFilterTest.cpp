#include "AllocationCounter.h"
#include "AnalogFilters.h"
#include "TwinLibraries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace IIRFilterTestFile
{

namespace
{
using tessivar::test::AnalogFunction;
using tessivar::test::VantorLibTwin;
using tessivar::test::VantorTwin;

const double nan = std::numeric_limits<double>::quiet_NaN();

// At 32768 Hz (K = 65536) these analog arrays have the exact digital image b = {g, 0, 0}, a = {1, -0.5, 0}:
// a first-order recursion y[n] = g x[n] + 0.5 y[n - 1] whose impulse response halves at every sample.
constexpr float halvingRate = 32768.0f;
struct Halving
{
    std::vector<double> den, num;
};
Halving halving (double g, int order)
{
    Halving h{ std::vector<double> (static_cast<size_t> (order) + 1, 0.0),
               std::vector<double> (static_cast<size_t> (order) + 1, 0.0) };
    h.den[0] = 1.0;
    h.den[1] = 3.0 / 65536.0;
    h.num[0] = 2.0 * g;
    h.num[1] = 2.0 * g / 65536.0;
    return h;
}

template <typename F>
std::vector<double> run (F& filter, const std::vector<double>& input)
{
    std::vector<double> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = filter.process (input[i]);
    return output;
}

std::vector<double> impulse (size_t n)
{
    std::vector<double> x (n, 0.0);
    x[0] = 1.0;
    return x;
}

template <typename F>
void setRandomCoefficients (F& filter, std::uint32_t seed)
{
    const auto analog = AnalogFunction::random (F::order, seed, 200.0, 8000.0);
    ASSERT_TRUE (filter.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data()));
}

template <typename F>
std::vector<double> digitalNumerator (const F& filter)
{
    return std::vector<double> (filter.getDigitalNumerator(), filter.getDigitalNumerator() + F::order + 1);
}

template <typename F>
std::vector<double> digitalDenominator (const F& filter)
{
    return std::vector<double> (filter.getDigitalDenominator(), filter.getDigitalDenominator() + F::order + 1);
}

//==============================================================================
// Behaviour every realisation and instance of both copies shares: TDFII of orders 2 and 4 in both, DFI in the
// circuit library, and the DSP module's parametric tone stage.
template <typename Library, typename FilterType>
struct FilterCase
{
    using Filter = FilterType;
};
struct LibTDFII2 : FilterCase<VantorLibTwin, VantorLibTwin::IIRFilter<2>>
{
    static std::string name() { return "VantorLib_TDFII2"; }
};
struct LibDFI2 : FilterCase<VantorLibTwin, VantorLibTwin::IIRFilter<2, VantorLib::DFI>>
{
    static std::string name() { return "VantorLib_DFI2"; }
};
struct LibTDFII4 : FilterCase<VantorLibTwin, VantorLibTwin::IIRFilter<4>>
{
    static std::string name() { return "VantorLib_TDFII4"; }
};
struct DspTDFII2 : FilterCase<VantorTwin, VantorTwin::IIRFilter<2>>
{
    static std::string name() { return "Vantor_TDFII2"; }
};
struct DspTDFII4 : FilterCase<VantorTwin, VantorTwin::IIRFilter<4>>
{
    static std::string name() { return "Vantor_TDFII4"; }
};
struct DspTone : FilterCase<VantorTwin, VantorTwin::ParametricIIRFilter<2, 2>>
{
    static std::string name() { return "Vantor_Tone"; }
};

template <typename Case>
class IIRFilterForms : public ::testing::Test
{
};
using Forms = ::testing::Types<LibTDFII2, LibDFI2, LibTDFII4, DspTDFII2, DspTDFII4, DspTone>;
TYPED_TEST_SUITE (IIRFilterForms, Forms, tessivar::test::TwinNames);

TYPED_TEST (IIRFilterForms, NewFilterOutputsZerosUntilItsCoefficientsAreSet)
{
    using F = typename TypeParam::Filter;
    F filter (48000.0f);
    EXPECT_EQ (run (filter, { 1.0, 0.5, -1.0 }), std::vector<double> (3, 0.0));
    for (int i = 0; i <= F::order; ++i)
        EXPECT_EQ (filter.getDigitalNumerator()[i], 0.0);

    F fresh (48000.0f);
    setRandomCoefficients (fresh, 1);
    EXPECT_EQ (fresh.process (1.0), fresh.getDigitalNumerator()[0]);
}

TYPED_TEST (IIRFilterForms, HalvingRecursionAndReset)
{
    using F = typename TypeParam::Filter;
    F filter (halvingRate);
    const auto h = halving (1.0, F::order);
    ASSERT_TRUE (filter.setAnalogCoefficients (h.den.data(), h.num.data()));
    EXPECT_EQ (filter.getDigitalDenominator()[1], -0.5);
    EXPECT_EQ (run (filter, impulse (5)), (std::vector<double>{ 1.0, 0.5, 0.25, 0.125, 0.0625 }));

    filter.resetMemory();
    EXPECT_EQ (filter.process (3.0), 3.0); // b0 x from the zero state
}

// A coefficient change keeps the state: the recursion goes on from it with the new coefficients.
TYPED_TEST (IIRFilterForms, CoefficientChangeKeepsTheState)
{
    using F = typename TypeParam::Filter;
    F filter (halvingRate);
    const auto unit = halving (1.0, F::order);
    const auto doubled = halving (2.0, F::order);
    ASSERT_TRUE (filter.setAnalogCoefficients (unit.den.data(), unit.num.data()));
    EXPECT_EQ (filter.process (1.0), 1.0);

    ASSERT_TRUE (filter.setAnalogCoefficients (doubled.den.data(), doubled.num.data()));
    EXPECT_EQ (filter.getDigitalNumerator()[0], 2.0);
    EXPECT_EQ (run (filter, { 0.0, 0.0, 1.0 }), (std::vector<double>{ 0.5, 0.25, 2.125 }));

    // Four samples of the unit recursion, then the doubled one carries on from their state.
    F other (halvingRate);
    ASSERT_TRUE (other.setAnalogCoefficients (unit.den.data(), unit.num.data()));
    EXPECT_EQ (run (other, impulse (4)), (std::vector<double>{ 1.0, 0.5, 0.25, 0.125 }));
    ASSERT_TRUE (other.setAnalogCoefficients (doubled.den.data(), doubled.num.data()));
    EXPECT_EQ (run (other, { 0.0, 1.0 }), (std::vector<double>{ 0.0625, 2.03125 }));
    other.resetMemory();
    EXPECT_EQ (other.process (1.0), 2.0);
}

// NaN input poisons the state until a memory reset.
TYPED_TEST (IIRFilterForms, NaNSamplesPropagateUntilReset)
{
    typename TypeParam::Filter filter (48000.0f);
    setRandomCoefficients (filter, 2);
    EXPECT_TRUE (std::isnan (filter.process (nan)));
    for (const double y : run (filter, std::vector<double> (10, 0.0)))
        EXPECT_TRUE (std::isnan (y));

    filter.resetMemory();
    for (const double y : run (filter, impulse (10)))
        EXPECT_TRUE (std::isfinite (y));
}

TYPED_TEST (IIRFilterForms, BlockProcessingInPlaceEqualsSeparateBuffers)
{
    using F = typename TypeParam::Filter;
    F perSample (48000.0f), separate (48000.0f), inPlace (48000.0f);
    setRandomCoefficients (perSample, 3);
    setRandomCoefficients (separate, 3);
    setRandomCoefficients (inPlace, 3);

    std::vector<double> input (300);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.05 * static_cast<double> (i * i % 97));
    const auto expected = run (perSample, input);

    std::vector<double> output (input.size()), buffer (input);
    size_t position = 0;
    for (const int size : { 1, 17, 0, 64, 218 })
    {
        separate.process (input.data() + position, output.data() + position, size);
        inPlace.process (buffer.data() + position, buffer.data() + position, size);
        position += static_cast<size_t> (size);
    }
    ASSERT_EQ (position, input.size());
    EXPECT_EQ (output, expected);
    EXPECT_EQ (buffer, expected);

    separate.process (input.data(), output.data(), -5); // nothing
    EXPECT_EQ (output, expected);
}

TYPED_TEST (IIRFilterForms, ImpulseResponseLeavesTheFilterAsItWas)
{
    using F = typename TypeParam::Filter;
    F filter (44100.0f), twin (44100.0f), fresh (44100.0f), moved (96000.0f);
    for (F* f : { &filter, &twin, &fresh, &moved })
        setRandomCoefficients (*f, 4);
    run (filter, { 0.3, -0.2, 0.9 });
    run (twin, { 0.3, -0.2, 0.9 });

    std::vector<double> same (64), foreign (64);
    {
        tessivar::test::AllocationScope scope;
        filter.getDigitalImpulseResponse (same.data(), 64, 44100.0f);
        filter.getDigitalImpulseResponse (foreign.data(), 64, 96000.0f);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (same, run (fresh, impulse (64)));
    EXPECT_EQ (foreign, run (moved, impulse (64)));

    EXPECT_EQ (digitalDenominator (filter), digitalDenominator (twin));
    EXPECT_EQ (run (filter, impulse (32)), run (twin, impulse (32))); // state untouched
}

TYPED_TEST (IIRFilterForms, ProcessingAllocatesNothing)
{
    using F = typename TypeParam::Filter;
    F filter (48000.0f);
    setRandomCoefficients (filter, 5);
    std::vector<double> buffer (512, 0.25), separate (512);
    const auto analog = AnalogFunction::random (F::order, 6);

    tessivar::test::AllocationScope scope;
    filter.process (buffer.data(), buffer.data(), 512);
    filter.process (buffer.data(), separate.data(), 512);
    filter.process (0.5);
    filter.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data());
    filter.setSampleRate (96000.0f);
    filter.resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

//==============================================================================
// Records every notification in one log shared by several listeners, to check their order.
template <typename Library>
struct RecordingListener : Library::template BaseIIRFilter<double>::CoefficentsChangeListener
{
    using Base = typename Library::template BaseIIRFilter<double>;
    struct Call
    {
        int listener;
        const Base* filter;
        const double *analogDenominator, *analogNumerator, *digitalDenominator, *digitalNumerator;
        int order;
    };

    RecordingListener (int id, std::vector<Call>& log) : id (id), log (log) {}

    void onCoefficientsChange (const Base* filter, const double* aDen, const double* aNum, const double* dDen,
                               const double* dNum, int order) override
    {
        log.push_back ({ id, filter, aDen, aNum, dDen, dNum, order });
    }

    int id;
    std::vector<Call>& log;
};

template <typename Library>
class IIRFilterTwins : public ::testing::Test
{
};
TYPED_TEST_SUITE (IIRFilterTwins, tessivar::test::TwinLibraries, tessivar::test::TwinNames);

TYPED_TEST (IIRFilterTwins, SampleRateChangeRetransformsAndNotifiesEachListenerOnce)
{
    using Filter = typename TypeParam::template IIRFilter<4>;
    using Listener = RecordingListener<TypeParam>;
    Filter filter (44100.0f);
    std::vector<typename Listener::Call> log;
    Listener first (1, log), second (2, log);
    auto& listeners = filter.getCoefficientsChangeListeners();
    listeners.add (&first);
    listeners.add (nullptr); // an empty slot is skipped
    listeners.add (&second);

    const auto analog = AnalogFunction::random (4, 7);
    ASSERT_TRUE (filter.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data()));
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log[0].listener, 1);
    EXPECT_EQ (log[1].listener, 2);
    EXPECT_EQ (log[0].filter, &filter);
    EXPECT_EQ (log[0].order, 4);
    EXPECT_EQ (log[0].analogDenominator, filter.getAnalogDenominator());
    EXPECT_EQ (log[0].analogNumerator, filter.getAnalogNumerator());
    EXPECT_EQ (log[0].digitalDenominator, filter.getDigitalDenominator());
    EXPECT_EQ (log[0].digitalNumerator, filter.getDigitalNumerator());

    // The same rate: nothing happens.
    const auto before = digitalNumerator (filter);
    log.clear();
    filter.setSampleRate (44100.0f);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (digitalNumerator (filter), before);

    // A new rate: the same analog coefficients transformed at it, each listener told once, in list order; the
    // filter then equals one made at that rate.
    filter.setSampleRate (96000.0f);
    EXPECT_EQ (filter.getSampleRate(), 96000.0f);
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log[0].listener, 1);
    EXPECT_EQ (log[1].listener, 2);
    double den[5], num[5];
    ASSERT_TRUE (TypeParam::transform (96000.0f, analog.denominator.data(), analog.numerator.data(), den, num, 4));
    for (int i = 0; i <= 4; ++i)
    {
        EXPECT_EQ (filter.getAnalogDenominator()[i], analog.denominator[i]);
        EXPECT_EQ (filter.getDigitalDenominator()[i], den[i]);
        EXPECT_EQ (filter.getDigitalNumerator()[i], num[i]);
    }
    Filter moved (96000.0f);
    ASSERT_TRUE (moved.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data()));
    EXPECT_EQ (digitalNumerator (filter), digitalNumerator (moved));

    listeners.removeAllOccurences (&first);
    log.clear();
    filter.setSampleRate (48000.0f);
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].listener, 2);
}

// Coefficients whose image is not finite are refused: the filter keeps working with what it had.
TYPED_TEST (IIRFilterTwins, RefusedTransformKeepsTheCoefficientsAndNotifiesNobody)
{
    using Listener = RecordingListener<TypeParam>;
    typename TypeParam::template IIRFilter<2> filter (48000.0f);
    std::vector<typename Listener::Call> log;
    Listener listener (1, log);
    filter.getCoefficientsChangeListeners().add (&listener);

    const auto analog = AnalogFunction::random (2, 8);
    ASSERT_TRUE (filter.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data()));
    const auto before = digitalDenominator (filter);
    log.clear();

    const double K = 96000.0;
    const std::vector<std::vector<double>> badDenominators{ { K, -1.0, 0.0 }, { 0.0, 0.0, 0.0 }, { 1.0, nan, 0.0 } };
    for (const auto& den : badDenominators)
    {
        EXPECT_FALSE (filter.setAnalogCoefficients (den.data(), analog.numerator.data()));
        EXPECT_EQ (digitalDenominator (filter), before);
    }
    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (std::isfinite (filter.process (1.0)));
}

//==============================================================================
// A stage whose coefficient function is a first-order low-pass with its corner set by knob 0, recording the calls.
template <typename Library>
struct TestStage : Library::template ParametricIIRFilter<2, 2>
{
    using Base = typename Library::template ParametricIIRFilter<2, 2>;

    explicit TestStage (float rate) : Base (rate) { onParameterValueChange(); }

    void onParameterValueChange() override
    {
        ++coefficientCalls;
        knobsSeen.push_back ({ this->getParameter (0), this->getParameter (1) });
        this->analogDenominator[0] = 1.0;
        this->analogDenominator[1] = 1.0 / (2.0 * 3.14159 * (100.0 + 10000.0 * this->getParameter (0)));
        this->analogNumerator[0] = 1.0;
        this->updateCoefficients();
    }

    void onParameterValueChange (int index, float value) override
    {
        hookCalls.push_back ({ index, value, this->getParameter (index) });
    }

    struct Hook
    {
        int index;
        float value, knobBefore;
    };
    int coefficientCalls = 0;
    std::vector<std::vector<float>> knobsSeen;
    std::vector<Hook> hookCalls;
};

template <typename Library>
class ParametricIIRFilterTwins : public ::testing::Test
{
};
TYPED_TEST_SUITE (ParametricIIRFilterTwins, tessivar::test::TwinLibraries, tessivar::test::TwinNames);

TYPED_TEST (ParametricIIRFilterTwins, KnobsStartAtOneHalf)
{
    typename TypeParam::template ParametricIIRFilter<TypeParam::largestInstanceOrder, 6> filter (48000.0f);
    EXPECT_EQ (filter.getNumParameters(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (filter.getParameter (i), 0.5f);
    filter.onParameterValueChange(); // does nothing in the base
    EXPECT_EQ (filter.getDigitalNumerator()[0], 0.0);

    const typename TypeParam::template ParametricIIRFilter<2, 2> tone (48000.0f);
    EXPECT_EQ (tone.getNumParameters(), 2);
    EXPECT_EQ (tone.getParameter (0), 0.5f);
    EXPECT_EQ (tone.getParameter (1), 0.5f);
}

TYPED_TEST (ParametricIIRFilterTwins, SetParameterCallsTheHookBeforeStoring)
{
    TestStage<TypeParam> stage (48000.0f);
    ASSERT_EQ (stage.coefficientCalls, 1);
    const double b0 = stage.getDigitalNumerator()[0];

    stage.setParameter (0, 0.9f, false);
    EXPECT_EQ (stage.getParameter (0), 0.9f);
    EXPECT_EQ (stage.coefficientCalls, 1);
    EXPECT_TRUE (stage.hookCalls.empty());
    EXPECT_EQ (stage.getDigitalNumerator()[0], b0);

    // The hook sees the old value, the coefficient function the new one.
    stage.setParameter (1, 0.2f, true);
    ASSERT_EQ (stage.hookCalls.size(), 1u);
    EXPECT_EQ (stage.hookCalls[0].index, 1);
    EXPECT_EQ (stage.hookCalls[0].value, 0.2f);
    EXPECT_EQ (stage.hookCalls[0].knobBefore, 0.5f);
    EXPECT_EQ (stage.getParameter (1), 0.2f);
    EXPECT_EQ (stage.coefficientCalls, 2);
    EXPECT_EQ (stage.knobsSeen.back(), (std::vector<float>{ 0.9f, 0.2f }));
    EXPECT_NE (stage.getDigitalNumerator()[0], b0);

    stage.setParameter (1, 0.25f, false);
    stage.setParameter (1, 0.75f, true);
    ASSERT_EQ (stage.hookCalls.size(), 2u);
    EXPECT_EQ (stage.hookCalls[1].knobBefore, 0.25f);
    EXPECT_EQ (stage.hookCalls[1].value, 0.75f);
    EXPECT_EQ (stage.knobsSeen.back()[1], 0.75f);
}

// A rate change re-transforms the analog coefficients held; it does not run the stage's coefficient function.
TYPED_TEST (ParametricIIRFilterTwins, SampleRateChangeDoesNotRecomputeTheAnalogCoefficients)
{
    TestStage<TypeParam> stage (48000.0f);
    const double b0 = stage.getDigitalNumerator()[0];
    stage.setSampleRate (96000.0f);
    EXPECT_EQ (stage.coefficientCalls, 1);
    EXPECT_NE (stage.getDigitalNumerator()[0], b0);

    tessivar::test::AllocationScope scope;
    stage.setParameter (0, 0.1f, false);
    stage.process (1.0);
    stage.setSampleRate (44100.0f);
    EXPECT_EQ (scope.count(), 0u);
}

//==============================================================================
// The circuit library's instance table: each filter transforms with the capacity of its order (16 for orders 7, 8
// and 10) and starts its knobs at one half.
template <typename F>
void expectInstance (int order, int knobs)
{
    F filter (48000.0f);
    EXPECT_EQ (F::order, order);
    const auto analog = AnalogFunction::random (order, 40 + static_cast<std::uint32_t> (order));
    ASSERT_TRUE (filter.setAnalogCoefficients (analog.denominator.data(), analog.numerator.data()));
    std::vector<double> den (17, 7.0), num (17, 7.0);
    ASSERT_TRUE (VantorLibTwin::transform (48000.0f, analog.denominator.data(), analog.numerator.data(), den.data(),
                                           num.data(), order));
    for (int i = 0; i <= order; ++i)
    {
        EXPECT_EQ (filter.getDigitalDenominator()[i], den[i]) << order;
        EXPECT_EQ (filter.getDigitalNumerator()[i], num[i]) << order;
    }
    if constexpr (requires { F::numParameters; })
    {
        EXPECT_EQ (F::numParameters, knobs);
        for (int i = 0; i < knobs; ++i)
            EXPECT_EQ (filter.getParameter (i), 0.5f);
    }
    else
    {
        EXPECT_EQ (knobs, 0);
    }
}

template <int N, template <typename> class Form = VantorLib::TDFII>
using Filter = VantorLibTwin::IIRFilter<N, Form>;
template <int N, int P, template <typename> class Form = VantorLib::TDFII>
using Parametric = VantorLibTwin::ParametricIIRFilter<N, P, Form>;
using VantorLib::DFI;

TEST (VantorLibIIRFilter, InstanceTable)
{
    expectInstance<Filter<2>> (2, 0);
    expectInstance<Filter<3>> (3, 0);
    expectInstance<Filter<4>> (4, 0);
    expectInstance<Filter<5>> (5, 0);
    expectInstance<Filter<2, DFI>> (2, 0);
    expectInstance<Parametric<2, 1>> (2, 1);
    expectInstance<Parametric<2, 1, DFI>> (2, 1);
    expectInstance<Parametric<3, 1>> (3, 1);
    expectInstance<Parametric<3, 2>> (3, 2);
    expectInstance<Parametric<4, 1>> (4, 1);
    expectInstance<Parametric<4, 2>> (4, 2);
    expectInstance<Parametric<4, 5>> (4, 5);
    expectInstance<Parametric<4, 7>> (4, 7);
    expectInstance<Parametric<5, 2>> (5, 2);
    expectInstance<Parametric<5, 3>> (5, 3);
    expectInstance<Parametric<5, 4>> (5, 4);
    expectInstance<Parametric<5, 5>> (5, 5);
    expectInstance<Parametric<6, 1>> (6, 1);
    expectInstance<Parametric<6, 2>> (6, 2);
    expectInstance<Parametric<6, 3>> (6, 3);
    expectInstance<Parametric<6, 4>> (6, 4);
    expectInstance<Parametric<6, 5>> (6, 5);
    expectInstance<Parametric<7, 2>> (7, 2);
    expectInstance<Parametric<8, 1>> (8, 1);
    expectInstance<Parametric<10, 6>> (10, 6);
}

} // namespace

} // namespace IIRFilterTestFile
