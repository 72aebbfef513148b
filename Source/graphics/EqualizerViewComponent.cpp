/*
 * Keeps twelve knobs and a power switch in line with the processor's equaliser parameters. A knob
 * move goes through sliderValueChanged() to its parameter, and each idle pass carries the
 * parameters back to the knobs without notification, so the two directions do not feed each other.
 * Drag start and end open and close the host's change gesture, and show and hide the value label
 * of the six knobs that have one. The low-pass knob runs against its parameter, so writing and
 * reading back both mirror it.
 */
#include "graphics/EqualizerViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"
#include "vantor_core/math/Curves.h"

#include <initializer_list>

namespace
{
using EqParameter = TessivarAudioProcessor::Parameter;

// Frame counts have to match the images: 111 for the gain, Q and mid-band frequency strips, 6 for
// the other four frequency knobs.
constexpr int eqStripFrames = 111;
constexpr int eqSelectorFrames = 6;
constexpr float eqKnobScale = 0.57f;
constexpr float eqGainKnobScale = 0.56f;
constexpr float eqButtonScale = 0.57f;
// The knobs run 0..10 whatever they control. labelTextFor() divides by a literal 10 and the
// double-click values are on this scale, so they all change together.
constexpr double eqKnobMaximum = 10.0;
/** The curve factor of the mid bands' frequency scale. */
constexpr float eqFrequencyCurve = 9.0f;

juce::Image eqImage (const char* name)
{
    return BinaryResources::getImage ("EQ", name);
}

MidiLearnRequest::Data eqLearnData (int parameter)
{
    MidiLearnRequest::Data data;
    data.target = parameter;
    data.min = 0.0f;
    data.max = 1.0f;
    return data;
}

/** The knob's position 0..1 in single precision. */
float eqNormalised (const juce::Slider& knob, double value)
{
    return juce::NormalisableRange<float> ((float)knob.getMinimum(), (float)knob.getMaximum())
        .convertTo0to1 ((float)value);
}
} // namespace

