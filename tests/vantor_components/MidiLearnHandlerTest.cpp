/*
 * Drives a MidiLearnHandler through learning, importing, exporting, editing and removing bindings,
 * and checks what its tables, its global file and its listener hold afterwards. The usual path is
 * a learn request, then a CC or PC message passed to saveCurrentLearning, which commits the
 * binding, tells the listener and, for a global binding, rewrites the file. The fixture gives each
 * test its own folder, handler and listener, so no state passes between tests. Commits run at once
 * there, but once a WorkQueue is attached, the queue must be run before a binding appears.
 */
#include "AllocationCounter.h"
#include "MidiTestSupport.h"
#include "TestSupport.h"

#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

// Everything below is local to this file (the test executables are built in batches).
namespace MidiLearnHandlerTestFile
{

using namespace midi_test;
using Vantor::File;
using Vantor::MidiBinding;
using Vantor::MidiBindingChangeType;
using Vantor::MidiLearnHandler;
using Vantor::MidiMessageType;
using Vantor::Variant;

namespace
{
// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened gives
// an empty string rather than an error.
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile (const std::string& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a handler built right after the call reads the complete text. Earlier contents are
    // replaced.
    std::ofstream (path, std::ios::binary) << text;
}

Variant parse (const std::string& text)
{
    Variant value;
    // An EXPECT is used because the ASSERT macros return without a value and so do not compile in
    // a function that returns a Variant.
    EXPECT_TRUE (Vantor::JSONParser::parse (text.c_str(), value).isOk()) << text;
    return value;
}

// Gives the handler's preset or global tables as JSON text, so that a test can compare the whole
// state before and after a step with one string comparison.
std::string exported (const MidiLearnHandler& handler, bool preset)
{
    Variant object (Variant::Type::Object);
    handler.exportBindingsToJSON (object, preset);
    return Vantor::JSONSerializer::serialize (object).toStdString();
}

constexpr auto preset = MidiBinding::Type::preset;
constexpr auto global = MidiBinding::Type::global;

// Each test gets a fresh instance, and so an empty folder, a handler without bindings and a
// listener without calls. No WorkQueue is attached here, so a learn is committed before
// saveCurrentLearning returns.
class MidiLearnHandlerTest : public ::testing::Test
{
protected:
    MidiLearnHandlerTest()
        : prototype (makePrototype()), globalPath (folder.file ("GlobalMidiBindings.rlmb")),
          handler (prototype, File (globalPath.c_str()), "MIDI Bindings")
    {
        // The listener is declared after the handler and therefore constructed later. Attaching it
        // in the constructor body means it already exists at that point.
        handler.attachListener (&listener);
    }

    // Runs one complete learn: it starts the request, feeds the message with the stop flag set and
    // checks that learning has ended. The optional replaced reference names the message of an
    // existing binding that the new one takes over from. A failed ASSERT in here leaves this
    // helper, not the calling test.
    void learn (MidiBinding::Type type, int target, const Vantor::MidiLearnMessage& message, float min = 0.0f,
                float max = 1.0f, const Variant& data = Variant(),
                std::optional<Vantor::MidiMessageReference> replaced = std::nullopt)
    {
        handler.startLearningLoop (learnRequest (type, target, min, max, data), replaced);
        ASSERT_TRUE (handler.saveCurrentLearning (message, true));
        ASSERT_FALSE (handler.isLearning());
    }

    // Takes the same plain indices as getBinding: type 0 is preset and 1 is global, messageType 0
    // is CC and 1 is PC. So has (1, 1, treble, 5) asks for a global binding of treble to PC 5.
    bool has (int type, int messageType, int target, int number) const
    {
        return handler.getBinding (type, messageType, target, number).has_value();
    }

