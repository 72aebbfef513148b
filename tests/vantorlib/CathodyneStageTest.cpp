// The cathodyne stage: what construction leaves behind, the output nodes, silence, inputs beyond the table,
// resets, NaN, rate changes and allocation. Its idle point, tables and per-sample step are checked against scipy by
// tests/probe/check_cathodyne.py.

#include "VantorLib/stages/CathodyneStage.h"

#include "AllocationCounter.h"
#include "TriodeDeviceSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CathodyneStageTestFile
{

namespace
{
using namespace VantorLib;
namespace triodes = tessivar::test::triodes;
using Node = BaseCathodyneStage::OutputNode;

// Serves two purposes below: as an input sample that poisons the stage's state, and as a sample
// rate that must be refused.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Tests pick entries of the array below by position: 0 for the 100 Ohm plate resistor, 1 for the
// rate changes, 2 for the three different loads. Reordering it changes what they test. The model
// is kept as a pointer, so the device set must outlive the record.
struct Record
{
    const char* name;
    const TriodeModel* model;
    CathodyneStageComponents components;
};

// The three models' phase inverters.
const Record records[] = {
    { "5150II", &triodes::peavey5150IICompositeModel, triodes::peavey5150IICathodyne },
    { "Uberschall", &triodes::uberschallCompositeModel, triodes::uberschallCathodyne },
    { "SVT", &triodes::uberschallCompositeModel, triodes::ampegSVTCathodyne },
};

// The node defaults to the cathode, and the tests that compare against idle.vk rely on that
// default.
std::unique_ptr<CathodyneStage> build (const Record& record, double rate, Node::Value node = Node::Cathode)
{
    return std::make_unique<CathodyneStage> (*record.model, record.components, node, rate);
}

/** Guitar-like test input: two decaying partials and some noise, volts. */
std::vector<double> testSignal (double rate, int n, double volts)
{
    // The generator is seeded anew on each call, so equal arguments give equal signals and two
    // stages can be compared bit for bit.
    std::mt19937_64 rng (5);
    std::normal_distribution<double> noise (0.0, 0.02);
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        // Only the partials scale with volts; the noise keeps its 0.02 V deviation. The decay is
        // slow: after 3000 samples at 48 kHz, t is 0.0625 s and the envelope is still exp(-0.125),
        // about 0.88, so a burst ends far from silence.
        x[static_cast<size_t> (i)] =
            volts * std::exp (-2.0 * t) *
                (std::sin (6.283185307179586 * 82.0 * t) + 0.5 * std::sin (6.283185307179586 * 246.0 * t)) +
            noise (rng);
    }
    return x;
}

// Runs both stages in step and demands exactly equal samples. Both are left with advanced state,
// and a NaN from either counts as a difference because NaN equals nothing. After the first
// mismatch the && skips further processing, which cannot change the result.
bool sameOutput (CathodyneStage& a, CathodyneStage& b, const std::vector<double>& input)
{
    bool identical = true;
    for (const double x : input)
        identical = identical && a.process (x) == b.process (x);
    return identical;
}
} // namespace

