/*
 * Checks how named metadata values travel from the processor into the current program, the cabinet
 * simulators, the routing mode, the tuner and the stand-alone play head. Program values go through
 * setMetadataValue, which can refuse them with a text, while session values go through
 * setSessionMetadataValue. The tests read both ends, because the program may hold a value that the
 * module behind it did not take. Undo steps are counted to show which calls leave a trace. Many
 * tables run as sequences, where a row's expected result is the state left by the row before, so
 * rows can't be reordered freely.
 */
#include "ProcessorTestSupport.h"

#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"
#include "vantor_core/json/JSONSerializer.h"
#include "vantor_core/misc/AudioThread.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace PluginProcessorMetadataTestFile
{
using namespace processor_test;
using P = TessivarParameter;
using Variant = Vantor::Variant;
using Tuner = Vantor::GuitarTuner::Parameters;

// An accepted value yields the text "OK", which lets the tables list successes and refusals in one
// column.
std::string text (const Vantor::Result& result)
{
    return result.getMessage().toStdString();
}

/** A value as JSON text, for messages and comparisons. */
std::string describe (const Variant& value)
{
    return Vantor::JSONSerializer::serialize (value).toStdString();
}

// A value of another type becomes a marker text, so a comparison with a cabinet name fails with a
// readable message and stringValue is called on strings only.
std::string stringOf (const Variant& value)
{
    return value.isString() ? value.stringValue().toStdString() : std::string ("<not a string>");
}

// Takes the host's path, with the value in the normalised range 0 to 1, unlike the tests that
// write to the program directly.
void setHost (TessivarAudioProcessor& p, int index, float value)
{
    p.getParameters()[index]->setValueNotifyingHost (value);
}

// Reads what the simulator itself holds. The processor's getMetadataValue can give a different
// answer, for example after a preset named a cabinet the simulator refused.
std::string cabinetOf (CabSimulator& simulator, const Vantor::String& key)
{
    return stringOf (simulator.getMetadataValue (key));
}

/** Whether the processor was suspended each time the cabinet simulator took a metadata value. */
struct SuspensionProbe : Vantor::ProgrammableComponent::ParameterChangeListener
{
    // The probe keeps a reference to the processor, so it must not outlive it, and a test has to
    // remove it from the simulator before it goes out of scope.
    explicit SuspensionProbe (TessivarAudioProcessor& p) : processor (p) {}
    void onComponentParameterValueChanged (Vantor::ProgrammableComponent&, int, float) override {}
    void onComponentMetadataValueChanged (Vantor::ProgrammableComponent&, const Vantor::String& name,
                                          const Variant&) override
    {
        // The state is sampled inside the callback, while the simulator's change is being
        // reported. Reading it after setMetadataValue returns would show the processor running
        // again. A typical entry is "InternalCabinet suspended".
        seen.push_back (name.toStdString() + (processor.isSuspended() ? " suspended" : " running"));
    }

    TessivarAudioProcessor& processor;
    std::vector<std::string> seen;
};

// One element is enough to make a value that is neither a string nor null.
Variant arrayValue()
{
    Variant value (Variant::Type::Array);
    value.arrayValue().add (Variant (1));
    return value;
}

// Sends each row through setMetadataValue in turn and compares the answer's text. A refused row
// must also leave the program and the undo history as they were.
TEST_F (ConstructedProcessorTest, ValidationAnswersEveryKeyAndTypeWithItsText)
{
    TessivarAudioProcessor& p = *processor;
    struct Row
    {
        const char* key;
        Variant value;
        const char* expected;
    };
    // The rows share one processor, and the checks after the loop depend on the last accepted
    // value of a key: "Preset BPM" ends on 97.5 because that row follows the one with 90. The last
    // row shows that keys are case-sensitive, as "routing" is unknown where "Routing" is accepted.
    const std::vector<Row> rows = {
        { "InternalCabinetA", Variant (1), "CabA1Model metadata value must be a string or null" },
        { "InternalCabinetA2", Variant (0.5), "CabA2Model metadata value must be a string or null" },
        { "InternalCabinetB", Variant (true), "CabB1Model metadata value must be a string or null" },
        { "InternalCabinetB2", arrayValue(), "CabB2Model metadata value must be a string or null" },
        // Null passes the processor's own check; the simulator refuses it.
        { "InternalCabinetA", Variant(), "InternalCabinet metadata value must be a string" },
        { "InternalCabinetB2", Variant(), "InternalCabinet2 metadata value must be a string" },
        { "InternalCabinetA2", Variant ("Cab 106"), "Cabinet named 'Cab 106' does not exist" },
        { "InternalCabinetB", Variant ("Cab 105"), "OK" },
        { "IRPathA", Variant (3), "The value of IRPath0 is not a file path" },
        { "IRPathB2", Variant ("/nonexistent/folder/ir.wav"), "File: /nonexistent/folder/ir.wav does not exist" },
        { "IRPathA2", Variant (""), "OK" },
        { "CabsALinkDistance", Variant (1), "CabsALinkDistance metadata value must be a boolean value" },
        { "CabsALinkHPF", Variant ("true"), "CabsALinkHPF metadata value must be a boolean value" },
        { "CabsALinkLPF", Variant(), "CabsALinkLPF metadata value must be a boolean value" },
        { "CabsBLinkDistance", Variant (0.0), "CabsBLinkDistance metadata value must be a boolean value" },
        { "CabsBLinkHPF", Variant (1), "CabsBLinkHPF metadata value must be a boolean value" },
        { "CabsBLinkHPF", Variant (true), "OK" },
        { "CabsBLinkLPF", Variant (false), "OK" },
        { "Preset BPM", Variant ("fast"), "PresetBPM metadata value must be a numeric value" },
        { "Preset BPM", Variant (true), "PresetBPM metadata value must be a numeric value" },
        { "Preset BPM", Variant(), "PresetBPM metadata value must be a numeric value" },
        { "Preset BPM", Variant (90), "OK" },
        { "Preset BPM", Variant (97.5), "OK" },
        { "Routing", Variant (7), "OK" },
        { "AmpCabinetBLocked", Variant (false), "OK" },
        { "AmpCabinetALocked", Variant ("yes"), "OK" },
        { "MIDI Bindings", Variant(), "OK" },
        { "Bogus", Variant (true), "Unknown Metadata key: Bogus" },
        { "routing", Variant ("Stereo"), "Unknown Metadata key: routing" },
    };

    Vantor::Program* program = p.findCurrentProgram();
    ASSERT_NE (program, nullptr);
    auto& undo = p.getUndoRedoHandler();
    for (const Row& row : rows)
    {
        const Vantor::String key (row.key);
        // A key may be absent from the program, so its old value is read only if it is held. A
        // refusal must then neither add the key nor change its value.
        const bool held = program->containsMetadata (key);
        const std::string before = held ? describe (program->getMetadataValue (key)) : "";
        const int steps = undo.getNumActions();

        const Vantor::Result result = p.setMetadataValue (key, row.value);
        EXPECT_EQ (text (result), row.expected) << row.key << " = " << describe (row.value);
        EXPECT_EQ (result.isOk(), std::string (row.expected) == "OK") << row.key;
        // An accepted value may change the program and add an undo step, so the checks for an
        // unchanged state apply to refusals alone.
        if (result.isOk())
            continue;
        EXPECT_EQ (undo.getNumActions(), steps) << row.key;
        EXPECT_EQ (program->containsMetadata (key), held) << row.key;
        if (held)
        {
            EXPECT_EQ (describe (program->getMetadataValue (key)), before) << row.key;
        }
    }

    // The accepted values reached the program and the simulators.
    EXPECT_EQ (stringOf (p.getMetadataValue ("InternalCabinetB")), "Cab 105");
    EXPECT_EQ (cabinetOf (p.cabSimB, CabSimulator::Metadata::InternalCabinet), "Cab 105");
    // This flag comes from the row with true; the number 1 sent just before it was refused.
    EXPECT_TRUE (p.cabSimB.getMetadataValue (CabSimulator::Metadata::CabsLinkHPF).boolValue());
    EXPECT_EQ (p.getMetadataValue ("Preset BPM").doubleValue(), 97.5);
    // A value of another type for "Routing" is stored but leaves the mode.
    EXPECT_EQ (p.routingMode.load(), 0);
}

TEST_F (ConstructedProcessorTest, RoutingFollowsItsTextsAndTheSessionLock)
{
    TessivarAudioProcessor& p = *processor;
    struct Row
    {
        Variant value;
        int mode;
    };
    // "Stereo" comes back between the other texts so that each expected mode differs from the one
    // before or shows that nothing moved. An empty text, null and a number keep mode 2.
    // "Mono/stereo" with a small s matches no known text and gives mode 0.
    for (const Row& row :
         { Row{ Variant ("Stereo"), 2 }, Row{ Variant ("Mono/Stereo"), 1 }, Row{ Variant ("Stereo"), 2 },
           Row{ Variant (""), 2 }, Row{ Variant(), 2 }, Row{ Variant (1), 2 }, Row{ Variant ("Mono/stereo"), 0 },
           Row{ Variant ("Stereo"), 2 }, Row{ Variant ("Mono"), 0 } })
    {
        EXPECT_TRUE (p.setMetadataValue ("Routing", row.value).isOk());
        EXPECT_EQ (p.routingMode.load(), row.mode) << describe (row.value);
    }

    // Locked on "Stereo": the mode follows at once, and neither a change nor a preset load moves it.
    EXPECT_TRUE (p.setSessionMetadataValue ("RoutingLocked", Variant ("Stereo")).isOk());
    EXPECT_EQ (p.routingMode.load(), 2);
    // The step count is taken after the lock is set, so it covers the refused change alone.
    const int steps = p.getUndoRedoHandler().getNumActions();
    EXPECT_EQ (text (p.setMetadataValue ("Routing", Variant ("Mono"))), "Routing Locked");
    EXPECT_EQ (p.getUndoRedoHandler().getNumActions(), steps);
    // The refusal concerns the mode only: the text is still stored in the program, although the
    // call reports "Routing Locked" and adds no undo step.
    EXPECT_EQ (stringOf (p.getMetadataValue ("Routing")), "Mono");
    // Writing to the program directly goes round the processor's own check, as a preset's content
    // would. The reload then tries to apply it against the lock.
    p.findCurrentProgram()->setMetadataValue ("Routing", Variant ("Mono/Stereo"));
    p.reloadCurrentProgram();
    EXPECT_EQ (p.routingMode.load(), 2);
    EXPECT_EQ (stringOf (p.getMetadataValue ("Routing")), "Mono/Stereo");

    // Unlocking keeps the held routing; the next load applies the program's again.
    EXPECT_TRUE (p.setSessionMetadataValue ("RoutingLocked", Variant()).isOk());
    // The program holds "Mono/Stereo" by now, yet lifting the lock must not apply it. Mode 1
    // appears only after the reload below.
    EXPECT_EQ (p.routingMode.load(), 2);
    p.reloadCurrentProgram();
    EXPECT_EQ (p.routingMode.load(), 1);

    // Session values of other types or texts: a number does nothing, an unknown text is mode 0.
    EXPECT_TRUE (p.setSessionMetadataValue ("RoutingLocked", Variant (3)).isOk());
    EXPECT_EQ (p.routingMode.load(), 1);
    EXPECT_TRUE (p.setSessionMetadataValue ("RoutingLocked", Variant ("Sideways")).isOk());
    EXPECT_EQ (p.routingMode.load(), 0);
}

// Session values are accepted whatever their type: each call must return OK, and a value that
// can't be used leaves the gain or tuner as it was.
TEST_F (ConstructedProcessorTest, SessionValuesSetTheInputGainAndTheTuner)
{
    TessivarAudioProcessor& p = *processor;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct GainRow
    {
        Variant level;
        // Zero can serve as the marker because no row expects a gain of exactly 0; even level -5
        // gives about 5e-7.
        float gain; ///< 0 for "the previous gain stays"
    };
    // Expected gains from 2 * 10^((24x - 12) / 20) in double, compared with a float tolerance.
    for (const GainRow& row :
         { GainRow{ Variant (0.0), 0.502377286f }, GainRow{ Variant (0.25), 1.00237447f },
           GainRow{ Variant (1), 7.96214341f }, GainRow{ Variant (nan), 0.0f }, GainRow{ Variant (1e30), 0.0f },
           GainRow{ Variant (inf), 0.0f }, GainRow{ Variant ("loud"), 0.0f }, GainRow{ Variant (-5), 5.02377286e-7f },
           GainRow{ Variant (2.0), 126.191468f } })
    {
        // Read before the call, so that rows marked 0 compare with the gain the row before them
        // left. Level 0.25 is 24 * 0.25 - 12 = -6 dB, and 2 * 10^(-0.3) is 1.00237. Levels outside
        // 0 to 1 are not clamped: 2.0 is +36 dB and gives 126.19. At 1e30 the power overflows, so
        // the previous gain stays.
        const float previous = p.inputGain.load();
        EXPECT_TRUE (p.setSessionMetadataValue ("InputLevel", row.level).isOk());
        const float expected = row.gain == 0.0f ? previous : row.gain;
        // The tolerance scales with the expected gain, so it is as strict for 5e-7 as for 126.
        EXPECT_NEAR (p.inputGain.load(), expected, expected * 2e-6f) << describe (row.level);
    }
    // Level 0.5 is 0 dB, so the gain is exactly 2. It also replaces the 126 left by the last row,
    // and the check near the end of the test relies on it.
    EXPECT_TRUE (p.setSessionMetadataValue ("InputLevel", Variant (0.5)).isOk());
    EXPECT_EQ (p.inputGain.load(), 2.0f);

    struct TunerRow
    {
        const char* key;
        Variant value;
        int index;
        float expected;
    };
    // Frequencies beyond the tuner's range stop at its ends, 0 for 100 and 1 for 900. The text "A"
    // is expected to read 1.0 because the row before left that value, and the mute row with 0
    // likewise keeps the 1.0 set by true. Moving either row changes its expected value.
    for (const TunerRow& row : { TunerRow{ "TunerFrequency", Variant (440.0), Tuner::CalibrationFrequency, 0.6f },
                                 TunerRow{ "TunerFrequency", Variant (100), Tuner::CalibrationFrequency, 0.0f },
                                 TunerRow{ "TunerFrequency", Variant (900.0), Tuner::CalibrationFrequency, 1.0f },
                                 TunerRow{ "TunerFrequency", Variant ("A"), Tuner::CalibrationFrequency, 1.0f },
                                 TunerRow{ "TunerSensitivity", Variant (0.3), Tuner::Sensitivity, 0.3f },
                                 TunerRow{ "TunerSensitivity", Variant (1), Tuner::Sensitivity, 1.0f },
                                 TunerRow{ "TunerMute", Variant (true), Tuner::Mute, 1.0f },
                                 TunerRow{ "TunerMute", Variant (0), Tuner::Mute, 1.0f }, // not a boolean: nothing
                                 TunerRow{ "TunerMute", Variant (false), Tuner::Mute, 0.0f } })
    {
        EXPECT_TRUE (p.setSessionMetadataValue (row.key, row.value).isOk());
        EXPECT_NEAR (p.tuner.getParameterValue (row.index), row.expected, 1e-6f)
            << row.key << " = " << describe (row.value);
    }

    // Stored and read back, with no effect on the processor; unknown session keys are stored too.
    std::vector<float> tunerBefore;
    // The whole tuner state is copied, because a key such as "TunerMiniVisibility" looks like a
    // tuner setting but must not touch one.
    for (int i = 0; i < Tuner::count; ++i)
        tunerBefore.push_back (p.tuner.getParameterValue (i));
    for (const auto& [key, value] :
         { std::pair{ "GUIScalingFactor", Variant (1.5) }, std::pair{ "ActiveView", Variant ("Mixer") },
           std::pair{ "TunerMiniVisibility", Variant (true) }, std::pair{ "Whatever", Variant (4) } })
    {
        EXPECT_TRUE (p.setSessionMetadataValue (key, value).isOk());
        EXPECT_TRUE (p.getSessionMetadataValue (key) == value) << key;
    }
    EXPECT_EQ (p.inputGain.load(), 2.0f);
    EXPECT_EQ (p.routingMode.load(), 0);
    for (int i = 0; i < Tuner::count; ++i)
        EXPECT_EQ (p.tuner.getParameterValue (i), tunerBefore[static_cast<size_t> (i)]) << i;
}

// Turning the lock on makes both cabinet slots of a chain follow its amp. The test checks the
// result in the parameters, the program, the simulator and the undo history, and that the cabinets
// change only while processing is suspended.
TEST_F (ConstructedProcessorTest, AmpCabinetLockStoresItsCabinetsFirstWithProcessingSuspended)
{
    TessivarAudioProcessor& p = *processor;
    auto& undo = p.getUndoRedoHandler();
    SuspensionProbe probe (p);
    p.cabSimA.addParameterChangeListener (&probe);

    // The cabinet is the one expected for the normalised amp value. Different amps may share one,
    // as 0.9 and 1.0 both lead to "Cab 1".
    struct Row
    {
        bool chainA;
        float amp;
        const char* cabinet;
    };
    for (const Row& row : { Row{ true, 0.75f, "Cab 5" }, Row{ true, 0.9f, "Cab 1" }, Row{ true, 1.0f, "Cab 1" },
                            Row{ false, 0.2f, "Cab 2" } })
    {
        const char* lock = row.chainA ? "AmpCabinetALocked" : "AmpCabinetBLocked";
        const char* slot1 = row.chainA ? "InternalCabinetA" : "InternalCabinetB";
        const char* slot2 = row.chainA ? "InternalCabinetA2" : "InternalCabinetB2";
        const int cab1 = row.chainA ? P::cabAModel : P::cabBModel;
        const int cab2 = row.chainA ? P::cabA2Model : P::cabB2Model;
        CabSimulator& simulator = row.chainA ? p.cabSimA : p.cabSimB;

        // The lock starts off, and the slots get cabinets that no row expects, as do the cabinet
        // models with 0.9. What is found afterwards must then come from the lock.
        ASSERT_TRUE (p.setMetadataValue (lock, Variant (false)).isOk());
        ASSERT_TRUE (p.setMetadataValue (slot1, Variant ("Cab 9")).isOk());
        ASSERT_TRUE (p.setMetadataValue (slot2, Variant ("Cab 10")).isOk());
        setHost (p, row.chainA ? P::ampAModel : P::ampBModel, row.amp);
        setHost (p, cab1, 0.9f);
        setHost (p, cab2, 0.9f);
        // The preparation above may have added undo steps and probe entries. Both records are
        // emptied so that only the effects of the lock are counted.
        undo.resetHistory();
        probe.seen.clear();

        ASSERT_TRUE (p.setMetadataValue (lock, Variant (true)).isOk());
        // The cabinet model parameters go back to 0 along with the names; without that, the stored
        // 0.9 would still be here.
        EXPECT_EQ (p.getStoredParameterValue (cab1), 0.0f) << row.amp;
        EXPECT_EQ (p.getStoredParameterValue (cab2), 0.0f) << row.amp;
        EXPECT_EQ (stringOf (p.getMetadataValue (slot1)), row.cabinet) << row.amp;
        EXPECT_EQ (stringOf (p.getMetadataValue (slot2)), row.cabinet) << row.amp;
        EXPECT_TRUE (p.getMetadataValue (lock).boolValue());
        EXPECT_EQ (cabinetOf (simulator, CabSimulator::Metadata::InternalCabinet), row.cabinet);
        EXPECT_EQ (cabinetOf (simulator, CabSimulator::Metadata::InternalCabinet2), row.cabinet);

        // The two cabinet steps come before the lock's own.
        ASSERT_EQ (undo.getNumActions(), 3);
        // The expected order is first slot, second slot, lock. Each step is identified by its
        // metadata key and its new value.
        const std::pair<const char*, Variant> steps[] = { { slot1, Variant (row.cabinet) },
                                                          { slot2, Variant (row.cabinet) },
                                                          { lock, Variant (true) } };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (stringOf (undo.getAction (i).getParameterIdentifier()), steps[i].first) << i;
            EXPECT_TRUE (undo.getAction (i).getParameterNewValue() == steps[i].second) << i;
        }
        // The probe listens to chain A's simulator only, so it has nothing to report for the chain
        // B row.
        if (row.chainA)
        {
            EXPECT_EQ (probe.seen,
                       (std::vector<std::string>{ "InternalCabinet suspended", "InternalCabinet2 suspended" }));
        }
    }
    EXPECT_FALSE (p.isSuspended());

    // Only true acts; false and other types leave everything.
    ASSERT_TRUE (p.setMetadataValue ("AmpCabinetALocked", Variant (false)).isOk());
    // The value 0.9 is the witness: the lock would set it to 0, as the rows above show.
    setHost (p, P::cabAModel, 0.9f);
    for (const Variant& value : { Variant (false), Variant (1), Variant ("true") })
    {
        EXPECT_TRUE (p.setMetadataValue ("AmpCabinetALocked", value).isOk());
        EXPECT_FLOAT_EQ (p.getStoredParameterValue (P::cabAModel), 0.9f);
    }

    // A user path and a link flag go to the simulator while processing runs.
    probe.seen.clear();
    // These two calls show the contrast with the cabinet names: the same probe must now report
    // "running" for both.
    EXPECT_TRUE (p.setMetadataValue ("IRPathA", Variant ("")).isOk());
    EXPECT_TRUE (p.setMetadataValue ("CabsALinkLPF", Variant (true)).isOk());
    EXPECT_EQ (probe.seen, (std::vector<std::string>{ "IRPath running", "CabsLinkLPF running" }));
    // The probe is a local object, so the simulator must let go of it before the function ends.
    p.cabSimA.removeParameterChangeListener (&probe);
}

