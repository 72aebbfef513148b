// The Purple Nightmare head: construction at several rates and on the amp simulator's route, the curve tables, the
// parameters (tapers, legs, switches, hand-overs), rate changes, memory resets, the speaker load, the preamp's
// paths, the power amp's order and gains, the reactive crossfade at small knob moves and the non-finite input.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirir.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirCurves.h"

#include "AllocationCounter.h"
#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirTestFile
{

namespace
{
using namespace VantorLib;
using Model = BrannochReravuZoduzirir;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

// Hands the rate to the constructor and never calls setSampleRate. The construction test shows the
// effect: the boost and the DC blockers still hold their 44.1 kHz values after build (48000).
std::unique_ptr<Model> build (float rate)
{
    return std::make_unique<Model> (rate);
}

/** The amp simulator's route: built at 44.1 kHz, then brought to the rate. */
std::unique_ptr<Model> buildRouted (float rate)
{
    auto m = build (44100.0f);
    // Unlike the constructor's rate, this call also reaches the boost and the DC blockers and
    // publishes coefficients to all five crossfading filters.
    m->setSampleRate (rate);
    return m;
}

// Processes x in place, so the input is gone afterwards. The last block is cut to what is left:
// 1100 samples run as 512, 512 and 76. An empty vector makes no call. The block size must be above
// zero because p advances by it.
void run (Model& m, std::vector<double>& x, int block = 512)
{
    for (size_t p = 0; p < x.size(); p += static_cast<size_t> (block))
        m.processMono (x.data() + p, x.data() + p, static_cast<int> (std::min (x.size() - p, size_t (block))));
}

// Mostly used to make the model take up what a setter left pending, since channel and circuit
// knobs change at the next block. The output is dropped.
void runSilence (Model& m, int n)
{
    std::vector<double> x (static_cast<size_t> (n), 0.0);
    run (m, x);
}

// Bit comparison, stricter than ==: 0.0 and -0.0 differ, and two NaNs match if their bits do. The
// sizes are compared first so that memcmp stays inside both vectors.
bool identical (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

// Copies the analog coefficients, recordSize / 2 numerator values and then as many denominator
// values. The copy matters: the tests take it before a change and compare it with the filter's
// arrays afterwards.
template <typename Wrapper>
std::vector<double> analog (const Wrapper& w)
{
    const auto* f = w.getFilter();
    constexpr int n = Wrapper::recordSize / 2;
    std::vector<double> v (f->getAnalogNumerator(), f->getAnalogNumerator() + n);
    v.insert (v.end(), f->getAnalogDenominator(), f->getAnalogDenominator() + n);
    return v;
}

// Reads the filter's own knobs in the filter's order, which differs from the model's parameter
// order. For the reactive filters, knob k belongs to model parameter 19 + k.
template <typename Wrapper>
std::vector<float> knobs (const Wrapper& w)
{
    std::vector<float> k;
    for (int i = 0; i < w.getFilter()->getNumParameters(); ++i)
        k.push_back (w.getFilter()->getParameter (i));
    return k;
}

// Raw value of one solver slot in the first clean core. Potentiometer legs are stored as
// conductances, so the tests compare 1.0 / slot with ohms; slot 14 holds a capacitance in farads.
double slot1 (const Model& m, int s)
{
    return m.getCleanCore1().components[s];
}
double slot2 (const Model& m, int s)
{
    return m.getCleanCore2().components[s];
}
// The lead core packs four lanes into each component. This reads lane 0, the one the lead gain
// legs are written to.
double leadSlot (const Model& m, int s)
{
    return m.getLeadCore().components[s].get (0);
}
} // namespace

//======================================================================================================================
// Construction.

TEST (BrannochReravuZoduzirir, ConstructionAtEveryRateAndOnTheSimulatorsRoute)
{
    // Expected fade lengths in samples follow the rate: 150 ms for the reactive filters (0.15 *
    // 44100 = 6615) and 10 ms for the tone stacks (0.01 * 44100 = 441).
    struct Case
    {
        float rate;
        bool routed;
        int reactiveLength, otherLength;
    };
    for (const Case c : { Case{ 44100.0f, false, 6615, 441 }, Case{ 48000.0f, false, 7200, 480 },
                          Case{ 176400.0f, false, 26460, 1764 }, Case{ 176400.0f, true, 26460, 1764 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << (c.routed ? " routed" : ""));
        auto m = c.routed ? buildRouted (c.rate) : build (c.rate);
        // The heap address must be a multiple of 32 bytes, the size of four packed doubles.
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (m.get()) % 32, 0u);

        // Records: each named one carries its index; 18 stays blank.
        for (int i = 0; i < Model::numParameters; ++i)
        {
            const auto* r = m->getParameterRecord (i);
            if (i == 18)
            {
                // The blank record does not make index 18 inert: setting it still moves a knob in
                // the lead and crunch tone stacks, as the filter knob test checks.
                EXPECT_EQ (r->index, -1);
                EXPECT_EQ (r->name, nullptr);
                EXPECT_EQ (r->value.load(), 0.5f);
                continue;
            }
            EXPECT_EQ (r->index, i);
            ASSERT_NE (r->name, nullptr);
            const std::string name = r->name;
            // Two groups of switches are named here with defaults 1 and 0; whatever is not named
            // must start at the middle, 0.5.
            const float expected =
                (name == "Status" || name == "Channel" || name == "Lead Mode") ? 1.0f
                : (name == "Boost Status" || name == "Clean Mode" || name == "Master Select" || name == "Circuit Mode")
                    ? 0.0f
                    : 0.5f;
            EXPECT_EQ (r->value.load(), expected) << name;
            EXPECT_EQ (r->defaultValue, expected) << name;
        }
        EXPECT_STREQ (m->getParameterRecord (23)->name, "Rumble");

        // Mode 10 processes and mode 11 passes the input through. The boost reports 11 further
        // down because "Boost Status" starts at 0.
        EXPECT_EQ (m->getProcessingMode(), 10);
        EXPECT_EQ (m->getCircuitMode(), 0);
        // The output gain follows the circuit mode. Mode 0, the whole head, uses 0.05, so the
        // first and last of these four gains agree.
        EXPECT_EQ (m->getOutputGain(), 0.05);
        EXPECT_EQ (m->getPreampOutputGain(), 0.125);
        EXPECT_EQ (m->getPowerAmpOutputGain(), 0.05);
        EXPECT_EQ (m->getHeadOutputGain(), 0.05);
        EXPECT_EQ (m->getChannel(), 1);
        EXPECT_EQ (m->getLeadMode(), 1);
        EXPECT_EQ (m->getBoost().getProcessingMode(), 11);

        // The boost and the blockers stay at 44.1 kHz until a rate change reaches the model.
        const double c441 = 0.9985772684758796;
        const double expectedC = c.routed ? DcBlockerState::coefficientFor (10.0, c.rate) : c441;
        EXPECT_EQ (m->getBoost().getSampleRate(), c.routed ? c.rate : 44100.0f);
        for (const DcBlockerState* b : { &m->getCleanDcBlocker(), &m->getCrunchDcBlocker(), &m->getLeadDcBlocker() })
        {
            EXPECT_DOUBLE_EQ (b->coefficient, expectedC);
            // Each blocker starts as if its stage had already been resting at its idle level,
            // about 191.5 for the clean path. Starting from 0 would send that whole level through
            // as a jump on the first sample.
            EXPECT_EQ (b->lastInput, b->idleInput);
            EXPECT_EQ (b->lastOutput, 0.0);
        }
        EXPECT_EQ (m->getCleanDcBlocker().idleInput, 191.4935004452024);
        EXPECT_EQ (m->getLeadDcBlocker().idleInput, 189.20156030899943);
        EXPECT_EQ (m->getInputFilter().getParameter (0), 1.0f);
        EXPECT_EQ (m->getInputFilter().getSourceResistance(), 5000.0);

        for (const auto* w : { &m->getReactiveA(), &m->getReactiveB() })
        {
            EXPECT_EQ (w->getCrossfadeLength(), c.reactiveLength);
            EXPECT_EQ (w->getFilterMemoryResetPolicy(), Model::ReactiveWrapper::FilterMemoryResetPolicy::KeepMemory);
            EXPECT_EQ (w->getCrossfadePolicy(), Model::ReactiveWrapper::CrossfadePolicy::CurvedCrossfade);
            EXPECT_EQ (w->getCrossfadePosition(), 0.0);
            // With a threshold of 0, even a tiny coefficient change is faded.
            // KeepMemoryWithoutAFadeSwapsInAColdCascade shows what a large threshold does instead.
            EXPECT_EQ (w->getChangeThreshold(), 0.0);
            EXPECT_TRUE (w->hasPendingCoefficients());
            // Knob 0 takes "Master Select", which starts at 0; the other five start at the middle.
            EXPECT_EQ (knobs (*w), (std::vector<float>{ 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }));
            // getFilter returns the base type, while the speaker load belongs to the derived
            // class, hence the cast.
            const auto* f = static_cast<const BrannochReravuZoduzirirPowerAmpReactive*> (w->getFilter());
            for (int k = 0; k < SpeakerReactiveLoad::numValues; ++k)
                EXPECT_EQ (f->speakerLoad.values[k], Model::installedLoad.values[k]);
        }
        EXPECT_EQ (m->getCleanTonestack().getCrossfadeLength(), c.otherLength);
        EXPECT_EQ (m->getCrunchTonestack().getCrossfadeLength(), c.otherLength);
        EXPECT_EQ (m->getLeadTonestack().getCrossfadeLength(), c.otherLength);
        // Built directly, only the reactive wrappers hold a record (the load); the route publishes to all five.
        EXPECT_EQ (m->getLeadTonestack().hasPendingCoefficients(), c.routed);
        EXPECT_EQ (m->getCrunchTonestack().hasPendingCoefficients(), c.routed);
        EXPECT_EQ (m->getCleanTonestack().hasPendingCoefficients(), c.routed);

        // Solver slots from the default records.
        EXPECT_NEAR (1.0 / slot1 (*m, 12), 899999.9985, 1e-4);
        EXPECT_DOUBLE_EQ (slot1 (*m, 19), 1.0 / 100000.0);
        EXPECT_EQ (slot1 (*m, 14), 0.0);
        // The reciprocal taper gives 0.15384616 at 0.5. The upper leg is 1e6 * (1 - 0.15384616) =
        // 846153.84. The lower value matches 153846.16 in parallel with 1 megohm: 153846.16 * 1e6
        // / 1153846.16 = 133333.34.
        EXPECT_NEAR (1.0 / slot2 (*m, 10), 846153.84, 0.01);
        EXPECT_NEAR (1.0 / slot2 (*m, 11), 133333.34, 0.01);
        // The lead gain taper of 0.041666668 on 500k leaves 20833.334 ohms below and 479166.666
        // above.
        EXPECT_NEAR (1.0 / leadSlot (*m, 12), 479166.666, 0.001);
        EXPECT_NEAR (1.0 / leadSlot (*m, 16), 20833.334, 0.001);

        const auto& p = m->getPowerStage();
        // The bias is the idle grid level of both tubes. With the factor -1.06, a drive x reaches
        // the push side as x - 36 and the pull side as -1.06 x - 36.
        EXPECT_EQ (p.bias.load(), -36.0);
        EXPECT_EQ (p.selectedType.load(), 1);
        EXPECT_EQ (p.pullDriveFactor.load(), -1.06);
        EXPECT_EQ (p.pushTrim.load(), 0.0);
        EXPECT_EQ (p.pullTrim.load(), 0.0);
        EXPECT_EQ (p.commonTrim.load(), 0.0);
    }
}

TEST (BrannochReravuZoduzirir, CurveTables)
{
    namespace c = BrannochReravuZoduzirirCurves;
    // One curve as its two arrays, with the expected number of points and the expected first and
    // last x value.
    struct Table
    {
        const double *x, *y;
        size_t count, expected;
        double first, last;
    };
    // The order is fixed: push then pull for grid current, screen current and plate voltage. The
    // loops below find a table as 2 * quantity + side.
    const Table tables[] = {
        { c::gc6l6_grid_current_push_x, c::gc6l6_grid_current_push_y, std::size (c::gc6l6_grid_current_push_x), 1940,
          -1.9, 192.0 },
        { c::gc6l6_grid_current_pull_x, c::gc6l6_grid_current_pull_y, std::size (c::gc6l6_grid_current_pull_x), 1702,
          -2.1, 168.0 },
        { c::gc6l6_screen_current_push_x, c::gc6l6_screen_current_push_y, std::size (c::gc6l6_screen_current_push_x),
          4771, -285.0, 192.0 },
        { c::gc6l6_screen_current_pull_x, c::gc6l6_screen_current_pull_y, std::size (c::gc6l6_screen_current_pull_x),
          4801, -312.0, 168.0 },
        { c::gc6l6_plate_voltage_push_x, c::gc6l6_plate_voltage_push_y, std::size (c::gc6l6_plate_voltage_push_x), 4771,
          -285.0, 192.0 },
        { c::gc6l6_plate_voltage_pull_x, c::gc6l6_plate_voltage_pull_y, std::size (c::gc6l6_plate_voltage_pull_x), 4801,
          -312.0, 168.0 },
    };
    for (const Table& t : tables)
    {
        // The count follows from the range and the 0.1 grid: (192.0 + 1.9) / 0.1 + 1 = 1940 for
        // the first table.
        EXPECT_EQ (t.count, t.expected);
        EXPECT_NEAR (t.x[0], t.first, 1e-9);
        EXPECT_NEAR (t.x[t.count - 1], t.last, 1e-9);
        EXPECT_NEAR (t.x[1] - t.x[0], 0.1, 1e-9);
    }
    for (int side = 0; side < 2; ++side)
    {
        // Entries 4 and 5 are the plate voltage curves. They start at 504 and must never rise from
        // one point to the next; equal neighbours are allowed.
        const Table& t = tables[4 + side];
        EXPECT_NEAR (t.y[0], 504.0, 1e-6);
        EXPECT_NEAR (t.y[t.count - 1], side == 0 ? 3.6 : 4.0, 0.1);
        for (size_t i = 1; i < t.count; ++i)
            ASSERT_LE (t.y[i], t.y[i - 1]) << i;
    }

    // Each stage holds the process-wide table of its arrays, the same in every model.
    auto m = build (44100.0f);
    // A second model at another rate shows that the tables depend neither on the instance nor on
    // the sample rate.
    const auto other = build (48000.0f);
    for (const Model* model : { m.get(), other.get() })
    {
        const auto& pair = *model->getPowerStage().getPair (PentodeType::GC6L6);
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE (side);
            const auto& stage = side == 0 ? pair.getPushStage() : pair.getPullStage();
            // Same order as the tables above, so q = 1 with side = 1 meets entry 3, the pull
            // side's screen current.
            const SplineTable* held[3] = { stage.getGridCurrentTable(), stage.getScreenCurrentTable(),
                                           stage.getPlateVoltageTable() };
            for (int q = 0; q < 3; ++q)
            {
                const Table& t = tables[2 * q + side];
                // Compares pointers, not contents: both models must hold the very object that the
                // shared lookup returns for these arrays.
                EXPECT_EQ (held[q],
                           SplineTable::sharedFromStaticArrays (t.x, t.y, static_cast<std::int32_t> (t.count)).get());
            }
        }
    }

    // A zero block leaves both grids at the idle -36 V: zero output in the power amp alone.
    m->setParameterValue (25, 1.0f);
    // These 1024 samples lie inside the opening fade of 6615, so the zeros must also hold while
    // the reactive filters are crossfading.
    std::vector<double> x (1024, 0.0);
    run (*m, x);
    for (double y : x)
        ASSERT_EQ (y, 0.0);
}

//======================================================================================================================
// Parameters.

TEST (BrannochReravuZoduzirir, StatusChannelAndCircuitMode)
{
    auto m = build (44100.0f);
    std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.05, 3, 0.5 }), y (x);
    // Below 0.5 the model must return its input bit for bit, without even the output gain.
    m->setParameterValue (0, 0.49f);
    EXPECT_EQ (m->getProcessingMode(), 11);
    run (*m, y);
    EXPECT_TRUE (identical (x, y));
    m->setParameterValue (0, 0.5f);
    EXPECT_EQ (m->getProcessingMode(), 10);
    // NaN must act like "off". A test for at least 0.5 does this, as comparisons with NaN are
    // false; the inverse test, below 0.5, would switch the model on.
    m->setParameterValue (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (m->getProcessingMode(), 11);

    struct ChannelCase
    {
        float value;
        int channel;
    };
    // The doubled value decides the channel: 0.49 gives 0.98 and channel 0, 0.5 gives exactly 1
    // and channel 1. The end stop 1.0 doubles to 2 and must still read as 1.
    for (const ChannelCase c : { ChannelCase{ 0.49f, 0 }, ChannelCase{ 0.5f, 1 }, ChannelCase{ 1.0f, 1 } })
    {
        auto n = build (44100.0f);
        n->setParameterValue (1, c.value);
        EXPECT_EQ (n->getChannel(), 1) << "taken up at the next block";
        runSilence (*n, 16);
        EXPECT_EQ (n->getChannel(), c.channel) << c.value;
        // The input filter keeps the channel as its own knob 0, and the two must agree once the
        // block has run.
        EXPECT_EQ (BrannochReravuZoduzirirInputFilter::channelFor (n->getInputFilter().getParameter (0)), c.channel);
    }

    struct ModeCase
    {
        float value;
        int mode;
        double gain;
    };
    // The range is split near its thirds: 0.34 lies just past the first and 0.67 just past the
    // second. Mode and gain change at once, with no block in between, and even though m is still
    // switched off by the NaN above.
    for (const ModeCase c : { ModeCase{ 0.0f, 0, 0.05 }, ModeCase{ 0.34f, 1, 0.125 }, ModeCase{ 0.67f, 2, 0.05 },
                              ModeCase{ 1.0f, 2, 0.05 } })
    {
        m->setParameterValue (25, c.value);
        EXPECT_EQ (m->getCircuitMode(), c.mode);
        EXPECT_EQ (m->getOutputGain(), c.gain);
    }

    // Out-of-range indices and channel values whose doubled product is not an int change nothing.
    auto o = build (44100.0f);
    for (int index : { -1, 26, INT_MAX })
        o->setParameterValue (index, 0.0f);
    // Converting NaN or an out-of-range float to int is undefined in C++, so such values have to
    // be refused before the cast. 3e9 doubles to 6e9, beyond INT_MAX.
    o->setParameterValue (1, std::numeric_limits<float>::quiet_NaN());
    o->setParameterValue (1, 3e9f);
    o->setParameterValue (12, std::numeric_limits<float>::infinity());
    // Channel changes wait for a block, so without this run the checks below would pass even if a
    // bad value had been stored.
    runSilence (*o, 16);
    EXPECT_EQ (o->getChannel(), 1);
    EXPECT_EQ (o->getLeadMode(), 1);
    EXPECT_EQ (o->getInputFilter().getParameter (0), 1.0f);
}

