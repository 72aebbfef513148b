/*
 * Checks the amp simulator from its parameter list down to its samples. A value set by index 0 to
 * 107 switches or selects a part, or travels through a binding table to one record of the
 * overdrive, the fuzz or one of six amp slots; audio passes the pedals first and then the current
 * slot. Tests on sound compare rendered doubles for exact equality, so both sides need the same
 * settings, rate and filter history. Each test builds its own simulators, which keeps that history
 * from leaking between tests.
 */
#include "core/AmpSimulator.h"

#include "AllocationCounter.h"
#include "PlaceholderAmpSlots.h"

#include "models/NamespacedGrimhollow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpSimulatorTestFile
{

using tessivar::test::placeholderAmpModels;
using Mode = Vantor::AudioProcessor::ProcessingMode;

namespace
{
// Hands the simulator placeholder amp models; its pedals and voicing stages remain in place. The
// output therefore still differs from the input while an amp is on, and a test that wants the
// input back has to switch the amp and the pedals off.
std::unique_ptr<AmpSimulator> passThroughSimulator (float rate = 44100.0f)
{
    return std::make_unique<AmpSimulator> (rate, placeholderAmpModels());
}

// Repeatable noise from a linear congruential generator. The state is unsigned, so its overflow
// wraps by definition and equal seeds give equal samples, which the exact comparisons below rely
// on. Different seeds give the tests unrelated signals.
std::vector<double> noise (int n, unsigned seed = 1)
{
    std::vector<double> x (static_cast<size_t> (n));
    unsigned state = seed;
    for (double& v : x)
    {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves a 24-bit number, which the division by 2^24 maps to 0 up
        // to just below 1. Shifted and halved it lies in -0.25 to just below 0.25: a shifted state
        // of 0 gives -0.25 and 8388608 gives 0.
        v = (static_cast<double> (state >> 8) / 16777216.0 - 0.5) * 0.5;
    }
    return x;
}

/** The simulator over the input in blocks. */
std::vector<double> render (AmpSimulator& sim, const std::vector<double>& input, int block = 64)
{
    // The simulator gets a copy, so callers can use the same input again. Nothing is reset here: a
    // second render on the same simulator continues from the filter memory the first one left.
    std::vector<double> in = input, out (input.size(), 0.0);
    for (size_t p = 0; p < in.size(); p += static_cast<size_t> (block))
    {
        // The last block is cut to what is left: 1000 samples in blocks of 64 make 15 full blocks
        // and one of 40.
        const int n = static_cast<int> (std::min (static_cast<size_t> (block), in.size() - p));
        sim.processMono (in.data() + p, out.data() + p, n);
    }
    return out;
}

// The 108 names, in index order.
const std::array<const char*, 108> expectedNames{
    "OD Status", "OD Model", "Fuzz Status", "Fuzz Model", "Amp Status", "Amp Model", "OD Drive", "OD Tone", "OD Level",
    "OD Mode", "OD Clipping", "OD More Gain", "OD Bass", "Fuzz Impedence", "Fuzz Sustain", "Fuzz Clip", "Fuzz Crunch",
    "Fuzz Voice", "Fuzz Filter", "Fuzz Scoop", "Fuzz Loudness",
    // 21
    "Amp 1 Status", "Amp 1 Gain", "Amp 1 Bass", "Amp 1 Mids", "Amp 1 Treble", "Amp 1 Focus", "Amp 1 Resonance",
    "Amp 1 Presence", "Amp 1 Volume", "Amp 1 PT Type",
    // 31
    "Amp 2 Status", "Amp 2 Gain", "Amp 2 Bass", "Amp 2 Mids", "Amp 2 Treble", "Amp 2 Focus", "Amp 2 Presence",
    "Amp 2 Volume", "Amp 2 PT Type",
    // 40
    "Amp 3 Status", "Amp 3 Channel", "Amp 3 Ch2 Mode", "Amp 3 Ch2 Gain", "Amp 3 Ch2 Bass", "Amp 3 Ch2 Mids",
    "Amp 3 Ch2 Treble", "Amp 3 Ch2 Presence", "Amp 3 Ch2 Volume", "Amp 3 Ch3 Mode", "Amp 3 Ch3 Gain", "Amp 3 Ch3 Bass",
    "Amp 3 Ch3 Mids", "Amp 3 Ch3 Treble", "Amp 3 Ch3 Presence", "Amp 3 Ch3 Volume", "Amp 3 Master Volume",
    "Amp 3 PT Type",
    // 58
    "Amp 4 Status", "Amp 4 Channel", "Amp 4 Ch2 Gain", "Amp 4 Ch2 Bass", "Amp 4 Ch2 Mids", "Amp 4 Ch2 Treble",
    "Amp 4 Ch2 Volume", "Amp 4 Ch3 Gain", "Amp 4 Ch3 Bass", "Amp 4 Ch3 Mids", "Amp 4 Ch3 Treble", "Amp 4 Ch3 Volume",
    "Amp 4 Deep", "Amp 4 Presence", "Amp 4 Master Volume", "Amp 4 PT Type",
    // 74
    "Amp 5 Status", "Amp 5 Mode", "Amp 5 Gain", "Amp 5 Ultra Low", "Amp 5 Ultra High", "Amp 5 Bass", "Amp 5 Mids",
    "Amp 5 Midrange", "Amp 5 Treble", "Amp 5 Volume", "Amp 5 PT Type",
    // 85
    "Amp 6 Status", "Amp 6 Channel", "Amp 6 Boost Status", "Amp 6 Boost Gain", "Amp 6 Boost Tone", "Amp 6 Boost Volume",
    "Amp 6 Clean Mode", "Amp 6 Clean Gain", "Amp 6 Clean Bass", "Amp 6 Clean Mid", "Amp 6 Clean Treble",
    "Amp 6 Clean Volume", "Amp 6 Lead Mode", "Amp 6 Lead Gain", "Amp 6 Lead Bass", "Amp 6 Lead Mid",
    "Amp 6 Lead Treble", "Amp 6 Lead Volume", "Amp 6 Lead Mid Shift", "Amp 6 Master", "Amp 6 Presence", "Amp 6 Depth",
    "Amp 6 Feedback"
};

// The defaults by index, to be read beside expectedNames. The zeros are the pedal statuses, the
// model choices and some drive, mode and channel controls; the ones are "Amp Status" and the
// statuses of amps 1 to 5. Index 85, "Amp 6 Status", falls to the common 0.5, which still counts
// as on: the construction test expects slot 5 in normal mode.
float expectedDefault (int index)
{
    switch (index)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 12:
    case 41:
    case 42:
    case 49:
    case 59:
    case 75:
    case 77:
    case 78:
        return 0.0f;
    case 4:
    case 21:
    case 31:
    case 40:
    case 58:
    case 74:
        return 1.0f;
    default:
        return 0.5f;
    }
}

// Per slot, the model index of each amp simulator index in ascending order (slot 0 from 21, slot 1 from 31, ...).
const std::array<std::vector<int>, 6> expectedAmpBindings{ {
    { 0, 1, 2, 3, 5, 4, 8, 7, 6, 12 },
    { 0, 8, 9, 10, 11, 14, 12, 13, 18 },
    { 0, 1, 3, 2, 4, 5, 6, 7, 9, 11, 10, 12, 13, 14, 15, 17, 18, 22 },
    { 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 14, 13, 19 },
    { 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16 },
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 23, 24 },
} };
// Position k in a slot's binding list belongs to index first + k: in slot 0, k = 4 is index 25,
// "Amp 1 Treble", bound to record 5. Each first index plus the length of its list gives the next
// first index (21 + 10 = 31), and the last slot ends at 85 + 23 = 108. A parameter added to one
// amp therefore shifts the slots after it.
constexpr int firstAmpIndexOfSlot[6] = { 21, 31, 40, 58, 74, 85 };
} // namespace

