/*
 * Checks how a processor parameter value reaches the hosted modules and the processor's own mixer,
 * gain and cabinet state. Plain bindings are tested by difference: snapshot reads the module
 * parameters before and after one change, changedBetween names those that moved, and
 * expectedTargets supplies the names that should have. Parameters that switch, follow or scale get
 * tests of their own. State carries over from step to step within a test, so several steps first
 * move a value away to make the next change a real one.
 */
#include "ProcessorTestSupport.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PluginProcessorRoutingTestFile
{
using namespace processor_test;
using Mode = Vantor::AudioProcessor::ProcessingMode;
using P = TessivarParameter;

/** Every module parameter the routing can reach, by a readable module name. */
std::vector<std::pair<std::string, float>> snapshot (TessivarAudioProcessor& p)
{
    std::vector<std::pair<std::string, float>> values;
    // Generic because the modules have unrelated parameter interfaces. Names take the form
    // "postDelay/3", and expectedTargets has to build exactly the same strings.
    const auto add = [&values] (const std::string& name, auto& module)
    {
        for (int i = 0; i < module.getNumParameters(); ++i)
            values.emplace_back (name + "/" + std::to_string (i), module.getParameterValue (i));
    };
    add ("tuner", p.tuner);
    add ("gateL", p.noiseGateLeft);
    add ("gateR", p.noiseGateRight);
    add ("preDelayL", p.preDelayLeft);
    add ("preDelayR", p.preDelayRight);
    add ("postDelay", p.postDelay);
    add ("preReverbL", p.preReverbLeft);
    add ("preReverbR", p.preReverbRight);
    add ("postReverb", p.postReverb);
    // The position in the chain becomes part of the name, giving ampA0, ampA1 and so on. The
    // static_cast is unchecked, so it holds only while these chains host nothing but AmpSimulator
    // objects.
    for (auto [name, chain] : { std::pair{ "ampA", &p.ampChainA }, std::pair{ "ampB", &p.ampChainB } })
        for (int s = 0; s < chain->getHostedProcessors().getSize(); ++s)
            add (std::string (name) + std::to_string (s),
                 static_cast<AmpSimulator&> (*chain->getHostedProcessors()[s]));
    add ("cabA", p.cabSimA);
    add ("cabB", p.cabSimB);
    add ("eqL", p.equalizerLeft.getModel());
    add ("eqR", p.equalizerRight.getModel());
    return values;
}

// Pairs the entries by position, not by name, so both lists must come from snapshot on the same
// processor with an unchanged module layout. A shorter second list would be read past its end.
std::set<std::string> changedBetween (const std::vector<std::pair<std::string, float>>& before,
                                      const std::vector<std::pair<std::string, float>>& after)
{
    std::set<std::string> changed;
    // Written as a negated equality so that a NaN counts as a change, even where both snapshots
    // hold one.
    for (size_t i = 0; i < before.size(); ++i)
        if (!(before[i].second == after[i].second))
            changed.insert (before[i].first);
    return changed;
}

/** The module parameters one processor index reaches, written out from the binding ranges. */
std::set<std::string> expectedTargets (int index)
{
    // Stays empty for an index that no branch below takes, such as 26 or 278, and the test then
    // demands that no module parameter moves.
    std::set<std::string> targets;
    const auto to = [&targets] (std::initializer_list<const char*> modules, int m)
    {
        for (const char* module : modules)
            targets.insert (std::string (module) + "/" + std::to_string (m));
    };
    const auto in = [index] (int first, int last) { return index >= first && index <= last; };
    const std::initializer_list<const char*> delays{ "preDelayL", "preDelayR", "postDelay" };
    const std::initializer_list<const char*> reverbs{ "preReverbL", "preReverbR", "postReverb" };
    const std::initializer_list<const char*> allAmps{ "ampA0", "ampA1", "ampB0", "ampB1" };

    // The offsets differ because the module numbering has gaps: indices 5 to 9 give 0 to 4, index
    // 10 gives 6, 11 and 12 give 8 and 9, 13 and 14 give 11 and 12. Delay parameters 5, 7 and 10
    // have no index here.
    if (in (5, 9))
        to (delays, index - 5);
    else if (index == 10)
        to (delays, 6);
    else if (in (11, 12))
        to (delays, index - 3);
    else if (in (13, 14))
        to (delays, index - 2);
    else if (index == 16)
        to (reverbs, 0);
    else if (in (17, 18))
        to (reverbs, index - 15);
    else if (index == 19)
        to (reverbs, 9);
    else if (in (20, 23))
        to (reverbs, index - 9);
    else if (index == 25)
        to (allAmps, 0);
    else if (in (31, 37))
        to (allAmps, index - 25);
    else if (index == 27)
        to ({ "ampA0", "ampA1" }, 4);
    else if (in (38, 124))
        to ({ "ampA0", "ampA1" }, index - 17);
    else if (index == 29)
        to ({ "ampB0", "ampB1" }, 4);
    else if (in (125, 211))
        to ({ "ampB0", "ampB1" }, index - 104);
    else if (in (212, 213))
        to ({ "cabA" }, index - 212);
    else if (in (237, 243))
        to ({ "cabA" }, index - 235);
    else if (in (251, 252))
        to ({ "cabA" }, index - 242);
    else if (in (255, 264))
        to ({ "cabA" }, index - 244);
    else if (index == 275)
        to ({ "cabA" }, 21);
    else if (in (214, 215))
        to ({ "cabB" }, index - 214);
    else if (in (244, 250))
        to ({ "cabB" }, index - 242);
    else if (in (253, 254))
        to ({ "cabB" }, index - 244);
    else if (in (265, 274))
        to ({ "cabB" }, index - 254);
    else if (index == 276)
        to ({ "cabB" }, 21);
    else if (in (222, 234))
        to ({ "eqL", "eqR" }, index - 222);
    else if (index == 277)
        to (allAmps, 2);
    else if (in (279, 286))
        to (allAmps, index - 266);

    // These indices lie inside the two long amp ranges but reach no module. They are the same
    // seven amp parameters for each chain, 87 indices apart: 38 and 125 both stand for parameter
    // 21, 102 and 189 both for 85. A change to one list entry therefore normally needs its partner
    // changed too.
    for (int excluded : { 38, 48, 57, 75, 91, 101, 102, 125, 135, 144, 162, 178, 188, 189 })
        if (index == excluded)
            targets.clear();
    return targets;
}

// Takes the route of a host or editor change: the JUCE parameter stores the value and notifies its
// listeners, which starts the routing.
void setHost (TessivarAudioProcessor& p, int index, float value)
{
    p.getParameters()[index]->setValueNotifyingHost (value);
}

/** A value in [0.25, 0.45] that differs from what the index holds (so the change is not dropped as equal). */
float distinctiveValue (TessivarAudioProcessor& p, int index)
{
    // Index 100 gives 100 % 41 = 18 and so about 0.338. Results stay below 0.5, so an on/off
    // parameter receives an off value; for the delay status that is the case that goes to all
    // three delays.
    float value = 0.25f + 0.2f * static_cast<float> (index % 41) / 41.0f;
    if (p.getStoredParameterValue (index) == value)
        value += 0.01f;
    return value;
}

// Indices with rules of their own are covered below; the rest go through the tables.
TEST_F (ConstructedProcessorTest, EveryIndexReachesExactlyTheModuleParametersOfItsBinding)
{
    TessivarAudioProcessor& p = *processor;
    // Left out because their effect is more than copying one value to fixed module parameters,
    // which is all that expectedTargets can describe.
    const std::set<int> ownRules{ 3, 4, 15, 24, 28, 30 };
    for (int index = 0; index < P::count; ++index)
    {
        if (ownRules.count (index) != 0)
            continue;
        // Taken anew for each index, since the processor keeps the values of all earlier rounds.
        const auto before = snapshot (p);
        const float value = distinctiveValue (p, index);
        setHost (p, index, value);
        const auto after = snapshot (p);
        const std::set<std::string> expected = expectedTargets (index);
        EXPECT_EQ (changedBetween (before, after), expected) << "index " << index;
        // The set comparison shows only that the right parameters moved; this loop also checks
        // that they received the value unscaled.
        for (size_t i = 0; i < after.size(); ++i)
        {
            if (expected.count (after[i].first) != 0)
                EXPECT_FLOAT_EQ (after[i].second, value) << "index " << index << " " << after[i].first;
        }
        EXPECT_EQ (p.getStoredParameterValue (index), value) << "index " << index;
    }
}

TEST_F (ConstructedProcessorTest, AnEqualOrNonFiniteValueChangesNothing)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::Program* program = p.findCurrentProgram();
    ASSERT_NE (program, nullptr);
    // The later check that the program is still unmodified means something only if it starts that
    // way.
    ASSERT_FALSE (program->isModified());
    const float stored = p.getStoredParameterValue (P::delayFeedback);
    const auto before = snapshot (p);

    // Calls the listener callback directly, with no change to the JUCE parameter itself, so only
    // the comparison with the stored value can stop it.
    p.parameterValueChanged (P::delayFeedback, stored);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // NaN compares unequal to everything, itself included, so the test for an equal value
        // would let it through; it takes a separate check for finite values. Both callback entry
        // points are tried.
        p.parameterValueChanged (P::ampAModel, bad);
        p.parameterValueChanged (P::eqStatus + 3, bad);
        p.onParameterValueChanged (P::ampAModel, bad);
    }

    EXPECT_EQ (changedBetween (before, snapshot (p)), std::set<std::string>{});
    EXPECT_FALSE (program->isModified());
    EXPECT_EQ (p.getStoredParameterValue (P::delayFeedback), stored);
    EXPECT_TRUE (std::isfinite (p.getStoredParameterValue (P::ampAModel)));
}

