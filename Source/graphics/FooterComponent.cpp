/*
 * Builds a footer of knobs, buttons, meters and popups, and keeps it in step with the processor by
 * polling. Clicks and knob moves write to the processor or switch the editor's view; onIdle then
 * reads parameters, metadata, meters and popup states and sets buttons and knobs without
 * notification, so its updates are not taken for user input. Module buttons serve twice: a click
 * opens the module's view, and a click while that view is open switches the module's power. Steps
 * such as power toggling and the tuner's idle work are delegated to FooterRules.
 */
#include "graphics/FooterComponent.h"

#include "PluginEditor/PluginEditor.h"
#include "PluginProcessor/PluginProcessor.h"
#include "graphics/FooterRules.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/parameters/LabeledParameterRangeSlice.h"
#include "vantor_components/parameters/NumericParameterRangeSlice.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"

namespace
{
using FooterParameter = TessivarAudioProcessor::Parameter;
using FooterView = TessivarAudioProcessorEditor::View;

// A free function, so the constructor's initialiser list can call it before the image-based
// members exist.
juce::Image footerImage (const char* name)
{
    return BinaryResources::getImage ("Commons", name);
}

/** The gate's text: "OFF" below the smallest audible threshold, then -92 .. 0 dB. */
Vantor::ParameterTextToValueMapper footerGateMapper()
{
    // The two slices share this bound, so the text passes from "OFF" to numbers without a gap.
    // From here to 1 the value spreads linearly over 92 dB: 0.5 reads about -46 dB and 1.0 reads 0
    // dB.
    constexpr float off = 0.000000001f;
    Vantor::PointersArray<Vantor::ParameterRangeSlice<float>> slices;
    slices.add (new Vantor::LabeledParameterRangeSlice<float> (0.0f, off, false, "OFF"));
    slices.add (new Vantor::NumericParameterRangeSlice<float> (
        off, 1.0f, true, Vantor::Range<float>{ -92.0f, 0.0f, Vantor::linearScale, 0.0f, 0.0f, true, true }, "dB",
        "%.1f"));
    return Vantor::ParameterTextToValueMapper (slices);
}

// Builds a learn request over the full normalised range, 0 to 1. The target is a parameter index
// or, for the tuner button, a MidiBinding number, so code that handles it cannot take every target
// for a parameter.
MidiLearnRequest::Data footerLearnData (int target)
{
    MidiLearnRequest::Data data;
    data.target = target;
    data.min = 0.0f;
    data.max = 1.0f;
    return data;
}

// withBrightness keeps hue and saturation and replaces only the brightness, so the meter
// background is a dark shade of the theme colour.
juce::Colour footerMeterBackground()
{
    return RigloftLookAndFeel::getThemePrimaryColour().withBrightness (0.2f);
}
} // namespace