//==================================================================================================
TEST (AmpSimulator, ParametersNamesDefaultsAndRangesAsTabled)
{
    AmpSimulator sim (44100.0f); // the production models
    ASSERT_EQ (sim.getNumParameters(), 108);
    EXPECT_EQ (sim.getName(), Vantor::String ("AmpSimulator"));
    for (int i = 0; i < 108; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (sim.getParameterName (i).toStdString(), expectedNames[static_cast<size_t> (i)]);
        EXPECT_EQ (sim.getParameterDefaultValue (i), expectedDefault (i));
        EXPECT_EQ (sim.getParameterValue (i), expectedDefault (i));
        EXPECT_EQ (sim.getParameterRange (i).minimum, 0.0f);
        EXPECT_EQ (sim.getParameterRange (i).maximum, 1.0f);
    }
    // The production slots hold models with the record counts of their amps.
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ (sim.getAmpSlot (slot).getModel().getNumParameters(), tessivar::test::ampSlotRecordCounts[slot]);
    // The fixed settings reached the models (slot 0 is the real 5150 II).
    EXPECT_EQ (sim.getAmpSlot (0).getModel().getParameterValue (9), 0.655f);
    EXPECT_EQ (sim.getAmpSlot (1).getModel().getParameterValue (1), 1.0f);
    EXPECT_EQ (sim.getAmpSlot (1).getModel().getParameterValue (15), 0.59f);
    EXPECT_EQ (sim.getAmpSlot (2).getModel().getParameterValue (19), 0.266f);
}