TEST (BrannochReravuZoduzirir, CircuitKnobsGiveTheirLegs)
{
    // One knob setting and the two resistor legs it must produce, given as solver slots and ohms.
    struct Case
    {
        int index;
        float value;
        int core; // 1, 2 or 0 for the lead core
        int upperSlot, lowerSlot;
        double upperOhms, lowerOhms; // legs
    };
    // The legs of parameters 7, 13 and 10 add up to 1 megohm, 500k and 250k, and the tapers stop
    // at 0.005 and 0.995 so that no leg reaches zero ohms. Parameter 11's lower leg includes a
    // parallel 1 megohm: at 0, 5000 * 1e6 / 1005000 = 4975.12.
    const Case cases[] = {
        { 7, 0.0f, 1, 12, 19, 995e3, 5e3 },      { 7, 0.5f, 1, 12, 19, 900e3, 100e3 },
        { 7, 1.0f, 1, 12, 19, 5e3, 995e3 },      { 11, 0.5f, 2, 10, 11, 846153.84, 133333.34 },
        { 11, 0.0f, 2, 10, 11, 995e3, 4975.12 }, { 13, 0.6f, 0, 12, 16, 475e3, 25e3 },
        { 13, 1.0f, 0, 12, 16, 2.5e3, 497.5e3 }, { 10, 1.0f, 1, 11, 13, 250e3 * 0.005, 250e3 * 0.995 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.index << " = " << c.value);
        auto m = build (44100.0f);
        // Lead core values from before the change, to show that a clean knob leaves them alone and
        // that the lead gain knob moves lane 0 and no other lane of this component.
        const double lead12 = leadSlot (*m, 12);
        double lanes12[4];
        for (int lane = 0; lane < 4; ++lane)
            lanes12[lane] = m->getLeadCore().components[12].get (lane);
        m->setParameterValue (c.index, c.value);
        runSilence (*m, 16);
        const auto slot = [&] (int s) {
            return c.core == 1 ? slot1 (*m, s) : c.core == 2 ? slot2 (*m, s) : leadSlot (*m, s);
        };
        // The tolerance is one millionth of the leg plus 0.01 ohm, about 1 ohm at 995k, which
        // leaves room for float tapers.
        EXPECT_NEAR (1.0 / slot (c.upperSlot), c.upperOhms, 1e-6 * c.upperOhms + 0.01);
        EXPECT_NEAR (1.0 / slot (c.lowerSlot), c.lowerOhms, 1e-6 * c.lowerOhms + 0.01);
        if (c.core == 0)
            for (int lane = 1; lane < 4; ++lane)
                EXPECT_EQ (m->getLeadCore().components[12].get (lane), lanes12[lane]) << "lane 0 only";
        else
            EXPECT_EQ (leadSlot (*m, 12), lead12);
    }
    EXPECT_EQ (Model::reciprocalTaper (0.5f), 0.15384616f);
    EXPECT_EQ (Model::leadGainTaper (0.5f), 0.041666668f);
    // NaN ends at the upper stop 0.995 in all three tapers, so it cannot spread into the solver's
    // conductances.
    EXPECT_EQ (Model::twoSlopeTaper (std::numeric_limits<float>::quiet_NaN()), 0.995f);
    EXPECT_EQ (Model::reciprocalTaper (std::numeric_limits<float>::quiet_NaN()), 0.995f);
    EXPECT_EQ (Model::leadGainTaper (std::numeric_limits<float>::quiet_NaN()), 0.995f);
    // Just above 1e8 ohms a resistor counts as an open circuit and gives exactly 0 instead of
    // about 1e-8.
    EXPECT_EQ (Model::conductance (1.0000001e8), 0.0);

    // "Clean Mode": the bright capacitor from 0.5; below and NaN remove it.
    for (const auto& [value, farads] : std::vector<std::pair<float, double>>{
             { 0.5f, 2.5e-10 }, { 0.49f, 0.0 }, { std::numeric_limits<float>::quiet_NaN(), 0.0 } })
    {
        auto m = build (44100.0f);
        // The capacitor is put in first because the default already leaves it out; otherwise the
        // two cases expecting 0.0 would pass without any change.
        m->setParameterValue (6, 1.0f);
        runSilence (*m, 4);
        m->setParameterValue (6, value);
        runSilence (*m, 4);
        EXPECT_EQ (slot1 (*m, 14), farads) << value;
    }
}