FooterComponent::FooterComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      inputLevelButton (footerImage ("IconGear.png"), 0.7f, {}),
      tunerButton (footerImage ("ButtonTunerModule.png"), false, {}, true),
      stompsButton (footerImage ("ButtonStompModule.png"), false, {}, true),
      ampButton (footerImage ("ButtonAmpModule.png"), false, {}, true),
      cabButton (footerImage ("ButtonCabModule.png"), false, {}, true),
      eqButton (footerImage ("ButtonEqModule.png"), false, {}, true),
      midiSettingsButton (footerImage ("ButtonMidiSettingsModule.png"), false, {}, true),
      cabLockButton (footerImage ("ButtonLock.png"), false, {}, true),
      inputKnob (footerImage ("KnobDefault.png"), 111, false, {}, true),
      outputKnob (footerImage ("KnobDefault.png"), 111, false, {}, true),
      gateKnob (footerImage ("KnobDefault.png"), 111, false, {}, true),
      inputMeterLeft (RigloftLookAndFeel::getMeterColour(), footerMeterBackground(), 48, {}),
      outputMeterLeft (RigloftLookAndFeel::getMeterColour(), footerMeterBackground(), 48, {}),
      inputMeterRight (RigloftLookAndFeel::getMeterColour(), footerMeterBackground(), 48, {}),
      outputMeterRight (RigloftLookAndFeel::getMeterColour(), footerMeterBackground(), 48, {}),
      inputLevelListener (processorToUse), tuner (processorToUse), tunerMini (processorToUse),
      midiSettings (processorToUse)
{
    // The bar lies over the whole editor, so if it took clicks itself, the view behind it would
    // get none. Clicks that miss the children fall through.
    setInterceptsMouseClicks (false, true);
    midiLearnAlert.setAlwaysOnTop (true);
    // The prompt goes on the desktop only while it shows.
    midiLearnAlert.removeFromDesktop();

    // The module buttons learn their status parameters, so MIDI acts on a module's power, while a
    // mouse click goes through clickModule and may only change the view.
    stompsButton.setMidiLearn (&processor, footerLearnData (FooterParameter::stompsStatus), nullptr);
    ampButton.setMidiLearn (&processor, footerLearnData (FooterParameter::ampAStatus), nullptr);
    cabButton.setMidiLearn (&processor, footerLearnData (FooterParameter::cabAStatus), nullptr);
    gateKnob.setMidiLearn (&processor, footerLearnData (FooterParameter::noiseGateThreshold), nullptr);
    outputKnob.setMidiLearn (&processor, footerLearnData (FooterParameter::outputLevel), nullptr);
    eqButton.setMidiLearn (&processor, footerLearnData (FooterParameter::eqStatus), nullptr);

    // The table serves three passes: the texts, the style and, at the end of the constructor, the
    // accessibility flags. A caption left out here misses all three.
    const std::pair<AutoResizableLabel*, const char*> captions[] = {
        { &inputLabel, "INPUT" }, { &gateLabel, "GATE" },      { &tunerLabel, "TUNER" },
        { &stompsLabel, "STOMP BOXES" }, { &ampLabel, "AMPLIFIER" }, { &cabLabel, "CABINET" },
        { &eqLabel, "EQ" },       { &midiLabel, "MIDI" },      { &outputLabel, "OUTPUT" },
    };
    for (const auto& [label, text] : captions)
        label->setText (text, juce::dontSendNotification);
    for (const auto& [label, text] : captions)
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFont()), 1.0f);
        label->setJustificationType (juce::Justification::centred);
        // A minimum scale of 1 stops the label from narrowing its text to make it fit, so the
        // captions keep the same letter width.
        label->setMinimumHorizontalScale (1.0f);
    }

    // These buttons are listened to, not bound to their status parameters, because a click has two
    // meanings that clickModule must tell apart.
    addMakeVisibleAndListen (stompsButton, -1);
    addMakeVisibleAndListen (ampButton, -1);
    addMakeVisibleAndListen (cabButton, -1);
    addMakeVisibleAndListen (eqButton, -1);
    addMakeVisibleAndListen (tunerButton, -1);

    tunerButton.setConfigurationMenuItemChecker (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    // tunerShowHide is a MidiBinding number and not an entry of the Parameter list; the tuner
    // button can be learnt although this footer ties it to no parameter.
    tunerButton.setMidiLearn (&processor, footerLearnData (Vantor::MidiBinding::tunerShowHide), nullptr);
    tunerButton.addConfigurationMenuSeparator();
    // A plain click works on the large tuner, so the mini tuner gets a menu entry. The lambda
    // captures this, which holds because the button is a member and goes with the component.
    tunerButton.addConfigurationMenuItem ("Toggle Mini Tuner", [this] { toggleMiniTuner(); });

    addMakeVisibleAndListen (midiSettingsButton, -1);

    for (auto* label : { &midiLabel, &inputLabel, &gateLabel, &tunerLabel, &stompsLabel, &ampLabel, &cabLabel,
                         &eqLabel, &outputLabel })
        addAndMakeVisible (*label);

    addMakeVisibleAndListen (cabLockButton, -1);
    // The input level is session metadata and not a parameter, so the knob is only listened to and
    // sliderValueChanged stores its position. The output and gate knobs below are bound to
    // parameters and need no branch there.
    addMakeVisibleAndListen (inputKnob, -1);
    addMakeVisibleAndBind (outputKnob, FooterParameter::outputLevel, -1);
    addMakeVisibleAndBind (gateKnob, FooterParameter::noiseGateThreshold, -1);

    // The mapper turns the knob position into dB over its range: three quarters of the way stands
    // for -12 + 0.75 * 24 = 6 dB here, and for 12 dB on the output knob's -24 to 24 range.
    inputKnob.attachValueLabel (&inputValueLabel,
                                Vantor::ParameterTextToValueMapper (-12.0f, 12.0f, Vantor::linearScale, 1, "dB"));
    outputKnob.attachValueLabel (&outputValueLabel,
                                 Vantor::ParameterTextToValueMapper (-24.0f, 24.0f, Vantor::linearScale, 1, "dB"));
    gateKnob.attachValueLabel (&gateValueLabel, footerGateMapper());

    // The output knob returns to 0 dB, whatever the host's default of its parameter.
    outputKnob.setDoubleClickReturnValue (true, 0.5);

    addMakeVisibleAndListen (inputLevelButton, -1);

    // addChildComponent leaves the labels hidden. Nothing in this class shows them;
    // attachValueLabel has tied each one to its knob.
    addChildComponent (inputValueLabel);
    addChildComponent (outputValueLabel);
    addChildComponent (gateValueLabel);

    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight })
        addAndMakeVisible (*meter);
    // An opaque component promises JUCE that it fills its bounds, so the frequent meter repaints
    // need not redraw what lies behind. A meter that left pixels unpainted would break that
    // promise.
    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight })
    {
        meter->setEnabled (false);
        meter->setOpaque (true);
    }

    // The popups join last and hidden. Later children lie in front of earlier ones, so an open
    // popup covers the bar's controls instead of appearing behind them.
    addChildComponent (inputLevelListener);
    addChildComponent (tuner);
    addChildComponent (tunerMini);
    addChildComponent (midiSettings);

    // Set once: onResize centres this button but gives it neither a size nor a transform.
    inputLevelButton.setSize (24, 24);

    inputKnob.setTitle ("Input Level");
    inputLevelButton.setTitle ("Input Level Listener View");
    tunerButton.setTitle ("Tuner View");
    stompsButton.setTitle ("Pedals View");
    ampButton.setTitle ("Amplifier View");
    cabButton.setTitle ("Cabinet View");
    eqButton.setTitle ("EQ View");
    midiSettingsButton.setTitle ("MIDI Settings View");
    cabLockButton.setTitle ("Cabinet Lock Button");
    // The controls carry titles of their own, so the captions are kept from accessibility clients,
    // which would otherwise meet most names twice.
    for (const auto& caption : captions)
        caption.first->setAccessible (false);

    // Fixes the coordinate space of onResize: the centres there are points on a 1600 by 900
    // canvas, whatever size the window has.
    setReferenceSize (1600, 900);
}

