#include "vantor_audio/juce_ext/AudioApplication.h"

#include <algorithm>

namespace Vantor::juce_ext
{

namespace
{
std::optional<MidiBinding::Type> bindingTypeOf (int type)
{
    if (type == 0)
        return MidiBinding::Type::preset;
    if (type == 1)
        return MidiBinding::Type::global;
    return std::nullopt;
}
} // namespace

void AudioApplication::registerMidiLearnHandler (AutoPointer<MidiLearnHandler> handler)
{
    if (!handler)
        return;

    MidiLearnHandler* taken = handler.release();
    taken->setMessageThreadPoster ([] (std::function<void()> work)
                                   { juce::MessageManager::callAsync (std::move (work)); });
    midiLearnHandler = taken;
    taken->attachListener (this);
}

void AudioApplication::onMidiLearn (const MidiLearnRequest& request)
{
    enableMidiLearn (request.type, request.data.target, request.data.min, request.data.max, request.data.data,
                     request.data.tap, std::nullopt);
}

void AudioApplication::enableMidiLearn (int type, int target, float min, float max, const Variant& data, bool tap,
                                        std::optional<MidiMessageReference> replaced)
{
    const std::optional<MidiBinding::Type> bindingType = bindingTypeOf (type);
    if (midiLearnHandler.get() == nullptr || !bindingType)
        return;

    midiLearnHandler->startLearningLoop (
        MidiBinding (*bindingType, target, MidiMessageType::notLearnt, -1, min, max, data, tap), replaced);
}

void AudioApplication::disableMidiLearn()
{
    if (midiLearnHandler.get() != nullptr)
        midiLearnHandler->stopLearningLoop();
}

void AudioApplication::commitMidiLearn (const juce::MidiMessage& message, bool stop)
{
    if (midiLearnHandler.get() == nullptr)
        return;

    MidiLearnMessage learnt;
    if (message.isController())
    {
        learnt.type = MidiMessageType::controllerChange;
        learnt.number = static_cast<std::uint8_t> (message.getControllerNumber());
        learnt.value = static_cast<float> (message.getControllerValue()) / 127.0f;
        learnt.velocity = message.getFloatVelocity();
    }
    else if (message.isProgramChange())
    {
        learnt.type = MidiMessageType::programChange;
        learnt.number = static_cast<std::uint8_t> (message.getProgramChangeNumber());
    }
    else
    {
        return;
    }

    midiLearnHandler->saveCurrentLearning (learnt, stop);
}

void AudioApplication::onMidiMessage (const juce::MidiMessage& message)
{
    if (midiLearnHandler.get() == nullptr)
        return;

    const juce::Array<juce::AudioProcessorParameter*>& hostParameters = getParameters();
    const MidiLearnHandler::Reader reader (*midiLearnHandler);

    if (message.isController())
    {
        const auto number = static_cast<std::uint8_t> (message.getControllerNumber());
        if (!reader.hasCCBinding (number))
            return;

        const float position = std::clamp (static_cast<float> (message.getControllerValue()) / 127.0f, 0.0f, 1.0f);
        for (const MidiBinding& binding : reader.getCCBindings (number))
        {
            if (binding.isSpecial())
                onMidiMessageSpecialBinding (binding);
            else if (binding.tap)
                onMidiMessageTap (binding);
            else if (binding.target >= 0 && binding.target < hostParameters.size())
                hostParameters[binding.target]->setValueNotifyingHost (binding.mapControllerValue (position));
        }
    }
    else if (message.isProgramChange())
    {
        const auto number = static_cast<std::uint8_t> (message.getProgramChangeNumber());
        if (!reader.hasPCBinding (number))
            return;

        for (const MidiBinding& binding : reader.getPCBindings (number))
        {
            if (binding.isSpecial())
                onMidiMessageSpecialBinding (binding);
            else if (binding.tap)
                onMidiMessageTap (binding);
            else if (binding.target >= 0 && binding.target < hostParameters.size())
                hostParameters[binding.target]->setValueNotifyingHost (
                    binding.toggleValue (getStoredParameterValue (binding.target)));
        }
    }
}

void AudioApplication::onMidiMessageSpecialBinding (const MidiBinding&) {}

void AudioApplication::onMidiMessageTap (const MidiBinding&) {}

void AudioApplication::onPresetMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding&,
                                                   MidiBindingChangeType)
{
    if (midiLearnHandler.get() == nullptr || broadcaster != midiLearnHandler.get())
        return;
    if (Program* program = findCurrentProgram())
        midiLearnHandler->copyPresetBindingsIntoProgram (*program);
}

void AudioApplication::onGlobalMidiBindingChanged (MidiBindingChangeBroadcaster*, const MidiBinding&,
                                                   MidiBindingChangeType)
{
}

void AudioApplication::applyPresetMidiBindings (Program& program)
{
    if (midiLearnHandler.get() == nullptr)
        return;

    const String& key = midiLearnHandler->getPresetBindingsKey();
    if (!program.containsMetadata (key))
        return;

    const Variant& bindings = program.getMetadataValue (key);
    if (bindings.isNull())
        midiLearnHandler->clearPresetBindings();
    else
        midiLearnHandler->importPresetBindingsFromJSON (bindings);
}

} // namespace Vantor::juce_ext