    // Members are constructed in this order whatever the initializer list says. The folder must
    // exist before globalPath is made from it, and the prototype and the path must exist before
    // the handler uses them.
    tessivar::test::TemporaryFolder folder;
    Vantor::Program prototype;
    std::string globalPath;
    MidiLearnHandler handler;
    RecordingListener listener;
};
} // namespace

// Follows a learn through its states: idle, waiting, committed and idle again. Then it repeats the
// learn for a global PC binding and with the stop flag off.
TEST_F (MidiLearnHandlerTest, LearnsByControllerAndProgramChange)
{
    EXPECT_FALSE (handler.isLearning());
    EXPECT_FALSE (handler.saveCurrentLearning (cc (20), true)); // not learning: nothing

    handler.startLearningLoop (learnRequest (preset, bass, 0.2f, 0.8f));
    EXPECT_TRUE (handler.isLearning());
    // Other messages do not end a learn.
    EXPECT_FALSE (handler.saveCurrentLearning ({ MidiMessageType::notLearnt, 1, 0.0f, 0.0f }, true));
    EXPECT_TRUE (handler.isLearning());
    EXPECT_TRUE (handler.saveCurrentLearning (cc (20), true));
    EXPECT_FALSE (handler.isLearning());

    ASSERT_TRUE (handler.hasCCBinding (20));
    EXPECT_FALSE (handler.hasPCBinding (20));
    EXPECT_FALSE (handler.hasCCBinding (21));
    const auto learnt = handler.getBinding (0, 0, bass, 20);
    ASSERT_TRUE (learnt.has_value());
    EXPECT_EQ (learnt->messageType, MidiMessageType::controllerChange);
    EXPECT_EQ (learnt->number, 20);
    EXPECT_EQ (learnt->min, 0.2f);
    EXPECT_EQ (learnt->max, 0.8f);
    // The binding is found only under its own indices. The other kind gives nothing, and neither
    // do kind 2 and message type 3, which lie outside the values in use, so a caller may pass them
    // without a check of its own.
    EXPECT_FALSE (handler.getBinding (1, 0, bass, 20).has_value());
    EXPECT_FALSE (handler.getBinding (2, 0, bass, 20).has_value());
    EXPECT_FALSE (handler.getBinding (0, 3, bass, 20).has_value());

    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_FALSE (listener.calls[0].global);
    EXPECT_EQ (listener.calls[0].change, MidiBindingChangeType::added);
    EXPECT_EQ (listener.calls[0].binding.number, 20);

    learn (global, treble, pc (5));
    EXPECT_TRUE (handler.hasPCBinding (5));
    EXPECT_TRUE (has (1, 1, treble, 5));
    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_TRUE (listener.calls[1].global);

    // Without the stop flag the learn goes on.
    handler.startLearningLoop (learnRequest (preset, gain));
    // With false the message is stored and the same request stays open, so another message could
    // be learnt for gain. Only stopLearningLoop ends it here, which is why CC 31 is ignored while
    // CC 30 stays bound.
    EXPECT_TRUE (handler.saveCurrentLearning (cc (30), false));
    EXPECT_TRUE (handler.isLearning());
    handler.stopLearningLoop();
    EXPECT_FALSE (handler.isLearning());
    EXPECT_FALSE (handler.saveCurrentLearning (cc (31), true));
    EXPECT_TRUE (has (0, 0, gain, 30));
    EXPECT_FALSE (has (0, 0, gain, 31));
}

// The tap flag follows from the target: tap tempo gets it even though the request did not ask for
// it, while another target has it only on request. Starting a learn while one is running replaces
// the running request, so no stop is needed in between.
TEST_F (MidiLearnHandlerTest, TapFlagIsForcedForTapTempo)
{
    handler.startLearningLoop (learnRequest (preset, MidiBinding::tapTempo, 200.0f, 2000.0f));
    EXPECT_TRUE (handler.getLearningBinding().tap);
    handler.startLearningLoop (learnRequest (preset, gain));
    EXPECT_FALSE (handler.getLearningBinding().tap);
    handler.startLearningLoop (learnRequest (preset, gain, 0.0f, 1.0f, Variant(), true));
    EXPECT_TRUE (handler.getLearningBinding().tap);
}

// CC 20 has two global bindings and one preset binding, and the lookup returns just the preset
// one. CC 21 has no preset binding, so its global binding shows through. The choice is made for
// each number and the two sets are not merged.
TEST_F (MidiLearnHandlerTest, PresetBindingsHideGlobalOnesPerNumber)
{
    learn (global, gain, cc (20));
    learn (global, bass, cc (20));
    learn (global, treble, cc (21));
    learn (preset, level, cc (20));

    ASSERT_EQ (handler.getCCBindings (20).getSize(), 1);
    EXPECT_EQ (handler.getCCBindings (20)[0].target, level);
    ASSERT_EQ (handler.getCCBindings (21).getSize(), 1);
    EXPECT_EQ (handler.getCCBindings (21)[0].target, treble);

    // The Reader gives the same merged view as the handler's own lookups. A number without
    // bindings yields an empty set, so callers can loop over the result without asking first.
    MidiLearnHandler::Reader reader (handler);
    EXPECT_TRUE (reader.hasCCBinding (20));
    EXPECT_EQ (reader.getCCBindings (20).getSize(), 1);
    EXPECT_EQ (reader.getCCBindings (99).getSize(), 0);
    EXPECT_FALSE (reader.hasPCBinding (20));

    // An emptied preset set no longer hides the global bindings.
    handler.removePresetBinding (level, ccRef (20));
    // Gain and bass were hidden and not deleted, so both come back on CC 20.
    EXPECT_EQ (handler.getCCBindings (20).getSize(), 2);
}

// Learning a special function first drops the older message of that function, then clears the new
// message of its other bindings, global ones included. Without this, one controller would both
// step the preset and move a parameter.
TEST_F (MidiLearnHandlerTest, SpecialFunctionKeepsOneMessageAndOwnsIt)
{
    learn (preset, MidiBinding::presetNext, cc (20));
    learn (global, gain, cc (21));
    learn (global, bass, cc (21));
    const std::string fileBefore = readFile (globalPath);
    // Makes sure that the file really holds the Gain entry. Otherwise the comparison further down
    // could succeed on a file that was never written.
    ASSERT_NE (fileBefore.find ("\"21\" : \"Gain\""), std::string::npos) << fileBefore;

    learn (preset, MidiBinding::presetNext, cc (21));
    EXPECT_FALSE (has (0, 0, MidiBinding::presetNext, 20));
    EXPECT_TRUE (has (0, 0, MidiBinding::presetNext, 21));
    // Gain and bass are now gone from the global tables in memory, while the file still lists
    // them.
    EXPECT_FALSE (has (1, 0, gain, 21));
    EXPECT_FALSE (has (1, 0, bass, 21));
    // A preset learn does not rewrite the global file.
    EXPECT_EQ (readFile (globalPath), fileBefore);

    // Both tables of the kind (CC and PC) lose the function's older message.
    learn (preset, MidiBinding::presetNext, pc (3));
    EXPECT_FALSE (has (0, 0, MidiBinding::presetNext, 21));
    EXPECT_TRUE (has (0, 1, MidiBinding::presetNext, 3));
}

// The reverse of the case above: a parameter learnt on a message pushes out the special function
// bound to it. Only that message is affected, so the function on PC 6 stays.
TEST_F (MidiLearnHandlerTest, GlobalParameterLearnRemovesSpecialsAndRewritesTheFile)
{
    learn (global, MidiBinding::tunerShowHide, pc (5));
    learn (global, MidiBinding::presetPrevious, pc (6));
    learn (global, gain, pc (5));
    EXPECT_FALSE (has (1, 1, MidiBinding::tunerShowHide, 5));
    EXPECT_TRUE (has (1, 1, gain, 5));
    EXPECT_TRUE (has (1, 1, MidiBinding::presetPrevious, 6));

    const Variant stored = parse (readFile (globalPath));
    const Variant& pcArray = stored.objectValue().get ("PC");
    ASSERT_TRUE (pcArray.isArray());
    // The two elements are gain on PC 5 and the previous-preset function on PC 6. The CC member is
    // left out because no global CC binding was ever made here.
    ASSERT_EQ (pcArray.arrayValue().getSize(), 2);
    EXPECT_FALSE (stored.objectValue().contains ("CC"));
}

// A target can be bound once per message. A second learn of gain on CC 20 leaves the first range,
// 0.1 to 0.9, in the table, yet the listener is told of an added binding with the refused range.
TEST_F (MidiLearnHandlerTest, SecondBindingOfATargetIsRefusedButAnnounced)
{
    learn (preset, gain, cc (20), 0.1f, 0.9f);
    learn (preset, gain, cc (20), 0.3f, 0.4f);
    const auto kept = handler.getBinding (0, 0, gain, 20);
    ASSERT_TRUE (kept.has_value());
    EXPECT_EQ (kept->min, 0.1f);
    EXPECT_EQ (kept->max, 0.9f);
    EXPECT_EQ (handler.getCCBindings (20).getSize(), 1);
    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (listener.calls[1].change, MidiBindingChangeType::added);
    // The announced binding carries the values of the request, so a listener that needs the stored
    // range has to ask the handler for it.
    EXPECT_EQ (listener.calls[1].binding.min, 0.3f);

    // The same target on another number is a second binding.
    learn (preset, gain, cc (22));
    EXPECT_TRUE (has (0, 0, gain, 20));
    EXPECT_TRUE (has (0, 0, gain, 22));
}

// The replaced reference removes the old message for the learnt target alone: gain moves from CC
// 20 to CC 40, while bass keeps CC 20.
TEST_F (MidiLearnHandlerTest, RelearningARowReplacesItsMessage)
{
    learn (preset, gain, cc (20));
    learn (preset, bass, cc (20));
    learn (preset, gain, cc (40), 0.0f, 1.0f, Variant(), ccRef (20));
    EXPECT_FALSE (has (0, 0, gain, 20));
    EXPECT_TRUE (has (0, 0, bass, 20));
    EXPECT_TRUE (has (0, 0, gain, 40));

    // A reference of the other message type removes nothing from this one.
    learn (preset, bass, pc (1), 0.0f, 1.0f, Variant(), pcRef (20));
    // The reference named PC 20, where bass had nothing, so its CC 20 binding stays beside the new
    // one on PC 1.
    EXPECT_TRUE (has (0, 0, bass, 20));
}

// For this function the data counts as part of the identity. Two presets can each have a message,
// but one preset cannot have two.
TEST_F (MidiLearnHandlerTest, UserSelectedPresetKeepsOneMessagePerPreset)
{
    Vantor::NamedVariantSet chosen;
    chosen.set ("Bank", Variant ("Factory"));
    chosen.set ("Preset", Variant ("Lead"));
    Vantor::NamedVariantSet other;
    other.set ("Bank", Variant ("Factory"));
    other.set ("Preset", Variant ("Clean"));

    learn (preset, MidiBinding::presetUserSelected, pc (1), 0.0f, 1.0f, Variant (chosen));
    learn (preset, MidiBinding::presetUserSelected, pc (2), 0.0f, 1.0f, Variant (other));
    EXPECT_TRUE (has (0, 1, MidiBinding::presetUserSelected, 1));
    EXPECT_TRUE (has (0, 1, MidiBinding::presetUserSelected, 2));

    // The data equals that of the first learn, so PC 1 is released even though the new message is
    // a CC. PC 2 belongs to the other preset and stays.
    learn (preset, MidiBinding::presetUserSelected, cc (9), 0.0f, 1.0f, Variant (chosen));
    EXPECT_FALSE (has (0, 1, MidiBinding::presetUserSelected, 1));
    EXPECT_TRUE (has (0, 1, MidiBinding::presetUserSelected, 2));
    EXPECT_TRUE (has (0, 0, MidiBinding::presetUserSelected, 9));
}

// Pins the export format down to the character, because saved files and program metadata depend on
// it. The number is itself the key and its value is the target's name, so it has to come first in
// each element.
TEST_F (MidiLearnHandlerTest, ExportWritesNumberFirstThenMinMaxDataTap)
{
    // 0.25, 0.75, 200 and 2000 are exact both as floats and with six decimals, so the text can be
    // compared literally and survives the round trip.
    learn (preset, bass, cc (7), 0.25f, 0.75f, Variant (3));
    learn (preset, MidiBinding::tapTempo, pc (2), 200.0f, 2000.0f);
    const std::string text = exported (handler, true);
    EXPECT_EQ (text, "{ \"CC\" : [ { \"7\" : \"Bass\", \"Min\" : 0.250000, \"Max\" : 0.750000, \"Data\" : 3, "
                     "\"Tap\" : false } ], \"PC\" : [ { \"2\" : \"Tap Tempo\", \"Min\" : 200.000000, "
                     "\"Max\" : 2000.000000, \"Data\" : null, \"Tap\" : true } ] }");
    // Tables that hold nothing leave out their members, which gives an empty object.
    EXPECT_EQ (exported (handler, false), "{  }");

    // Python's json module reads the same document, members in the same order.
    const std::string path = folder.file ("export.json");
    writeFile (path, text);
    // The path is pasted into a single-quoted Python string within a double-quoted argument, so a
    // quote character in the folder name would break the command.
    const auto check =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " -c \"import json,sys; d=json.load(open('" +
                                    path + "')); print([list(e.keys()) for e in d['CC']+d['PC']])\"");
    EXPECT_EQ (check.exitCode, 0);
    EXPECT_EQ (check.output, "[['7', 'Min', 'Max', 'Data', 'Tap'], ['2', 'Min', 'Max', 'Data', 'Tap']]\n");