// The members go in the reverse of their order; neither the prompt's modal state nor a learn is ended here.
FooterComponent::~FooterComponent() = default;

// Draws nothing, since the visible parts are children that paint themselves. The counter makes the
// passes observable through getPaintCount.
void FooterComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

// Sets transforms and sizes first and centres last. setSize keeps the top-left corner, so a size
// given after centring would pull a control off its place.
void FooterComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    const auto& skin = BinaryResources::getImageTransform();
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &tunerButton, &stompsButton, &ampButton,
                                                                       &cabButton, &eqButton, &midiSettingsButton,
                                                                       &cabLockButton, &inputKnob, &outputKnob })
        c->setTransform (skin);
    // The gate knob uses the same film strip as the input and output knobs, but a fixed scale of
    // its own instead of the skin's transform.
    gateKnob.setTransform (juce::AffineTransform::scale (0.36f));

    for (auto* label : { &inputLabel, &gateLabel, &tunerLabel, &stompsLabel, &ampLabel, &cabLabel, &eqLabel,
                         &midiLabel, &outputLabel })
        label->setSize (120, 16);
    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight })
        meter->setSize (8, 112);

    // The layout has nine columns 160 units apart, from INPUT at 160 to OUTPUT at 1440, with
    // controls at y 830 and captions at 880. The meters mirror each other: input at 40 and 51,
    // output at 1600 - 51 = 1549 and 1600 - 40 = 1560.
    const int w = helper->getReferenceWidth();
    const int h = helper->getReferenceHeight();
    helper->setCenter (inputMeterLeft, 40, 830);
    helper->setCenter (inputMeterRight, 51, 830);
    helper->setCenter (inputKnob, 160, 830);
    // A value label stands 64 units above its knob (830 - 766) and keeps its own size while the
    // bar scales.
    helper->setCenterPreservingSize (inputValueLabel, 160, 766);
    helper->setCenter (inputLabel, 160, 880);
    helper->setCenter (inputLevelButton, 220, 808);
    helper->setCenter (gateKnob, 320, 830);
    helper->setCenterPreservingSize (gateValueLabel, 320, 766);
    helper->setCenter (gateLabel, 320, 880);
    helper->setCenter (tunerButton, 480, 830);
    // Same centre as the tuner button, so the mini tuner appears in the button's place.
    helper->setCenter (tunerMini, 480, 830);
    helper->setCenter (tunerLabel, 480, 880);
    helper->setCenter (stompsButton, 640, 830);
    helper->setCenter (stompsLabel, 640, 880);
    helper->setCenter (ampButton, 800, 830);
    helper->setCenter (ampLabel, 800, 880);
    helper->setCenter (cabButton, 960, 830);
    helper->setCenter (cabLabel, 960, 880);
    helper->setCenter (cabLockButton, 1010, 808);
    helper->setCenter (eqButton, 1120, 830);
    helper->setCenter (eqLabel, 1120, 880);
    helper->setCenter (midiSettingsButton, 1280, 830);
    helper->setCenter (midiLabel, 1280, 880);
    helper->setCenter (outputKnob, 1440, 830);
    helper->setCenterPreservingSize (outputValueLabel, 1440, 766);
    helper->setCenter (outputLabel, 1440, 880);
    helper->setCenter (outputMeterLeft, w - 51, 830);
    helper->setCenter (outputMeterRight, w - 40, 830);
    helper->setCenter (inputLevelListener, w / 2, h / 2);
    helper->setCenter (tuner, w / 2, h / 2);
    helper->setCenter (midiSettings, w / 2, h / 2);
}

