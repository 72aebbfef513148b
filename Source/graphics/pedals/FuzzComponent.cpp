/*
 * Builds the fuzz panel, lays it out and keeps it in step with the processor. The constructor
 * gives the controls their MIDI-learn data, binds them to parameters, attaches the read-outs and
 * sets the reference size last. A user's edit reaches the processor through those bindings; onIdle
 * brings values back the other way, from parameter to control, without notifications, so a refresh
 * is not taken for an edit. Layout is kept apart in onResize, which works in units of the
 * reference grid.
 */
#include "graphics/pedals/FuzzComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/pedals/PedalActions.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"

namespace
{
// The fuzz's processor parameters (278 is unused).
constexpr int fuzzStatus = 277;
// These numbers are positions in the processor's getParameters() list, which PedalActions indexes
// with them, so they must follow any change in the order of that list.
constexpr int fuzzImpedance = 279;
constexpr int fuzzSustain = 280;
constexpr int fuzzClip = 281;
constexpr int fuzzCrunch = 282;
constexpr int fuzzVoice = 283;
constexpr int fuzzFilter = 284;
constexpr int fuzzScoop = 285;
constexpr int fuzzLoudness = 286;

// The fractions of their frames at which the controls are drawn.
constexpr float fuzzBigKnobScale = 0.52f;
constexpr float fuzzFilterScale = 0.4f;
constexpr float fuzzSmallKnobScale = 0.19f;
constexpr float fuzzFootswitchScale = 0.6f;
constexpr float fuzzTrimmerScale = 0.35f;
constexpr float fuzzLedScale = 0.15f;

// The captions' font: the height handed over, and the fraction of the label's height that replaces it.
constexpr float fuzzCaptionFontHeight = 14.0f;
constexpr float fuzzCaptionRelativeHeight = 0.5f;

juce::Image fuzzImage (const char* name)
{
    return BinaryResources::getImage ("Fuzz", name);
}

// The target is the parameter's index, and 0 to 1 is the whole normalised range of a JUCE
// parameter, so a learned controller can reach both ends of it.
MidiLearnRequest::Data fuzzLearnData (int target)
{
    MidiLearnRequest::Data data;
    data.target = target;
    data.min = 0.0f;
    data.max = 1.0f;
    data.data = Vantor::Variant::null;
    data.tap = false;
    return data;
}

/** The slider at the parameter's limited value over the slider's own range, in single precision. */
void setFuzzSlider (juce::AudioProcessor& processor, juce::Slider& slider, int parameterIndex)
{
    // The limited value is already within 0 to 1 and never NaN, so the result below cannot leave
    // the slider's range.
    const float value = PedalActions::limitedValue (processor, parameterIndex);
    const float minimum = static_cast<float> (slider.getMinimum());
    const float maximum = static_cast<float> (slider.getMaximum());
    // Works for any slider range: on the impedance slider (0 to 100, step 1) a parameter of 0.154
    // gives 0 + 0.154 * 100 = 15.4, which the slider snaps to 15.
    slider.setValue (minimum + value * (maximum - minimum), juce::dontSendNotification);
}
} // namespace

const char* const FuzzComponent::impedanceHelpText = "Use this slider to change the effect of the input impedance.\n"
                                                     "Fuzzes are usually designed with very low input impedance,\n"
                                                     "causing plenty of signal loss and treble roll-off when\n"
                                                     "connectedto a guitar pickup, which is key for most\n"
                                                     "fuzzes signature sound.\n"
                                                     "This control is meant to simulate this effect.\n"
                                                     "We recommend you keep it between 10% and 20% for best\n"
                                                     "results.\n"
                                                     "Increasing it too much will cause a buzzy type of tone\n"
                                                     "typical of fuzz pedals placed after buffered sources.";

