// The four-lane triode laws: each lane equals a scalar evaluation with that lane's parameters, for the SSE2 form
// (PackedType<double, 2>) and for the portable form (PackedType<double, 0>, which is what the SSE2 instance is built
// from on a CPU without SSE2); the two forms give the same bits.

#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/devices/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VectorizedTriodeModel.h"
#include "VantorLib/devices/VectorizedVantorTriodePlateCurrentModelV2.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace VectorizedTriodeCurrentModelsTestFile
{

namespace
{
using namespace VantorLib;

// Results that may hold this value are compared through their bits or with std::isnan, because a
// NaN never compares equal to itself.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// These aliases fix the sample type to double, so a test names just the instruction set and the
// same helper code builds both forms.
template <int Set>
using Plate = VectorizedVantorTriodePlateCurrentModelV2<double, Set>;
template <int Set>
using Grid = VectorizedQuadraticToLinearTriodeGridCurrentModel<double, Set>;
template <int Set>
using Packed = PackedType<double, Set>;

constexpr int sse2 = InstructionSet::sse2;
constexpr int portable = InstructionSet::portable;

// The lanes the lead core uses, and three variants so that every lane differs.
const Plate<sse2>::LaneParameters plateLanes[4] = {
    { 79.334984, 2.202666576e-7, 0.42, 1.6743249e-6, 14.645 },
    { 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5 },
    { 110.0, 3e-7, 1.5, 2e-6, 5.0 },
    { 60.0, 1e-7, 0.8, 9e-7, 30.0 },
};
// Lane 1 has a non-zero c and lanes 1 and 3 a non-zero b, so the checks below zero grid voltage
// compare real values there and not just zeros: lane 1 must give the current 1e-6 and the slope
// 2e-5.
const Grid<sse2>::LaneParameters gridLanes[4] = {
    { 2.152147111422227e-4, 0, 0, 5 },
    { 3e-4, 2e-5, 1e-6, 3 },
    { 1e-4, 0, 0, 1 },
    { 5e-4, 1e-4, 0, 8 },
};

// The table is typed for the sse2 form, so the record is rebuilt field by field: a nested type of
// one instantiation need not convert to that of another. The order here must stay that of the
// record, since the braces assign by position.
template <int Set>
Plate<Set> makePlate()
{
    Plate<Set> m;
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto& p = plateLanes[lane];
        m.setParameters (lane, { p.mu, p.k1, p.kneeVoltage, p.k0, p.offset });
    }
    return m;
}

template <int Set>
Grid<Set> makeGrid()
{
    Grid<Set> m;
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto& p = gridLanes[lane];
        m.setParameters (lane, { p.a, p.b, p.c, p.kneeVoltage });
    }
    return m;
}

// The scalar counterpart of one lane. The scalar record takes a sixth value that the lane record
// does not have, and it is held at 0.0 here; any other value would have no equivalent on the
// vector side.
VantorTriodePlateCurrentModel scalarPlate (int lane)
{
    const auto& p = plateLanes[lane];
    return VantorTriodePlateCurrentModel ({ p.mu, p.k1, p.kneeVoltage, p.k0, p.offset, 0.0 });
}

QuadraticToLinearTriodeGridCurrentModel scalarGrid (int lane)
{
    const auto& p = gridLanes[lane];
    return QuadraticToLinearTriodeGridCurrentModel ({ p.a, p.b, p.c, p.kneeVoltage });
}

// Holds the four outputs of one evaluation, unpacked by lane. It is made of sixteen doubles and
// nothing else, so there is no padding and sameBits can compare the raw memory; a smaller member
// type added here could bring in indeterminate bytes.
struct Lanes
{
    double current[4], byVg[4], byVk[4], byVp[4];
};

// The argument order is current, then the slopes by grid, cathode and plate voltage, the same as
// the output order of the model calls in run. Swapping two arguments would still compile, as they
// share one type.
template <int Set>
Lanes unpack (const Packed<Set>& i, const Packed<Set>& dg, const Packed<Set>& dk, const Packed<Set>& dp)
{
    Lanes out;
    for (int l = 0; l < 4; ++l)
    {
        out.current[l] = i.get (l);
        out.byVg[l] = dg.get (l);
        out.byVk[l] = dk.get (l);
        out.byVp[l] = dp.get (l);
    }
    return out;
}

// Taking the array by reference keeps its length of four in the type, so a shorter array does not
// compile.
template <int Set>
Packed<Set> pack (const double (&v)[4])
{
    return Packed<Set> (v[0], v[1], v[2], v[3]);
}