EqualizerViewComponent::EqualizerViewComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      hpFreqKnob (eqImage ("knobEQHPFFreq.png"), eqSelectorFrames, false, {}, false),
      lpFreqKnob (eqImage ("knobEQLPFFreq.png"), eqSelectorFrames, false, {}, false),
      hsFreqKnob (eqImage ("knobEQHSFFreq.png"), eqSelectorFrames, true, {}, false),
      hsGainKnob (eqImage ("knobEQHSFGain.png"), eqStripFrames, false, {}, false),
      lsFreqKnob (eqImage ("knobEQLSFFreq.png"), eqSelectorFrames, false, {}, false),
      lsGainKnob (eqImage ("knobEQLSFGain.png"), eqStripFrames, false, {}, false),
      lmfFreqKnob (eqImage ("knobEQLMFFreq.png"), eqStripFrames, false, {}, false),
      lmfGainKnob (eqImage ("knobEQLMFGain.png"), eqStripFrames, false, {}, false),
      lmfQKnob (eqImage ("knobEQLMFQ.png"), eqStripFrames, false, {}, false),
      hmfFreqKnob (eqImage ("knobEQHMFFreq.png"), eqStripFrames, false, {}, false),
      hmfGainKnob (eqImage ("knobEQHMFGain.png"), eqStripFrames, false, {}, false),
      hmfQKnob (eqImage ("knobEQHMFQ.png"), eqStripFrames, false, {}, false),
      powerButton (eqImage ("buttonEQPower.png"), false, {}, false),
      powerIndicator (eqImage ("indicatorEQPower.png"), false, {}, false)
{
    // MIDI learn of every knob, on its own parameter over 0..1 (the low-pass knob's too: a rising controller turns it
    // down on the screen).
    const std::pair<FilmStripKnob*, int> learnt[] = {
        { &lpFreqKnob, EqParameter::eqLPFreq },   { &hpFreqKnob, EqParameter::eqHPFreq },
        { &lsFreqKnob, EqParameter::eqLSFreq },   { &lsGainKnob, EqParameter::eqLSGain },
        { &hsFreqKnob, EqParameter::eqHSFreq },   { &hsGainKnob, EqParameter::eqHSGain },
        { &lmfFreqKnob, EqParameter::eqLMFFreq }, { &lmfGainKnob, EqParameter::eqLMFGain },
        { &lmfQKnob, EqParameter::eqLMFQ },       { &hmfFreqKnob, EqParameter::eqHMFFreq },
        { &hmfGainKnob, EqParameter::eqHMFGain }, { &hmfQKnob, EqParameter::eqHMFQ },
    };
    for (const auto& [knob, parameter] : learnt)
        knob->setMidiLearn (&processor, eqLearnData (parameter), nullptr);

    // The view listens to each knob before its label does, so the label's own text refresh runs last.
    for (FilmStripKnob* knob : { &lpFreqKnob, &hpFreqKnob, &lsFreqKnob, &lsGainKnob, &hsFreqKnob, &hsGainKnob,
                                 &lmfFreqKnob, &lmfGainKnob, &lmfQKnob, &hmfFreqKnob, &hmfGainKnob, &hmfQKnob })
        addMakeVisibleAndListen (*knob, -1);

    addMakeVisibleAndBind (powerButton, EqParameter::eqStatus, -1);
    addMakeVisibleAndListen (powerIndicator, -1);
    powerIndicator.setToggleable (false);
    // The click reaches the power button as a posted click; the indicator flips at once and the next idle pass puts
    // both in line with the parameter.
    powerIndicator.onClick = [this] { powerButton.triggerClick(); };

    // The mappers' ranges appear again as formulas in labelTextFor(): -16..16 dB, 40..1200 Hz,
    // 0.6..18 KHz. Both describe the text of the same labels, so a change to one has to be made in
    // the other.
    const Vantor::ParameterTextToValueMapper gainMapper (-16.0f, 16.0f, Vantor::linearScale, 1, "dB");
    lsGainKnob.attachValueLabel (&lsGainLabel, gainMapper);
    hsGainKnob.attachValueLabel (&hsGainLabel, gainMapper);
    lmfGainKnob.attachValueLabel (&lmfGainLabel, gainMapper);
    hmfGainKnob.attachValueLabel (&hmfGainLabel, gainMapper);
    lmfFreqKnob.attachValueLabel (&lmfFreqLabel,
                                  Vantor::ParameterTextToValueMapper (40.0f, 1200.0f, Vantor::bentScale, 1, "Hz"));
    hmfFreqKnob.attachValueLabel (&hmfFreqLabel,
                                  Vantor::ParameterTextToValueMapper (0.6f, 18.0f, Vantor::bentScale, 1, "KHz"));
    // Added without being made visible: sliderDragStarted() shows a label and sliderDragEnded()
    // hides it.
    for (KnobListeningValueLabel* label :
         { &lsGainLabel, &hsGainLabel, &lmfGainLabel, &hmfGainLabel, &lmfFreqLabel, &hmfFreqLabel })
        addChildComponent (label, -1);

    // On the knob's 0..10 scale: 5 on a gain knob is 0.5 * 32 - 16 = 0 dB, and 0 on the low-pass
    // knob is parameter value 1, because that knob is mirrored.
    const std::pair<FilmStripKnob*, double> returnValues[] = {
        { &hpFreqKnob, 0.0 }, { &lpFreqKnob, 0.0 },   { &hsFreqKnob, 10.0 }, { &hsGainKnob, 5.0 },
        { &lsFreqKnob, 0.0 }, { &lsGainKnob, 5.0 },   { &lmfFreqKnob, 0.0 }, { &lmfGainKnob, 5.0 },
        { &lmfQKnob, 5.0 },   { &hmfFreqKnob, 10.0 }, { &hmfGainKnob, 5.0 }, { &hmfQKnob, 5.0 },
    };
    // An interval of 0 sets no steps, even for the six-frame selectors.
    for (const auto& [knob, value] : returnValues)
        knob->setRange (0.0, eqKnobMaximum, 0.0);
    // The modifier lets a single alt-click reset the knob as well.
    for (const auto& [knob, value] : returnValues)
        knob->setDoubleClickReturnValue (true, value, juce::ModifierKeys (juce::ModifierKeys::altModifier));

    // Records every control's natural size as its reference size.
    setReferenceSize (1600, 900);
}

// The members go in the reverse of their order: the labels, the buttons, then the knobs.
EqualizerViewComponent::~EqualizerViewComponent() = default;

