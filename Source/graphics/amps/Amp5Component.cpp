/*
 * Runs an amp panel whose controls differ in kind: knobs and three-position switches share the
 * knob helpers, one two-state switch is bound as a button, and a pair of transparent buttons
 * selects the input. The constructor fixes the stacking order and the bindings, onResize works in
 * a 1600 x 900 reference space, and onIdle pulls the current values from the processor. Clicks on
 * the input and power buttons are handled in buttonClicked. Both a click and the idle tick go
 * through showInputMode, so the input buttons and overlays change together.
 */
#include "graphics/amps/Amp5Component.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/resources/BinaryResources.h"

namespace
{
// Built during static initialisation, so amp5Image must not be called from another file's static
// initialiser.
const juce::String amp5Folder ("Amp 5");

juce::Image amp5Image (const char* name)
{
    return BinaryResources::getImage (amp5Folder, name);
}
} // namespace

Amp5Component::Amp5Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binderToCopy, name),
      volumeKnob (amp5Image ("KnobAmp5Volume.png"), 111, false, {}, false),
      bassKnob (amp5Image ("KnobAmp5Bass.png"), 111, false, {}, false),
      midrangeKnob (amp5Image ("KnobAmp5Midrange.png"), 111, false, {}, false),
      trebleKnob (amp5Image ("KnobAmp5Treble.png"), 111, false, {}, false),
      masterVolumeKnob (amp5Image ("KnobAmp5MasterV.png"), 111, false, {}, false),
      ultraLowSwitch (amp5Image ("ButtonAmp5UltraLow.png"), 3, false, {}, false),
      ultraHighSwitch (amp5Image ("ButtonAmp5UltraHigh.png"), false, {}, false),
      midrangeModeSwitch (amp5Image ("ButtonAmp5123.png"), 3, false, {}, false),
      powerSwitch (amp5Image ("ButtonAmp5PowerSwitch.png"), true, {}, false),
      powerLed (amp5Image ("ButtonAmp5PowerLED.png"), true, {}, false)
{
    // If this throws, the destructor does not run and no 5 is recorded; only the members and the
    // base are torn down.
    throwWhenTestsAskFor (5);

    // MIDI learn on the knobs and switches.
    offerMidiLearn (volumeKnob, volumeLocal);
    offerMidiLearn (bassKnob, bassLocal);
    offerMidiLearn (midrangeKnob, midrangeLocal);
    offerMidiLearn (trebleKnob, trebleLocal);
    offerMidiLearn (masterVolumeKnob, masterVolumeLocal);
    offerMidiLearn (ultraLowSwitch, ultraLowLocal);
    offerMidiLearn (ultraHighSwitch, ultraHighLocal);
    offerMidiLearn (midrangeModeSwitch, midrangeModeLocal);

    // The input overlays lie under every control: they are the first children.
    brightInputIndicator.setImage (amp5Image ("IndicatorAmp5Bright.png"));
    normalInputIndicator.setImage (amp5Image ("IndicatorAmp5Normal.png"));
    // Alpha 0 and not hidden: a hidden component gets no mouse clicks, a fully transparent one
    // still does.
    brightInputButton.setAlpha (0.0f);
    normalInputButton.setAlpha (0.0f);
    // Both overlays start hidden; the first call of showInputMode picks the one to show.
    addChildComponent (brightInputIndicator);
    addChildComponent (normalInputIndicator);

    bindKnob (volumeKnob, volumeLocal);
    bindKnob (bassKnob, bassLocal);
    bindKnob (midrangeKnob, midrangeLocal);
    bindKnob (trebleKnob, trebleLocal);
    bindKnob (masterVolumeKnob, masterVolumeLocal);
    // A three-position switch carries a value and not an on/off state, so it is bound and polled
    // like a knob.
    bindKnob (ultraLowSwitch, ultraLowLocal);
    bindSwitch (ultraHighSwitch, ultraHighLocal);
    bindKnob (midrangeModeSwitch, midrangeModeLocal);

    // Listened to without a binding: the two input buttons share one parameter, and each writes
    // its own fixed value to it.
    addMakeVisibleAndListen (normalInputButton, -1);
    addMakeVisibleAndListen (brightInputButton, -1);
    addMakeVisibleAndListen (powerLed, -1);
    addMakeVisibleAndListen (powerSwitch, -1);

    // Push buttons: they show whether they are held, not their toggle state.
    powerLed.isMomentary = true;
    powerSwitch.isMomentary = true;

    attachValueLabel (volumeKnob, volumeLabel);
    attachValueLabel (bassKnob, bassLabel);
    attachValueLabel (midrangeKnob, midrangeLabel);
    attachValueLabel (trebleKnob, trebleLabel);
    attachValueLabel (masterVolumeKnob, masterVolumeLabel);
    // Added last, and so in front of the controls, but not made visible.
    for (KnobListeningValueLabel* label :
         { &volumeLabel, &trebleLabel, &bassLabel, &midrangeLabel, &masterVolumeLabel })
        addChildComponent (label, -1);

    // The buttons draw nothing, so these titles are the only names accessibility tools can give
    // them.
    brightInputButton.setTitle ("Bright Input");
    normalInputButton.setTitle ("Normal Input");

    // The literal positions in onResize are in these units, and the overlays take their size from
    // them.
    setReferenceSize (1600, 900);
}

