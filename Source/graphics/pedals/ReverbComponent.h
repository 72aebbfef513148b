#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The reverb stomp box: seven knobs with their value labels, the pre/post switch between its two lamps and the
    footswitch under the power lamp, over the "Reverb" skin, on a 366 x 650 grid that scales with the panel's width.
    Every control is bound to one of the reverb's processor parameters (16-24) and follows it on each idle tick;
    the panel keeps no state of its own. Message thread. */
class ReverbComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    ReverbComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~ReverbComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    static constexpr int referenceWidth = 366;
    static constexpr int referenceHeight = 650;

    TessivarAudioProcessor& processor;

    FilmStripKnob wetLevelKnob;
    FilmStripKnob timeKnob;
    FilmStripKnob preDelayKnob;
    FilmStripKnob hpfKnob;
    FilmStripKnob lpfKnob;
    FilmStripKnob modRateKnob;
    FilmStripKnob modDepthKnob;
    FilmStripToggleButton positionSwitch;
    FilmStripToggleButton footswitch;
    FilmStripToggleButton powerLed;
    FilmStripToggleButton preLed;
    FilmStripToggleButton postLed;
    KnobListeningValueLabel preDelayValueLabel;
    KnobListeningValueLabel wetLevelValueLabel;
    KnobListeningValueLabel timeValueLabel;
    KnobListeningValueLabel hpfValueLabel;
    KnobListeningValueLabel lpfValueLabel;
    KnobListeningValueLabel modRateValueLabel;
    KnobListeningValueLabel modDepthValueLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbComponent)
};