TEST_F (ConstructedProcessorTest, DelayStatusSwitchesOnAtItsPositionAndClearsTheThreeDelays)
{
    TessivarAudioProcessor& p = *processor;
    // Off first, so that the later 1.0 is a real change from off to on. Position 0.5 already
    // belongs to the post side.
    setHost (p, P::delayStatus, 0.0f);
    setHost (p, P::delayPosition, 0.5f);

    // Some memory in every delay, so that the clear shows.
    juce::AudioBuffer<float> buffer (1, 64);
    // Works on the modules directly, behind the processor's back: each delay is switched on and
    // fed a single impulse.
    for (auto* delay : { &p.preDelayLeft, &p.preDelayRight, &p.postDelay })
    {
        delay->setParameterValue (0, 1.0f);
        delay->setProcessingMode (Mode::Normal);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        delay->processMono (buffer.getWritePointer (0), buffer.getWritePointer (0), 64);
    }
    // Puts the module statuses back to 0, so that the 1.0 expected in postDelay can only come from
    // the routing.
    for (auto* delay : { &p.preDelayLeft, &p.preDelayRight, &p.postDelay })
        delay->setParameterValue (0, 0.0f);

    setHost (p, P::delayStatus, 1.0f);
    EXPECT_EQ (p.preDelayLeft.getParameterValue (0), 0.0f);
    EXPECT_EQ (p.preDelayRight.getParameterValue (0), 0.0f);
    EXPECT_EQ (p.postDelay.getParameterValue (0), 1.0f);
    // The input is silence, so anything other than exact zeros would be left over from the
    // impulse.
    for (auto* delay : { &p.preDelayLeft, &p.preDelayRight, &p.postDelay })
    {
        buffer.clear();
        delay->processMono (buffer.getWritePointer (0), buffer.getWritePointer (0), 64);
        EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f) << "a delay kept its memory";
    }

    // Already on: 0.7 -> 1.0 does nothing.
    setHost (p, P::delayStatus, 0.7f);
    // Plants a 0 that the processor does not know about. Had the step from 0.7 to 1.0 been treated
    // as switching on, it would have been overwritten with 1.0.
    p.postDelay.setParameterValue (0, 0.0f);
    setHost (p, P::delayStatus, 1.0f);
    EXPECT_EQ (p.postDelay.getParameterValue (0), 0.0f);

    // Off goes to all three.
    setHost (p, P::delayStatus, 0.2f);
    // The off value arrives as it was sent, 0.2, and is not rounded to 0.
    for (auto* delay : { &p.preDelayLeft, &p.preDelayRight, &p.postDelay })
        EXPECT_FLOAT_EQ (delay->getParameterValue (0), 0.2f);
}

