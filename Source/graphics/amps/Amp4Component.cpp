#include "graphics/amps/Amp4Component.h"

#include "graphics/resources/BinaryResources.h"

namespace
{
const char* const amp4Folder = "Amp 4";
constexpr int amp4KnobFrames = 111;
constexpr int amp4Knobs = 13;

juce::Image amp4Image (const char* name)
{
    return BinaryResources::getImage (amp4Folder, name);
}

// Reference centres on the 1600 x 900 canvas, knobs in member order. Three slanting rows fall to the lower left:
// Rhythm in steps of 48 left and 29 down, Lead in steps of 46 and 29, Master in steps of 90 and 58. Rhythm labels sit
// 40 above their knobs, Lead and Master labels 40 below.
struct Amp4Place
{
    int x, y, labelY;
};
constexpr Amp4Place amp4KnobPlaces[amp4Knobs] = {
    { 583, 532, 492 },  // Rhythm Gain
    { 391, 648, 608 },  // Rhythm Bass
    { 439, 619, 579 },  // Rhythm Middle
    { 487, 590, 550 },  // Rhythm Treble
    { 535, 561, 521 },  // Rhythm Volume
    { 901, 532, 572 },  // Lead Gain
    { 717, 648, 688 },  // Lead Bass
    { 763, 619, 659 },  // Lead Middle
    { 809, 590, 630 },  // Lead Treble
    { 855, 561, 601 },  // Lead Volume
    { 982, 648, 688 },  // Master Deep
    { 1072, 590, 630 }, // Master Presence
    { 1162, 532, 572 }, // Master Volume
};
// The knobs' placing order, as member positions: Rhythm Gain, Lead Gain, Rhythm Volume, Lead Volume, Rhythm Treble,
// Lead Treble, Rhythm Middle, Lead Middle, Rhythm Bass, Lead Bass, Master Volume, Master Presence, Master Deep.
constexpr int amp4KnobPlacingOrder[amp4Knobs] = { 0, 5, 4, 9, 3, 8, 2, 7, 1, 6, 12, 11, 10 };
constexpr int amp4LeadMiddle = 7; // its label is placed and scaled like a knob

constexpr int amp4ChannelLightY = 507;
constexpr int amp4RhythmLightX = 640;
constexpr int amp4LeadLightX = 955;
constexpr int amp4PowerX = 1302;
constexpr int amp4PowerY = 532;
constexpr int amp4TubeY = 603;
constexpr int amp4EL34X = 1222; // the tube lights 58 apart
constexpr int amp46L6X = 1280;
constexpr int amp4KT88X = 1338;
constexpr int amp4KT77X = 1396;

constexpr float amp4RhythmValue = 0.0f;
constexpr float amp4LeadValue = 1.0f;
constexpr int amp4Tubes = 4;
} // namespace

Amp4Component::Amp4Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binderToCopy, name),
      rhythmGainKnob (amp4Image ("KnobAmp4RhythmGain.png"), amp4KnobFrames, false, {}, false),
      rhythmBassKnob (amp4Image ("KnobAmp4RhythmBass.png"), amp4KnobFrames, false, {}, false),
      rhythmMiddleKnob (amp4Image ("KnobAmp4RhythmMiddle.png"), amp4KnobFrames, false, {}, false),
      rhythmTrebleKnob (amp4Image ("KnobAmp4RhythmTreble.png"), amp4KnobFrames, false, {}, false),
      rhythmVolumeKnob (amp4Image ("KnobAmp4RhythmVolume.png"), amp4KnobFrames, false, {}, false),
      leadGainKnob (amp4Image ("KnobAmp4LeadGain.png"), amp4KnobFrames, false, {}, false),
      leadBassKnob (amp4Image ("KnobAmp4LeadBass.png"), amp4KnobFrames, false, {}, false),
      leadMiddleKnob (amp4Image ("KnobAmp4LeadMiddle.png"), amp4KnobFrames, false, {}, false),
      leadTrebleKnob (amp4Image ("KnobAmp4LeadTreble.png"), amp4KnobFrames, false, {}, false),
      leadVolumeKnob (amp4Image ("KnobAmp4LeadVolume.png"), amp4KnobFrames, false, {}, false),
      masterDeepKnob (amp4Image ("KnobAmp4MasterDeep.png"), amp4KnobFrames, false, {}, false),
      masterPresenceKnob (amp4Image ("KnobAmp4MasterPresence.png"), amp4KnobFrames, false, {}, false),
      masterVolumeKnob (amp4Image ("KnobAmp4MasterVolume.png"), amp4KnobFrames, false, {}, false),
      rhythmLight (amp4Image ("ButtonAmp4LEDRhythmChannel.png"), false, {}, false),
      leadLight (amp4Image ("ButtonAmp4LEDLeadChannel.png"), false, {}, false),
      el34Light (amp4Image ("ButtonAmp4LEDEL34.png"), false, {}, false),
      sixL6Light (amp4Image ("ButtonAmp4LED6L6.png"), false, {}, false),
      kt88Light (amp4Image ("ButtonAmp4LEDKT88.png"), false, {}, false),
      kt77Light (amp4Image ("ButtonAmp4LEDKT77.png"), false, {}, false),
      powerSwitch (amp4Image ("ButtonAmp4Power.png"), true, {}, false)
{
    throwWhenTestsAskFor (4);
    const auto knobList = knobs();
    const auto labelList = labels();

    for (int k = 0; k < amp4Knobs; ++k)
        offerMidiLearn (*knobList[(size_t) k], rhythmGain + k);
    for (int k = 0; k < amp4Knobs; ++k)
        bindKnob (*knobList[(size_t) k], rhythmGain + k);

    for (juce::Button* button : std::initializer_list<juce::Button*>{ &powerSwitch, &rhythmLight, &leadLight,
                                                                      &el34Light, &sixL6Light, &kt88Light,
                                                                      &kt77Light })
        addMakeVisibleAndListen (*button, -1);

    powerSwitch.isMomentary = true;

    for (int k = 0; k < amp4Knobs; ++k)
        attachValueLabel (*knobList[(size_t) k], *labelList[(size_t) k]);
    for (auto* label : labelList)
        addChildComponent (label, -1);

    sixL6Light.setTitle ("6L6 Button");
    el34Light.setTitle ("EL34 Button");
    kt88Light.setTitle ("KT88 Button");
    kt77Light.setTitle ("KT77 Button");

    setReferenceSize (1600, 900);
}