TEST (CathodyneStage, IdlePointBlockerAndTableAfterConstruction)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const Record& record : records)
        {
            SCOPED_TRACE (record.name);
            const auto stage = build (record, rate);
            const CathodyneStageStatus& idle = stage->getIdleStatus();
            const CathodyneStageComponents& c = record.components;

            // The currents follow from the node voltages; the leak carries the grid to nearly the junction.
            EXPECT_EQ (idle.ip, (c.supplyVoltage - idle.vp) * (1.0 / c.plateResistance));
            // The cathode resistor lies between cathode and junction and carries plate plus grid
            // current, so taking off the plate current leaves the grid current. The comparison is
            // exact, hence the multiplication by a reciprocal: a plain division may round
            // differently in the last bit.
            EXPECT_EQ (idle.ig, (idle.vk - idle.vb) * (1.0 / c.cathodeResistance) - idle.ip);
            // With 0 V at the input and the tiny grid current neglected, the input and leak
            // resistors divide the junction voltage. For the 5150II a junction at 5.294 V leaves
            // the grid at about 0.052 V, roughly a hundredth.
            EXPECT_NEAR (idle.vg, idle.vb * c.inputResistance / (c.inputResistance + c.leakResistance), 1e-9);
            // Current balance at the junction: what leaves through the junction resistor and the
            // leak must be what the tube delivers. The tolerance is in amperes.
            EXPECT_NEAR (idle.vb / c.junctionResistance + (idle.vb - idle.vg) / c.leakResistance, idle.ip, 1e-12);

            // At 0 V the AC solve is the idle point, and the table passes through it.
            CathodyneStageStatus ac = idle;
            // The solve overwrites the status it is given, so it works on a copy that starts from
            // the idle point.
            EXPECT_TRUE (stage->polarizeAC (0.0, ac).converged);
            EXPECT_NEAR (ac.vk, idle.vk, 1e-9);
            EXPECT_NEAR (ac.vb, idle.vb, 1e-9);
            EXPECT_NEAR (stage->getOutputTable().lookup (0.0), idle.vk, 1e-9);

            const DCBlocker& blocker = stage->getDCBlocker();
            EXPECT_EQ (blocker.cornerFrequency, 10.0);
            EXPECT_EQ (blocker.sampleRate, rate);
            EXPECT_EQ (blocker.coefficient, DCBlocker::coefficientFor (rate, 10.0));
            // The blocker starts out holding the idle voltage as its last input; otherwise the
            // first sample would put the whole standing voltage on the output as a click.
            EXPECT_EQ (blocker.previousInput, idle.vk);
            EXPECT_EQ (blocker.resetPreviousInput, idle.vk);
            EXPECT_EQ (blocker.previousOutput, 0.0);
            EXPECT_EQ (blocker.resetPreviousOutput, 0.0);
            EXPECT_EQ (stage->getSampleRate(), rate);
            EXPECT_EQ (stage->getSamplePeriod(), 1.0 / rate);
            EXPECT_EQ (stage->getOutputNode(), Node::Cathode);
            EXPECT_EQ (stage->getOutputImpedance(), stage->getCathodeOutputImpedance());
            EXPECT_TRUE (stage->hasGridCurrentTable());
            EXPECT_NE (stage->getGridCurrentTable(), nullptr);
        }
}

TEST (CathodyneStage, IdleSolveConvergesFromTheFarGuessOfASmallPlateResistor)
{
    // With the 5150 II's 100 Ohm plate resistor the guess puts the cathode at 1900 V and the junction at 190 kV.
    const auto stage = build (records[0], 48000);
    const CathodyneStageComponents& c = records[0].components;
    // Half the supply, 190 V, across 100 Ohm gives 1.9 A, far more than the tube really passes at
    // idle.
    const double current = (c.supplyVoltage - c.supplyVoltage / 2.0) / c.plateResistance;
    // Filled by position: grid, cathode, junction and plate voltage, then the two currents. A
    // change in the order of the status fields would silently alter this guess.
    CathodyneStageStatus guess{
        0.0, current * c.cathodeResistance, current * c.junctionResistance, c.supplyVoltage / 2.0, 0.0, 0.0
    };
    EXPECT_DOUBLE_EQ (guess.vb, 190000.0);
    const NewtonOutcome outcome = stage->polarizeDC (0.0, guess);
    EXPECT_TRUE (outcome.converged);
    EXPECT_LT (outcome.iterations, 20);
    EXPECT_NEAR (guess.vg, 0.052, 1e-3);
    EXPECT_NEAR (guess.vk, 5.352, 1e-3);
    EXPECT_NEAR (guess.vb, 5.294, 1e-3);
    EXPECT_NEAR (guess.vp, 379.994, 1e-3);
    // Exact on purpose: solving again from this guess must land on the same double as the stage's
    // own idle point, not merely close to it.
    EXPECT_EQ (guess.vk, stage->getIdleStatus().vk);
}