    // Round trip into the global tables of a second handler.
    MidiLearnHandler second (prototype, File (folder.file ("other.rlmb").c_str()), "MIDI Bindings");
    ASSERT_TRUE (second.importBindingsFromJSON (parse (text), false).isOk());
    EXPECT_EQ (exported (second, false), text);
    const auto tap = second.getBinding (1, 1, MidiBinding::tapTempo, 2);
    ASSERT_TRUE (tap.has_value());
    EXPECT_TRUE (tap->tap);
    // The JSON does not record whether a binding is preset or global. The flag passed to the
    // import decides that, so preset bindings exported above arrive here as global ones.
    EXPECT_EQ (tap->type, global);
}

// Both arrays are checked before a table is replaced: the last entry has a valid CC array, but its
// bad PC member still leaves the old bindings in place. A null member counts as absent.
TEST_F (MidiLearnHandlerTest, ImportFailuresChangeNothing)
{
    learn (preset, gain, cc (1));
    const std::string before = exported (handler, true);

    const struct
    {
        const char* json;
        const char* message;
    } failures[] = {
        { "[ 1 ]", "JSON root is not an Object." },
        { "{ }", "JSON does not contain any CC or PC binding" },
        { "{ \"CC\" : null, \"PC\" : null }", "JSON does not contain any CC or PC binding" },
        { "{ \"CC\" : 5 }", "CC array not valid." },
        { "{ \"CC\" : { }, \"PC\" : [ ] }", "CC array not valid." },
        { "{ \"CC\" : [ ], \"PC\" : \"x\" }", "PC array not valid." },
    };
    for (const auto& f : failures)
    {
        const auto result = handler.importPresetBindingsFromJSON (parse (f.json));
        EXPECT_FALSE (result.isOk()) << f.json;
        EXPECT_EQ (result.getMessage().toStdString(), f.message) << f.json;
        // The code is 0 even for a failure, so callers must test isOk and not the code.
        EXPECT_EQ (result.getCode(), 0);
        EXPECT_EQ (exported (handler, true), before) << f.json;
    }
    EXPECT_FALSE (handler.importPresetBindingsFromJSON (Variant (5)).isOk());
    EXPECT_TRUE (listener.calls.size() == 1u); // imports announce nothing
}

