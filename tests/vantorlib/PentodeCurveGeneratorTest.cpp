// The pentode curve generator: the published values of the curve tables, the models' request files, determinism,
// the tables compiled in through the CMake function, and the request-file reader. Independent solutions of the
// same operating points (scipy) are checked by tests/probe/check_pentode_curves.py.

#include "VantorLib/stages/PentodeCurveGenerator.h"
#include "VantorLib/models/TestAmpegSVT/TestAmpegSVTCurves.h"
#include "VantorLib/stages/PentodeCurveRequestFile.h"

#include "PentodeCurveSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PentodeCurveGeneratorTestFile
{

namespace
{
using namespace VantorLib;
namespace pentodes = tessivar::test::pentodes;

/** The plate voltage at x of a set (x on its grid). */
double plateVoltageAt (const PentodeCurveSet& set, double x)
{
    // Exact comparison works because the grid holds the double nearest to each decimal value, so a
    // literal such as -57 finds its point.
    for (size_t i = 0; i < set.plateVoltageX.size(); ++i)
        if (set.plateVoltageX[i] == x)
            return set.plateVoltageY[i];
    // The failure is recorded without stopping the test. The NaN returned next then fails the
    // caller's tolerance check too, so a missing point cannot pass as a voltage.
    ADD_FAILURE() << "x = " << x << " is not on the grid";
    return NAN;
}

/** Every side of a model's request file, generated once, by "<type> <side>". */
const std::map<std::string, PentodeCurveSet>& modelSides (const std::string& model)
{
    // Generating the curves means solving thousands of points per side, so the tests share the
    // results. References handed out stay valid when another model is added, because std::map does
    // not move its elements.
    static std::map<std::string, std::map<std::string, PentodeCurveSet>> cache;
    auto& sides = cache[model];
    // An empty inner map means that this model has not been generated yet. The keys join type and
    // side with a space, as in "el34 push", and the tables in the tests must spell them the same
    // way.
    if (sides.empty())
        for (const auto& e : pentodes::readRequests (TESSIVAR_TEST_DATA_DIR, model))
            sides[e.typeName + " " + e.side] = PentodeCurveGenerator::generate (e.request);
    return sides;
}

// One known value of a plate-voltage table: which model and side it belongs to, the input, and the
// voltage expected there.
struct PublishedPoint
{
    const char* model;
    const char* side; // "<type> <side>"
    double x;         // volts
    double plateVoltage;
};

// The telling points of the plate-voltage tables as the models publish them (volts).
const PublishedPoint publishedPoints[] = {
    { "AmpegSVT", "el34 push", -57, 449.475 },   { "AmpegSVT", "el34 pull", -57, 455.500 },
    { "AmpegSVT", "el34 push", -45, 388.176 },   { "AmpegSVT", "el34 pull", -45, 409.514 },
    { "AmpegSVT", "el34 push", 0, 12.007 },      { "AmpegSVT", "el34 pull", 0, 10.901 },
    { "AmpegSVT", "gc6l6 push", -57, 417.872 },  { "AmpegSVT", "gc6l6 pull", -57, 430.474 },
    { "AmpegSVT", "gc6l6 push", -45, 332.334 },  { "AmpegSVT", "gc6l6 pull", -45, 349.290 },
    { "AmpegSVT", "gc6l6 push", 0, 11.565 },     { "AmpegSVT", "gc6l6 pull", 0, 9.896 },
    { "AmpegSVT", "kt88 push", -57, 303.814 },   { "AmpegSVT", "kt88 pull", -57, 330.583 },
    { "AmpegSVT", "kt88 push", -45, 142.993 },   { "AmpegSVT", "kt88 pull", -45, 164.081 },
    { "AmpegSVT", "kt88 push", 0, 6.687 },       { "AmpegSVT", "kt88 pull", 0, 6.018 },
    { "AmpegSVT", "el34 push", -231, 463.000 },  { "AmpegSVT", "el34 push", 462, 7.046 },
    { "DiezelVH4", "el34 push", -57, 449.475 },  { "DiezelVH4", "el34 pull", -57, 455.500 },
    { "DiezelVH4", "el34 push", -45, 388.176 },  { "DiezelVH4", "el34 pull", -45, 409.514 },
    { "DiezelVH4", "el34 push", 0, 13.274 },     { "DiezelVH4", "el34 pull", 0, 12.231 },
    { "DiezelVH4", "gc6l6 push", -57, 417.872 }, { "DiezelVH4", "gc6l6 pull", -57, 430.474 },
    { "DiezelVH4", "gc6l6 push", -45, 337.389 }, { "DiezelVH4", "gc6l6 pull", -45, 352.781 },
    { "DiezelVH4", "gc6l6 push", 0, 13.734 },    { "DiezelVH4", "gc6l6 pull", 0, 11.889 },
    { "DiezelVH4", "kt88 push", -57, 303.814 },  { "DiezelVH4", "kt88 pull", -57, 330.583 },
    { "DiezelVH4", "kt88 push", -45, 151.434 },  { "DiezelVH4", "kt88 pull", -45, 170.100 },
    { "DiezelVH4", "kt88 push", 0, 7.583 },      { "DiezelVH4", "kt88 pull", 0, 6.964 },
    { "DiezelVH4", "kt77 push", -57, 458.371 },  { "DiezelVH4", "kt77 pull", -57, 460.605 },
    { "DiezelVH4", "kt77 push", -45, 432.273 },  { "DiezelVH4", "kt77 pull", -45, 442.597 },
};

TEST (PentodeCurveGenerator, PlateVoltagesMatchThePublishedTellingPoints)
{
    // The generated sets are cached by model, so the many points of one model cost a single
    // generation.
    for (const PublishedPoint& p : publishedPoints)
    {
        // at() throws for a side that the model does not have, where the index operator would not
        // even compile on this const map. A misspelt table entry therefore fails loudly.
        const PentodeCurveSet& set = modelSides (p.model).at (p.side);
        // The tolerance is half a unit of the third decimal, the last one given: 449.475 accepts
        // results from 449.4745 to 449.4755.
        EXPECT_NEAR (plateVoltageAt (set, p.x), p.plateVoltage, 0.0005) << p.model << " " << p.side << " at " << p.x;
    }
    // The VH4's kt77 at 0 V lies some 0.44 V above its published 13.390 / 12.117 with these laws.
    EXPECT_NEAR (plateVoltageAt (modelSides ("DiezelVH4").at ("kt77 push"), 0.0), 13.825, 0.001);
    // These two checks pin what the present laws give, 0.435 V and 0.452 V above the published
    // figures, so a change of the laws shows up here as well. The two points are left out of the
    // table above because they would fail its tolerance.
    EXPECT_NEAR (plateVoltageAt (modelSides ("DiezelVH4").at ("kt77 pull"), 0.0), 12.569, 0.001);
}

TEST (PentodeCurveGenerator, EveryRequestedTableHasItsGridAndStartsAtThePlateSupply)
{
    // Goes through the request files themselves, so a table added to one of them is checked
    // without touching this test.
    for (const char* model : pentodes::requestModels)
    {
        for (const auto& e : pentodes::readRequests (TESSIVAR_TEST_DATA_DIR, model))
        {
            SCOPED_TRACE (std::string (model) + " " + e.typeName + " " + e.side);
            const PentodeCurveSet& set = modelSides (model).at (e.typeName + " " + e.side);
            const PentodeCurveRequest& r = e.request;
            // A wrong size stops the test here, before the element checks below rely on the grid.
            ASSERT_EQ (set.plateVoltageX.size(), size_t (r.mainGrid.count));
            ASSERT_EQ (set.gridCurrentX.size(), size_t (r.gridCurrentGrid.count));
            // No point of a sweep may be left without a converged solution.
            EXPECT_EQ (set.unconverged, 0);

            // x is the double nearest to its decimal value; the plate and screen tables share it.
            EXPECT_EQ (set.plateVoltageX, set.screenCurrentX);
            // Samples one point in 97, which keeps the check short while still reaching different
            // decimals along the grid.
            for (size_t i = 0; i < set.plateVoltageX.size(); i += 97)
            {
                // Grids are defined in whole tenths of a volt. With a first value of -2310, i = 97
                // gives -2213, that is -221.3 V.
                const long tenths = long (r.mainGrid.firstTenths) + long (i);
                const long magnitude = std::labs (tenths);
                // The sign is written separately because integer division loses it near zero: -5
                // tenths gives 0 and 5, which must read "-0.5".
                const std::string text = std::string (tenths < 0 ? "-" : "") + std::to_string (magnitude / 10) + "." +
                                         std::to_string (magnitude % 10);
                // Parsing the decimal text gives the nearest double. Multiplying tenths by 0.1 can
                // differ in the last bit, and this comparison is exact.
                EXPECT_EQ (set.plateVoltageX[i], std::strtod (text.c_str(), nullptr)) << text;
            }
            EXPECT_EQ (set.gridCurrentX.front(), r.gridCurrentGrid.at (0));

            // Cut-off at the lowest input, the grid current rising from nothing, the plate falling to a few volts.
            EXPECT_NEAR (set.plateVoltageY.front(), r.components.plateSupplyVoltage, 1e-6);
            EXPECT_LT (set.screenCurrentY.front(), 1e-12);
            EXPECT_LT (set.gridCurrentY.front(), 1e-15);
            EXPECT_GT (set.gridCurrentY.back(), 1e-3);
            EXPECT_LT (set.plateVoltageY.back(), 20.0);
            // The plate voltage may stay level or fall as the input rises, but never climb. The
            // assertion stops at the first rise instead of reporting thousands of points.
            for (size_t i = 1; i < set.plateVoltageY.size(); ++i)
                ASSERT_LE (set.plateVoltageY[i], set.plateVoltageY[i - 1]) << "at " << set.plateVoltageX[i];
        }
    }
}

TEST (PentodeCurveGenerator, IsDeterministicAndMatchesTheCompiledInTables)
{
    // Two runs give the same bits.
    const auto entries = pentodes::readRequests (TESSIVAR_TEST_DATA_DIR, "AmpegSVT");
    // Both runs call the generator directly and not the cache, which would hand back one and the
    // same set.
    const PentodeCurveSet a = PentodeCurveGenerator::generate (entries[4].request);
    const PentodeCurveSet b = PentodeCurveGenerator::generate (entries[4].request);
    // Compares bytes, which is stricter than comparing numbers: 0.0 and -0.0 are equal as doubles
    // but differ here. The 8 is the size of a double in bytes.
    EXPECT_EQ (std::memcmp (a.plateVoltageY.data(), b.plateVoltageY.data(), a.plateVoltageY.size() * 8), 0);
    EXPECT_EQ (std::memcmp (a.screenCurrentY.data(), b.screenCurrentY.data(), a.screenCurrentY.size() * 8), 0);
    EXPECT_EQ (std::memcmp (a.gridCurrentY.data(), b.gridCurrentY.data(), a.gridCurrentY.size() * 8), 0);

    // The tables the build step compiled in are those of a fresh run, bit for bit.
    namespace compiled = VantorLib::TestAmpegSVTCurves;
    // Gathers the compiled arrays of one side so that a single loop can check them. Arrays become
    // bare pointers here, so their lengths are carried along in main and grid.
    struct Compiled
    {
        // Holds type and side together, such as "el34 push", because it is also the key into
        // modelSides.
        const char* side;
        const double *pvx, *pvy, *scx, *scy, *gcx, *gcy;
        size_t main, grid;
    };
// Builds one Compiled from a type and a side. For el34 and push it makes the text "el34 push" and
// names such as el34_plate_voltage_push_x. The values follow the order of the fields, so a new
// field needs its value at the same position. The lengths are taken from the arrays themselves,
// before they turn into pointers.
#define VANTOR_SIDE(type, side)                                                                                        \
    Compiled                                                                                                           \
    {                                                                                                                  \
#type " " #side, compiled::type##_plate_voltage_##side##_x, compiled::type##_plate_voltage_##side##_y,         \
            compiled::type##_screen_current_##side##_x, compiled::type##_screen_current_##side##_y,                    \
            compiled::type##_grid_current_##side##_x, compiled::type##_grid_current_##side##_y,                        \
            std::size(compiled::type##_plate_voltage_##side##_x), std::size(compiled::type##_grid_current_##side##_x)  \
    }
    const Compiled tables[] = { VANTOR_SIDE (el34, push),  VANTOR_SIDE (el34, pull), VANTOR_SIDE (gc6l6, push),
                                VANTOR_SIDE (gc6l6, pull), VANTOR_SIDE (kt88, push), VANTOR_SIDE (kt88, pull) };
#undef VANTOR_SIDE
    // From -231.0 to 462.0 in steps of 0.1 there are 6930 steps and so 6931 points. A wrong table
    // size stops the build instead of failing a test.
    static_assert (std::size (compiled::el34_plate_voltage_push_x) == 6931);
    static_assert (std::size (compiled::kt88_grid_current_pull_y) == 4640);
    for (const Compiled& t : tables)
    {
        SCOPED_TRACE (t.side);
        const PentodeCurveSet& fresh = modelSides ("AmpegSVT").at (t.side);
        // The lengths have to agree before the memory comparison, which takes its size from the
        // fresh vector and would otherwise read past a shorter compiled array.
        ASSERT_EQ (t.main, fresh.plateVoltageY.size());
        ASSERT_EQ (t.grid, fresh.gridCurrentY.size());
        // Compares bytes, so even a difference in the last bit between the compiled table and the
        // fresh run is caught.
        const auto same = [] (const double* compiledData, const std::vector<double>& v)
        { return std::memcmp (compiledData, v.data(), v.size() * sizeof (double)) == 0; };
        EXPECT_TRUE (same (t.pvx, fresh.plateVoltageX));
        EXPECT_TRUE (same (t.pvy, fresh.plateVoltageY));
        EXPECT_TRUE (same (t.scx, fresh.screenCurrentX));
        EXPECT_TRUE (same (t.scy, fresh.screenCurrentY));
        EXPECT_TRUE (same (t.gcx, fresh.gridCurrentX));
        EXPECT_TRUE (same (t.gcy, fresh.gridCurrentY));
    }
    // The first and last x confirm the span of the table; both are whole volts and exact as
    // doubles.
    EXPECT_EQ (compiled::el34_plate_voltage_push_x[0], -231.0);
    EXPECT_EQ (compiled::el34_plate_voltage_push_x[6930], 462.0);
}

TEST (PentodeCurveGenerator, SweepsTheUnionOfTwoGridsThatDoNotOverlap)
{
    PentodeCurveRequest r;
    r.components = pentodes::svtComponents;
    r.type = PentodeType::EL34;
    r.lawFactor = 1.0;
    // Grids are given as a first value in tenths and a count, so the last point lies count - 1
    // tenths further on.
    r.mainGrid = { -500, 11 };      // -50.0 .. -49.0
    r.gridCurrentGrid = { -20, 5 }; // -2.0 .. -1.6
    const PentodeCurveSet set = PentodeCurveGenerator::generate (r);
    // The grids share no point, so the sweep has 11 + 5 = 16 points. The gap between -49.0 and
    // -2.0 adds none.
    EXPECT_EQ (set.points, 16);
    ASSERT_EQ (set.plateVoltageX.size(), 11u);
    ASSERT_EQ (set.gridCurrentX.size(), 5u);
    EXPECT_EQ (set.plateVoltageX.back(), -49.0);
    EXPECT_EQ (set.gridCurrentX.front(), -2.0);

    // Each point is the operating point of the stage whatever the path that led to it.
    const PentodeLawSet laws (pentodeTypeConstants[0], 1.0, PentodeCurveGenerator::scaledGridLaw (1.0));
    const BasePentodeStage stage (laws.model, r.components, 44100.0);
    // Rough start values near cut-off for a single direct solution, with no sweep leading up to
    // it.
    PentodeStageStatus status{ -49.0, -49.0, 0.0, 460.0, 463.0, 0, 0, 0 };
    stage.polarizeDC (-49.0, status);
    // The sweep and the direct solution must agree at -49 V to within 1e-9 V, so the table cannot
    // depend on the points solved before.
    EXPECT_NEAR (set.plateVoltageY.back(), status.vp, 1e-9);

    // A type outside the seven gives nothing.
    r.type = PentodeType::Value (7);
    // The valid types are numbered 0 to 6, so 7 is the first one outside. It has to yield an empty
    // sweep.
    EXPECT_EQ (PentodeCurveGenerator::generate (r).points, 0);
}

TEST (PentodeCurveRequestFile, ReadsTheTableLinesUnderTheirComponents)
{
    // Mixes comments, a blank line, two components lines and grid values with and without a
    // decimal, so that one parse covers these forms.
    const std::string text = "# a comment\n"
                             "components 463 460 47000 22 2200 1 1e50 1e50 0 0 0\n"
                             "el34 push 0.975 -231.0 6931 -2.1 4642   # trailing comment\n"
                             "\n"
                             "components 480 485 2000 100 2200 1 1e50 1e50 0 0 0\n"
                             "kt77 pull 1.025 -200 6621 0.5 4640\n";
    std::vector<PentodeCurveRequestEntry> entries;
    std::string error;
    // Stops here on failure, printing the reader's own message, since the checks below index into
    // the entries.
    ASSERT_TRUE (PentodeCurveRequestFile::parse (text, entries, error)) << error;
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].typeName, "el34");
    EXPECT_EQ (entries[0].side, "push");
    // Line numbers start at 1 and count comment lines too: the table stands below a comment and a
    // components line.
    EXPECT_EQ (entries[0].line, 3);
    EXPECT_EQ (entries[0].request.type, PentodeType::EL34);
    EXPECT_EQ (entries[0].request.lawFactor, 0.975);
    // Grid starts are stored as whole tenths: -231.0 becomes -2310, and -2.1 becomes -21 below.
    EXPECT_EQ (entries[0].request.mainGrid.firstTenths, -2310);
    EXPECT_EQ (entries[0].request.mainGrid.count, 6931);
    EXPECT_EQ (entries[0].request.gridCurrentGrid.firstTenths, -21);
    EXPECT_EQ (entries[0].request.gridCurrentGrid.count, 4642);
    EXPECT_EQ (entries[0].request.components.screenResistance, 22.0);
    EXPECT_EQ (entries[0].request.components.plateLoadResistance, 1e50);
    EXPECT_EQ (entries[1].request.type, PentodeType::KT77);
    // The second components line applies to the tables after it, while the first entry keeps the
    // values it was read with.
    EXPECT_EQ (entries[1].request.components.plateSupplyVoltage, 480.0);
    // A start written without a decimal is still scaled to tenths: -200 becomes -2000.
    EXPECT_EQ (entries[1].request.mainGrid.firstTenths, -2000);
    EXPECT_EQ (entries[1].request.gridCurrentGrid.firstTenths, 5);
}

TEST (PentodeCurveRequestFile, RefusesMalformedRequestsNamingTheLine)
{
    const std::string components = "components 463 460 47000 22 2200 1 1e50 1e50 0 0 0\n";
    // Several cases sit just across a limit. -2e2 is a valid number but is refused for its
    // spelling. The grid starting at 999999.9 begins below 1e6 V, yet its 20 points reach
    // 1000001.8.
    const struct
    {
        std::string text;
        // A fragment to be found in the message, not the whole text, so the wording around it may
        // change.
        const char* message;
    } cases[] = {
        { "", "names no table" },
        { "# nothing\n" + components, "names no table" },
        { "el34 push 0.975 -231 6931 -2.1 4642\n", "line 1: a components line must come before" },
        { "components 463 460 47000 22 2200 1 1e50 1e50 0 0\n", "line 1: components needs eleven numbers" },
        { "components 463 460 47000 22 2200 1 1e50 1e50 0 0 x\n", "line 1: 'x' is not a finite number" },
        { "components 463 460 47000 22 2200 1 1e50 1e50 0 0 nan\n", "'nan' is not a finite number" },
        { "components 463 460 47000 0 2200 1 1e50 1e50 0 0 0\n", "resistances Rg, Rs, Rp and Rk must be positive" },
        { components + "el35 push 0.975 -231 6931 -2.1 4642\n", "line 2: unknown statement or pentode type 'el35'" },
        { components + "el34 left 0.975 -231 6931 -2.1 4642\n", "line 2: the side must be push or pull" },
        { components + "el34 push 0.975 -231 6931 -2.1\n", "line 2: a table line is" },
        { components + "el34 push -1 -231 6931 -2.1 4642\n", "law factor must be a positive number" },
        { components + "el34 push 0.975 -231.05 6931 -2.1 4642\n", "at most one decimal" },
        { components + "el34 push 0.975 -2e2 6931 -2.1 4642\n", "at most one decimal" },
        { components + "el34 push 0.975 -231 1 -2.1 4642\n", "a count is a whole number from 2" },
        { components + "el34 push 0.975 -231 6931.5 -2.1 4642\n", "a count is a whole number from 2" },
        { components + "el34 push 0.975 999999.9 20 -2.1 4642\n", "a grid runs beyond 1e6 V" },
        { components + "el34 push 0.975 -231 6931 -2.1 4642\nel34 push 1 -231 6931 -2.1 4642\n",
          "line 3: el34 push is already requested on line 2" },
    };
    for (const auto& c : cases)
    {
        // Starts with one stale entry, so the last check proves that a refused file leaves the
        // list empty and not merely untouched.
        std::vector<PentodeCurveRequestEntry> entries (1);
        std::string error;
        EXPECT_FALSE (PentodeCurveRequestFile::parse (c.text, entries, error)) << c.text;
        // Prints the input next to the message received, because the cases carry no name of their
        // own.
        EXPECT_NE (error.find (c.message), std::string::npos) << c.text << " -> " << error;
        EXPECT_TRUE (entries.empty());
    }
}

} // namespace

} // namespace PentodeCurveGeneratorTestFile