int EqualizerViewComponent::parameterIndexOf (const juce::Slider* slider) const
{
    // Repeats the pairs of the constructor's MIDI learn table. The two must agree, or a knob would
    // learn one parameter and write another.
    const std::pair<const juce::Slider*, int> knobs[] = {
        { &hpFreqKnob, EqParameter::eqHPFreq },   { &lpFreqKnob, EqParameter::eqLPFreq },
        { &hsFreqKnob, EqParameter::eqHSFreq },   { &hsGainKnob, EqParameter::eqHSGain },
        { &lsFreqKnob, EqParameter::eqLSFreq },   { &lsGainKnob, EqParameter::eqLSGain },
        { &lmfFreqKnob, EqParameter::eqLMFFreq }, { &lmfGainKnob, EqParameter::eqLMFGain },
        { &lmfQKnob, EqParameter::eqLMFQ },       { &hmfFreqKnob, EqParameter::eqHMFFreq },
        { &hmfGainKnob, EqParameter::eqHMFGain }, { &hmfQKnob, EqParameter::eqHMFQ },
    };
    for (const auto& [knob, parameter] : knobs)
        if (knob == slider)
            return parameter;
    return -1;
}

juce::AudioProcessorParameter* EqualizerViewComponent::parameterOf (const juce::Slider* slider) const
{
    const int index = parameterIndexOf (slider);
    return index < 0 ? nullptr : processor.getParameters()[index];
}

// Null for the six knobs without a readout: the two Q knobs and the four six-frame frequency
// knobs. The callers then skip the label but still handle the parameter.
KnobListeningValueLabel* EqualizerViewComponent::labelOf (const juce::Slider* slider)
{
    if (slider == &lsGainKnob)
        return &lsGainLabel;
    if (slider == &hsGainKnob)
        return &hsGainLabel;
    if (slider == &lmfGainKnob)
        return &lmfGainLabel;
    if (slider == &hmfGainKnob)
        return &hmfGainLabel;
    if (slider == &lmfFreqKnob)
        return &lmfFreqLabel;
    if (slider == &hmfFreqKnob)
        return &hmfFreqLabel;
    return nullptr;
}

// Works out the text from the value passed in, on the same ranges as the label's mapper. A knob
// without a label gets the empty text; the callers ask labelOf() first.
juce::String EqualizerViewComponent::labelTextFor (const juce::Slider& knob, double value) const
{
    const float t = (float)value / 10.0f;
    if (&knob == &lsGainKnob || &knob == &hsGainKnob || &knob == &lmfGainKnob || &knob == &hmfGainKnob)
    {
        // A gain knob at 7.5 gives t = 0.75 and, on the linear scale, 0.75 * 32 - 16 = 8, shown as
        // "8.0 dB".
        const float linear = Vantor::Math::Curves::linearizeFromCurve (t, Vantor::linearScale, 0.0f, 0.0f);
        return juce::String (linear * 32.0f + (-16.0f), 1) + " dB";
    }
    // c is the position after bending. At c = 0.5 lmfFreqKnob shows 1160 * 0.5 + 40 = 620.0 Hz,
    // and hmfFreqKnob (8700 + 600) / 1000 = 9.3 KHz.
    const float c = Vantor::Math::Curves::applyCurve (t, Vantor::bentScale, eqFrequencyCurve, 0.0f);
    if (&knob == &lmfFreqKnob)
        return juce::String (1160.0f * c + 40.0f, 1) + " Hz";
    if (&knob == &hmfFreqKnob)
        return juce::String ((17400.0f * c + 600.0f) / 1000.0f, 1) + " KHz";
    return {};
}

void EqualizerViewComponent::sliderValueChanged (juce::Slider* slider)
{
    auto* parameter = parameterOf (slider);
    if (parameter == nullptr)
        return;
    const float n = eqNormalised (*slider, slider->getValue());
    // The low-pass knob at 2.5 gives n = 0.25 and writes 0.75. onIdle() applies the same 1 - x,
    // without which the knob would jump to 7.5 on the next pass.
    parameter->setValueNotifyingHost (slider == &lpFreqKnob ? 1.0f - n : n);
    if (auto* label = labelOf (slider))
        label->setText (labelTextFor (*slider, slider->getValue()), juce::dontSendNotification);
}

// Opens the gesture that sliderDragEnded() closes. Both find the parameter through the same
// lookup, so a knob that opens one also closes it.
void EqualizerViewComponent::sliderDragStarted (juce::Slider* slider)
{
    auto* parameter = parameterOf (slider);
    if (parameter == nullptr)
        return;
    if (auto* label = labelOf (slider))
    {
        // The text is renewed before the label shows: idle passes may have moved the knob without
        // notification, so sliderValueChanged() has not kept it current.
        const juce::String text = labelTextFor (*slider, slider->getValue());
        parameter->beginChangeGesture();
        label->setText (text, juce::dontSendNotification);
        label->setVisible (true);
        return;
    }
    parameter->beginChangeGesture();
}

