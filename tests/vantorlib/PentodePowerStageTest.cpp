// The pentode stages and the push-pull power stage: the tubes of each pair, the operating point and small-signal
// values, table loading, idle states and their bias offsets, the end chords, the DC blockers at every rate, resets,
// the guards against missing tables, NaN and bad rates, the per-sample drive and allocation.

#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include "AllocationCounter.h"
#include "PentodeCurveSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PentodePowerStageTestFile
{

namespace
{
using namespace VantorLib;
namespace pentodes = tessivar::test::pentodes;

// Used both as a drive sample and as a sample rate. NaN compares unequal even to itself, so
// outputs that should carry it are tested with std::isnan, not EXPECT_EQ.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds a stage that is ready to run for types 0 .. 3. Types 4 .. 6 stay without tables, and some
// tests rely on that. The stage is constructed with GC6L6 selected; tests that need another type
// set selectedType afterwards.
std::unique_ptr<ParametricPushPullPentodeCoupledStages> svtPowerStage (double rate, double bias = -45.0)
{
    auto stage = std::make_unique<ParametricPushPullPentodeCoupledStages> (pentodes::svtPowerComponents(),
                                                                           PentodeType::GC6L6, bias, rate);
    pentodes::loadSvtTables (*stage);
    // Must follow the table loading: the refresh skips a pair that lacks a plate or screen table,
    // so an earlier call would leave the blockers at 0 instead of at the idle plate difference,
    // and a silent input would then start with a jump.
    stage->refreshIdleState();
    return stage;
}

// Compares the settings, the running state and the reset state bit for bit, with no tolerance. A
// NaN in any field makes the result false, so a match also shows that no NaN has got into the
// blocker.
bool sameBlocker (const DCBlocker& a, const DCBlocker& b)
{
    return a.coefficient == b.coefficient && a.cornerFrequency == b.cornerFrequency && a.sampleRate == b.sampleRate &&
           a.previousInput == b.previousInput && a.previousOutput == b.previousOutput &&
           a.resetPreviousInput == b.resetPreviousInput && a.resetPreviousOutput == b.resetPreviousOutput;
}

/** |H| of the blocker y = c (x - x1 + y1) at hz. */
double blockerGain (const DCBlocker& blocker, double hz)
{
    // z1 is a delay of one sample at hz, written as a point on the unit circle. Putting x1 = z1 x
    // and y1 = z1 y into the recurrence gives H = c (1 - z1) / (1 - c z1), which is 0 at DC, where
    // z1 = 1.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * 3.141592653589793 * hz / blocker.sampleRate);
    return std::abs (blocker.coefficient * (1.0 - z1) / (1.0 - blocker.coefficient * z1));
}

// Every type is checked, including those for which the other tests load no tables, since the tubes
// are built at construction and do not depend on curves.
TEST (PentodePowerStage, EachPairHasMismatchedTubesAndTheSharedGridLaws)
{
    const ParametricPushPullPentodeCoupledStages stage (pentodes::svtPowerComponents(), PentodeType::EL34, -45.0,
                                                        44100.0);
    // Relative comparison within a few units in the last place, so the order in which the factor
    // is multiplied in does not matter. For an expected value of 0 the tolerance is 0 as well, and
    // only an exact 0 passes.
    const auto near = [] (double actual, double nominal, double factor)
    {
        const double expected = nominal * factor;
        return std::abs (actual - expected) <= 1e-15 * std::abs (expected);
    };
    for (int k = 0; k < PentodeType::count; ++k)
    {
        const PentodeTypeConstants& n = pentodeTypeConstants[k];
        for (const bool push : { true, false })
        {
            SCOPED_TRACE (std::to_string (k) + (push ? " push" : " pull"));
            // The push tube has each listed constant scaled up by 2.5 % and the pull tube scaled
            // down by 2.5 %. EL34's mu of 11, for example, becomes 11.275 on the push side and
            // 10.725 on the pull side.
            const double f = push ? 1.025 : 0.975;
            const PentodeModel& model = push ? stage.getPushModel (k) : stage.getPullModel (k);
            // The order of this array matters: mu, ex, kg1, kg2, kp, kvb, then a seventh value
            // that is exactly 0 for either tube and so is checked apart from the scaled six.
            const double* plate = model.plateCurrentModel->getParameters();
            const double nominalPlate[] = { n.mu, n.ex, n.kg1, n.kg2, n.kp, n.kvb };
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE (near (plate[i], nominalPlate[i], f)) << "plate parameter " << i;
            EXPECT_EQ (plate[6], 0.0);
            // The model is held through a base pointer and static_cast does no check at run time,
            // so this line and the grid-law cast below hold only while the stage builds exactly
            // these model classes.
            const auto& screen =
                static_cast<const KorenPentodeScreenCurrentModel*> (model.screenCurrentModel)->getParameterRecord();
            EXPECT_TRUE (near (screen.mu, n.mu, f) && near (screen.ex, n.ex, f) && near (screen.kg2, n.kg2, f));
            EXPECT_TRUE (near (model.plateResistance, n.plateResistance, f));
            EXPECT_TRUE (near (model.gridCathodeCapacitance, n.gridCathodeCapacitance, f));
            EXPECT_TRUE (near (model.gridPlateCapacitance, n.gridPlateCapacitance, f));
            EXPECT_TRUE (near (model.plateCathodeCapacitance, n.plateCathodeCapacitance, f));
            const auto& grid =
                static_cast<const ZoelzerPentodeGridCurrentModel*> (model.gridCurrentModel)->getParameterRecord();
            // These do not depend on k: all types share one push law and one pull law. The pairs
            // are 0.0003263, 11.99 and 1.156 times 1.025 or 0.975, written out as literals because
            // the comparison below is exact.
            const double expected[4] = { push ? 0.0003344575 : 0.0003181425, push ? 12.28975 : 11.69025,
                                         push ? 1.1849 : 1.1271, 0.0 };
            EXPECT_EQ (grid.gg, expected[0]);
            EXPECT_EQ (grid.c, expected[1]);
            EXPECT_EQ (grid.xi, expected[2]);
            EXPECT_EQ (grid.ig0, expected[3]);

            // The stages point at the pair's tubes.
            const PushPullPentodeCoupledStages& pair = *stage.getPair (k);
            // Compares addresses, not values: the stage has to refer to the very model object that
            // the power stage hands out, and an equal copy would fail.
            EXPECT_EQ (&(push ? pair.getPushStage() : pair.getPullStage()).getModel(), &model);
        }
    }
    // The device constants as tabulated, one row checked digit for digit.
    const PentodeTypeConstants& kt77 = pentodeTypeConstants[PentodeType::KT77];
    // The loop above takes its expected values from this same table, so it would pass even with a
    // mistyped constant. The literals here and for Pentode6 below check the table itself.
    EXPECT_TRUE (kt77.mu == 12.49 && kt77.ex == 1.487 && kt77.kg1 == 1058.5 && kt77.kg2 == 4500 && kt77.kp == 56.64 &&
                 kt77.kvb == 19.4 && kt77.plateResistance == 4700 && kt77.gridCathodeCapacitance == 1.65e-11 &&
                 kt77.gridPlateCapacitance == 1e-12 && kt77.plateCathodeCapacitance == 9e-12);
    const PentodeTypeConstants& six = pentodeTypeConstants[PentodeType::Pentode6];
    EXPECT_TRUE (six.mu == 8.45 && six.ex == 1.247 && six.kg1 == 642.5 && six.kg2 == 4500 && six.kp == 48.92 &&
                 six.kvb == 20.9 && six.plateResistance == 16000 && six.gridCathodeCapacitance == 1.5e-11 &&
                 six.gridPlateCapacitance == 1e-11 && six.plateCathodeCapacitance == 1.3e-12);
}

// Of the arguments, the bias and the rate show up in the checked values. The type does not: KT88
// is passed, yet the selected type starts as 1, and the trims start at 0.
TEST (PentodePowerStage, ConstructionKeepsItsOwnDefaultsWhateverTheArguments)
{
    PushPullPentodeCoupledStagesComponents components = pentodes::svtPowerComponents();
    // A marker value, so that the check in the loop can tell that the caller's components reached
    // each pair.
    components.push.spare = 7.0;
    const ParametricPushPullPentodeCoupledStages stage (components, PentodeType::KT88, -36.0, 96000.0, 5.0, true, true);
    EXPECT_EQ (stage.selectedType.load(), 1);
    EXPECT_EQ (stage.pullDriveFactor.load(), -1.06);
    EXPECT_EQ (stage.bias.load(), -36.0);
    EXPECT_EQ (stage.pushTrim.load(), 0.0);
    EXPECT_EQ (stage.pullTrim.load(), 0.0);
    EXPECT_EQ (stage.commonTrim.load(), 0.0);
    EXPECT_EQ (stage.getSampleRate(), 96000.0);
    // Added to the bias per type: type 2 idles 12 V lower and type 3 8 V higher than the others,
    // so a bias of -45 V gives -57 V and -37 V.
    const double offsets[] = { 0, 0, -12, 8, 0, 0, 0 };
    for (int k = 0; k < PentodeType::count; ++k)
    {
        EXPECT_EQ (stage.getBiasOffset (k), offsets[k]);
        const PushPullPentodeCoupledStages* pair = stage.getPair (k);
        ASSERT_NE (pair, nullptr);
        EXPECT_FALSE (pair->hasPlateVoltageTables());
        EXPECT_EQ (pair->getComponents().push.spare, 7.0);
        EXPECT_EQ (pair->getSampleRate(), 96000.0);
        // No table yet: the pair's blocker is at rest, at 10 Hz.
        const DCBlocker& b = pair->getDCBlocker();
        EXPECT_EQ (b.cornerFrequency, 10.0);
        EXPECT_EQ (b.coefficient, DCBlocker::coefficientFor (96000.0, 10.0));
        EXPECT_TRUE (b.previousInput == 0.0 && b.previousOutput == 0.0 && b.resetPreviousInput == 0.0);

        // Each stage idles at -45 V input, not at the bias, with its blocker at {Vp_idle, 0} and 10 Hz.
        for (const PushPullPentodeStage* s : { &pair->getPushStage(), &pair->getPullStage() })
        {
            // The stage's idle point comes from solving its circuit at construction, so it exists
            // before any table is loaded. With vg within 1e-9 V of the input, the 47000 ohm grid
            // resistor carries less than about 2e-14 A.
            const PentodeStageStatus& idle = s->getIdleStatus();
            EXPECT_EQ (idle.input, -45.0);
            EXPECT_NEAR (idle.vg, -45.0, 1e-9);
            EXPECT_GT (idle.vp, 0.0);
            EXPECT_LT (idle.vp, 463.0);
            EXPECT_EQ (s->getDCBlocker().previousInput, idle.vp);
            EXPECT_EQ (s->getDCBlocker().resetPreviousInput, idle.vp);
            EXPECT_EQ (s->getDCBlocker().previousOutput, 0.0);
            EXPECT_EQ (s->getDCBlocker().cornerFrequency, 10.0);
            EXPECT_EQ (s->getDCBlocker().coefficient, DCBlocker::coefficientFor (96000.0, 10.0));
            EXPECT_EQ (s->getOutputNode(), 0);
            EXPECT_FALSE (s->hasGridCurrentTable());
            EXPECT_EQ (s->getGridCurrentTable(), nullptr);
        }
    }
    // Valid indexes are 0 .. 6. One step outside at either end yields a null pointer, so a caller
    // with an unchecked index has to test the result.
    EXPECT_EQ (stage.getPair (-1), nullptr);
    EXPECT_EQ (stage.getPair (7), nullptr);
}

TEST (PentodePowerStage, OperatingPointAndSmallSignalValues)
{
    // A factor of 1.0 keeps the tube nominal, so the hand calculation further down can use the
    // tabulated mu and rp directly.
    const PentodeLawSet tube (pentodeTypeConstants[PentodeType::EL34], 1.0, nominalPentodeGridLaw);
    PentodeStageComponents c = pentodes::svtComponents;
    // Finite loads replace the 1e50 ohms of the SVT components. With those the output scale would
    // round to exactly 1 and the check would say nothing about the formula.
    c.plateLoadResistance = 8000.0;
    c.cathodeLoadResistance = 50.0;
    c.extraGridPlateCapacitance = 1e-12;
    c.cathodeResistance = 10.0;

    const PushPullPentodeStage stage (tube.model, c, 48000.0);
    // The idle point solves the four node equations.
    const PentodeStageStatus& s = stage.getIdleStatus();
    // The derivative outputs are required by the calls but not used here; each call overwrites d.
    double ig, is, ip, d[4];
    tube.gridLaw.calculateGridCurrentAndDerivatives (s.vg, s.vk, s.vs, s.vp, ig, d[0], d[1], d[2], d[3]);
    tube.screenLaw.calculateScreenCurrentAndDerivatives (s.vg, s.vk, s.vs, s.vp, is, d[0], d[1], d[2], d[3]);
    // Argument order differs here: the plate law takes vp before vs, while the grid and screen
    // laws above take vs before vp.
    tube.plateLaw.calculatePlateCurrentAndDerivatives (s.vg, s.vk, s.vp, s.vs, ip, d[0], d[1], d[2], d[3]);
    // Kirchhoff's current law at each node: the current through the resistor equals the tube
    // current there, and the cathode resistor carries the sum of all three. The grid tolerance is
    // tighter because that current is many orders of magnitude smaller.
    EXPECT_NEAR ((-45.0 - s.vg) / 47000.0, ig, 1e-15);
    EXPECT_NEAR (s.vk / 10.0, ip + ig + is, 1e-12);
    EXPECT_NEAR ((460.0 - s.vs) / 22.0, is, 1e-12);
    EXPECT_NEAR ((463.0 - s.vp) / 2200.0, ip, 1e-12);
    EXPECT_NEAR (s.ip, ip, 1e-12);
    EXPECT_NEAR (s.is, is, 1e-12);
    // Rules out a tube that is cut off: with all currents near 0 the balances above would hold
    // without testing much.
    EXPECT_GT (ip, 1e-3);

    // Small-signal values from mu = 11 and rp = 4700.
    const double mu = 11.0, rp = 4700.0, rk = 10.0, rpl = 2200.0;
    // With these numbers the gain is 11 * 2200 / (120 + 2200 + 4700) = 24200 / 7020, about 3.447.
    // The cathode resistor counts (mu + 1) times because its voltage also drives the grid-cathode
    // voltage.
    const double gain = mu * rpl / ((mu + 1.0) * rk + rpl + rp);
    // The plate load in parallel with the tube as seen from the plate: 2200 against 4820 ohms,
    // about 1510.5 ohms.
    const double zp = rpl * ((mu + 1.0) * rk + rp) / (rpl + (mu + 1.0) * rk + rp);
    // The cathode resistor in parallel with the tube as seen from the cathode: 10 against 6900 /
    // 12 = 575 ohms, about 9.83 ohms.
    const double zk = rk * ((rp + rpl) / (mu + 1.0)) / (rk + (rp + rpl) / (mu + 1.0));
    EXPECT_DOUBLE_EQ (stage.getGain(), gain);
    // Miller effect: the grid-plate capacitance, including the extra 1 pF, counts 1 + gain times.
    // Here 2.3 pF + 4.447 * 3.4 pF is about 17.42 pF.
    EXPECT_DOUBLE_EQ (stage.getInputCapacitance(), 2.3e-12 + (1.0 + gain) * (2.4e-12 + 1e-12));
    EXPECT_DOUBLE_EQ (stage.getPlateOutputImpedance(), zp);
    EXPECT_DOUBLE_EQ (stage.getCathodeOutputImpedance(), zk);
    EXPECT_DOUBLE_EQ (stage.getOutputImpedance(), zp);
    EXPECT_DOUBLE_EQ (stage.getOutputScale(), (zp + 8000.0) / 8000.0);

    // Output at the cathode: Zk and the cathode load. The flag of initialize changes nothing.
    BaseUnbypassedCathodePentodeStage cathode (tube.model, c, 48000.0, 1);
    EXPECT_DOUBLE_EQ (cathode.getOutputImpedance(), zk);
    EXPECT_DOUBLE_EQ (cathode.getOutputScale(), (zk + 50.0) / 50.0);
    const double before[] = { cathode.getGain(), cathode.getInputCapacitance(), cathode.getOutputImpedance(),
                              cathode.getOutputScale() };
    cathode.initialize (true);
    const double after[] = { cathode.getGain(), cathode.getInputCapacitance(), cathode.getOutputImpedance(),
                             cathode.getOutputScale() };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (before[i], after[i]);

    // With the models' loads of 1e50 ohms the output scale is 1.
    EXPECT_EQ (PushPullPentodeStage (tube.model, pentodes::svtComponents, 44100.0).getOutputScale(), 1.0);
}

TEST (PentodePowerStage, IdleStatesGiveSilenceAtTheBiasOfEachType)
{
    for (const double rate : { 44100.0, 192000.0 })
    {
        auto stage = svtPowerStage (rate);
        // Bias -45 V: types 0 and 1 idle there, type 2 at -57 V, type 3 at -37 V.
        const double idle[] = { -45.0, -45.0, -57.0, -37.0 };
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (k);
            PushPullPentodeCoupledStages& pair = *stage->getPair (k);
            // The pair's output is the push plate voltage minus the pull plate voltage, passed
            // through its blocker. Because the tubes differ, this is not 0 at idle, and the
            // blocker must already hold it as previous input for c * (d0 - d0 + 0) to be exactly
            // 0.
            const double d0 =
                pair.getPushStage().lookUpPlateVoltage (idle[k]) - pair.getPullStage().lookUpPlateVoltage (idle[k]);
            EXPECT_EQ (pair.getDCBlocker().previousInput, d0);
            EXPECT_EQ (pair.getDCBlocker().resetPreviousInput, d0);
            EXPECT_EQ (pair.getDCBlocker().previousOutput, 0.0);
            stage->selectedType = k;
            // Repeated because a single zero could hide a wrong state update; each sample has to
            // leave the blocker where it was.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (stage->process (0.0), 0.0);
            EXPECT_EQ (pair.process (idle[k], idle[k]), 0.0);
        }

        // setIdleState at other grid voltages, and the trims through refreshIdleState.
        PushPullPentodeCoupledStages& pair = *stage->getPair (PentodeType::GC6L6);
        // The two sides may idle at different grid voltages. Silence then needs exactly this pair
        // of inputs, not a common one.
        pair.setIdleState (-40.0, -50.0);
        EXPECT_EQ (pair.process (-40.0, -50.0), 0.0);
        stage->pushTrim = 1.5;
        stage->pullTrim = -2.25;
        stage->commonTrim = 0.5;
        stage->bias = -44.0;
        stage->refreshIdleState();
        stage->selectedType = PentodeType::KT88;
        // The push side idles at -44 + 1.5 - 11.5 = -54 V and the pull side at -44 - 2.25 - 11.5 =
        // -57.75 V. The common trim is added to the type's offset and so moves both sides alike.
        EXPECT_EQ (stage->getPair (PentodeType::KT88)->getDCBlocker().previousInput,
                   stage->getPair (2)->getPushStage().lookUpPlateVoltage (-44.0 + 1.5 + (-12.0 + 0.5)) -
                       stage->getPair (2)->getPullStage().lookUpPlateVoltage (-44.0 - 2.25 + (-12.0 + 0.5)));
        EXPECT_EQ (stage->process (0.0), 0.0);
    }
}

TEST (PentodePowerStage, RefreshSkipsPairsThatLackAPlateOrScreenTable)
{
    const auto& sides = pentodes::svtSides();
    const PentodeCurveSet& push = sides[0];
    const PentodeCurveSet& pull = sides[1];
    ParametricPushPullPentodeCoupledStages stage (pentodes::svtPowerComponents(), PentodeType::GC6L6, -45.0, 44100.0);
    // Per type, which of push plate, push screen, pull plate, pull screen is loaded.
    const bool loads[][4] = { { true, true, true, true },    { true, false, true, true }, { true, true, true, false },
                              { false, true, true, true },   { true, true, false, true }, { true, false, true, false },
                              { false, false, false, false } };
    // Every type gets the same EL34 curves; only which tables are present differs from pair to
    // pair.
    for (int k = 0; k < PentodeType::count; ++k)
    {
        PushPullPentodeCoupledStages& pair = *stage.getPair (k);
        const auto load = [] (bool plate, bool screen, PushPullPentodeStage& s, const PentodeCurveSet& set)
        {
            if (plate)
                s.initPlateVoltageInterpolator (set.plateVoltageX.data(), set.plateVoltageY.data(),
                                                std::int32_t (set.plateVoltageX.size()));
            if (screen)
                s.initScreenCurrentInterpolator (set.screenCurrentX.data(), set.screenCurrentY.data(),
                                                 std::int32_t (set.screenCurrentX.size()));
        };
        load (loads[k][0], loads[k][1], pair.getPushStage(), push);
        load (loads[k][2], loads[k][3], pair.getPullStage(), pull);
    }
    // Only type 0 has all four tables. The two plate curves differ, so a refreshed blocker holds a
    // nonzero previous input, while a skipped one keeps the 0 from construction.
    stage.refreshIdleState();
    for (int k = 0; k < PentodeType::count; ++k)
        EXPECT_EQ (stage.getPair (k)->getDCBlocker().previousInput != 0.0, k == 0) << k;
    // setIdleState itself needs only the plate-voltage tables.
    stage.getPair (1)->setIdleState (-45.0, -45.0);
    EXPECT_NE (stage.getPair (1)->getDCBlocker().previousInput, 0.0);
}

TEST (PentodePowerStage, InputsBeyondATableFollowItsEndChords)
{
    auto stage = svtPowerStage (44100.0);
    PushPullPentodeCoupledStages& pair = *stage->getPair (PentodeType::EL34);
    const PentodeCurveSet& push = pentodes::svtSides()[0];
    const PentodeCurveSet& pull = pentodes::svtSides()[1];
    // The straight line through points j and j + 1, evaluated at any q, including q outside that
    // segment.
    const auto chord = [] (const std::vector<double>& x, const std::vector<double>& y, size_t j, double q)
    { return y[j] + (y[j + 1] - y[j]) / (x[j + 1] - x[j]) * (q - x[j]); };
    // Index of the first point of the last segment, hence size - 2: chord also reads j + 1.
    const size_t lastPush = push.plateVoltageX.size() - 2, lastPull = pull.plateVoltageX.size() - 2;
    // The sides' main grids start at -231.0 V (push) and -212.0 V (pull) and end at 462.0 V, so
    // two of these inputs lie below both tables and two above.
    for (const double q : { -600.0, -300.0, 470.0, 1000.0 })
    {
        const size_t jp = q < 0.0 ? 0 : lastPush, jq = q < 0.0 ? 0 : lastPull;
        EXPECT_NEAR (pair.getPushStage().lookUpPlateVoltage (q), chord (push.plateVoltageX, push.plateVoltageY, jp, q),
                     1e-9);
        EXPECT_NEAR (pair.getPullStage().lookUpPlateVoltage (q), chord (pull.plateVoltageX, pull.plateVoltageY, jq, q),
                     1e-9);
    }
    // The pair's output through its blocker from the idle state, far beyond both ends.
    const DCBlocker b = pair.getDCBlocker();
    // Drives the sides off opposite ends at once: push past its last point, pull before its first.
    // The expected value uses the blocker copy taken before process, because process overwrites
    // that state.
    const double u = 800.0, w = -500.0;
    const double d = chord (push.plateVoltageX, push.plateVoltageY, lastPush, u) -
                     chord (pull.plateVoltageX, pull.plateVoltageY, 0, w);
    EXPECT_NEAR (pair.process (u, w), b.coefficient * (d - b.previousInput + b.previousOutput), 1e-9);
}

TEST (PentodePowerStage, TablesAreCopiedAtLoading)
{
    const PentodeCurveSet& side = pentodes::svtSides()[2];
    std::vector<double> x = side.plateVoltageX, y = side.plateVoltageY;
    const PentodeLawSet tube (pentodeTypeConstants[1], 1.025, pushPentodeGridLaw);
    PushPullPentodeStage stage (tube.model, pentodes::svtComponents, 44100.0);
    stage.initPlateVoltageInterpolator (x.data(), y.data(), std::int32_t (x.size()));
    const double before = stage.lookUpPlateVoltage (-33.3);
    // Overwriting y and releasing x would change the lookup if the stage had kept pointers into
    // the caller's vectors. The last check makes sure the remembered value was not 0 to begin
    // with.
    std::fill (y.begin(), y.end(), 0.0);
    x.clear();
    x.shrink_to_fit();
    EXPECT_EQ (stage.lookUpPlateVoltage (-33.3), before);
    EXPECT_GT (before, 100.0);
}

TEST (PentodePowerStage, DriveFormulaKeepsItsBracketing)
{
    // Two identical stages are needed because each process call advances a blocker; running both
    // paths on one stage would filter every sample twice.
    auto a = svtPowerStage (48000.0);
    auto b = svtPowerStage (48000.0);
    for (auto* s : { a.get(), b.get() })
    {
        // Changed without refreshIdleState, so the blockers still hold the old idle point. Both
        // stages start from that same state, and the comparison covers the drive as computed for
        // each sample.
        s->bias = -43.7;
        s->pushTrim = 0.3;
        s->pullTrim = -1.1;
        s->commonTrim = 0.7;
        s->pullDriveFactor = -0.93;
        s->selectedType = PentodeType::KT88;
    }
    PushPullPentodeCoupledStages& pair = *b->getPair (PentodeType::KT88);
    for (int i = 0; i < 2000; ++i)
    {
        const double x = 30.0 * std::sin (0.01 * i) + 0.1 * i / 2000.0;
        // Floating-point addition is not associative, so these two lines must keep the grouping
        // and order of terms used by the stage for ASSERT_EQ to hold. At i = 0 they give about
        // -54.7 V and -56.1 V.
        const double push = -43.7 + x + 0.3 + (-12.0 + 0.7);
        const double pull = -43.7 + -1.1 + -0.93 * x + (-12.0 + 0.7);
        ASSERT_EQ (a->process (x), pair.process (push, pull)) << i;
    }
}

TEST (PentodePowerStage, DCBlockersHaveTheirCornerAtTenHertzAtEveryRate)
{
    auto stage = svtPowerStage (44100.0);
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        // One call has to reach the pairs and the blockers of both their stages; a blocker left at
        // an old rate would have its corner moved in proportion to the rates.
        stage->setSampleRate (rate);
        EXPECT_EQ (stage->getSampleRate(), rate);
        for (int k = 0; k < PentodeType::count; ++k)
        {
            const PushPullPentodeCoupledStages& pair = *stage->getPair (k);
            EXPECT_EQ (pair.getSampleRate(), rate);
            EXPECT_EQ (pair.getSamplePeriod(), 1.0 / rate);
            for (const DCBlocker* b :
                 { &pair.getDCBlocker(), &pair.getPushStage().getDCBlocker(), &pair.getPullStage().getDCBlocker() })
            {
                EXPECT_EQ (b->sampleRate, rate);
                EXPECT_EQ (b->cornerFrequency, 10.0);
                // At the corner of a first-order high-pass the gain is sqrt (0.5), or -3 dB; up to
                // 1 % deviation is accepted, even at 8000 Hz.
                EXPECT_NEAR (blockerGain (*b, 10.0), std::sqrt (0.5), 0.01 * std::sqrt (0.5)) << rate;
            }
        }
    }
    // Rates that are not finite and positive change nothing.
    const DCBlocker before = stage->getPair (0)->getDCBlocker();
    for (const double bad : { 0.0, -48000.0, notANumber, std::numeric_limits<double>::infinity() })
    {
        // Each of the three levels can be called on its own, so each has to reject the rate
        // itself. 384000 is the last rate set by the loop above.
        stage->setSampleRate (bad);
        stage->getPair (0)->setSampleRate (bad);
        stage->getPair (0)->getPushStage().setSampleRate (bad);
        EXPECT_EQ (stage->getSampleRate(), 384000.0);
        EXPECT_TRUE (sameBlocker (stage->getPair (0)->getDCBlocker(), before));
        EXPECT_EQ (stage->getPair (0)->getPushStage().getSampleRate(), 384000.0);
    }
    // At construction there is no earlier rate to keep, so a bad one falls back to 44100 Hz, and
    // the pairs must get that fallback rather than the NaN.
    const ParametricPushPullPentodeCoupledStages badRate (pentodes::svtPowerComponents(), PentodeType::GC6L6, -45.0,
                                                          notANumber);
    EXPECT_EQ (badRate.getSampleRate(), 44100.0);
    EXPECT_EQ (badRate.getPair (3)->getDCBlocker().coefficient, DCBlocker::coefficientFor (44100.0, 10.0));
}

