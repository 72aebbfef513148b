/*
 * Shows the distortion pedal's parameters as knobs, switches and lamps, and passes the user's
 * changes back through parameter bindings. The constructor loads the pictures, gives each operable
 * control its MIDI-learn data and binds knobs, switches and lamps to their parameters. From then
 * on onIdle() copies the current values into them silently, so the panel holds no settings of its
 * own. The one exception to the plain binding is the lower mode lamp, which shows the opposite of
 * its parameter and needs its own click action. Placement is done on resize in reference-grid
 * units.
 */
#include "graphics/pedals/DistortionComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/pedals/PedalActions.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"

namespace
{
// The distortion's processor parameters.
constexpr int distortionStatus = 25;
// The numbers skip from 25 to 31, so these indices cannot be reached by counting on from the
// status.
constexpr int distortionGain = 31;
constexpr int distortionTone = 32;
constexpr int distortionVolume = 33;
constexpr int distortionMode = 34;
constexpr int distortionClipping = 35;
constexpr int distortionMoreGain = 36;
constexpr int distortionLowBoost = 37;

/** Knobs, switches and lamps are drawn at this fraction of their frame. */
constexpr float distortionControlScale = 0.6f;

juce::Image distortionImage (const char* name)
{
    return BinaryResources::getImage ("Distortion", name);
}

// Every learnable control here covers the full 0 to 1 span and none acts as a tap, so the target
// is the sole thing that varies.
MidiLearnRequest::Data distortionLearnData (int target)
{
    MidiLearnRequest::Data data;
    data.target = target;
    data.min = 0.0f;
    data.max = 1.0f;
    data.data = Vantor::Variant::null;
    data.tap = false;
    return data;
}

// The 0 to 1 value is spread over the knob's own limits: on a knob from 0 to 10, 0.7 lands on 7.
// The update is silent, so that showing a value does not count as a user's edit.
void setDistortionKnob (juce::AudioProcessor& processor, juce::Slider& knob, int parameterIndex)
{
    const float value = PedalActions::limitedValue (processor, parameterIndex);
    const float minimum = static_cast<float> (knob.getMinimum());
    const float maximum = static_cast<float> (knob.getMaximum());
    knob.setValue (value * (maximum - minimum) + minimum, juce::dontSendNotification);
}

// Also silent, for the same reason. It fits controls that light up with their parameter; the lower
// mode lamp needs the inverse and is set separately in onIdle().
void setDistortionButton (juce::AudioProcessor& processor, juce::Button& button, int parameterIndex)
{
    button.setToggleState (PedalActions::isOn (processor, parameterIndex), juce::dontSendNotification);
}
} // namespace

// Keeps a reference to the processor, which must therefore live longer than the panel.
DistortionComponent::DistortionComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      gainKnob (distortionImage ("knobDistortion.png"), 111, false, {}, false),
      toneKnob (distortionImage ("knobDistortion.png"), 111, false, {}, false),
      volumeKnob (distortionImage ("knobDistortion.png"), 111, false, {}, false),
      modeSwitch (distortionImage ("buttonDistortionSwitch.png"), false, {}, false),
      clippingSwitch (distortionImage ("buttonDistortionSwitch.png"), false, {}, false),
      moreGainSwitch (distortionImage ("buttonDistortionSwitch.png"), false, {}, false),
      lowBoostSwitch (distortionImage ("buttonDistortionSwitch.png"), false, {}, false),
      modeUpperLed (distortionImage ("indicatorDistortionLED.png"), false, {}, false),
      modeLowerLed (distortionImage ("indicatorDistortionLED.png"), false, {}, false),
      clippingLed (distortionImage ("indicatorDistortionLED.png"), false, {}, false),
      moreGainLed (distortionImage ("indicatorDistortionLED.png"), false, {}, false),
      lowBoostLed (distortionImage ("indicatorDistortionLED.png"), false, {}, false),
      footswitch (BinaryResources::getImage ("buttonStompFootswitchUniversal.png"), false, {}, false),
      powerLed (distortionImage ("indicatorDistortionPower.png"), false, {}, false), gainValueLabel (nullptr),
      toneValueLabel (nullptr), volumeValueLabel (nullptr)
{
    // Lamps are left out: each one's parameter can be learned on the switch or footswitch it
    // belongs to.
    gainKnob.setMidiLearn (&processor, distortionLearnData (distortionGain), nullptr);
    toneKnob.setMidiLearn (&processor, distortionLearnData (distortionTone), nullptr);
    volumeKnob.setMidiLearn (&processor, distortionLearnData (distortionVolume), nullptr);
    modeSwitch.setMidiLearn (&processor, distortionLearnData (distortionMode), nullptr);
    clippingSwitch.setMidiLearn (&processor, distortionLearnData (distortionClipping), nullptr);
    moreGainSwitch.setMidiLearn (&processor, distortionLearnData (distortionMoreGain), nullptr);
    lowBoostSwitch.setMidiLearn (&processor, distortionLearnData (distortionLowBoost), nullptr);
    footswitch.setMidiLearn (&processor, distortionLearnData (distortionStatus), nullptr);

    // The binding order is the stacking order, bottom to top.
    addMakeVisibleAndBind (gainKnob, distortionGain, -1);
    addMakeVisibleAndBind (toneKnob, distortionTone, -1);
    addMakeVisibleAndBind (volumeKnob, distortionVolume, -1);
    addMakeVisibleAndBind (lowBoostSwitch, distortionLowBoost, -1);
    addMakeVisibleAndBind (modeSwitch, distortionMode, -1);
    addMakeVisibleAndBind (clippingSwitch, distortionClipping, -1);
    addMakeVisibleAndBind (moreGainSwitch, distortionMoreGain, -1);
    addMakeVisibleAndBind (footswitch, distortionStatus, -1);
    addMakeVisibleAndBind (powerLed, distortionStatus, -1);
    addMakeVisibleAndBind (lowBoostLed, distortionLowBoost, -1);
    // Both mode lamps are bound to the same parameter, and the lower one has its click action
    // replaced further down, which must stay after this binding.
    addMakeVisibleAndBind (modeUpperLed, distortionMode, -1);
    addMakeVisibleAndBind (modeLowerLed, distortionMode, -1);
    addMakeVisibleAndBind (clippingLed, distortionClipping, -1);
    addMakeVisibleAndBind (moreGainLed, distortionMoreGain, -1);

    using Mapper = Vantor::ParameterTextToValueMapper;
    // The 0 to 10 range belongs to the label's text; the parameter itself stays a 0 to 1 fraction.
    gainKnob.attachValueLabel (&gainValueLabel, Mapper (0.0f, 10.0f, Vantor::linearScale, 1, ""));
    toneKnob.attachValueLabel (&toneValueLabel, Mapper (0.0f, 10.0f, Vantor::linearScale, 1, ""));
    volumeKnob.attachValueLabel (&volumeValueLabel, Mapper (0.0f, 10.0f, Vantor::linearScale, 1, ""));

    // Added after the knobs and hidden at first. onIdle() does not touch them, as they work
    // through their attachment to the knobs.
    addChildComponent (gainValueLabel, -1);
    addChildComponent (toneValueLabel, -1);
    addChildComponent (volumeValueLabel, -1);

    // The lower mode lamp is lit for the opposite of its parameter: a click flips the parameter instead of writing
    // the lamp's own new state. The binding's title stays.
    modeLowerLed.onClick = PedalActions::makeFlipAction (processor, distortionMode);

    // The coordinates in onResize() are positions on this grid, so changing its size means
    // revising them all.
    setReferenceSize (referenceWidth, referenceHeight);
}