TEST_F (ConstructedProcessorTest, PositionSwitchesSetTheProcessingModes)
{
    TessivarAudioProcessor& p = *processor;
    struct Row
    {
        float status, position;
        Mode::Value pre, post;
    };
    // Position 0.3 selects the pre pair and 0.5 the post module, but only while the status is on;
    // with the status off both sides are in bypass.
    for (const Row& row :
         { Row{ 0.0f, 0.3f, Mode::Bypass, Mode::Bypass }, Row{ 1.0f, 0.3f, Mode::Normal, Mode::Bypass },
           Row{ 1.0f, 0.5f, Mode::Bypass, Mode::Normal }, Row{ 0.0f, 0.8f, Mode::Bypass, Mode::Bypass } })
    {
        setHost (p, P::delayStatus, row.status);
        setHost (p, P::reverbStatus, row.status);
        // Moves the position away first, because an equal value is dropped: the first two rows
        // both use 0.3, and the second would otherwise send no position change.
        setHost (p, P::delayPosition, 0.4f);
        setHost (p, P::reverbPosition, 0.4f);
        setHost (p, P::delayPosition, row.position);
        setHost (p, P::reverbPosition, row.position);
        EXPECT_EQ (p.preDelayLeft.getProcessingMode(), row.pre) << row.status << " " << row.position;
        EXPECT_EQ (p.preDelayRight.getProcessingMode(), row.pre);
        EXPECT_EQ (p.postDelay.getProcessingMode(), row.post);
        EXPECT_EQ (p.preReverbLeft.getProcessingMode(), row.pre);
        EXPECT_EQ (p.preReverbRight.getProcessingMode(), row.pre);
        EXPECT_EQ (p.postReverb.getProcessingMode(), row.post);
    }
}

