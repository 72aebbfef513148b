/*
 * Records parameter gestures and metadata changes as undoable actions and plays them back. A
 * gesture's start parks an action with the old value in pendingGestures under the parameter index;
 * its end fills in the new value and hands the action to the history. Undo and redo share one
 * path, apply, which differs only in the value it is given and picks the target by the action's
 * type string.
 */
#include "vantor_audio/juce_ext/AudioApplication.h"

namespace Vantor::juce_ext
{

namespace
{
const char* const parameterActionType = "Parameter";
const char* const metadataActionType = "Metadata";

juce::AudioProcessorParameter* findHostParameter (AudioApplication& owner, int index)
{
    const juce::Array<juce::AudioProcessorParameter*>& parameters = owner.getParameters();
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}
} // namespace

AudioApplication::UndoRedoHandler::UndoRedoHandler (AudioApplication& ownerToUse) : owner (ownerToUse) {}

AudioApplication::UndoRedoHandler::~UndoRedoHandler() = default;

void AudioApplication::UndoRedoHandler::beginRecordParameterValueChange (int index)
{
    juce::AudioProcessorParameter* parameter = findHostParameter (owner, index);
    if (parameter == nullptr)
        return;

    // The final 0.0 only fills the slot of the new value until the gesture ends. The old value is
    // the host parameter's normalised one, the same scale that apply later writes back.
    pendingGestures.put (index, Action (Variant (parameterActionType), Variant (index),
                                        Variant (static_cast<double> (parameter->getValue())), Variant (0.0)));
}

void AudioApplication::UndoRedoHandler::endRecordParameterValueChange (int index)
{
    Action* action = pendingGestures.find (index);
    // An end without a recorded start is ignored, for example when resetHistory ran in the middle
    // of the gesture.
    if (action == nullptr)
        return;

    if (juce::AudioProcessorParameter* parameter = findHostParameter (owner, index))
        action->setParameterNewValue (Variant (static_cast<double> (parameter->getValue())));
    // The action still lives inside pendingGestures, so it is recorded before its entry is
    // removed; the other order would leave the pointer dangling.
    recordAction (*action);
    pendingGestures.removeEntry (index);
}

void AudioApplication::UndoRedoHandler::recordMetadataValueChange (const String& name, const Variant& oldValue,
                                                                   const Variant& newValue)
{
    recordAction (Action (Variant (metadataActionType), Variant (name), oldValue, newValue));
}

void AudioApplication::UndoRedoHandler::resetHistory()
{
    // Open gestures go as well, or one begun before a program switch would end after it and record
    // an old value from the previous program.
    pendingGestures.clear();
    AbstractUndoRedoHandler::resetHistory();
}

void AudioApplication::UndoRedoHandler::onUndo (const Action& action)
{
    apply (action, action.getParameterOldValue());
}

void AudioApplication::UndoRedoHandler::onRedo (const Action& action)
{
    apply (action, action.getParameterNewValue());
}

void AudioApplication::UndoRedoHandler::apply (const Action& action, const Variant& value)
{
    const Variant& type = action.getType();
    if (!type.isString())
        return;

    if (type.stringValue() == String (parameterActionType))
    {
        // The identifier's kind depends on the action type: an integer index for a parameter, a
        // string name for metadata. An action whose identifier does not fit is skipped.
        const Variant& identifier = action.getParameterIdentifier();
        if (!identifier.isInteger())
            return;
        if (juce::AudioProcessorParameter* parameter = findHostParameter (owner, identifier.intValue()))
            parameter->setValueNotifyingHost (value.numericValue<float>());
    }
    else if (type.stringValue() == String (metadataActionType))
    {
        const Variant& identifier = action.getParameterIdentifier();
        if (identifier.isString())
            owner.setMetadataValueInternal (identifier.stringValue(), value);
    }
}

} // namespace Vantor::juce_ext
