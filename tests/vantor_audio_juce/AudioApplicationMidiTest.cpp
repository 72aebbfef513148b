/*
 * Feeds MIDI messages to an application and checks how they become learnt bindings, parameter
 * values, program switches and tap rates. Bindings come either from a learn or from JSON text
 * handed to bind(). Handling a message changes a parameter at once, while storing a learnt
 * binding, switching programs and copying values into the current program wait for the message
 * thread. Tests therefore call settle() before checking those, and some check beforehand that
 * nothing has happened yet. Each test has its own folder, global binding file and application.
 */
#include "TestApplications.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationMidiTestFile
{

using namespace bridge_test;
using Vantor::MidiBinding;
using Vantor::MidiLearnHandler;

namespace
{
// JUCE counts MIDI channels from 1 to 16, while numbers and values run from 0 to 127.
juce::MidiMessage cc (int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

juce::MidiMessage pc (int channel, int number)
{
    return juce::MidiMessage::programChange (channel, number);
}

// A file that cannot be opened gives an empty string, so a search in the result fails instead of
// throwing.
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct AudioApplicationMidi : JuceTest
{
    // Keep these three members in this order: the path is made from the folder, and the
    // application is built from the path. Destruction runs the other way round.
    tessivar::test::TemporaryFolder folder;
    std::string globalFile = folder.file ("GlobalMidiBindings.rlmb");
    MidiApplication application{ globalFile };

    // Dereferences without a check, so it may be used only while the application has a handler.
    MidiLearnHandler& handler() { return *application.getMidiLearnHandler(); }
};

/** A bank of programs with these names, the given one current. */
std::vector<ProgramBank> bankOf (std::initializer_list<const char*> names, int current)
{
    ProgramBank bank ("Live", makePrototype(), &testDescriptor());
    // Removed so that the index in current counts just the given names.
    bank.removeDefaultProgram();
    // Gives each program a level of its own: three names get 0.1, 0.2 and 0.3.
    float level = 0.1f;
    for (const char* name : names)
    {
        bank.addProgram (makeProgram (name, level), false);
        level += 0.1f;
    }
    bank.setDefaultProgramIndex (current);
    // The second bank shows that stepping stays within the current one: from a lone "Solo", Next
    // must not end up at "Crunch".
    return { bank, makeBank ("Factory", { { "Crunch", 0.4f } }) };
}
} // namespace

TEST_F (AudioApplicationMidi, LearnsAControllerOnAnyChannelAndMapsItsRange)
{
    MidiLearnRequest request;
    // Type 0 keeps the binding in the current program's metadata; type 1, used in the next test,
    // writes it to the global file.
    request.type = 0;
    request.data.target = inputLevel;
    request.data.min = 0.2f;
    request.data.max = 0.8f;
    application.onMidiLearn (request);
    EXPECT_TRUE (handler().isLearning());

    // A note does not end the learn; the controller does, and the rest of the block is neither
    // learnt nor acted on while the commit travels to the message thread.
    const float before = application.hostValue (inputLevel);
    application.process ({ juce::MidiMessage::noteOn (1, 60, 0.5f), cc (1, 20, 10), cc (1, 20, 127), cc (1, 21, 3) });
    EXPECT_FALSE (handler().isLearning());
    // The learn is over, but the binding does not exist until the message thread has run.
    EXPECT_FALSE (handler().hasCCBinding (20));
    EXPECT_EQ (application.hostValue (inputLevel), before);

    settle (application);
    ASSERT_TRUE (handler().hasCCBinding (20));
    EXPECT_FALSE (handler().hasCCBinding (21));
    // Controller 20 came twice in the learning block and must still be bound once.
    EXPECT_EQ (handler().getCCBindings (20).getSize(), 1);
    // The preset binding landed in the current program's metadata at once.
    EXPECT_TRUE (application.current().getMetadataValue ("MIDI Bindings").isObject());

    // Learnt on channel 1 and sent on channel 5, because a binding ignores the channel. The value
    // is 0.2 + 0.6 * 64 / 127, about 0.502, and it must agree in the host parameter, the stored
    // value and the current program.
    application.process ({ cc (5, 20, 64) });
    EXPECT_FLOAT_EQ (application.hostValue (inputLevel), 0.2f + 0.6f * 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.2f + 0.6f * 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.2f + 0.6f * 64.0f / 127.0f);

    // Inverted: min 0.8, max 0.2.
    application.bind ("{ \"CC\" : [ { \"20\" : \"Input Level\", \"Min\" : 0.8, \"Max\" : 0.2 } ] }", true);
    application.process ({ cc (16, 20, 64) });
    // With Min above Max the span is -0.6, so 64 gives about 0.498 and a higher controller value
    // lowers the parameter.
    EXPECT_FLOAT_EQ (application.hostValue (inputLevel), 0.8f - 0.6f * 64.0f / 127.0f);
    application.process ({ cc (16, 20, 127) });
    EXPECT_FLOAT_EQ (application.hostValue (inputLevel), 0.2f);
}

TEST_F (AudioApplicationMidi, LearnsAProgramChangeGloballyAndToggles)
{
    MidiLearnRequest request;
    request.type = 1;
    request.data.target = tone;
    application.onMidiLearn (request);
    application.process ({ pc (3, 5) });
    settle (application);
    EXPECT_TRUE (handler().getBinding (1, 1, tone, 5).has_value());
    // The global file was written on the message thread.
    EXPECT_NE (readFile (globalFile).find ("\"5\" : \"Tone\""), std::string::npos);

    // Starts between the two ends, so that the toggle's first step is visible. A program change
    // carries no value to scale: the first one takes 0.4 to 1, the second takes 1 to 0.
    application.hostParameter (tone).setValueNotifyingHost (0.4f);
    application.process ({ pc (1, 5) });
    EXPECT_EQ (application.hostValue (tone), 1.0f);
    application.process ({ pc (1, 5) });
    EXPECT_EQ (application.hostValue (tone), 0.0f);

    // A binding that names no host parameter changes nothing.
    application.bind ("{ \"PC\" : [ { \"6\" : \"Tone\", \"Min\" : 0, \"Max\" : 1 } ] }", false);
    // Program change 6 is the one bound here. Program change 7 misses by number and controller 6
    // by message type, so the parameter stays at 0.
    application.process ({ pc (1, 7), cc (1, 6, 100) });
    EXPECT_EQ (application.hostValue (tone), 0.0f);
}

TEST_F (AudioApplicationMidi, LearnRequestsAndCancel)
{
    MidiLearnRequest request;
    // A type other than 0 or 1 has to be ignored without starting a learn.
    request.type = 2;
    application.onMidiLearn (request);
    EXPECT_FALSE (handler().isLearning());

    application.enableMidiLearn (0, inputLevel, 0.0f, 1.0f, Variant(), false, std::nullopt);
    EXPECT_TRUE (handler().isLearning());
    application.disableMidiLearn();
    EXPECT_FALSE (handler().isLearning());
    // Sent after the cancel, to show that a controller arriving late is not learnt.
    application.process ({ cc (1, 9, 1) });
    settle (application);
    EXPECT_FALSE (handler().hasCCBinding (9));

    // Learning a row again replaces its old message.
    application.enableMidiLearn (0, inputLevel, 0.0f, 1.0f, Variant(), false, std::nullopt);
    application.process ({ cc (1, 9, 1) });
    settle (application);
    // The last argument names the row's old message, controller 9. It is dropped when the new one
    // is stored; otherwise both controllers would move the parameter.
    application.enableMidiLearn (0, inputLevel, 0.0f, 1.0f, Variant(), false,
                                 Vantor::MidiMessageReference{ Vantor::MidiMessageType::controllerChange, 9 });
    application.process ({ cc (1, 10, 1) });
    settle (application);
    EXPECT_FALSE (handler().hasCCBinding (9));
    EXPECT_TRUE (handler().hasCCBinding (10));

    // A tap-tempo learn is a tap binding whatever the request says.
    application.enableMidiLearn (1, MidiBinding::tapTempo, 200.0f, 2000.0f, Variant(), false, std::nullopt);
    application.process ({ pc (1, 100) });
    settle (application);
    // Stops the test if there is no binding, since the next line dereferences the optional.
    ASSERT_TRUE (handler().getBinding (1, 1, MidiBinding::tapTempo, 100).has_value());
    EXPECT_TRUE (handler().getBinding (1, 1, MidiBinding::tapTempo, 100)->tap);
}

TEST_F (AudioApplicationMidi, PresetBindingsFollowTheProgram)
{
    application.enableMidiLearn (0, inputLevel, 0.0f, 1.0f, Variant(), false, std::nullopt);
    application.process ({ cc (1, 40, 1) });
    settle (application);
    ASSERT_TRUE (handler().hasCCBinding (40));

    // Lead's "MIDI Bindings" is null: its bindings are none; back on the first program they return.
    application.setCurrentProgram (1, false);
    // Checked without settle(): the program's bindings are swapped during setCurrentProgram()
    // itself.
    EXPECT_FALSE (handler().hasCCBinding (40));
    application.setCurrentProgram (0, false);
    EXPECT_TRUE (handler().hasCCBinding (40));
}

TEST_F (AudioApplicationMidi, SpecialActionsRunOnTheMessageThread)
{
    application.bind ("{ \"CC\" : [ { \"20\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }, "
                      "{ \"21\" : \"Preset - Previous\", \"Min\" : 0, \"Max\" : 1 } ] }",
                      false);
    ASSERT_EQ (application.currentProgramName().toStdString(), "User Preset 1");
    // Modifies the program on purpose, so that the revert on leaving it can be seen.
    application.hostParameter (inputLevel).setValueNotifyingHost (0.9f);
    EXPECT_TRUE (application.current().isModified());

    application.process ({ cc (1, 20, 127) });
    EXPECT_EQ (application.currentProgramName().toStdString(), "User Preset 1"); // not yet
    settle (application);
    EXPECT_EQ (application.currentProgramName().toStdString(), "Lead");
    // 0.2 is the level stored in "Lead", not the 0.9 set on the program before it.
    EXPECT_FLOAT_EQ (application.hostValue (inputLevel), 0.2f);
    // The program left behind was reverted to its stored values.
    const Program& first = application.getProgramBanks().getDefaultProgramBank().getProgram (0);
    EXPECT_FLOAT_EQ (first.getParameterValue (inputLevel), 0.1f);
    EXPECT_FALSE (first.isModified());

    // Value 0 triggers the action as well, and each message counts as a step. From "Lead" the
    // first goes back to "User Preset 1", the second wraps to the last program.
    application.process ({ cc (1, 21, 0), cc (1, 21, 0) });
    settle (application);
    EXPECT_EQ (application.currentProgramName().toStdString(), "Clean"); // wrapped around

    // The posted call carries copies: the tables may be replaced before it runs.
    application.process ({ cc (1, 20, 1) });
    // Replaces the table while the step is still pending. The step must run all the same and wrap
    // from "Clean" to "User Preset 1".
    application.bind ("{ \"PC\" : [ { \"1\" : \"Tone\", \"Min\" : 0, \"Max\" : 1 } ] }", false);
    EXPECT_FALSE (handler().hasCCBinding (20));
    settle (application);
    EXPECT_EQ (application.currentProgramName().toStdString(), "User Preset 1");
}

TEST_F (AudioApplicationMidi, NextAndPreviousStepOverDefaultPrograms)
{
    // Each row gives the bank, the index of the current program and the names expected after one
    // step either way. In the first row the current program is "B": Next wraps to "Default", skips
    // it and lands on "A", while Previous reaches "A" directly. The second row shows that the
    // skipped name is matched without regard to case.
    const struct
    {
        // The list refers to an array that lives as long as the table itself, so loop over the
        // rows by reference and do not let a copy outlive the table.
        std::initializer_list<const char*> names;
        int current;
        const char* next;
        const char* previous;
    } cases[] = {
        { { "Default", "A", "B" }, 2, "A", "A" },
        { { "A", "default", "B" }, 0, "B", "B" },
        { { "A", "B", "C" }, 0, "B", "C" },
        { { "Solo" }, 0, "Solo", "Solo" },
        { { "Default" }, 0, "Default", "Default" },
        // Every other program is "Default": nothing to go to, and the search ends.
        { { "Default", "Default", "Default" }, 1, "Default", "Default" },
        { { "A", "Default", "Default" }, 0, "A", "A" },
    };
    for (const auto& c : cases)
    {
        for (const bool next : { true, false })
        {
            // A new application for each direction, because a step changes the current program and
            // the next check needs the row's starting point.
            MidiApplication app (folder.file ("cases.rlmb"), bankOf (c.names, c.current));
            app.bind ("{ \"CC\" : [ { \"1\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }, "
                      "{ \"2\" : \"Preset - Previous\", \"Min\" : 0, \"Max\" : 1 } ] }",
                      false);
            app.process ({ cc (1, next ? 1 : 2, 127) });
            settle (app);
            EXPECT_EQ (app.currentProgramName().toStdString(), next ? c.next : c.previous)
                << *c.names.begin() << " " << c.current << (next ? " next" : " previous");
        }
    }

    // An empty bank: nothing happens.
    ProgramBank empty ("Empty", makePrototype(), &testDescriptor());
    // Leaves a bank of size 0, where a wrap-around has no index to land on.
    empty.removeDefaultProgram();
    MidiApplication app (folder.file ("empty.rlmb"), { empty });
    app.bind ("{ \"CC\" : [ { \"1\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 } ] }", false);
    app.process ({ cc (1, 1, 127) });
    settle (app);
    EXPECT_EQ (app.getProgramBanks().getDefaultProgramBank().size(), 0);
}

TEST_F (AudioApplicationMidi, UserSelectedPresetSwitchesBankAndProgram)
{
    // Number 1 is a valid target written in another case, and 2 uses the word "Default" for both
    // bank and preset. The other three are unusable: 3 names an unknown bank, 4 has a number as
    // its preset, and 5 has text where an object belongs.
    application.bind ("{ \"PC\" : [ "
                      "{ \"1\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, "
                      "\"Data\" : { \"Bank\" : \"factory\", \"Preset\" : \"CRUNCH\" } }, "
                      "{ \"2\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, "
                      "\"Data\" : { \"Bank\" : \"Default\", \"Preset\" : \"default\" } }, "
                      "{ \"3\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, "
                      "\"Data\" : { \"Bank\" : \"Nowhere\", \"Preset\" : \"Crunch\" } }, "
                      "{ \"4\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, "
                      "\"Data\" : { \"Bank\" : \"Factory\", \"Preset\" : 3 } }, "
                      "{ \"5\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, \"Data\" : \"Factory\" } "
                      "] }",
                      false);
    // Starts away from the first program, so that the "Default" target below can be told from a
    // return to the program last used in that bank.
    application.setCurrentProgram (2, false);
    // Drops the entry for the switch just made, so that the count below covers the MIDI message
    // alone.
    application.log.clear();

    application.process ({ pc (1, 1) });
    settle (application);
    EXPECT_EQ (application.currentBankName().toStdString(), "Factory");
    EXPECT_EQ (application.currentProgramName().toStdString(), "Crunch");
    EXPECT_FLOAT_EQ (application.hostValue (inputLevel), 0.4f);
    // Changing bank and program together must be announced once, not once for each.
    EXPECT_EQ (application.logged ("program change").size(), 1u);

    // A target that cannot be resolved leaves both the program and its values as they were.
    for (int number : { 3, 4, 5 })
    {
        application.process ({ pc (1, number) });
        settle (application);
        EXPECT_EQ (application.currentProgramName().toStdString(), "Crunch") << number;
    }

    application.process ({ pc (1, 2) });
    settle (application);
    // "Default" stands for the default bank and its default program, whatever their real names
    // are.
    EXPECT_EQ (application.currentBankName().toStdString(), "User Presets 1");
    EXPECT_EQ (application.currentProgramName().toStdString(), "User Preset 1");
}

TEST_F (AudioApplicationMidi, TapsSetTheParameterFromTheTapInterval)
{
    // For a tap binding, Min and Max are interval bounds in milliseconds, not parameter values.
    application.bind ("{ \"CC\" : [ { \"30\" : \"Tone\", \"Min\" : 200, \"Max\" : 2000, \"Tap\" : true }, "
                      "{ \"31\" : \"Input Level\", \"Min\" : 0, \"Max\" : 1, \"Tap\" : true } ] }",
                      true);
    application.hostParameter (tone).setValueNotifyingHost (0.9f);
    // The audio thread takes each tap's time inside process(): bracket every call, so the check holds
    // however late a loaded machine wakes the test from its sleep.
    using Clock = std::chrono::steady_clock;
    Clock::time_point before[3], after[3];
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
        before[i] = Clock::now();
        application.process ({ cc (1, 30, 127) });
        after[i] = Clock::now();
        // Lets pending messages run, so that a change made too early would show up in the check
        // below.
        pumpMessages (1);
        if (i < 2)
        {
            // Two taps give a single interval, which is not yet enough to set the parameter.
            EXPECT_FLOAT_EQ (application.hostValue (tone), 0.9f) << "no rate before the third tap";
        }
    }
    settle (application);
    // The rate is the mean of the two intervals, (t2 - t0) / 2, mapped onto 200..2000 ms.
    const auto millis = [] (Clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); };
    // The tightest span the first and last tap can have, from the end of the first call to the
    // start of the last; the next line takes the widest. Each is halved because three taps enclose
    // two intervals.
    const double shortest = millis (before[2] - after[0]) / 2.0;
    const double longest = millis (after[2] - before[0]) / 2.0;
    // An interval of 500 ms gives (500 - 200) / 1800, about 0.167. Both bounds allow 1 ms of
    // slack.
    EXPECT_GE (application.hostValue (tone), (shortest - 1.0 - 200.0) / 1800.0);
    EXPECT_LE (application.hostValue (tone), (longest + 1.0 - 200.0) / 1800.0);

    // A tap binding kept at the learn's defaults, Min 0 and Max 1: no span, no division by zero.
    application.process ({ cc (1, 31, 127) });
    settle (application);
    EXPECT_EQ (application.hostValue (inputLevel), 1.0f);
}