Amp4Component::~Amp4Component()
{
    destroyedPanelsForTests().push_back (4);
}

std::array<FilmStripKnob*, 13> Amp4Component::knobs()
{
    return { &rhythmGainKnob,   &rhythmBassKnob, &rhythmMiddleKnob, &rhythmTrebleKnob, &rhythmVolumeKnob,
             &leadGainKnob,     &leadBassKnob,   &leadMiddleKnob,   &leadTrebleKnob,   &leadVolumeKnob,
             &masterDeepKnob,   &masterPresenceKnob, &masterVolumeKnob };
}

std::array<KnobListeningValueLabel*, 13> Amp4Component::labels()
{
    return { &rhythmGainLabel,  &rhythmBassLabel, &rhythmMiddleLabel, &rhythmTrebleLabel, &rhythmVolumeLabel,
             &leadGainLabel,    &leadBassLabel,   &leadMiddleLabel,   &leadTrebleLabel,   &leadVolumeLabel,
             &masterDeepLabel,  &masterPresenceLabel, &masterVolumeLabel };
}

std::array<FilmStripToggleButton*, 7> Amp4Component::buttons()
{
    return { &rhythmLight, &leadLight, &el34Light, &sixL6Light, &kt88Light, &kt77Light, &powerSwitch };
}

void Amp4Component::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    g.drawImage (BinaryResources::getImage (amp4Folder, "Amp4Skin.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
    g.drawImage (BinaryResources::getImage ("BackgroundShadow.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
}

void Amp4Component::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    const auto scale = juce::AffineTransform::scale (controlScale);
    const auto knobList = knobs();
    for (auto* knob : knobList)
        knob->setTransform (scale);
    for (auto* button : buttons())
        button->setTransform (scale);

    for (const int k : amp4KnobPlacingOrder)
        helper->setCenter (*knobList[(size_t) k], amp4KnobPlaces[k].x, amp4KnobPlaces[k].y);
    helper->setCenter (rhythmLight, amp4RhythmLightX, amp4ChannelLightY);
    helper->setCenter (leadLight, amp4LeadLightX, amp4ChannelLightY);
    helper->setCenter (powerSwitch, amp4PowerX, amp4PowerY);
    helper->setCenter (el34Light, amp4EL34X, amp4TubeY);
    helper->setCenter (sixL6Light, amp46L6X, amp4TubeY);
    helper->setCenter (kt88Light, amp4KT88X, amp4TubeY);
    helper->setCenter (kt77Light, amp4KT77X, amp4TubeY);

    // The Lead Middle label is placed like a knob: its own size at the first layout is its reference size, scaled
    // with the panel from then on. The other twelve keep their size.
    const auto labelList = labels();
    for (const int k : amp4KnobPlacingOrder)
    {
        auto& label = *labelList[(size_t) k];
        if (k == amp4LeadMiddle)
            helper->setCenter (label, amp4KnobPlaces[k].x, amp4KnobPlaces[k].labelY);
        else
            helper->setCenterPreservingSize (label, amp4KnobPlaces[k].x, amp4KnobPlaces[k].labelY);
    }
}

void Amp4Component::buttonClicked (juce::Button* button)
{
    if (button == &powerSwitch)
        resetToDefaults ({ rhythmGain, rhythmBass, rhythmMiddle, rhythmTreble, rhythmVolume, leadGain, leadBass,
                           leadMiddle, leadTreble, leadVolume, masterDeep, masterPresence, masterVolume });
    else if (button == &rhythmLight)
        writeInOneGesture (channel, amp4RhythmValue);
    else if (button == &leadLight)
        writeInOneGesture (channel, amp4LeadValue);
    else if (button == &el34Light)
        writeInOneGesture (powerTube, el34Value);
    else if (button == &sixL6Light)
        writeInOneGesture (powerTube, sixL6Value);
    else if (button == &kt88Light)
        writeInOneGesture (powerTube, kt88Value);
    else if (button == &kt77Light)
        writeInOneGesture (powerTube, kt77Value);
}

void Amp4Component::onIdle()
{
    const auto knobList = knobs();
    for (int k = 0; k < amp4Knobs; ++k)
        pollKnob (*knobList[(size_t) k], rhythmGain + k);

    // Kept as the switch's reported state only: a momentary switch draws its press.
    showToggle (powerSwitch, pollToggle (status));

    const bool lead = pollToggle (channel);
    const int tube = pollTubeSelection (powerTube, amp4Tubes);

    // The lit channel light is disabled, so only the other channel can be chosen.
    showToggle (rhythmLight, !lead);
    showToggle (leadLight, lead);
    rhythmLight.setEnabled (lead);
    leadLight.setEnabled (!lead);

    showTubeSelection ({}, { &el34Light, &sixL6Light, &kt88Light, &kt77Light }, tube);
}
