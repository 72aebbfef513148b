// The full-Newton triode stage: it holds the published idle states of the 5150 II's stages, resets to a fresh
// stage's behaviour, passes NaN through without iterating, counts its iterations, ignores bad rates and allocates
// nothing. Its agreement with a trapezoidal scipy reference is checked by tests/probe/check_triode_stage.py.

#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"

#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"

#include "AllocationCounter.h"
#include "TriodeDeviceSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace HDFullyBypassedCathodeTriodeStageTestFile
{

namespace
{
using namespace VantorLib;
namespace triodes = tessivar::test::triodes;
using Nodes = HDFullyBypassedCathodeTriodeStage::NodeVoltages;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

struct PublishedStage
{
    const char* name;
    TriodeStageComponents components;
    Nodes idle;
};

// The 5150 II's full-Newton stages and their published idle states {grid, plate, cathode, output}.
const PublishedStage published[] = {
    { "stage 1",
      triodes::peavey5150IIStage1,
      { -2.1610607560241108e-19, 169.52678119765918, 1.4774345629585617, -1.346950705048084e-09 } },
    { "stage 2",
      triodes::peavey5150IIStage2,
      { -1.090700240413119e-16, 232.16450925606233, 1.9626059464411953, -1.2031559022236764e-05 } },
    { "stage 4",
      triodes::peavey5150IIStage4,
      { -2.0288816369849723e-11, 186.04885178705325, 1.604504953898854, -3.025311410662059e-07 } },
};

HDFullyBypassedCathodeTriodeStage makeStage (const PublishedStage& p, double rate,
                                             const TriodeModel& model = triodes::peavey5150IIHdModelNoCi)
{
    const TriodeStageComponents& c = p.components;
    return HDFullyBypassedCathodeTriodeStage (model, rate, c.supplyVoltage, c.gridResistance, c.plateResistance,
                                              c.cathodeResistance, c.plateLoadResistance, triodes::peavey5150IICk,
                                              triodes::peavey5150IICk, p.idle);
}

bool sameNodes (const Nodes& a, const Nodes& b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

double largestDifference (const Nodes& a, const Nodes& b)
{
    return std::max (
        { std::abs (a.vg - b.vg), std::abs (a.vp - b.vp), std::abs (a.vk - b.vk), std::abs (a.vo - b.vo) });
}

/** A plucked-string-like input, volts. */
std::vector<double> pluck (double rate, int n, double volts)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        x[static_cast<size_t> (i)] =
            volts * std::exp (-4.0 * t) * (std::sin (2 * M_PI * 82.4 * t) + 0.5 * std::sin (2 * M_PI * 247.2 * t));
    }
    return x;
}
} // namespace

TEST (HDFullyBypassedCathodeTriodeStage, HoldsThePublishedIdleStatesOnSilence)
{
    for (const double rate : { 48000.0, 192000.0 })
        for (const auto& p : published)
        {
            auto stage = makeStage (p, rate);
            EXPECT_TRUE (sameNodes (stage.getNodeVoltages(), p.idle));
            EXPECT_TRUE (sameNodes (stage.getPreviousNodeVoltages(), p.idle));
            double worst = 0.0;
            for (int i = 0; i < int (rate); ++i)
            {
                stage.process (0.0);
                worst = std::max (worst, largestDifference (stage.getNodeVoltages(), p.idle));
            }
            EXPECT_LE (worst, 1e-5) << p.name << " at " << rate;
        }
}

TEST (HDFullyBypassedCathodeTriodeStage, OutputImpedanceAndScale)
{
    auto stage = makeStage (published[0], 48000);
    const double zout = 62500.0 * 210000.0 / (62500.0 + 210000.0);
    EXPECT_EQ (stage.getOutputImpedance(), zout);
    EXPECT_EQ (stage.getOutputScale(), (zout + 500000.0) / 500000.0);
    const double y = stage.process (0.0);
    EXPECT_EQ (y, stage.getOutputScale() * stage.getNodeVoltages().vo);
}