Amp5Component::~Amp5Component()
{
    destroyedPanelsForTests().push_back (5);
}

// A negative index means the local has no parameter here: the switch is still shown, but without a
// binding.
void Amp5Component::bindSwitch (juce::Button& button, int local)
{
    const int index = parameterIndexOf (local);
    if (index < 0)
        addAndMakeVisible (button, -1);
    else
        addMakeVisibleAndBind (button, index, -1);
}

void Amp5Component::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float)getWidth(), (float)getHeight());
    // Drawn beneath the children, so the overlays and controls appear on top of both the skin and
    // the shadow.
    g.drawImage (BinaryResources::getImage (amp5Folder, "AmpSkin5.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
    g.drawImage (BinaryResources::getImage ("BackgroundShadow.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
}

void Amp5Component::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    for (juce::ImageComponent* overlay : { &brightInputIndicator, &normalInputIndicator })
    {
        // The overlays are full-panel images, so they take the whole reference size, 1600 x 900
        // centred on (800, 450), and skip the control scale.
        overlay->setSize (helper->getReferenceWidth(), helper->getReferenceHeight());
        helper->setCenter (*overlay, helper->getReferenceWidth() / 2, helper->getReferenceHeight() / 2);
    }

    // The input buttons and labels are left out: the buttons get an explicit size below and the
    // labels keep theirs.
    const auto scale = juce::AffineTransform::scale (controlScale);
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &volumeKnob, &bassKnob, &midrangeKnob, &trebleKnob, &masterVolumeKnob, &ultraLowSwitch, &ultraHighSwitch,
             &midrangeModeSwitch, &powerLed, &powerSwitch })
        control->setTransform (scale);

    // The knobs stand 98 units apart in the order volume, treble, midrange, bass, master volume,
    // which is not the order of their local indices.
    helper->setCenter (volumeKnob, 604, 347);
    helper->setCenter (trebleKnob, 702, 347);
    helper->setCenter (midrangeKnob, 800, 347);
    helper->setCenter (bassKnob, 898, 347);
    helper->setCenter (masterVolumeKnob, 996, 347);
    helper->setCenter (powerSwitch, 1094, 338);
    helper->setCenter (powerLed, 1134, 353);
    helper->setCenter (ultraHighSwitch, 703, 243);
    helper->setCenter (midrangeModeSwitch, 800, 243);
    helper->setCenter (ultraLowSwitch, 897, 243);
    // The buttons have no image to give them a size, so it is set here before centring. At 40
    // units high they cover y 310 to 350 and 357 to 397 and do not overlap.
    brightInputButton.setSize (40, 40);
    helper->setCenter (brightInputButton, 451, 330);
    normalInputButton.setSize (40, 40);
    helper->setCenter (normalInputButton, 451, 377);

    // Each label shares its knob's x and sits 60 units below its centre (407 against 347).
    helper->setCenterPreservingSize (volumeLabel, 604, 407);
    helper->setCenterPreservingSize (trebleLabel, 702, 407);
    helper->setCenterPreservingSize (midrangeLabel, 800, 407);
    helper->setCenterPreservingSize (bassLabel, 898, 407);
    helper->setCenterPreservingSize (masterVolumeLabel, 996, 407);
}

void Amp5Component::buttonClicked (juce::Button* button)
{
    if (button == &normalInputButton || button == &brightInputButton)
    {
        const bool bright = button == &brightInputButton;
        // Bright writes 1 and normal writes 0, on either side of the 0.5 threshold. The display is
        // then updated at once, without waiting for the next idle tick.
        writeInOneGesture (inputModeLocal, bright ? 1.0f : 0.0f);
        showInputMode (bright);
    }
    else if (button == &powerSwitch || button == &powerLed)
    {
        // Only the five knobs are listed, so the input mode and the three switches keep their
        // settings.
        resetToDefaults ({ volumeLocal, bassLocal, midrangeLocal, trebleLocal, masterVolumeLocal });
    }
}

void Amp5Component::onIdle()
{
    pollKnob (volumeKnob, volumeLocal);
    pollKnob (bassKnob, bassLocal);
    pollKnob (midrangeKnob, midrangeLocal);
    pollKnob (trebleKnob, trebleLocal);
    pollKnob (masterVolumeKnob, masterVolumeLocal);
    pollKnob (ultraLowSwitch, ultraLowLocal);
    pollKnob (midrangeModeSwitch, midrangeModeLocal);
    showToggle (ultraHighSwitch, pollToggle (ultraHighLocal));
    // Repeats the choice from the parameter, so a change that did not come from a click here also
    // reaches the buttons and overlays.
    showInputMode (pollToggle (inputModeLocal));
}

void Amp5Component::showInputMode (bool bright)
{
    // Exactly one button is enabled at a time. A disabled button sends no click, so the active
    // input cannot be written again, only switched away from.
    normalInputButton.setEnabled (bright);
    brightInputButton.setEnabled (!bright);
    brightInputIndicator.setVisible (bright);
    normalInputIndicator.setVisible (!bright);
}