// The two run overloads differ in the base class they accept, so the same call serves plate and
// grid models and goes through the common interface. Callers name Set explicitly, and the concrete
// model then converts to the matching base.
template <int Set>
Lanes run (const VectorizedTriodePlateCurrentModel<double, Set>& m, const double (&vg)[4], const double (&vk)[4],
           const double (&vp)[4])
{
    Packed<Set> i, dg, dk, dp;
    m.calculatePlateCurrentAndDerivatives (pack<Set> (vg), pack<Set> (vk), pack<Set> (vp), i, dg, dk, dp);
    return unpack (i, dg, dk, dp);
}

template <int Set>
Lanes run (const VectorizedTriodeGridCurrentModel<double, Set>& m, const double (&vg)[4], const double (&vk)[4],
           const double (&vp)[4])
{
    Packed<Set> i, dg, dk, dp;
    m.calculateGridCurrentAndDerivatives (pack<Set> (vg), pack<Set> (vk), pack<Set> (vp), i, dg, dk, dp);
    return unpack (i, dg, dk, dp);
}

// Stricter than comparing with ==: 0.0 and -0.0 count as different, while two NaNs with the same
// bits count as equal. Both matter for the claim that the two forms agree, including in lanes that
// hold no number.
bool sameBits (const Lanes& a, const Lanes& b)
{
    return std::memcmp (&a, &b, sizeof (Lanes)) == 0;
}