TEST (AmpSimulator, GetModelMapsEveryIndexToItsSlot)
{
    // The first and last rows cover indices that belong to no amp, such as the pedals' and those
    // past the end; they must answer slot 0. The rows between them touch without gaps, so both
    // edges of each slot are tried.
    const struct
    {
        int first, last, slot;
    } ranges[] = { { -5, 20, 0 }, { 21, 30, 0 }, { 31, 39, 1 },  { 40, 57, 2 },
                   { 58, 73, 3 }, { 74, 84, 4 }, { 85, 107, 5 }, { 108, 200, 0 } };
    for (const auto& r : ranges)
        for (int i = r.first; i <= r.last; ++i)
            EXPECT_EQ (AmpSimulator::Parameter::Amplifier::getModel (i), r.slot) << i;
}

TEST (AmpSimulator, EveryTableRoutesItsIndicesToTheModelRecords)
{
    auto sim = passThroughSimulator();
    // Amp slots: each index reaches its record in its own slot's model, current or not, and nothing else.
    for (int slot = 0; slot < 6; ++slot)
    {
        const auto& bindings = expectedAmpBindings[static_cast<size_t> (slot)];
        // The size rules out bindings beyond the listed ones; the loop then proves each listed
        // one.
        EXPECT_EQ (sim->getTable (slot).size(), static_cast<int> (bindings.size()));
        for (size_t k = 0; k < bindings.size(); ++k)
        {
            const int index = firstAmpIndexOfSlot[slot] + static_cast<int> (k);
            SCOPED_TRACE (index);
            // Each index gets a value of its own, from 0.771 at 21 to 0.857 at 107. These stay
            // inside the range of 0 to 1 and match none of the defaults 0, 0.5 and 1, so a write
            // that went to another record shows up.
            const float value = 0.75f + 0.001f * static_cast<float> (index);
            const AmpSimulator::Model& model = sim->getAmpSlot (slot).getModel();
            // A snapshot of all records, taken before the write. Afterwards the bound record must
            // hold the new value and every other one its old value, which also catches an index
            // that reaches two records.
            std::vector<float> before;
            for (int r = 0; r < model.getNumParameters(); ++r)
                before.push_back (model.getParameterValue (r));
            EXPECT_EQ (sim->getTable (slot).getForwardBinding (index, -1), bindings[k]);
            ASSERT_TRUE (sim->setParameterValue (index, value));
            for (int r = 0; r < model.getNumParameters(); ++r)
                EXPECT_EQ (model.getParameterValue (r), r == bindings[k] ? value : before[static_cast<size_t> (r)])
                    << r;
        }
    }

    // The overdrive: 6-12 → 1, 2, 3, 4, 6, 5, 7.
    const int overdriveIndices[] = { 1, 2, 3, 4, 6, 5, 7 };
    for (int i = 6; i <= 12; ++i)
    {
        // The values run from 0.06 to 0.12, all different, so the crossed pair is noticed: index
        // 10 goes to record 6 and index 11 to record 5.
        const float value = 0.01f * static_cast<float> (i);
        ASSERT_TRUE (sim->setParameterValue (i, value));
        EXPECT_EQ (sim->getOverdrive().getParameterValue (overdriveIndices[i - 6]), value) << i;
        EXPECT_EQ (sim->getTable (AmpSimulator::overdriveTable).getForwardBinding (i, -1), overdriveIndices[i - 6]);
    }
    // The fuzz: 13-20 → 1-8, in its own records.
    for (int i = 13; i <= 20; ++i)
    {
        // The values run from 0.26 to 0.40 and so never equal the default of 0.5, which would hide
        // a write that did not arrive.
        const float value = 0.02f * static_cast<float> (i);
        ASSERT_TRUE (sim->setParameterValue (i, value));
        EXPECT_EQ (sim->getFuzz().getParameterValue (i - 12), value) << i;
    }
    EXPECT_EQ (sim->getTable (AmpSimulator::overdriveTable).size(), 7);
    EXPECT_EQ (sim->getTable (AmpSimulator::fuzzTable).size(), 8);
}