// Unlike the circuit knobs, filter knobs reach their filters inside the setter, so they are read
// back here without running a block. New coefficients are marked pending only if the value differs
// from the old one.
TEST (BrannochReravuZoduzirir, FilterKnobsMoveTheirKnobsAndPublishOnlyOnAChange)
{
    auto m = build (44100.0f);
    runSilence (*m, 64); // takes up the construction's load
    ASSERT_FALSE (m->getReactiveA().hasPendingCoefficients());

    // One parameter serves two tone stacks at different places: knob 0 in the lead stack and knob
    // 1 in the crunch stack.
    m->setParameterValue (14, 0.7f);
    EXPECT_EQ (knobs (m->getLeadTonestack())[0], 0.7f);
    EXPECT_EQ (knobs (m->getCrunchTonestack())[1], 0.7f);
    EXPECT_TRUE (m->getLeadTonestack().hasPendingCoefficients());
    EXPECT_TRUE (m->getCrunchTonestack().hasPendingCoefficients());

    m->setParameterValue (18, 0.9f);
    EXPECT_EQ (knobs (m->getLeadTonestack())[4], 0.9f);
    EXPECT_EQ (knobs (m->getCrunchTonestack())[0], 0.9f);

    for (int index = 19; index <= 24; ++index)
    {
        // A fresh model for each index, with the construction's publication already taken up, so
        // that a pending flag can come from this one knob alone.
        auto n = build (44100.0f);
        runSilence (*n, 64);
        n->setParameterValue (index, 0.8f);
        EXPECT_EQ (knobs (n->getReactiveA())[static_cast<size_t> (index - 19)], 0.8f);
        EXPECT_EQ (knobs (n->getReactiveB())[static_cast<size_t> (index - 19)], 0.8f);
        if (index != 19 && index != 21) // "Master Select" 0 reads "Master 1": both change nothing here
        {
            EXPECT_TRUE (n->getReactiveA().hasPendingCoefficients()) << index;
            EXPECT_TRUE (n->getReactiveB().hasPendingCoefficients()) << index;
        }
    }

    // The same value again publishes nothing.
    auto o = build (44100.0f);
    runSilence (*o, 64);
    // 0.5 is already the default of both parameters, so neither setter has anything new to
    // publish.
    o->setParameterValue (22, 0.5f);
    o->setParameterValue (16, 0.5f);
    EXPECT_FALSE (o->getReactiveA().hasPendingCoefficients());
    EXPECT_FALSE (o->getReactiveB().hasPendingCoefficients());
    EXPECT_FALSE (o->getLeadTonestack().hasPendingCoefficients());
    EXPECT_FALSE (o->getCrunchTonestack().hasPendingCoefficients());
}