TEST (HDFullyBypassedCathodeTriodeStage, ResetAfterABurstMatchesAFreshStage)
{
    // The models' reset point {0, 300, 2, 0} V is not the operating point: a fresh stage starts with a transient,
    // and a reset one repeats it exactly.
    const PublishedStage resetPoint{ "stage 1", triodes::peavey5150IIStage1, { 0.0, 300.0, 2.0, 0.0 } };
    const std::vector<double> burst = pluck (96000, 5000, 40.0);
    const std::vector<double> probe = pluck (96000, 9600, 1.5);
    for (const auto& p : { published[0], resetPoint })
    {
        auto used = makeStage (p, 96000);
        auto fresh = makeStage (p, 96000);
        for (const double x : burst)
            used.process (x);
        used.resetMemory();
        EXPECT_TRUE (sameNodes (used.getNodeVoltages(), p.idle));
        EXPECT_TRUE (sameNodes (used.getPreviousNodeVoltages(), p.idle));
        EXPECT_EQ (used.getHistories().gridPlate, 0.0);
        EXPECT_EQ (used.getHistories().cathode, 0.0);
        EXPECT_EQ (used.getHistories().coupling, 0.0);
        bool identical = true;
        for (const double x : probe)
            identical = identical && used.process (x) == fresh.process (x);
        EXPECT_TRUE (identical) << p.idle.vp;
    }
}

TEST (HDFullyBypassedCathodeTriodeStage, NaNPassesThroughWithoutIteratingUntilReset)
{
    auto used = makeStage (published[1], 192000);
    auto fresh = makeStage (published[1], 192000);
    const std::vector<double> signal = pluck (192000, 2000, 10.0);
    for (const double x : signal)
        used.process (x);
    const NewtonIterationCounter clean = used.takeIterationCount();
    EXPECT_EQ (clean.solves, 2000);
    EXPECT_GE (clean.worst, 1);

    // A NaN (or infinite) input, then finite input on the NaN state: NaN out, not one iteration.
    EXPECT_TRUE (std::isnan (used.process (notANumber)));
    EXPECT_TRUE (std::isnan (used.getNodeVoltages().vp));
    EXPECT_TRUE (std::isnan (used.process (std::numeric_limits<double>::infinity())));
    for (const double x : signal)
        EXPECT_TRUE (std::isnan (used.process (x)));
    const NewtonIterationCounter nan = used.takeIterationCount();
    EXPECT_EQ (nan.solves, 2002);
    EXPECT_EQ (nan.iterations, 0);
    EXPECT_EQ (nan.worst, 0);

    used.resetMemory();
    bool identical = true;
    for (const double x : signal)
        identical = identical && used.process (x) == fresh.process (x);
    EXPECT_TRUE (identical);
}

TEST (HDFullyBypassedCathodeTriodeStage, IterationLimitKeepsTheLastIterate)
{
    // A plate current that jumps between two values across Vpk = 150 V with no slope: the plate node has no root
    // (2 mA put the plate below 150 V, 0.2 mA above it), so every Newton step jumps across the step and the solve
    // never settles; it gives up after the 100th iteration, keeps its last iterate and goes on.
    struct Jumping : TriodePlateCurrentModel
    {
        const double* getParameters() const noexcept override { return triodes::vantorPlate.getParameters(); }
        double calculatePlateCurrent (double, double k, double p) const noexcept override
        {
            return p - k > 150.0 ? 2e-3 : 2e-4;
        }
        double calculatePlateCurrent1stDerivativeByVp (double, double, double) const noexcept override { return 0; }
        double calculatePlateCurrent1stDerivativeByVg (double, double, double) const noexcept override { return 0; }
        double calculatePlateCurrent1stDerivativeByVk (double, double, double) const noexcept override { return 0; }
        void calculatePlateCurrentAndDerivatives (double g, double k, double p, double& i, double& byG, double& byK,
                                                  double& byP) const noexcept override
        {
            i = calculatePlateCurrent (g, k, p);
            byG = byK = byP = 0.0;
        }
    } plate;
    const TriodeModel jumping{ &triodes::quadraticGrid, &plate, 62500, 1e-15, 1e-15, 1e-15 };
    auto stage = makeStage (published[0], 48000, jumping);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (std::isfinite (stage.process (0.5)));
    const NewtonIterationCounter count = stage.takeIterationCount();
    EXPECT_EQ (count.worst, 100);
    EXPECT_EQ (count.iterations, 300);
}

