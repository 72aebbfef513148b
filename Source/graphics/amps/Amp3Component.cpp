#include "graphics/amps/Amp3Component.h"

#include "graphics/resources/BinaryResources.h"

namespace
{
const char* const amp3Folder = "Amp 3";
constexpr int amp3KnobFrames = 111;
constexpr int amp3Knobs = 13;

juce::Image amp3Image (const char* name)
{
    return BinaryResources::getImage (amp3Folder, name);
}

// Reference centres on the 1600 x 900 canvas, knobs in member order. Each channel's knobs stand in two rows of three
// (upper row Presence, Master, Gain at y 534; lower row Bass, Mid, Treble at y 604), columns 57 apart, channel 2 231
// right of channel 1; Output alone in the lower row. A label sits 40 above an upper-row knob, 40 below a lower-row one.
struct Amp3Place
{
    int x, y, labelY;
};
constexpr int amp3UpperY = 534;
constexpr int amp3LowerY = 604;
constexpr int amp3UpperLabelY = 494;
constexpr int amp3LowerLabelY = 644;
constexpr Amp3Place amp3KnobPlaces[amp3Knobs] = {
    { 689, amp3UpperY, amp3UpperLabelY }, // Ch1 Gain
    { 575, amp3LowerY, amp3LowerLabelY }, // Ch1 Bass
    { 632, amp3LowerY, amp3LowerLabelY }, // Ch1 Mid
    { 689, amp3LowerY, amp3LowerLabelY }, // Ch1 Treble
    { 575, amp3UpperY, amp3UpperLabelY }, // Ch1 Presence
    { 632, amp3UpperY, amp3UpperLabelY }, // Ch1 Master
    { 920, amp3UpperY, amp3UpperLabelY }, // Ch2 Gain
    { 806, amp3LowerY, amp3LowerLabelY }, // Ch2 Bass
    { 863, amp3LowerY, amp3LowerLabelY }, // Ch2 Mid
    { 920, amp3LowerY, amp3LowerLabelY }, // Ch2 Treble
    { 806, amp3UpperY, amp3UpperLabelY }, // Ch2 Presence
    { 863, amp3UpperY, amp3UpperLabelY }, // Ch2 Master
    { 473, amp3LowerY, amp3LowerLabelY }, // Output
};
// The knobs' placing order, as member positions: Output, then each channel's Bass, Presence, Master, Mid, Treble,
// Gain.
constexpr int amp3KnobPlacingOrder[amp3Knobs] = { 12, 1, 4, 5, 2, 3, 0, 7, 10, 11, 8, 9, 6 };

// The channel section on the middle line, the tube block to its right and the power switch below its LED.
constexpr int amp3ChannelY = 569;
constexpr int amp3Ch1ModeX = 541;
constexpr int amp3Ch1LightX = 729;
constexpr int amp3Ch2ModeX = 769;
constexpr int amp3Ch2LightX = 957;
constexpr int amp3ChannelSelectX = 1009;
constexpr int amp3TubeSwitchX = 1120;
constexpr int amp3TubeLightX = 1177;
constexpr int amp3EL34Y = 534;
constexpr int amp36L6Y = 569;
constexpr int amp3KT88Y = 604;
constexpr int amp3PowerX = 405;
constexpr int amp3PowerSwitchY = 604;
constexpr int amp3PowerLightY = 534;

// The values the channel LEDs and the tube controls write.
constexpr float amp3Channel1Value = 0.0f;
constexpr float amp3Channel2Value = 1.0f;
constexpr float amp3EL34Value = 0.0f;
constexpr float amp36L6Value = 0.5f;
constexpr float amp3KT88Value = 1.0f;
constexpr int amp3Tubes = 3;
} // namespace