// An amp change on the audio thread does not switch the cabinet there; applyPendingCabinetFollow
// carries it out later. Both passes make the same change, and only the lock decides whether the
// cabinet moves.
TEST_F (ConstructedProcessorTest, TheAudioThreadSeesTheLockAsTheProgramHoldsIt)
{
    TessivarAudioProcessor& p = *processor;
    setHost (p, P::ampAModel, 0.0f);
    for (const auto& [locked, cabinet] : { std::pair{ false, "Cab 1" }, std::pair{ true, "Cab 4" } })
    {
        ASSERT_TRUE (p.setMetadataValue ("AmpCabinetALocked", Variant (locked)).isOk());
        // Set after the lock, so both passes start from "Cab 1" whatever the lock did to the slot.
        // Unlocked it stays, locked it becomes "Cab 4".
        ASSERT_TRUE (p.setMetadataValue ("InternalCabinetA", Variant ("Cab 1")).isOk());
        {
            // Marks the current thread as the audio thread until the inner block closes. The
            // follow below has to run after that, as on an ordinary thread.
            const Vantor::AudioThread::Scope audioThread;
            p.parameterValueChanged (P::ampAModel, 0.5f); // a MIDI-bound amp change
        }
        p.applyPendingCabinetFollow();
        EXPECT_EQ (cabinetOf (p.cabSimA, CabSimulator::Metadata::InternalCabinet), cabinet) << locked;
        // Puts the amp back to 0, so that 0.5 is a real change in the second pass too.
        p.parameterValueChanged (P::ampAModel, 0.0f);
    }
}