DistortionComponent::~DistortionComponent() = default;

void DistortionComponent::paint (juce::Graphics& g)
{
    const juce::Image skin = distortionImage ("DistortionSkin.png");
    // The skin is stretched over the full bounds even if its proportions differ, and the final
    // false keeps its own colours instead of using it as a mask.
    g.drawImage (skin, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void DistortionComponent::onResize()
{
    // No helper means no grid, so nothing is placed.
    const auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    juce::Component* const scaled[] = { &gainKnob,       &toneKnob,       &volumeKnob,   &modeSwitch,   &clippingSwitch,
                                        &moreGainSwitch, &lowBoostSwitch, &modeUpperLed, &modeLowerLed, &clippingLed,
                                        &moreGainLed,    &lowBoostLed,    &footswitch,   &powerLed };
    // Setting a transform replaces the previous one, so the 0.6 does not build up over several
    // resizes.
    for (auto* control : scaled)
        control->setTransform (juce::AffineTransform::scale (distortionControlScale));

    helper->setCenter (volumeKnob, 97, 169);
    helper->setCenter (toneKnob, 184, 169);
    helper->setCenter (gainKnob, 271, 169);
    helper->setCenter (lowBoostSwitch, 184, 297);
    helper->setCenter (modeSwitch, 97, 390);
    helper->setCenter (clippingSwitch, 184, 390);
    helper->setCenter (moreGainSwitch, 271, 390);
    helper->setCenter (footswitch, 183, 488);
    helper->setCenter (powerLed, 183, 447);
    helper->setCenter (lowBoostLed, 184, 255);
    // The mode lamps lie 54 units either side of their switch at 390: 336 above and 444 below. The
    // clipping and more-gain lamps use the same 54 above theirs.
    helper->setCenter (modeUpperLed, 97, 336);
    helper->setCenter (modeLowerLed, 97, 444);
    helper->setCenter (clippingLed, 184, 336);
    helper->setCenter (moreGainLed, 271, 336);

    // Value labels stand 50 units above the knobs, 169 - 50 = 119, and share their x positions, so
    // each pair has to move together.
    helper->setCenterPreservingSize (volumeValueLabel, 97, 119);
    helper->setCenterPreservingSize (toneValueLabel, 184, 119);
    helper->setCenterPreservingSize (gainValueLabel, 271, 119);
}

void DistortionComponent::onIdle()
{
    // Reading everything on each tick means that changes made by the host or a MIDI controller
    // show up without a listener per control.
    setDistortionKnob (processor, gainKnob, distortionGain);
    setDistortionKnob (processor, toneKnob, distortionTone);
    setDistortionKnob (processor, volumeKnob, distortionVolume);

    setDistortionButton (processor, lowBoostSwitch, distortionLowBoost);
    setDistortionButton (processor, clippingSwitch, distortionClipping);
    setDistortionButton (processor, moreGainSwitch, distortionMoreGain);
    setDistortionButton (processor, modeSwitch, distortionMode);

    // A click on a lamp may toggle the lamp's own state; this refresh sets it back to what the
    // parameter says.
    setDistortionButton (processor, modeUpperLed, distortionMode);
    setDistortionButton (processor, footswitch, distortionStatus);
    setDistortionButton (processor, powerLed, distortionStatus);
    setDistortionButton (processor, lowBoostLed, distortionLowBoost);
    setDistortionButton (processor, clippingLed, distortionClipping);
    setDistortionButton (processor, moreGainLed, distortionMoreGain);

    // With the upper lamp following the parameter directly, exactly one of the two is lit after
    // each tick: the upper when the mode is on, the lower when it is off.
    modeLowerLed.setToggleState (!PedalActions::isOn (processor, distortionMode), juce::dontSendNotification);
}
