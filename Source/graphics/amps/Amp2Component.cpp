#include "graphics/amps/Amp2Component.h"

#include "graphics/resources/BinaryResources.h"

namespace
{
const char* const amp2Folder = "Amp 2";
constexpr int amp2KnobFrames = 111;
constexpr int amp2Knobs = 7;

juce::Image amp2Image (const char* name)
{
    return BinaryResources::getImage (amp2Folder, name);
}

// Reference centres on the 1600 x 900 canvas. The knob row, from the left: Bass, Middle, Treble, Presence, Focus,
// Gain, Volume, 94 apart; each value label 50 below its knob.
constexpr int amp2KnobY = 603;
constexpr int amp2KnobX[amp2Knobs] = { 988, 518, 612, 706, 894, 800, 1082 }; // Gain ... Volume, in local order
constexpr int amp2LabelY = 653;
constexpr int amp2PowerSwitchX = 213;
constexpr int amp2PowerLightX = 258; // 45 right of the switch
constexpr int amp2PowerY = 587;
constexpr int amp2EL34X = 1246;
constexpr int amp26L6X = 1316;
constexpr int amp2KT88X = 1386;
constexpr int amp2TubeSwitchY = 603;
constexpr int amp2TubeLightY = 543; // 60 above the switches

// The power-tube values the selector writes.
constexpr float amp2EL34Value = 0.0f;
constexpr float amp26L6Value = 0.5f;
constexpr float amp2KT88Value = 1.0f;
constexpr int amp2Tubes = 3;
} // namespace

Amp2Component::Amp2Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binderToCopy, name),
      gainKnob (amp2Image ("KnobAmp2Gain.png"), amp2KnobFrames, false, {}, false),
      bassKnob (amp2Image ("KnobAmp2Bass.png"), amp2KnobFrames, false, {}, false),
      middleKnob (amp2Image ("KnobAmp2Middle.png"), amp2KnobFrames, false, {}, false),
      trebleKnob (amp2Image ("KnobAmp2Treble.png"), amp2KnobFrames, false, {}, false),
      focusKnob (amp2Image ("KnobAmp2Focus.png"), amp2KnobFrames, false, {}, false),
      presenceKnob (amp2Image ("KnobAmp2Presence.png"), amp2KnobFrames, false, {}, false),
      volumeKnob (amp2Image ("KnobAmp2Volume.png"), amp2KnobFrames, false, {}, false),
      powerSwitch (amp2Image ("ButtonAmp2PowerSwitch.png"), true, {}, false),
      powerLight (amp2Image ("IndicatorAmp2PowerLED.png"), true, {}, false),
      sixL6Switch (amp2Image ("ButtonAmp26L6Switch.png"), false, {}, false),
      sixL6Light (amp2Image ("IndicatorAmp26L6LED.png"), false, {}, false),
      kt88Switch (amp2Image ("ButtonAmp2KT88Switch.png"), false, {}, false),
      kt88Light (amp2Image ("IndicatorAmp2KT88LED.png"), false, {}, false),
      el34Switch (amp2Image ("ButtonAmp2EL34Switch.png"), false, {}, false),
      el34Light (amp2Image ("IndicatorAmp2EL34LED.png"), false, {}, false)
{
    throwWhenTestsAskFor (2);
    const auto knobList = knobs();
    const auto labelList = labels();

    for (int k = 0; k < amp2Knobs; ++k)
        offerMidiLearn (*knobList[(size_t) k], gain + k);
    for (int k = 0; k < amp2Knobs; ++k)
        bindKnob (*knobList[(size_t) k], gain + k);

    for (juce::Button* button : std::initializer_list<juce::Button*>{ &powerSwitch, &powerLight, &sixL6Switch,
                                                                      &sixL6Light, &el34Switch, &el34Light,
                                                                      &kt88Switch, &kt88Light })
        addMakeVisibleAndListen (*button, -1);

    powerSwitch.isMomentary = true;
    powerLight.isMomentary = true;

    for (int k = 0; k < amp2Knobs; ++k)
        attachValueLabel (*knobList[(size_t) k], *labelList[(size_t) k]);
    for (auto* label : labelList)
        addChildComponent (label, -1);

    el34Switch.setTitle ("EL34 Button");
    sixL6Switch.setTitle ("6L6 Button");
    kt88Switch.setTitle ("KT88 Button");

    setReferenceSize (1600, 900);
}