TEST (BrannochReravuZoduzirir, ALockedBoostParameterChangesNothing)
{
    auto m = build (44100.0f);
    BrannochReravuZoduzirirTS& boost = m->getBoost();
    // The lock is set on the boost's own parameter, and the model must respect it when it forwards
    // index 4. Index 5 goes to the boost's level, which stays free.
    boost.setParameterFlags (BrannochReravuZoduzirirTS::tone, ParametricComponent::lockedFlag);
    const std::vector<double> before = analog (boost.getToneFilter());
    m->setParameterValue (4, 0.9f);
    EXPECT_EQ (boost.getParameterValue (BrannochReravuZoduzirirTS::tone), 0.5f);
    EXPECT_EQ (analog (boost.getToneFilter()), before);
    m->setParameterValue (5, 0.9f); // not locked
    EXPECT_EQ (boost.getParameterValue (BrannochReravuZoduzirirTS::level), 0.9f);
}

//======================================================================================================================
// Rate, reset and load.

TEST (BrannochReravuZoduzirir, RateChangeRescalesAndPublishes)
{
    auto m = build (44100.0f);
    runSilence (*m, 4410);
    m->setParameterValue (7, 0.8f); // left pending until a block or the rate hook
    // A rate change replaces the blocker's coefficient but keeps its history; clearing lastInput
    // would turn the standing level into a step.
    const double lastInput = m->getLeadDcBlocker().lastInput;
    m->setSampleRate (48000.0f);
    // 0.15 * 48000 = 7200 samples, so the fade keeps its 150 ms. The 480 below is likewise 10 ms.
    EXPECT_EQ (m->getReactiveA().getCrossfadeLength(), 7200);
    EXPECT_EQ (m->getReactiveB().getCrossfadeLength(), 7200);
    EXPECT_EQ (m->getLeadTonestack().getCrossfadeLength(), 480);
    EXPECT_EQ (m->getBoost().getToneFilter().getCrossfadeLength(), 480);
    EXPECT_EQ (m->getBoost().getLevelFilter().getCrossfadeLength(), 480);
    for (const auto* w : { &m->getReactiveA(), &m->getReactiveB() })
        EXPECT_TRUE (w->hasPendingCoefficients());
    EXPECT_TRUE (m->getCleanTonestack().hasPendingCoefficients());
    EXPECT_TRUE (m->getCrunchTonestack().hasPendingCoefficients());
    EXPECT_TRUE (m->getLeadTonestack().hasPendingCoefficients());
    EXPECT_DOUBLE_EQ (m->getLeadDcBlocker().coefficient, 0.9986927142939918);
    EXPECT_EQ (m->getLeadDcBlocker().lastInput, lastInput);
    EXPECT_EQ (m->getCleanCore1().sampleRate, 48000.0f);
    EXPECT_EQ (m->getLeadCore().sampleRate, 48000.0f);
    EXPECT_EQ (m->getPowerStage().getSampleRate(), 48000.0);
    EXPECT_EQ (m->getInputFilter().getSampleRate(), 48000.0f);
    EXPECT_EQ (m->getFxLoopFilter().getSampleRate(), 48000.0f);
    // Above the middle, the taper rises from 0.1 with slope 1.8: at 0.8 it is 0.1 + 1.8 * 0.3 =
    // 0.64, hence 640k of 1 megohm.
    EXPECT_NEAR (1.0 / slot1 (*m, 19), 640e3, 0.1); // the pending knob, taken by the rate hook

    // The same rate again still publishes to all five; unusable rates are ignored.
    runSilence (*m, 8000);
    m->setSampleRate (48000.0f);
    EXPECT_TRUE (m->getCleanTonestack().hasPendingCoefficients());
    EXPECT_TRUE (m->getReactiveB().hasPendingCoefficients());
    for (float bad :
         { 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Zero, negative, NaN and infinite rates must leave the previous rate and the fade lengths
        // in place.
        m->setSampleRate (bad);
        EXPECT_EQ (m->getReactiveA().getCrossfadeLength(), 7200);
        EXPECT_EQ (m->getCleanCore2().sampleRate, 48000.0f);
    }
}

// Two models get the same settings but different signals. If the reset clears the whole signal
// history, both must then answer a common input with the same bits.
TEST (BrannochReravuZoduzirir, MemoryResetKeepsSettingsAndForgetsTheSignal)
{
    auto a = build (44100.0f), b = build (44100.0f);
    a->setParameterValue (13, 0.9f);
    b->setParameterValue (13, 0.9f);
    std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.3, 1, 1.0 });
    std::vector<double> y = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.3, 2, 0.3 });
    run (*a, x);
    run (*b, y);
    // Changed after the last block, so the new coefficients are still waiting when the reset
    // comes. The reset must neither drop nor apply them.
    a->setParameterValue (22, 0.3f);
    b->setParameterValue (22, 0.3f);

    const auto slotsBefore =
        std::vector<double> (std::begin (a->getCleanCore1().components), std::end (a->getCleanCore1().components));
    const auto reactiveBefore = analog (a->getReactiveA());
    const bool pendingBefore = a->getReactiveA().hasPendingCoefficients();
    {
        // The scope closes before the comparisons below, which build vectors and would be counted
        // too.
        tessivar::test::AllocationScope scope;
        a->resetMemory();
        b->resetMemory();
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (
        std::vector<double> (std::begin (a->getCleanCore1().components), std::end (a->getCleanCore1().components)),
        slotsBefore);
    EXPECT_EQ (analog (a->getReactiveA()), reactiveBefore);
    EXPECT_EQ (a->getReactiveA().hasPendingCoefficients(), pendingBefore);
    EXPECT_EQ (a->getReactiveA().getCrossfadeLength(), 6615);
    // The blocker goes back to its idle level and not to zero, as after construction.
    EXPECT_EQ (a->getLeadDcBlocker().lastInput, a->getLeadDcBlocker().idleInput);

    std::vector<double> p = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.2, 5, 0.5 }), q (p);
    run (*a, p);
    run (*b, q);
    EXPECT_TRUE (identical (p, q));
}

