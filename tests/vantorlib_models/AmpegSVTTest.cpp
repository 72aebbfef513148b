/*
 * These GoogleTest cases pin an amplifier model from its device laws and curve tables up to whole
 * rendered blocks. Settings enter through setParameterValue, audio runs through processMono or
 * renderAmpModel, and the getters then expose gains, filter records and memories. Many cases run
 * two models built alike, disturb one and require bit-identical output from both, so a stray
 * change of state shows up as a differing sample. Order matters in them: gain settings are taken
 * up only when a block runs, and a freshly built model still holds a filter record that its first
 * blocks work off.
 */
#include "VantorLib/models/AmpegSVT/NamespacedAmpegSVTIncludeAll.h"

#include "AllocationCounter.h"
#include "AmpModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpegSVTTestFile
{

using namespace VantorLib;

namespace
{
using tessivar::test::ampGuitar;
using tessivar::test::identicalSamples;
using tessivar::test::renderAmpModel;

constexpr float nativeRate = tessivar::test::ampNativeRate;
// NaN serves only as an input here, for parameters and rates. It compares unequal even to itself,
// so EXPECT_EQ could never match it as a result, and the cases use std::isfinite for that.
const float nan = std::numeric_limits<float>::quiet_NaN();

// These are the indices passed to setParameterValue, in the same order as the name and default
// arrays of the construction case. The enum is unscoped so that a value converts to int without a
// cast.
enum Index
{
    status = 0,
    channel = 1,
    mode = 2,
    gain = 3,
    ultraLow = 4,
    ultraHigh = 5,
    bass = 6,
    mids = 7,
    midRange = 8,
    treble = 9,
    volume = 10,
    saturation = 11,
    balance = 12,
    biasMain = 13,
    biasPush = 14,
    biasPull = 15,
    pentodesType = 16
};

// Feeds one in-place block of silence, which is enough to make the model take up waiting settings.
// The default of 64 samples is shorter than a filter crossfade (441 samples at 44.1 kHz), so a
// caller that needs the crossfade finished must pass more.
void runBlock (AmpegSVT& m, size_t samples = 64)
{
    std::vector<double> x (samples, 0.0);
    m.processMono (x.data(), x.data(), static_cast<int> (x.size()));
}

// Returns the coefficients as a vector so that one EXPECT_EQ compares them all exactly, with no
// tolerance.
std::vector<double> coefficients (const VicanekFilter<double>& f)
{
    return { f.b0, f.b1, f.b2, f.a0, f.a1, f.a2 };
}

// Returns the two past inputs and two past outputs. A fresh filter gives four zeros, and equal
// vectors before and after a run show that the filter did not process.
std::vector<double> state (const VicanekFilter<double>& f)
{
    return { f.x1, f.x2, f.y1, f.y2 };
}
} // namespace

//======================================================================================================================
// The device set and the soft clipper.

TEST (AmpegSVT, DeviceSetGivesItsSpotValues)
{
    namespace D = AmpegSVTTriodeModels;
    // The laws as written out, evaluated here independently of the library's implementations.
    const auto e1Of = [] (double vgk, double vpk) {
        // log1p(exp(..)) is a softplus: close to linear for a large argument and fading smoothly
        // to 0 for a negative one. For 0 V grid and 250 V plate the exponent is about 7.763, so E1
        // is about 3.081, and 2 * 3.081^1.4 / 1770 gives the 5.4598 mA listed below.
        return vpk / 630.0 *
               std::log1p (std::exp (630.0 * (1.0 / 94.08 + (vgk + 0.424) / std::sqrt (216.0 + vpk * vpk))));
    };
    struct Plate
    {
        double vgk, vpk, milliamps;
    };
    // Each point is checked twice: against the formula to a relative 1e-12, and against a fixed
    // figure to half a unit of its fourth decimal. The fixed figures catch an error made in both
    // the library and the formula above.
    for (const Plate& p : { Plate{ 0, 250, 5.4598 }, Plate{ -1, 250, 3.1596 }, Plate{ -2, 200, 0.5594 } })
    {
        const double ip = D::compositeModel().plateCurrentModel->calculatePlateCurrent (p.vgk, 0.0, p.vpk);
        EXPECT_NEAR (ip, 2.0 * std::pow (e1Of (p.vgk, p.vpk), 1.4) / 1770.0, 1e-12 * ip);
        EXPECT_NEAR (ip * 1e3, p.milliamps, 0.00005) << p.vgk;
    }
    // E1 <= 0 (no plate voltage, or a grid far below cut-off where the softplus underflows): exactly 0.
    EXPECT_EQ (D::compositeModel().plateCurrentModel->calculatePlateCurrent (-3.0, 0.0, 0.0), 0.0);
    // With -400 V on the grid and 100 V on the plate the exponent is about -2484, far below what a
    // double exp can represent, so exp gives 0, log1p(0) is 0 and the comparison can be exact.
    EXPECT_EQ (D::compositeModel().plateCurrentModel->calculatePlateCurrent (-400.0, 0.0, 100.0), 0.0);

    // At 0 V the softplus is ln 2 / 11.99 = 0.05781, and 3.263e-4 * 0.05781^1.156 gives 12.092 uA,
    // so grid current already flows at zero bias. The law does not use the plate voltage, which
    // stays at 200 V.
    for (const auto& [vgk, amps] :
         { std::pair{ 0.0, 12.092e-6 }, std::pair{ 1.0, 0.32630e-3 }, std::pair{ 2.0, 0.72712e-3 } })
    {
        const double zoelzer = 3.263e-4 * std::pow (std::log1p (std::exp (11.99 * vgk)) / 11.99, 1.156);
        const double ig = D::compositeModel().gridCurrentModel->calculateGridCurrent (vgk, 0.0, 200.0);
        EXPECT_NEAR (ig, zoelzer, 1e-15);
        EXPECT_NEAR (ig, amps, amps * 5e-5) << vgk;
    }
    // A softplus never cuts off sharply, so at -5 V a tiny current of about 1e-35 A remains. The
    // check is therefore an upper bound and not equality with 0.
    EXPECT_LT (D::compositeModel().gridCurrentModel->calculateGridCurrent (-5.0, 0.0, 200.0), 1e-27);

    // The parameters come back in a fixed order, and the same six numbers appear in the formula
    // above. Exact equality shows that they are stored unrounded.
    const double* koren = D::korenPlateCurrentModel().getParameters();
    const double expectedKoren[] = { 94.08, 1.4, 1770.0, 630.0, 216.0, 0.424 };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (koren[k], expectedKoren[k]) << k;
    // The inverses must be the correctly rounded double quotients. A value typed in with fewer
    // digits would fail here while still passing a check with a tolerance.
    EXPECT_EQ (D::korenPlateCurrentModel().getInverseMu(), 1.0 / 94.08);
    EXPECT_EQ (D::korenPlateCurrentModel().getInverseKg1(), 1.0 / 1770.0);
    EXPECT_EQ (D::korenPlateCurrentModel().getInverseKp(), 1.0 / 630.0);
    const double* zoelzer = D::zoelzerGridCurrentModel().getParameters();
    const double expectedZoelzer[] = { 1.156, 3.263e-4, 11.99, 0.0 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (zoelzer[k], expectedZoelzer[k]) << k;
    const TriodeModel& c = D::compositeModel();
    // Addresses are compared, not values: the composite model must refer to the two shared law
    // objects, and a copy with equal parameters would fail.
    EXPECT_EQ (c.gridCurrentModel, &D::zoelzerGridCurrentModel());
    EXPECT_EQ (c.plateCurrentModel, &D::korenPlateCurrentModel());
    EXPECT_EQ (c.plateResistance, 62500.0);
    EXPECT_EQ (c.gridCathodeCapacitance, 2.3e-12);
    EXPECT_EQ (c.gridPlateCapacitance, 2.4e-12);
    EXPECT_EQ (c.plateCathodeCapacitance, 0.9e-12);

    // Two instances: every triode stage of both uses the one set.
    AmpegSVT a (44100.0f), b (48000.0f);
    // The two models run at different rates, yet all their triode stages must refer to the same
    // model object, so the set cannot hold anything that depends on a rate.
    for (const AmpegSVT* m : { &a, &b })
    {
        EXPECT_EQ (&m->getCathodeFollowerStage().getModel(), &c);
        EXPECT_EQ (&m->getTriodeStage().getModel(), &c);
        EXPECT_EQ (&m->getCathodyneStage().getModel(), &c);
    }
}

TEST (AmpegSVT, SoftClipperCurveAndLimits)
{
    const AmpegSVT m (nativeRate);
    const SoftClipper& c = m.getSoftClipper(); // "Saturation" 0.5: L = 10
    // The knee lies at 0.15 * 10 = 1.5, and up to it the input passes unchanged. Beyond it the
    // expected values follow L * (u - k^2) / (u + 1 - 2k) with u = x / L. For x = 100 that is 10 *
    // (10 - 0.0225) / (10 + 0.7) = 99.775 / 10.7.
    EXPECT_EQ (c.process (1.5), 1.5);
    EXPECT_EQ (c.process (-1.5), -1.5);
    EXPECT_NEAR (c.process (100.0), 99.775 / 10.7, 1e-14);
    EXPECT_NEAR (c.process (-100.0), -99.775 / 10.7, 1e-14);
    // Just past each knee the value and the slope must both carry on from the straight part, since
    // a jump in either would add a corner to the waveform. The slope is a difference quotient over
    // 1e-7 and has to be 1 to within 1e-6.
    const double e = 1e-7;
    for (const double side : { 1.0, -1.0 })
    {
        const double t = 1.5 * side;
        EXPECT_NEAR (c.process (t + e * side), t + e * side, 1e-12);
        EXPECT_NEAR ((c.process (t + 2 * e * side) - c.process (t + e * side)) / (e * side), 1.0, 1e-6);
        EXPECT_NEAR (c.process (1e9 * side), 10.0 * side, 1e-6);
        // The curve approaches its limit without touching it. At 1e12 it is still about 7e-11
        // short of 10, which a double can resolve, so the strict comparison is meaningful.
        EXPECT_LT (std::abs (c.process (1e12 * side)), 10.0);
    }

    // L = 0: every finite input gives 0, never NaN.
    SoftClipper zero = c;
    // A limit of 0 also puts the knees at 0, so no input lies on a straight part, and x / L has no
    // finite value. The result is pinned because "Saturation" at 0 sets this limit. EXPECT_EQ
    // accepts -0.0 as equal to 0.0.
    zero.setLimit (0.0);
    for (const double x : { 0.0, 1e-300, -1e-300, 1.0, -1.0, 1e300, -1e300 })
    {
        EXPECT_EQ (zero.process (x), 0.0) << x;
    }

    // The boost's record through the same type: knees 0.95, limits 6.25.
    SoftClipper boost;
    // With k = 0.95 and L = 6.25 the knee is 5.9375. For x = 100, u is 16 and the curve gives 6.25
    // * (16 - 0.9025) / (16 - 0.9) = 94.359375 / 15.1.
    boost.setUp (0.95, 0.95, 0.0, 1.0, 6.25, -6.25, 1.0, 1.0);
    EXPECT_EQ (boost.process (5.9375), 5.9375);
    EXPECT_NEAR (boost.process (100.0), 94.359375 / 15.1, 1e-14);
    // setLimit keeps the knees: the boost at +-6.25 again.
    SoftClipper moved = boost;
    moved.setLimit (6.25);
    EXPECT_EQ (moved.process (100.0), boost.process (100.0));
    EXPECT_EQ (moved.process (-100.0), boost.process (-100.0));
}

//======================================================================================================================
// Construction.

TEST (AmpegSVT, RecordsAndStateAfterConstruction)
{
    const char* names[AmpegSVT::numParameters] = { "Status",        "Channel",        "Ch1 Mode",   "Ch1 Gain",
                                                   "Ch1 Ultra Low", "Ch1 Ultra High", "Ch1 Bass",   "Ch1 Mids",
                                                   "Ch1 MidRange",  "Ch1 Treble",     "Ch1 Volume", "Saturation",
                                                   "Balance",       "Bias Main",      "Bias Push",  "Bias Pull",
                                                   "Pentodes Type" };
    const float defaults[AmpegSVT::numParameters] = { 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f,
                                                      0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    // The crossfade lasts a hundredth of a second, so its length in samples is rate / 100: 44100
    // gives 441 and 192000 gives 1920.
    struct Rate
    {
        float rate;
        int crossfade;
    };
    for (const Rate r :
         { Rate{ 44100.0f, 441 }, Rate{ 48000.0f, 480 }, Rate{ 176400.0f, 1764 }, Rate{ 192000.0f, 1920 } })
    {
        SCOPED_TRACE (r.rate);
        const AmpegSVT m (r.rate);
        // ASSERT and not EXPECT, because the loop below reads 17 records and must not run if the
        // count differs.
        ASSERT_EQ (m.getNumParameters(), 17);
        for (int i = 0; i < 17; ++i)
        {
            const auto* record = m.getParameterRecord (i);
            EXPECT_EQ (record->index, i);
            EXPECT_STREQ (record->name, names[i]);
            EXPECT_EQ (record->value.load(), defaults[i]);
            EXPECT_EQ (record->defaultValue, defaults[i]);
        }
        EXPECT_EQ (m.getProcessingMode(), 10);
        EXPECT_EQ (m.getChannel(), 0);
        EXPECT_EQ (m.getOutputGain(), 0.001);
        // These follow from the defaults: "Ch1 Mode" 0 gives 0.45 with an interstage gain of 2,
        // and "Ch1 Ultra High" 0 gives 1.75. The inverse is held as a separate value and must
        // change together with the interstage gain, as 2 * 0.5 = 1 here.
        const AmpegSVT::Gains g = m.getGains();
        EXPECT_EQ (g.interstageGain, 2.0);
        EXPECT_EQ (g.interstageGainInverse, 0.5);
        EXPECT_EQ (g.modeGain, 0.45);
        EXPECT_EQ (g.ultraLowGain, 1.0);
        EXPECT_EQ (g.ultraHighGain, 1.75);
        EXPECT_EQ (g.volume, 0.5);
        EXPECT_EQ (m.getUltraLowFilter().gain, 1.0f);
        const auto clipper = m.getSoftClipper().values();
        // The first six and last two entries match the argument order of setUp. Those between are
        // derived: k^2 = 0.0225 and 1 - 2k = 0.7 for each side, then 1 / L = +-0.1 and the knees k
        // * L = +-1.5. A change of limit therefore has to renew the last two pairs.
        const double expected[16] = { 0.15,   0.15, 0.0, 1.0,  10.0, -10.0, 0.0225, 0.7,
                                      0.0225, 0.7,  0.1, -0.1, 1.5,  -1.5,  1.0,    1.0 };
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (clipper[k], expected[k]) << k;

        EXPECT_EQ (m.getInputFilter().getParameter (0), 0.0f);
        EXPECT_EQ (m.getInputFilter().getSourceResistance(), 5000.0);
        // getFilter returns a pointer that must be cast down to reach getSourceResistance.
        // static_cast does not check the type, so the class named here must be the one the holder
        // was built with.
        const auto* interstage = static_cast<const AmpegSVTInterstage23Channel1*> (m.getInterstageFilter().getFilter());
        const auto* tonestack = static_cast<const AmpegSVTTonestackChannel1*> (m.getTonestackFilter().getFilter());
        EXPECT_EQ (interstage->getSourceResistance(), 2794.5218741975814);
        // The tone stack is driven by the triode stage, so its source resistance has to equal that
        // stage's output impedance to the last bit. The next line requires the same number from
        // the stage itself.
        EXPECT_EQ (tonestack->getSourceResistance(), 38238.29922259242);
        EXPECT_EQ (m.getTriodeStage().getOutputImpedance(), 38238.29922259242);
        const float interstageKnobs[3] = { 0.5f, 0.0f, 0.0f };
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (interstage->getParameter (k), interstageKnobs[k]);
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ (tonestack->getParameter (k), 0.5f);
            EXPECT_EQ (m.getMidControlFilter().getFilter()->getParameter (k), 0.5f);
        }
        // Only the interstage holds a record ("Ch1 Ultra Low" and "Ch1 Ultra High" 0 changed its coefficients).
        EXPECT_TRUE (m.getInterstageFilter().hasPendingCoefficients());
        EXPECT_FALSE (m.getMidControlFilter().hasPendingCoefficients());
        EXPECT_FALSE (m.getTonestackFilter().hasPendingCoefficients());
        EXPECT_EQ (m.getInterstageFilter().getCrossfadeLength(), r.crossfade);
        EXPECT_EQ (m.getMidControlFilter().getCrossfadeLength(), r.crossfade);
        EXPECT_EQ (m.getTonestackFilter().getCrossfadeLength(), r.crossfade);
        // The two power amp filters share knob and rate and differ only in which output they
        // deliver, so tap 0 and tap 1 must not be swapped.
        for (int tap = 0; tap < 2; ++tap)
        {
            EXPECT_EQ (m.getPowerAmpFilter (tap).getParameter (0), 0.5f);
            EXPECT_EQ (m.getPowerAmpFilter (tap).getSampleRate(), r.rate);
            EXPECT_EQ (static_cast<int> (m.getPowerAmpFilter (tap).getOutput()), tap);
        }
        // The Vicanek filters at the model's rate.
        for (const auto* f : { &m.getUltraLowFilter(), &m.getBlockFilter (0), &m.getBlockFilter (1) })
        {
            EXPECT_EQ (f->sampleRate, r.rate);
            EXPECT_EQ (f->kind, VicanekFilter<double>::peaking);
            EXPECT_EQ (f->wet, 1.0f);
            EXPECT_EQ (f->outputGain, 1.0f);
            EXPECT_EQ (state (*f), std::vector<double> (4, 0.0));
        }
        EXPECT_EQ (m.getUltraLowFilter().frequency, 50.0f);
        EXPECT_EQ (m.getUltraLowFilter().q, 0.7f);
        EXPECT_EQ (m.getBlockFilter (0).frequency, 400.0f);
        EXPECT_EQ (m.getBlockFilter (0).q, 4.2f);
        EXPECT_EQ (m.getBlockFilter (0).gain, 2.1877615f);
        EXPECT_EQ (m.getBlockFilter (1).frequency, 1775.0f);
        EXPECT_EQ (m.getBlockFilter (1).q, 0.8f);
        EXPECT_EQ (m.getBlockFilter (1).gain, 0.35481337f);

        const auto& p = m.getPowerStage();
        // The biases follow from their defaults of 0.5: -60 + 30 * 0.5 = -45 V for the main bias
        // and -10 + 20 * 0.5 = 0 V for each trim.
        EXPECT_EQ (p.bias.load(), -45.0);
        EXPECT_EQ (p.pushTrim.load(), 0.0);
        EXPECT_EQ (p.pullTrim.load(), 0.0);
        EXPECT_EQ (p.selectedType.load(), 1);
    }
}

TEST (AmpegSVT, CurveTablesAndIdlePoints)
{
    AmpegSVT m (nativeRate);
    const auto& power = m.getPowerStage();
    struct Type
    {
        // The counts follow from a 0.1 V grid that ends at 462 V. The first type's push side
        // starts at -231 V, so it spans 693 V and has 6930 steps or 6931 points. A table with
        // another start needs its count changed to match.
        int mainPush, mainPull;
        double firstPush, firstPull;
        double telling[3][2]; // plate voltage at -57, -45, 0 V: push, pull
    };
    const Type types[3] = {
        { 6931, 6741, -231.0, -212.0, { { 449.475, 455.500 }, { 388.176, 409.514 }, { 12.007, 10.901 } } },
        { 7461, 7231, -284.0, -261.0, { { 417.872, 430.474 }, { 332.334, 349.290 }, { 11.565, 9.896 } } },
        { 8701, 8351, -408.0, -373.0, { { 303.814, 330.583 }, { 142.993, 164.081 }, { 6.687, 6.018 } } },
    };
    const double grids[3] = { -57.0, -45.0, 0.0 };
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        const auto* pair = power.getPair (t);
        for (int side = 0; side < 2; ++side)
        {
            const auto& stage = side == 0 ? pair->getPushStage() : pair->getPullStage();
            const auto& grid = stage.getGridCurrentTable()->interpolator;
            const auto& plate = stage.getPlateVoltageTable()->interpolator;
            const auto& screen = stage.getScreenCurrentTable()->interpolator;
            // The grid tables do not depend on the type, only on the side: from -2.1 V to 462 V
            // are 4641 steps, hence 4642 points, and from -1.9 V there are 4640 points.
            EXPECT_EQ (grid.getCount(), side == 0 ? 4642 : 4640);
            EXPECT_NEAR (grid.getX()[0], side == 0 ? -2.1 : -1.9, 1e-9);
            EXPECT_NEAR (grid.getX()[grid.getCount() - 1], 462.0, 1e-9);
            EXPECT_EQ (plate.getCount(), side == 0 ? types[t].mainPush : types[t].mainPull);
            EXPECT_EQ (screen.getCount(), plate.getCount());
            EXPECT_NEAR (plate.getX()[0], side == 0 ? types[t].firstPush : types[t].firstPull, 1e-9);
            EXPECT_NEAR (plate.getX()[plate.getCount() - 1], 462.0, 1e-9);
            // Screen and plate tables have the same count and start at the same voltage on each
            // side. The grid tables cover a different range, so an index into one does not fit the
            // other.
            EXPECT_NEAR (screen.getX()[0], plate.getX()[0], 1e-12);
            EXPECT_NEAR (plate.getY()[0], 463.0, 1e-6);
            for (int g = 0; g < 3; ++g)
                EXPECT_NEAR (stage.lookUpPlateVoltage (grids[g]), types[t].telling[g][side], 0.0005) << grids[g];
        }
        // At rest on its idle grids (-45 V, KT88 -57 V) the pair outputs 0.
        const double idle = t == 2 ? -57.0 : -45.0;
        // Push and pull are not matched: for type 0 at -45 V the plates sit at 388.176 V and
        // 409.514 V, 21.338 V apart. An output of exactly 0 therefore means that the resting
        // offset is removed, which a bare difference of the plates would not do.
        EXPECT_EQ (m.getPowerStage().getPair (t)->process (idle, idle), 0.0);
    }
    // The power stage has seven type slots, but slots 3 to 6 carry no plate tables, so a selector
    // must never lead to them.
    for (int t = 3; t < 7; ++t)
        EXPECT_FALSE (power.getPair (t)->hasPlateVoltageTables());
    // With type 1 and the default biases, no drive gives no output.
    EXPECT_EQ (m.getPowerStage().process (0.0), 0.0);
}

TEST (AmpegSVT, ModelsShareTheirCurveTablesAndRenderAlike)
{
    // The pointer outlives the models it came from. It is only compared afterwards, never
    // followed.
    const SplineTable* firstPlateTable = nullptr;
    {
        AmpegSVT a (nativeRate), b (nativeRate);
        for (int t = 0; t < 3; ++t)
            for (int side = 0; side < 2; ++side)
            {
                SCOPED_TRACE (testing::Message() << "type " << t << " side " << side);
                const auto& pa = *a.getPowerStage().getPair (t);
                const auto& pb = *b.getPowerStage().getPair (t);
                const auto& sa = side == 0 ? pa.getPushStage() : pa.getPullStage();
                const auto& sb = side == 0 ? pb.getPushStage() : pb.getPullStage();
                // Pointer equality shows that the large tables exist once per process and not once
                // per model. The check after the three shows that plate and screen data were not
                // merged, although they share their grid.
                EXPECT_EQ (sa.getPlateVoltageTable(), sb.getPlateVoltageTable());
                EXPECT_EQ (sa.getScreenCurrentTable(), sb.getScreenCurrentTable());
                EXPECT_EQ (sa.getGridCurrentTable(), sb.getGridCurrentTable());
                EXPECT_NE (sa.getPlateVoltageTable(), sa.getScreenCurrentTable());
            }
        // The shared table is the one of the compiled-in arrays.
        firstPlateTable = a.getPowerStage().getPair (0)->getPushStage().getPlateVoltageTable();
        // Asking again with the same arrays must return the table that already exists. The count
        // has to match the arrays' 6931 points.
        EXPECT_EQ (firstPlateTable, SplineTable::sharedFromStaticArrays (AmpegSVTCurves::el34_plate_voltage_push_x,
                                                                         AmpegSVTCurves::el34_plate_voltage_push_y,
                                                                         6931)
                                        .get());

        // Sharing the tables shares no state: each populated type renders the same through both models.
        const std::vector<double> input = ampGuitar (0.03, 0.9);
        // The three settings select types 0, 1 and 2. The models are not reset between them, so
        // each render starts from the memory left by the last, which stays equal only if neither
        // model disturbs the other.
        for (const float type : { 0.0f, 0.34f, 1.0f })
        {
            SCOPED_TRACE (type);
            a.setParameterValue (pentodesType, type);
            b.setParameterValue (pentodesType, type);
            EXPECT_TRUE (identicalSamples (renderAmpModel (a, input), renderAmpModel (b, input)));
        }
    }
    // Kept when the models are gone: the next model finds the same tables.
    AmpegSVT c (nativeRate);
    EXPECT_EQ (c.getPowerStage().getPair (0)->getPushStage().getPlateVoltageTable(), firstPlateTable);
}

//======================================================================================================================
// Parameters.

TEST (AmpegSVT, ReadingsTakeEffectAtTheNextBlock)
{
    // The power is taken in float and then widened, which gives 1.41253757 where double arithmetic
    // would give 1.41253754. The filter's gain is a float, so only this form can match it exactly.
    const double boost = static_cast<double> (std::pow (10.0f, 0.15f));
    EXPECT_EQ (boost, 1.4125375747680664);
    struct Case
    {
        int index;
        float value;
        double modeGain, interstageGain, interstageGainInverse, ultraLowGain, ultraLowFilterGain, ultraHighGain;
        bool blockPass;
    };
    // Every comparison with NaN is false. The mode row for NaN thus fails ">= 0.5" and keeps the
    // low gains, but also fails "< 0.5" and drops the block pass. For "Ch1 Ultra Low" the rows fit
    // value * 3 truncated: 0.3 gives position 0, 0.34 gives 1 and 0.67 gives 2, while 1.4 falls
    // back to 0 and is not clamped to the top.
    const Case cases[] = {
        { mode, 0.49f, 0.45, 2.0, 0.5, 1.0, 1.0, 1.75, true },
        { mode, 0.5f, 1.0, 5.0, 0.2, 1.0, 1.0, 1.75, false },
        { mode, nan, 0.45, 2.0, 0.5, 1.0, 1.0, 1.75, false }, // "off" gains and no block pass
        { ultraLow, 0.3f, 0.45, 2.0, 0.5, 1.0, 1.0, 1.75, true },
        { ultraLow, 0.34f, 0.45, 2.0, 0.5, 0.65, 1.0, 1.75, true },
        { ultraLow, 0.67f, 0.45, 2.0, 0.5, 1.0, boost, 1.75, true },
        { ultraLow, 1.0f, 0.45, 2.0, 0.5, 1.0, boost, 1.75, true },
        { ultraLow, 1.4f, 0.45, 2.0, 0.5, 1.0, 1.0, 1.75, true }, // outside the positions: position 0
        { ultraLow, -0.5f, 0.45, 2.0, 0.5, 1.0, 1.0, 1.75, true },
        { ultraLow, nan, 0.45, 2.0, 0.5, 1.0, 1.0, 1.75, true },
        { ultraHigh, 0.4999f, 0.45, 2.0, 0.5, 1.0, 1.0, 1.75, true },
        { ultraHigh, 0.5f, 0.45, 2.0, 0.5, 1.0, 1.0, 1.0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.index << " = " << c.value);
        // Each row gets a fresh model, so nothing set by one row can hide an error in the next.
        AmpegSVT m (nativeRate);
        // This block brings the gains to their settled values before the change, so that the
        // readings below tell a waiting setting from one already taken up.
        runBlock (m);
        const AmpegSVT::Gains before = m.getGains();
        m.setParameterValue (c.index, c.value);
        const AmpegSVT::Gains waiting = m.getGains();
        EXPECT_EQ (waiting.modeGain, before.modeGain);
        EXPECT_EQ (waiting.ultraLowGain, before.ultraLowGain);
        EXPECT_EQ (waiting.ultraHighGain, before.ultraHighGain);
        runBlock (m);
        const AmpegSVT::Gains g = m.getGains();
        EXPECT_EQ (g.modeGain, c.modeGain);
        EXPECT_EQ (g.interstageGain, c.interstageGain);
        EXPECT_EQ (g.interstageGainInverse, c.interstageGainInverse);
        EXPECT_EQ (g.ultraLowGain, c.ultraLowGain);
        EXPECT_EQ (static_cast<double> (m.getUltraLowFilter().gain), c.ultraLowFilterGain);
        EXPECT_EQ (g.ultraHighGain, c.ultraHighGain);
        EXPECT_EQ (m.getBlockModeValue() < 0.5f, c.blockPass);
    }

    // Volume, saturation, balance and the input filter's knob wait for the block too.
    AmpegSVT m (nativeRate);
    m.setParameterValue (volume, 0.25f);
    m.setParameterValue (saturation, 0.3f);
    m.setParameterValue (balance, 0.8f);
    m.setParameterValue (mode, 0.7f);
    EXPECT_EQ (m.getGains().volume, 0.5);
    EXPECT_EQ (m.getPowerAmpFilter (0).getParameter (0), 0.5f);
    EXPECT_EQ (m.getInputFilter().getParameter (0), 0.0f);
    runBlock (m);
    EXPECT_EQ (m.getGains().volume, 0.25);
    // The limit is computed in float, 0.3f * 20.0f, and only then widened. The expectation repeats
    // that order because a product in double would differ in the low bits. The lower knee is then
    // -6 * 0.15 = -0.9.
    EXPECT_EQ (m.getSoftClipper().upperLimit, static_cast<double> (0.3f * 20.0f));
    EXPECT_EQ (m.getSoftClipper().lowerThreshold, -static_cast<double> (0.3f * 20.0f) * 0.15);
    EXPECT_EQ (m.getPowerAmpFilter (0).getParameter (0), 0.8f);
    EXPECT_EQ (m.getPowerAmpFilter (1).getParameter (0), 0.8f);
    // The input filter's knob follows "Ch1 Mode" directly, so 0.7 arrives as it is and is not
    // turned into a switch position.
    EXPECT_EQ (m.getInputFilter().getParameter (0), 0.7f);
}

TEST (AmpegSVT, SelectorAndBiasReadings)
{
    struct Case
    {
        int index;
        float value;
        double mainBias, pushBias, pullBias;
        int type, channel;
    };
    // The type rows fit value * 3 truncated toward zero. -0.3 gives -0.9 and so type 0, but -0.5
    // gives -1.5, truncated to -1, which is out of range and lands on type 1, as 1.4 and NaN do. A
    // full 1.0 still means type 2. The bias is not clamped: 2.0 gives -60 + 60 = 0 V.
    const Case cases[] = {
        { pentodesType, 0.34f, -45, 0, 0, 1, 0 }, { pentodesType, 0.9f, -45, 0, 0, 2, 0 },
        { pentodesType, 1.0f, -45, 0, 0, 2, 0 },  { pentodesType, -0.3f, -45, 0, 0, 0, 0 },
        { pentodesType, -0.5f, -45, 0, 0, 1, 0 }, { pentodesType, 1.4f, -45, 0, 0, 1, 0 },
        { pentodesType, nan, -45, 0, 0, 1, 0 },   { biasMain, 0.0f, -60, 0, 0, 1, 0 },
        { biasMain, 1.0f, -30, 0, 0, 1, 0 },      { biasMain, 2.0f, 0, 0, 0, 1, 0 },
        { biasPush, 0.0f, -45, -10, 0, 1, 0 },    { biasPush, 1.0f, -45, 10, 0, 1, 0 },
        { biasPull, 0.0f, -45, 0, -10, 1, 0 },    { biasPull, 1.0f, -45, 0, 10, 1, 0 },
        { channel, 0.4999f, -45, 0, 0, 1, 0 },    { channel, 0.5f, -45, 0, 0, 1, 1 },
        { channel, 1.0f, -45, 0, 0, 1, 1 },       { channel, nan, -45, 0, 0, 1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.index << " = " << c.value);
        AmpegSVT m (nativeRate);
        // No block runs before the checks: biases, type and channel apply as soon as they are set,
        // unlike the gains, which wait for a block.
        m.setParameterValue (c.index, c.value);
        const auto& p = m.getPowerStage();
        EXPECT_EQ (p.bias.load(), c.mainBias);
        EXPECT_EQ (p.pushTrim.load(), c.pushBias);
        EXPECT_EQ (p.pullTrim.load(), c.pullBias);
        EXPECT_EQ (p.selectedType.load(), c.type);
        EXPECT_EQ (m.getChannel(), c.channel);
    }
}

TEST (AmpegSVT, ResendingEveryValuePublishesNothingAndChangesNoSample)
{
    AmpegSVT a (nativeRate), b (nativeRate);
    for (AmpegSVT* m : { &a, &b })
    {
        // Two knobs are moved off their defaults, so that resending must compare with the current
        // value. A comparison with the defaults would publish a record here.
        m->setParameterValue (gain, 0.8f);
        m->setParameterValue (treble, 0.3f);
    }
    const std::vector<double> x = ampGuitar (0.3);
    const std::vector<double> first (x.begin(), x.begin() + 20000), second (x.begin() + 20000, x.end());
    const auto ya = renderAmpModel (a, first), yb = renderAmpModel (b, first);
    // The two models have to agree before one is touched, otherwise a difference at the end would
    // say nothing about the resending.
    ASSERT_TRUE (identicalSamples (ya, yb));
    // Sending a value that is already set must not queue new coefficients, because taking them up
    // would start a crossfade and alter the samples that follow.
    for (int i = 0; i < AmpegSVT::numParameters; ++i)
        a.setParameterValue (i, a.getParameterValue (i));
    EXPECT_FALSE (a.getInterstageFilter().hasPendingCoefficients());
    EXPECT_FALSE (a.getMidControlFilter().hasPendingCoefficients());
    EXPECT_FALSE (a.getTonestackFilter().hasPendingCoefficients());
    EXPECT_TRUE (identicalSamples (renderAmpModel (a, second), renderAmpModel (b, second)));
}

//======================================================================================================================
// Processing modes.

TEST (AmpegSVT, StatusBypassCopiesAndFreezesEveryState)
{
    AmpegSVT a (nativeRate), b (nativeRate);
    const std::vector<double> x = ampGuitar (0.2, 0.5, 3);
    const std::vector<double> first (x.begin(), x.begin() + 10000), second (x.begin() + 10000, x.end());
    renderAmpModel (a, first);
    renderAmpModel (b, first);
    a.setParameterValue (status, 0.4999f);
    EXPECT_EQ (a.getProcessingMode(), 11);
    // Settings made while bypassed wait; the bypass returns the input exactly (no output gain).
    a.setParameterValue (volume, 0.9f);
    // The signal sent during the bypass differs from what the other model hears. If any filter or
    // stage processed it, the memories would part and the last comparison would fail.
    const std::vector<double> other = ampGuitar (0.05, 0.7, 9);
    EXPECT_TRUE (identicalSamples (renderAmpModel (a, other), other));
    EXPECT_EQ (a.getGains().volume, 0.5);
    // The volume goes back before the status does, so the 0.9 is never taken up by a block and
    // both models carry on with the same settings.
    a.setParameterValue (volume, 0.5f);
    a.setParameterValue (status, 0.5f);
    EXPECT_TRUE (identicalSamples (renderAmpModel (a, second), renderAmpModel (b, second)));
}

TEST (AmpegSVT, AnotherChannelOnlyScalesTheInput)
{
    for (const float selector : { 0.5f, 1.0f })
    {
        AmpegSVT a (nativeRate), b (nativeRate);
        const std::vector<double> x = ampGuitar (0.1, 0.5, 4);
        renderAmpModel (a, x);
        renderAmpModel (b, x);
        a.setParameterValue (channel, selector);
        const std::vector<double> y = ampGuitar (0.05, 0.8, 5);
        // A separate output buffer, first filled with something else: the output is the input times 0.001.
        std::vector<double> in (y), out (y.size(), 77.0);
        a.processMono (in.data(), out.data(), static_cast<int> (in.size()));
        std::vector<double> inPlace (y);
        a.processMono (inPlace.data(), inPlace.data(), static_cast<int> (inPlace.size()));
        for (size_t i = 0; i < y.size(); ++i)
        {
            // The comparison is exact because this path is a single multiplication by the output
            // gain.
            ASSERT_EQ (out[i], y[i] * 0.001) << i;
            ASSERT_EQ (inPlace[i], y[i] * 0.001) << i;
        }
        EXPECT_TRUE (identicalSamples (in, y));
        // No state moved: back on channel 0 the chain goes on as if the other channel had never run.
        a.setParameterValue (channel, 0.0f);
        const std::vector<double> z = ampGuitar (0.1, 0.5, 6);
        EXPECT_TRUE (identicalSamples (renderAmpModel (a, z), renderAmpModel (b, z)));
    }
}

TEST (AmpegSVT, TheBlockPassResumesWithItsMemory)
{
    AmpegSVT m (nativeRate);
    renderAmpModel (m, ampGuitar (0.05));
    const std::vector<double> before[2] = { state (m.getBlockFilter (0)), state (m.getBlockFilter (1)) };
    // Guards the checks below: if the filter had never run, its memory would be zeros and
    // "unchanged" would prove nothing.
    EXPECT_NE (before[0], std::vector<double> (4, 0.0));
    // At 1.0 the block pass is off, and its two filters must hold their memory instead of clearing
    // it or running on. The other stages still process this signal.
    m.setParameterValue (mode, 1.0f);
    renderAmpModel (m, ampGuitar (0.05, 0.5, 2));
    EXPECT_EQ (state (m.getBlockFilter (0)), before[0]);
    EXPECT_EQ (state (m.getBlockFilter (1)), before[1]);
    m.setParameterValue (mode, 0.0f);
    renderAmpModel (m, ampGuitar (0.05, 0.5, 3));
    // A changed memory shows that the filters are running again after the switch back.
    EXPECT_NE (state (m.getBlockFilter (0)), before[0]);
}

//======================================================================================================================
// Rate and reset.

TEST (AmpegSVT, RateChangesReachEveryMember)
{
    AmpegSVT m (44100.0f);
    runBlock (m, 2048); // the construction record taken up and its crossfade over
    ASSERT_FALSE (m.getInterstageFilter().hasPendingCoefficients());
    // One coefficient is kept from before the change. Without it, a tap that reports the new rate
    // but keeps its old coefficients could go unnoticed.
    const std::vector<double> tap1Before{ m.getPowerAmpFilter (1).getDigitalNumerator()[0] };
    m.setSampleRate (48000.0f);
    EXPECT_EQ (m.getInterstageFilter().getCrossfadeLength(), 480);
    EXPECT_EQ (m.getMidControlFilter().getCrossfadeLength(), 480);
    EXPECT_EQ (m.getTonestackFilter().getCrossfadeLength(), 480);
    // New coefficients are queued and not swapped in at once, so all three records stay pending
    // until a block takes them up. The crossfade length has already changed to 48000 / 100 = 480.
    EXPECT_TRUE (m.getInterstageFilter().hasPendingCoefficients());
    EXPECT_TRUE (m.getMidControlFilter().hasPendingCoefficients());
    EXPECT_TRUE (m.getTonestackFilter().hasPendingCoefficients());
    EXPECT_EQ (m.getInputFilter().getSampleRate(), 48000.0f);
    EXPECT_EQ (m.getCathodeFollowerStage().getSampleRate(), 48000.0);
    EXPECT_EQ (m.getTriodeStage().getSampleRate(), 48000.0);
    EXPECT_EQ (m.getCathodyneStage().getSampleRate(), 48000.0);
    EXPECT_EQ (m.getPowerStage().getSampleRate(), 48000.0);
    for (int tap = 0; tap < 2; ++tap)
        EXPECT_EQ (m.getPowerAmpFilter (tap).getSampleRate(), 48000.0f);
    EXPECT_NE (m.getPowerAmpFilter (1).getDigitalNumerator()[0], tap1Before[0]);

    // The voicing, the Ultra Low filter and the taps of a model built at 48 kHz equal those of one moved there.
    AmpegSVT direct (48000.0f);
    for (int f = 0; f < 2; ++f)
        EXPECT_EQ (coefficients (m.getBlockFilter (f)), coefficients (direct.getBlockFilter (f)));
    EXPECT_EQ (coefficients (m.getUltraLowFilter()), coefficients (direct.getUltraLowFilter()));
    for (int tap = 0; tap < 2; ++tap)
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (m.getPowerAmpFilter (tap).getDigitalNumerator()[k],
                       direct.getPowerAmpFilter (tap).getDigitalNumerator()[k]);
            EXPECT_EQ (m.getPowerAmpFilter (tap).getDigitalDenominator()[k],
                       direct.getPowerAmpFilter (tap).getDigitalDenominator()[k]);
        }

    // Rates of 0, below 0 or NaN reach no member.
    for (const float bad : { 0.0f, -48000.0f, nan })
    {
        m.setSampleRate (bad);
        EXPECT_EQ (m.getInterstageFilter().getCrossfadeLength(), 480);
        EXPECT_EQ (m.getUltraLowFilter().sampleRate, 48000.0f);
        EXPECT_EQ (m.getTriodeStage().getSampleRate(), 48000.0);
    }
}

