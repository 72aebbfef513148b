/*
 * Lays out a panel of film-strip controls and keeps it in step with the processor through the
 * helpers of its base class. The constructor binds the knobs and listens to the buttons, onResize
 * places everything, buttonClicked writes parameters, and onIdle reads them back into the
 * controls. A click therefore does not update the lights itself; the next idle tick does. The
 * arrays from knobs() and labels() and the table of x positions share one order, in which entry k
 * belongs to local index pre + k.
 */
#include "graphics/amps/Amp1Component.h"

#include "graphics/resources/BinaryResources.h"

namespace
{
const char* const amp1Folder = "Amp 1";
constexpr int amp1KnobFrames = 111;

juce::Image amp1Image (const char* name)
{
    return BinaryResources::getImage (amp1Folder, name);
}

// Reference centres on the 1600 x 900 canvas.
constexpr int amp1KnobY = 595;
// Local order is not screen order: Focus (entry 4) lies at 1030, to the right of Post (entry 7) at
// 787. From left to right the row reads Pre, Low, Mid, High, Post, Resonance, Presence, Focus.
constexpr int amp1KnobX[8] = { 463, 544, 625, 706, 1030, 868, 949, 787 }; // Pre ... Post, in local order
constexpr int amp1LabelY = 660;
constexpr int amp1SwitchY = 620;
constexpr int amp1LightY = 568;
constexpr int amp1EL34X = 1111;
constexpr int amp16L6X = 1165;
constexpr int amp1KT88X = 1219;
constexpr int amp1PowerSwitchX = 1300;
constexpr int amp1PowerSwitchY = 595;
constexpr int amp1PowerLightX = 1299; // one unit left of the switch
constexpr int amp1PowerLightY = 550;

// The power-tube values the selector writes.
constexpr float amp1EL34Value = 0.0f;
// The three values are evenly spaced, position / (amp1Tubes - 1): the middle one is 1 / 2 = 0.5.
constexpr float amp16L6Value = 0.5f;
constexpr float amp1KT88Value = 1.0f;
constexpr int amp1Tubes = 3;
} // namespace

Amp1Component::Amp1Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binderToCopy, name),
      preKnob (amp1Image ("KnobAmp1Pre.png"), amp1KnobFrames, false, {}, false),
      lowKnob (amp1Image ("KnobAmp1Low.png"), amp1KnobFrames, false, {}, false),
      midKnob (amp1Image ("KnobAmp1Mid.png"), amp1KnobFrames, false, {}, false),
      highKnob (amp1Image ("KnobAmp1High.png"), amp1KnobFrames, false, {}, false),
      focusKnob (amp1Image ("KnobAmp1Focus.png"), amp1KnobFrames, false, {}, false),
      resonanceKnob (amp1Image ("KnobAmp1Resonance.png"), amp1KnobFrames, false, {}, false),
      presenceKnob (amp1Image ("KnobAmp1Presence.png"), amp1KnobFrames, false, {}, false),
      postKnob (amp1Image ("KnobAmp1Post.png"), amp1KnobFrames, false, {}, false),
      kt88Switch (amp1Image ("ButtonAmp1KT88Switch.png"), false, {}, false),
      sixL6Switch (amp1Image ("ButtonAmp16L6Switch.png"), false, {}, false),
      el34Switch (amp1Image ("ButtonAmp1EL34Switch.png"), false, {}, false),
      kt88Light (amp1Image ("ButtonAmp1KT88LED.png"), false, {}, false),
      sixL6Light (amp1Image ("ButtonAmp16L6LED.png"), false, {}, false),
      el34Light (amp1Image ("ButtonAmp1EL34LED.png"), false, {}, false),
      powerSwitch (amp1Image ("ButtonAmp1PowerSwitch.png"), true, {}, false),
      powerLight (amp1Image ("ButtonAmp1PowerLED.png"), true, {}, false)
{
    // If this throws, the controls already built are destroyed but the destructor below does not
    // run, so no 1 is recorded.
    throwWhenTestsAskFor (1);
    const auto knobList = knobs();
    const auto labelList = labels();

    // Relies on the knob locals being consecutive: k = 0 gives pre (1) and k = 7 gives post (8).
    for (int k = 0; k < 8; ++k)
        offerMidiLearn (*knobList[(size_t)k], pre + k);
    for (int k = 0; k < 8; ++k)
        bindKnob (*knobList[(size_t)k], pre + k);

    // These are only listened to, not bound: a click on a tube writes a fixed value and a click on
    // power resets eight parameters, so neither maps onto one button's own state.
    for (juce::Button* button : std::initializer_list<juce::Button*>{
             &el34Switch, &sixL6Switch, &kt88Switch, &el34Light, &sixL6Light, &kt88Light, &powerSwitch, &powerLight })
        addMakeVisibleAndListen (*button, -1);

    // Clicking power triggers a reset and does not flip a state, so both act as push buttons.
    powerSwitch.isMomentary = true;
    powerLight.isMomentary = true;

    for (int k = 0; k < 8; ++k)
        attachValueLabel (*knobList[(size_t)k], *labelList[(size_t)k]);
    // Added without being made visible, so the labels start hidden; -1 places them in front of the
    // knobs.
    for (auto* label : labelList)
        addChildComponent (label, -1);

    // The faces are images without text, so the titles give accessibility tools a name to
    // announce.
    el34Switch.setTitle ("EL34 Button");
    sixL6Switch.setTitle ("6L6 Button");
    kt88Switch.setTitle ("KT88 Button");

    setReferenceSize (1600, 900);
}

