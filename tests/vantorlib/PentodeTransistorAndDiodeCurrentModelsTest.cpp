// The pentode, transistor and diode laws beyond the Python reference checks (tests/probe/check_laws.py): argument
// orders, what getParameters hands out, derived values, the asymmetric diode's asymmetry, the antiparallel pair's
// forwarding, NaN inputs and allocation.

#include "VantorLib/devices/EbersMollBJTBaseCurrentModel.h"
#include "VantorLib/devices/EbersMollBJTCollectorCurrentModel.h"
#include "VantorLib/devices/KorenPentodePlateCurrentModel.h"
#include "VantorLib/devices/KorenPentodeScreenCurrentModel.h"
#include "VantorLib/devices/ShockleyAntiparallelDiodesCurrentModel.h"
#include "VantorLib/devices/ZoelzerPentodeGridCurrentModel.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below is local to this file (the test executables are built in batches).
namespace PentodeTransistorAndDiodeCurrentModelsTestFile
{

namespace
{
using namespace VantorLib;

// Fed in as a voltage by the NaN test. NaN never compares equal, even to itself, so results are
// checked with std::isnan and not EXPECT_EQ.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Filled by position. The getParameters test reads the same seven numbers back by index, so a
// changed value or order here must be changed in its expected array too.
const KorenPentodePlateCurrentModel::Parameters el34{ 11, 1.35, 650, 4200, 60, 24, 0.2 };
const ZoelzerPentodeGridCurrentModel::Parameters pentodeGrid{ 0.0003344575, 12.28975, 1.1849, 0 };
const ShockleyAntiparallelDiodesCurrentModel::Parameters fuzzDiodes{ 2.228224e-8, 17.691988579516337, 1.92e-7 };
const EbersMollBJTCollectorCurrentModel::Parameters collector{ 9.654e-6, 16.666666666666664, 114.24, 217.8, 80.64 };
const EbersMollBJTBaseCurrentModel::Parameters base{ 2.04e-15, 38.759689922480618, 400, 3.377 };

// One of each law of this file with the values above.
struct OtherLaws
{
    // The order of these members matters: two tests unpack the struct with a structured binding,
    // which goes by position and not by name. Adding or moving a member means changing both
    // bindings.
    const KorenPentodePlateCurrentModel plate{ el34 };
    // The first, second and fourth numbers of el34, so plate and screen describe the same tube.
    const KorenPentodeScreenCurrentModel screen{ { 11, 1.35, 4200 } };
    const ZoelzerPentodeGridCurrentModel grid{ pentodeGrid };
    const EbersMollBJTCollectorCurrentModel ic{ collector };
    const EbersMollBJTBaseCurrentModel ib{ base };
    const ShockleyAntiparallelDiodesCurrentModel pair{ fuzzDiodes };
};
} // namespace

TEST (PentodeCurrentModels, PlateCombinedFunctionTakesPlateBeforeScreen)
{
    const KorenPentodePlateCurrentModel m (el34);
    // The combined function gives the single functions' bits, also at cut-off (the second and last rows).
    const double rows[][4] = { { -20.0, 1.0, 400.0, 150.0 },
                               { -400.0, 0.0, 460.0, 463.0 },
                               { 3.0, 0.5, 120.0, 20.0 },
                               { -45.0, 0.2, 455.0, -5.0 },
                               { 0.0, 0.0, -10.0, 100.0 } };
    // Each row is in the order of the single functions: vg, vk, vs, vp. The first row therefore
    // has the screen at 400 and the plate at 150.
    for (const auto& row : rows)
    {
        const double vg = row[0], vk = row[1], vs = row[2], vp = row[3];
        double i, dg, dk, dp, ds;
        // Here vp goes in before vs, and dp comes out before ds, the reverse of the single
        // functions below. Passing the row's order unchanged would evaluate the first row with the
        // plate at 400 and the screen at 150.
        m.calculatePlateCurrentAndDerivatives (vg, vk, vp, vs, i, dg, dk, dp, ds);
        EXPECT_EQ (i, m.calculatePlateCurrent (vg, vk, vs, vp));
        EXPECT_EQ (dg, m.calculatePlateCurrent1stDerivativeByVg (vg, vk, vs, vp));
        EXPECT_EQ (dk, m.calculatePlateCurrent1stDerivativeByVk (vg, vk, vs, vp));
        EXPECT_EQ (dp, m.calculatePlateCurrent1stDerivativeByVp (vg, vk, vs, vp));
        EXPECT_EQ (ds, m.calculatePlateCurrent1stDerivativeByVs (vg, vk, vs, vp));
    }
    const double vg = -20.0, vk = 1.0, vs = 400.0, vp = 150.0;
    double i, dg, dk, dp, ds;
    m.calculatePlateCurrentAndDerivatives (vg, vk, vp, vs, i, dg, dk, dp, ds);
    // If the two derivatives were equal at this point, outputs written in swapped order would go
    // unnoticed. The positive current below shows that the point conducts, so the Kg2 comparison
    // further down is not merely 0 against 0.
    EXPECT_NE (dp, ds);
    EXPECT_GT (i, 0.0);

    // Kg2 is carried but not used by the plate law.
    KorenPentodePlateCurrentModel::Parameters other = el34;
    other.kg2 = 1.0;
    EXPECT_EQ (KorenPentodePlateCurrentModel (other).calculatePlateCurrent (vg, vk, vs, vp), i);
}

TEST (PentodeCurrentModels, ScreenAndGridCombinedFunctionsFollowTheSingleFunctions)
{
    const KorenPentodeScreenCurrentModel screen ({ 11, 1.35, 4200 });
    const ZoelzerPentodeGridCurrentModel grid (pentodeGrid);
    for (const double vg : { -30.0, -0.2, 0.3, 5.0 })
    {
        const double vk = 0.5, vs = 350.0, vp = 200.0;
        double i, dg, dk, ds, dp;
        // Unlike the plate law, this combined function takes vs before vp and returns ds before
        // dp, so its inputs match the single functions' order.
        screen.calculateScreenCurrentAndDerivatives (vg, vk, vs, vp, i, dg, dk, ds, dp);
        EXPECT_EQ (i, screen.calculateScreenCurrent (vg, vk, vs, vp));
        EXPECT_EQ (dg, screen.calculateScreenCurrent1stDerivativeByVg (vg, vk, vs, vp));
        EXPECT_EQ (dk, screen.calculateScreenCurrent1stDerivativeByVk (vg, vk, vs, vp));
        EXPECT_EQ (ds, screen.calculateScreenCurrent1stDerivativeByVs (vg, vk, vs, vp));
        // The screen current does not depend on the plate voltage, yet the derivative is still
        // written, as an exact zero.
        EXPECT_EQ (dp, 0.0);

        grid.calculateGridCurrentAndDerivatives (vg, vk, vs, vp, i, dg, dk, ds, dp);
        EXPECT_EQ (i, grid.calculateGridCurrent (vg, vk, vs, vp));
        EXPECT_EQ (dg, grid.calculateGridCurrent1stDerivativeByVg (vg, vk, vs, vp));
        // The grid current depends only on vg - vk, so the two derivatives are exact opposites.
        // Where both are zero the check still holds, because -0.0 == 0.0.
        EXPECT_EQ (dk, -dg);
        EXPECT_EQ (ds, 0.0);
        EXPECT_EQ (dp, 0.0);
    }
    // At and below screen cut-off (x <= 0) the screen law is exactly 0 everywhere.
    double i, dg, dk, ds, dp;
    // With mu = 11 the screen's 440 V counts as 440 / 11 = 40 V at the grid, which just cancels vg
    // = -40: the point lies on the edge x = 0, where the zero branch must already apply.
    screen.calculateScreenCurrentAndDerivatives (-40.0, 0.0, 440.0, 300.0, i, dg, dk, ds, dp);
    EXPECT_TRUE (i == 0.0 && dg == 0.0 && dk == 0.0 && ds == 0.0 && dp == 0.0);
}

TEST (DeviceCurrentModels, GetParametersHandsOutWhatTheStagesRead)
{
    // The pentode plate law gives mu first; the screen, pentode grid and transistor laws give nothing.
    const KorenPentodePlateCurrentModel plate (el34);
    // An ASSERT, since the loop below indexes the pointer and must not run on null.
    ASSERT_NE (plate.getParameters(), nullptr);
    const double expected[] = { 11, 1.35, 650, 4200, 60, 24, 0.2 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (plate.getParameters()[i], expected[i]);
    EXPECT_EQ (KorenPentodeScreenCurrentModel ({ 11, 1.35, 4200 }).getParameters(), nullptr);
    EXPECT_EQ (ZoelzerPentodeGridCurrentModel (pentodeGrid).getParameters(), nullptr);
    EXPECT_EQ (EbersMollBJTCollectorCurrentModel (collector).getParameters(), nullptr);
    EXPECT_EQ (EbersMollBJTBaseCurrentModel (base).getParameters(), nullptr);

    // The antiparallel pair hands out its symmetric member's record {Is, k, G}.
    const ShockleyAntiparallelDiodesCurrentModel pair (fuzzDiodes);
    // Compares addresses, not contents: the pair returns its symmetric member's own array, so
    // there is no second copy that could go stale after setParameters.
    EXPECT_EQ (pair.getParameters(), pair.getSymmetric().getParameters());
    EXPECT_EQ (pair.getParameters()[0], 2.228224e-8);
    EXPECT_EQ (pair.getParameters()[1], 17.691988579516337);
    EXPECT_EQ (pair.getParameters()[2], 1.92e-7);
}

TEST (DiodeCurrentModels, AsymmetricPairHasHalfTheReverseExponentAndMoreLeakage)
{
    const ShockleyAntiparallelDiodesCurrentModel pair (fuzzDiodes);
    const auto& asymmetric = pair.getAsymmetric();
    // Halving a double is exact, so equality can be demanded without a tolerance.
    EXPECT_EQ (asymmetric.getReverseK(), 0.5 * fuzzDiodes.k);
    EXPECT_EQ (asymmetric.getLeakageConductance(), 1.5 * fuzzDiodes.g);

    for (const double v : { 0.05, 0.3, 0.6, 1.2 })
    {
        // The voltage across the pair is the second argument minus the first. (0, v) drives it
        // forwards, (0, -v) backwards, and the (v, 0) of the formula check below is again a drive
        // of -v.
        const double forward = asymmetric.calculateCurrent (0.0, v);
        const double reverse = asymmetric.calculateCurrent (0.0, -v);
        EXPECT_GT (forward, 0.0);
        EXPECT_LT (reverse, 0.0);
        // The 1 % margin keeps rounding from passing as asymmetry. The smallest voltage is the
        // tightest case: at 0.05 the forward current is about 5.4e-8 and the reverse about 4.0e-8.
        EXPECT_GT (forward, -reverse * 1.01) << v; // not odd: the forward diode conducts more
        // The symmetric pair is odd.
        EXPECT_EQ (pair.getSymmetric().calculateCurrent (0.0, -v), -pair.getSymmetric().calculateCurrent (0.0, v));
    }
    // I (-V) against the formula with kr = 0.5 k and Gl = 1.5 G (and not with k and G).
    const double v = 0.4, is = fuzzDiodes.is, k = fuzzDiodes.k, g = fuzzDiodes.g;
    // The expected value is about -8.8e-7, so the tolerance allows roughly one part in 1e9. Using
    // k in place of 0.5 k would give about -2.6e-5 and fail clearly.
    EXPECT_NEAR (asymmetric.calculateCurrent (v, 0.0), is * (std::exp (-k * v) - std::exp (0.5 * k * v)) - 1.5 * g * v,
                 1e-15);

    // A new record re-derives kr and Gl, in the pair's members too.
    ShockleyAntiparallelDiodesCurrentModel changed (fuzzDiodes);
    changed.setParameters ({ 1e-12, 20.0, 1e-6 });
    // 0.5 × 20 = 10 and 1.5 × 1e-6 = 1.5e-6. Together with the k read through getParameters below,
    // this shows that the new record reached both members.
    EXPECT_EQ (changed.getAsymmetric().getReverseK(), 10.0);
    EXPECT_EQ (changed.getAsymmetric().getLeakageConductance(), 1.5e-6);
    EXPECT_EQ (changed.getParameters()[1], 20.0);
}

TEST (DiodeCurrentModels, PairForwardsToItsMembers)
{
    const ShockleyAntiparallelDiodesCurrentModel pair (fuzzDiodes);
    // With the other end held at 0.2, the voltages across the pair are -1.0, -0.3, -0.2, 0.05 and
    // 0.5, so both directions are covered.
    for (const double vo : { -0.8, -0.1, 0.0, 0.25, 0.7 })
    {
        double i, di, dout, ri, rdi, rdo;
        pair.calculateSymmetricCurrentAndDerivatives (0.2, vo, i, di, dout);
        pair.getSymmetric().calculateCurrentAndDerivatives (0.2, vo, ri, rdi, rdo);
        EXPECT_TRUE (i == ri && di == rdi && dout == rdo);
        // Only the difference of the two voltages counts, so raising one end has the same effect
        // as lowering the other.
        EXPECT_EQ (di, -dout);
        pair.calculateAsymmetricCurrentAndDerivatives (0.2, vo, i, di, dout);
        pair.getAsymmetric().calculateCurrentAndDerivatives (0.2, vo, ri, rdi, rdo);
        EXPECT_TRUE (i == ri && di == rdi && dout == rdo);
        EXPECT_EQ (di, -dout);
    }
}

TEST (DeviceCurrentModels, NaNVoltagesGiveNonFiniteResults)
{
    const OtherLaws laws;
    // Binds references to the members in declaration order; no model is copied.
    const auto& [plate, screen, grid, ic, ib, pair] = laws;

    // Ordered comparisons with NaN are false, so a cut-off written as "conduct if x > 0" would
    // turn a NaN into a plausible zero current. These checks demand that the NaN comes through.
    EXPECT_TRUE (std::isnan (plate.calculatePlateCurrent (notANumber, 0.0, 400.0, 200.0)));
    EXPECT_TRUE (std::isnan (plate.calculatePlateCurrent (-10.0, 0.0, 400.0, notANumber)));
    // The NaN goes into vs because the screen law ignores vp.
    EXPECT_TRUE (std::isnan (screen.calculateScreenCurrent (-10.0, 0.0, notANumber, 200.0)));
    EXPECT_TRUE (std::isnan (grid.calculateGridCurrent (notANumber, 0.0, 400.0, 200.0)));
    EXPECT_TRUE (std::isnan (ic.calculateCollectorCurrent (0.6, 0.0, notANumber)));
    EXPECT_TRUE (std::isnan (ib.calculateBaseCurrent (notANumber, 0.0, 5.0)));
    double i, di, dout;
    // The pair is tried with the NaN at either end: at the second argument here, at the first in
    // the asymmetric call below.
    pair.calculateSymmetricCurrentAndDerivatives (0.0, notANumber, i, di, dout);
    EXPECT_TRUE (std::isnan (i) && std::isnan (dout));
    pair.calculateAsymmetricCurrentAndDerivatives (notANumber, 0.0, i, di, dout);
    EXPECT_TRUE (std::isnan (i) && std::isnan (dout));
}

TEST (DeviceCurrentModels, CombinedFunctionsDoNotAllocate)
{
    const OtherLaws laws;
    const auto& [plate, screen, grid, ic, ib, pair] = laws;

    double sink = 0.0, i, a, b, c, d;
    // Opened after the models are built, so that only the calls in the loop are counted.
    tessivar::test::AllocationScope scope;
    for (double v = -2.0; v < 2.0; v += 0.01)
    {
        // vp = 200 comes before vs = 400 here, while the screen call below passes 400 before 200:
        // both describe the same operating point. The factor 10 sweeps the grid from -20 to nearly
        // 20, through cut-off and conduction.
        plate.calculatePlateCurrentAndDerivatives (10.0 * v, 0.0, 200.0, 400.0, i, a, b, c, d);
        sink += i;
        screen.calculateScreenCurrentAndDerivatives (10.0 * v, 0.0, 400.0, 200.0, i, a, b, c, d);
        sink += i;
        grid.calculateGridCurrentAndDerivatives (v, 0.0, 400.0, 200.0, i, a, b, c, d);
        sink += i;
        // Scaled to about -0.6 to 0.6, since the current grows exponentially with this voltage.
        ic.calculateCollectorCurrentAndDerivatives (0.3 * v, 0.0, 4.5, i, a, b, c);
        sink += i;
        ib.calculateBaseCurrentAndDerivatives (0.3 * v, 0.0, 4.5, i, a, b, c);
        sink += i;
        pair.calculateSymmetricCurrentAndDerivatives (0.0, v, i, a, b);
        sink += i;
        pair.calculateAsymmetricCurrentAndDerivatives (0.0, v, i, a, b);
        sink += i;
    }
    EXPECT_EQ (scope.count(), 0u);
    // Summing uses every computed current, and an infinity or NaN from a single step would stay in
    // the sum, so this one check covers the whole sweep.
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace PentodeTransistorAndDiodeCurrentModelsTestFile
