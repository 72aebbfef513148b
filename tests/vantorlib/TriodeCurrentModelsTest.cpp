// The triode laws beyond what the Python reference checks (tests/probe/check_laws.py) cover: exact cut-off zeros of
// the combined functions, the guards, derived values, the closed-form grid solves' edge cases and the mended branch
// choice of the quadratic-to-linear solve, NaN inputs, and allocation.

#include "VantorLib/devices/KorenTriodePlateCurrentModel.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/devices/ZoelzerTriodeGridCurrentModel.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below is local to this file (the test executables are built in batches).
namespace TriodeCurrentModelsTestFile
{

namespace
{
using namespace VantorLib;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The values every amplifier model gives these laws.
const KorenTriodePlateCurrentModel::Parameters koren{ 94.08, 1.4, 1770, 630, 216, 0.424 };
const VantorTriodePlateCurrentModel::Parameters vantor{ 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16 };
const ZoelzerTriodeGridCurrentModel::Parameters zoelzer{ 1.156, 3.263e-4, 11.99, 0 };
const QuadraticToLinearTriodeGridCurrentModel::Parameters quadratic{ 2.152147111422227e-4, 0, 0, 5 };

struct Outputs
{
    double current = -1, byVg = -1, byVk = -1, byVp = -1;
    bool allZero() const { return current == 0.0 && byVg == 0.0 && byVk == 0.0 && byVp == 0.0; }
    bool allFinite() const
    {
        return std::isfinite (current) && std::isfinite (byVg) && std::isfinite (byVk) && std::isfinite (byVp);
    }
};

Outputs plate (const TriodePlateCurrentModel& m, double vg, double vk, double vp)
{
    Outputs o;
    m.calculatePlateCurrentAndDerivatives (vg, vk, vp, o.current, o.byVg, o.byVk, o.byVp);
    return o;
}

Outputs grid (const TriodeGridCurrentModel& m, double vg, double vk, double vp)
{
    Outputs o;
    m.calculateGridCurrentAndDerivatives (vg, vk, vp, o.current, o.byVg, o.byVk, o.byVp);
    return o;
}

// One of each triode law with the values above, reachable through the interfaces.
struct TriodeLaws
{
    const KorenTriodePlateCurrentModel k{ koren };
    const VantorTriodePlateCurrentModel v{ vantor };
    const ZoelzerTriodeGridCurrentModel z{ zoelzer };
    const QuadraticToLinearTriodeGridCurrentModel q{ quadratic };
    const TriodePlateCurrentModel* plates[2] = { &k, &v };
    const TriodeGridCurrentModel* grids[2] = { &z, &q };
};

// The grid voltage at which the Koren exponent Kp (1/mu + (Vgk + offset) / sqrt (Kvb + Vpk^2)) takes the value x.
double korenGridFor (double x, double vpk)
{
    return (x / koren.kp - 1.0 / koren.mu) * std::sqrt (koren.kvb + vpk * vpk) - koren.gridOffset;
}
} // namespace

TEST (TriodeCurrentModels, GuardConstantsAndRecordLayout)
{
    // e^400 and the lower continuation's e^-401 (which is what the lower guard divides, although it stands for
    // the value at -400), digit for digit.
    EXPECT_EQ (KorenTriodePlateCurrentModel::expOf400, 5.2214696897641443e173);
    EXPECT_EQ (KorenTriodePlateCurrentModel::lowerContinuation, 7.04551520987685e-175);
    EXPECT_NEAR (std::log (KorenTriodePlateCurrentModel::expOf400), 400.0, 1e-12);
    EXPECT_NEAR (std::log (KorenTriodePlateCurrentModel::lowerContinuation), -401.0, 1e-12);

    // The stages read parameter 0 as mu; records in their stated order.
    const KorenTriodePlateCurrentModel k (koren);
    const VantorTriodePlateCurrentModel v (vantor);
    const ZoelzerTriodeGridCurrentModel z (zoelzer);
    const QuadraticToLinearTriodeGridCurrentModel q (quadratic);
    const double expectedKoren[] = { 94.08, 1.4, 1770, 630, 216, 0.424 };
    const double expectedVantor[] = { 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16 };
    const double expectedZoelzer[] = { 1.156, 3.263e-4, 11.99, 0 };
    const double expectedQuadratic[] = { 2.152147111422227e-4, 0, 0, 5 };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (k.getParameters()[i], expectedKoren[i]);
        EXPECT_EQ (v.getParameters()[i], expectedVantor[i]);
    }
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (z.getParameters()[i], expectedZoelzer[i]);
        EXPECT_EQ (q.getParameters()[i], expectedQuadratic[i]);
    }

    // A device set hands the laws to the stages.
    TriodeModel model{ &q, &k, 62500.0, 2.3e-12, 2.4e-12, 9e-13 };
    EXPECT_EQ (model.plateCurrentModel->getParameters()[0], 94.08);
    EXPECT_EQ (model.gridCurrentModel, &q);
}

