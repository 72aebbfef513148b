// The filter factorizer's refactorization: change detection, the state hand-over between cascades, and the refusal
// of functions that cannot be installed.

#include "FilterFactorizerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilterFactorizerRefactorizationTestFile
{

using namespace factorizer_test;

namespace
{
template <int N>
std::vector<Section*> activeHalf (Wrapper<N>& w)
{
    return { Access::cascades (w), Access::cascades (w) + w.getActiveCount() };
}

/** Both memories of a section (entries 1 and 2). */
std::vector<double> memoryOf (const Section& s)
{
    return { s.inputMemory[1], s.inputMemory[2], s.outputMemory[1], s.outputMemory[2] };
}
} // namespace

//======================================================================================================================
// Change detection.
TEST (VantorLibFilterFactorizerRefactorization, RootMovementOfThresholdOrMoreStartsACrossfade)
{
    // Zeros -1000, -2000 and poles -5000, -9000; the quadratic's closed form finds these and the moved roots below
    // exactly.
    using W = Wrapper<3>;
    const auto zeros = fromRoots ({ -1000.0, -2000.0 }), poles = fromRoots ({ -5000.0, -9000.0 });
    struct Case
    {
        const char* name;
        std::vector<double> numerator, denominator;
        W::CrossfadePolicy policy;
        int movedEntry;
        double movedMagnitude;
        bool crossfade;
    };
    const auto linear = W::CrossfadePolicy::LinearCrossfade;
    const Case cases[] = {
        { "a zero moved by exactly 1000", fromRoots ({ -1000.0, -3000.0 }), poles, linear, 1, 3000.0, true },
        { "a zero moved by 999.5", fromRoots ({ -1000.0, -2999.5 }), poles, linear, 1, 2999.5, false },
        { "a pole moved by exactly 1000", zeros, fromRoots ({ -5000.0, -10000.0 }), linear, 4, 10000.0, true },
        { "a pole moved by 999.5", zeros, fromRoots ({ -5000.0, -9999.5 }), linear, 4, 9999.5, false },
        { "no crossfade policy", zeros, fromRoots ({ -5000.0, -90000.0 }), W::CrossfadePolicy::NoCrossfade, 4, 90000.0,
          false },
        { "policy value 3 acts as linear", fromRoots ({ -1000.0, -3000.0 }), poles, static_cast<W::CrossfadePolicy> (3),
          1, 3000.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto w = makeWrapper<3> (zeros, poles, 48000.0f, { .crossfade = c.policy });
        ASSERT_EQ (std::vector<double> (Access::rootMagnitudes (*w), Access::rootMagnitudes (*w) + 6),
                   (std::vector<double>{ 1000, 2000, 0, 5000, 9000, 0 }));
        runSamples (*w, noise (50, 1));
        const auto old = activeHalf (*w);

        publish (*w, c.numerator, c.denominator);
        Access::takeUp (*w);
        EXPECT_EQ (w->isCrossfading(), c.crossfade);
        EXPECT_EQ (Access::rootMagnitudes (*w)[c.movedEntry], c.movedMagnitude);
        EXPECT_EQ (Access::rootMagnitudes (*w)[5], 0.0); // above the degree: neither compared nor written
        EXPECT_FALSE (w->hasPendingCoefficients());

        // The new cascade is active either way; without a crossfade it took the old sections' state (same shapes).
        ASSERT_EQ (w->getActiveCount(), 2);
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_NE (w->getActiveSection (s), old[static_cast<size_t> (s)]);
            EXPECT_EQ (Access::cascades (*w)[3 + s], old[static_cast<size_t> (s)]);
            EXPECT_EQ (memoryOf (*w->getActiveSection (s)), memoryOf (*old[static_cast<size_t> (s)]));
        }
    }
}

TEST (VantorLibFilterFactorizerRefactorization, KeepMemoryStartsTheNewCascadeAtZeroState)
{
    using W = Wrapper<3>;
    auto w = makeWrapper<3> ({ 1.0 }, fromRoots ({ -1000.0, -2000.0 }), 48000.0f,
                             { .memory = W::FilterMemoryResetPolicy::KeepMemory });
    runSamples (*w, noise (50, 2));
    ASSERT_FALSE (atZeroState (Access::cascades (*w), 2));
    publish (*w, { 1.0 }, fromRoots ({ -1000.0, -2100.0 }));
    Access::takeUp (*w);
    EXPECT_FALSE (w->isCrossfading());
    EXPECT_TRUE (atZeroState (Access::cascades (*w), w->getActiveCount()));
    EXPECT_FALSE (atZeroState (Access::cascades (*w) + 3, 2)); // the old cascade keeps its state
}

TEST (VantorLibFilterFactorizerRefactorization, NumeratorDegreeDropForcesACrossfade)
{
    // Zeros -100, -200, -300 become -100, -200: no root magnitude moves by 1000, but entry 2 of the pairing table
    // loses its pole.
    const auto denominator = fromRoots ({ -1000.0, -3000.0, -9000.0 });
    auto w = makeWrapper<3> (fromRoots ({ -100.0, -200.0, -300.0 }), denominator);
    ASSERT_NE (w->getRootAssociation()[2], -1);
    publish (*w, fromRoots ({ -100.0, -200.0 }, 300.0), denominator);
    Access::takeUp (*w);
    EXPECT_EQ (w->getRootAssociation()[2], -1);
    EXPECT_NE (Access::previousRootAssociation (*w)[2], -1);
    EXPECT_TRUE (w->isCrossfading());
}

TEST (VantorLibFilterFactorizerRefactorization, OldCascadeWithoutSectionsHandsNothingOver)
{
    // Gain only ({2} over {4}), then a function with sections: they start from zero state.
    auto w = makeWrapper<4> ({ 2.0 }, { 4.0 });
    runSamples (*w, noise (20, 3));
    publish (*w, { 1.0 }, fromRoots ({ -100.0, -300.0 }));
    Access::takeUp (*w);
    ASSERT_EQ (w->getActiveCount(), 2);
    EXPECT_TRUE (atZeroState (Access::cascades (*w), 2));
}

TEST (VantorLibFilterFactorizerRefactorization, ConstantDenominatorLeavesTheGainSectionAlone)
{
    // Denominator {4, 0, ...} and numerator {2, 5, 0, ...}: no section, the s term dropped, 0.5 in the gain section.
    auto w = makeWrapper<4> ({ 1.0 }, fromRoots ({ -100.0, -300.0 }));
    const auto old = activeHalf (*w);
    publish (*w, { 2.0, 5.0 }, { 4.0 });
    Access::takeUp (*w);
    EXPECT_EQ (w->getActiveCount(), 0);
    EXPECT_EQ (w->getActiveSection (0), &Access::gainSection (*w));
    EXPECT_EQ (Access::gainSection (*w).digitalNumerator[0], 0.5);
    EXPECT_EQ (Access::fadingCount (*w), 2);
    EXPECT_EQ (Access::cascades (*w)[4], old[0]);
    EXPECT_FALSE (w->isCrossfading());
    EXPECT_EQ (w->process (3.0), 1.5);
}

//======================================================================================================================
// The state hand-over, on concrete sections.
namespace
{
using HandOver = VantorLib::CascadeStateHandOver<double, 4>;

std::unique_ptr<Section> firstOrder (double b0, double b1, double a1)
{
    auto s = std::make_unique<VantorLib::TBilinearFilterExtended<double>>();
    s->digitalNumerator[0] = b0;
    s->digitalNumerator[1] = b1;
    s->digitalDenominator[0] = 1.0;
    s->digitalDenominator[1] = a1;
    return s;
}

/** The second-order section of the two first-order ones in cascade (the product of their polynomials). */
std::unique_ptr<Section> product (const Section& a, const Section& b)
{
    auto s = std::make_unique<VantorLib::TBiquadraticFilter<double>>();
    const double* na = a.digitalNumerator;
    const double* nb = b.digitalNumerator;
    const double* da = a.digitalDenominator;
    const double* db = b.digitalDenominator;
    s->digitalNumerator[0] = na[0] * nb[0];
    s->digitalNumerator[1] = na[0] * nb[1] + na[1] * nb[0];
    s->digitalNumerator[2] = na[1] * nb[1];
    s->digitalDenominator[0] = 1.0;
    s->digitalDenominator[1] = da[1] + db[1];
    s->digitalDenominator[2] = da[1] * db[1];
    return s;
}

std::unique_ptr<Section> copyOf (const Section& from)
{
    auto to = from.order == 2
                  ? std::unique_ptr<Section> (std::make_unique<VantorLib::TBiquadraticFilter<double>>())
                  : std::unique_ptr<Section> (std::make_unique<VantorLib::TBilinearFilterExtended<double>>());
    for (int k = 0; k <= from.order; ++k)
    {
        to->digitalNumerator[k] = from.digitalNumerator[k];
        to->digitalDenominator[k] = from.digitalDenominator[k];
    }
    return to;
}

std::vector<double> runSections (const std::vector<Section*>& cascade, const std::vector<double>& input)
{
    std::vector<double> output;
    for (double x : input)
    {
        for (auto* s : cascade)
            x = s->process (x);
        output.push_back (x);
    }
    return output;
}

/** Whether the two signals agree to 1e-12 of the larger's peak. */
::testing::AssertionResult continues (const std::vector<double>& a, const std::vector<double>& b)
{
    double peak = 0, worst = 0;
    for (size_t k = 0; k < a.size(); ++k)
    {
        peak = std::max ({ peak, std::abs (a[k]), std::abs (b[k]) });
        worst = std::max (worst, std::abs (a[k] - b[k]));
    }
    if (worst <= 1e-12 * peak)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "difference " << worst << " at peak " << peak;
}

/** The split identities: w1 = b0A x1 + b1A x2 - a1A w2 and y1 = b0B w1 + b1B w2 - a1B y2. */
void expectSplitIdentities (const Section& a, const Section& b, const Section& s)
{
    const double x1 = s.inputMemory[1], x2 = s.inputMemory[2], y1 = s.outputMemory[1], y2 = s.outputMemory[2];
    const double w1 = a.outputMemory[1], w2 = a.outputMemory[2];
    EXPECT_EQ (coefficients (a.inputMemory + 1, 1), (std::vector<double>{ x1, x2 }));
    EXPECT_EQ (coefficients (b.inputMemory + 1, 1), (std::vector<double>{ w1, w2 }));
    EXPECT_EQ (coefficients (b.outputMemory + 1, 1), (std::vector<double>{ y1, y2 }));
    const double left = a.digitalNumerator[0] * x1 + a.digitalNumerator[1] * x2 - a.digitalDenominator[1] * w2;
    const double right = b.digitalNumerator[0] * w1 + b.digitalNumerator[1] * w2 - b.digitalDenominator[1] * y2;
    EXPECT_NEAR (left, w1, 1e-12 * std::max (1.0, std::abs (w1)));
    EXPECT_NEAR (right, y1, 1e-12 * std::max (1.0, std::abs (y1)));
}
} // namespace

TEST (VantorLibFilterFactorizerRefactorization, HandOverMergesAndSplits)
{
    const auto before = noise (64, 4), after = noise (200, 5);

    // Old F1, F2, S; new Q = F1 F2, A, B with A B = S: Q takes F1's inputs and F2's outputs, S splits over A, B.
    {
        auto f1 = firstOrder (0.5, 0.2, -0.6), f2 = firstOrder (0.8, -0.3, 0.3);
        auto a = firstOrder (0.9, 0.4, -0.5), b = firstOrder (0.7, 0.1, 0.2);
        auto s = product (*a, *b), q = product (*f1, *f2);
        std::vector<Section*> old{ f1.get(), f2.get(), s.get() };
        runSections (old, before);
        std::vector<Section*> next{ q.get(), a.get(), b.get() };
        HandOver::handOver (old.data(), 3, next.data(), 3);

        EXPECT_EQ (next, (std::vector<Section*>{ q.get(), a.get(), b.get() }));
        EXPECT_EQ (coefficients (q->inputMemory + 1, 1), coefficients (f1->inputMemory + 1, 1));
        EXPECT_EQ (coefficients (q->outputMemory + 1, 1), coefficients (f2->outputMemory + 1, 1));
        expectSplitIdentities (*a, *b, *s);
        EXPECT_TRUE (continues (runSections (old, after), runSections (next, after)));
    }
    // Old S; new A, Q, B: S splits over A and B, B moves to place 1, so the cascade runs A, B, Q with Q at zero
    // state.
    {
        auto a = firstOrder (0.6, -0.2, -0.7), b = firstOrder (1.2, 0.5, 0.4);
        auto s = product (*a, *b), q = product (*firstOrder (1, 0.5, 0.1), *firstOrder (1, -0.5, -0.1));
        std::vector<Section*> old{ s.get() };
        runSections (old, before);
        std::vector<Section*> next{ a.get(), q.get(), b.get() };
        HandOver::handOver (old.data(), 1, next.data(), 3);

        EXPECT_EQ (next, (std::vector<Section*>{ a.get(), b.get(), q.get() }));
        EXPECT_EQ (memoryOf (*q), std::vector<double> (4, 0.0));
        expectSplitIdentities (*a, *b, *s);
        EXPECT_TRUE (continues (runSections (old, after), runSections ({ a.get(), b.get() }, after)));
    }
    // Old F, S; new Q, A (Q like S, A like F): Q takes S's state, the two change places, A takes F's state; the
    // cascade runs A, Q and continues the old one exactly.
    {
        auto f = firstOrder (0.5, 0.25, -0.4);
        auto s = product (*firstOrder (1, 0.3, -0.8), *firstOrder (0.5, 0.2, 0.6));
        auto q = copyOf (*s), a = copyOf (*f);
        std::vector<Section*> old{ f.get(), s.get() };
        runSections (old, before);
        std::vector<Section*> next{ q.get(), a.get() };
        HandOver::handOver (old.data(), 2, next.data(), 2);

        EXPECT_EQ (next, (std::vector<Section*>{ a.get(), q.get() }));
        EXPECT_EQ (memoryOf (*a), memoryOf (*f));
        EXPECT_EQ (memoryOf (*q), memoryOf (*s));
        EXPECT_EQ (runSections (old, after), runSections (next, after));
    }
    // An empty old cascade hands nothing over.
    {
        auto a = firstOrder (1, 0, 0.5);
        a->inputMemory[1] = 7.0;
        std::vector<Section*> next{ a.get() };
        HandOver::handOver (nullptr, 0, next.data(), 1);
        EXPECT_EQ (a->inputMemory[1], 7.0);
    }
}

TEST (VantorLibFilterFactorizerRefactorization, SplitWithoutSolutionLeavesZeroState)
{
    // B's zero at 0.5 cancels A's pole at 0.5: D = a1A b0B - b1B = 0.
    auto a = firstOrder (1.0, 0.3, -0.5), b = firstOrder (1.0, -0.5, 0.2);
    auto s = product (*firstOrder (1, 0.3, -0.8), *firstOrder (0.5, 0.2, 0.6));
    std::vector<Section*> old{ s.get() };
    runSections (old, noise (32, 6));
    for (auto* section : { a.get(), b.get() })
        for (int k = 0; k <= 2; ++k)
            section->inputMemory[k] = section->outputMemory[k] = 9.0;

    std::vector<Section*> next{ a.get(), b.get() };
    HandOver::handOver (old.data(), 1, next.data(), 2);
    EXPECT_EQ (memoryOf (*a), std::vector<double> (4, 0.0));
    EXPECT_EQ (memoryOf (*b), std::vector<double> (4, 0.0));

    // A state that is not finite cannot be split either.
    auto c = firstOrder (1.0, 0.3, -0.5), d = firstOrder (1.0, 0.2, 0.2);
    s->outputMemory[1] = notANumber;
    std::vector<Section*> other{ c.get(), d.get() };
    HandOver::handOver (old.data(), 1, other.data(), 2);
    EXPECT_EQ (memoryOf (*c), std::vector<double> (4, 0.0));
    EXPECT_EQ (memoryOf (*d), std::vector<double> (4, 0.0));
}

//======================================================================================================================
// Refused functions keep the running cascade.
TEST (VantorLibFilterFactorizerRefactorization, RefusedFunctionsKeepTheRunningCascade)
{
    const auto numerator = fromRoots ({ -150.0, { -400, 900 }, { -400, -900 } }, 2.0);
    const auto denominator = fromRoots ({ -300.0, { -800, 2000 }, { -800, -2000 }, -9000.0 });
    struct Case
    {
        const char* name;
        std::vector<double> numerator, denominator;
    };
    const std::vector<Case> cases = {
        { "NaN in the numerator", { 1, notANumber }, denominator },
        { "infinite denominator term", numerator, { 1, 2, infinity } },
        { "NaN constant term", { notANumber }, denominator },
        { "numerator of higher degree", { 3, 1, 1, 1 }, { 2e6, 1 } },
        { "pole at zero, far from the old roots", { 5 }, fromRoots ({ 0.0, -50000.0, -90000.0 }) },
        { "all-zero denominator", { 5 }, {} },
    };
    const auto input = noise (400, 7);
    auto reference = makeWrapper<4> (numerator, denominator);
    const auto expected = runSamples (*reference, input);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto w = makeWrapper<4> (numerator, denominator);
        std::vector<double> output = runSamples (*w, { input.begin(), input.begin() + 100 });
        const auto sections = activeHalf (*w);
        const auto magnitudes = std::vector<double> (Access::rootMagnitudes (*w), Access::rootMagnitudes (*w) + 8);
        const auto table = std::vector<int> (w->getRootAssociation(), w->getRootAssociation() + 4);
        const auto previous =
            std::vector<int> (Access::previousRootAssociation (*w), Access::previousRootAssociation (*w) + 4);

        publish (*w, c.numerator, c.denominator);
        for (size_t k = 100; k < input.size(); ++k)
            output.push_back (w->process (input[k]));

        EXPECT_EQ (output, expected); // the old cascade ran on undisturbed
        EXPECT_FALSE (w->hasPendingCoefficients());
        EXPECT_FALSE (w->isCrossfading());
        EXPECT_EQ (activeHalf (*w), sections);
        EXPECT_EQ (std::vector<double> (Access::rootMagnitudes (*w), Access::rootMagnitudes (*w) + 8), magnitudes);
        EXPECT_EQ (std::vector<int> (w->getRootAssociation(), w->getRootAssociation() + 4), table);
        EXPECT_EQ (std::vector<int> (Access::previousRootAssociation (*w), Access::previousRootAssociation (*w) + 4),
                   previous);

        // A sound publication afterwards is taken up as usual.
        publish (*w, numerator, fromRoots ({ -300.0, { -800, 2000 }, { -800, -2000 }, -20000.0 }));
        w->process (0.0);
        EXPECT_TRUE (w->isCrossfading());
    }
}

} // namespace FilterFactorizerRefactorizationTestFile
