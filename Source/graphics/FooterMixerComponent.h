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
#include "vantor_gui_basics/widgets/SliderMidiAware.h"
#include "vantor_gui_basics/widgets/VectorVerticalMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The bottom bar of the two-amp mixer layout: input and gate knobs, the tuner and module buttons of both chains with
    their amp and cabinet arrows and cabinet locks, the chain levels with their solos, the A/B blend, the EQ and MIDI
    buttons, the output knob and the level meters, with the popups they open. It covers the whole editor and takes no
    clicks itself, only its children do. Everything it shows is copied from the processor and the editor on each
    tick; its buttons write back. Message thread. */
class FooterMixerComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    explicit FooterMixerComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~FooterMixerComponent() override;

    void paint (juce::Graphics& g) override;
    /** A change of the input knob stores its value as the session's "InputLevel"; other sliders do nothing here. */
    void sliderValueChanged (juce::Slider* slider) override;
    /** The module, popup, lock, amp-step and cabinet-step actions, found by the button. */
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

    /** Writes the built-in cabinet of a side's amp model, as the current program stores it, into both cabinet keys of
        that side: side 1 is B, any other A. */
    void updateLockedCabinets (int side);

    /** The number of a built-in cabinet key ("Cab 7" gives 7): the text after its first four characters read as an
        int, clamped to the int range; a key that is not a text or has nothing after "Cab " gives 0. */
    static int cabinetNumberOfKey (const Vantor::Variant& key);

    int getIdleCount() const noexcept { return idleCount; }
    int getPaintCount() const noexcept { return paintCount; }

    TessivarAudioProcessor& processor;

    AutoResizableLabel inputLabel{ {}, {} };
    AutoResizableLabel gateLabel{ {}, {} };
    AutoResizableLabel tunerLabel{ {}, {} };
    AutoResizableLabel stompBoxesLabel{ {}, {} };
    AutoResizableLabel amplifierSelectLabel{ {}, {} };
    AutoResizableLabel cabinetSelectLabel{ {}, {} };
    AutoResizableLabel blendLabel{ {}, {} };
    AutoResizableLabel eqLabel{ {}, {} };
    AutoResizableLabel midiLabel{ {}, {} };
    AutoResizableLabel outputLabel{ {}, {} };

    IconButton inputLevelListenerButton;
    FilmStripToggleButton tunerButton;
    FilmStripToggleButton stompBoxesButton;
    FilmStripToggleButton ampAButton;
    FilmStripToggleButton ampBButton;
    FilmStripToggleButton cabinetAButton;
    FilmStripToggleButton cabinetALockButton;
    FilmStripToggleButton cabinetBButton;
    FilmStripToggleButton cabinetBLockButton;
    FilmStripToggleButton eqButton;
    FilmStripToggleButton midiSettingsButton;
    IconButton ampANextButton;
    IconButton ampAPreviousButton;
    IconButton cabinetANextButton;
    IconButton cabinetAPreviousButton;
    IconButton ampBNextButton;
    IconButton ampBPreviousButton;
    IconButton cabinetBNextButton;
    IconButton cabinetBPreviousButton;
    FilmStripToggleButton chainASoloButton;
    FilmStripToggleButton chainBSoloButton;

    FilmStripKnob chainALevelKnob;
    FilmStripKnob chainBLevelKnob;
    SliderMidiAware blendSlider;
    FilmStripKnob inputLevelKnob;
    FilmStripKnob outputLevelKnob;
    FilmStripKnob gateThresholdKnob;

    VectorVerticalMeter inputMeterLeft;
    VectorVerticalMeter outputMeterLeft;
    VectorVerticalMeter inputMeterRight;
    VectorVerticalMeter outputMeterRight;

    KnobListeningValueLabel inputLevelValueLabel;
    KnobListeningValueLabel outputLevelValueLabel;
    KnobListeningValueLabel gateThresholdValueLabel;
    KnobListeningValueLabel chainALevelValueLabel;
    KnobListeningValueLabel chainBLevelValueLabel;
    KnobListeningValueLabel blendValueLabel;

    InputLevelListenerComponent inputLevelListener;
    TunerComponent tuner;
    TunerMiniComponent miniTuner;
    MidiSettingsComponent midiSettings;
    /** The prompt shown while a MIDI learn is armed: a window of its own, never a child. */
    MidiLearnAlertWindow midiLearnAlert;

private:
    struct Side;
    static const Side& sideOf (int side);

    /** The editor's active view; amp A without a parent editor. */
    int currentView() const;
    void clickModule (juce::Button& button, int view, int powerParameter);
    void clickLock (int side);
    void stepAmpModel (int side, bool forward);
    void stepCabinets (int side, bool forward);

    int idleCount = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterMixerComponent)
};