TEST (TriodeCurrentModels, DerivedValuesFollowTheRecord)
{
    KorenTriodePlateCurrentModel k (koren);
    EXPECT_EQ (k.getInverseMu(), 1.0 / 94.08);
    EXPECT_EQ (k.getInverseKg1(), 1.0 / 1770);
    EXPECT_EQ (k.getInverseKp(), 1.0 / 630);

    // A new record changes what the combined function computes, through the reciprocals too.
    KorenTriodePlateCurrentModel::Parameters other = koren;
    other.mu = 110;
    other.kg1 = 1200;
    other.kp = 500;
    k.setParameters (other);
    EXPECT_EQ (k.getInverseMu(), 1.0 / 110);
    EXPECT_EQ (k.getInverseKg1(), 1.0 / 1200);
    EXPECT_EQ (k.getInverseKp(), 1.0 / 500);
    const Outputs o = plate (k, -1.0, 0.0, 200.0);
    EXPECT_NEAR (o.current, k.calculatePlateCurrent (-1.0, 0.0, 200.0), 1e-14 * o.current);

    QuadraticToLinearTriodeGridCurrentModel q (quadratic);
    EXPECT_EQ (q.getKneeSlope(), 2.0 * quadratic.a * 5.0);
    EXPECT_EQ (q.getKneeValue(), quadratic.a * 25.0);
    q.setParameters ({ 1e-4, 2e-5, 3e-6, 2.0 });
    EXPECT_DOUBLE_EQ (q.getKneeSlope(), 2e-4 * 2.0 + 2e-5);
    EXPECT_DOUBLE_EQ (q.getKneeValue(), 1e-4 * 4.0 + 2e-5 * 2.0 + 3e-6);
    EXPECT_DOUBLE_EQ (q.calculateGridCurrent (7.0, 0.0, 0.0), q.getKneeValue() + q.getKneeSlope() * 5.0);
}

TEST (TriodeCurrentModels, CombinedFunctionsAreExactlyZeroAtCutOff)
{
    const KorenTriodePlateCurrentModel k (koren);
    // E1 <= 0 (no plate voltage or a negative one), and deep cut-off where 1 + e rounds to 1.
    for (const double vpk : { 0.0, -0.5, -120.0 })
        EXPECT_TRUE (plate (k, -1.0, 1.5, 1.5 + vpk).allZero()) << vpk;
    for (const double vg : { -50.0, -64.0, -300.0, korenGridFor (-401.0, 250.0), korenGridFor (-1000.0, 250.0) })
    {
        EXPECT_TRUE (plate (k, vg, 0.0, 250.0).allZero()) << vg;
        EXPECT_EQ (k.calculatePlateCurrent (vg, 0.0, 250.0), 0.0) << vg;
    }

    const VantorTriodePlateCurrentModel v (vantor);
    // E <= 0.
    EXPECT_TRUE (plate (v, -10.0, 0.0, 100.0).allZero());
    EXPECT_EQ (v.calculatePlateCurrent (-10.0, 0.0, 100.0), 0.0);
    // A negative current (k0 + k1 Vgk < 0 with E > 0): the combined function gives zeros, the single function the
    // negative value.
    const double vgk = -30.0, vpk = 3000.0;
    ASSERT_LT (vantor.k0 + vantor.k1 * vgk, 0.0);
    ASSERT_GT (vpk + vantor.mu * vgk + vantor.q * vgk * vgk + vantor.offset, 0.0);
    EXPECT_TRUE (plate (v, vgk, 0.0, vpk).allZero());
    EXPECT_LT (v.calculatePlateCurrent (vgk, 0.0, vpk), 0.0);
    // And a conducting point for contrast.
    const Outputs on = plate (v, -1.0, 0.0, 200.0);
    EXPECT_GT (on.current, 0.0);
    EXPECT_GT (on.byVg, 0.0);
    EXPECT_GT (on.byVp, 0.0);
    EXPECT_EQ (on.byVk, -(on.byVg + on.byVp));
}