TEST (AmpegSVT, BadInputAndAResetThatAllocatesNothing)
{
    // NaN in: non-finite until the reset, which recovers fully and allocates nothing.
    AmpegSVT burnt (nativeRate), clean (nativeRate);
    renderAmpModel (burnt, ampGuitar (0.05));
    renderAmpModel (clean, std::vector<double> (8820, 0.0)); // the construction crossfades over in both
    std::vector<double> poison (256, std::numeric_limits<double>::quiet_NaN());
    const auto y = renderAmpModel (burnt, poison);
    // Only the last sample is checked, since by then the NaN has had the whole block to work
    // through the chain.
    EXPECT_FALSE (std::isfinite (y.back()));
    {
        // The scope counts allocations while it is alive. The inner braces end it before the next
        // input vector is built, which would otherwise be counted too.
        tessivar::test::AllocationScope scope;
        burnt.resetMemory();
        // The second model is reset as well, so both start the comparison with cleared memories.
        // It has never seen a NaN, so equal output shows that no trace was left in the first.
        clean.resetMemory();
        EXPECT_EQ (scope.count(), 0u);
    }
    const std::vector<double> x = ampGuitar (0.1, 0.5, 8);
    EXPECT_TRUE (identicalSamples (renderAmpModel (burnt, x), renderAmpModel (clean, x)));

    // +-1000 V in stays finite; NaN knobs of the filters stay finite; "Saturation" 0 is silence.
    AmpegSVT loud (nativeRate);
    // These knobs reach filters, where a NaN that got into the coefficients would make every later
    // sample non-finite.
    for (int i : { gain, bass, mids, midRange, treble, balance })
        loud.setParameterValue (i, nan);
    std::vector<double> huge (4096);
    // A square wave that changes sign every 200 samples, so the stages are driven hard in both
    // directions and have to cross the whole range at each jump.
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = (i / 200) % 2 == 0 ? 1000.0 : -1000.0;
    for (double v : renderAmpModel (loud, huge))
        ASSERT_TRUE (std::isfinite (v));
    AmpegSVT silent (nativeRate);
    // The clipper's limit is value * 20, so 0 gives the zero-limit case tested above. Every sample
    // must then be exactly 0, with no residue from the stages that follow.
    silent.setParameterValue (saturation, 0.0f);
    for (double v : renderAmpModel (silent, ampGuitar (0.05, 2.0)))
        ASSERT_EQ (v, 0.0);

    // A NaN volume gives non-finite output until a finite value comes.
    AmpegSVT m (nativeRate);
    m.setParameterValue (volume, nan);
    EXPECT_FALSE (std::isfinite (renderAmpModel (m, ampGuitar (0.01)).back()));
    m.setParameterValue (volume, 0.5f);
    // NaN may remain in recursive memories even after the volume is finite again. The loop below
    // therefore covers the new value together with the reset.
    m.resetMemory();
    for (double v : renderAmpModel (m, ampGuitar (0.05)))
        ASSERT_TRUE (std::isfinite (v));
}

TEST (AmpegSVT, EmptyBlocksAndInPlace)
{
    AmpegSVT a (nativeRate), b (nativeRate), c (nativeRate);
    // The shared helper needs three models in the same state, so all are freshly built at one rate
    // with no parameter touched.
    tessivar::test::checkEmptyBlocksAndInPlace (a, b, c, ampGuitar (0.05));
}

} // namespace AmpegSVTTestFile