// One bad element does not fail the import: it is skipped and the rest is taken. The list mixes
// bad numbers, unknown or non-text names, missing or non-numeric limits and an element that is no
// object.
TEST_F (MidiLearnHandlerTest, ImportSkipsBadElementsAndClampsParameterRanges)
{
    const char* json = "{ \"CC\" : [ "
                       "{ \"300\" : \"Gain\", \"Min\" : 0, \"Max\" : 1, \"Data\" : null, \"Tap\" : false }, "
                       "{ \"abc\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }, "
                       "{ \"-1\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }, "
                       "{ \"5\" : \"Unknown\", \"Min\" : 0, \"Max\" : 1 }, "
                       "{ \"44\" : \"gain\", \"Min\" : 0, \"Max\" : 1 }, " // names match exactly
                       "{ \"5\" : 3, \"Min\" : 0, \"Max\" : 1 }, "
                       "{ \"5\" : \"Gain\", \"Min\" : \"low\", \"Max\" : 1 }, "
                       "{ \"5\" : \"Gain\", \"Max\" : 1 }, "
                       "7, "
                       "{ \"6\" : \"Gain\", \"Min\" : -0.5, \"Max\" : 3, \"Tap\" : \"yes\" }, "
                       "{ \"6\" : \"Gain\", \"Min\" : 0.2, \"Max\" : 0.3 }, "
                       "{ \"127\" : \"Tap Tempo\", \"Min\" : 200, \"Max\" : 2000, \"Tap\" : true }, "
                       "{ \"8\" : \"Level\", \"Min\" : 0, \"Max\" : 1, \"Data\" : { \"a\" : 1 }, \"Tap\" : true }, "
                       // Numbers whose integer part is 0..127 count: -0.5 is CC 0, 99.9 is CC 99.
                       "{ \"-0.5\" : \"Bass\", \"Min\" : 0, \"Max\" : 1 }, "
                       "{ \"99.9\" : \"Treble\", \"Min\" : 0, \"Max\" : 1 } "
                       "] }";
    // The result is ok because the root and the CC array are valid, although most elements are
    // refused.
    ASSERT_TRUE (handler.importBindingsFromJSON (parse (json), true).isOk());

    const auto six = handler.getBinding (0, 0, gain, 6);
    ASSERT_TRUE (six.has_value());
    EXPECT_EQ (six->min, 0.0f); // clamped
    EXPECT_EQ (six->max, 1.0f);
    EXPECT_FALSE (six->tap);                            // only a boolean true counts
    EXPECT_EQ (handler.getCCBindings (6).getSize(), 1); // the second element for the target was refused

    const auto tap = handler.getBinding (0, 0, MidiBinding::tapTempo, 127);
    ASSERT_TRUE (tap.has_value());
    EXPECT_EQ (tap->min, 200.0f); // a tap binding keeps what was read
    EXPECT_EQ (tap->max, 2000.0f);
    EXPECT_TRUE (tap->tap);
    // Data may be any JSON value, an object included, and is kept as it was read.
    EXPECT_TRUE (handler.getBinding (0, 0, level, 8)->data.isObject());
    EXPECT_TRUE (handler.getBinding (0, 0, bass, 0).has_value());
    EXPECT_TRUE (handler.getBinding (0, 0, treble, 99).has_value());

    // The elements for CC 5 are each refused for a different reason, and the one for CC 44 only
    // because of the lower-case name. Refused elements must leave no binding behind.
    for (int number : { 5, 44 })
        EXPECT_FALSE (handler.hasCCBinding (static_cast<std::uint8_t> (number)));

    // Only an element above 127: accepted, and the tables end empty (the absent PC too).
    ASSERT_TRUE (
        handler
            .importPresetBindingsFromJSON (parse ("{ \"CC\" : [ { \"300\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ] }"))
            .isOk());
    EXPECT_FALSE (handler.hasCCBinding (44));
    // An import replaces the previous contents and does not add to them, so the bindings on 0, 6,
    // 8, 99 and 127 are gone.
    EXPECT_EQ (exported (handler, true), "{  }");
}