TEST (TriodeCurrentModels, KorenCombinedFunctionStaysFiniteBeyondTheGuards)
{
    const KorenTriodePlateCurrentModel k (koren);
    const double vpk = 100.0;
    // Above 400 the exponential continues linearly: finite where the plain exponential overflows.
    const double hot = korenGridFor (1000.0, vpk);
    const Outputs above = plate (k, hot, 0.0, vpk);
    EXPECT_TRUE (above.allFinite());
    EXPECT_GT (above.current, 0.0);
    EXPECT_GT (above.byVg, 0.0);
    EXPECT_FALSE (std::isfinite (k.calculatePlateCurrent1stDerivativeByVg (hot, 0.0, vpk)));

    // Below -400 the current is exactly zero.
    EXPECT_TRUE (plate (k, korenGridFor (-1000.0, vpk), 0.0, vpk).allZero());

    // The guarded exponential itself.
    EXPECT_EQ (KorenTriodePlateCurrentModel::guardedExp (1000.0), 5.2214696897641443e173 * 601.0);
    EXPECT_EQ (KorenTriodePlateCurrentModel::guardedExp (-1000.0), 7.04551520987685e-175 / 600.0);
    EXPECT_EQ (KorenTriodePlateCurrentModel::guardedExp (400.0), std::exp (400.0));
    EXPECT_EQ (KorenTriodePlateCurrentModel::guardedExp (-3.5), std::exp (-3.5));
}

TEST (TriodeCurrentModels, ZoelzerKeepsItsOverflow)
{
    // Above about 59 V exp (C Vgk) overflows and the current is infinite: the follower sweeps stop there.
    const ZoelzerTriodeGridCurrentModel z (zoelzer);
    EXPECT_TRUE (std::isfinite (z.calculateGridCurrent (58.0, 0.0, 0.0)));
    EXPECT_EQ (z.calculateGridCurrent (60.0, 0.0, 0.0), std::numeric_limits<double>::infinity());
    // Far below cut-off ln (1 + e) is exactly 0 and the current exactly Ig0.
    EXPECT_EQ (z.calculateGridCurrent (-10.0, 0.0, 0.0), 0.0);
    EXPECT_TRUE (grid (z, -10.0, 0.0, 0.0).allZero());
}

TEST (TriodeCurrentModels, NaNVoltagesGiveNonFiniteResults)
{
    const TriodeLaws laws;
    const auto& [k, v, z, q, plates, grids] = laws;
    for (int terminal = 0; terminal < 2; ++terminal)
    {
        double vs[3] = { -1.0, 0.0, 200.0 };
        vs[terminal] = notANumber;
        for (const auto* m : plates)
        {
            EXPECT_TRUE (std::isnan (m->calculatePlateCurrent (vs[0], vs[1], vs[2])));
            EXPECT_TRUE (std::isnan (plate (*m, vs[0], vs[1], vs[2]).current));
        }
        for (const auto* m : grids)
        {
            EXPECT_TRUE (std::isnan (m->calculateGridCurrent (vs[0], vs[1], vs[2])));
            EXPECT_TRUE (std::isnan (grid (*m, vs[0], vs[1], vs[2]).current));
            double source = notANumber;
            EXPECT_TRUE (std::isnan (m->calculateGridCurrentDirect (source, 0.0, 1e6, 1e-6)));
        }
    }
    // A NaN plate voltage: the plate laws are non-finite, the grid laws do not read it.
    EXPECT_TRUE (std::isnan (plate (k, -1.0, 0.0, notANumber).current));
    EXPECT_TRUE (std::isnan (plate (v, -1.0, 0.0, notANumber).current));
    EXPECT_FALSE (std::isnan (grid (q, 1.0, 0.0, notANumber).current));
}

