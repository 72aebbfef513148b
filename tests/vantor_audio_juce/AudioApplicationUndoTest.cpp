/*
 * Checks which changes the application records for undo, and what undo and redo then do to the
 * program, the host parameters and the history. The tests change a live application through host
 * gestures or metadata setters and read the recorded actions back from its undo handler. A gesture
 * gives one action, with the value at its start as the old value and the value at its end as the
 * new one; a metadata action comes from a setter call that was accepted. A cursor marks the last
 * action in effect, undo and redo move it, and loading another program empties the history.
 */
#include "TestApplications.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationUndoTestFile
{

using namespace bridge_test;
using Action = Vantor::AbstractUndoRedoHandler::Action;

namespace
{
struct AudioApplicationUndo : JuceTest
{
    TestApplication application;
    // Bound to a part of the application, so it must be declared after it: members are initialised
    // in the order of their declaration.
    Vantor::juce_ext::AudioApplication::UndoRedoHandler& undo = application.getUndoRedoHandler();

    /** A completed gesture on a host parameter that moves it to a value. */
    void turn (int index, float value)
    {
        // The start has to come before the value is set, because the old value is taken at that
        // moment; set first, the action would hold the new value twice.
        juce::AudioProcessorParameter& parameter = application.hostParameter (index);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    }

    // Reads the host's side of the value; tests compare it with the current program's where both
    // must agree.
    float hostValue (int index) { return application.hostParameter (index).getValue(); }
};
} // namespace

TEST_F (AudioApplicationUndo, EachCompletedGestureIsOneAction)
{
    turn (inputLevel, 0.3f);
    turn (morph, 0.6f);
    turn (inputLevel, 0.7f);
    ASSERT_EQ (undo.getNumActions(), 3);
    // The old value is the 0.3 left by the first gesture, not the 0.1 the program started with.
    const Action& last = undo.getAction (2);
    EXPECT_EQ (last.getType().stringValue(), String ("Parameter"));
    EXPECT_EQ (last.getParameterIdentifier().intValue(), inputLevel);
    EXPECT_FLOAT_EQ (last.getParameterOldValue().numericValue<float>(), 0.3f);
    EXPECT_FLOAT_EQ (last.getParameterNewValue().numericValue<float>(), 0.7f);

    undo.undo();
    EXPECT_FLOAT_EQ (hostValue (inputLevel), 0.3f);
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.3f);
    undo.undo();
    // 0.25 is the Morph value from before its gesture; the undo of the second action leaves Input
    // Level alone.
    EXPECT_FLOAT_EQ (hostValue (morph), 0.25f);
    undo.redo();
    EXPECT_FLOAT_EQ (hostValue (morph), 0.6f);
    // Undo and redo record nothing themselves.
    EXPECT_EQ (undo.getNumActions(), 3);
    // The cursor is the index of the last action in effect: 2 after three gestures, 0 after two
    // undos and 1 after the redo.
    EXPECT_EQ (undo.getCursor(), 1);

    // A new gesture after undos drops the undone action.
    turn (tone, 0.9f);
    // Two actions were in effect and the third was undone, so the new one takes its place at index
    // 2 and the count stays at three.
    EXPECT_EQ (undo.getNumActions(), 3);
    EXPECT_EQ (undo.getAction (2).getParameterIdentifier().intValue(), tone);
    EXPECT_FALSE (undo.canRedo());
}

TEST_F (AudioApplicationUndo, AGestureWithoutMovementStillRecordsOneAction)
{
    juce::AudioProcessorParameter& level = application.hostParameter (inputLevel);
    level.beginChangeGesture();
    level.endChangeGesture();
    ASSERT_EQ (undo.getNumActions(), 1);
    EXPECT_FLOAT_EQ (undo.getAction (0).getParameterOldValue().numericValue<float>(), 0.1f);
    EXPECT_FLOAT_EQ (undo.getAction (0).getParameterNewValue().numericValue<float>(), 0.1f);

    // Cleared so that the log compared below holds just what the undo writes.
    application.log.clear();
    undo.undo();
    EXPECT_EQ (application.log, std::vector<std::string>{ "param 0 0.100" }); // the same value again
}

TEST_F (AudioApplicationUndo, TwoStartsOnOneIndexKeepTheSecondStartsValue)
{
    // Calls the listener method directly, since JUCE's own beginChangeGesture asserts in debug
    // builds when a gesture is already open.
    application.parameterGestureChanged (inputLevel, true);
    application.hostParameter (inputLevel).setValueNotifyingHost (0.4f);
    application.parameterGestureChanged (inputLevel, true);
    application.hostParameter (inputLevel).setValueNotifyingHost (0.8f);
    application.parameterGestureChanged (inputLevel, false);

    ASSERT_EQ (undo.getNumActions(), 1);
    // The level goes from 0.1 to 0.4 to 0.8. The second start replaces the remembered 0.1 with
    // 0.4, and the single end closes both starts with one action.
    EXPECT_FLOAT_EQ (undo.getAction (0).getParameterOldValue().numericValue<float>(), 0.4f);
    EXPECT_FLOAT_EQ (undo.getAction (0).getParameterNewValue().numericValue<float>(), 0.8f);

    // An end without a start records nothing.
    application.parameterGestureChanged (morph, false);
    // The end above used up the remembered start, so this index is back to having none, just like
    // Morph, which never had one.
    application.parameterGestureChanged (inputLevel, false);
    EXPECT_EQ (undo.getNumActions(), 1);
}

