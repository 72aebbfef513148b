// The unbypassed-cathode triode stages (plain and with load-to-grid feedback): silence, the output node, inputs far
// beyond the table, the one-point table of a zero supply, sweeps that never meet a repeated value, resets, NaN, rate
// changes and allocation. Their operating points, tables and per-sample step are checked against scipy by
// tests/probe/check_unbypassed_stage.py.

#include "VantorLib/stages/UnbypassedCathodeTriodeStage.h"
#include "VantorLib/stages/UnbypassedCathodeWithLoadToGridFeedbackTriodeStage.h"

#include "AllocationCounter.h"
#include "NoGridCurrentLaw.h"
#include "TriodeDeviceSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace UnbypassedCathodeTriodeStageTestFile
{

namespace
{
using namespace VantorLib;
namespace triodes = tessivar::test::triodes;
using tessivar::test::NoGridCurrent;
using Node = UnbypassedCathodeOutputNode;
using FeedbackStage = UnbypassedCathodeWithLoadToGridFeedbackTriodeStage;
using FeedbackComponents = UnbypassedCathodeWithLoadToGridFeedbackTriodeStageComponents;

// Used both as an input sample and as a sample rate that must be refused.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Every call builds a new stage from the same model and component row, so two calls with equal
// arguments give stages whose outputs can be compared bit for bit.
std::unique_ptr<UnbypassedCathodeTriodeStage> stage8 (double rate, Node node = Node::Plate)
{
    return std::make_unique<UnbypassedCathodeTriodeStage> (triodes::peavey5150IICompositeModel,
                                                           triodes::peavey5150IIStage8, node, rate);
}

std::unique_ptr<FeedbackStage> feedbackStage (double rate, Node node = Node::Plate)
{
    return std::make_unique<FeedbackStage> (triodes::peavey5150IICompositeModel, triodes::peavey5150IIFeedbackStage,
                                            node, rate);
}

// A byte comparison is stricter than ==: 0.0 and -0.0 count as different, while a NaN matches a
// NaN with the same bits. Padding bytes, if the struct has them, are compared too.
bool sameStatus (const TriodeStageStatus& a, const TriodeStageStatus& b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

/** Guitar-like test input: two decaying partials and some noise, volts. */
std::vector<double> testSignal (double rate, int n, double volts)
{
    const double twoPi = 6.283185307179586;
    // The fixed seed makes repeated calls with the same arguments return the same samples, so runs
    // can be compared exactly.
    std::mt19937_64 rng (32);
    std::normal_distribution<double> noise (0.0, 0.01);
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        // Only the partials scale with volts; the noise stays at 0.01 V deviation. The 330 Hz
        // partial is the third harmonic of 110 Hz, and the two together peak at about 0.99 times
        // volts before the decay, so 60.0 swings to nearly 60 V. At i = 0 both sines are zero and
        // the sample is noise alone.
        x[static_cast<size_t> (i)] =
            volts * std::exp (-3.0 * t) * (std::sin (twoPi * 110.0 * t) + 0.4 * std::sin (twoPi * 330.0 * t)) +
            noise (rng);
    }
    return x;
}

/** The two stages behind one interface for the tests that treat them alike. */
struct AnyStage
{
    // Exactly one of the two pointers is set. Each method tests plain and otherwise dereferences
    // feedback unchecked, so an AnyStage with neither set, such as one that was moved from, must
    // not be used.
    std::unique_ptr<UnbypassedCathodeTriodeStage> plain;
    std::unique_ptr<FeedbackStage> feedback;

    double process (double x) { return plain ? plain->process (x) : feedback->process (x); }
    void resetMemory() { plain ? plain->resetMemory() : feedback->resetMemory(); }
    void setSampleRate (double rate) { plain ? plain->setSampleRate (rate) : feedback->setSampleRate (rate); }
    // The three state accessors return references, so what they show changes as the stage runs. A
    // test that needs an earlier state has to copy it first.
    const TriodeStageStatus& status() const { return plain ? plain->getStatus() : feedback->getStatus(); }
    const TriodeStageStatus& idle() const { return plain ? plain->getIdleStatus() : feedback->getIdleStatus(); }
    const DCBlocker& blocker() const { return plain ? plain->getDCBlocker() : feedback->getDCBlocker(); }
    const char* name() const { return plain ? "unbypassed" : "feedback"; }
};

// Index 0 is always the plain stage and index 1 the feedback stage; tests that loop over an index
// rely on this. The vector is sized first and then filled because unique_ptr members cannot be
// copied out of an initializer list.
std::vector<AnyStage> bothStages (double rate, Node node = Node::Plate)
{
    std::vector<AnyStage> all (2);
    all[0].plain = stage8 (rate, node);
    all[1].feedback = feedbackStage (rate, node);
    return all;
}

// --- A plate law that conducts in both directions: Ip = g |Vpk + mu Vgk|, no grid current. Its load line never
// reaches cut-off, so no node voltage of a sweep repeats, and the plate never rises above B+ ---
class BothWaysPlateLaw : public TriodePlateCurrentModel
{
public:
    static constexpr double g = 1e-5; // siemens
    static constexpr double mu = 2.0;

    // Points at a single value, so only index 0 may be read, and only while this object lives.
    const double* getParameters() const noexcept override { return &muValue; }
    double calculatePlateCurrent (double vg, double vk, double vp) const noexcept override
    {
        // The absolute value makes the current positive on both sides of zero drive. With vg = vk
        // = 0, a plate at 10 V and one at -10 V both give 1e-4 A; at vp = 10, lowering vg to -5
        // brings the current to 0, and going on to -10 brings it back to 1e-4 A.
        return g * std::abs (vp - vk + mu * (vg - vk));
    }
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept override
    {
        return g * sign (vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept override
    {
        return g * mu * sign (vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept override
    {
        // The cathode enters the drive twice, as -vk and as -mu vk, hence the factor 1 + mu. For
        // positive drive the derivatives by vp, vg and vk are 1e-5, 2e-5 and -3e-5; they must add
        // up to zero, because shifting all three voltages together leaves the current unchanged.
        return -g * (1.0 + mu) * sign (vg, vk, vp);
    }
    // The outputs are four double references in the order current, byVg, byVk, byVp, which differs
    // from the order of the methods above. Swapping two of them would still compile.
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                              double& byVk, double& byVp) const noexcept override
    {
        current = calculatePlateCurrent (vg, vk, vp);
        byVg = calculatePlateCurrent1stDerivativeByVg (vg, vk, vp);
        byVk = calculatePlateCurrent1stDerivativeByVk (vg, vk, vp);
        byVp = calculatePlateCurrent1stDerivativeByVp (vg, vk, vp);
    }

private:
    static double sign (double vg, double vk, double vp) noexcept
    {
        // Zero drive counts as positive, so the slope is 1 or -1 and never 0, even at the kink of
        // the absolute value.
        return vp - vk + mu * (vg - vk) < 0.0 ? -1.0 : 1.0;
    }
    double muValue = mu;
};

} // namespace

TEST (UnbypassedCathodeTriodeStage, SilenceStaysSilentAtEitherOutputNode)
{
    // The blocker starts at the output node's idle voltage, which the table passes through at 0 V.
    for (const Node node : { Node::Plate, Node::Cathode })
        for (auto& stage : bothStages (48000, node))
        {
            // The idle status holds both node voltages; the blocker must have been primed with the
            // one that is actually sent out.
            const double idleNode = node == Node::Plate ? stage.idle().vp : stage.idle().vk;
            EXPECT_EQ (stage.blocker().previousInput, idleNode) << stage.name();
            EXPECT_EQ (stage.blocker().resetPreviousInput, idleNode) << stage.name();
            EXPECT_EQ (stage.blocker().previousOutput, 0.0) << stage.name();
            double worst = 0.0;
            // One second of zero input at this rate. The limit is 1e-6 instead of exact zero to
            // leave room for rounding between the table value at 0 V and the idle voltage.
            for (int i = 0; i < 48000; ++i)
                worst = std::max (worst, std::abs (stage.process (0.0)));
            EXPECT_LE (worst, 1e-6) << stage.name() << " node " << int (node);
        }
}

TEST (UnbypassedCathodeTriodeStage, OutputNodeSelectsImpedanceScaleAndTable)
{
    const auto plate = stage8 (48000);
    const auto cathode = stage8 (48000, Node::Cathode);
    const auto other = stage8 (48000, static_cast<Node> (7)); // any value but 0 is the cathode
    EXPECT_EQ (plate->getOutputImpedance(), plate->getPlateOutputImpedance());
    // The expected scale is (impedance + load) / load. With the plate's 2e6 an impedance of 100000
    // would give 1.05; with the 1e12 used for the cathode below, the scale is practically 1.
    EXPECT_EQ (plate->getOutputScale(), (plate->getPlateOutputImpedance() + 2e6) / 2e6);
    for (const auto* stage : { cathode.get(), other.get() })
    {
        EXPECT_EQ (stage->getOutputImpedance(), stage->getCathodeOutputImpedance());
        EXPECT_EQ (stage->getOutputScale(), (stage->getCathodeOutputImpedance() + 1e12) / 1e12);
        // The cathode table rises with the input where the plate table falls.
        const auto& spline = stage->getOutputTable().interpolator;
        EXPECT_LT (spline.getY()[0], spline.getY()[spline.getCount() - 1]);
    }
    // The node value 7 must give the same table as Node::Cathode to the last bit. The length comes
    // from the cathode table, so the other table must hold at least as many samples.
    EXPECT_EQ (std::memcmp (cathode->getOutputTable().interpolator.getY(), other->getOutputTable().interpolator.getY(),
                            sizeof (double) * size_t (cathode->getOutputTable().interpolator.getCount())),
               0);

    // A negative value selects the cathode too, here in the feedback stage.
    const auto feedbackCathode = feedbackStage (48000, static_cast<Node> (-3));
    EXPECT_EQ (feedbackCathode->getOutputImpedance(), feedbackCathode->getCathodeOutputImpedance());
    EXPECT_EQ (feedbackCathode->getOutputScale(), (feedbackCathode->getCathodeOutputImpedance() + 1e12) / 1e12);
    EXPECT_EQ (feedbackCathode->getDCBlocker().previousInput, feedbackCathode->getIdleStatus().vk);
}

TEST (UnbypassedCathodeTriodeStage, InputsFarBeyondTheSweptRangeFollowTheEndChordsOrHoldTheEnds)
{
    for (const double input : { -1000.0, 1000.0, -1e6, 1e6 })
    {
        // The plain stage: the straight line through the two end samples on that side, then the blocker.
        auto plain = stage8 (48000);
        const SplineTable& table = plain->getOutputTable();
        const auto& spline = table.interpolator;
        const int n = spline.getCount();
        ASSERT_GT (n, 100);
        // Makes sure the input really lies outside the table; inside it the spline would answer
        // and the end rules would go untested.
        ASSERT_TRUE (input < spline.getX()[0] || input > spline.getX()[n - 1]);
        // Left sample of the end segment: 0 below the table, n - 2 above it. With n = 101 the
        // upper chord runs through samples 99 and 100.
        const int j = input < 0.0 ? 0 : n - 2;
        const double chord = spline.getY()[j] + (spline.getY()[j + 1] - spline.getY()[j]) /
                                                    (spline.getX()[j + 1] - spline.getX()[j]) *
                                                    (input - spline.getX()[j]);
        // The tolerance grows with the result, since a chord followed out to 1e6 V can reach large
        // values: about 1e-9 near zero, about 1e-6 at 1000.
        EXPECT_NEAR (table.lookup (input), chord, 1e-9 * (1.0 + std::abs (chord))) << input;
        // Copied before process() runs, because that call advances the stage's own blocker. The
        // copy then replays the same step from the same state, which is why exact equality can be
        // asked for.
        DCBlocker blocker = plain->getDCBlocker();
        EXPECT_EQ (plain->process (input), blocker.process (table.lookup (input)) * plain->getOutputScale());

        // The feedback stage: its first or last sample.
        auto feedback = feedbackStage (48000);
        const auto& clamped = feedback->getOutputTable().interpolator;
        const double held = input < 0.0 ? clamped.getY()[0] : clamped.getY()[clamped.getCount() - 1];
        // Exact, because holding an end returns the stored sample itself with no arithmetic on it.
        EXPECT_EQ (feedback->getOutputTable().lookup (input), held) << input;
        DCBlocker feedbackBlocker = feedback->getDCBlocker();
        EXPECT_EQ (feedback->process (input), feedbackBlocker.process (held) * feedback->getOutputScale());
    }
}

TEST (UnbypassedCathodeTriodeStage, ZeroSupplyGivesAConstantOnePointTable)
{
    // The sweeps start where the node voltage (0 V) already repeats the starting previous value.
    TriodeStageComponents plainRecord = triodes::peavey5150IIStage8;
    // The shared row is const, so the supply is changed in a local copy and the stages are
    // constructed directly instead of through the helpers.
    plainRecord.supplyVoltage = 0.0;
    FeedbackComponents feedbackRecord = triodes::peavey5150IIFeedbackStage;
    feedbackRecord.supplyVoltage = 0.0;
    UnbypassedCathodeTriodeStage plain (triodes::peavey5150IICompositeModel, plainRecord, Node::Plate, 48000);
    FeedbackStage feedback (triodes::peavey5150IICompositeModel, feedbackRecord, Node::Plate, 48000);

    const auto& a = plain.getOutputTable().interpolator;
    const auto& b = feedback.getOutputTable().interpolator;
    // Stops the test before the reads below if the table has another size.
    ASSERT_EQ (a.getCount(), 1);
    ASSERT_EQ (b.getCount(), 1);
    EXPECT_EQ (a.getX()[0], 0.0);
    EXPECT_EQ (b.getX()[0], 0.0);
    EXPECT_EQ (a.getY()[0], 0.0);
    EXPECT_EQ (b.getY()[0], 0.0);
    EXPECT_FALSE (plain.hasGridCurrentTable());
    EXPECT_EQ (plain.getGridCurrentTable(), nullptr);
    EXPECT_FALSE (feedback.hasGridCurrentTable());
    // Both signs, near to and far from the single sample at 0 V: 0.05 is half a sweep step, 50 is
    // far outside. The idle node voltage is 0 as well, so the blocker sees no change and its
    // output stays exactly 0.
    for (const double q : { -50.0, -0.05, 0.0, 0.05, 50.0 })
    {
        EXPECT_EQ (plain.getOutputTable().lookup (q), 0.0) << q;
        EXPECT_EQ (feedback.getOutputTable().lookup (q), 0.0) << q;
        EXPECT_EQ (plain.process (q), 0.0);
        EXPECT_EQ (feedback.process (q), 0.0);
    }
}

TEST (UnbypassedCathodeTriodeStage, SweepsThatNeverRepeatAValueEndPastTheSupplyEitherWay)
{
    // Without a lower bound the downward sweeps of this law would not end.
    const NoGridCurrent grid;
    const BothWaysPlateLaw plate;
    // The model holds pointers to the two laws, so grid and plate are declared before it and
    // outlive it.
    const TriodeModel bothWays{ &grid, &plate, 10000, 1e-12, 1e-12, 1e-12 };
    const double supply = 10.0;
    const TriodeStageComponents plainRecord{ supply, 1000, 10000, 1000, 1e6, 1e12, 0, 0, 0 };
    // This row has one resistor more than the plain one: ten values against nine.
    const FeedbackComponents feedbackRecord{ supply, 1000, 10000, 1000, 1e6, 1e6, 1e12, 0, 0, 0 };
    const UnbypassedCathodeTriodeStage plain (bothWays, plainRecord, Node::Plate, 48000);
    const FeedbackStage feedback (bothWays, feedbackRecord, Node::Plate, 48000);

    // The limits are reached by adding up steps of 0.1, not by multiplying, so that they carry the
    // same rounding as the sweep. A hundred steps give 9.99999999999998, which is not yet past 10,
    // so a 101st is taken and each limit ends near 10.1 in size.
    double expectedMin = 0.0, expectedMax = 0.0;
    while (!(expectedMin < -supply))
        expectedMin = expectedMin - 0.1;
    while (!(expectedMax > supply))
        expectedMax = expectedMax + 0.1;
    // The span of about 20.2 is 202 steps, hence 203 points. The quotient may fall just short of
    // 202, and plain truncation would then lose a point.
    const int expectedCount = int (std::nearbyint ((expectedMax - expectedMin) / 0.1)) + 1;

    const auto& a = plain.getOutputTable().interpolator;
    const auto& b = feedback.getOutputTable().interpolator;
    for (const auto* spline : { &a, &b })
    {
        ASSERT_EQ (spline->getCount(), expectedCount);
        EXPECT_EQ (spline->getX()[0], expectedMin);
        EXPECT_NEAR (spline->getX()[expectedCount - 1], expectedMax, 1e-9);
        // No two neighbouring samples are equal, and the plate stays below the supply.
        for (int i = 1; i < expectedCount; ++i)
        {
            // Two equal neighbours would have ended the sweep early, so this confirms that the
            // supply limit is what stopped it.
            EXPECT_NE (spline->getY()[i], spline->getY()[i - 1]) << i;
            EXPECT_LT (spline->getY()[i], supply) << i;
        }
    }
}

TEST (UnbypassedCathodeTriodeStage, ResetAfterABurstMatchesAFreshStage)
{
    const std::vector<double> burst = testSignal (48000, 4000, 60.0);
    const std::vector<double> probe = testSignal (48000, 6000, 2.0);
    for (size_t which = 0; which < 2; ++which)
    {
        // The stage is moved out of a temporary vector; the other stage in it is destroyed at the
        // end of the statement.
        AnyStage used = std::move (bothStages (48000)[which]);
        AnyStage fresh = std::move (bothStages (48000)[which]);
        for (const double x : burst)
            used.process (x);
        // Shows that the burst really moved the state; otherwise the reset would have nothing to
        // undo and the checks below would prove nothing.
        ASSERT_NE (used.blocker().previousInput, used.idle().vp);
        used.resetMemory();
        EXPECT_TRUE (sameStatus (used.status(), used.idle())) << used.name();
        EXPECT_EQ (used.blocker().previousInput, used.idle().vp);
        EXPECT_EQ (used.blocker().previousOutput, 0.0);

        // Gathers one result instead of reporting thousands of samples. After the first mismatch
        // && stops calling process() on either stage.
        bool identical = true;
        for (const double x : probe)
            identical = identical && used.process (x) == fresh.process (x);
        EXPECT_TRUE (identical) << used.name();
    }
}

TEST (UnbypassedCathodeTriodeStage, NaNStaysUntilResetWhichRecoversFully)
{
    const std::vector<double> probe = testSignal (48000, 3000, 1.0);
    for (size_t which = 0; which < 2; ++which)
    {
        AnyStage used = std::move (bothStages (48000)[which]);
        AnyStage fresh = std::move (bothStages (48000)[which]);
        // One ordinary sample first, so that the NaN meets a stage that has already left its idle
        // state.
        used.process (0.5);
        EXPECT_TRUE (std::isnan (used.process (notANumber))) << used.name();
        // The input is a plain zero again, but the NaN is now held in the stage's state and keeps
        // coming out.
        EXPECT_TRUE (std::isnan (used.process (0.0))) << used.name();
        used.resetMemory();
        bool identical = true;
        // NaN compares unequal even to itself, so any NaN left over after the reset would make
        // this false.
        for (const double x : probe)
            identical = identical && used.process (x) == fresh.process (x);
        EXPECT_TRUE (identical) << used.name();
    }
}

TEST (UnbypassedCathodeTriodeStage, RateChangesMoveOnlyTheBlockerCoefficientAndIgnoreBadRates)
{
    for (auto& stage : bothStages (44100))
    {
        // A copy, because the stage's own blocker changes below; after, further down, is a
        // reference and follows it.
        const DCBlocker before = stage.blocker();
        const double firstOut = stage.process (0.7);
        // Puts the stage back to idle so that both 0.7 V samples start from the same state and
        // differ only in the coefficient.
        stage.resetMemory();
        stage.setSampleRate (192000);
        const DCBlocker& after = stage.blocker();
        EXPECT_EQ (after.coefficient, DCBlocker::coefficientFor (192000.0, 10.0)) << stage.name();
        EXPECT_EQ (after.cornerFrequency, 10.0);
        EXPECT_EQ (after.previousInput, before.previousInput);
        EXPECT_EQ (after.resetPreviousInput, before.resetPreviousInput);
        // The same table value, through the new coefficient.
        const double secondOut = stage.process (0.7);
        // From idle the previous output is 0, so the first output is proportional to the
        // coefficient. Table value and output scale cancel in the ratio.
        EXPECT_NEAR (secondOut / firstOut, after.coefficient / before.coefficient, 1e-12);

        // Each bad rate must leave the last good one, 192000, in force, not the 44100 the stage
        // was built with.
        for (const double bad : { 0.0, -48000.0, notANumber, std::numeric_limits<double>::infinity() })
        {
            stage.setSampleRate (bad);
            EXPECT_EQ (stage.blocker().coefficient, DCBlocker::coefficientFor (192000.0, 10.0));
            EXPECT_EQ (stage.blocker().sampleRate, 192000.0);
        }
    }
    // The feedback stage also exposes its rate and sample period, which have to change together
    // and survive a bad rate.
    auto feedback = feedbackStage (44100);
    feedback->setSampleRate (96000);
    EXPECT_EQ (feedback->getSampleRate(), 96000.0);
    EXPECT_EQ (feedback->getSamplePeriod(), 1.0 / 96000.0);
    feedback->setSampleRate (notANumber);
    EXPECT_EQ (feedback->getSampleRate(), 96000.0);
}

TEST (UnbypassedCathodeTriodeStage, ProcessResetAndRateChangesDoNotAllocate)
{
    auto all = bothStages (48000);
    const std::vector<double> x = testSignal (48000, 2000, 200.0);
    double sink = 0.0;
    // Counting starts here, so the stages and the signal are built above. Anything added between
    // this line and the check of the count must not allocate.
    tessivar::test::AllocationScope scope;
    for (auto& stage : all)
    {
        for (const double v : x)
            sink += stage.process (v);
        stage.setSampleRate (96000);
        stage.resetMemory();
    }
    EXPECT_EQ (scope.count(), 0u);
    // Uses the sum, so the processing has a visible result, and catches a NaN or infinity from any
    // of the samples.
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace UnbypassedCathodeTriodeStageTestFile