// Two modes decide whether a block plays, and a bypass in either one takes it out. For an amp slot
// the processing mode follows "Amp Status" and the master mode follows the slot's own status; for
// a pedal the processing mode follows its own status and the master mode follows
// setStompBoxesStatus. The pedals start bypassed because their statuses default to 0.
TEST (AmpSimulator, ConstructionLeavesPedalsBypassedAmpsOnSlotZeroCurrentAndFixedSettingsInPlace)
{
    auto sim = passThroughSimulator();
    EXPECT_EQ (sim->getCurrentAmpSlot(), 0);
    EXPECT_TRUE (sim->isCurrentOverdrive (sim->getOverdrive()));
    EXPECT_TRUE (sim->isCurrentFuzz (sim->getFuzz()));
    EXPECT_EQ (sim->getOverdrive().getProcessingMode(), Mode::Bypass);
    EXPECT_EQ (sim->getFuzz().getProcessingMode(), Mode::Bypass);
    for (int slot = 0; slot < 6; ++slot)
    {
        EXPECT_EQ (sim->getAmpSlot (slot).getProcessingMode(), Mode::Normal) << slot;
        EXPECT_EQ (sim->getAmpSlot (slot).getMasterProcessingMode(), Mode::Normal) << slot;
        EXPECT_EQ (sim->getAmpSlot (slot).getNumParameters(), tessivar::test::ampSlotRecordCounts[slot]);
        EXPECT_EQ (sim->getAmpSlot (slot).getOutputGain(), 1.0);
    }

    // None of these records appears in expectedAmpBindings: slot 1, for example, binds 0 and 8 to
    // 14 and 18, but neither 1 nor 15. No parameter reaches them, so their values have to be in
    // place after construction.
    const struct
    {
        int slot, record;
        float value;
    } fixed[] = { { 0, 9, 0.655f }, { 1, 1, 1.0f }, { 1, 15, 0.59f }, { 2, 19, 0.266f } };
    for (const auto& f : fixed)
        EXPECT_EQ (sim->getAmpSlot (f.slot).getModel().getParameterValue (f.record), f.value);
}

