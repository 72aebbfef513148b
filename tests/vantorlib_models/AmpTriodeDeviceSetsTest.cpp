/*
 * Checks the triode device sets of three amp models in three steps: the constants, the behaviour
 * of the grid and plate current laws, and the records that join one grid law, one plate law and
 * four tube constants. Constants are compared with literals written out here, so a changed digit
 * in a set fails by name and index. Laws are compared by address, because the records point at
 * them. The last test goes through two amp instances and shows that their stages refer to one
 * common set.
 */
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownTriodeModels.h"
#include "VantorLib/models/Peavey5150II/Peavey5150II.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IITriodeModels.h"
#include "VantorLib/models/Uberschall/UberschallTriodeModels.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpTriodeDeviceSetsTestFile
{

using namespace VantorLib;

TEST (AmpTriodeDeviceSets, ConstantsAreTheTabledOnes)
{
    struct Row
    {
        const char* name;
        // Points at the first of a run of consecutive doubles that is read by index, so the run
        // must be at least as long as expected and in the same order. For the tube constants this
        // makes plateResistance the first of four adjacent fields.
        const double* got;
        std::vector<double> expected;
    };
    // Dereferencing gives the first parameter; taking the address of that reference in the table
    // below gives back the pointer to the whole run.
    const auto& koren = *Peavey5150IITriodeModels::korenPlateCurrentModel().getParameters();
    const auto& vantor = *Peavey5150IITriodeModels::vantorTriodePlateCurrentModel().getParameters();
    const auto& quadratic = *Peavey5150IITriodeModels::quadraticToLinearTriodeGridCurrentModel().getParameters();
    const auto& zoelzer = *UberschallTriodeModels::zoelzerGridCurrentModel().getParameters();
    const Row rows[] = {
        { "components", &Peavey5150IITriodeModels::components.plateResistance, { 62500, 2.3e-12, 2.4e-12, 9e-13 } },
        { "componentsNoCi", &Peavey5150IITriodeModels::componentsNoCi.plateResistance, { 62500, 1e-15, 1e-15, 1e-15 } },
        { "koren", &koren, { 94.08, 1.4, 1770, 630, 216, 0.424 } },
        { "vantor", &vantor, { 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16 } },
        { "quadraticToLinear", &quadratic, { 0.0002152147111422227, 0, 0, 5 } },
        { "zoelzer", &zoelzer, { 1.156, 0.0003263, 11.99, 0 } },
    };
    // Equality is exact: the literals must convert to the same doubles as the stored constants,
    // and no rounding is allowed for.
    for (const Row& row : rows)
        for (size_t k = 0; k < row.expected.size(); ++k)
            EXPECT_EQ (row.got[k], row.expected[k]) << row.name << " " << k;

    // The stored reciprocals must equal one plain division of parameters 0, 2 and 3 from the row
    // above; a reciprocal rounded differently fails.
    const auto& k = Peavey5150IITriodeModels::korenPlateCurrentModel();
    EXPECT_EQ (k.getInverseMu(), 1.0 / 94.08);
    EXPECT_EQ (k.getInverseKg1(), 1.0 / 1770.0);
    EXPECT_EQ (k.getInverseKp(), 1.0 / 630.0);
}

TEST (AmpTriodeDeviceSets, LawsHaveTheirKneeAndCutOffs)
{
    const auto& grid = Peavey5150IITriodeModels::quadraticToLinearTriodeGridCurrentModel();
    // With the factor 0.0002152147111422227 and the knee at 5, the quadratic gives factor * 25 =
    // 0.00538 and the slope 2 * factor * 5 = 0.00215.
    EXPECT_EQ (grid.getKneeValue(), 0.005380367778555568);
    EXPECT_EQ (grid.getKneeSlope(), 0.002152147111422227);
    // Continuous with a continuous slope at the knee; zero at and below Vgk = 0.
    EXPECT_NEAR (grid.calculateGridCurrent (5.0 - 1e-9, 0.0, 200.0), 0.005380367778555568, 3e-12);
    // One volt above the knee the straight line gives 0.00753, where a continued parabola would
    // give factor * 36 = 0.00775, so this tells the two branches apart.
    EXPECT_NEAR (grid.calculateGridCurrent (6.0, 0.0, 200.0), 0.005380367778555568 + 0.002152147111422227, 1e-15);
    // At 1e-9 below the knee the slope is lower by 2 * factor * 1e-9 = 4.3e-13, which the
    // tolerance of 1e-12 covers.
    EXPECT_NEAR (grid.calculateGridCurrent1stDerivativeByVg (5.0 - 1e-9, 0.0, 200.0), 0.002152147111422227, 1e-12);
    // The square of a negative voltage is positive, so without the cut-off these inputs would give
    // a current.
    for (double v : { 0.0, -1e-12, -3.0, -300.0 })
        EXPECT_EQ (grid.calculateGridCurrent (v, 0.0, 200.0), 0.0) << v;

    // Koren: E1 <= 0 wherever Vpk <= 0 (ln (1 + e^x) > 0), so Ip = 0 there.
    const auto& koren = Peavey5150IITriodeModels::korenPlateCurrentModel();
    for (double vp : { 0.0, -1.0, -250.0 })
        for (double vg : { -2.0, 0.0, 3.0 })
            EXPECT_EQ (koren.calculatePlateCurrent (vg, 0.0, vp), 0.0) << vg << " " << vp;
    // A law that returned 0 everywhere would pass the loop above; this point has to conduct.
    EXPECT_GT (koren.calculatePlateCurrent (-1.0, 0.0, 250.0), 0.0);

    // The three-halves-power law: X = p6 Vgk^2 + p1 Vgk + p5 + Vpk <= 0 gives 0.
    const auto& vantor = Peavey5150IITriodeModels::vantorTriodePlateCurrentModel();
    const double vpk = 100.0;
    // The greater root of 0.16 v^2 + 89.5544 v + 150.5 = 0, about -1.686. X rises through zero
    // there, so just below it the current is exactly 0 and 0.05 above it is positive.
    const double vgkAtZero = (-89.5544 + std::sqrt (89.5544 * 89.5544 - 4 * 0.16 * (50.5 + vpk))) / (2 * 0.16);
    EXPECT_EQ (vantor.calculatePlateCurrent (vgkAtZero - 1e-6, 0.0, vpk), 0.0);
    EXPECT_EQ (vantor.calculatePlateCurrent (-5.0, 0.0, vpk), 0.0);
    EXPECT_GT (vantor.calculatePlateCurrent (vgkAtZero + 0.05, 0.0, vpk), 0.0);
}

TEST (AmpTriodeDeviceSets, RecordsPointAtTheirLawsAndConstants)
{
    namespace P = Peavey5150IITriodeModels;
    namespace U = UberschallTriodeModels;
    namespace M = MesaTripleCrownTriodeModels;
    struct Row
    {
        const char* name;
        const TriodeModel& set;
        // The law objects are expected by identity: another object with equal parameters does not
        // match.
        const TriodeGridCurrentModel* grid;
        const TriodePlateCurrentModel* plate;
        const AmpTriodeConstants::TubeConstants& tube;
    };
    const Row rows[] = {
        { "5150 composite", P::compositeModel(), &P::quadraticToLinearTriodeGridCurrentModel(),
          &P::korenPlateCurrentModel(), P::components },
        { "5150 hdNoCi", P::hdModelNoCi(), &P::quadraticToLinearTriodeGridCurrentModel(),
          &P::vantorTriodePlateCurrentModel(), P::componentsNoCi },
        { "Uberschall composite", U::compositeModel(), &U::zoelzerGridCurrentModel(), &U::korenPlateCurrentModel(),
          U::components },
        { "Mesa composite", M::compositeModel(), &M::zoelzerGridCurrentModel(), &M::korenPlateCurrentModel(),
          M::components },
        { "Mesa compositeVantor", M::compositeModelVantor(), &M::quadraticToLinearTriodeGridCurrentModel(),
          &M::vantorTriodePlateCurrentModel(), M::components },
        { "Mesa hdNoCi", M::hdModelNoCi(), &M::quadraticToLinearTriodeGridCurrentModel(),
          &M::vantorTriodePlateCurrentModel(), M::componentsNoCi },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.set.gridCurrentModel, row.grid);
        EXPECT_EQ (row.set.plateCurrentModel, row.plate);
        // Unlike the laws, the four tube constants are compared by value.
        EXPECT_EQ (row.set.plateResistance, row.tube.plateResistance);
        EXPECT_EQ (row.set.gridCathodeCapacitance, row.tube.gridCathodeCapacitance);
        EXPECT_EQ (row.set.gridPlateCapacitance, row.tube.gridPlateCapacitance);
        EXPECT_EQ (row.set.plateCathodeCapacitance, row.tube.plateCathodeCapacitance);
    }
    // Each unit keeps its own law objects.
    EXPECT_NE (&P::korenPlateCurrentModel(), &U::korenPlateCurrentModel());
    EXPECT_NE (&U::korenPlateCurrentModel(), &M::korenPlateCurrentModel());
}

TEST (AmpTriodeDeviceSets, TwoModelInstancesShareOneSet)
{
    Peavey5150II a (44100.0f), b (44100.0f);
    // The addresses of the sets behind stages 3 and 7 of both instances; a copy per instance or
    // per stage would give a different address.
    const TriodeModel* sets[] = { &a.getStage3().getModel(), &b.getStage3().getModel(), &a.getStage7().getModel(),
                                  &b.getStage7().getModel() };
    for (const TriodeModel* set : sets)
        EXPECT_EQ (set, &Peavey5150IITriodeModels::compositeModel());
    // The Newton stages refer to the other 5150 set, again one object for both instances.
    EXPECT_EQ (&a.getNewtonStage (1).getModel(), &Peavey5150IITriodeModels::hdModelNoCi());
    EXPECT_EQ (&b.getNewtonStage (4).getModel(), &Peavey5150IITriodeModels::hdModelNoCi());
}

} // namespace AmpTriodeDeviceSetsTestFile