TEST (HDFullyBypassedCathodeTriodeStage, LawsThroughTheirVirtualSlotsTakeTheSameSteps)
{
    // Laws of a derived type are not inlined: the stage calls them through their slots and solves each step in node
    // voltages rather than in the coordinates of the inlined laws. Both are Newton on the same equations, so the
    // node voltages agree to rounding and the iteration counts all but exactly.
    struct Plate : VantorTriodePlateCurrentModel
    {
        explicit Plate (const VantorTriodePlateCurrentModel& law) : VantorTriodePlateCurrentModel (law) {}
    } plate (triodes::vantorPlate);
    struct Grid : QuadraticToLinearTriodeGridCurrentModel
    {
        explicit Grid (const QuadraticToLinearTriodeGridCurrentModel& law)
            : QuadraticToLinearTriodeGridCurrentModel (law)
        {
        }
    } grid (triodes::quadraticGrid);
    const TriodeModel throughSlots{ &grid, &plate, 62500, 1e-15, 1e-15, 1e-15 };

    auto inlined = makeStage (published[0], 192000);
    auto virtualCalls = makeStage (published[0], 192000, throughSlots);
    double largest = 0.0;
    for (const double x : pluck (192000, 20000, 40.0))
    {
        inlined.process (x);
        virtualCalls.process (x);
        largest = std::max (largest, largestDifference (inlined.getNodeVoltages(), virtualCalls.getNodeVoltages()));
    }
    EXPECT_LE (largest, 1e-9);
    const NewtonIterationCounter a = inlined.takeIterationCount(), b = virtualCalls.takeIterationCount();
    EXPECT_NEAR (double (a.iterations), double (b.iterations), 0.001 * double (a.iterations));
    EXPECT_GT (a.iterations, 2 * a.solves); // the input drives the grid into conduction and the plate to cut-off
}

TEST (HDFullyBypassedCathodeTriodeStage, RateChangesKeepTheStateAndIgnoreBadRates)
{
    auto stage = makeStage (published[0], 48000);
    for (const double x : pluck (48000, 300, 3.0))
        stage.process (x);
    const Nodes before = stage.getNodeVoltages();
    stage.setSampleRate (192000);
    EXPECT_EQ (stage.getSampleRate(), 192000.0);
    EXPECT_TRUE (sameNodes (stage.getNodeVoltages(), before));
    for (const double bad : { 0.0, -1.0, notANumber, std::numeric_limits<double>::infinity() })
    {
        stage.setSampleRate (bad);
        EXPECT_EQ (stage.getSampleRate(), 192000.0);
    }
    EXPECT_TRUE (std::isfinite (stage.process (0.1)));
}

TEST (HDFullyBypassedCathodeTriodeStage, ProcessResetAndRateChangesDoNotAllocate)
{
    auto stage = makeStage (published[2], 192000);
    const std::vector<double> x = pluck (192000, 4000, 30.0);
    double sink = 0.0;
    tessivar::test::AllocationScope scope;
    for (const double v : x)
        sink += stage.process (v);
    stage.process (notANumber);
    stage.setSampleRate (96000);
    stage.resetMemory();
    sink += stage.process (0.0);
    stage.takeIterationCount();
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace HDFullyBypassedCathodeTriodeStageTestFile
