/*
 * Builds the reverb panel, lays it out and polls the processor to keep it current. The constructor
 * binds every control to a parameter, and several controls share one: the footswitch and power
 * lamp show the status, while the position switch and its two lamps show the position. The pre
 * lamp runs against its parameter, so it needs its own click action and a negated state in onIdle.
 * Values flow from control to processor through the bindings and back on each idle tick without
 * notifications.
 */
#include "graphics/pedals/ReverbComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/pedals/PedalActions.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"

namespace
{
// The reverb's processor parameters.
constexpr int reverbStatus = 16;
// Each number is a position in the processor's getParameters() list and serves three uses that
// must agree: the MIDI-learn target, the binding and the polling in onIdle.
constexpr int reverbWetLevel = 17;
constexpr int reverbPreDelay = 18;
constexpr int reverbTime = 19;
constexpr int reverbHpf = 20;
constexpr int reverbLpf = 21;
constexpr int reverbModRate = 22;
constexpr int reverbModDepth = 23;
constexpr int reverbPosition = 24;

/** Knobs and switches are drawn at this fraction of their frame. */
constexpr float reverbControlScale = 0.6f;

juce::Image reverbImage (const char* name)
{
    return BinaryResources::getImage ("Reverb", name);
}

// Spans the full normalised range, 0 to 1, for the parameter whose index is the target.
MidiLearnRequest::Data reverbLearnData (int target)
{
    MidiLearnRequest::Data data;
    data.target = target;
    data.min = 0.0f;
    data.max = 1.0f;
    data.data = Vantor::Variant::null;
    data.tap = false;
    return data;
}

// Moves a knob to its parameter's value. The parameter is normalised while the knob may have any
// range, so the value is scaled to the knob's own limits: 0.25 on a range of 0 to 10 gives 2.5.
void setKnobFromParameter (juce::AudioProcessor& processor, juce::Slider& knob, int parameterIndex)
{
    const float value = PedalActions::limitedValue (processor, parameterIndex);
    const float minimum = static_cast<float> (knob.getMinimum());
    const float maximum = static_cast<float> (knob.getMaximum());
    // Without dontSendNotification each refresh would reach the knob's listeners as if the user
    // had turned it.
    knob.setValue (value * (maximum - minimum) + minimum, juce::dontSendNotification);
}
} // namespace

