#include "vantor_audio/juce_ext/AudioApplication.h"

#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_audio/tempo/TapTempoCalculator.h"

#include <algorithm>
#include <vector>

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

/** A controller or program change as the bindings see it: its type, its number and, for a
    controller, its value divided by 127. None for other messages. */
std::optional<MidiLearnMessage> boundMessageOf (const juce::MidiMessage& message)
{
    MidiLearnMessage bound;
    if (message.isController())
    {
        bound.type = MidiMessageType::controllerChange;
        bound.number = static_cast<std::uint8_t> (message.getControllerNumber());
        bound.value = static_cast<float> (message.getControllerValue()) / 127.0f;
        bound.velocity = message.getFloatVelocity();
    }
    else if (message.isProgramChange())
    {
        bound.type = MidiMessageType::programChange;
        bound.number = static_cast<std::uint8_t> (message.getProgramChangeNumber());
    }
    else
    {
        return std::nullopt;
    }
    return bound;
}

bool isNamedDefault (const String& name)
{
    return name.equalsIgnoreCase (String ("Default"));
}

/** The program index "Preset - Next" (forward) or "Preset - Previous" selects in a bank of count
    programs whose current index is current: the neighbour, wrapping around, stepping over programs
    named "Default" when there are two or more programs. At most count - 1 steps are taken, so a
    bank of nothing but "Default" programs selects nothing (-1), as does an empty bank. */
int neighbourProgramIndex (const ProgramBank& bank, int current, bool forward)
{
    const int count = bank.size();
    if (count <= 0)
        return -1;

    const auto step = [count, forward] (int index)
    {
        if (forward)
            return index + 1 >= count || index + 1 < 0 ? 0 : index + 1;
        return index - 1 < 0 || index - 1 >= count ? count - 1 : index - 1;
    };

    int index = step (current);
    if (count >= 2)
    {
        for (int steps = 1; isNamedDefault (bank.getProgram (index).getName()); ++steps)
        {
            if (steps >= count - 1)
                return -1;
            index = step (index);
        }
    }
    return index;
}

/** The binding with the target among those the message drives now (the preset set of its number,
    or else the global one, as the audio thread looks them up); none when it is gone. */
std::optional<MidiBinding> findFiringBinding (const MidiLearnHandler& handler, int target,
                                              const MidiMessageReference& message)
{
    const MidiLearnHandler::BindingSet& set = message.type == MidiMessageType::programChange
                                                  ? handler.getPCBindings (message.number)
                                                  : handler.getCCBindings (message.number);
    for (const MidiBinding& binding : set)
        if (binding.target == target)
            return binding;
    return std::nullopt;
}

/** The current program goes back to its stored values and loses its modified mark. */
void revertCurrentProgram (AudioApplication& application)
{
    application.flushParameterMirror();
    if (Program* program = application.findCurrentProgram())
        program->resetParametersToDefaultValue (true);
    application.refreshParameterMirror();
}

/** The message-thread half of a special binding. */
void runSpecialMidiAction (AudioApplication& application, int target, const Variant& data)
{
    ProgramBankAggregator& banks = application.getProgramBanks();

    if (target == MidiBinding::presetNext || target == MidiBinding::presetPrevious)
    {
        if (!banks.hasDefaultProgramBank())
            return;
        const ProgramBank& bank = banks.getDefaultProgramBank();
        const int current = bank.getDefaultProgramIndex();
        const int index = neighbourProgramIndex (bank, current, target == MidiBinding::presetNext);
        if (index < 0 || index == current)
            return;
        revertCurrentProgram (application);
        application.setCurrentProgram (index, false);
        return;
    }

    if (target == MidiBinding::presetUserSelected)
    {
        if (!data.isObject())
            return;
        const Variant& bankName = data.objectValue().get ("Bank");
        const Variant& programName = data.objectValue().get ("Preset");
        if (!bankName.isString() || !programName.isString())
            return;

        const int bankIndex = banks.getProgramBankIndex (isNamedDefault (bankName.stringValue())
                                                             ? AudioApplication::newNameForStoredDefaultBank
                                                             : bankName.stringValue());
        if (bankIndex < 0)
            return;
        const int programIndex = banks.getProgramBank (bankIndex).getProgramIndex (
            isNamedDefault (programName.stringValue()) ? AudioApplication::newNameForStoredDefaultProgram
                                                       : programName.stringValue());
        if (programIndex < 0)
            return;

        revertCurrentProgram (application);
        application.flushParameterMirror();
        banks.setDefaultProgramBankIndex (bankIndex);
        application.refreshParameterMirror();
        application.setCurrentProgram (programIndex, true);
    }

    // "Tuner - Show/Hide" and "Tap Tempo" are the application's own.
}
} // namespace

