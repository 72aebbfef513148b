// The table-driven triode stages with a bypassed cathode: what construction leaves behind, the sweep's end rule,
// silence, inputs beyond the table, resets, NaN, rate changes and allocation. Their operating points, tables and
// per-sample step are checked against scipy by tests/probe/check_triode_stage.py.

#include "VantorLib/stages/FullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HalfBypassedCathodeTriodeStage.h"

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
namespace BypassedCathodeTriodeStageTestFile
{

namespace
{
using namespace VantorLib;
namespace triodes = tessivar::test::triodes;
using tessivar::test::NoGridCurrent;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double twoPi = 6.283185307179586;

// Uberschall stages 3 and 4: stage 3 is driven by stage 1's output impedance plus a 68 kOhm stopper, stage 4 by
// stage 3's output impedance.
const double zo1 = 62500.0 * 180000.0 / (62500.0 + 180000.0);
const double zo3 = 62500.0 * 100000.0 / (62500.0 + 100000.0);
const TriodeStageComponents uberschallStage4{ 309, zo3, 100000, 3000, 470000, 1e12, 0, 2.2e-8, 0 };

std::unique_ptr<FullyBypassedCathodeTriodeStage> uberschallFirst (double rate)
{
    return std::make_unique<FullyBypassedCathodeTriodeStage> (
        triodes::uberschallCompositeModel, triodes::uberschallStage1, rate, triodes::uberschallStage1Ck);
}

std::unique_ptr<FullyBypassedCathodeTriodeStage> peaveyTwin (double rate)
{
    return std::make_unique<FullyBypassedCathodeTriodeStage> (
        triodes::peavey5150IICompositeModel, triodes::peavey5150IIStage1, rate, triodes::peavey5150IICk);
}

std::unique_ptr<HalfBypassedCathodeTriodeStage> uberschallFourth (double rate)
{
    return std::make_unique<HalfBypassedCathodeTriodeStage> (triodes::uberschallCompositeModel, uberschallStage4, rate,
                                                             2.2e-6, 1500.0, 1500.0);
}

/** Runs any of the table stages (process is not virtual). */
double run (BaseBypassedCathodeTriodeStage& stage, double x)
{
    if (auto* half = dynamic_cast<HalfBypassedCathodeTriodeStage*> (&stage))
        return half->process (x);
    return static_cast<FullyBypassedCathodeTriodeStage&> (stage).process (x);
}

/** The three stages of the tests, built at the rate. */
std::vector<std::unique_ptr<BaseBypassedCathodeTriodeStage>> stages (double rate)
{
    std::vector<std::unique_ptr<BaseBypassedCathodeTriodeStage>> all;
    all.push_back (uberschallFirst (rate));
    all.push_back (peaveyTwin (rate));
    all.push_back (uberschallFourth (rate));
    return all;
}

bool sameStatus (const TriodeStageStatus& a, const TriodeStageStatus& b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

/** Guitar-like test input: two decaying partials and some noise, volts. */
std::vector<double> testSignal (double rate, int n, double volts)
{
    std::mt19937_64 rng (9);
    std::normal_distribution<double> noise (0.0, 0.01);
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        x[static_cast<size_t> (i)] =
            volts * std::exp (-3.0 * t) * (std::sin (twoPi * 110.0 * t) + 0.4 * std::sin (twoPi * 330.0 * t)) +
            noise (rng);
    }
    return x;
}

// --- A device set whose load-line sweep ends on the range: a linear plate law without cut-off, no grid current ---
class LinearPlateLaw : public TriodePlateCurrentModel
{
public:
    static constexpr double g = 1e-4; // siemens
    static constexpr double mu = 2.0;
    double failAbove = std::numeric_limits<double>::infinity(); // NaN for larger grid-cathode voltages

