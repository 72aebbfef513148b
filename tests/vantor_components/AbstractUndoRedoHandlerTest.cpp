/*
 * Drives the undo history through a handler that writes down each action it is told to re-apply.
 * The history is a list with a cursor on the last action in effect: undo moves it back, redo moves
 * it forward, and recording cuts off whatever lies beyond it.
 */
#include "vantor_components/undo/AbstractUndoRedoHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AbstractUndoRedoHandlerTestFile
{

using Action = Vantor::AbstractUndoRedoHandler::Action;
using Vantor::Variant;

namespace
{
/** A handler that records what it is asked to re-apply. */
struct RecordingHandler : Vantor::AbstractUndoRedoHandler
{
    void onUndo (const Action& action) override { applied.push_back ("undo " + name (action)); }
    void onRedo (const Action& action) override { applied.push_back ("redo " + name (action)); }

    static std::string name (const Action& action)
    {
        return action.getParameterIdentifier().stringValue().toStdString();
    }
    static Action make (const char* name)
    {
        // Only the identifier is read back by this test; the old and new values are fillers.
        return Action (Variant ("Parameter"), Variant (name), Variant (0.0), Variant (1.0));
    }

    std::vector<std::string> history() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < getNumActions(); ++i)
            names.push_back (name (getAction (i)));
        return names;
    }

    std::vector<std::string> applied;
};
} // namespace

TEST (AbstractUndoRedoHandler, RecordingAfterUndoDropsTheUndoneActions)
{
    RecordingHandler handler;
    EXPECT_FALSE (handler.canUndo());
    EXPECT_FALSE (handler.canRedo());
    // With nothing recorded, both calls must return without reaching the hooks.
    handler.undo();
    handler.redo();
    EXPECT_TRUE (handler.applied.empty());

    for (const char* name : { "A", "B", "C" })
        handler.recordAction (RecordingHandler::make (name));
    // The cursor is a zero-based index, so three actions put it at 2.
    EXPECT_EQ (handler.getCursor(), 2);

    handler.undo();
    handler.undo();
    EXPECT_EQ (handler.applied, (std::vector<std::string>{ "undo C", "undo B" }));
    EXPECT_TRUE (handler.canRedo());

    // Two undos left the cursor on "A" at index 0. "D" takes index 1, and "B" and "C" can no
    // longer be redone.
    handler.recordAction (RecordingHandler::make ("D"));
    EXPECT_EQ (handler.history(), (std::vector<std::string>{ "A", "D" }));
    EXPECT_EQ (handler.getCursor(), 1);
    EXPECT_FALSE (handler.canRedo());

    handler.undo();
    handler.undo();
    EXPECT_FALSE (handler.canUndo());
    // The cursor stands at -1 here, before the first action, so redo starts again with "A".
    handler.redo();
    EXPECT_EQ (handler.applied.back(), "redo A");

    handler.resetHistory();
    EXPECT_EQ (handler.getNumActions(), 0);
    // An empty history has its cursor at -1, the same place as a fully undone one.
    EXPECT_EQ (handler.getCursor(), -1);
    EXPECT_FALSE (handler.canUndo());
    EXPECT_FALSE (handler.canRedo());
}

} // namespace AbstractUndoRedoHandlerTestFile