void AudioApplication::registerMidiLearnHandler (AutoPointer<MidiLearnHandler> handler)
{
    if (!handler)
        return;

    MidiLearnHandler* const taken = handler.release();
    if (taken == midiLearnHandlers.get())
        return;

    taken->setLearnCommitQueue (&eventQueue);
    taken->attachListener (this);
    // The handler held before is retired: deleted here on the message thread once no audio-thread
    // call holds it (at the latest by the timer, or with this object).
    midiLearnHandlers.publish (std::unique_ptr<MidiLearnHandler> (taken));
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
    MidiLearnHandler* const handler = midiLearnHandlers.get();
    if (handler == nullptr || !bindingType)
        return;

    handler->startLearningLoop (MidiBinding (*bindingType, target, MidiMessageType::notLearnt, -1, min, max, data, tap),
                                replaced);
}

void AudioApplication::disableMidiLearn()
{
    if (MidiLearnHandler* const handler = midiLearnHandlers.get())
        handler->stopLearningLoop();
}

bool AudioApplication::isLearningMidi() const noexcept
{
    if (midiLearnHandlers.isEmpty())
        return false;
    const PublishedPointer<MidiLearnHandler>::Reader handler (midiLearnHandlers);
    return handler && handler->isLearning();
}

void AudioApplication::commitMidiLearn (const juce::MidiMessage& message, bool stop)
{
    if (midiLearnHandlers.isEmpty())
        return;
    const PublishedPointer<MidiLearnHandler>::Reader handler (midiLearnHandlers);
    if (!handler)
        return;

    if (const std::optional<MidiLearnMessage> learnt = boundMessageOf (message))
        handler->saveCurrentLearning (*learnt, stop);
}

void AudioApplication::onMidiMessage (const juce::MidiMessage& message)
{
    if (midiLearnHandlers.isEmpty())
        return;

    const std::optional<MidiLearnMessage> bound = boundMessageOf (message);
    if (!bound)
        return;

    const PublishedPointer<MidiLearnHandler>::Reader handler (midiLearnHandlers);
    if (!handler)
        return;

    const juce::Array<juce::AudioProcessorParameter*>& hostParameters = getParameters();
    const MidiLearnHandler::Reader reader (*handler);

    // On the audio thread a parameter takes the value through the listener call alone (the mirror
    // and the module hook; no lock); the host parameter is told on the message thread at the next
    // flush. On the message thread itself the host parameter is set at once.
    const bool onMessageThread = isMessageThread();
    const auto setParameter = [&] (int index, float value)
    {
        if (onMessageThread)
            hostParameters[index]->setValueNotifyingHost (value);
        else
            parameterValueChanged (index, value);
    };

    // A controller sets the bound parameters from its value, a program change toggles them.
    const bool controller = bound->type == MidiMessageType::controllerChange;
    const float position = std::clamp (bound->value, 0.0f, 1.0f);
    for (const MidiBinding& binding :
         controller ? reader.getCCBindings (bound->number) : reader.getPCBindings (bound->number))
    {
        if (binding.isSpecial())
            onMidiMessageSpecialBinding (binding);
        else if (binding.tap)
            onMidiMessageTap (binding);
        else if (binding.target >= 0 && binding.target < hostParameters.size())
            setParameter (binding.target, controller ? binding.mapControllerValue (position)
                                                     : binding.toggleValue (getStoredParameterValue (binding.target)));
    }
}