// Only the direct parent is asked, so the footer must be an immediate child of the editor. Wrapped
// in another component it would keep answering AmpA.
int FooterComponent::currentView() const
{
    if (auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (getParentComponent()))
        return editor->getActiveView();
    return FooterView::AmpA;
}

// Decides what a module click means. With the amp view open, a click on EQ opens the EQ view and
// leaves eqStatus alone; a second click finds that view active and toggles eqStatus.
void FooterComponent::clickModule (juce::Button& button, int view, int powerParameter)
{
    auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (getParentComponent());
    if (editor == nullptr)
    {
        // Without an editor there is no view to switch: only the amp button acts, on its power.
        if (&button == &ampButton)
            FooterRules::toggleModulePower (processor, powerParameter);
        return;
    }
    if (editor->getActiveView() != view)
    {
        editor->setActiveView (static_cast<FooterView::Value> (view));
        // Opening the amp view with the lock on brings the cabinet slots back in line with the amp
        // model. The other views leave the slots alone.
        if (&button == &ampButton && FooterRules::programFlag (processor, TessivarMetadata::AmpCabinetALocked))
            updateLockedCabinet();
        repaint();
        return;
    }
    FooterRules::toggleModulePower (processor, powerParameter);
}

void FooterComponent::buttonClicked (juce::Button* button)
{
    if (button == &stompsButton)
        clickModule (stompsButton, FooterView::Stomps, FooterParameter::stompsStatus);
    else if (button == &ampButton)
        clickModule (ampButton, FooterView::AmpA, FooterParameter::ampAStatus);
    else if (button == &cabButton)
        clickModule (cabButton, FooterView::CabA, FooterParameter::cabAStatus);
    else if (button == &eqButton)
        clickModule (eqButton, FooterView::EQ, FooterParameter::eqStatus);
    else if (button == &inputLevelButton)
        toggleInputLevelListener();
    else if (button == &tunerButton)
        changeTunerVisibility();
    else if (button == &midiSettingsButton)
        toggleMidiSettings();
    else if (button == &cabLockButton)
    {
        // The lock takes the state the button holds when its click arrives; onIdle later sets the
        // button again from the stored flag.
        const bool locked = cabLockButton.getToggleState();
        (void)processor.setMetadataValue (TessivarMetadata::AmpCabinetALocked, Vantor::Variant (locked));
        // Locking takes effect at once, whereas unlocking only stores the flag and leaves the
        // current cabinets in place.
        if (locked)
            updateLockedCabinet();
    }
}

// The silent setValue in onIdle does not come through here, so polling does not write the input
// level back.
void FooterComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &inputKnob)
        (void)processor.setSessionMetadataValue (TessivarMetadata::Session::InputLevel,
                                                 Vantor::Variant (static_cast<double> (inputKnob.getValue())));
}