// The value labels start with no knob and are attached in the body. The controls are handed the
// processor's address, so the processor must outlive the panel.
FuzzComponent::FuzzComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      loudnessKnob (fuzzImage ("knobFuzzBigKnob.png"), 111, false, {}, false),
      sustainKnob (fuzzImage ("knobFuzzBigKnob.png"), 111, false, {}, false),
      filterKnob (fuzzImage ("knobFuzzFilter.png"), 111, false, {}, false),
      scoopKnob (fuzzImage ("knobFuzzSmallKnob.png"), 111, false, {}, false),
      crunchKnob (fuzzImage ("knobFuzzSmallKnob.png"), 111, false, {}, false),
      clipTrimmer (fuzzImage ("trimmerFuzz.png"), 111, false, {}, true),
      voiceTrimmer (fuzzImage ("trimmerFuzz.png"), 111, false, {}, true),
      footswitch (fuzzImage ("indicatorFuzzFootswitch.png"), false, {}, false),
      statusLed (fuzzImage ("indicatorFuzzLED.png"), false, {}, false), loudnessValueLabel (nullptr),
      sustainValueLabel (nullptr), filterValueLabel (nullptr), scoopValueLabel (nullptr), crunchValueLabel (nullptr),
      clipValueLabel (nullptr), voiceValueLabel (nullptr), impedanceSlider (juce::Slider::LinearVertical, {}),
      clipCaption ({}, {}), voiceCaption ({}, {}), impedanceCaption ({}, {}), impedanceValueLabel ({}, {}),
      infoIcon (juce::String())
{
    // The five knobs and the footswitch get MIDI-learn data; the trimmers, the impedance slider
    // and the lamp get none here. Each target must name the same parameter as the control's
    // binding further down.
    loudnessKnob.setMidiLearn (&processor, fuzzLearnData (fuzzLoudness), nullptr);
    sustainKnob.setMidiLearn (&processor, fuzzLearnData (fuzzSustain), nullptr);
    filterKnob.setMidiLearn (&processor, fuzzLearnData (fuzzFilter), nullptr);
    crunchKnob.setMidiLearn (&processor, fuzzLearnData (fuzzCrunch), nullptr);
    scoopKnob.setMidiLearn (&processor, fuzzLearnData (fuzzScoop), nullptr);
    footswitch.setMidiLearn (&processor, fuzzLearnData (fuzzStatus), nullptr);

    // The slider's range comes before its binding, which fixes its double-click value from it.
    impedanceSlider.setSize (70, 290);
    // The slider has no text box of its own because impedanceValueLabel shows its value, written
    // by onIdle.
    impedanceSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    impedanceSlider.setRange (0.0, 100.0, 1.0);

    // The binding order is the stacking order, bottom to top.
    addMakeVisibleAndBind (loudnessKnob, fuzzLoudness, -1);
    addMakeVisibleAndBind (sustainKnob, fuzzSustain, -1);
    addMakeVisibleAndBind (filterKnob, fuzzFilter, -1);
    addMakeVisibleAndBind (crunchKnob, fuzzCrunch, -1);
    addMakeVisibleAndBind (scoopKnob, fuzzScoop, -1);
    addMakeVisibleAndBind (footswitch, fuzzStatus, -1);
    addMakeVisibleAndBind (clipTrimmer, fuzzClip, -1);
    addMakeVisibleAndBind (voiceTrimmer, fuzzVoice, -1);
    addMakeVisibleAndBind (impedanceSlider, fuzzImpedance, -1);
    // The lamp is bound to the footswitch's parameter, so both show one state.
    addMakeVisibleAndBind (statusLed, fuzzStatus, -1);

    // One display scale, 0 to 10 with no unit, serves all seven read-outs. It is separate from the
    // normalised parameter value and from the range of the slider itself.
    const Vantor::ParameterTextToValueMapper mapper (0.0f, 10.0f, Vantor::linearScale, 1, "");
    loudnessKnob.attachValueLabel (&loudnessValueLabel, mapper);
    sustainKnob.attachValueLabel (&sustainValueLabel, mapper);
    filterKnob.attachValueLabel (&filterValueLabel, mapper);
    crunchKnob.attachValueLabel (&crunchValueLabel, mapper);
    scoopKnob.attachValueLabel (&scoopValueLabel, mapper);
    clipTrimmer.attachValueLabel (&clipValueLabel, mapper);
    voiceTrimmer.attachValueLabel (&voiceValueLabel, mapper);
    for (KnobListeningValueLabel* label : { &loudnessValueLabel, &sustainValueLabel, &filterValueLabel,
                                            &scoopValueLabel, &crunchValueLabel, &clipValueLabel, &voiceValueLabel })
        addChildComponent (*label, -1);

    // One row for each text label. It holds a reference, so the loops below change the panel's own
    // members and not copies.
    struct Caption
    {
        AutoResizableLabel& label;
        juce::Typeface::Ptr typeface;
        juce::Justification justification;
        // Null leaves the label's text alone: the percentage read-out gets its text from onIdle.
        const char* text;
    };
    const Caption captions[] = {
        { clipCaption, RigloftLookAndFeel::Fonts::getDefaultFont(), juce::Justification::left, "Clip" },
        { voiceCaption, RigloftLookAndFeel::Fonts::getDefaultFont(), juce::Justification::left, "Voice" },
        { impedanceCaption, RigloftLookAndFeel::Fonts::getDefaultFontBold(), juce::Justification::centred, "Z" },
        { impedanceValueLabel, RigloftLookAndFeel::Fonts::getDefaultFont(), juce::Justification::centred, nullptr },
    };
    for (const Caption& caption : captions)
    {
        // A scale of 1.0 keeps the glyphs at full width, where a lower one would let long text be
        // squeezed to fit.
        caption.label.setMinimumHorizontalScale (1.0f);
        if (caption.text != nullptr)
            caption.label.setText (caption.text, juce::dontSendNotification);
        // The relative height decides the size on screen: a label 36 high, as set in onResize,
        // gets text 36 * 0.5 = 18 high, not 14.
        caption.label.setFont (juce::Font (caption.typeface).withHeight (fuzzCaptionFontHeight),
                               fuzzCaptionRelativeHeight);
        caption.label.setJustificationType (caption.justification);
    }
    // These join after the bound controls, each at the front, so they are stacked above them in
    // table order.
    for (const Caption& caption : captions)
        addAndMakeVisible (caption.label, -1);

    infoIcon.setImage (BinaryResources::getImage ("IconInfo.png"));
    // JUCE shows a tooltip only while a TooltipWindow exists, and this panel does not create one.
    infoIcon.setTooltip (impedanceHelpText);
    addAndMakeVisible (infoIcon, -1);

    // Stays last, so that any layout it starts finds every child configured and added.
    setReferenceSize (referenceWidth, referenceHeight);
}

