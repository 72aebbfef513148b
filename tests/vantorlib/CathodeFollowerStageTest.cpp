// The cathode-follower pairs: the idle point, how the construction sweeps end and how many solves they make, the
// range bound of the bypassed pair's sweeps, silence, inputs beyond the tables, resets, the default state, NaN, rate
// changes and allocation. Their idle points, tables and per-sample steps are checked against scipy by
// tests/probe/check_follower.py.

#include "VantorLib/stages/CathodeFollowerBypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodeFollowerUnbypassedCathodeInputStage.h"

#include "AllocationCounter.h"
#include "TriodeDeviceSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CathodeFollowerStageTestFile
{

namespace
{
using namespace VantorLib;
namespace triodes = tessivar::test::triodes;
using SweepEnd = BaseCathodeFollowerCoupledStage::SweepEnd;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr int intermediates = BaseCathodeFollowerCoupledStage::intermediateInputs;

struct Record
{
    const char* name;
    bool bypassed;
    CoupledStagesComponents components;
};

// The models' pairs, all on the Zoelzer and Koren laws.
const Record records[] = {
    { "Uberschall", false, triodes::uberschallFollower },
    { "TripleCrown", true, triodes::mesaTripleCrownFollower },
    { "SVT", false, triodes::ampegSVTFollower },
    { "VH4 bypassed", true, triodes::diezelVH4BypassedFollower },
    { "VH4 unbypassed", false, triodes::diezelVH4UnbypassedFollower },
};

/** Either pair behind one face (process is not virtual). */
struct Pair
{
    std::unique_ptr<BaseCathodeFollowerCoupledStage> stage;
    bool bypassed;

    explicit Pair (const Record& record, double rate = 48000,
                   const TriodeModel& model = triodes::uberschallCompositeModel)
        : bypassed (record.bypassed)
    {
        if (bypassed)
            stage = std::make_unique<CathodeFollowerBypassedCathodeInputStage> (model, record.components, rate);
        else
            stage = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (model, record.components, rate);
    }

    double process (double x)
    {
        if (bypassed)
            return static_cast<CathodeFollowerBypassedCathodeInputStage&> (*stage).process (x);
        return static_cast<CathodeFollowerUnbypassedCathodeInputStage&> (*stage).process (x);
    }

    const SplineTable& outputTable() const
    {
        if (bypassed)
            return static_cast<const CathodeFollowerBypassedCathodeInputStage&> (*stage).getOutputTable();
        return static_cast<const CathodeFollowerUnbypassedCathodeInputStage&> (*stage).getOutputTable();
    }

    BaseCathodeFollowerCoupledStage* operator->() const { return stage.get(); }
};

bool sameStatus (const CoupledStagesStatus& a, const CoupledStagesStatus& b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

bool sameOutput (Pair& a, Pair& b, const std::vector<double>& input)
{
    bool identical = true;
    for (const double x : input)
        identical = identical && a.process (x) == b.process (x);
    return identical;
}

/** Guitar-like test input: two decaying partials and some noise, volts. */
std::vector<double> testSignal (double rate, int n, double volts)
{
    std::mt19937_64 rng (17);
    std::normal_distribution<double> noise (0.0, 0.005);
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        x[static_cast<size_t> (i)] =
            volts * std::exp (-4.0 * t) *
                (std::sin (6.283185307179586 * 110.0 * t) + 0.3 * std::sin (6.283185307179586 * 440.0 * t)) +
            noise (rng);
    }
    return x;
}

/** A plate law that is another one up to a grid-cathode voltage and not a number beyond it. */
class PlateLawFailingAbove : public TriodePlateCurrentModel
{
public:
    PlateLawFailingAbove (const TriodePlateCurrentModel& law, double limit) : inner (law), failAbove (limit) {}

    const double* getParameters() const noexcept override { return inner.getParameters(); }
    double calculatePlateCurrent (double vg, double vk, double vp) const noexcept override
    {
        return vg - vk > failAbove ? notANumber : inner.calculatePlateCurrent (vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const noexcept override
    {
        return inner.calculatePlateCurrent1stDerivativeByVp (vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const noexcept override
    {
        return inner.calculatePlateCurrent1stDerivativeByVg (vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const noexcept override
    {
        return inner.calculatePlateCurrent1stDerivativeByVk (vg, vk, vp);
    }
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                              double& byVk, double& byVp) const noexcept override
    {
        inner.calculatePlateCurrentAndDerivatives (vg, vk, vp, current, byVg, byVk, byVp);
        current = calculatePlateCurrent (vg, vk, vp);
    }

private:
    const TriodePlateCurrentModel& inner;
    double failAbove;
};

// A plate law without a practical cut-off (a very soft knee) on the grid law that never overflows: the output
// keeps moving all the way down.
const KorenTriodePlateCurrentModel softKneePlate ({ 94.08, 1.4, 1e6, 1, 216, 0.424 });
const TriodeModel softKneeModel{ &triodes::quadraticGrid, &softKneePlate, 62500, 2.3e-12, 2.4e-12, 9e-13 };
} // namespace

TEST (CathodeFollowerStage, IdlePointAndBlockerAfterConstruction)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const Record& record : records)
        {
            SCOPED_TRACE (record.name);
            const Pair pair (record, rate);
            const CoupledStagesStatus& idle = pair->getIdleStatus();
            const CoupledStagesComponents& c = record.components;
            const TriodePlateCurrentModel& plate = *triodes::uberschallCompositeModel.plateCurrentModel;

            EXPECT_EQ (idle.vg2, idle.vp1);
            EXPECT_EQ (idle.vp2, c.supplyVoltage2);
            EXPECT_EQ (idle.ip1, plate.calculatePlateCurrent (idle.vg1, idle.vk1, idle.vp1));
            EXPECT_EQ (idle.ig1, idle.vk1 / c.cathodeResistance1 - idle.ip1);
            EXPECT_EQ (idle.ip2, plate.calculatePlateCurrent (idle.vp1, idle.vk2, c.supplyVoltage2));
            EXPECT_EQ (idle.ig2, idle.vk2 / c.cathodeResistance2 - idle.ip2);
            // The gain triode's plate resistor carries its plate current and the follower's grid current.
            EXPECT_NEAR ((c.supplyVoltage1 - idle.vp1) / c.plateResistance1, idle.ip1 + idle.ig2, 1e-11);

            // At 0 V the AC solve is the idle point.
            CoupledStagesStatus ac = idle;
            EXPECT_TRUE (pair->polarizeAC (0.0, ac).converged);
            EXPECT_NEAR (ac.vk2, idle.vk2, 1e-9);
            EXPECT_EQ (ac.vg2, ac.vp1);

            EXPECT_EQ (pair->getStatus().vk1, idle.vk1);
            const DCBlocker& blocker = pair->getDCBlocker();
            EXPECT_EQ (blocker.cornerFrequency, 10.0);
            EXPECT_EQ (blocker.sampleRate, rate);
            EXPECT_EQ (blocker.coefficient, DCBlocker::coefficientFor (rate, 10.0));
            EXPECT_EQ (blocker.previousInput, idle.vk2);
            EXPECT_EQ (blocker.resetPreviousInput, idle.vk2);
            EXPECT_EQ (blocker.previousOutput, 0.0);
            EXPECT_EQ (pair->getSampleRate(), rate);
            EXPECT_EQ (pair->getSamplePeriod(), 1.0 / rate);
            EXPECT_EQ (pair->getOutputImpedance(), pair->getOutputImpedance2());
        }
    // The follower's source impedance uses the gain triode's plate resistor: 100k || ((rp + Rp1)/(mu + 1)).
    EXPECT_NEAR (Pair (records[0])->getOutputImpedance(), 1680.4, 0.05);
}

TEST (CathodeFollowerStage, SweepsEndWhereTheOutputStopsMovingAndCountTheirSolves)
{
    // Downwards the gain triode cuts off, upwards the follower (its grid falls below its cathode): the output
    // stops moving well inside the supply range. Only the upward sweep and the table fill solve the four inputs
    // between two points.
    for (const Record& record : records)
    {
        SCOPED_TRACE (record.name);
        const Pair pair (record);
        const auto& counts = pair->getSweepCounts();
        if (record.bypassed)
        {
            EXPECT_EQ (counts.downwardEnd, SweepEnd::repeatedValue);
            EXPECT_EQ (counts.upwardEnd, SweepEnd::repeatedValue);
        }
        else
        {
            EXPECT_NE (counts.downwardEnd, SweepEnd::range);
            EXPECT_NE (counts.upwardEnd, SweepEnd::range);
        }
        // The step that stops a sweep solves its input only; none of these stops follows a failed solve.
        EXPECT_EQ (counts.downwardSolves, counts.downwardSteps);
        EXPECT_EQ (counts.upwardSolves, (counts.upwardSteps - 1) * (1 + intermediates) + 1);
        EXPECT_EQ (counts.tableSolves, std::int64_t (counts.tablePoints) * (1 + intermediates));

        const auto& table = pair.outputTable().interpolator;
        const double supply = record.components.supplyVoltage1;
        EXPECT_EQ (table.getCount(), counts.tablePoints);
        EXPECT_GT (table.getX()[0], -supply / 4.0);
        EXPECT_LT (table.getX()[table.getCount() - 1], supply / 4.0);
        EXPECT_GT (counts.tablePoints, 100);
    }
}

TEST (CathodeFollowerStage, BypassedSweepsAreBoundedByTheSupplyAndTheirStepCount)
{
    // With a plate law that keeps conducting and a grid law that never overflows the output never repeats: the
    // downward sweep ends on the first input below -B+1, untried.
    CoupledStagesComponents c = triodes::mesaTripleCrownFollower;
    const CathodeFollowerBypassedCathodeInputStage bounded (softKneeModel, c, 48000);
    const auto& counts = bounded.getSweepCounts();
    EXPECT_EQ (counts.downwardEnd, SweepEnd::range);
    const auto& table = bounded.getOutputTable().interpolator;
    double v = std::nearbyint (bounded.getIdleStatus().vg1 - bounded.getIdleStatus().vk1);
    while (v >= -c.supplyVoltage1)
        v = v - 0.1;
    EXPECT_EQ (table.getX()[0], v);
    EXPECT_NE (table.getY()[0], table.getY()[1]);
    EXPECT_LT (table.getX()[table.getCount() - 1], c.supplyVoltage1);

    // Construction also ends for the models' records on the grid law that never overflows.
    for (const Record& record : records)
        if (record.bypassed)
        {
            const Pair pair (record, 48000, triodes::peavey5150IICompositeModel);
            EXPECT_GT (pair.outputTable().interpolator.getCount(), 100) << record.name;
        }

    // A supply too large to sweep ends both sweeps on their step limit.
    c.supplyVoltage1 = c.supplyVoltage2 = 3000.0;
    const CathodeFollowerBypassedCathodeInputStage limited (softKneeModel, c, 48000);
    const auto& limitedCounts = limited.getSweepCounts();
    const std::int32_t limit = CathodeFollowerBypassedCathodeInputStage::sweepStepLimit;
    EXPECT_EQ (limitedCounts.downwardEnd, SweepEnd::stepLimit);
    EXPECT_EQ (limitedCounts.downwardSteps, limit);
    EXPECT_EQ (limitedCounts.upwardEnd == SweepEnd::stepLimit, limitedCounts.upwardSteps == limit);
    EXPECT_LE (limited.getOutputTable().interpolator.getCount(), 2 * limit + 1);
}

TEST (CathodeFollowerStage, AFailedLoadLineSolveRestoresTheStatusAndEndsTheSweepOnTheLastSolvedInput)
{
    // Above 0.35 V the gain triode's law fails; the follower's grid stays below its cathode throughout.
    const PlateLawFailingAbove failing (*triodes::uberschallCompositeModel.plateCurrentModel, 0.35);
    const TriodeModel model{
        triodes::uberschallCompositeModel.gridCurrentModel, &failing, 62500, 2.3e-12, 2.4e-12, 9e-13
    };
    const CathodeFollowerBypassedCathodeInputStage stage (model, triodes::mesaTripleCrownFollower, 48000);

    CoupledStagesStatus status = stage.getIdleStatus();
    EXPECT_TRUE (stage.calculateVk2OnACLoadLine (0.3, status));
    EXPECT_EQ (status.vg2, status.vp1);
    EXPECT_NEAR (status.vg1 - status.vk1, 0.3, 1e-12);
    const CoupledStagesStatus solved = status;
    EXPECT_FALSE (stage.calculateVk2OnACLoadLine (0.4, status));
    EXPECT_TRUE (sameStatus (status, solved));

    // Upwards from -2 V: 0.4 fails, so the sweep steps back to 0.3 and solves it again; the table ends there.
    const auto& counts = stage.getSweepCounts();
    EXPECT_EQ (counts.upwardEnd, SweepEnd::repeatedValue);
    EXPECT_EQ (counts.upwardSolves, (counts.upwardSteps - 1) * (1 + intermediates) + 2);
    const auto& table = stage.getOutputTable().interpolator;
    EXPECT_NEAR (table.getX()[table.getCount() - 1], 0.3, 1e-9);
    EXPECT_NEAR (table.getY()[table.getCount() - 1], solved.vk2, 1e-6);
}

TEST (CathodeFollowerStage, SilenceStaysSilent)
{
    // The bypassed pair's closed-form grid solve sees no grid current at the idle grid-cathode voltage, where the
    // full grid law sees a little (the idle grid sits Vg1_idle below 0 V); through the pair's gain that small
    // difference leaves an offset that the DC blocker then removes. It is below 1e-6 V except for the VH4's first
    // stage, whose 470 kOhm source puts the idle grid 3.5 uV low.
    for (const Record& record : records)
    {
        SCOPED_TRACE (record.name);
        Pair pair (record);
        const CoupledStagesStatus idle = pair->getIdleStatus();
        const double offset =
            record.bypassed ? std::abs (pair->getGain1() * pair->getGain2() * idle.vg1) * 1.01 * pair->getOutputScale()
                            : 0.0;
        double worst = 0.0;
        for (int i = 0; i < 48000; ++i)
            worst = std::max (worst, std::abs (pair.process (0.0)));
        EXPECT_LE (worst, 1e-6 + offset);
        EXPECT_EQ (offset > 1e-6, std::string (record.name) == "VH4 bypassed");
    }
}

TEST (CathodeFollowerStage, InputsBeyondTheTablesFollowTheEndChords)
{
    for (const Record& record : records)
        for (const double input : { -1e4, 1e4 })
        {
            SCOPED_TRACE (record.name);
            Pair pair (record);
            const double vk1 = pair->getStatus().vk1;
            const double y = pair.process (input);
            const auto& spline = pair.outputTable().interpolator;
            const int n = spline.getCount();
            // The output is read at the input (unbypassed) or at the gain triode's grid-cathode voltage.
            const double q = record.bypassed ? pair->getStatus().vg1 - pair->getStatus().vk1 : input;
            ASSERT_TRUE (q <= spline.getX()[0] || q >= spline.getX()[n - 1]) << q;
            const int j = q <= spline.getX()[0] ? 0 : n - 2;
            const double slope = (spline.getY()[j + 1] - spline.getY()[j]) / (spline.getX()[j + 1] - spline.getX()[j]);
            const double chord = spline.getY()[j] + slope * (q - spline.getX()[j]);
            const double expected =
                pair->getDCBlocker().coefficient * (chord - pair->getIdleStatus().vk2) * pair->getOutputScale();
            EXPECT_NEAR (y, expected, 1e-9 * std::abs (expected)) << input;
            if (record.bypassed)
            {
                EXPECT_NE (pair->getStatus().vk1, vk1);
            }
        }
}

TEST (CathodeFollowerStage, ResetAfterABurstMatchesAFreshStage)
{
    const std::vector<double> burst = testSignal (48000, 3000, 40.0);
    const std::vector<double> probe = testSignal (48000, 4000, 1.5);
    for (const Record& record : records)
    {
        SCOPED_TRACE (record.name);
        Pair used (record);
        Pair fresh (record);
        for (const double x : burst)
            used.process (x);
        if (record.bypassed)
        {
            ASSERT_NE (used->getStatus().vk1, used->getIdleStatus().vk1);
        }
        used->resetMemory();
        EXPECT_TRUE (sameStatus (used->getStatus(), used->getIdleStatus()));
        EXPECT_EQ (used->getDCBlocker().previousInput, used->getIdleStatus().vk2);
        EXPECT_EQ (used->getDCBlocker().previousOutput, 0.0);
        EXPECT_TRUE (sameOutput (used, fresh, probe));
    }
}

TEST (CathodeFollowerStage, NaNStaysUntilResetWhichRecoversFully)
{
    const std::vector<double> probe = testSignal (48000, 3000, 1.0);
    for (const Record& record : records)
    {
        SCOPED_TRACE (record.name);
        Pair used (record);
        Pair fresh (record);
        used.process (0.5);
        EXPECT_TRUE (std::isnan (used.process (notANumber)));
        EXPECT_TRUE (std::isnan (used.process (0.0)));
        used->resetMemory();
        EXPECT_TRUE (sameOutput (used, fresh, probe));
    }
}

TEST (CathodeFollowerStage, CurrentStateAsDefaultIsWhatResetRestores)
{
    for (const Record& record : records)
    {
        SCOPED_TRACE (record.name);
        Pair pair (record);
        for (const double x : testSignal (48000, 500, 2.0))
            pair.process (x);
        const DCBlocker blocker = pair->getDCBlocker();
        pair->setCurrentStateAsDefault();
        EXPECT_EQ (pair->getDCBlocker().resetPreviousInput, blocker.previousInput);
        EXPECT_EQ (pair->getDCBlocker().resetPreviousOutput, blocker.previousOutput);
        pair.process (3.0);
        pair->resetMemory();
        EXPECT_EQ (pair->getDCBlocker().previousInput, blocker.previousInput);
        EXPECT_EQ (pair->getDCBlocker().previousOutput, blocker.previousOutput);
        EXPECT_TRUE (sameStatus (pair->getStatus(), pair->getIdleStatus()));
    }
}

TEST (CathodeFollowerStage, ResetCallsTheHookAndTheFlagChangesNothing)
{
    struct Counting : CathodeFollowerUnbypassedCathodeInputStage
    {
        using CathodeFollowerUnbypassedCathodeInputStage::CathodeFollowerUnbypassedCathodeInputStage;
        int resets = 0;
        void onMemoryReset() noexcept override { ++resets; }
    };
    Counting stage (triodes::uberschallCompositeModel, triodes::uberschallFollower, 48000, true);
    stage.resetMemory();
    EXPECT_EQ (stage.resets, 1);

    const CathodeFollowerUnbypassedCathodeInputStage other (triodes::uberschallCompositeModel,
                                                            triodes::uberschallFollower, 48000, false);
    const auto& a = stage.getOutputTable().interpolator;
    const auto& b = other.getOutputTable().interpolator;
    ASSERT_EQ (a.getCount(), b.getCount());
    EXPECT_EQ (std::memcmp (a.getY(), b.getY(), sizeof (double) * size_t (a.getCount())), 0);
}

TEST (CathodeFollowerStage, RateChangesMoveOnlyTheBlockerAndIgnoreBadRates)
{
    for (const Record& record : { records[0], records[1] })
    {
        SCOPED_TRACE (record.name);
        Pair pair (record, 44100);
        const SplineTable* table = &pair.outputTable();
        const std::vector<double> before (table->interpolator.getY(),
                                          table->interpolator.getY() + table->interpolator.getCount());
        pair->setSampleRate (192000);
        EXPECT_EQ (pair->getSampleRate(), 192000.0);
        EXPECT_EQ (pair->getSamplePeriod(), 1.0 / 192000.0);
        EXPECT_EQ (pair->getDCBlocker().sampleRate, 192000.0);
        EXPECT_EQ (pair->getDCBlocker().coefficient, DCBlocker::coefficientFor (192000.0, 10.0));
        EXPECT_EQ (&pair.outputTable(), table);
        EXPECT_EQ (std::vector<double> (table->interpolator.getY(),
                                        table->interpolator.getY() + table->interpolator.getCount()),
                   before);
        for (const double bad : { 0.0, -1.0, notANumber, std::numeric_limits<double>::infinity() })
        {
            pair->setSampleRate (bad);
            EXPECT_EQ (pair->getSampleRate(), 192000.0);
            EXPECT_EQ (pair->getDCBlocker().coefficient, DCBlocker::coefficientFor (192000.0, 10.0));
        }
        // The Euler step follows the rate: one sample at 192 kHz moves the cathode a quarter as far as at 48 kHz.
        if (record.bypassed)
        {
            Pair slow (record, 48000);
            const double vk = slow->getStatus().vk1;
            slow.process (1.0);
            pair.process (1.0);
            EXPECT_NEAR (pair->getStatus().vk1 - vk, (slow->getStatus().vk1 - vk) / 4.0, 1e-12);
        }
    }
    const Pair bad (records[1], notANumber);
    EXPECT_EQ (bad->getSampleRate(), 44100.0);
    EXPECT_EQ (bad->getDCBlocker().coefficient, DCBlocker::coefficientFor (44100.0, 10.0));
}

TEST (CathodeFollowerStage, ProcessResetAndRateChangesDoNotAllocate)
{
    std::vector<Pair> pairs;
    for (const Record& record : records)
        pairs.emplace_back (record);
    const std::vector<double> x = testSignal (48000, 2000, 30.0);
    double sink = 0.0;
    tessivar::test::AllocationScope scope;
    for (auto& pair : pairs)
    {
        for (const double v : x)
            sink += pair.process (v);
        pair->setCurrentStateAsDefault();
        pair->setSampleRate (96000);
        pair->resetMemory();
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace CathodeFollowerStageTestFile