// Does not ask whether the lock is on; the callers in this class check that first.
void FooterComponent::updateLockedCabinet()
{
    FooterRules::updateLockedCabinet (processor, FooterParameter::ampAModel, TessivarMetadata::InternalCabinetA,
                                      TessivarMetadata::InternalCabinetA2);
}

void FooterComponent::onIdle()
{
    ++idleCount;

    const auto power = [this] (int index)
    {
        // juce::Array returns a null pointer for an index out of range, so a missing parameter
        // reads as 0, which means off.
        auto* parameter = processor.getParameters()[index];
        return parameter != nullptr ? parameter->getValue() : 0.0f;
    };
    const std::tuple<FilmStripToggleButton*, int, int> modules[] = {
        { &stompsButton, FooterView::Stomps, FooterParameter::stompsStatus },
        { &ampButton, FooterView::AmpA, FooterParameter::ampAStatus },
        { &cabButton, FooterView::CabA, FooterParameter::cabAStatus },
        { &eqButton, FooterView::EQ, FooterParameter::eqStatus },
    };
    for (const auto& [button, view, parameter] : modules)
        button->setAlpha (power (parameter) >= 0.5f ? 1.0f : 0.4f);
    // With notification, JUCE would report a changed toggle state as a click, and buttonClicked
    // would switch views or power from within a tick.
    for (const auto& [button, view, parameter] : modules)
        button->setToggleState (currentView() == view, juce::dontSendNotification);

    cabLockButton.setToggleState (FooterRules::programFlag (processor, TessivarMetadata::AmpCabinetALocked),
                                  juce::dontSendNotification);

    inputKnob.setValue (processor.getSessionMetadataValue (TessivarMetadata::Session::InputLevel).numericValue<float>(),
                        juce::dontSendNotification);
    outputKnob.setValue (power (FooterParameter::outputLevel), juce::dontSendNotification);
    gateKnob.setValue (power (FooterParameter::noiseGateThreshold), juce::dontSendNotification);

    // The input readings carry this factor and the output readings do not, so only the input pair
    // is divided before the conversion.
    constexpr float inputScale = TessivarAudioProcessor::inputMeterScalingFactor;
    inputMeterLeft.setValue (FooterRules::meterValue (processor.inputMeterLeft.getMemory() / inputScale));
    outputMeterLeft.setValue (FooterRules::meterValue (processor.outputMeterLeft.getMemory()));
    inputMeterRight.setValue (FooterRules::meterValue (processor.inputMeterRight.getMemory() / inputScale));
    outputMeterRight.setValue (FooterRules::meterValue (processor.outputMeterRight.getMemory()));

    // The tuner module follows the popups as they were at the start of this tick.
    const bool listenerShowing = inputLevelListener.isShowing();
    // isShowing also needs every parent to be visible, unlike the isVisible used by the toggle
    // methods, so a button lights up only for a popup that is really on screen.
    const bool tunerShowing = tuner.isShowing();
    const bool midiShowing = midiSettings.isShowing();
    FooterRules::idleTuner (processor, tuner, tunerMini);
    inputLevelButton.setToggleState (listenerShowing, juce::dontSendNotification);
    tunerButton.setToggleState (tunerShowing, juce::dontSendNotification);
    midiSettingsButton.setToggleState (midiShowing, juce::dontSendNotification);
    // Asked afresh and not taken from listenerShowing, because idleTuner has run in between.
    if (inputLevelListener.isShowing())
        inputLevelListener.idle (false);

    FooterRules::idleMidiLearnPrompt (*this, processor, midiSettings, midiLearnAlert);
}

// Flips the popup's own flag, which ignores hidden parents, so each call changes it even while the
// footer is off screen. The button catches up on the next tick.
void FooterComponent::changeTunerVisibility()
{
    tuner.setVisible (!tuner.isVisible());
}

void FooterComponent::toggleInputLevelListener()
{
    inputLevelListener.setVisible (!inputLevelListener.isVisible());
}

void FooterComponent::toggleMidiSettings()
{
    midiSettings.setVisible (!midiSettings.isVisible());
}

void FooterComponent::toggleMiniTuner()
{
    FooterRules::toggleMiniTuner (processor, tunerMini);
}
