#pragma once

#include "vantor_core/containers/LinkedList.h"
#include "vantor_core/variant/Variant.h"

namespace Vantor
{

/** A linear history of edits with a cursor on the last edit in effect.

    Recording after one or more undos drops the undone edits. The history has no size limit and
    edits are never merged. Subclasses re-apply the values of an undone or redone edit in onUndo
    and onRedo. Used from the message thread only. */
class AbstractUndoRedoHandler
{
public:
    /** One edit: what was changed (type and identifier) and its value before and after. */
    class Action
    {
    public:
        Action() = default;
        Action (const Variant& type, const Variant& identifier, const Variant& oldValue, const Variant& newValue);

        void setParameterIdentifier (const Variant& newIdentifier) { identifier = newIdentifier; }
        void setParameterOldValue (const Variant& value) { oldValue = value; }
        void setParameterNewValue (const Variant& value) { newValue = value; }

        /** "Parameter" or "Metadata" in this system. */
        const Variant& getType() const noexcept { return type; }
        /** A parameter index (integer) or a metadata name (string). */
        const Variant& getParameterIdentifier() const noexcept { return identifier; }
        const Variant& getParameterOldValue() const noexcept { return oldValue; }
        const Variant& getParameterNewValue() const noexcept { return newValue; }

    private:
        Variant type;
        Variant identifier;
        Variant oldValue;
        Variant newValue;
    };

    AbstractUndoRedoHandler() = default;
    AbstractUndoRedoHandler (const AbstractUndoRedoHandler&) = delete;
    AbstractUndoRedoHandler& operator= (const AbstractUndoRedoHandler&) = delete;
    virtual ~AbstractUndoRedoHandler();

    /** Drops every action after the cursor, appends a copy of the action and moves the cursor onto it. */
    virtual void recordAction (const Action& action);

    /** cursor >= 0. */
    virtual bool canUndo() const;

    /** The history is not empty and the cursor is before its last action. */
    virtual bool canRedo() const;

    /** When canUndo(): the cursor moves back one place, then onUndo with the action it left. */
    virtual void undo();

    /** When canRedo(): the cursor moves forward one place, then onRedo with the action it reached. */
    virtual void redo();

    /** Removes every action; the cursor becomes -1. */
    virtual void resetHistory();

    /** Re-applies the old value of an action. */
    virtual void onUndo (const Action& action) = 0;

    /** Re-applies the new value of an action. */
    virtual void onRedo (const Action& action) = 0;

    /** The number of actions held, and the action at a position (0 the oldest). */
    int getNumActions() const noexcept { return history.size(); }
    const Action& getAction (int position) const { return history.get (position); }

    /** The position of the last action in effect; -1 when there is nothing to undo. */
    int getCursor() const noexcept { return cursor; }

private:
    LinkedList<Action> history;
    int cursor = -1;
};

} // namespace Vantor