TEST (CathodyneStage, TheOutputNodeChoosesTableIdleVoltageImpedanceAndLoad)
{
    const Record& record = records[2]; // the SVT's, whose three loads differ
    // This stage supplies the reference values for all three cases. The idle reference points into
    // it, so it has to live to the end of the test.
    const auto cathode = build (record, 48000, Node::Cathode);
    const CathodyneStageStatus& idle = cathode->getIdleStatus();
    const struct
    {
        Node::Value node;
        double idleVoltage, impedance, load;
    } cases[] = {
        { Node::Plate, idle.vp, cathode->getPlateOutputImpedance(), record.components.plateLoadResistance },
        { Node::Cathode, idle.vk, cathode->getCathodeOutputImpedance(), record.components.cathodeLoadResistance },
        { Node::Junction, idle.vb, cathode->getJunctionOutputImpedance(), record.components.junctionLoadResistance },
    };
    for (const auto& expected : cases)
    {
        const auto stage = build (record, 48000, expected.node);
        EXPECT_EQ (stage->getOutputNode(), expected.node);
        EXPECT_EQ (stage->getOutputImpedance(), expected.impedance);
        // The scale undoes the divider formed by the output impedance and the load. With 1 kOhm
        // into 9 kOhm, for instance, the divider gives 0.9 and the scale is 10/9.
        EXPECT_EQ (stage->getOutputScale(), (expected.impedance + expected.load) / expected.load);
        EXPECT_EQ (stage->getDCBlocker().previousInput, expected.idleVoltage);
        EXPECT_NEAR (stage->getOutputTable().lookup (0.0), expected.idleVoltage, 1e-9);
        // Where the sweep ends does not depend on the chosen node, so all three tables have
        // equally many points.
        EXPECT_EQ (stage->getOutputTable().interpolator.getCount(), cathode->getOutputTable().interpolator.getCount());
        EXPECT_LE (std::abs (stage->process (0.0)), 1e-6);
    }
    // The plate of a split-load stage moves against the cathode.
    const auto plate = build (record, 48000, Node::Plate);
    EXPECT_LT (plate->getOutputTable().lookup (1.0), idle.vp);
    EXPECT_GT (cathode->getOutputTable().lookup (1.0), idle.vk);
}

TEST (CathodyneStage, SweepStopsOnARepeatedJunctionVoltage)
{
    // Without a grid leak the junction no longer follows the input once the tube is cut off (the plate law of this
    // set cuts off completely), so the downward sweep stops there, well inside the supply range; upwards the
    // junction keeps moving and the sweep runs to the supply.
    CathodyneStageComponents c = triodes::peavey5150IICathodyne;
    // Dividing by infinity gives zero, so the leak carries no current and drops out of the
    // equations.
    c.leakResistance = std::numeric_limits<double>::infinity();
    const CathodyneStage stage (triodes::peavey5150IIHdModelNoCi, c, Node::Cathode, 48000);
    const auto& table = stage.getOutputTable().interpolator;
    const int n = table.getCount();
    // An assertion rather than an expectation, since the lines below index the first three points
    // and the last one.
    ASSERT_GT (n, 10);
    EXPECT_GT (table.getX()[0], -c.supplyVoltage + 1.0);
    // The repeated point is kept as the table's lowest entry, and the third point differs, so the
    // sweep stopped at the first repeat. The lowest segment is therefore flat.
    EXPECT_EQ (table.getY()[0], table.getY()[1]);
    EXPECT_NE (table.getY()[1], table.getY()[2]);
    EXPECT_GT (table.getX()[n - 1], c.supplyVoltage);
    // The sweep moves in steps of 0.1 V and keeps the first point past the supply; the 1e-9 allows
    // for rounding accumulated over the steps.
    EXPECT_LT (table.getX()[n - 1], c.supplyVoltage + 0.1 + 1e-9);
}

TEST (CathodyneStage, SilenceStaysSilent)
{
    for (const Record& record : records)
    {
        const auto stage = build (record, 48000);
        double worst = 0.0;
        for (int i = 0; i < 48000; ++i)
            worst = std::max (worst, std::abs (stage->process (0.0)));
        // Not exactly zero, because the table's value at 0 V may differ from the solved idle
        // voltage by a rounding-sized amount, which the output scale then multiplies.
        EXPECT_LE (worst, 1e-6) << record.name;
    }
}

TEST (CathodyneStage, InputsBeyondTheTableFollowTheEndChords)
{
    for (const Record& record : records)
        for (const double input : { -1e4, 5e4 })
        {
            // Each input needs a new stage: the expected value holds only for the first sample,
            // while the blocker still rests at idle.
            const auto stage = build (record, 48000);
            const auto& spline = stage->getOutputTable().interpolator;
            const int n = spline.getCount();
            // Selects the outermost segment on the input's side: points 0 and 1 below the table, n
            // - 2 and n - 1 above it.
            const int j = input < 0.0 ? 0 : n - 2;
            const double slope = (spline.getY()[j + 1] - spline.getY()[j]) / (spline.getX()[j + 1] - spline.getX()[j]);
            const double chord = spline.getY()[j] + slope * (input - spline.getX()[j]);
            const DCBlocker& blocker = stage->getDCBlocker();
            // With a previous output of zero and the idle voltage as previous input, the blocker's
            // first output is just its coefficient times the step away from idle.
            const double expected = blocker.coefficient * (chord - stage->getIdleStatus().vk) * stage->getOutputScale();
            EXPECT_NEAR (stage->process (input), expected, 1e-9 * std::abs (expected)) << record.name << input;
        }
}