TEST_F (AudioApplicationUndo, ChangesWithoutGestureAreNotRecorded)
{
    application.hostParameter (inputLevel).setValueNotifyingHost (0.9f); // a MIDI-driven change
    application.setSessionMetadataValue ("Active View", Variant ("Tuner"));
    application.setNonPersistentMetadataValue ("Anything", Variant (1));
    application.setCurrentProgram (1, true);
    application.reloadCurrentProgram();
    // The program switch and the reload set parameter values as well, but outside a gesture, so
    // they leave no action either.
    EXPECT_EQ (undo.getNumActions(), 0);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (AudioApplicationUndo, MetadataChangesAreRecordedOnlyWhenAccepted)
{
    EXPECT_TRUE (application.setMetadataValue ("Preset BPM", Variant (100.0)).isOk());
    EXPECT_TRUE (application.setMetadataValue ("Preset BPM", Variant (100.0)).isOk()); // unchanged, still one action

    application.refusedMetadata = "Preset Info";
    // Leaves the log empty, so that a "metadata changed" line could come only from the refused
    // call.
    application.log.clear();
    const Result refused = application.setMetadataValue ("Preset Info", Variant ("x"));
    EXPECT_FALSE (refused.isOk());
    EXPECT_EQ (refused.getMessage(), String ("refused Preset Info")); // the hook's result, unchanged
    EXPECT_EQ (application.getMetadataValue ("Preset Info").stringValue(), String ("none"));
    EXPECT_TRUE (application.logged ("metadata changed").empty());

    // A name the program does not hold reads as null and cannot be set.
    EXPECT_TRUE (application.getMetadataValue ("Unknown").isNull());
    EXPECT_FALSE (application.setMetadataValue ("Unknown", Variant (1)).isOk());
    // The failed call must not create the entry as a side effect.
    EXPECT_FALSE (application.current().containsMetadata ("Unknown"));

    // Two accepted calls give two actions; the refused name and the unknown one add none.
    ASSERT_EQ (undo.getNumActions(), 2);
    const Action& first = undo.getAction (0);
    EXPECT_EQ (first.getType().stringValue(), String ("Metadata"));
    EXPECT_EQ (first.getParameterIdentifier().stringValue(), String ("Preset BPM"));
    EXPECT_EQ (first.getParameterOldValue().doubleValue(), 120.0);
    EXPECT_EQ (first.getParameterNewValue().doubleValue(), 100.0);

    // The first undo takes back the change from 100 to 100 and the second the one from 120 to 100,
    // so it takes both to see 120 again.
    undo.undo();
    undo.undo();
    EXPECT_EQ (application.getMetadataValue ("Preset BPM").doubleValue(), 120.0);
    undo.redo();
    EXPECT_EQ (application.getMetadataValue ("Preset BPM").doubleValue(), 100.0);
    EXPECT_EQ (undo.getNumActions(), 2);
}

TEST_F (AudioApplicationUndo, UndoMovesTheCursorEvenWhenTheHookRefuses)
{
    application.setMetadataValue ("Preset Info", Variant ("first"));
    // Set after the first change was accepted, so that there is an action to undo and the refusal
    // meets the undo itself.
    application.refusedMetadata = "Preset Info";
    undo.undo();
    EXPECT_EQ (application.getMetadataValue ("Preset Info").stringValue(), String ("first"));
    // A cursor of -1 means that no action is in effect. The refused undo still counts as done, so
    // the program keeps "first" while the history offers a redo.
    EXPECT_EQ (undo.getCursor(), -1);
    EXPECT_TRUE (undo.canRedo());
}

TEST_F (AudioApplicationUndo, AProgramSwitchEmptiesTheHistory)
{
    turn (inputLevel, 0.3f);
    application.setMetadataValue ("Preset BPM", Variant (90.0));
    // One undo out of two actions leaves one to undo and one to redo, so the switch has to clear
    // both directions.
    undo.undo();
    ASSERT_TRUE (undo.canUndo());
    ASSERT_TRUE (undo.canRedo());

    application.setCurrentProgram (2, false);
    EXPECT_EQ (undo.getNumActions(), 0);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_FALSE (undo.canRedo());
}

// The history covers one program: a gesture held open while another program is loaded ends without
// recording the previous program's value into the new history.
TEST_F (AudioApplicationUndo, AGestureOpenAcrossAProgramLoadRecordsNothing)
{
    juce::AudioProcessorParameter& level = application.hostParameter (inputLevel);
    // Remembers 0.1, the first program's level, as the old value; the load below has to discard
    // it.
    level.beginChangeGesture();
    level.setValueNotifyingHost (0.6f);

    application.setCurrentProgram (2, false);
    level.endChangeGesture();
    EXPECT_EQ (undo.getNumActions(), 0);
    EXPECT_FALSE (undo.canUndo());

    // Gestures that start after the load are recorded as before.
    turn (inputLevel, 0.5f);
    ASSERT_EQ (undo.getNumActions(), 1);
    // 0.3 is the level of the newly loaded program. Neither the 0.1 remembered before the load nor
    // the 0.6 set during the open gesture has carried over.
    EXPECT_FLOAT_EQ (undo.getAction (0).getParameterOldValue().numericValue<float>(), 0.3f);
}

} // namespace AudioApplicationUndoTestFile