    const double* getParameters() const noexcept override { return &muValue; }
    double calculatePlateCurrent (double vg, double vk, double vp) const noexcept override
    {
        return vg - vk > failAbove ? notANumber : g * (vp - vk + mu * (vg - vk));
    }
    double calculatePlateCurrent1stDerivativeByVp (double, double, double) const noexcept override { return g; }
    double calculatePlateCurrent1stDerivativeByVg (double, double, double) const noexcept override { return g * mu; }
    double calculatePlateCurrent1stDerivativeByVk (double, double, double) const noexcept override
    {
        return -g * (1.0 + mu);
    }
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& current, double& byVg,
                                              double& byVk, double& byVp) const noexcept override
    {
        current = calculatePlateCurrent (vg, vk, vp);
        byVg = g * mu;
        byVp = g;
        byVk = -g * (1.0 + mu);
    }

private:
    double muValue = mu;
};

// B+ 10 V, Rg 1k, Rp 10k, Rk 1k, RLp 1M: downwards the plate rises above B+ near -5 V, upwards the sweep runs
// into B+ itself.
const TriodeStageComponents smallStage{ 10, 1000, 10000, 1000, 1e6, 1e12, 0, 0, 0 };

/** The plate voltage on the AC load line of the linear law at a grid-cathode voltage, in closed form. */
double linearLoadLineVp (double vgk, double idleVp)
{
    const double g = LinearPlateLaw::g, mu = LinearPlateLaw::mu;
    const double gSum = 1.0 / smallStage.plateResistance + 1.0 / smallStage.plateLoadResistance;
    const double c0 = smallStage.supplyVoltage / smallStage.plateResistance + idleVp / smallStage.plateLoadResistance;
    const double ip = g * (c0 / gSum + mu * vgk) / (1.0 + g * smallStage.cathodeResistance + g / gSum);
    return (c0 - ip) / gSum;
}
} // namespace

TEST (BypassedCathodeTriodeStage, ConstructionLeavesIdleStatusBlockerAndLoadLines)
{
    EXPECT_NEAR (DCBlocker::coefficientFor (44100.0, 1.0), DCBlocker().coefficient, 1e-16);
    EXPECT_EQ (DCBlocker().coefficient, 0.9998575444391725);

    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& stage : stages (rate))
        {
            const TriodeStageStatus& idle = stage->getIdleStatus();
            const double rk = stage->getCathodeResistance();
            const double rp = stage->getPlateResistance();
            const double supply = stage->getSupplyVoltage();

            // The grid current of the idle status is what the cathode carries beyond the plate current.
            EXPECT_EQ (idle.ip, (supply - idle.vp) * (1.0 / rp));
            EXPECT_EQ (idle.ig, idle.vk * (1.0 / rk) - idle.ip);
            EXPECT_TRUE (sameStatus (stage->getStatus(), idle));
            EXPECT_NEAR (idle.vk / rk, (supply - idle.vp) / rp, 1e-12);

            // DC cut-off: no current at all, the plate at B+; AC cut-off: the plate loaded by RLp.
            const TriodeStageStatus& dc = stage->getDCCutOffStatus();
            EXPECT_EQ (dc.ip, 0.0);
            EXPECT_EQ (dc.ig, 0.0);
            EXPECT_NEAR (dc.vp, supply, 1e-9);
            EXPECT_NEAR (dc.vg, -1e6, 1e-3);
            const TriodeStageStatus& ac = stage->getACCutOffStatus();
            EXPECT_LT (ac.vp, supply);
            EXPECT_GT (ac.vp, idle.vp);
            EXPECT_NEAR (stage->getACCutOffPlateCathodeVoltage(), ac.vp - ac.vk, 1e-12);
            EXPECT_EQ (stage->getACLoadLineSlope(),
                       idle.ip / ((idle.vp - idle.vk) - stage->getACCutOffPlateCathodeVoltage()));
            EXPECT_EQ (stage->getDCLoadLineSlope(),
                       idle.ip / ((idle.vp - idle.vk) - stage->getDCCutOffPlateCathodeVoltage()));

            // The blocker ends at 10 Hz at the stage's rate with its memory at the idle plate voltage.
            const DCBlocker& blocker = stage->getDCBlocker();
            EXPECT_EQ (blocker.cornerFrequency, 10.0);
            EXPECT_EQ (blocker.sampleRate, rate);
            EXPECT_EQ (blocker.coefficient, DCBlocker::coefficientFor (rate, 10.0));
            EXPECT_EQ (blocker.previousInput, idle.vp);
            EXPECT_EQ (blocker.previousOutput, 0.0);
            EXPECT_EQ (blocker.resetPreviousInput, idle.vp);
            EXPECT_EQ (blocker.resetPreviousOutput, 0.0);
            EXPECT_EQ (stage->getSampleRate(), rate);
            EXPECT_EQ (stage->getSamplePeriod(), 1.0 / rate);
        }
}