Amp2Component::~Amp2Component()
{
    destroyedPanelsForTests().push_back (2);
}

std::array<FilmStripKnob*, 7> Amp2Component::knobs()
{
    return { &gainKnob, &bassKnob, &middleKnob, &trebleKnob, &focusKnob, &presenceKnob, &volumeKnob };
}

std::array<KnobListeningValueLabel*, 7> Amp2Component::labels()
{
    return { &gainLabel, &bassLabel, &middleLabel, &trebleLabel, &focusLabel, &presenceLabel, &volumeLabel };
}

void Amp2Component::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    g.drawImage (BinaryResources::getImage (amp2Folder, "Amp2Skin.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
    g.drawImage (BinaryResources::getImage ("BackgroundShadow.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
}

void Amp2Component::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    const auto scale = juce::AffineTransform::scale (controlScale);
    const auto knobList = knobs();
    for (auto* knob : knobList)
        knob->setTransform (scale);
    powerSwitch.setTransform (juce::AffineTransform::scale (powerScale));
    powerLight.setTransform (juce::AffineTransform::scale (powerScale));
    for (juce::Component* button : std::initializer_list<juce::Component*>{ &sixL6Switch, &sixL6Light, &el34Switch,
                                                                            &el34Light, &kt88Switch, &kt88Light })
        button->setTransform (scale);

    helper->setCenter (powerLight, amp2PowerLightX, amp2PowerY);
    helper->setCenter (powerSwitch, amp2PowerSwitchX, amp2PowerY);
    for (const int local : { bass, middle, treble, presence, focus, gain, volume })
        helper->setCenter (*knobList[(size_t) (local - gain)], amp2KnobX[local - gain], amp2KnobY);
    helper->setCenter (el34Switch, amp2EL34X, amp2TubeSwitchY);
    helper->setCenter (el34Light, amp2EL34X, amp2TubeLightY);
    helper->setCenter (sixL6Switch, amp26L6X, amp2TubeSwitchY);
    helper->setCenter (sixL6Light, amp26L6X, amp2TubeLightY);
    helper->setCenter (kt88Switch, amp2KT88X, amp2TubeSwitchY);
    helper->setCenter (kt88Light, amp2KT88X, amp2TubeLightY);

    const auto labelList = labels();
    for (const int local : { bass, middle, treble, presence, focus, gain, volume })
        helper->setCenterPreservingSize (*labelList[(size_t) (local - gain)], amp2KnobX[local - gain], amp2LabelY);
}

void Amp2Component::buttonClicked (juce::Button* button)
{
    if (button == &powerSwitch || button == &powerLight)
        resetToDefaults ({ gain, bass, middle, treble, focus, presence, volume });
    else if (button == &el34Switch || button == &el34Light)
        writeInOneGesture (powerTube, amp2EL34Value);
    else if (button == &sixL6Switch || button == &sixL6Light)
        writeInOneGesture (powerTube, amp26L6Value);
    else if (button == &kt88Switch || button == &kt88Light)
        writeInOneGesture (powerTube, amp2KT88Value);
}

void Amp2Component::onIdle()
{
    const auto knobList = knobs();
    for (int k = 0; k < amp2Knobs; ++k)
        pollKnob (*knobList[(size_t) k], gain + k);

    const bool on = pollToggle (status);
    showToggle (powerSwitch, on);
    showToggle (powerLight, on);

    showTubeSelection ({ &el34Switch, &sixL6Switch, &kt88Switch }, { &el34Light, &sixL6Light, &kt88Light },
                       pollTubeSelection (powerTube, amp2Tubes));
}