// Uses the fixture without a ready-made processor, because the processor has to be built while the
// application counts as stand-alone in order to get the play head.
TEST_F (ProcessorTest, PresetBPMSetsTheStandalonePlayHeadOnly)
{
    auto& playHead = Vantor::Singleton<Vantor::juce_ext::StandaloneBasicAudioPlayHead>::getInstance();
    /** As a standalone application while it lives; the play head's tempo back at 120 afterwards. */
    struct StandaloneScope
    {
        StandaloneScope()
        {
            // JUCE regards the program as a stand-alone application when createInstance is not
            // null. The function is only a marker here, so returning nullptr is enough.
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        }
        ~StandaloneScope()
        {
            // The destructor also runs when an ASSERT leaves the test early, so later tests don't
            // inherit the stand-alone state or the tempo from this shared singleton.
            juce::JUCEApplicationBase::createInstance = nullptr;
            Vantor::Singleton<Vantor::juce_ext::StandaloneBasicAudioPlayHead>::getInstance().tempoBpm.store (120.0);
        }
    } standalone;
    // Built after the scope object, so it is also destroyed before it.
    auto p = std::make_unique<TessivarAudioProcessor>();
    ASSERT_EQ (p->getPlayHead(), &playHead);

    struct Row
    {
        Variant value;
        double tempo;
    };
    // Tempos are limited to 2 to 960: 1000 becomes 960, and both 1 and -3 become 2. The text and
    // null are refused, so the 133.25 of the row before them stays.
    for (const Row& row : { Row{ Variant (1000.0), 960.0 }, Row{ Variant (1), 2.0 }, Row{ Variant (90), 90.0 },
                            Row{ Variant (-3.0), 2.0 }, Row{ Variant (133.25), 133.25 },
                            Row{ Variant ("fast"), 133.25 }, Row{ Variant(), 133.25 } })
    {
        (void)p->setMetadataValue ("Preset BPM", row.value);
        EXPECT_EQ (playHead.tempoBpm.load(), row.tempo) << describe (row.value);
    }

    // Outside a standalone application nothing changes.
    juce::JUCEApplicationBase::createInstance = nullptr;
    // The value is still accepted and stored in the program as 60, while the play head keeps
    // 133.25.
    EXPECT_TRUE (p->setMetadataValue ("Preset BPM", Variant (60.0)).isOk());
    EXPECT_EQ (playHead.tempoBpm.load(), 133.25);
    EXPECT_EQ (p->getMetadataValue ("Preset BPM").doubleValue(), 60.0);
}