TEST (BrannochReravuZoduzirir, SpeakerLoadAlwaysPublishes)
{
    auto m = build (44100.0f);
    runSilence (*m, 64);
    ASSERT_FALSE (m->getReactiveA().hasPendingCoefficients());
    // Setting the load that is already installed still publishes, in contrast to a knob set to its
    // old value.
    m->setSpeakerLoad (Model::installedLoad);
    EXPECT_TRUE (m->getReactiveA().hasPendingCoefficients());
    EXPECT_TRUE (m->getReactiveB().hasPendingCoefficients());

    // Both coefficient functions ran with the new load.
    SpeakerReactiveLoad other = Model::installedLoad;
    other.values[1] = 8.0;
    // Copied before the second load is set, since the filter's arrays change in place.
    const auto before = analog (m->getReactiveB());
    m->setSpeakerLoad (other);
    EXPECT_NE (analog (m->getReactiveB()), before);
}

//======================================================================================================================
// Processing.

TEST (BrannochReravuZoduzirir, PreampIsQuietAtRestOnEveryPath)
{
    // Selector values for one route: channel 0 is clean; channel 1 is crunch with lead mode 0 and
    // lead with lead mode 1. Each route runs with the boost off and on.
    struct Path
    {
        float channel, leadMode, boost;
    };
    for (const Path p : { Path{ 0.0f, 1.0f, 0.0f }, Path{ 1.0f, 0.0f, 0.0f }, Path{ 1.0f, 1.0f, 0.0f },
                          Path{ 0.0f, 1.0f, 1.0f }, Path{ 1.0f, 0.0f, 1.0f }, Path{ 1.0f, 1.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << p.channel << " " << p.leadMode << " " << p.boost);
        auto m = build (176400.0f);
        // 0.34 selects the preamp-only circuit, so the residue measured here is not shaped by the
        // power amp.
        m->setParameterValue (25, 0.34f);
        m->setParameterValue (1, p.channel);
        m->setParameterValue (12, p.leadMode);
        m->setParameterValue (2, p.boost);
        // The second round starts from a reset instead of a fresh construction, and both must be
        // equally quiet.
        for (int round = 0; round < 2; ++round)
        {
            std::vector<double> x (4096, 0.0);
            run (*m, x);
            // Dividing by the preamp's output gain puts the 1e-6 limit on the level before that
            // gain.
            for (double y : x)
                ASSERT_LE (std::abs (y / 0.125), 1e-6);
            m->resetMemory();
        }
    }
}

TEST (BrannochReravuZoduzirir, OutOfRangeSelectorsPassTheBoostOutput)
{
    // Doubled, these give 3 and about -1.2. Both fit into an int, so they are accepted, but they
    // select none of the paths.
    for (const auto& [index, value] : std::vector<std::pair<int, float>>{ { 1, 1.5f }, { 12, -0.6f } })
    {
        auto m = build (44100.0f);
        m->setParameterValue (25, 0.34f);
        m->setParameterValue (index, value);
        std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.05, 4, 0.5 }), y (x);
        run (*m, y);
        // The boost is off and passes its input, which leaves just the gain. The comparison can be
        // exact because 0.125 is a power of two.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (y[i], x[i] * 0.125) << i;
    }
}

