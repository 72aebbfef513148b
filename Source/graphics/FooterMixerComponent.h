#pragma once

#include "graphics/popups/InputLevelListenerComponent.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/controls/MidiLearnAlertWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The footer of the two-amp mixer mode. It covers the whole editor and takes no clicks itself,
    only its children do.

    So far a screen that covers the editor's reference canvas of 1600 x 900 and draws nothing; it counts its idle
    passes and paints. It owns the input-level assistant, hidden, centred on the canvas. Message thread. */
class FooterMixerComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    explicit FooterMixerComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~FooterMixerComponent() override;

    void paint (juce::Graphics& g) override;
    /** Also idles the input-level assistant while it shows, and shows or ends the MIDI learn notice with the
        learn. */
    void onIdle() override;
    void onResize() override;

    /** Shows the tuner popup when it is hidden and hides it when it is shown. */
    void changeTunerVisibility();
    bool isTunerVisible() const noexcept { return tunerVisible; }

    /** Shows the input-level assistant when it is hidden and hides it when it is shown. */
    void toggleInputLevelListener();

    /** Shows the MIDI settings popup when it is hidden and hides it when it is shown. */
    void toggleMidiSettings();

    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }

    TessivarAudioProcessor& processor;
    InputLevelListenerComponent inputLevelListener;
    MidiSettingsComponent midiSettings;
    /** The notice shown while a MIDI learn runs: a window of its own, never a child. */
    MidiLearnAlertWindow midiLearnAlert;

private:
    bool tunerVisible = false;
    int idleCount = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterMixerComponent)
};
