/*
 * Keeps an undo history as a list plus a cursor: undo and redo only move the cursor and pass an
 * action to the subclass hooks, while recording and resetting change the list itself.
 */
#include "vantor_components/undo/AbstractUndoRedoHandler.h"

namespace Vantor
{

AbstractUndoRedoHandler::Action::Action (const Variant& actionType, const Variant& actionIdentifier,
                                         const Variant& valueBefore, const Variant& valueAfter)
    : type (actionType), identifier (actionIdentifier), oldValue (valueBefore), newValue (valueAfter)
{
}

AbstractUndoRedoHandler::~AbstractUndoRedoHandler() = default;

void AbstractUndoRedoHandler::recordAction (const Action& action)
{
    // With five actions and the cursor at 1, positions 4, 3 and 2 go; at cursor -1 the whole list
    // does.
    while (history.size() > cursor + 1)
        history.remove (history.size() - 1);

    history.add (action);
    cursor = history.size() - 1;
}

bool AbstractUndoRedoHandler::canUndo() const
{
    return cursor >= 0;
}

bool AbstractUndoRedoHandler::canRedo() const
{
    return history.size() > 0 && cursor < history.size() - 1;
}

void AbstractUndoRedoHandler::undo()
{
    if (!canUndo())
        return;

    // A copy, so the action outlives any change onUndo makes to the history.
    const Action action = history.get (cursor);
    --cursor;
    onUndo (action);
}

void AbstractUndoRedoHandler::redo()
{
    if (!canRedo())
        return;

    // Steps first, since the cursor rests on an edit already in effect: from -1, position 0 is
    // redone.
    ++cursor;
    const Action action = history.get (cursor);
    onRedo (action);
}

void AbstractUndoRedoHandler::resetHistory()
{
    while (history.size() > 0)
        history.remove (history.size() - 1);
    // A stale cursor would let canUndo() succeed on an empty list.
    cursor = -1;
}

} // namespace Vantor