TEST_F (AudioApplicationMidi, ControllerToParameterPathDoesNotAllocate)
{
    // Controller 20 drives two parameters, the second one inverted, so the path with several
    // targets for one message is measured too.
    application.bind ("{ \"CC\" : [ { \"20\" : \"Input Level\", \"Min\" : 0.1, \"Max\" : 0.9 }, "
                      "{ \"20\" : \"Tone\", \"Min\" : 1, \"Max\" : 0 }, "
                      "{ \"21\" : \"Morph\", \"Min\" : 0, \"Max\" : 1 } ], "
                      "\"PC\" : [ { \"7\" : \"Tone\", \"Min\" : 0, \"Max\" : 1 } ] }",
                      false);
    // Goes into the other binding table, so it adds to the bindings above and does not replace
    // them.
    application.bind ("{ \"CC\" : [ { \"22\" : \"Voicing\", \"Min\" : 0, \"Max\" : 1 } ] }", true);

    // Built before the thread starts, so that creating the messages is not counted. Controller 23,
    // program change 8 and the note have no binding and exercise the path that finds nothing.
    const juce::MidiMessage messages[] = { cc (1, 20, 0), cc (2, 20, 64), cc (3, 21, 127),
                                           cc (4, 22, 5), cc (1, 23, 1),  pc (1, 7),
                                           pc (1, 8),     cc (1, 20, 99), juce::MidiMessage::noteOn (1, 60, 0.5f) };
    // Starts at 1, so that a zero can only come from the scope in the thread.
    std::size_t allocations = 1;
    std::thread audio (
        [&]
        {
            tessivar::test::AllocationScope scope;
            for (int round = 0; round < 100; ++round)
                for (const juce::MidiMessage& message : messages)
                    application.onMidiMessage (message);
            allocations = scope.count();
        });
    audio.join();
    EXPECT_EQ (allocations, 0u);
    // Six of the nine messages are bound: three on controller 20, then controllers 21 and 22 and
    // program change 7. A hundred rounds make at least 600 changes, and more if both targets of
    // controller 20 count.
    EXPECT_GE (application.parameterChanges.load(), 100 * 6);
    // The last message on controller 20 has value 99, which gives 0.1 + 0.8 * 99 / 127, about
    // 0.724. The stored value is already right before settle().
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.1f + 0.8f * 99.0f / 127.0f);
    settle (application); // the mirror reaches the program
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.1f + 0.8f * 99.0f / 127.0f);
}

} // namespace AudioApplicationMidiTestFile