// A tap binding keeps its limits as read, in single precision: limits beyond that range are refused (they could
// not be written out again as numbers); a parameter binding's limits are clamped to 0..1 first.
TEST_F (MidiLearnHandlerTest, ImportRefusesTapLimitsBeyondSinglePrecision)
{
    const char* json = "{ \"PC\" : [ "
                       "{ \"2\" : \"Tap Tempo\", \"Min\" : 3.00000001e52, \"Max\" : 2000, \"Tap\" : true }, "
                       "{ \"3\" : \"Gain\", \"Min\" : -1e300, \"Max\" : 1e300 } "
                       "] }";
    ASSERT_TRUE (handler.importBindingsFromJSON (parse (json), true).isOk());
    // 3.00000001e52 is above the largest float, about 3.4e38, so the whole element is refused
    // although its Max of 2000 would fit.
    EXPECT_FALSE (handler.getBinding (0, 1, MidiBinding::tapTempo, 2).has_value());
    const auto three = handler.getBinding (0, 1, gain, 3);
    ASSERT_TRUE (three.has_value());
    EXPECT_EQ (three->min, 0.0f);
    EXPECT_EQ (three->max, 1.0f);
    // What is exported imports again unchanged.
    const std::string first = exported (handler, true);
    // Re-importing the export is the check that the clamped limits were stored as ordinary
    // numbers.
    ASSERT_TRUE (handler.importBindingsFromJSON (parse (first.c_str()), true).isOk());
    EXPECT_EQ (exported (handler, true), first);
}