TEST (BypassedCathodeTriodeStage, HalfBypassedStageSweepsTheWholeResistorAndUsesTheUnbypassedPart)
{
    // The same tables as a fully bypassed stage with the same components; gain and Zout from Rku.
    const auto half = uberschallFourth (48000);
    const FullyBypassedCathodeTriodeStage full (triodes::uberschallCompositeModel, uberschallStage4, 48000, 2.2e-6);
    const auto& a = half->getPlateCurrentTable().interpolator;
    const auto& b = full.getPlateCurrentTable().interpolator;
    ASSERT_EQ (a.getCount(), b.getCount());
    EXPECT_EQ (std::memcmp (a.getY(), b.getY(), sizeof (double) * size_t (a.getCount())), 0);
    EXPECT_EQ (std::memcmp (a.getX(), b.getX(), sizeof (double) * size_t (a.getCount())), 0);
    EXPECT_EQ (half->getBypassedResistance(), 1500.0);
    EXPECT_EQ (half->getUnbypassedResistance(), 1500.0);

    const double mu = 94.08, rp = 62500.0, plate = 100000.0, z = rp + (mu + 1.0) * 1500.0;
    EXPECT_DOUBLE_EQ (half->getGain(), mu * plate / (rp + plate + (mu + 1.0) * 1500.0));
    EXPECT_DOUBLE_EQ (half->getOutputImpedance(), plate * z / (z + plate));
    EXPECT_DOUBLE_EQ (half->getInputCapacitance(), 2.3e-12 + (1.0 + half->getGain()) * 2.4e-12);
    EXPECT_DOUBLE_EQ (half->getOutputScale(), (half->getOutputImpedance() + 470000.0) / 470000.0);
    EXPECT_DOUBLE_EQ (full.getGain(), mu * plate / (rp + plate));

    // One step of each: the cathode updates differ only in how the bypass splits the resistor.
    const double vk = half->getStatus().vk;
    half->process (0.3);
    const TriodeStageStatus& s = half->getStatus();
    const double expected =
        vk + (1.0 / 48000.0) * (1.0 / 2.2e-6) * ((s.ig + s.ip) * (1.0 + 1500.0 / 1500.0) - vk / 1500.0);
    EXPECT_NEAR (s.vk, expected, 1e-15);
}

TEST (BypassedCathodeTriodeStage, SweepEndsOnTheRangeOneStepBeyondTheLastSolve)
{
    const NoGridCurrent grid;
    LinearPlateLaw plate;
    const TriodeModel linear{ &grid, &plate, 10000, 1e-12, 1e-12, 1e-12 };
    const FullyBypassedCathodeTriodeStage stage (linear, smallStage, 48000, 1e-6);
    const TriodeStageStatus& idle = stage.getIdleStatus();
    const double supply = smallStage.supplyVoltage;

    // Down from the idle grid-cathode voltage (to the nearest volt) until the plate passes B+: the table starts
    // at the untried value after the last solve. Up until the input reaches B+: the table ends at that input.
    const double start = std::nearbyint (idle.vg - idle.vk);
    double v = start;
    while (linearLoadLineVp (v, idle.vp) <= supply)
        v = v - 0.1;
    const double expectedMin = v - 0.1;
    v = start;
    while (v < supply)
        v = v + 0.1;
    const double expectedMax = v;
    ASSERT_LT (expectedMin, -4.0);

    const auto& table = stage.getPlateVoltageTable().interpolator;
    const int n = table.getCount();
    EXPECT_EQ (table.getX()[0], expectedMin);
    EXPECT_NEAR (table.getX()[n - 1], expectedMax, 1e-9);
    EXPECT_EQ (n, int (std::nearbyint ((expectedMax - expectedMin) / 0.1)) + 1);
    for (int i = 0; i < n; i += 7)
        EXPECT_NEAR (table.getY()[i], linearLoadLineVp (table.getX()[i], idle.vp), 1e-9) << i;

    // A failed solve restores the status it was given.
    plate.failAbove = 3.05;
    TriodeStageStatus status = idle;
    EXPECT_TRUE (stage.calculateVpOnACLoadLine (3.0, status));
    const TriodeStageStatus solved = status;
    EXPECT_FALSE (stage.calculateVpOnACLoadLine (3.1, status));
    EXPECT_TRUE (sameStatus (status, solved));

    // A sweep that fails on its way up ends on the last input it solved (the failed one less 0.1).
    const FullyBypassedCathodeTriodeStage failing (linear, smallStage, 48000, 1e-6);
    const auto& shorter = failing.getPlateVoltageTable().interpolator;
    EXPECT_EQ (shorter.getX()[0], expectedMin);
    EXPECT_NEAR (shorter.getX()[shorter.getCount() - 1], 3.0, 1e-9);
    EXPECT_NEAR (shorter.getY()[shorter.getCount() - 1], linearLoadLineVp (3.0, idle.vp), 1e-9);
}