TEST_F (ConstructedProcessorTest, AmpModelFollowsWithTheCabinetOnlyUnderTheLock)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::Program* program = p.findCurrentProgram();
    ASSERT_NE (program, nullptr);
    program->setMetadataValue ("AmpCabinetALocked", Vantor::Variant (true));
    const auto ampA = [&p]() -> AmpSimulator&
    { return static_cast<AmpSimulator&> (*p.ampChainA.getHostedProcessors()[0]); };

    struct Row
    {
        float value;
        int slot;
        const char* cabinet;
    };
    // The slot is the value times six, rounded down and held at 5: 0.5 gives slot 3 and 1.0 gives
    // slot 5. The cabinet number is the slot plus one, except that slot 5 goes back to Cab 1.
    for (const Row& row : { Row{ 1.0f, 5, "Cab 1" }, Row{ 0.5f, 3, "Cab 4" }, Row{ 0.0f, 0, "Cab 1" } })
    {
        setHost (p, P::cabAModel, 0.9f);
        setHost (p, P::cabA2Model, 0.9f);
        setHost (p, P::ampAModel, row.value);
        EXPECT_EQ (ampA().getCurrentAmpSlot(), row.slot) << row.value;
        EXPECT_EQ (p.cabSimA.getMetadataValue (CabSimulator::Metadata::InternalCabinet).stringValue(),
                   Vantor::String (row.cabinet));
        EXPECT_EQ (p.cabSimA.getMetadataValue (CabSimulator::Metadata::InternalCabinet2).stringValue(),
                   Vantor::String (row.cabinet));
        // Following the amp resets the simulator's model values to 0 without writing to the
        // processor's parameters, so the two deliberately differ afterwards.
        EXPECT_EQ (p.cabSimA.getParameterValue (CabSimulator::Parameter::model), 0.0f);
        EXPECT_EQ (p.cabSimA.getParameterValue (11), 0.0f);
        // The processor's own cabinet parameters stay.
        EXPECT_FLOAT_EQ (p.getStoredParameterValue (P::cabAModel), 0.9f);
    }

    // Without the lock, 0.4 still selects slot 2, but Cab 1 from the last row stays where a follow
    // would have installed Cab 3, and the model value 0.8 is not reset.
    program->setMetadataValue ("AmpCabinetALocked", Vantor::Variant (false));
    setHost (p, P::cabAModel, 0.8f);
    setHost (p, P::ampAModel, 0.4f);
    EXPECT_EQ (ampA().getCurrentAmpSlot(), 2);
    EXPECT_EQ (p.cabSimA.getMetadataValue (CabSimulator::Metadata::InternalCabinet).stringValue(),
               Vantor::String ("Cab 1"));
    EXPECT_FLOAT_EQ (p.cabSimA.getParameterValue (CabSimulator::Parameter::model), 0.8f);
}

TEST (PluginProcessorRouting, CabinetNumberForAmpValue)
{
    // For example 0.7 x 6 = 4.2 gives model 4 and Cab 5, while 0.9 x 6 = 5.4 gives model 5, which
    // shares Cab 1 with model 0.
    for (auto [value, number] : { std::pair{ 0.0f, 1 }, std::pair{ 0.2f, 2 }, std::pair{ 0.5f, 4 },
                                  std::pair{ 0.7f, 5 }, std::pair{ 0.9f, 1 }, std::pair{ 1.0f, 1 } })
        EXPECT_EQ (TessivarAudioProcessor::cabinetNumberForAmpValue (value), number) << value;
}