::testing::AssertionResult closeTo (double actual, double expected)
{
    // The tolerance is relative, so an expected 1e-3 allows a difference of 1e-15 and an expected
    // 0 allows none. The equality test in front accepts equal infinities, whose difference is NaN.
    // A NaN on either side fails both conditions.
    if (actual == expected || std::abs (actual - expected) <= 1e-12 * std::abs (expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

// Random operating points per lane that cross cut-off, the knee, negative currents and both grid regions.
std::vector<std::array<double, 12>> operatingPoints()
{
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 rng (31);
    std::uniform_real_distribution<double> grid (-45.0, 12.0), cathode (-2.0, 3.0), plate (-5.0, 450.0);
    std::vector<std::array<double, 12>> points;
    for (int i = 0; i < 4000; ++i)
    {
        std::array<double, 12> p;
        for (int l = 0; l < 4; ++l)
        {
            // The layout is grid voltages in 0 to 3, cathode in 4 to 7 and plate in 8 to 11. The
            // cathode is drawn first because the other two are offsets from it: the laws are
            // exercised over chosen grid-to-cathode and plate-to-cathode ranges, whatever the
            // cathode voltage.
            p[l + 4] = cathode (rng);
            p[l] = p[l + 4] + grid (rng);
            // The 3000 V branch is taken for i = 0, 7, ..., 3997, which is 572 points or 2288 lane
            // evaluations. The plate distribution is not drawn from in those rounds, so changing
            // the condition also shifts the random values that follow.
            p[l + 8] = p[l + 4] + (i % 7 == 0 ? 3000.0 : plate (rng)); // far beyond: negative currents with E > 0
        }
        points.push_back (p);
    }
    return points;
}

template <typename Fn>
void forPoints (Fn fn)
{
    for (const auto& p : operatingPoints())
    {
        // Splits the flat record back into one array per electrode; the indices must match the
        // layout written by operatingPoints.
        const double vg[4] = { p[0], p[1], p[2], p[3] }, vk[4] = { p[4], p[5], p[6], p[7] },
                     vp[4] = { p[8], p[9], p[10], p[11] };
        fn (vg, vk, vp);
    }
}
} // namespace

TEST (VectorizedTriodeCurrentModels, PlateLanesEqualScalarEvaluations)
{
    const auto sseModel = makePlate<sse2>();
    const auto portableModel = makePlate<portable>();
    // Counts lane evaluations by the sign of the scalar current. The minimums at the end keep the
    // test from passing when a change to the operating points leaves one of the regions nearly
    // empty.
    int conducting = 0, negative = 0, cutOff = 0;
    forPoints (
        [&] (const double (&vg)[4], const double (&vk)[4], const double (&vp)[4])
        {
            const Lanes fast = run<sse2> (sseModel, vg, vk, vp);
            // A failed ASSERT returns from the lambda alone, so the remaining points still run.
            // This also requires the lambda to return void.
            ASSERT_TRUE (sameBits (fast, run<portable> (portableModel, vg, vk, vp)));
            for (int l = 0; l < 4; ++l)
            {
                const auto scalar = scalarPlate (l);
                double i, dg, dk, dp;
                scalar.calculatePlateCurrentAndDerivatives (vg[l], vk[l], vp[l], i, dg, dk, dp);
                // The sign of this value picks the reference: the combined scalar function where
                // it is not negative, the separate single-output functions where it is. A NaN
                // would take the second branch and fail in closeTo.
                const double single = scalar.calculatePlateCurrent (vg[l], vk[l], vp[l]);
                if (single >= 0.0)
                {
                    // Where the scalar current is not negative, all four outputs agree (E <= 0: all zero in both).
                    EXPECT_TRUE (closeTo (fast.current[l], i));
                    EXPECT_TRUE (closeTo (fast.byVg[l], dg));
                    EXPECT_TRUE (closeTo (fast.byVk[l], dk));
                    EXPECT_TRUE (closeTo (fast.byVp[l], dp));
                    (single > 0.0 ? conducting : cutOff) += 1;
                }
                else
                {
                    // No clamp: the negative current of the single function, with the unclamped derivatives.
                    EXPECT_TRUE (closeTo (fast.current[l], single));
                    EXPECT_TRUE (
                        closeTo (fast.byVg[l], scalar.calculatePlateCurrent1stDerivativeByVg (vg[l], vk[l], vp[l])));
                    EXPECT_TRUE (
                        closeTo (fast.byVp[l], scalar.calculatePlateCurrent1stDerivativeByVp (vg[l], vk[l], vp[l])));
                    ++negative;
                }
            }
        });
    // The totals are out of 16000 lane evaluations, 4000 points with four lanes each.
    EXPECT_GT (conducting, 1000);
    EXPECT_GT (cutOff, 1000);
    EXPECT_GT (negative, 100);
}

TEST (VectorizedTriodeCurrentModels, GridLanesEqualScalarEvaluations)
{
    const auto sseModel = makeGrid<sse2>();
    const auto portableModel = makeGrid<portable>();
    forPoints (
        [&] (const double (&vg)[4], const double (&vk)[4], const double (&vp)[4])
        {
            const Lanes fast = run<sse2> (sseModel, vg, vk, vp);
            ASSERT_TRUE (sameBits (fast, run<portable> (portableModel, vg, vk, vp)));
            for (int l = 0; l < 4; ++l)
            {
                const auto scalar = scalarGrid (l);
                double i, dg, dk, dp;
                scalar.calculateGridCurrentAndDerivatives (vg[l], vk[l], vp[l], i, dg, dk, dp);
                EXPECT_TRUE (closeTo (fast.current[l], i));
                // The grid current does not depend on the plate voltage, so this slope is exactly
                // zero in both regions and needs no tolerance.
                EXPECT_EQ (fast.byVp[l], 0.0);
                // A difference of exactly 0 belongs to the lower branch. The current is compared
                // with the scalar law before this split because the two agree in both regions; the
                // slopes agree just above zero.
                if (vg[l] - vk[l] > 0.0)
                {
                    EXPECT_TRUE (closeTo (fast.byVg[l], dg));
                    EXPECT_TRUE (closeTo (fast.byVk[l], dk));
                }
                else
                {
                    // Below zero u = 0: the current c and the slope b (the scalar law's slope there is 0).
                    EXPECT_EQ (fast.current[l], gridLanes[l].c);
                    EXPECT_EQ (fast.byVg[l], gridLanes[l].b);
                    EXPECT_EQ (fast.byVk[l], -gridLanes[l].b);
                }
            }
        });
}

TEST (VectorizedTriodeCurrentModels, LanesAreIndependent)
{
    // Changing one lane's record or input leaves the other lanes' outputs unchanged.
    auto plate = makePlate<sse2>();
    auto grid = makeGrid<sse2>();
    // The grid-to-cathode voltages are -2.0, -0.5, -0.1 and 0.8. Lane 2 therefore starts below
    // zero with a grid current of c = 0, and moves to 7.0 - 0.5 = 6.5 V later, so its change is
    // certain to show.
    const double vg[4] = { -1.0, -0.5, 0.4, 2.0 }, vk[4] = { 1.0, 0.0, 0.5, 1.2 }, vp[4] = { 150, 200, 250, 300 };
    const Lanes platesBefore = run<sse2> (plate, vg, vk, vp);
    const Lanes gridsBefore = run<sse2> (grid, vg, vk, vp);

    plate.setParameters (2, { 50.0, 1e-6, 3.0, 1e-5, 1.0 });
    grid.setParameters (2, { 1e-2, 1e-3, 1e-4, 0.1 });
    double moved[4] = { -1.0, -0.5, 7.0, 2.0 };
    const Lanes platesAfter = run<sse2> (plate, moved, vk, vp);
    const Lanes gridsAfter = run<sse2> (grid, moved, vk, vp);
    // An SSE2 register holds two doubles, so one of these lanes shares its register with lane 2
    // and would show a spill between neighbours. Exact equality is right here, as the inputs and
    // records of these lanes are the same in both runs.
    for (const int l : { 0, 1, 3 })
    {
        EXPECT_EQ (platesAfter.current[l], platesBefore.current[l]);
        EXPECT_EQ (platesAfter.byVg[l], platesBefore.byVg[l]);
        EXPECT_EQ (gridsAfter.current[l], gridsBefore.current[l]);
        EXPECT_EQ (gridsAfter.byVk[l], gridsBefore.byVk[l]);
    }
    EXPECT_NE (platesAfter.current[2], platesBefore.current[2]);
    EXPECT_NE (gridsAfter.current[2], gridsBefore.current[2]);

    // getParameters hands out each lane's record; out-of-range lanes give null and are ignored when set.
    EXPECT_EQ (plate.getParameters (2)[0], 50.0);
    // The record is read as plain doubles in declaration order, so for the plate index 0 is mu and
    // index 4 the offset, and for the grid index 3 is the knee voltage. Reordering the fields
    // would change what these indices return.
    EXPECT_EQ (plate.getParameters (1)[0], 89.5544);
    EXPECT_EQ (plate.getParameters (1)[4], 50.5);
    EXPECT_EQ (grid.getParameters (0)[0], 2.152147111422227e-4);
    EXPECT_EQ (grid.getParameters (3)[3], 8.0);
    EXPECT_EQ (plate.getParameters (4), nullptr);
    EXPECT_EQ (grid.getParameters (-1), nullptr);
    // The empty record would alter some lane's output if the index were wrapped or clamped into 0
    // to 3, so identical bits before and after show that the call had no effect.
    plate.setParameters (4, {});
    EXPECT_TRUE (sameBits (run<sse2> (plate, moved, vk, vp), platesAfter));
}

TEST (VectorizedTriodeCurrentModels, NonFiniteLanes)
{
    // A NaN grid voltage: the grid law takes u = 0 in that lane; the plate law's outputs are not numbers there.
    // Other lanes are untouched. Both forms agree.
    const double vg[4] = { notANumber, -1.0, notANumber, 0.5 }, vk[4] = { 0, 0, 0, 0 },
                 vp[4] = { 200, 200, notANumber, 200 };
    const auto grid = makeGrid<sse2>();
    const Lanes g = run<sse2> (grid, vg, vk, vp);
    EXPECT_TRUE (sameBits (g, run<portable> (makeGrid<portable>(), vg, vk, vp)));
    // Lanes 0 and 2 have c = 0 and lane 0 has b = 0, so the expected values are plain zeros where
    // a NaN would otherwise come through. This relies on a maximum that yields its second operand
    // for a NaN, as the PackedType test checks.
    EXPECT_EQ (g.current[0], gridLanes[0].c);
    EXPECT_EQ (g.byVg[0], gridLanes[0].b);
    EXPECT_EQ (g.current[2], gridLanes[2].c);

    const auto plate = makePlate<sse2>();
    const Lanes p = run<sse2> (plate, vg, vk, vp);
    EXPECT_TRUE (sameBits (p, run<portable> (makePlate<portable>(), vg, vk, vp)));
    EXPECT_TRUE (std::isnan (p.current[0]) && std::isnan (p.byVg[0]) && std::isnan (p.byVk[0]));
    EXPECT_TRUE (std::isnan (p.current[2]));
    // Lanes 1 and 3 lie beside the NaN lanes and must still conduct.
    EXPECT_GT (p.current[1], 0.0);
    EXPECT_GT (p.current[3], 0.0);

    // A lane in cut-off gives zeros even when its knee term is infinite.
    const double cutVg[4] = { -20.0, -20.0, -20.0, -20.0 }, cutVp[4] = { -0.42, -4.2, -1.5, -0.8 };
    const Lanes cut = run<sse2> (plate, cutVg, vk, cutVp);
    for (int l = 0; l < 4; ++l)
        EXPECT_TRUE (cut.current[l] == 0.0 && cut.byVg[l] == 0.0 && cut.byVk[l] == 0.0 && cut.byVp[l] == 0.0);
}

TEST (VectorizedTriodeCurrentModels, DeviceSetAndAllocation)
{
    const auto plate = makePlate<sse2>();
    const auto grid = makeGrid<sse2>();
    // The set points at the models and does not own them, so both are declared before it and
    // outlive it. The calls below go through these pointers, as a user of the set would make them.
    VectorizedTriodeModel<double, sse2> set;
    set.gridCurrentModel = &grid;
    set.plateCurrentModel = &plate;
    for (auto& lane : set.lanes)
        lane = { 62500.0, 2.3e-12, 2.4e-12, 9e-13 };
    EXPECT_EQ (set.plateCurrentModel->getParameters (0)[0], 79.334984);

    Packed<sse2> vg (-1.0), vk (0.5), vp (180.0), i, a, b, c, sum;
    // Opened after the models and operands exist, so the count covers the evaluation loop alone.
    tessivar::test::AllocationScope scope;
    for (int n = 0; n < 1000; ++n)
    {
        set.plateCurrentModel->calculatePlateCurrentAndDerivatives (vg, vk, vp, i, a, b, c);
        // The next call overwrites i, so each current is added at once. Using the sum after the
        // loop keeps the evaluations from being discarded as unused work.
        sum = sum + i;
        set.gridCurrentModel->calculateGridCurrentAndDerivatives (vg, vk, vp, i, a, b, c);
        sum = sum + i;
        vg = vg + Packed<sse2> (0.001);
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum.get (3)));
}

TEST (PackedType, BothFormsGiveTheSameBits)
{
    // Every operation on awkward operands (signed zeros, infinities, NaN in either position) in both forms.
    const double values[] = {
        0.0, -0.0, 1.5, -2.25, 1e300, -1e-310, std::numeric_limits<double>::infinity(), notANumber
    };
    constexpr int count = sizeof (values) / sizeof (values[0]);
    // Compares representations and not values, so a differing zero sign or NaN pattern counts as a
    // mismatch.
    auto bits = [] (double x)
    {
        std::uint64_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    };
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
        {
            // Lanes 0 and 1 hold the same pair with the operands exchanged, so each round covers
            // both orders, which matters for max and the comparisons. Lanes 2 and 3 pair the
            // values with 1.0 and -1.0.
            const Packed<sse2> a (values[i], values[j], values[j], values[i]), b (values[j], values[i], 1.0, -1.0);
            const Packed<portable> pa (values[i], values[j], values[j], values[i]),
                pb (values[j], values[i], 1.0, -1.0);
            // The two arrays are compared by index, so an operation added to one must be added at
            // the same place in the other and counted in the loop limit of 9. The 64 value pairs
            // give 64 * 9 * 4 = 2304 comparisons.
            const Packed<sse2> fast[] = { a + b,
                                          a - b,
                                          a * b,
                                          a / b,
                                          -a,
                                          max (a, b),
                                          sqrt (a),
                                          select (lessThan (a, b), a, b),
                                          select (lessOrEqual (a, b), b, a) };
            const Packed<portable> slow[] = { pa + pb,
                                              pa - pb,
                                              pa * pb,
                                              pa / pb,
                                              -pa,
                                              max (pa, pb),
                                              sqrt (pa),
                                              select (lessThan (pa, pb), pa, pb),
                                              select (lessOrEqual (pa, pb), pb, pa) };
            for (int op = 0; op < 9; ++op)
                for (int l = 0; l < 4; ++l)
                    EXPECT_EQ (bits (fast[op].get (l)), bits (slow[op].get (l)))
                        << "operation " << op << " lane " << l << " of " << values[i] << ", " << values[j];
        }

    // max gives the second operand when either is a NaN; set and get address single lanes.
    EXPECT_EQ (max (Packed<sse2> (notANumber), Packed<sse2> (0.0)).get (1), 0.0);
    Packed<sse2> p (1.0, 2.0, 3.0, 4.0);
    // Lane 2 changes from 3 to 9, so the lanes add up to 1 + 2 + 9 + 4 = 16; a write to any other
    // lane would give a different sum.
    p.set (2, 9.0);
    EXPECT_EQ (p.get (0) + p.get (1) + p.get (2) + p.get (3), 16.0);
    // Two 16-byte registers and no further members: the type needs 16-byte aligned storage and can
    // be laid out as four consecutive doubles.
    EXPECT_EQ (alignof (Packed<sse2>), 16u);
    EXPECT_EQ (sizeof (Packed<sse2>), 32u);
}

} // namespace VectorizedTriodeCurrentModelsTestFile
