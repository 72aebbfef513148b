#pragma once

#include "graphics/popups/InputLevelListenerComponent.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/controls/MidiLearnAlertWindow.h"
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/IconButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/VectorVerticalMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The bottom bar of the single-amp layout: input and gate knobs, the tuner, module and MIDI buttons, the cabinet
    lock, the output knob and the level meters, with the popups they open. It covers the whole editor and takes no
    clicks itself, only its children do. Everything it shows is copied from the processor and the editor on each
    tick; its actions write back. Message thread. */
class FooterComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    explicit FooterComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~FooterComponent() override;

    void paint (juce::Graphics& g) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    /** Shows the tuner popup when it is hidden and hides it when it is shown. */
    void changeTunerVisibility();
    bool isTunerVisible() const noexcept { return tuner.isVisible(); }

    /** What the gear button does: shows or hides the input-level assistant. */
    void toggleInputLevelListener();

    /** What the MIDI button does: shows or hides the MIDI settings popup. */
    void toggleMidiSettings();

    /** The "Toggle Mini Tuner" menu action. */
    void toggleMiniTuner();

    /** Writes the cabinet that belongs to amp A's model into both slots of cabinet A. */
    void updateLockedCabinet();

    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }

    TessivarAudioProcessor& processor;

    AutoResizableLabel inputLabel{ {}, {} };
    AutoResizableLabel gateLabel{ {}, {} };
    AutoResizableLabel tunerLabel{ {}, {} };
    AutoResizableLabel stompsLabel{ {}, {} };
    AutoResizableLabel ampLabel{ {}, {} };
    AutoResizableLabel cabLabel{ {}, {} };
    AutoResizableLabel eqLabel{ {}, {} };
    AutoResizableLabel midiLabel{ {}, {} };
    AutoResizableLabel outputLabel{ {}, {} };
    IconButton inputLevelButton;
    FilmStripToggleButton tunerButton;
    FilmStripToggleButton stompsButton;
    FilmStripToggleButton ampButton;
    FilmStripToggleButton cabButton;
    FilmStripToggleButton eqButton;
    FilmStripToggleButton midiSettingsButton;
    FilmStripToggleButton cabLockButton;
    FilmStripKnob inputKnob;
    FilmStripKnob outputKnob;
    FilmStripKnob gateKnob;
    VectorVerticalMeter inputMeterLeft;
    VectorVerticalMeter outputMeterLeft;
    VectorVerticalMeter inputMeterRight;
    VectorVerticalMeter outputMeterRight;
    KnobListeningValueLabel inputValueLabel;
    KnobListeningValueLabel outputValueLabel;
    KnobListeningValueLabel gateValueLabel;
    InputLevelListenerComponent inputLevelListener;
    TunerComponent tuner;
    TunerMiniComponent tunerMini;
    MidiSettingsComponent midiSettings;
    /** The prompt shown while a MIDI learn is armed: a window of its own, never a child. */
    MidiLearnAlertWindow midiLearnAlert;

private:
    /** The editor's active view; amp A without a parent editor. */
    int currentView() const;
    void clickModule (juce::Button& button, int view, int powerParameter);

    int idleCount = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterComponent)
};