TEST (PluginProcessorRouting, EveryValueReadsAsOneOfTheSixModels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        float value;
        int model;
        int cabinet;
    };
    // Values outside 0 to 1 are held at the first or last model, and NaN reads as model 0. The
    // huge and infinite rows matter because converting a float beyond the range of int is
    // undefined in C++, so the limit has to apply before the conversion: 1e9 x 6 would not fit.
    for (const Row& row : { Row{ 0.0f, 0, 1 }, Row{ 1.0f / 12.0f, 0, 1 }, Row{ 0.5f, 3, 4 }, Row{ 0.999f, 5, 1 },
                            Row{ 1.0f, 5, 1 }, Row{ 7.0f / 6.0f, 5, 1 }, Row{ 2.0f, 5, 1 }, Row{ 1e9f, 5, 1 },
                            Row{ -0.5f, 0, 1 }, Row{ nan, 0, 1 },
                            Row{ std::numeric_limits<float>::infinity(), 5, 1 },
                            Row{ -std::numeric_limits<float>::infinity(), 0, 1 } })
    {
        EXPECT_EQ (TessivarAudioProcessor::ampModelForValue (row.value), row.model) << row.value;
        EXPECT_EQ (TessivarAudioProcessor::cabinetNumberForAmpValue (row.value), row.cabinet) << row.value;
    }
}

TEST (PluginProcessorRouting, AmpModelValuesAreTheCentresOfTheSixths)
{
    // Single precision, as the model parameter stores them: model k at k x (1/6) + 1/12.
    const float values[] = { 0.083333336f, 0.25f, 0.41666669f, 0.58333331f, 0.75f, 0.91666669f };
    // Six models share five cabinets, so the last one returns to Cab 1.
    const int cabinets[] = { 1, 2, 3, 4, 5, 1 };
    for (int k = 0; k < 6; ++k)
    {
        // Compared exactly, not within a tolerance: the computed value must match the
        // single-precision literal bit for bit. Being a centre, it lies 1/12 from either
        // neighbour, so reading it back cannot slip to another model.
        EXPECT_EQ (TessivarAudioProcessor::ampModelValue (k), values[k]) << k;
        EXPECT_EQ (TessivarAudioProcessor::ampModelForValue (values[k]), k) << k;
        EXPECT_EQ (TessivarAudioProcessor::cabinetNumberForAmpValue (values[k]), cabinets[k]) << k;
        EXPECT_EQ (TessivarAudioProcessor::builtInCabinetName (cabinets[k]),
                   Vantor::String ("Cab ") + cabinets[k]);
    }
}

TEST_F (ConstructedProcessorTest, OnlyABooleanTrueLockFollowsTheAmpWithTheCabinet)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::Program* program = p.findCurrentProgram();
    ASSERT_NE (program, nullptr);
    const auto installed = [&p] (const Vantor::String& key)
    { return p.cabSimA.getMetadataValue (key).stringValue(); };

    struct Row
    {
        Vantor::Variant lock;
        float amp;
        const char* cabinet; // null: nothing installed
    };
    // The integer 1, the text "yes", an empty variant and the floating-point 1.0 must all count as
    // unlocked; nothing is converted to a boolean. Only the last row follows: 0.41666669 is model
    // 2, hence Cab 3.
    const Row rows[] = {
        { Vantor::Variant (1), 0.41666669f, nullptr },
        { Vantor::Variant (Vantor::String ("yes")), 0.58333331f, nullptr },
        { Vantor::Variant(), 0.75f, nullptr },
        { Vantor::Variant (1.0), 0.25f, nullptr },
        { Vantor::Variant (true), 0.41666669f, "Cab 3" },
    };
    for (const Row& row : rows)
    {
        // A known cabinet on both simulator slots and in both keys first.
        program->setMetadataValue ("AmpCabinetALocked", Vantor::Variant (false));
        // The lock is off during the preparation, as otherwise the amp change below would replace
        // Cab 5 with Cab 1.
        p.reloadCurrentProgram();
        for (const char* key : { "InternalCabinetA", "InternalCabinetA2" })
            ASSERT_TRUE (p.setMetadataValue (key, Vantor::Variant (Vantor::String ("Cab 5"))).isOk());
        // Parks the amp on model 0, which no row uses, so that each row's amp value is a change of
        // model.
        setHost (p, P::ampAModel, 0.083333336f);

        program->setMetadataValue ("AmpCabinetALocked", row.lock);
        // Cab 5 has to survive this reload too, since the unlocked rows still expect it
        // afterwards.
        p.reloadCurrentProgram();
        setHost (p, P::ampAModel, row.amp);
        const Vantor::String expected (row.cabinet != nullptr ? row.cabinet : "Cab 5");
        EXPECT_EQ (installed (CabSimulator::Metadata::InternalCabinet), expected) << row.amp;
        EXPECT_EQ (installed (CabSimulator::Metadata::InternalCabinet2), expected) << row.amp;
        // Without a follow, the processor's own metadata keys must keep the cabinet as well, not
        // just the simulator.
        if (row.cabinet == nullptr)
        {
            EXPECT_EQ (p.getMetadataValue ("InternalCabinetA").stringValue(), Vantor::String ("Cab 5"));
            EXPECT_EQ (p.getMetadataValue ("InternalCabinetA2").stringValue(), Vantor::String ("Cab 5"));
        }
    }
}