TEST (TriodeCurrentModels, DirectSolveEdgeCases)
{
    const QuadraticToLinearTriodeGridCurrentModel q (quadratic);
    const ZoelzerTriodeGridCurrentModel z (zoelzer);
    for (const double r : { 1e3, 68e3, 1e6 })
    {
        // Quadratic-to-linear with v <= Vk: the grid at v - R c, the current R c G (0 here: the grid stays at v).
        for (const double v : { 3.0, 2.0 })
        {
            double grid = v;
            EXPECT_EQ (q.calculateGridCurrentDirect (grid, 3.0, r, 1.0 / r), 0.0);
            EXPECT_EQ (grid, v);
        }
        const QuadraticToLinearTriodeGridCurrentModel leaky ({ 2e-4, 0.0, 1e-6, 5.0 });
        double grid = 1.0;
        EXPECT_NEAR (leaky.calculateGridCurrentDirect (grid, 3.0, r, 1.0 / r), 1e-6, 1e-18);
        EXPECT_EQ (grid, 1.0 - r * 1e-6);

        // Zoelzer: v < Vk returns 0 and leaves v; v = Vk returns 0 and sets Vk.
        grid = 2.9;
        EXPECT_EQ (z.calculateGridCurrentDirect (grid, 3.0, r, 1.0 / r), 0.0);
        EXPECT_EQ (grid, 2.9);
        grid = 3.0;
        EXPECT_EQ (z.calculateGridCurrentDirect (grid, 3.0, r, 1.0 / r), 0.0);
        EXPECT_EQ (grid, 3.0);
    }
}

TEST (TriodeCurrentModels, QuadraticToLinearDirectSolveChoosesTheBranchOfTheSolution)
{
    // R = 68 kOhm, Vk = 0, v = 5: the open-circuit difference reaches the knee, but the grid settles at 0.551 V on
    // the quadratic part (14.63 x^2 + x - 5 = 0). Choosing the branch from the open circuit would give 2.517 V.
    const QuadraticToLinearTriodeGridCurrentModel q (quadratic);
    const double r = 68e3;
    double grid = 5.0;
    const double current = q.calculateGridCurrentDirect (grid, 0.0, r, 1.0 / r);
    const double a = quadratic.a;
    EXPECT_NEAR (grid, (std::sqrt (1.0 + 4.0 * a * r * 5.0) - 1.0) / (2.0 * a * r), 1e-12);
    EXPECT_NEAR (grid, 0.5513, 1e-4);
    EXPECT_NEAR (current, (5.0 - grid) / r, 1e-18);
    // It solves the node equation.
    EXPECT_NEAR (grid - 5.0 + r * q.calculateGridCurrent (grid, 0.0, 0.0), 0.0, 1e-12);

    // Continuous across both branch boundaries: the three formulas meet there.
    const double kneeInput = 5.0 + r * q.getKneeValue();
    for (const double v : { 0.0, kneeInput })
    {
        double below = std::nextafter (v, -1.0), at = v, over = std::nextafter (v, 1e9);
        q.calculateGridCurrentDirect (below, 0.0, r, 1.0 / r);
        q.calculateGridCurrentDirect (at, 0.0, r, 1.0 / r);
        q.calculateGridCurrentDirect (over, 0.0, r, 1.0 / r);
        EXPECT_NEAR (below, at, 1e-12) << v;
        EXPECT_NEAR (over, at, 1e-12) << v;
    }
    double atKnee = kneeInput;
    q.calculateGridCurrentDirect (atKnee, 0.0, r, 1.0 / r);
    EXPECT_NEAR (atKnee, 5.0, 1e-12);
}

TEST (TriodeCurrentModels, ProcessPathsDoNotAllocate)
{
    const TriodeLaws laws;
    const auto& [k, v, z, q, plates, grids] = laws;

    double sink = 0.0;
    tessivar::test::AllocationScope scope;
    for (double vg = -80.0; vg < 80.0; vg += 0.7)
    {
        for (const auto* m : plates)
        {
            const Outputs o = plate (*m, vg, 1.0, 250.0);
            sink += o.current + m->calculatePlateCurrent (vg, 1.0, 250.0) +
                    m->calculatePlateCurrent1stDerivativeByVg (vg, 1.0, 250.0) +
                    m->calculatePlateCurrent1stDerivativeByVp (vg, 1.0, 250.0) +
                    m->calculatePlateCurrent1stDerivativeByVk (vg, 1.0, 250.0);
        }
        for (const auto* m : grids)
        {
            double source = vg;
            sink += grid (*m, vg, 1.0, 250.0).current + m->calculateGridCurrentDirect (source, 1.0, 68e3, 1.0 / 68e3);
        }
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_FALSE (std::isnan (sink));
}

} // namespace TriodeCurrentModelsTestFile