Amp1Component::~Amp1Component()
{
    // Leaves a trace by which tests can tell that this panel was destroyed, and in what order.
    destroyedPanelsForTests().push_back (1);
}

// Must keep the order of the Local enum; the loops pair entry k with pre + k, so a swap would tie
// a knob to the wrong parameter.
std::array<FilmStripKnob*, 8> Amp1Component::knobs()
{
    return { &preKnob, &lowKnob, &midKnob, &highKnob, &focusKnob, &resonanceKnob, &presenceKnob, &postKnob };
}

// Must match knobs() entry for entry, since each label is attached to, and placed under, the knob
// with the same index.
std::array<KnobListeningValueLabel*, 8> Amp1Component::labels()
{
    return { &preLabel, &lowLabel, &midLabel, &highLabel, &focusLabel, &resonanceLabel, &presenceLabel, &postLabel };
}

void Amp1Component::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float)getWidth(), (float)getHeight());
    // The skin goes first and the shadow over it; child controls are painted after both.
    // Stretching ignores the aspect ratio, so the skin follows the layout whatever shape the panel
    // has.
    g.drawImage (BinaryResources::getImage (amp1Folder, "Amp1Skin.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
    g.drawImage (BinaryResources::getImage ("BackgroundShadow.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
}

void Amp1Component::onResize()
{
    auto* helper = getResizeHelper();
    // Without a helper nothing can be placed, and the controls keep their previous bounds.
    if (helper == nullptr)
        return;
    // Only knobs, switches and lights are scaled; the labels get no transform and are placed with
    // their size preserved.
    const auto transform = juce::AffineTransform::scale (controlScale);
    const auto knobList = knobs();
    for (auto* knob : knobList)
        knob->setTransform (transform);
    for (juce::Component* button : std::initializer_list<juce::Component*>{
             &kt88Switch, &sixL6Switch, &el34Switch, &kt88Light, &sixL6Light, &el34Light, &powerSwitch, &powerLight })
        button->setTransform (transform);

    for (int k = 0; k < 8; ++k)
        helper->setCenter (*knobList[(size_t)k], amp1KnobX[k], amp1KnobY);
    // Each light shares its switch's x and sits 52 units above it (568 against 620).
    helper->setCenter (kt88Switch, amp1KT88X, amp1SwitchY);
    helper->setCenter (sixL6Switch, amp16L6X, amp1SwitchY);
    helper->setCenter (el34Switch, amp1EL34X, amp1SwitchY);
    helper->setCenter (kt88Light, amp1KT88X, amp1LightY);
    helper->setCenter (sixL6Light, amp16L6X, amp1LightY);
    helper->setCenter (el34Light, amp1EL34X, amp1LightY);
    helper->setCenter (powerSwitch, amp1PowerSwitchX, amp1PowerSwitchY);
    helper->setCenter (powerLight, amp1PowerLightX, amp1PowerLightY);

    const auto labelList = labels();
    for (int k = 0; k < 8; ++k)
        helper->setCenterPreservingSize (*labelList[(size_t)k], amp1KnobX[k], amp1LabelY);
}

void Amp1Component::buttonClicked (juce::Button* button)
{
    // A light acts as a second click area for its switch.
    if (button == &el34Switch || button == &el34Light)
        writeInOneGesture (powerTube, amp1EL34Value);
    else if (button == &sixL6Switch || button == &sixL6Light)
        writeInOneGesture (powerTube, amp16L6Value);
    else if (button == &kt88Switch || button == &kt88Light)
        writeInOneGesture (powerTube, amp1KT88Value);
    else if (button == &powerSwitch || button == &powerLight)
        resetToDefaults ({ pre, low, mid, high, focus, resonance, presence, post });
}

void Amp1Component::onIdle()
{
    const auto knobList = knobs();
    for (int k = 0; k < 8; ++k)
        pollKnob (*knobList[(size_t)k], pre + k);

    // The lamp follows the amp's status, which a click on power does not write. That click's list
    // also leaves out the tube choice, so a reset keeps it.
    const bool on = pollToggle (status);
    showToggle (powerSwitch, on);
    showToggle (powerLight, on);

    // Both lists must run in the order of the tube values: position 1 is the 6L6, which a click
    // writes as 0.5.
    showTubeSelection ({ &el34Switch, &sixL6Switch, &kt88Switch }, { &el34Light, &sixL6Light, &kt88Light },
                       pollTubeSelection (powerTube, amp1Tubes));
}