// Members are destroyed in reverse order of declaration, so the value labels go before the knobs
// they are attached to.
FuzzComponent::~FuzzComponent() = default;

void FuzzComponent::paint (juce::Graphics& g)
{
    const juce::Image skin = fuzzImage ("fuzzSkin.png");
    // stretchToFit ignores the image's proportions, so the skin always covers the same area as the
    // grid the controls are placed on. The final false draws the image's own colours instead of
    // using it as a mask for the current brush.
    g.drawImage (skin, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void FuzzComponent::onResize()
{
    // Without a helper there is no grid to convert from, so the children keep the bounds they
    // have.
    const auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    struct Scaled
    {
        juce::Component& control;
        float scale;
    };
    const Scaled scaled[] = {
        { loudnessKnob, fuzzBigKnobScale }, { sustainKnob, fuzzBigKnobScale },  { filterKnob, fuzzFilterScale },
        { scoopKnob, fuzzSmallKnobScale },  { crunchKnob, fuzzSmallKnobScale }, { footswitch, fuzzFootswitchScale },
        { clipTrimmer, fuzzTrimmerScale },  { voiceTrimmer, fuzzTrimmerScale }, { statusLed, fuzzLedScale },
    };
    // A scale transform works about the parent's origin, so it moves a control as well as
    // shrinking it. The centres are therefore set after the transforms.
    for (const Scaled& s : scaled)
        s.control.setTransform (juce::AffineTransform::scale (s.scale));

    // The size is set anew on each layout, so nothing left by the previous one carries over into
    // setCenter.
    for (AutoResizableLabel* label : { &clipCaption, &voiceCaption, &impedanceCaption, &impedanceValueLabel })
        label->setSize (100, 36);

    // Lamp, footswitch and filter knob share the middle line at 250; the two knob pairs stand 78
    // units to either side of it, at 172 and 328.
    helper->setCenter (statusLed, 250, 67);
    helper->setCenter (footswitch, 250, 351);
    helper->setCenter (loudnessKnob, 172, 109);
    helper->setCenter (sustainKnob, 328, 109);
    helper->setCenter (scoopKnob, 172, 205);
    helper->setCenter (crunchKnob, 328, 205);
    helper->setCenter (filterKnob, 250, 192);
    helper->setCenter (clipTrimmer, 430, 412);
    helper->setCenter (voiceTrimmer, 430, 447);
    helper->setCenter (clipCaption, 495, 412);
    helper->setCenter (voiceCaption, 495, 447);
    // At 290 high and centred on 185 the slider spans 40 to 330, which leaves its read-out at 30
    // and its caption at 340 just beyond the ends.
    helper->setCenter (impedanceSlider, 446, 185);
    helper->setCenter (impedanceCaption, 446, 340);
    helper->setCenter (impedanceValueLabel, 446, 30);

    // Each knob's read-out shares its knob's x and sits above it, for example 109 - 75 = 34 for
    // loudness; those of the trimmers sit 50 units to the left. Moving a control means moving its
    // read-out too.
    helper->setCenterPreservingSize (loudnessValueLabel, 172, 34);
    helper->setCenterPreservingSize (sustainValueLabel, 328, 34);
    helper->setCenterPreservingSize (scoopValueLabel, 172, 175);
    helper->setCenterPreservingSize (crunchValueLabel, 328, 175);
    helper->setCenterPreservingSize (filterValueLabel, 250, 142);
    helper->setCenterPreservingSize (clipValueLabel, 380, 412);
    helper->setCenterPreservingSize (voiceValueLabel, 380, 447);

    infoIcon.setSize (28, 28);
    helper->setCenter (infoIcon, 446, 370);
}

// Polling picks up changes made elsewhere, such as host automation, without a parameter listener
// here.
void FuzzComponent::onIdle()
{
    setFuzzSlider (processor, loudnessKnob, fuzzLoudness);
    setFuzzSlider (processor, sustainKnob, fuzzSustain);
    setFuzzSlider (processor, filterKnob, fuzzFilter);
    setFuzzSlider (processor, crunchKnob, fuzzCrunch);
    setFuzzSlider (processor, scoopKnob, fuzzScoop);
    setFuzzSlider (processor, clipTrimmer, fuzzClip);
    setFuzzSlider (processor, voiceTrimmer, fuzzVoice);
    setFuzzSlider (processor, impedanceSlider, fuzzImpedance);

    // Read once, so that switch and lamp cannot disagree within a tick.
    const bool on = PedalActions::isOn (processor, fuzzStatus);
    footswitch.setToggleState (on, juce::dontSendNotification);
    statusLed.setToggleState (on, juce::dontSendNotification);

    // Takes the value back from the slider, so it must follow the slider's update above and shows
    // the snapped whole step, not the raw parameter.
    impedanceValueLabel.setText (juce::String (impedanceSlider.getValue()) + " %", juce::dontSendNotification);
}