TEST (PentodePowerStage, ResetRestoresTheIdleStateAndRecoversFromNaN)
{
    auto stage = svtPowerStage (44100.0);
    stage->selectedType = PentodeType::EL34;
    // The response from the idle state, kept so that the run after the reset can be compared with
    // it sample by sample.
    std::vector<double> first;
    for (int i = 0; i < 300; ++i)
        first.push_back (stage->process (20.0 * std::sin (0.05 * i)));
    EXPECT_NE (first.back(), 0.0);

    // A NaN drive stays NaN until the reset.
    EXPECT_TRUE (std::isnan (stage->process (notANumber)));
    // The blocker feeds back its previous input and output, so one NaN sample makes all later ones
    // NaN even though this drive is an ordinary 0.
    EXPECT_TRUE (std::isnan (stage->process (0.0)));
    stage->resetMemory();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (stage->process (20.0 * std::sin (0.05 * i)), first[size_t (i)]) << i;

    // A pair's reset restores its blocker and both stages'; setCurrentStateAsDefault moves the restore point.
    PushPullPentodeCoupledStages& pair = *stage->getPair (PentodeType::EL34);
    const DCBlocker push = pair.getPushStage().getDCBlocker();
    pair.process (-10.0, -60.0);
    const DCBlocker now = pair.getDCBlocker();
    // Makes the state after (-10, -60) the new restore point. The next process call moves away
    // from it, and resetMemory must return there, not to the idle state.
    pair.setCurrentStateAsDefault();
    pair.process (5.0, -70.0);
    pair.resetMemory();
    EXPECT_EQ (pair.getDCBlocker().previousInput, now.previousInput);
    EXPECT_EQ (pair.getDCBlocker().previousOutput, now.previousOutput);
    EXPECT_EQ (pair.getDCBlocker().resetPreviousOutput, now.previousOutput);
    EXPECT_TRUE (sameBlocker (pair.getPushStage().getDCBlocker(), push));
}