TEST (CathodyneStage, ResetAfterABurstOrNaNMatchesAFreshStage)
{
    // Up to about 300 V at the peaks, a hundred times the level of the probe, so any state
    // surviving the reset should show in the comparison.
    const std::vector<double> burst = testSignal (48000, 3000, 200.0);
    const std::vector<double> probe = testSignal (48000, 4000, 3.0);
    for (const Record& record : records)
    {
        SCOPED_TRACE (record.name);
        auto used = build (record, 48000);
        auto fresh = build (record, 48000);
        for (const double x : burst)
            used->process (x);
        used->resetMemory();
        EXPECT_EQ (used->getDCBlocker().previousInput, used->getIdleStatus().vk);
        EXPECT_EQ (used->getDCBlocker().previousOutput, 0.0);
        EXPECT_TRUE (sameOutput (*used, *fresh, probe));

        // NaN stays until a reset, which recovers fully.
        auto again = build (record, 48000);
        fresh = build (record, 48000);
        EXPECT_TRUE (std::isnan (used->process (notANumber)));
        // Zero is a valid input, so this NaN can only come from stored state: the blocker feeds
        // its previous output back into the next one.
        EXPECT_TRUE (std::isnan (used->process (0.0)));
        used->resetMemory();
        EXPECT_TRUE (sameOutput (*used, *again, probe));
    }
}

TEST (CathodyneStage, ResetCallsTheHook)
{
    // Inherits the constructors and counts hook calls. Construction cannot add to the count,
    // because an override in a derived class is not reached while the base constructor runs.
    struct Counting : CathodyneStage
    {
        using CathodyneStage::CathodyneStage;
        int resets = 0;
        void onMemoryReset() noexcept override { ++resets; }
    };
    Counting stage (triodes::uberschallCompositeModel, triodes::uberschallCathodyne, Node::Cathode, 48000);
    stage.resetMemory();
    EXPECT_EQ (stage.resets, 1);
}

TEST (CathodyneStage, RateChangesMoveOnlyTheBlockerAndIgnoreBadRates)
{
    const auto stage = build (records[1], 44100);
    const SplineTable* table = &stage->getOutputTable();
    // A copy of the values, since getY() only points into the live table. Together with the saved
    // address it shows that the table was neither replaced nor refilled.
    const std::vector<double> before (table->interpolator.getY(),
                                      table->interpolator.getY() + table->interpolator.getCount());
    stage->setSampleRate (192000);
    EXPECT_EQ (stage->getSampleRate(), 192000.0);
    EXPECT_EQ (stage->getSamplePeriod(), 1.0 / 192000.0);
    EXPECT_EQ (stage->getDCBlocker().coefficient, DCBlocker::coefficientFor (192000.0, 10.0));
    EXPECT_EQ (stage->getDCBlocker().cornerFrequency, 10.0);
    EXPECT_EQ (&stage->getOutputTable(), table);
    EXPECT_EQ (
        std::vector<double> (table->interpolator.getY(), table->interpolator.getY() + table->interpolator.getCount()),
        before);

    // Each bad rate must leave the previous 192 kHz fully in force, in both the stage and the
    // blocker's coefficient.
    for (const double bad : { 0.0, -48000.0, notANumber, std::numeric_limits<double>::infinity() })
    {
        stage->setSampleRate (bad);
        EXPECT_EQ (stage->getSampleRate(), 192000.0);
        EXPECT_EQ (stage->getDCBlocker().coefficient, DCBlocker::coefficientFor (192000.0, 10.0));
    }
    // A stage built at a bad rate keeps the starting 44.1 kHz.
    const auto bad = build (records[1], notANumber);
    EXPECT_EQ (bad->getSampleRate(), 44100.0);
    EXPECT_EQ (bad->getDCBlocker().coefficient, DCBlocker::coefficientFor (44100.0, 10.0));
}

TEST (CathodyneStage, ProcessResetAndRateChangesDoNotAllocate)
{
    std::vector<std::unique_ptr<CathodyneStage>> stages;
    for (const Record& record : records)
        stages.push_back (build (record, 48000));
    // The stages and the signal are built before the counting scope opens, so their own
    // allocations are not counted.
    const std::vector<double> x = testSignal (48000, 2000, 100.0);
    // Summing the outputs keeps the processing from being optimised away, and the final check on
    // the sum catches a NaN or infinity from any stage.
    double sink = 0.0;
    tessivar::test::AllocationScope scope;
    for (auto& stage : stages)
    {
        for (const double v : x)
            sink += stage->process (v);
        stage->setSampleRate (96000);
        stage->resetMemory();
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace CathodyneStageTestFile