TEST (AmpSimulator, VoicingStagesAsTabledDesignedFor44100)
{
    // Built at a rate other than 44100 Hz on purpose: only then can the test tell stages designed
    // for 44100 Hz from stages designed for the simulator's rate.
    auto sim = passThroughSimulator (88200.0f);
    struct Stage
    {
        int slot;
        bool post;
        int stage;
        float frequency, q, gain, outputGain;
    };
    // Gains: 10^(dB/20) in single precision.
    const auto g = [] (float db) { return std::pow (10.0f, db / 20.0f); };
    const Stage stages[] = {
        { 0, false, 0, 1100.0f, 0.54f, g (3.75f), g (6.0f) }, { 0, false, 1, 110.0f, 0.83f, g (-2.0f), 1.0f },
        { 0, true, 0, 1000.0f, 0.70710677f, 1.0f, 1.0f },     { 1, false, 0, 2000.0f, 1.0f, g (4.0f), g (4.0f) },
        { 1, false, 1, 150.0f, 0.68f, g (-4.0f), 1.0f },      { 1, true, 0, 1000.0f, 0.70710677f, 1.0f, 1.0f },
        { 2, false, 0, 1000.0f, 0.9f, g (4.0f), g (9.0f) },   { 2, false, 1, 120.0f, 1.0f, g (-1.5f), 1.0f },
        { 2, true, 0, 1000.0f, 0.70710677f, 1.0f, 1.0f },     { 3, false, 0, 1000.0f, 0.9f, g (4.0f), g (6.0f) },
        { 3, true, 0, 22000.0f, 0.07f, g (4.5f), 1.0f },      { 4, false, 0, 270.0f, 2.3f, g (8.5f), g (3.0f) },
        { 4, false, 1, 4000.0f, 0.55f, g (-6.0f), 1.0f },     { 4, true, 0, 5800.0f, 0.08f, g (12.8f), 1.0f },
        { 4, true, 1, 170.0f, 0.19f, g (-12.64f), 1.0f },     { 5, false, 0, 1000.0f, 0.707f, 1.0f, 1.0f },
        { 5, true, 0, 1000.0f, 0.707f, 1.0f, 1.0f },
    };
    // The table computes its expected gains with g, so two results are pinned to literal values;
    // otherwise an error in g itself would go unnoticed on the expected side.
    EXPECT_EQ (g (3.75f), 1.5399265f);
    EXPECT_EQ (g (-12.64f), 0.23334579f);

    // Pre and post stages per slot. They add up to 17, the number of rows in the table above, so a
    // stage that has no row fails here rather than being passed over.
    const int counts[6][2] = { { 2, 1 }, { 2, 1 }, { 2, 1 }, { 1, 1 }, { 2, 2 }, { 1, 1 } };
    for (int slot = 0; slot < 6; ++slot)
    {
        EXPECT_EQ (sim->getAmpSlot (slot).getPreChain().stages.getSize(), counts[slot][0]) << slot;
        EXPECT_EQ (sim->getAmpSlot (slot).getPostChain().stages.getSize(), counts[slot][1]) << slot;
    }
    for (const Stage& s : stages)
    {
        SCOPED_TRACE (testing::Message() << "slot " << s.slot << (s.post ? " post " : " pre ") << s.stage);
        AmpSimulator::AmplifierModel& slot = sim->getAmpSlot (s.slot);
        const auto& f = (s.post ? slot.getPostChain() : slot.getPreChain()).stages[s.stage];
        EXPECT_EQ (f.frequency, s.frequency);
        EXPECT_EQ (f.q, s.q);
        EXPECT_EQ (f.gain, s.gain);
        EXPECT_EQ (f.outputGain, s.outputGain);
        EXPECT_EQ (f.wet, 1.0f);
        EXPECT_EQ (f.kind, 3);
        // Built at 88200 Hz, designed for 44100 Hz.
        EXPECT_EQ (f.sampleRate, 44100.0f);
        // The copy is designed again from its own frequency, q, gain and rate. Equal coefficients
        // prove that the stored ones belong to the fields just checked and were not left over from
        // earlier settings.
        Vantor::VicanekFilter<double> reference = f;
        reference.updateCoefficients();
        EXPECT_EQ (f.b0, reference.b0);
        EXPECT_EQ (f.a1, reference.a1);
    }
}

TEST (AmpSimulator, RateChangesReachEverySlotAndAnEqualRateRecomputesNothing)
{
    // At 88200 Hz the stages still hold 44100 Hz designs. That makes a needless recomputation
    // visible: it would leave 88200 in the stages' sampleRate.
    auto sim = passThroughSimulator (88200.0f);
    sim->setSampleRate (88200.0f); // equal: the stages stay designed for 44100 Hz
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ (sim->getAmpSlot (slot).getPreChain().stages[0].sampleRate, 44100.0f);

    // Makes slot 3 current before the rate changes, so the loop below looks at slots on both sides
    // of the current one and not just at the slot that plays.
    sim->setParameterValue (AmpSimulator::Parameter::ampModel, 0.5f);
    sim->setSampleRate (96000.0f);
    for (int slot = 0; slot < 6; ++slot)
    {
        SCOPED_TRACE (slot);
        AmpSimulator::AmplifierModel& amp = sim->getAmpSlot (slot);
        EXPECT_EQ (amp.getSampleRate(), 96000.0f);
        EXPECT_EQ (amp.getModel().getSampleRate(), 96000.0f);
        for (auto* chain : { &amp.getPreChain(), &amp.getPostChain() })
            for (int s = 0; s < chain->stages.getSize(); ++s)
            {
                const auto& stage = chain->stages[s];
                Vantor::VicanekFilter<double> reference = stage;
                reference.updateCoefficients();
                EXPECT_EQ (stage.sampleRate, 96000.0f);
                EXPECT_EQ (stage.b1, reference.b1);
                EXPECT_EQ (stage.a2, reference.a2);
            }
    }
    EXPECT_EQ (sim->getOverdrive().getSampleRate(), 96000.0f);
    EXPECT_EQ (sim->getFuzz().getSampleRate(), 96000.0f);

    // A memory reset clears every slot, current or not.
    sim->setParameterValue (AmpSimulator::Parameter::ampModel, 0.0f);
    // Fills the memory of slot 0 with signal; the next line then makes slot 3 current, so the
    // reset has to clear a slot that is not playing.
    render (*sim, noise (256));
    sim->setParameterValue (AmpSimulator::Parameter::ampModel, 0.5f);
    // Proves that there is something to clear. Without this the zeros expected after the reset
    // could have been there all along.
    EXPECT_NE (sim->getAmpSlot (0).getPreChain().stages[0].y1, 0.0);
    sim->resetMemory();
    for (int slot = 0; slot < 6; ++slot)
        for (auto* chain : { &sim->getAmpSlot (slot).getPreChain(), &sim->getAmpSlot (slot).getPostChain() })
            for (int s = 0; s < chain->stages.getSize(); ++s)
            {
                const auto& stage = chain->stages[s];
                EXPECT_EQ (stage.x1, 0.0);
                EXPECT_EQ (stage.x2, 0.0);
                EXPECT_EQ (stage.y1, 0.0);
                EXPECT_EQ (stage.y2, 0.0);
            }
}