TEST (BrannochReravuZoduzirir, TheUnselectedPathKeepsItsState)
{
    auto m = build (44100.0f);
    m->setParameterValue (25, 0.34f);
    std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.1, 6, 0.5 });
    run (*m, x); // lead
    // One node in lane 3 stands for the lead core's solver state, and the blocker is copied whole.
    // Neither may move while another path runs.
    const auto leadCore = m->getLeadCore().nodeOutputs[7].get (3);
    const DcBlockerState lead = m->getLeadDcBlocker();
    m->setParameterValue (1, 0.0f);
    x = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.1, 7, 0.5 });
    run (*m, x); // clean
    EXPECT_EQ (m->getLeadCore().nodeOutputs[7].get (3), leadCore);
    EXPECT_EQ (std::memcmp (&m->getLeadDcBlocker(), &lead, sizeof lead), 0);
    const DcBlockerState clean = m->getCleanDcBlocker();
    const double clean1 = m->getCleanCore1().nodeOutputs[8];
    m->setParameterValue (1, 1.0f);
    m->setParameterValue (12, 0.0f);
    // x still holds the clean path's output at this point. The signal itself does not matter here;
    // it only has to drive the crunch path.
    run (*m, x); // crunch
    EXPECT_EQ (std::memcmp (&m->getCleanDcBlocker(), &clean, sizeof clean), 0);
    EXPECT_EQ (m->getCleanCore1().nodeOutputs[8], clean1);
    EXPECT_EQ (std::memcmp (&m->getLeadDcBlocker(), &lead, sizeof lead), 0);
}