TEST_F (ConstructedProcessorTest, SwitchesAndProcessorLevelValues)
{
    TessivarAudioProcessor& p = *processor;
    using Gate = Vantor::NoiseGate::Parameter;

    // The threshold also works the gate's switch: 0.4 turns both gates on, and exactly 0 turns
    // them off.
    setHost (p, P::noiseGateThreshold, 0.4f);
    for (auto* gate : { &p.noiseGateLeft, &p.noiseGateRight })
    {
        EXPECT_FLOAT_EQ (gate->getParameterValue (Gate::threshold), 0.4f);
        EXPECT_EQ (gate->getParameterValue (Gate::status), 1.0f);
    }
    setHost (p, P::noiseGateThreshold, 0.0f);
    for (auto* gate : { &p.noiseGateLeft, &p.noiseGateRight })
        EXPECT_EQ (gate->getParameterValue (Gate::status), 0.0f);

    setHost (p, P::mixerMode, 0.6f);
    // The chain levels are doubled on the way in, so 0.25 becomes 0.5 and 0.75 becomes 1.5,
    // whereas the mixer level is stored as sent. An output level of 0.5 means a gain of 1.
    setHost (p, P::mixerChainALevel, 0.25f);
    setHost (p, P::mixerChainBLevel, 0.75f);
    // The solo switches turn on at 0.5 itself; 0.49 is still off.
    setHost (p, P::mixerChainASolo, 0.5f);
    setHost (p, P::mixerChainBSolo, 0.49f);
    setHost (p, P::mixerLevel, 0.5f);
    setHost (p, P::outputLevel, 0.5f);
    EXPECT_TRUE (p.mixerMode.load());
    EXPECT_EQ (p.mixerLevelA.load(), 0.5f);
    EXPECT_EQ (p.mixerLevelB.load(), 1.5f);
    EXPECT_EQ (p.mixerSoloA.load(), 1.0f);
    EXPECT_EQ (p.mixerSoloB.load(), 0.0f);
    EXPECT_EQ (p.mixerLevel.load(), 0.5f);
    EXPECT_EQ (p.outputGain.load(), 1.0f);

    // The pedal board: every delay and reverb in bypass through its master mode, whatever its own status.
    setHost (p, P::delayStatus, 1.0f);
    setHost (p, P::stompsStatus, 0.0f);
    for (Vantor::AudioProcessor* effect : std::initializer_list<Vantor::AudioProcessor*>{
             &p.preDelayLeft, &p.preDelayRight, &p.postDelay, &p.preReverbLeft, &p.preReverbRight, &p.postReverb })
        EXPECT_EQ (effect->getMasterProcessingMode(), Mode::Bypass);
    // The master mode is kept apart from the mode set by status and position, so turning the board
    // on again returns it to Normal for all six effects, including those whose own status is off.
    setHost (p, P::stompsStatus, 1.0f);
    for (Vantor::AudioProcessor* effect : std::initializer_list<Vantor::AudioProcessor*>{
             &p.preDelayLeft, &p.preDelayRight, &p.postDelay, &p.preReverbLeft, &p.preReverbRight, &p.postReverb })
        EXPECT_EQ (effect->getMasterProcessingMode(), Mode::Normal);
}

} // namespace PluginProcessorRoutingTestFile