TEST (AmpSimulator, ModelChoicesSelectAsTruncatedAndBadValuesStayInside)
{
    auto sim = passThroughSimulator();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The finite rows follow the value times 6, cut to a whole number and held to 0 to 5: 0.34
    // gives 2.04 and slot 2, 0.9 gives 5.4 and slot 5, 1.0 gives 6 and is held at 5. The cases
    // share one simulator, so their order matters: NaN and the infinities must leave the slot
    // alone, and they expect 1 because the row before them, 0.2, chose slot 1.
    const struct
    {
        float value;
        int slot; // expected current slot afterwards
    } cases[] = { { 0.0f, 0 },  { 0.5f, 3 }, { 0.9f, 5 },  { 1.0f, 5 }, { 0.17f, 1 },
                  { 0.34f, 2 }, { 0.7f, 4 }, { -0.5f, 0 }, { 1.5f, 5 }, { 1e9f, 5 },
                  { -1e9f, 0 }, { 0.2f, 1 }, { nan, 1 },   { inf, 1 },  { -inf, 1 } };
    for (const auto& c : cases)
    {
        // Through the hook itself: the framework's setter refuses non-finite values before it.
        sim->onParameterValueChange (AmpSimulator::Parameter::ampModel, c.value);
        EXPECT_EQ (sim->getCurrentAmpSlot(), c.slot) << c.value;
    }

    // "OD Model" and "Fuzz Model": every value keeps the only pedal.
    for (float v : { 0.0f, 0.5f, 1.0f, 2.5f, -3.0f, 1e9f, nan, inf })
    {
        sim->onParameterValueChange (AmpSimulator::Parameter::odModel, v);
        sim->onParameterValueChange (AmpSimulator::Parameter::fuzzModel, v);
        EXPECT_TRUE (sim->isCurrentOverdrive (sim->getOverdrive())) << v;
        EXPECT_TRUE (sim->isCurrentFuzz (sim->getFuzz())) << v;
    }
    // Indices outside the table do nothing.
    sim->onParameterValueChange (-1, 1.0f);
    sim->onParameterValueChange (108, 1.0f);
    sim->onParameterValueChange (1000, 0.0f);
    // Slot 1 is still the choice of the 0.2 case above; a different last finite case would change
    // this number too.
    EXPECT_EQ (sim->getCurrentAmpSlot(), 1);
}

