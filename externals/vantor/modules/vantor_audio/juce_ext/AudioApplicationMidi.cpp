#include "vantor_audio/juce_ext/AudioApplication.h"

#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_audio/tempo/TapTempoCalculator.h"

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

    if (const std::optional<MidiLearnMessage> learnt = boundMessageOf (message))
        midiLearnHandler->saveCurrentLearning (*learnt, stop);
}

void AudioApplication::onMidiMessage (const juce::MidiMessage& message)
{
    if (midiLearnHandler.get() == nullptr)
        return;

    const std::optional<MidiLearnMessage> bound = boundMessageOf (message);
    if (!bound)
        return;

    const juce::Array<juce::AudioProcessorParameter*>& hostParameters = getParameters();
    const MidiLearnHandler::Reader reader (*midiLearnHandler);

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
            hostParameters[binding.target]->setValueNotifyingHost (
                controller ? binding.mapControllerValue (position)
                           : binding.toggleValue (getStoredParameterValue (binding.target)));
    }
}

void AudioApplication::onMidiMessageSpecialBinding (const MidiBinding& binding)
{
    if (midiLearnHandler.get() == nullptr)
        return;

    // The posted call carries copies: the tables it came from may be gone when it runs.
    const int target = binding.target;
    midiLearnHandler->postToMessageThread ([this, target, data = binding.data]
                                           { runSpecialMidiAction (*this, target, data); });
}

void AudioApplication::onMidiMessageTap (const MidiBinding& binding)
{
    if (midiLearnHandler.get() == nullptr)
        return;

    const long long timeMs = MonotonicClock::getMilliseconds();
    const int target = binding.target;
    const float min = binding.min;
    const float max = binding.max;
    midiLearnHandler->postToMessageThread (
        [this, timeMs, target, min, max]
        {
            // One calculator for every tap binding of the process, made on first use.
            static TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
            if (!calculator.tapAsync (timeMs))
                return;

            const juce::Array<juce::AudioProcessorParameter*>& hostParameters = getParameters();
            if (target < 0 || target >= hostParameters.size())
                return;
            const MidiBinding mapping (MidiBinding::Type::preset, target, MidiMessageType::notLearnt, -1, min, max,
                                       Variant(), true);
            hostParameters[target]->setValueNotifyingHost (mapping.mapTapInterval (calculator.getTapRateMillis()));
        });
}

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
