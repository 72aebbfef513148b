// The BrannochReravuZoduzirir head's triode device sets: their constants digit for digit, the sharing of the law
// objects, and the laws' values at the points that matter (cut-off, the grid law's knee, lane equality). The laws
// against a numpy transcription on a grid: tests/probe/check_brannoch_nodal.py.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirTriodeModelsTestFile
{

namespace
{
using namespace VantorLib;
namespace Sets = BrannochReravuZoduzirirTriodeModels;
using Packed = PackedType<double, InstructionSet::sse2>;

// One row of the constants test. The name is printed when the two values differ, so it must tell
// which constant and lane it came from.
struct Constant
{
    std::string name;
    double actual;
    double expected;
};

TEST (BrannochReravuZoduzirirTriodeModels, ConstantsAreTheTables)
{
    const double* plate = Sets::vantorTriodePlateCurrentModel().getParameters();
    const auto& grid = Sets::quadraticToLinearTriodeGridCurrentModel();
    const TriodeModel& hd = Sets::hdModel();
    // The grid rows belong together: with b and Ig0 at 0, the current at the knee is a * 5 * 5 =
    // 0.00538036..., and the slope there is 2 * a * 5 = 0.00215214.... Changing a or the knee
    // means changing both derived rows and the literals in the tests below.
    std::vector<Constant> rows = {
        { "plate mu", plate[0], 89.5544 },
        { "plate gridSlope", plate[1], 4.171717e-08 },
        { "plate kneeVoltage", plate[2], 4.2 },
        { "plate perveance", plate[3], 1.09433e-06 },
        { "plate offsetVoltage", plate[4], 50.5 },
        { "plate gridQuadratic", plate[5], 0.16 },
        { "grid a", grid.getParameters()[0], 0.0002152147111422227 },
        { "grid b", grid.getParameters()[1], 0.0 },
        { "grid Ig0", grid.getParameters()[2], 0.0 },
        { "grid knee", grid.getParameters()[3], 5.0 },
        { "grid slope", grid.getKneeSlope(), 0.002152147111422227 },
        { "grid knee current", grid.getKneeValue(), 0.005380367778555568 },
        { "hd rp", hd.plateResistance, 62500 },
        { "hd Cgk", hd.gridCathodeCapacitance, 2.3e-12 },
        { "hd Cgp", hd.gridPlateCapacitance, 2.4e-12 },
        { "hd Cpk", hd.plateCathodeCapacitance, 9e-13 },
    };

    // Four-lane plate law: its per-lane records, every lane alike.
    const char* plateNames[] = { "mu", "gridSlope", "kneeVoltage", "perveance", "offsetVoltage" };
    // These are not the scalar plate law's values (mu is 79.33 here and 89.55 there), so neither
    // table can be filled in from the other.
    const double plateValues[] = { 79.334984, 2.202666576e-07, 0.42, 1.6743249000000001e-06, 14.645 };
    const auto& quadPlate = Sets::quadVectorizedVantorTriodePlateCurrentModel();
    const auto& quadGrid = Sets::quadVectorizedQuadraticToLinearTriodeGridCurrentModel();
    const double gridValues[] = { 0.0002152147111422227, 0.0, 0.0, 5.0 };
    for (int lane = 0; lane < 4; ++lane)
    {
        const std::string at = " lane " + std::to_string (lane);
        for (int i = 0; i < 5; ++i)
            rows.push_back ({ std::string ("4-lane plate ") + plateNames[i] + at, quadPlate.getParameters (lane)[i],
                              plateValues[i] });
        for (int i = 0; i < 4; ++i)
            rows.push_back (
                { "4-lane grid record " + std::to_string (i) + at, quadGrid.getParameters (lane)[i], gridValues[i] });
        // Both lead sets are held to the same resistance and capacitances as hdModel in every
        // lane.
        for (const auto* set : { &Sets::vectorizedTriodeModelDualLeadA(), &Sets::vectorizedTriodeModelDualLeadB() })
        {
            const auto& c = set->lanes[lane];
            rows.push_back ({ "lead rp" + at, c.plateResistance, 62500 });
            rows.push_back ({ "lead Cgk" + at, c.gridCathodeCapacitance, 2.3e-12 });
            rows.push_back ({ "lead Cgp" + at, c.gridPlateCapacitance, 2.4e-12 });
            rows.push_back ({ "lead Cpk" + at, c.plateCathodeCapacitance, 9e-13 });
        }
    }

    // The four-lane grid law's derived values, computed per lane at set-up: the current at the knee, and the slope
    // beyond it (its derivative by Vg there).
    Packed current, byVg, byVk, byVp;
    // Vg - Vk = 6 - 1 = 5 puts the call exactly on the knee, where the quadratic and the linear
    // part agree in both value and slope. One call therefore yields both derived numbers.
    quadGrid.calculateGridCurrentAndDerivatives (Packed (6.0), Packed (1.0), Packed (100.0), current, byVg, byVk, byVp);
    for (int lane = 0; lane < 4; ++lane)
    {
        rows.push_back (
            { "4-lane knee current lane " + std::to_string (lane), current.get (lane), 0.005380367778555568 });
        rows.push_back ({ "4-lane slope lane " + std::to_string (lane), byVg.get (lane), 0.002152147111422227 });
    }

    // The comparison is exact, so each literal needs enough digits to round to the very double the
    // model holds.
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.name;
}

TEST (BrannochReravuZoduzirirTriodeModels, SetsShareTheirLawObjects)
{
    const auto& a = Sets::vectorizedTriodeModelDualLeadA();
    const auto& b = Sets::vectorizedTriodeModelDualLeadB();
    // The two sets are separate objects; only the laws they point to are shared. The checks below
    // compare addresses, so a copy of a law with equal parameters would fail them.
    EXPECT_NE (&a, &b);
    EXPECT_EQ (a.gridCurrentModel, &Sets::quadVectorizedQuadraticToLinearTriodeGridCurrentModel());
    EXPECT_EQ (a.plateCurrentModel, &Sets::quadVectorizedVantorTriodePlateCurrentModel());
    EXPECT_EQ (b.gridCurrentModel, a.gridCurrentModel);
    EXPECT_EQ (b.plateCurrentModel, a.plateCurrentModel);
    EXPECT_EQ (Sets::hdModel().gridCurrentModel, &Sets::quadraticToLinearTriodeGridCurrentModel());
    EXPECT_EQ (Sets::hdModel().plateCurrentModel, &Sets::vantorTriodePlateCurrentModel());
    // What two models would take: the same objects.
    EXPECT_EQ (&Sets::hdModel(), &Sets::hdModel());
    // A second call must return the address of the first, which rules out an accessor that builds
    // a new set on each call.
    EXPECT_EQ (&Sets::vectorizedTriodeModelDualLeadA(), &a);
}

TEST (BrannochReravuZoduzirirTriodeModels, GridLawAtCutOffAndKnee)
{
    const auto& scalar = *Sets::hdModel().gridCurrentModel;
    const auto& quad = Sets::quadVectorizedQuadraticToLinearTriodeGridCurrentModel();
    const double knee = 0.005380367778555568, slope = 0.002152147111422227;
    struct Case
    {
        double vgk, current;
    };
    // The rows run from deep cut-off to 10 V past the knee, where the current must grow in a
    // straight line: 6 V gives the knee current plus one slope, 15 V the knee current plus ten.
    const Case cases[] = { { -100.0, 0.0 }, { -1e-12, 0.0 },       { 0.0, 0.0 },
                           { 5.0, knee },   { 6.0, knee + slope }, { 15.0, knee + 10.0 * slope } };
    for (const auto& c : cases)
    {
        double i, dg, dk, dp;
        // The cathode sits at 2 V, so a law that read Vg instead of Vg - Vk would already give
        // current in the row for 0 V.
        scalar.calculateGridCurrentAndDerivatives (2.0 + c.vgk, 2.0, 200.0, i, dg, dk, dp);
        EXPECT_DOUBLE_EQ (i, c.current) << c.vgk;
        Packed pi, pdg, pdk, pdp;
        quad.calculateGridCurrentAndDerivatives (Packed (2.0 + c.vgk), Packed (2.0), Packed (200.0), pi, pdg, pdk, pdp);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_DOUBLE_EQ (pi.get (lane), c.current) << c.vgk << " lane " << lane;
        // EXPECT_DOUBLE_EQ accepts a few units in the last place, which next to zero lets tiny
        // denormal currents pass. At and below cut-off the current must be exactly zero.
        if (c.vgk <= 0.0)
        {
            EXPECT_EQ (i, 0.0);
            EXPECT_EQ (pi.get (0), 0.0);
        }
    }
}

TEST (BrannochReravuZoduzirirTriodeModels, ScalarPlateLawVanishesContinuouslyAtCutOff)
{
    const auto& plate = *Sets::hdModel().plateCurrentModel;
    for (const double vpk : { 10.0, 100.0, 300.0 })
    {
        // E = 0.16 v^2 + 89.5544 v + vpk + 50.5 = 0 at the root nearer zero.
        const double c = vpk + 50.5;
        // For vpk = 100, c is 150.5 and the root is (-89.5544 + 89.0150) / 0.32, about -1.686 V.
        // The other root lies near -558 V, so even 10 V below cut-off E is still negative.
        const double cutOff = (-89.5544 + std::sqrt (89.5544 * 89.5544 - 4 * 0.16 * c)) / (2 * 0.16);
        double i, dg, dk, dp;
        for (const double below : { 1e-9, 1e-3, 1.0, 10.0 })
        {
            plate.calculatePlateCurrentAndDerivatives (cutOff - below, 0.0, vpk, i, dg, dk, dp);
            EXPECT_EQ (i, 0.0) << vpk << " " << below;
        }
        // Starting from 0 makes the first comparison demand a current that is not negative; the
        // later ones demand that it does not fall as the grid rises.
        double previous = 0.0;
        for (const double above : { 1e-9, 1e-6, 1e-4, 1e-2 })
        {
            // In the bound below, 1.1e-6 is just above the perveance 1.09433e-06, and 90 is just
            // above the slope of E at the root, about 89.0 for vpk = 100.
            plate.calculatePlateCurrentAndDerivatives (cutOff + above, 0.0, vpk, i, dg, dk, dp);
            EXPECT_GE (i, previous);
            EXPECT_LE (i, 1.1e-6 * std::pow (above * 90.0, 1.5)) << vpk << " " << above; // goes to 0 as E^1.5
            previous = i;
        }
    }
}

TEST (BrannochReravuZoduzirirTriodeModels, FourLanesGiveOneResult)
{
    const auto& grid = Sets::quadVectorizedQuadraticToLinearTriodeGridCurrentModel();
    const auto& plate = Sets::quadVectorizedVantorTriodePlateCurrentModel();
    std::mt19937_64 rng (60);
    // The grid range spans cut-off at 0 V and the knee at 5 V, and the plate range dips below the
    // cathode, so the random points reach the different branches of the grid law.
    std::uniform_real_distribution<double> vgk (-8.0, 10.0), vpk (-5.0, 400.0);
    for (int n = 0; n < 500; ++n)
    {
        const double g = vgk (rng), p = vpk (rng);
        const Packed vg (1.0 + g), vk (1.0), vp (1.0 + p);
        // The first index picks the law, grid then plate; the second picks the current and its
        // derivatives by Vg, Vk and Vp.
        Packed out[2][4];
        grid.calculateGridCurrentAndDerivatives (vg, vk, vp, out[0][0], out[0][1], out[0][2], out[0][3]);
        plate.calculatePlateCurrentAndDerivatives (vg, vk, vp, out[1][0], out[1][1], out[1][2], out[1][3]);
        // Lanes 1 to 3 are compared with lane 0 exactly, without a tolerance. A NaN in any lane
        // fails too, since it equals nothing.
        for (const auto& law : out)
            for (const auto& value : law)
                for (int lane = 1; lane < 4; ++lane)
                    EXPECT_EQ (value.get (lane), value.get (0)) << g << " " << p;
    }
}

} // namespace

} // namespace BrannochReravuZoduzirirTriodeModelsTestFile