TEST (AmpSimulator, StatusSwitchesBypassAsAWhole)
{
    const std::vector<double> x = noise (1000);

    // "Amp Status" 0 passes the pedals' output through: with the pedals off, the input bit for bit.
    {
        auto sim = passThroughSimulator();
        sim->setParameterValue (AmpSimulator::Parameter::ampModel, 0.5f);
        // Shows first that the amp alters the signal, so the equality after switching it off
        // cannot come from an amp that did nothing anyway.
        EXPECT_NE (render (*sim, x), x);
        sim->setParameterValue (AmpSimulator::Parameter::ampStatus, 0.0f);
        for (int slot = 0; slot < 6; ++slot)
            EXPECT_EQ (sim->getAmpSlot (slot).getProcessingMode(), Mode::Bypass);
        EXPECT_EQ (render (*sim, x), x);
    }
    // With the overdrive on, "Amp Status" 0 gives exactly the overdrive's output.
    {
        auto sim = passThroughSimulator();
        sim->setParameterValue (AmpSimulator::Parameter::odStatus, 1.0f);
        sim->setParameterValue (6, 0.7f);
        // 0.2 stands for off just as 0 does: a status is a float read as a switch. For "Amp 1
        // Status" the case below places the edge, with 0.49 off and 0.5 on.
        sim->setParameterValue (AmpSimulator::Parameter::ampStatus, 0.2f);
        // A separate overdrive serves as the reference. It gets the simulator's rate and, through
        // the same binding table, the simulator's values for indices 6 to 12, and it runs over the
        // same blocks of 64 from fresh memory. Any difference in these would break the exact
        // comparison.
        Vantor::GrimhollowODModel overdrive ("Overdrive", 44100.0f);
        overdrive.setProcessingMode (Mode::Normal);
        for (int i = 6; i <= 12; ++i)
            overdrive.setParameterValue (sim->getTable (AmpSimulator::overdriveTable).getForwardBinding (i),
                                         sim->getParameterValue (i));
        std::vector<double> in = x, expected (x.size());
        for (size_t p = 0; p < x.size(); p += 64)
            overdrive.processMono (in.data() + p, expected.data() + p,
                                   static_cast<int> (std::min<size_t> (64, x.size() - p)));
        EXPECT_EQ (render (*sim, x), expected);
    }
    // "Amp 1 Status" 0 bypasses slot 0 (voicing included) only while slot 0 is current.
    {
        auto sim = passThroughSimulator();
        sim->setParameterValue (21, 0.49f);
        EXPECT_EQ (sim->getAmpSlot (0).getMasterProcessingMode(), Mode::Bypass);
        EXPECT_EQ (render (*sim, x), x);
        sim->setParameterValue (AmpSimulator::Parameter::ampModel, 0.34f);
        // 0.34 chose slot 2, whose own status is untouched, so the signal is processed again
        // although slot 0 stays bypassed.
        EXPECT_NE (render (*sim, x), x);
        // Slot 2 is current here, yet the status must still reach slot 0: a slot's switch works
        // whether or not it is the one playing.
        sim->setParameterValue (21, 0.5f);
        EXPECT_EQ (sim->getAmpSlot (0).getMasterProcessingMode(), Mode::Normal);
    }
}

TEST (AmpSimulator, StompBoxesStatusOverridesBothPedalsAndLeavesTheAmps)
{
    auto sim = passThroughSimulator();
    const std::vector<double> x = noise (1000, 7);
    // With the amps out of the path the output is that of the pedals alone, so a bypass of both
    // pedals must give back the input exactly.
    sim->setParameterValue (AmpSimulator::Parameter::ampStatus, 0.0f);
    sim->setParameterValue (AmpSimulator::Parameter::odStatus, 1.0f);
    sim->setParameterValue (AmpSimulator::Parameter::fuzzStatus, 1.0f);
    EXPECT_EQ (sim->getFuzz().getProcessingMode(), Mode::Normal);
    const std::vector<double> pedals = render (*sim, x);
    EXPECT_NE (pedals, x);

    sim->setStompBoxesStatus (false);
    EXPECT_EQ (sim->getOverdrive().getMasterProcessingMode(), Mode::Bypass);
    EXPECT_EQ (sim->getFuzz().getMasterProcessingMode(), Mode::Bypass);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ (sim->getAmpSlot (slot).getMasterProcessingMode(), Mode::Normal);
    EXPECT_EQ (render (*sim, x), x);
    // Their own status changes nothing while overridden.
    sim->setParameterValue (AmpSimulator::Parameter::odStatus, 1.0f);
    // The status was written while the override held. Its write must not lift the master bypass,
    // or the overdrive would be heard here.
    EXPECT_EQ (render (*sim, x), x);

    sim->setStompBoxesStatus (true);
    EXPECT_EQ (sim->getOverdrive().getMasterProcessingMode(), Mode::Normal);
    EXPECT_EQ (sim->getFuzz().getMasterProcessingMode(), Mode::Normal);
    // Both pedals play again: as a simulator that was never overridden, after the same reset.
    auto reference = passThroughSimulator();
    reference->setParameterValue (AmpSimulator::Parameter::ampStatus, 0.0f);
    reference->setParameterValue (AmpSimulator::Parameter::odStatus, 1.0f);
    reference->setParameterValue (AmpSimulator::Parameter::fuzzStatus, 1.0f);
    // The reference is used once and then reset, like the simulator under test. Both start the
    // comparison from cleared memory, so the different number of earlier renders cannot make them
    // differ.
    render (*reference, x);
    reference->resetMemory();
    sim->resetMemory();
    EXPECT_EQ (render (*sim, x), render (*reference, x));
    // Back on, each follows its own status again.
    sim->setParameterValue (AmpSimulator::Parameter::odStatus, 0.0f);
    sim->setParameterValue (AmpSimulator::Parameter::fuzzStatus, 0.0f);
    EXPECT_EQ (render (*sim, x), x);
}