TEST (BypassedCathodeTriodeStage, SilenceStaysSilent)
{
    for (const auto& stage : stages (48000))
    {
        double worst = 0.0;
        for (int i = 0; i < 48000; ++i)
            worst = std::max (worst, std::abs (run (*stage, 0.0)));
        EXPECT_LE (worst, 1e-6);
    }
}

TEST (BypassedCathodeTriodeStage, InputsBeyondTheTableFollowTheEndChords)
{
    // Far below: no grid current, the grid at the input; far above: the grid clamped by grid current, still far
    // beyond the table's top for the quadratic-to-linear grid law.
    for (const auto& stage : stages (48000))
        for (const double input : { -500.0, -1e5, 1e7 })
        {
            const auto& table = stage->getPlateCurrentTable();
            const auto& spline = table.interpolator;
            const double vk = stage->getStatus().vk;
            run (*stage, input);
            const double q = stage->getStatus().vg - vk;
            const int n = spline.getCount();
            if (q <= spline.getX()[0])
            {
                const double slope = (spline.getY()[1] - spline.getY()[0]) / (spline.getX()[1] - spline.getX()[0]);
                EXPECT_NEAR (stage->getStatus().ip, spline.getY()[0] + slope * (q - spline.getX()[0]),
                             1e-12 * (1.0 + std::abs (q)));
                EXPECT_EQ (stage->getStatus().ip, table.lowerSlope * q + table.lowerIntercept);
            }
            else
            {
                ASSERT_GE (q, spline.getX()[n - 1]) << input;
                const double slope =
                    (spline.getY()[n - 1] - spline.getY()[n - 2]) / (spline.getX()[n - 1] - spline.getX()[n - 2]);
                EXPECT_NEAR (stage->getStatus().ip, spline.getY()[n - 1] + slope * (q - spline.getX()[n - 1]),
                             1e-12 * (1.0 + std::abs (q)));
            }
            stage->resetMemory();
        }
}

TEST (BypassedCathodeTriodeStage, ResetAfterABurstMatchesAFreshStage)
{
    const std::vector<double> burst = testSignal (48000, 4000, 60.0);
    const std::vector<double> probe = testSignal (48000, 6000, 2.0);
    for (size_t which = 0; which < 3; ++which)
    {
        auto used = std::move (stages (48000)[which]);
        auto fresh = std::move (stages (48000)[which]);
        for (const double x : burst)
            run (*used, x);
        ASSERT_FALSE (sameStatus (used->getStatus(), used->getIdleStatus()));
        used->resetMemory();
        EXPECT_TRUE (sameStatus (used->getStatus(), used->getIdleStatus()));
        EXPECT_EQ (used->getStatus().vk, used->getIdleStatus().vk);
        EXPECT_EQ (used->getDCBlocker().previousInput, used->getIdleStatus().vp);
        EXPECT_EQ (used->getDCBlocker().previousOutput, 0.0);

        bool identical = true;
        for (const double x : probe)
            identical = identical && run (*used, x) == run (*fresh, x);
        EXPECT_TRUE (identical) << which;
    }
}