// The seven knobs share one film strip and the pre and post lamps another. The footswitch image is
// fetched without the "Reverb" group name, unlike the panel's other images.
ReverbComponent::ReverbComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      wetLevelKnob (reverbImage ("knobReverb.png"), 111, false, {}, false),
      timeKnob (reverbImage ("knobReverb.png"), 111, false, {}, false),
      preDelayKnob (reverbImage ("knobReverb.png"), 111, false, {}, false),
      hpfKnob (reverbImage ("knobReverb.png"), 111, false, {}, false),
      lpfKnob (reverbImage ("knobReverb.png"), 111, false, {}, false),
      modRateKnob (reverbImage ("knobReverb.png"), 111, false, {}, false),
      modDepthKnob (reverbImage ("knobReverb.png"), 111, false, {}, false),
      positionSwitch (reverbImage ("buttonReverbPrePost.png"), true, {}, false),
      footswitch (BinaryResources::getImage ("buttonStompFootswitchUniversal.png"), false, {}, false),
      powerLed (reverbImage ("indicatorReverbPower.png"), false, {}, false),
      preLed (reverbImage ("indicatorReverbLED.png"), false, {}, false),
      postLed (reverbImage ("indicatorReverbLED.png"), false, {}, false), preDelayValueLabel (nullptr),
      wetLevelValueLabel (nullptr), timeValueLabel (nullptr), hpfValueLabel (nullptr), lpfValueLabel (nullptr),
      modRateValueLabel (nullptr), modDepthValueLabel (nullptr)
{
    // The knobs, the position switch and the footswitch can be learned; the three lamps get no
    // MIDI-learn data here.
    wetLevelKnob.setMidiLearn (&processor, reverbLearnData (reverbWetLevel), nullptr);
    timeKnob.setMidiLearn (&processor, reverbLearnData (reverbTime), nullptr);
    preDelayKnob.setMidiLearn (&processor, reverbLearnData (reverbPreDelay), nullptr);
    hpfKnob.setMidiLearn (&processor, reverbLearnData (reverbHpf), nullptr);
    lpfKnob.setMidiLearn (&processor, reverbLearnData (reverbLpf), nullptr);
    modRateKnob.setMidiLearn (&processor, reverbLearnData (reverbModRate), nullptr);
    modDepthKnob.setMidiLearn (&processor, reverbLearnData (reverbModDepth), nullptr);
    positionSwitch.setMidiLearn (&processor, reverbLearnData (reverbPosition), nullptr);
    footswitch.setMidiLearn (&processor, reverbLearnData (reverbStatus), nullptr);

    // Each call adds its control in front of the earlier ones, so this order is also the stacking
    // order.
    addMakeVisibleAndBind (wetLevelKnob, reverbWetLevel, -1);
    addMakeVisibleAndBind (timeKnob, reverbTime, -1);
    addMakeVisibleAndBind (preDelayKnob, reverbPreDelay, -1);
    addMakeVisibleAndBind (hpfKnob, reverbHpf, -1);
    addMakeVisibleAndBind (lpfKnob, reverbLpf, -1);
    addMakeVisibleAndBind (modRateKnob, reverbModRate, -1);
    addMakeVisibleAndBind (modDepthKnob, reverbModDepth, -1);
    addMakeVisibleAndBind (positionSwitch, reverbPosition, -1);
    addMakeVisibleAndBind (footswitch, reverbStatus, -1);
    addMakeVisibleAndBind (powerLed, reverbStatus, -1);
    // Both position lamps are bound to the same parameter. The pre lamp's click action is replaced
    // further down, and that assignment must stay after this binding to have the last word.
    addMakeVisibleAndBind (preLed, reverbPosition, -1);
    addMakeVisibleAndBind (postLed, reverbPosition, -1);

    using Mapper = Vantor::ParameterTextToValueMapper;
    // Each mapper carries the range and unit its label displays, apart from the knob's own range.
    // On a linear scale the pre-delay's 0 to 200 ms puts a quarter of the travel at 50 ms.
    wetLevelKnob.attachValueLabel (&wetLevelValueLabel, Mapper (0.0f, 100.0f, Vantor::linearScale, 0, "%"));
    preDelayKnob.attachValueLabel (&preDelayValueLabel, Mapper (0.0f, 200.0f, Vantor::linearScale, 0, "ms"));
    timeKnob.attachValueLabel (&timeValueLabel, Mapper (0.0f, 10.0f, Vantor::linearScale, 1, ""));
    // The two filter read-outs use bentScale, so the linear rule does not give their value at a
    // knob position.
    hpfKnob.attachValueLabel (&hpfValueLabel, Mapper (20.0f, 1000.0f, Vantor::bentScale, 0, "Hz"));
    lpfKnob.attachValueLabel (&lpfValueLabel, Mapper (1000.0f, 22050.0f, Vantor::bentScale, 0, "Hz"));
    modDepthKnob.attachValueLabel (&modDepthValueLabel, Mapper (0.0f, 100.0f, Vantor::linearScale, 0, "%"));
    modRateKnob.attachValueLabel (&modRateValueLabel, Mapper (0.1f, 10.0f, Vantor::linearScale, 1, "Hz"));

    // addChildComponent, unlike addAndMakeVisible, does not turn a label's visibility on.
    addChildComponent (wetLevelValueLabel, -1);
    addChildComponent (preDelayValueLabel, -1);
    addChildComponent (timeValueLabel, -1);
    addChildComponent (hpfValueLabel, -1);
    addChildComponent (lpfValueLabel, -1);
    addChildComponent (modRateValueLabel, -1);
    addChildComponent (modDepthValueLabel, -1);

    // The pre lamp is lit for the opposite of its parameter: a click flips the parameter instead of writing the
    // lamp's own new state. The binding's title stays.
    preLed.onClick = PedalActions::makeFlipAction (processor, reverbPosition);

    // Comes after every child has been added, because onResize places all of them.
    setReferenceSize (referenceWidth, referenceHeight);
}