namespace
{
/** An event of the kind for the binding that fired: its target and its message. */
AudioThreadEvent eventFor (AudioThreadEvent::Kind kind, const MidiBinding& binding) noexcept
{
    AudioThreadEvent event;
    event.kind = kind;
    event.target = binding.target;
    event.message = { binding.messageType, static_cast<std::uint8_t> (binding.number) };
    return event;
}
} // namespace

void AudioApplication::onMidiMessageSpecialBinding (const MidiBinding& binding)
{
    if (!midiLearnHandlers.isEmpty())
        postToMessageThread (eventFor (AudioThreadEvent::specialAction, binding));
}

void AudioApplication::onMidiMessageTap (const MidiBinding& binding)
{
    if (midiLearnHandlers.isEmpty())
        return;

    AudioThreadEvent event = eventFor (AudioThreadEvent::tap, binding);
    event.tapTimeMs = MonotonicClock::getMilliseconds();
    postToMessageThread (event);
}

void AudioApplication::dispatchAudioThreadEvents()
{
    if (eventQueue.getNumQueued() == 0)
        return;

    std::vector<AudioThreadEvent> events (AudioThreadEventQueue::capacity);
    events.resize (static_cast<std::size_t> (eventQueue.take (events.data(), AudioThreadEventQueue::capacity)));

    // What the events need from their bindings is looked up before any of them runs, so that an
    // earlier event (a program switch, a learn) cannot change what a later one means.
    std::vector<std::optional<MidiBinding>> bindings (events.size());
    if (MidiLearnHandler* const handler = midiLearnHandlers.get())
    {
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            const AudioThreadEvent& event = events[i];
            if (event.kind == AudioThreadEvent::tap ||
                (event.kind == AudioThreadEvent::specialAction && event.target == MidiBinding::presetUserSelected))
                bindings[i] = findFiringBinding (*handler, event.target, event.message);
        }
    }

    for (std::size_t i = 0; i < events.size(); ++i)
    {
        const AudioThreadEvent& event = events[i];
        switch (event.kind)
        {
        case AudioThreadEvent::tap:
            runTap (event, bindings[i]);
            break;
        case AudioThreadEvent::specialAction:
            runSpecialMidiAction (*this, event.target, bindings[i] ? bindings[i]->data : Variant());
            break;
        case AudioThreadEvent::learnCommit:
            if (MidiLearnHandler* const handler = midiLearnHandlers.get())
                handler->commitLearning (event.message, event.learnGeneration);
            break;
        default:
            onAudioThreadEvent (event);
            break;
        }
    }
}

void AudioApplication::runTap (const AudioThreadEvent& event, const std::optional<MidiBinding>& binding)
{
    // One calculator for every tap binding of the process, made on first use; the times are those
    // the audio thread took.
    static TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    if (!calculator.tapAsync (event.tapTimeMs) || !binding)
        return;

    const juce::Array<juce::AudioProcessorParameter*>& hostParameters = getParameters();
    if (event.target < 0 || event.target >= hostParameters.size())
        return;
    hostParameters[event.target]->setValueNotifyingHost (binding->mapTapInterval (calculator.getTapRateMillis()));
}

void AudioApplication::onPresetMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding&,
                                                   MidiBindingChangeType)
{
    MidiLearnHandler* const handler = midiLearnHandlers.get();
    if (handler == nullptr || broadcaster != handler)
        return;
    if (Program* program = findCurrentProgram())
        handler->copyPresetBindingsIntoProgram (*program);
}

void AudioApplication::onGlobalMidiBindingChanged (MidiBindingChangeBroadcaster*, const MidiBinding&,
                                                   MidiBindingChangeType)
{
}

void AudioApplication::applyPresetMidiBindings (Program& program)
{
    MidiLearnHandler* const handler = midiLearnHandlers.get();
    if (handler == nullptr)
        return;

    const String& key = handler->getPresetBindingsKey();
    if (!program.containsMetadata (key))
        return;

    const Variant& bindings = program.getMetadataValue (key);
    if (bindings.isNull())
        handler->clearPresetBindings();
    else
        handler->importPresetBindingsFromJSON (bindings);
}

} // namespace Vantor::juce_ext
