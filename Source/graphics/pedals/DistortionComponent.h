#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The distortion stomp box: gain, tone and volume knobs with their value labels, the mode, clipping, +gain and low
    boost switches with their lamps (the mode switch has one lamp above and one below) and the footswitch under the
    power lamp, over the "Distortion" skin on a 366 x 650 grid that scales with the panel's width. Every control is
    bound to one of the distortion's processor parameters (25, 31-37) and follows it on each idle tick; the panel
    keeps no state of its own. Message thread. */
class DistortionComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    DistortionComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~DistortionComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    static constexpr int referenceWidth = 366;
    static constexpr int referenceHeight = 650;

    TessivarAudioProcessor& processor;

    FilmStripKnob gainKnob;
    FilmStripKnob toneKnob;
    FilmStripKnob volumeKnob;
    FilmStripToggleButton modeSwitch;
    FilmStripToggleButton clippingSwitch;
    FilmStripToggleButton moreGainSwitch;
    FilmStripToggleButton lowBoostSwitch;
    FilmStripToggleButton modeUpperLed;
    FilmStripToggleButton modeLowerLed;
    FilmStripToggleButton clippingLed;
    FilmStripToggleButton moreGainLed;
    FilmStripToggleButton lowBoostLed;
    FilmStripToggleButton footswitch;
    FilmStripToggleButton powerLed;
    KnobListeningValueLabel gainValueLabel;
    KnobListeningValueLabel toneValueLabel;
    KnobListeningValueLabel volumeValueLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortionComponent)
};