ReverbComponent::~ReverbComponent() = default;

void ReverbComponent::paint (juce::Graphics& g)
{
    const juce::Image skin = reverbImage ("ReverbSkin.png");
    // The skin fills the whole panel whatever its proportions, so it stays aligned with the grid
    // positions used in onResize.
    g.drawImage (skin, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void ReverbComponent::onResize()
{
    // With no helper the grid cannot be converted to pixels, so nothing is moved.
    const auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    // All the controls share one scale, so a list of pointers is enough. The value labels are left
    // out and are not shrunk. A control added to the panel has to be listed here as well.
    juce::Component* const scaled[] = { &wetLevelKnob, &timeKnob,    &preDelayKnob, &hpfKnob,
                                        &lpfKnob,      &modRateKnob, &modDepthKnob, &positionSwitch,
                                        &footswitch,   &powerLed,    &preLed,       &postLed };
    // The transform scales about the parent's origin and so shifts a control too, which is why the
    // centres are set afterwards.
    for (auto* control : scaled)
        control->setTransform (juce::AffineTransform::scale (reverbControlScale));

    // The knobs stand in columns at x = 97, 184 and 271, 87 apart, and in rows at y = 169, 288 and
    // 407, 119 apart.
    helper->setCenter (wetLevelKnob, 97, 169);
    helper->setCenter (positionSwitch, 184, 173);
    helper->setCenter (preDelayKnob, 271, 169);
    helper->setCenter (lpfKnob, 97, 288);
    helper->setCenter (timeKnob, 184, 288);
    helper->setCenter (hpfKnob, 271, 288);
    helper->setCenter (modDepthKnob, 97, 407);
    helper->setCenter (modRateKnob, 271, 407);
    helper->setCenter (footswitch, 183, 488);
    helper->setCenter (powerLed, 183, 447);
    // The lamps sit 45 units above and below the position switch, whose centre is at y = 173.
    helper->setCenter (preLed, 184, 128);
    helper->setCenter (postLed, 184, 218);

    // Each read-out is centred 47 units above its knob, for example 169 - 47 = 122, so the two
    // must be moved together.
    helper->setCenterPreservingSize (wetLevelValueLabel, 97, 122);
    helper->setCenterPreservingSize (preDelayValueLabel, 271, 122);
    helper->setCenterPreservingSize (lpfValueLabel, 97, 241);
    helper->setCenterPreservingSize (timeValueLabel, 184, 241);
    helper->setCenterPreservingSize (hpfValueLabel, 271, 241);
    helper->setCenterPreservingSize (modDepthValueLabel, 97, 360);
    helper->setCenterPreservingSize (modRateValueLabel, 271, 360);
}

// Reads all the parameters on every tick, so changes from a host or another control show up
// without a listener.
void ReverbComponent::onIdle()
{
    setKnobFromParameter (processor, wetLevelKnob, reverbWetLevel);
    setKnobFromParameter (processor, preDelayKnob, reverbPreDelay);
    setKnobFromParameter (processor, timeKnob, reverbTime);
    setKnobFromParameter (processor, hpfKnob, reverbHpf);
    setKnobFromParameter (processor, lpfKnob, reverbLpf);
    setKnobFromParameter (processor, modRateKnob, reverbModRate);
    setKnobFromParameter (processor, modDepthKnob, reverbModDepth);

    footswitch.setToggleState (PedalActions::isOn (processor, reverbStatus), juce::dontSendNotification);
    powerLed.setToggleState (PedalActions::isOn (processor, reverbStatus), juce::dontSendNotification);
    positionSwitch.setToggleState (PedalActions::isOn (processor, reverbPosition), juce::dontSendNotification);
    // The negation lights the pre lamp when the post lamp is dark: a position of 0.2 lights pre,
    // and 0.5 or more lights post. NaN counts as off and so lights pre.
    preLed.setToggleState (!PedalActions::isOn (processor, reverbPosition), juce::dontSendNotification);
    postLed.setToggleState (PedalActions::isOn (processor, reverbPosition), juce::dontSendNotification);
}