TEST (BypassedCathodeTriodeStage, ResetCallsTheHook)
{
    struct Counting : FullyBypassedCathodeTriodeStage
    {
        using FullyBypassedCathodeTriodeStage::FullyBypassedCathodeTriodeStage;
        int resets = 0;
        void onMemoryReset() noexcept override { ++resets; }
    };
    Counting stage (triodes::uberschallCompositeModel, triodes::uberschallStage1, 48000, 4.7e-6);
    stage.resetMemory();
    EXPECT_EQ (stage.resets, 1);
}

TEST (BypassedCathodeTriodeStage, NaNStaysUntilResetWhichRecoversFully)
{
    const std::vector<double> probe = testSignal (48000, 3000, 1.0);
    for (size_t which = 0; which < 3; ++which)
    {
        auto used = std::move (stages (48000)[which]);
        auto fresh = std::move (stages (48000)[which]);
        run (*used, 0.5);
        EXPECT_TRUE (std::isnan (run (*used, notANumber)));
        EXPECT_TRUE (std::isnan (run (*used, 0.0)));
        EXPECT_TRUE (std::isnan (used->getStatus().vk));
        used->resetMemory();
        bool identical = true;
        for (const double x : probe)
            identical = identical && run (*used, x) == run (*fresh, x);
        EXPECT_TRUE (identical) << which;
    }
}

TEST (BypassedCathodeTriodeStage, AnOperatingPointThatIsNotANumberGivesEmptyTables)
{
    // A supply that is not a number leaves no range to sweep: the tables are empty and the stage outputs NaN
    // instead of reading tables that do not exist.
    TriodeStageComponents broken = triodes::uberschallStage1;
    broken.supplyVoltage = notANumber;
    FullyBypassedCathodeTriodeStage stage (triodes::uberschallCompositeModel, broken, 48000, 4.7e-6);
    EXPECT_EQ (stage.getPlateCurrentTable().interpolator.getCount(), 0);
    EXPECT_EQ (stage.getPlateVoltageTable().interpolator.getCount(), 0);
    EXPECT_TRUE (std::isnan (stage.process (0.1)));
}

TEST (BypassedCathodeTriodeStage, RateChangesKeepTheTablesAndIgnoreBadRates)
{
    auto stage = uberschallFirst (44100);
    const SplineTable* table = &stage->getPlateCurrentTable();
    const double firstY = table->interpolator.getY()[10];
    stage->setSampleRate (192000);
    EXPECT_EQ (stage->getSampleRate(), 192000.0);
    EXPECT_EQ (stage->getSamplePeriod(), 1.0 / 192000.0);
    EXPECT_EQ (stage->getDCBlocker().coefficient, DCBlocker::coefficientFor (192000.0, 10.0));
    EXPECT_EQ (&stage->getPlateCurrentTable(), table);
    EXPECT_EQ (table->interpolator.getY()[10], firstY);

    for (const double bad : { 0.0, -48000.0, notANumber, std::numeric_limits<double>::infinity() })
    {
        stage->setSampleRate (bad);
        EXPECT_EQ (stage->getSampleRate(), 192000.0);
        EXPECT_EQ (stage->getSamplePeriod(), 1.0 / 192000.0);
        EXPECT_EQ (stage->getDCBlocker().coefficient, DCBlocker::coefficientFor (192000.0, 10.0));
    }
    // A stage built at a bad rate keeps the starting 44.1 kHz.
    const FullyBypassedCathodeTriodeStage bad (triodes::uberschallCompositeModel, triodes::uberschallStage1, notANumber,
                                               4.7e-6);
    EXPECT_EQ (bad.getSampleRate(), 44100.0);
    EXPECT_EQ (bad.getDCBlocker().coefficient, DCBlocker::coefficientFor (44100.0, 10.0));
}

TEST (BypassedCathodeTriodeStage, ProcessResetAndRateChangesDoNotAllocate)
{
    auto all = stages (48000);
    const std::vector<double> x = testSignal (48000, 2000, 20.0);
    double sink = 0.0;
    tessivar::test::AllocationScope scope;
    for (auto& stage : all)
    {
        for (const double v : x)
            sink += run (*stage, v);
        stage->setSampleRate (96000);
        stage->resetMemory();
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace BypassedCathodeTriodeStageTestFile