void EqualizerViewComponent::sliderDragEnded (juce::Slider* slider)
{
    auto* parameter = parameterOf (slider);
    if (parameter == nullptr)
        return;
    parameter->endChangeGesture();
    if (auto* label = labelOf (slider))
        label->setVisible (false);
}

void EqualizerViewComponent::onIdle()
{
    for (FilmStripKnob* knob : { &hpFreqKnob, &lpFreqKnob, &lsFreqKnob, &lsGainKnob, &hsFreqKnob, &hsGainKnob,
                                 &lmfFreqKnob, &lmfGainKnob, &lmfQKnob, &hmfFreqKnob, &hmfGainKnob, &hmfQKnob })
    {
        // There is no null test because each knob in this list is also in parameterIndexOf()'s
        // table; a knob added here must be added there too.
        const float p = parameterOf (knob)->getValue();
        // Undoes the mirroring of sliderValueChanged(): parameter value 0.75 gives q = 0.25 and
        // knob position 2.5.
        const float q = juce::jlimit (0.0f, 1.0f, knob == &lpFreqKnob ? 1.0f - p : p);
        const float minimum = (float)knob->getMinimum();
        const float maximum = (float)knob->getMaximum();
        // Silent, because a notification would send the value straight back to the parameter as an
        // edit.
        knob->setValue (minimum + q * (maximum - minimum), juce::dontSendNotification);
    }
    for (FilmStripToggleButton* button : { &powerButton, &powerIndicator })
        button->setToggleState (processor.getParameters()[EqParameter::eqStatus]->getValue() >= 0.5f,
                                juce::dontSendNotification);
}

void EqualizerViewComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    struct Placement
    {
        // The centre, x and y, is given on the 1600 x 900 reference canvas; the scale shrinks the
        // control from its natural size.
        juce::Component* control;
        float scale;
        int x, y;
    };
    const Placement controls[] = {
        { &hpFreqKnob, eqKnobScale, 513, 507 },      { &lpFreqKnob, eqKnobScale, 513, 397 },
        { &hsFreqKnob, eqKnobScale, 1087, 397 },     { &hsGainKnob, eqGainKnobScale, 1068, 504 },
        { &lsFreqKnob, eqKnobScale, 622, 397 },      { &lsGainKnob, eqGainKnobScale, 641, 504 },
        { &lmfFreqKnob, eqKnobScale, 817, 397 },     { &lmfGainKnob, eqGainKnobScale, 776, 504 },
        { &lmfQKnob, eqKnobScale, 741, 397 },        { &hmfFreqKnob, eqKnobScale, 893, 397 },
        { &hmfGainKnob, eqGainKnobScale, 929, 504 }, { &hmfQKnob, eqKnobScale, 969, 397 },
        { &powerButton, eqButtonScale, 325, 450 },   { &powerIndicator, eqButtonScale, 372, 450 },
    };
    // The transforms come before the centres: scaling works about the origin and so moves the
    // control, and setCenter() has to place the scaled result.
    for (const auto& placement : controls)
        placement.control->setTransform (juce::AffineTransform::scale (placement.scale));
    for (const auto& placement : controls)
        helper->setCenter (*placement.control, placement.x, placement.y);

    // The labels get no transform. Each gain readout sits 50 units below its knob (554 against
    // 504) and each frequency readout 40 above (357 against 397), so moving a knob means moving
    // its label here too.
    helper->setCenterPreservingSize (hsGainLabel, 1068, 554);
    helper->setCenterPreservingSize (lsGainLabel, 641, 554);
    helper->setCenterPreservingSize (lmfFreqLabel, 817, 357);
    helper->setCenterPreservingSize (lmfGainLabel, 776, 554);
    helper->setCenterPreservingSize (hmfFreqLabel, 893, 357);
    helper->setCenterPreservingSize (hmfGainLabel, 929, 554);
}

void EqualizerViewComponent::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    // Skin first, shadow over it; the child controls are drawn after paint() and so lie above
    // both. stretchToFit fills the view even when its proportions differ from the picture's.
    g.drawImage (BinaryResources::getImage ("EQ", "EQSkin.png"), area, juce::RectanglePlacement::stretchToFit, false);
    g.drawImage (BinaryResources::getImage ("BackgroundShadow.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
}