Amp3Component::Amp3Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binderToCopy, name),
      ch1GainKnob (amp3Image ("KnobAmp3Ch1Gain.png"), amp3KnobFrames, false, {}, false),
      ch1BassKnob (amp3Image ("KnobAmp3Ch1Bass.png"), amp3KnobFrames, false, {}, false),
      ch1MidKnob (amp3Image ("KnobAmp3Ch1Mid.png"), amp3KnobFrames, false, {}, false),
      ch1TrebleKnob (amp3Image ("KnobAmp3Ch1Treble.png"), amp3KnobFrames, false, {}, false),
      ch1PresenceKnob (amp3Image ("KnobAmp3Ch1Presence.png"), amp3KnobFrames, false, {}, false),
      ch1MasterKnob (amp3Image ("KnobAmp3Ch1Master.png"), amp3KnobFrames, false, {}, false),
      ch2GainKnob (amp3Image ("KnobAmp3Ch2Gain.png"), amp3KnobFrames, false, {}, false),
      ch2BassKnob (amp3Image ("KnobAmp3Ch2Bass.png"), amp3KnobFrames, false, {}, false),
      ch2MidKnob (amp3Image ("KnobAmp3Ch2Mid.png"), amp3KnobFrames, false, {}, false),
      ch2TrebleKnob (amp3Image ("KnobAmp3Ch2Treble.png"), amp3KnobFrames, false, {}, false),
      ch2PresenceKnob (amp3Image ("KnobAmp3Ch2Presence.png"), amp3KnobFrames, false, {}, false),
      ch2MasterKnob (amp3Image ("KnobAmp3Ch2Master.png"), amp3KnobFrames, false, {}, false),
      outputKnob (amp3Image ("KnobAmp3Output.png"), amp3KnobFrames, false, {}, false),
      ch1ModeSwitch (amp3Image ("ButtonAmp3CH1TightNormal.png"), false, {}, false),
      ch2ModeSwitch (amp3Image ("ButtonAmp3CH2TightNormal.png"), false, {}, false),
      channelSelectSwitch (amp3Image ("ButtonAmp3ChannelSelect.png"), true, {}, false),
      powerSwitch (amp3Image ("ButtonAmp3PowerSwitch.png"), true, {}, false),
      powerLight (amp3Image ("ButtonAmp3PowerLED.png"), true, {}, false),
      ch1Light (amp3Image ("IndicatorAmp3CH1LED.png"), true, {}, false),
      ch2Light (amp3Image ("IndicatorAmp3CH2LED.png"), false, {}, false),
      el34Switch (amp3Image ("ButtonAmp3EL34Switch.png"), false, {}, false),
      el34Light (amp3Image ("IndicatorAmp3EL34LED.png"), false, {}, false),
      sixL6Switch (amp3Image ("ButtonAmp36L6Switch.png"), false, {}, false),
      sixL6Light (amp3Image ("IndicatorAmp36L6LED.png"), false, {}, false),
      kt88Switch (amp3Image ("ButtonAmp3KT88Switch.png"), false, {}, false),
      kt88Light (amp3Image ("ButtonAmp3KT88LED.png"), false, {}, false)
{
    throwWhenTestsAskFor (3);
    const auto knobList = knobs();
    const auto labelList = labels();

    for (int k = 0; k < amp3Knobs; ++k)
        offerMidiLearn (*knobList[(size_t) k], knobLocals[(size_t) k]);
    offerMidiLearn (ch1ModeSwitch, ch1Mode);
    offerMidiLearn (ch2ModeSwitch, ch2Mode);
    offerMidiLearn (channelSelectSwitch, channel);

    for (int k = 0; k < amp3Knobs; ++k)
        bindKnob (*knobList[(size_t) k], knobLocals[(size_t) k]);

    for (auto* button : buttons())
        addMakeVisibleAndListen (*button, -1);

    powerSwitch.isMomentary = true;
    powerLight.isMomentary = true;

    for (int k = 0; k < amp3Knobs; ++k)
        attachValueLabel (*knobList[(size_t) k], *labelList[(size_t) k]);
    for (auto* label : labelList)
        addChildComponent (label, -1);

    ch1ModeSwitch.setTitle ("Channel 1 Mode Button");
    ch2ModeSwitch.setTitle ("Channel 2 Mode Button");
    channelSelectSwitch.setTitle ("Channel Select Button");
    sixL6Switch.setTitle ("6L6 Button");
    el34Switch.setTitle ("EL34 Button");
    kt88Switch.setTitle ("KT 88 Button");

    setReferenceSize (1600, 900);
}

Amp3Component::~Amp3Component()
{
    destroyedPanelsForTests().push_back (3);
}

std::array<FilmStripKnob*, 13> Amp3Component::knobs()
{
    return { &ch1GainKnob, &ch1BassKnob,     &ch1MidKnob,    &ch1TrebleKnob, &ch1PresenceKnob,
             &ch1MasterKnob, &ch2GainKnob,   &ch2BassKnob,   &ch2MidKnob,    &ch2TrebleKnob,
             &ch2PresenceKnob, &ch2MasterKnob, &outputKnob };
}

std::array<KnobListeningValueLabel*, 13> Amp3Component::labels()
{
    return { &ch1GainLabel,     &ch1BassLabel,   &ch1MidLabel,  &ch1TrebleLabel, &ch1PresenceLabel,
             &ch1MasterLabel,   &ch2GainLabel,   &ch2BassLabel, &ch2MidLabel,    &ch2TrebleLabel,
             &ch2PresenceLabel, &ch2MasterLabel, &outputLabel };
}