// Shows that the whole head has no processing beyond its two halves. Both the head and the power
// amp alone end with gain 0.05, so their outputs compare directly.
TEST (BrannochReravuZoduzirir, HeadIsThePreampThenThePowerAmp)
{
    // Head output = power amp alone fed the preamp-only output / 0.125, bit for bit.
    auto head = build (176400.0f), pre = build (176400.0f), power = build (176400.0f);
    pre->setParameterValue (25, 0.34f);
    power->setParameterValue (25, 1.0f);
    std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 176400.0, 0.1, 8, 1.0 }), y (x);
    run (*head, x);
    run (*pre, y);
    // Undoes the preamp-only output gain. Dividing by a power of two brings back the original bits
    // for ordinary signal values.
    for (double& v : y)
        v /= 0.125;
    run (*power, y);
    EXPECT_TRUE (identical (x, y));
}

TEST (BrannochReravuZoduzirir, PowerAmpSmallSignalOrderAndGains)
{
    // The power amp alone against its own steps: effects loop, x 0.005, reactive A, the pentode pair at
    // x - 36 / -1.06 x - 36, reactive B, x 0.05.
    auto m = build (176400.0f), steps = build (176400.0f);
    m->setParameterValue (25, 1.0f);
    std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 176400.0, 0.05, 9, 1.0 }), y (x);
    run (*m, x);
    // The same 512-sample blocks as in run, so that pending coefficients are taken up at the same
    // sample in both models.
    for (size_t p = 0; p < y.size(); p += 512)
    {
        const int n = static_cast<int> (std::min (y.size() - p, size_t (512)));
        // Steps from 6 on form the power amp. Calling them directly bypasses the circuit mode, so
        // the second model needs no setting.
        for (int step = 6; step < Model::numChainSteps; ++step)
            steps->processStep (step, y.data() + p, n);
        // The output gain is not one of the chain steps, so it is applied by hand before the
        // comparison.
        for (int i = 0; i < n; ++i)
            y[p + static_cast<size_t> (i)] *= 0.05;
    }
    EXPECT_TRUE (identical (x, y));
}

TEST (BrannochReravuZoduzirir, ASmallRumbleMoveFadesWithoutAClick)
{
    // A 100 Hz sine through the power amp alone at 176.4 kHz; "Rumble" 0.50 -> 0.51 mid-signal.
    const float rate = 176400.0f;
    auto m = build (rate);
    m->setParameterValue (25, 1.0f);
    std::vector<double> x (static_cast<size_t> (rate * 0.6));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = 0.5 * std::sin (2.0 * pi * 100.0 * static_cast<double> (n) / rate);
    const size_t change = static_cast<size_t> (rate * 0.3); // after the construction's fade
    std::vector<double> before (x.begin(), x.begin() + static_cast<long> (change));
    run (*m, before);
    // Largest jump between neighbouring samples, used as a measure of a click. A smooth 100 Hz
    // sine has small steps; a sudden coefficient swap stands out.
    const auto largestStep = [] (const std::vector<double>& y, size_t from)
    {
        double d = 0.0;
        for (size_t i = from + 1; i < y.size(); ++i)
            d = std::max (d, std::abs (y[i] - y[i - 1]));
        return d;
    };
    // Measured over the second half of the first part, since the construction's own fade fills
    // about the first 26460 samples.
    const double steady = largestStep (before, before.size() / 2);
    m->setParameterValue (23, 0.51f);
    std::vector<double> after (x.begin() + static_cast<long> (change), x.end());
    // Stops one sample short of the 26460-sample fade. The single sample that follows must end it,
    // which pins the length exactly.
    m->processMono (after.data(), after.data(), 26459);
    EXPECT_TRUE (m->getReactiveA().isCrossfading());
    m->processMono (after.data() + 26459, after.data() + 26459, 1);
    EXPECT_FALSE (m->getReactiveA().isCrossfading());
    std::vector<double> rest (after.begin() + 26460, after.end());
    run (*m, rest);
    // Copied back so that the step measurement also covers the seam at the end of the fade.
    std::copy (rest.begin(), rest.end(), after.begin() + 26460);
    EXPECT_LE (largestStep (after, 0), 1.2 * steady);
}

