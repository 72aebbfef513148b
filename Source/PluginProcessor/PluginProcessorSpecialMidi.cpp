// The two special MIDI functions the processor adds to the bridge's three preset functions: the tuner toggle and tap
// tempo. The audio thread only reads the binding and the clock and queues an event; the work runs on the message
// thread when the bridge's timer drains the queue.

#include "PluginProcessor/PluginProcessor.h"

#include "PluginEditor/PluginEditor.h"
#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_audio/tempo/TapTempoCalculator.h"

namespace
{
/** An event of the kind for the binding that fired: its target and its message. */
Vantor::juce_ext::AudioThreadEvent specialMidiEventFor (std::int32_t kind, const Vantor::MidiBinding& binding) noexcept
{
    Vantor::juce_ext::AudioThreadEvent event;
    event.kind = kind;
    event.target = binding.target;
    event.message = { binding.messageType, static_cast<std::uint8_t> (binding.number) };
    return event;
}

/** Taps read on the standalone application only: a plug-in follows its host's tempo. */
bool runsAsStandaloneApplication() noexcept
{
    return juce::JUCEApplicationBase::createInstance != nullptr;
}

void toggleEditorTuner (TessivarAudioProcessor& processor)
{
    if (auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (processor.getActiveEditor()))
        editor->changeTunerVisibility();
}

void tapSpecialTempo (TessivarAudioProcessor& processor, long long timeMs)
{
    // One calculator for the process, apart from the bridge's for "Tap" bindings and from any editor's, so that their
    // taps never mix.
    static Vantor::TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    if (!calculator.tapAsync (timeMs))
        return;
    // A refusal leaves the tempo as it was; there is nobody to tell.
    static_cast<void> (processor.setMetadataValue (TessivarAudioProcessor::Metadata::PresetBPM,
                                                   Vantor::Variant (calculator.getBpm())));
}
} // namespace

void TessivarAudioProcessor::onMidiMessageSpecialBinding (const Vantor::MidiBinding& binding)
{
    AudioApplication::onMidiMessageSpecialBinding (binding);

    if (binding.target == Vantor::MidiBinding::tapTempo)
    {
        if (!runsAsStandaloneApplication())
            return;
        Vantor::juce_ext::AudioThreadEvent event = specialMidiEventFor (tapTempoEvent, binding);
        event.tapTimeMs = Vantor::MonotonicClock::getMilliseconds();
        postToMessageThread (event);
    }
    else if (binding.target == Vantor::MidiBinding::tunerShowHide)
    {
        postToMessageThread (specialMidiEventFor (tunerToggleEvent, binding));
    }
}

void TessivarAudioProcessor::onAudioThreadEvent (const Vantor::juce_ext::AudioThreadEvent& event)
{
    if (event.kind == tunerToggleEvent)
        toggleEditorTuner (*this);
    else if (event.kind == tapTempoEvent)
        tapSpecialTempo (*this, event.tapTimeMs);
}