std::array<FilmStripToggleButton*, 13> Amp3Component::buttons()
{
    return { &ch1ModeSwitch, &ch2ModeSwitch, &channelSelectSwitch, &powerSwitch, &powerLight,
             &ch1Light,      &ch2Light,      &el34Switch,          &el34Light,   &sixL6Switch,
             &sixL6Light,    &kt88Switch,    &kt88Light };
}

void Amp3Component::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    g.drawImage (BinaryResources::getImage (amp3Folder, "Amp3Skin.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
    g.drawImage (BinaryResources::getImage ("BackgroundShadow.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
}

void Amp3Component::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    const auto scale = juce::AffineTransform::scale (controlScale);
    const auto knobList = knobs();
    for (auto* knob : knobList)
        knob->setTransform (scale);
    for (auto* button : buttons())
        button->setTransform (button == &channelSelectSwitch ? juce::AffineTransform::scale (channelSelectScale)
                                                             : scale);

    for (const int k : amp3KnobPlacingOrder)
        helper->setCenter (*knobList[(size_t) k], amp3KnobPlaces[k].x, amp3KnobPlaces[k].y);

    helper->setCenter (ch1ModeSwitch, amp3Ch1ModeX, amp3ChannelY);
    helper->setCenter (ch1Light, amp3Ch1LightX, amp3ChannelY);
    helper->setCenter (ch2ModeSwitch, amp3Ch2ModeX, amp3ChannelY);
    helper->setCenter (ch2Light, amp3Ch2LightX, amp3ChannelY);
    helper->setCenter (channelSelectSwitch, amp3ChannelSelectX, amp3ChannelY);
    helper->setCenter (el34Switch, amp3TubeSwitchX, amp3EL34Y);
    helper->setCenter (el34Light, amp3TubeLightX, amp3EL34Y);
    helper->setCenter (sixL6Switch, amp3TubeSwitchX, amp36L6Y);
    helper->setCenter (sixL6Light, amp3TubeLightX, amp36L6Y);
    helper->setCenter (kt88Switch, amp3TubeSwitchX, amp3KT88Y);
    helper->setCenter (kt88Light, amp3TubeLightX, amp3KT88Y);
    helper->setCenter (powerSwitch, amp3PowerX, amp3PowerSwitchY);
    helper->setCenter (powerLight, amp3PowerX, amp3PowerLightY);

    const auto labelList = labels();
    for (int k = 0; k < amp3Knobs; ++k)
        helper->setCenterPreservingSize (*labelList[(size_t) k], amp3KnobPlaces[k].x, amp3KnobPlaces[k].labelY);
}

void Amp3Component::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    // The clicked switch has already flipped: the channel section's switches write their new state.
    const float v = button->getToggleState() ? 1.0f : 0.0f;

    if (button == &powerSwitch || button == &powerLight)
    {
        resetToDefaults (knobLocals);
        return;
    }

    int local = -1;
    float value = 0.0f;
    if (button == &ch1ModeSwitch)
        local = ch1Mode, value = v;
    else if (button == &ch2ModeSwitch)
        local = ch2Mode, value = v;
    else if (button == &channelSelectSwitch)
        local = channel, value = v;
    else if (button == &ch1Light)
        local = channel, value = amp3Channel1Value;
    else if (button == &ch2Light)
        local = channel, value = amp3Channel2Value;
    else if (button == &el34Switch || button == &el34Light)
        local = powerTube, value = amp3EL34Value;
    else if (button == &sixL6Switch || button == &sixL6Light)
        local = powerTube, value = amp36L6Value;
    else if (button == &kt88Switch || button == &kt88Light)
        local = powerTube, value = amp3KT88Value;

    if (local >= 0)
        writeInOneGesture (local, value);
}

void Amp3Component::onIdle()
{
    const auto knobList = knobs();
    for (int k = 0; k < amp3Knobs; ++k)
        pollKnob (*knobList[(size_t) k], knobLocals[(size_t) k]);

    // The power LED's toggle state is left alone: it is drawn by the mouse press only.
    showToggle (powerSwitch, pollToggle (status));
    const bool channel2 = pollToggle (channel);
    showToggle (channelSelectSwitch, channel2);
    showToggle (ch1ModeSwitch, pollToggle (ch1Mode));
    showToggle (ch2ModeSwitch, pollToggle (ch2Mode));
    // Both LEDs take the same state; the Ch1 LED's reversed frames make exactly one of them lit.
    showToggle (ch1Light, channel2);
    showToggle (ch2Light, channel2);

    showTubeSelection ({ &el34Switch, &sixL6Switch, &kt88Switch }, { &el34Light, &sixL6Light, &kt88Light },
                       pollTubeSelection (powerTube, amp3Tubes));
}