TEST (BrannochReravuZoduzirir, KeepMemoryWithoutAFadeSwapsInAColdCascade)
{
    // What the reactive wrappers' threshold of 0 removes: under threshold 1000 a small move of tap 0's poles (about
    // 3 rad/s with the constructor's load) is taken up at once by a cascade at zero state.
    using Wrapper = Model::ReactiveWrapper;
    const float rate = 176400.0f;
    // Same policies as the model's reactive wrappers apart from the threshold of 1000. The filter
    // is handed over through an AutoPointer.
    Wrapper w (AutoPointer<Model::ReactiveBase, ObjectAllocator> (new BrannochReravuZoduzirirPowerAmpReactive (
                   rate, BrannochReravuZoduzirirPowerAmpReactive::OutputTap::beforePushPull)),
               Wrapper::RootsAssociationPolicy::FirstFreeAssociation, Wrapper::RootsSortingPolicy::AscendingMagnitude,
               Wrapper::FilterMemoryResetPolicy::KeepMemory, Wrapper::CrossfadePolicy::CurvedCrossfade, 1000.0, false);
    std::vector<double> y (static_cast<size_t> (rate * 0.2));
    for (size_t n = 0; n < y.size(); ++n)
        y[n] = std::sin (2.0 * pi * 100.0 * static_cast<double> (n) / rate);
    const size_t half = y.size() / 2;
    w.process (y.data(), y.data(), static_cast<int> (half));
    // The reference is taken from the second quarter of the signal, after the filter's start-up.
    double steady = 0.0;
    for (size_t i = half / 2; i < half; ++i)
        steady = std::max (steady, std::abs (y[i] - y[i - 1]));
    // Knob 4 is "Rumble", model parameter 23 (19 + 4), with the same 0.50 to 0.51 move as in the
    // test above.
    w.setFilterParameter (4, 0.51f);
    w.process (y.data() + half, y.data() + half, static_cast<int> (y.size() - half));
    EXPECT_FALSE (w.isCrossfading());
    // Compares the first sample after the change with the last one before it, exactly where the
    // old cascade is replaced.
    EXPECT_GT (std::abs (y[half] - y[half - 1]), 2.0 * steady) << "the output drops at the swap";
}

TEST (BrannochReravuZoduzirir, ANaNInputSilencesNothingQuietlyAndAResetCuresIt)
{
    struct Case
    {
        float circuit, channel, leadMode, boost;
    };
    std::vector<Case> cases;
    // 3 * 2 * 2 * 2 = 24 combinations of circuit, channel, lead mode and boost.
    for (float circuit : { 0.0f, 0.34f, 1.0f })
        for (float channel : { 0.0f, 1.0f })
            for (float leadMode : { 0.0f, 1.0f })
                for (float boost : { 0.0f, 1.0f })
                    cases.push_back ({ circuit, channel, leadMode, boost });
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.circuit << " " << c.channel << " " << c.leadMode << " " << c.boost);
        // The twin gets the same settings, blocks and resets but no NaN, so it gives the expected
        // output after the cure.
        std::unique_ptr<Model> models[2] = { build (44100.0f), build (44100.0f) };
        for (auto& m : models)
        {
            for (const auto& [i, v] : { std::pair{ 25, c.circuit }, std::pair{ 1, c.channel },
                                        std::pair{ 12, c.leadMode }, std::pair{ 2, c.boost } })
                m->setParameterValue (i, v);
            runSilence (*m, 8000); // past the construction's 150 ms fade
        }
        std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.05, 10, 0.5 }), clean (x);
        x[100] = notANumber;
        run (*models[0], x, 256);
        run (*models[1], clean, 256);
        // From the bad sample on, the output must stay non-finite. A fall back to ordinary numbers
        // would hide that the state is spoiled.
        for (size_t i = 100; i < x.size(); ++i)
            ASSERT_FALSE (std::isfinite (x[i])) << i;
        models[0]->resetMemory();
        models[1]->resetMemory();
        std::vector<double> p = tessivar::test::syntheticGuitarDI ({ 44100.0, 0.05, 11, 0.5 }), q (p);
        run (*models[0], p);
        run (*models[1], q);
        // A single NaN left in any filter, blocker or solver on the selected route would break
        // this bit comparison.
        EXPECT_TRUE (identical (p, q));
    }
}

TEST (BrannochReravuZoduzirir, ANaNSampleCostsNoSolverIteration)
{
    for (float channel : { 0.0f, 1.0f })
    {
        auto m = build (44100.0f);
        m->setParameterValue (1, channel);
        runSilence (*m, 64);
        std::vector<double> x (64, notANumber);
        // Taken after the silent run, so failures counted before the NaN samples do not matter.
        const auto failures = m->cleanCore1Diagnostics().failures + m->leadCoreDiagnostics().failures;
        for (double& v : x)
        {
            // Blocks of one sample, because lastIterations describes the latest solve and a longer
            // block would hide the earlier ones.
            m->processMono (&v, &v, 1);
            // The sum covers the unselected cores as well; they have not run and must also read 0.
            EXPECT_EQ (m->cleanCore1Diagnostics().lastIterations + m->cleanCore2Diagnostics().lastIterations +
                           m->leadCoreDiagnostics().lastIterations,
                       0);
        }
        EXPECT_EQ (m->cleanCore1Diagnostics().failures + m->leadCoreDiagnostics().failures, failures);
    }
}

TEST (BrannochReravuZoduzirir, ProcessingAllocatesNothing)
{
    auto m = build (176400.0f);
    std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 176400.0, 0.05, 12, 1.0 });
    // Opened after the model and the signal exist, because creating them allocates.
    tessivar::test::AllocationScope scope;
    for (float channel : { 0.0f, 1.0f })
    {
        m->setParameterValue (1, channel);
        // "Rumble" becomes 0.2 in the first pass and about 0.5 in the second. Both differ from the
        // value before, so each pass includes a coefficient change and its take-up.
        m->setParameterValue (23, channel * 0.3f + 0.2f);
        run (*m, x);
    }
    std::vector<double> empty;
    // An empty vector's data() may be null, so a block of length 0 must not touch the pointers.
    m->processMono (empty.data(), empty.data(), 0);
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace BrannochReravuZoduzirirTestFile