// Covers both ways in: the constructor, which accepts a missing file silently, and the explicit
// import, which reports the failure to its caller.
TEST_F (MidiLearnHandlerTest, GlobalFileIsReadAtConstructionAndReportsFailures)
{
    const std::string path = folder.file ("bindings.rlmb");
    MidiLearnHandler missing (prototype, File (path.c_str()), "MIDI Bindings");
    auto result = missing.importGlobalBindingsFromFile (File (path.c_str()));
    EXPECT_FALSE (result.isOk());
    EXPECT_EQ (result.getMessage().toStdString(), "File does not exist: " + path);

    // Broken JSON, a wrong member type, a wrong root and an object without tables all end in the
    // same message. The more precise texts of the JSON import do not reach the user of the file
    // import.
    for (const char* bad : { "{ \"CC\" : [ ", "{ \"CC\" : 3 }", "[ ]", "{ }" })
    {
        writeFile (path, bad);
        result = missing.importGlobalBindingsFromFile (File (path.c_str()));
        EXPECT_FALSE (result.isOk()) << bad;
        EXPECT_EQ (result.getMessage().toStdString(), "The selected file doesn't contain valid MIDI bindings data")
            << bad;
    }

    // The file has to be complete before the next handler is built, since the constructor is what
    // reads it.
    writeFile (path, "{ \"CC\" : [ { \"20\" : \"Treble\", \"Min\" : 0.1, \"Max\" : 0.6, \"Data\" : null, "
                     "\"Tap\" : false } ] }");
    MidiLearnHandler reading (prototype, File (path.c_str()), "MIDI Bindings");
    const auto treble20 = reading.getBinding (1, 0, treble, 20);
    ASSERT_TRUE (treble20.has_value());
    EXPECT_FLOAT_EQ (treble20->max, 0.6f);
    EXPECT_EQ (treble20->type, global);

    // Bindings learnt with Min 0 and Max 1 survive a restart unchanged.
    reading.startLearningLoop (learnRequest (global, MidiBinding::tapTempo, 0.0f, 1.0f));
    reading.saveCurrentLearning (pc (9), true);
    // Nothing saves explicitly here. The new handler finds PC 9 because the global learn above
    // already rewrote the file.
    MidiLearnHandler restarted (prototype, File (path.c_str()), "MIDI Bindings");
    EXPECT_TRUE (restarted.getBinding (1, 1, MidiBinding::tapTempo, 9).has_value());
    EXPECT_TRUE (restarted.getBinding (1, 0, treble, 20).has_value());
    EXPECT_EQ (exported (restarted, false), exported (reading, false));
}

// The target folder does not exist and is not created, so opening the file fails on any account,
// even one with full rights.
TEST_F (MidiLearnHandlerTest, GlobalFileWriteFailuresAreReported)
{
    learn (global, gain, cc (3));
    const std::string missingFolder = folder.file ("absent/GlobalMidiBindings.rlmb");
    const auto exportResult = handler.exportGlobalBindingsToFile (File (missingFolder.c_str()));
    EXPECT_FALSE (exportResult.isOk());
    EXPECT_EQ (exportResult.getMessage().toStdString(),
               "Error writing file: " + missingFolder +
                   "\nCheck your user permission for the selected folder and the available drive space.");

    MidiLearnHandler unwritable (prototype, File (missingFolder.c_str()), "MIDI Bindings");
    // Persisting reports the path alone, while the export adds the advice about permissions and
    // space. Both texts are fixed by this test.
    const auto persistResult = unwritable.persistGlobalBindings();
    EXPECT_FALSE (persistResult.isOk());
    EXPECT_EQ (persistResult.getMessage().toStdString(), "Error writing file: " + missingFolder);

    // A handler without a global file learns and keeps its bindings in memory.
    MidiLearnHandler withoutFile (prototype, File(), "MIDI Bindings");
    withoutFile.startLearningLoop (learnRequest (global, gain));
    EXPECT_TRUE (withoutFile.saveCurrentLearning (cc (4), true));
    EXPECT_TRUE (withoutFile.hasCCBinding (4));
    EXPECT_EQ (withoutFile.persistGlobalBindings().getMessage().toStdString(), "Error writing file: ");

    const std::string exportPath = folder.file ("export.rlmb");
    ASSERT_TRUE (handler.exportGlobalBindingsToFile (File (exportPath.c_str())).isOk());
    // Export and automatic save must produce identical bytes, so that an exported file can serve
    // as a global file.
    EXPECT_EQ (readFile (exportPath), readFile (globalPath));
    EXPECT_EQ (readFile (exportPath), exported (handler, false));
}

// Compares the ways to remove a binding: the preset and global calls return the removed binding
// and announce it, and the global one also rewrites the file. A miss returns a blank binding with
// target -1 and announces nothing.
TEST_F (MidiLearnHandlerTest, RemovalsAnnounceAndRewrite)
{
    learn (preset, gain, cc (20));
    learn (global, MidiBinding::presetNext, pc (4));
    learn (global, bass, pc (4)); // takes PC 4 from the special function
    EXPECT_FALSE (has (1, 1, MidiBinding::presetNext, 4));
    listener.calls.clear();

    EXPECT_EQ (handler.removePresetBinding (gain, ccRef (21)).target, -1); // nothing there: blank
    EXPECT_EQ (handler.removePresetBinding (treble, ccRef (20)).target, -1);
    EXPECT_TRUE (listener.calls.empty());

    const MidiBinding removed = handler.removePresetBinding (gain, ccRef (20));
    EXPECT_EQ (removed.target, gain);
    EXPECT_EQ (removed.number, 20);
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].change, MidiBindingChangeType::removed);
    EXPECT_FALSE (listener.calls[0].global);

    EXPECT_EQ (handler.removeGlobalBinding (bass, pcRef (4)).target, bass);
    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_TRUE (listener.calls[1].global);
    // The emptied PC table still writes its member with an empty array, unlike the CC table, which
    // never held a binding and is left out.
    EXPECT_EQ (readFile (globalPath), "{ \"PC\" : [  ] }");

    // removeBinding announces nothing.
    learn (preset, level, cc (1));
    listener.calls.clear();
    EXPECT_TRUE (handler.removeBinding (level, ccRef (1), true).has_value());
    EXPECT_FALSE (handler.removeBinding (level, ccRef (1), true).has_value());
    // A reference without a learnt message type belongs to neither table, so it finds nothing.
    EXPECT_FALSE (handler.removeBinding (level, { MidiMessageType::notLearnt, 1 }, true).has_value());
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (MidiLearnHandlerTest, SpecialBindingsRemovedByMessage)
{
    // A file may hold specials and parameters on one message; only the specials go.
    ASSERT_TRUE (
        handler
            .importBindingsFromJSON (parse ("{ \"CC\" : [ { \"10\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }, "
                                            "{ \"10\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }, "
                                            "{ \"10\" : \"Tuner - Show/Hide\", \"Min\" : 0, \"Max\" : 1 }, "
                                            "{ \"11\" : \"Preset - Previous\", \"Min\" : 0, \"Max\" : 1 } ] }"),
                                     false)
            .isOk());
    // Imports do not apply the rule of a learn that separates specials from parameters, which is
    // how CC 10 came to hold all three. This call takes two of them away, leaves gain, leaves the
    // special on CC 11 and rewrites the file.
    handler.removeSpecialParameterBindingsByMessageReference (ccRef (10));
    EXPECT_FALSE (has (1, 0, MidiBinding::presetNext, 10));
    EXPECT_FALSE (has (1, 0, MidiBinding::tunerShowHide, 10));
    EXPECT_TRUE (has (1, 0, gain, 10));
    EXPECT_TRUE (has (1, 0, MidiBinding::presetPrevious, 11));
    EXPECT_EQ (readFile (globalPath).find ("Preset - Next"), std::string::npos);
}

