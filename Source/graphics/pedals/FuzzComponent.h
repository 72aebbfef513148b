#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/SliderMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The fuzz pedal: Loudness, Sustain, Filter, Scoop and Crunch knobs, the Clip and Voice trimmers, the footswitch
    with its status lamp and the input-impedance slider with its percentage read-out, caption and info icon, over
    the "Fuzz" skin on a 500 x 500 grid that scales with the panel's width. Every control is bound to one of the
    fuzz's processor parameters (277, 279-286) and follows it on each idle tick; the panel keeps no state of its own.
    Message thread. */
class FuzzComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    FuzzComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~FuzzComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    static constexpr int referenceWidth = 500;
    static constexpr int referenceHeight = 500;

    /** The info icon's tooltip: what the impedance slider simulates. */
    static const char* const impedanceHelpText;

    TessivarAudioProcessor& processor;

    FilmStripKnob loudnessKnob;
    FilmStripKnob sustainKnob;
    FilmStripKnob filterKnob;
    FilmStripKnob scoopKnob;
    FilmStripKnob crunchKnob;
    FilmStripKnob clipTrimmer;
    FilmStripKnob voiceTrimmer;
    FilmStripToggleButton footswitch;
    FilmStripToggleButton statusLed;
    KnobListeningValueLabel loudnessValueLabel;
    KnobListeningValueLabel sustainValueLabel;
    KnobListeningValueLabel filterValueLabel;
    KnobListeningValueLabel scoopValueLabel;
    KnobListeningValueLabel crunchValueLabel;
    KnobListeningValueLabel clipValueLabel;
    KnobListeningValueLabel voiceValueLabel;
    SliderMidiAware impedanceSlider;
    AutoResizableLabel clipCaption;
    AutoResizableLabel voiceCaption;
    AutoResizableLabel impedanceCaption;
    AutoResizableLabel impedanceValueLabel;
    juce::ImageComponent infoIcon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzComponent)
};