// Runs one processor through two preset loads and a state restore, each building on the state
// before it. The checks separate what the program holds from what the modules took.
TEST_F (ConstructedProcessorTest, PresetLoadAndStateRestoreApplyInTheirOrder)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::Program* program = p.findCurrentProgram();
    ASSERT_NE (program, nullptr);

    // A preset whose cabinets the lock overrides, with refused values that are skipped without a trace.
    ASSERT_TRUE (p.setMetadataValue ("InternalCabinetB", Variant ("Cab 3")).isOk());
    // These writes go to the program alone and take no effect until the reload, which applies them
    // together.
    program->setParameterValue (P::ampAModel, 0.75f);
    program->setParameterValue (P::cabAModel, 0.9f);
    for (const auto& [key, value] :
         { std::pair{ "AmpCabinetALocked", Variant (true) }, std::pair{ "AmpCabinetBLocked", Variant (false) },
           std::pair{ "InternalCabinetA", Variant ("Cab 7") }, std::pair{ "InternalCabinetA2", Variant ("Cab 8") },
           std::pair{ "InternalCabinetB", Variant ("Cab 999") }, std::pair{ "IRPathB", Variant (12) },
           std::pair{ "CabsBLinkDistance", Variant (true) }, std::pair{ "Routing", Variant ("Stereo") } })
        program->setMetadataValue (key, value);
    p.reloadCurrentProgram();

    EXPECT_EQ (p.routingMode.load(), 2);
    EXPECT_EQ (stringOf (p.getMetadataValue ("InternalCabinetA")), "Cab 5");
    EXPECT_EQ (stringOf (p.getMetadataValue ("InternalCabinetA2")), "Cab 5");
    EXPECT_EQ (cabinetOf (p.cabSimA, CabSimulator::Metadata::InternalCabinet), "Cab 5");
    EXPECT_EQ (cabinetOf (p.cabSimA, CabSimulator::Metadata::InternalCabinet2), "Cab 5");
    // The preset asked for 0.9, but the lock on chain A resets the cabinet model just as it does
    // when switched on by hand.
    EXPECT_EQ (p.getStoredParameterValue (P::cabAModel), 0.0f);
    // The program keeps the unknown name, while the simulator stays on "Cab 3", the last cabinet
    // it accepted. The number stored as the path below is kept in the same way.
    EXPECT_EQ (stringOf (p.getMetadataValue ("InternalCabinetB")), "Cab 999");
    EXPECT_EQ (cabinetOf (p.cabSimB, CabSimulator::Metadata::InternalCabinet), "Cab 3");
    EXPECT_EQ (p.getMetadataValue ("IRPathB").intValue(), 12);
    EXPECT_TRUE (p.cabSimB.getMetadataValue (CabSimulator::Metadata::CabsLinkDistance).boolValue());
    // Loading a preset must leave no undo steps, including those for the cabinets that the lock
    // replaced.
    EXPECT_EQ (p.getUndoRedoHandler().getNumActions(), 0);

    // Chain B under its lock: whatever order the entries come in, both slots end on the amp's cabinet.
    program->setParameterValue (P::ampBModel, 0.2f);
    // The lock is written first here, before the cabinets it overrides; "Cab 7" and "Cab 8" must
    // still lose to the amp's "Cab 2".
    for (const auto& [key, value] :
         { std::pair{ "AmpCabinetBLocked", Variant (true) }, std::pair{ "InternalCabinetB", Variant ("Cab 7") },
           std::pair{ "InternalCabinetB2", Variant ("Cab 8") } })
        program->setMetadataValue (key, value);
    p.reloadCurrentProgram();
    EXPECT_EQ (cabinetOf (p.cabSimB, CabSimulator::Metadata::InternalCabinet), "Cab 2");
    EXPECT_EQ (cabinetOf (p.cabSimB, CabSimulator::Metadata::InternalCabinet2), "Cab 2");
    EXPECT_EQ (stringOf (p.getMetadataValue ("InternalCabinetB2")), "Cab 2");
    // Chain B is unlocked so that the "Cab 3" chosen next is what the saved state holds and what
    // the restore must bring back.
    ASSERT_TRUE (p.setMetadataValue ("AmpCabinetBLocked", Variant (false)).isOk());

    // The state holds "Stereo" and no routing lock. Restored over a lock on "Mono/Stereo", the session values come
    // first: the lock is lifted before the program's routing is applied.
    ASSERT_TRUE (p.setMetadataValue ("InternalCabinetB", Variant ("Cab 3")).isOk());
    ASSERT_TRUE (p.setSessionMetadataValue ("InputLevel", Variant (0.25)).isOk());
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // After the snapshot, the gain and the lock are moved away from their saved values, so the
    // restore has something visible to undo.
    ASSERT_TRUE (p.setSessionMetadataValue ("InputLevel", Variant (0.5)).isOk());
    ASSERT_TRUE (p.setSessionMetadataValue ("RoutingLocked", Variant ("Mono/Stereo")).isOk());
    ASSERT_EQ (p.routingMode.load(), 1);

    p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // The saved state has no routing lock, and the restore must remove the present one rather than
    // leave it standing.
    EXPECT_TRUE (p.getSessionMetadataValue ("RoutingLocked").isNull());
    // Had the program's routing come first, the lock would have held the mode at 1.
    EXPECT_EQ (p.routingMode.load(), 2);
    EXPECT_NEAR (p.inputGain.load(), 1.00237447f, 2e-6f);
    EXPECT_EQ (cabinetOf (p.cabSimB, CabSimulator::Metadata::InternalCabinet), "Cab 3");
}
} // namespace PluginProcessorMetadataTestFile