TEST (AmpSimulator, SwitchingBackResumesTheSlotsMemory)
{
    // Slot 0 → slot 2 → slot 0 equals a simulator that only ever saw the slot-0 blocks.
    auto switched = passThroughSimulator();
    auto reference = passThroughSimulator();
    // Three different signals: a and c go through slot 0 in both simulators, b only through slot 2
    // of the switched one. Had b touched the memory of slot 0, or had a switch cleared it, the
    // output for c would differ from the reference. The pedals are bypassed by default and add no
    // history of their own.
    const std::vector<double> a = noise (300, 1), b = noise (300, 2), c = noise (300, 3);
    const std::vector<double> firstSwitched = render (*switched, a);
    EXPECT_EQ (firstSwitched, render (*reference, a));
    switched->setParameterValue (AmpSimulator::Parameter::ampModel, 0.34f);
    render (*switched, b);
    switched->setParameterValue (AmpSimulator::Parameter::ampModel, 0.0f);
    EXPECT_EQ (render (*switched, c), render (*reference, c));
}

TEST (AmpSimulator, BlockSizeAndInPlaceProcessingDoNotChangeTheOutput)
{
    const std::vector<double> x = noise (1000, 11);
    // The values choose slots 0, 3 and 4.
    for (float model : { 0.0f, 0.5f, 0.7f })
    {
        auto one = passThroughSimulator();
        auto big = passThroughSimulator();
        for (auto* sim : { one.get(), big.get() })
        {
            sim->setParameterValue (AmpSimulator::Parameter::ampModel, model);
            sim->setParameterValue (AmpSimulator::Parameter::odStatus, 1.0f);
        }
        // 1000 samples become blocks of 512 and 488 here and 1000 blocks of one sample below.
        // Equal output means that no filter state or setting depends on where a block ends.
        const std::vector<double> expected = render (*big, x, 512);
        EXPECT_EQ (render (*one, x, 1), expected) << model;
        // A new simulator, since the other two have already moved their memory on by 1000 samples.
        auto inPlace = passThroughSimulator();
        inPlace->setParameterValue (AmpSimulator::Parameter::ampModel, model);
        inPlace->setParameterValue (AmpSimulator::Parameter::odStatus, 1.0f);
        std::vector<double> buffer = x;
        // Input and output are the same buffer, and the whole signal goes in one call. The result
        // is right only if no stage reads an input sample after its place has been overwritten.
        inPlace->processMono (buffer.data(), buffer.data(), static_cast<int> (buffer.size()));
        EXPECT_EQ (buffer, expected) << model;
    }
}

TEST (AmpSimulator, ProcessingAllocatesNothing)
{
    auto sim = passThroughSimulator();
    sim->setParameterValue (AmpSimulator::Parameter::odStatus, 1.0f);
    sim->setParameterValue (AmpSimulator::Parameter::fuzzStatus, 1.0f);
    std::vector<double> buffer = noise (512);
    // Times 6 and cut to whole numbers, these give slots 0 to 5, so the processing of each amp is
    // covered, with both pedals on.
    for (float model : { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f })
    {
        sim->setParameterValue (AmpSimulator::Parameter::ampModel, model);
        // Opened after the model is chosen, so what the choice itself costs is not counted. The
        // check is wider than the test's name: isClean() also fails on a system call, while
        // semaphore posts are allowed. The buffer keeps the output of the previous round as input,
        // which is harmless because only the counts are looked at.
        tessivar::test::RealtimeScope scope;
        sim->processMono (buffer.data(), buffer.data(), 512);
        EXPECT_TRUE (scope.counts().isClean()) << scope.counts();
    }
}

} // namespace AmpSimulatorTestFile