// The edits name a target but no message, so with gain on both CC 20 and PC 3 one of them has to
// be picked. Each successful edit is announced with its own change type and the updated binding.
TEST_F (MidiLearnHandlerTest, MinAndMaxEditsChangeTheFirstBindingOfTheTarget)
{
    learn (preset, gain, cc (20));
    learn (preset, gain, pc (3));
    listener.calls.clear();

    handler.setPresetBindingMinValue (gain, 0.3f);
    handler.setPresetBindingMaxValue (gain, 0.6f);
    EXPECT_EQ (handler.getBinding (0, 0, gain, 20)->min, 0.3f); // the CC table is searched first
    EXPECT_EQ (handler.getBinding (0, 0, gain, 20)->max, 0.6f);
    EXPECT_EQ (handler.getBinding (0, 1, gain, 3)->min, 0.0f);
    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (listener.calls[0].change, MidiBindingChangeType::minChanged);
    EXPECT_EQ (listener.calls[1].change, MidiBindingChangeType::maxChanged);
    EXPECT_EQ (listener.calls[1].binding.max, 0.6f);

    handler.setPresetBindingMinValue (treble, 0.3f); // no binding: nothing
    EXPECT_EQ (listener.calls.size(), 2u);

    learn (global, level, pc (8));
    handler.setGlobalBindingMaxValue (level, 0.5f);
    handler.setGlobalBindingMinValue (level, 0.25f);
    // Both edits must have reached the file. The limits 0.25 and 0.5 are exact in six decimals, so
    // a plain text search is enough.
    EXPECT_NE (readFile (globalPath).find ("\"Min\" : 0.250000, \"Max\" : 0.500000"), std::string::npos);
}

// Preset bindings are stored in a program's metadata under the name given to the handler's
// constructor. Copying marks the program as modified, and importing that value later restores the
// bindings.
TEST_F (MidiLearnHandlerTest, PresetBindingsTravelWithThePrograms)
{
    learn (preset, treble, cc (12));
    Vantor::Program program (prototype);
    ASSERT_TRUE (handler.copyPresetBindingsIntoProgram (program));
    EXPECT_TRUE (program.isModified());
    EXPECT_EQ (Vantor::JSONSerializer::serialize (program.getMetadataValue ("MIDI Bindings")).toStdString(),
               exported (handler, true));

    Vantor::Program without ("Other", 4, Vantor::String());
    // False means that nothing was written, so the program must not look modified either.
    EXPECT_FALSE (handler.copyPresetBindingsIntoProgram (without));
    EXPECT_FALSE (without.isModified());

    // Clearing first proves that the binding found below comes from the metadata and is not a
    // leftover in the handler.
    handler.clearPresetBindings();
    EXPECT_FALSE (handler.hasCCBinding (12));
    ASSERT_TRUE (handler.importPresetBindingsFromJSON (program.getMetadataValue ("MIDI Bindings")).isOk());
    EXPECT_TRUE (has (0, 0, treble, 12));
}

