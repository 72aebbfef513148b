#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The equaliser's screen: a power switch with its indicator light and twelve knobs, the high-pass and low-pass
    frequencies, a low and a high shelf (frequency and gain) and two peaking mid bands, LMF and HMF (frequency, gain
    and Q), each tied to one of the parameters 222 to 234.

    The knobs turn 0 to 10; a knob writes its normalised position to its parameter (the low-pass knob the inverse, so
    turning it up lowers the cut-off frequency), and every idle pass sets the knobs back from the parameters without
    notification. While a gain knob or a mid-band frequency knob is dragged, a small label next to it shows its value.
    Message thread. */
class EqualizerViewComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    EqualizerViewComponent (TessivarAudioProcessor& processor, const juce::String& name);
    ~EqualizerViewComponent() override;

    /** The skin, then the shadow over it. */
    void paint (juce::Graphics& g) override;
    /** A knob moved: its parameter takes the knob's position, and its label (if any) the value's text. */
    void sliderValueChanged (juce::Slider* slider) override;
    void onIdle() override;
    void onResize() override;
    /** Opens the knob's gesture and shows its label. */
    void sliderDragStarted (juce::Slider* slider) override;
    /** Closes the knob's gesture and hides its label. */
    void sliderDragEnded (juce::Slider* slider) override;

    /** The text a labelled knob's label shows for a knob value (0-10); "" for a knob without a label. */
    juce::String labelTextFor (const juce::Slider& knob, double value) const;

    /** The parameter of a knob of this view; -1 for any other slider. */
    int parameterIndexOf (const juce::Slider* slider) const;

    /** The label of a knob of this view, or null. */
    KnobListeningValueLabel* labelOf (const juce::Slider* slider);

    TessivarAudioProcessor& processor;

    FilmStripKnob hpFreqKnob;
    FilmStripKnob lpFreqKnob;
    FilmStripKnob hsFreqKnob;
    FilmStripKnob hsGainKnob;
    FilmStripKnob lsFreqKnob;
    FilmStripKnob lsGainKnob;
    FilmStripKnob lmfFreqKnob;
    FilmStripKnob lmfGainKnob;
    FilmStripKnob lmfQKnob;
    FilmStripKnob hmfFreqKnob;
    FilmStripKnob hmfGainKnob;
    FilmStripKnob hmfQKnob;
    FilmStripToggleButton powerButton;
    FilmStripToggleButton powerIndicator;
    KnobListeningValueLabel lsGainLabel;
    KnobListeningValueLabel hsGainLabel;
    KnobListeningValueLabel lmfGainLabel;
    KnobListeningValueLabel hmfGainLabel;
    KnobListeningValueLabel lmfFreqLabel;
    KnobListeningValueLabel hmfFreqLabel;

private:
    /** The knob's parameter entry in the processor's list. */
    juce::AudioProcessorParameter* parameterOf (const juce::Slider* slider) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualizerViewComponent)
};