TEST (PentodePowerStage, PairsWithoutTablesAndUnknownTypesAreSilent)
{
    auto stage = svtPowerStage (44100.0);
    // Types 4 .. 6 have no tables; types outside 0 .. 6 do not exist.
    for (const int k : { 4, 5, 6, 7, -1, 1000 })
    {
        // Any integer can be stored here; process has to deal with one that names no pair, or a
        // pair without tables, by returning 0.
        stage->selectedType = k;
        EXPECT_EQ (stage->process (10.0), 0.0) << k;
    }
    PushPullPentodeCoupledStages& empty = *stage->getPair (5);
    const DCBlocker before = empty.getDCBlocker();
    EXPECT_EQ (empty.process (-30.0, -60.0), 0.0);
    // Without plate tables there is no idle difference to look up, so the call must leave all
    // blocker fields as they were.
    empty.setIdleState (-45.0, -45.0);
    EXPECT_TRUE (sameBlocker (empty.getDCBlocker(), before));

    // One side loaded is not enough.
    empty.getPushStage().initPlateVoltageInterpolator (pentodes::svtSides()[0].plateVoltageX.data(),
                                                       pentodes::svtSides()[0].plateVoltageY.data(),
                                                       std::int32_t (pentodes::svtSides()[0].plateVoltageX.size()));
    EXPECT_FALSE (empty.hasPlateVoltageTables());
    EXPECT_EQ (empty.process (-30.0, -60.0), 0.0);
    empty.setIdleState (-45.0, -45.0);
    EXPECT_TRUE (sameBlocker (empty.getDCBlocker(), before));

    // Back to a loaded type.
    stage->selectedType = PentodeType::GC6L6;
    // Exactly 0 here also shows that the silent types did not disturb this pair's blocker, which
    // has stayed at its idle state.
    EXPECT_EQ (stage->process (0.0), 0.0);
    EXPECT_NE (stage->process (5.0), 0.0);
}

TEST (PentodePowerStage, ProcessAllocatesNothing)
{
    auto stage = svtPowerStage (96000.0);
    // Opened only after the stage is built and its tables are loaded, as both allocate; from here
    // on the count has to stay 0.
    tessivar::test::AllocationScope scope;
    double sum = 0.0;
    for (int i = 0; i < 4096; ++i)
    {
        // Cycles through types 0 .. 4, so the silent path of type 4, which has no tables, is
        // covered as well as switching between loaded pairs.
        stage->selectedType = i % 5;
        stage->bias = -45.0 + 0.001 * i;
        sum += stage->process (25.0 * std::sin (0.01 * i));
    }
    sum += stage->getPair (1)->process (-40.0, -50.0);
    stage->resetMemory();
    EXPECT_EQ (scope.count(), 0u);
    // Uses the accumulated outputs, so the loop's results matter, and one NaN or infinite sample
    // would show in the sum.
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace

} // namespace PentodePowerStageTestFile