// With a WorkQueue attached, saveCurrentLearning only ends the learn and queues the commit. The
// tables, the file and the listener change when the queue runs.
TEST_F (MidiLearnHandlerTest, CommitIsHandedToTheMessageThread)
{
    WorkQueue messageThread (handler);

    handler.startLearningLoop (learnRequest (global, gain));
    EXPECT_TRUE (handler.saveCurrentLearning (cc (20), true));
    // Learning ended at once; the tables and the file change only on the message thread.
    EXPECT_FALSE (handler.isLearning());
    EXPECT_FALSE (handler.saveCurrentLearning (cc (21), true)); // later messages are not learnt
    EXPECT_FALSE (handler.hasCCBinding (20));
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (messageThread.run(), 1);
    EXPECT_TRUE (has (1, 0, gain, 20));
    EXPECT_EQ (listener.calls.size(), 1u);
    EXPECT_NE (readFile (globalPath).find ("\"20\" : \"Gain\""), std::string::npos);

    // A learn restarted before the commit arrives is not fed the older message.
    handler.startLearningLoop (learnRequest (preset, bass));
    EXPECT_TRUE (handler.saveCurrentLearning (cc (30), true));
    // The queued commit belongs to the learn of bass. It still runs, which is why the queue
    // reports 1, but its generation is out of date, so it is dropped and the learn of treble stays
    // open.
    handler.startLearningLoop (learnRequest (preset, treble));
    EXPECT_EQ (messageThread.run(), 1);
    EXPECT_FALSE (has (0, 0, bass, 30));
    EXPECT_FALSE (has (0, 0, treble, 30));
    EXPECT_TRUE (handler.isLearning());

    // A commit taken by another handler (one that replaced this one, say) never lands on this
    // one's learn: generations are never reused in the process.
    std::vector<WorkQueue::Entry> foreign;
    {
        MidiLearnHandler other (prototype, File (folder.file ("other.rlmb").c_str()), "MIDI Bindings");
        WorkQueue otherQueue (other);
        // This handler has started three learns so far: gain, bass and treble. With a counter per
        // handler, the third learn of the other one would carry the same generation and its commit
        // would be accepted.
        for (int learn = 0; learn < 3; ++learn) // as many learns as this handler has started
            other.startLearningLoop (learnRequest (preset, gain));
        EXPECT_TRUE (other.saveCurrentLearning (cc (1), true));
        // The entry is taken out without being run, and it outlives the handler that made it.
        foreign = otherQueue.take();
    }
    ASSERT_EQ (foreign.size(), 1u);
    ASSERT_TRUE (handler.isLearning());
    handler.commitLearning (foreign[0].message, foreign[0].generation);
    // Treble is the target of the open learn and gain that of the foreign one. Neither may end up
    // on CC 1.
    EXPECT_FALSE (has (0, 0, treble, 1));
    EXPECT_FALSE (has (0, 0, gain, 1));
    EXPECT_TRUE (handler.isLearning());
}

// Uses the broadcaster alone, without a handler. Attaching a listener twice registers it once, so
// it hears each change once, and detaching one that is no longer attached does nothing.
TEST (MidiBindingChangeBroadcaster, ListenersInAttachOrderWithoutDuplicates)
{
    struct Broadcaster : Vantor::MidiBindingChangeBroadcaster
    {
        using MidiBindingChangeBroadcaster::announceBindingChange;
    } broadcaster;

    RecordingListener first, second;
    broadcaster.attachListener (&first);
    broadcaster.attachListener (&second);
    broadcaster.attachListener (&first);
    EXPECT_EQ (broadcaster.getNumListeners(), 2);

    const MidiBinding globalBinding (global, 1, MidiMessageType::controllerChange, 2, 0.0f, 1.0f, Variant(), false);
    broadcaster.announceBindingChange (globalBinding, MidiBindingChangeType::removed);
    ASSERT_EQ (first.calls.size(), 1u);
    EXPECT_TRUE (first.calls[0].global);
    EXPECT_EQ (second.calls.size(), 1u);

    broadcaster.detachListener (&first);
    broadcaster.detachListener (&first);
    // A blank binding is of the preset kind, so the listener's global flag is false for this call.
    broadcaster.announceBindingChange (MidiBinding(), MidiBindingChangeType::added);
    EXPECT_EQ (first.calls.size(), 1u);
    ASSERT_EQ (second.calls.size(), 2u);
    EXPECT_FALSE (second.calls[1].global);
}

// The audio thread must not wait for the allocator, so every lookup it makes has to work without
// heap memory. The learns come before the scope starts because they may allocate.
TEST_F (MidiLearnHandlerTest, LookupsOfTheAudioThreadDoNotAllocate)
{
    learn (preset, gain, cc (20), 0.2f, 0.8f);
    learn (global, bass, cc (20));
    learn (global, treble, cc (21));
    learn (global, level, pc (2));

    float sink = 0.0f;
    tessivar::test::AllocationScope scope;
    for (int n = 0; n < 128; ++n)
    {
        // The Reader is built anew for each number, so its construction is counted as well as the
        // lookups.
        MidiLearnHandler::Reader reader (handler);
        const auto number = static_cast<std::uint8_t> (n);
        if (reader.hasCCBinding (number))
            for (const MidiBinding& binding : reader.getCCBindings (number))
                sink += binding.mapControllerValue (0.5f);
        if (reader.hasPCBinding (number))
            for (const MidiBinding& binding : reader.getPCBindings (number))
                sink += binding.toggleValue (0.5f);
        sink += static_cast<float> (reader.getCCBindings (number).getSize());
    }
    EXPECT_EQ (scope.count(), 0u);
    // CC 20 gives 0.2 + 0.6 * 0.5 = 0.5 with its global binding hidden, CC 21 gives 0.5 and PC 2
    // toggles to 1. The last two ones are the set sizes of CC 20 and CC 21. The sum also proves
    // that the loop really visited the bindings.
    EXPECT_FLOAT_EQ (sink, 0.5f + 0.5f + 1.0f + 1.0f + 1.0f);
}

} // namespace MidiLearnHandlerTestFile
