/*
 * Runs a footer for two amp and cabinet chains, A and B, with a small mixer for their levels,
 * solos and blend. User actions write parameters, metadata or the editor's view; onIdle polls the
 * processor and silently sets buttons and knobs from what it finds. Chain actions are written once
 * and take a side number, 0 or 1, which sideOf turns into that chain's parameter indices, metadata
 * keys and views. Amp steps, cabinet steps and lock clicks meet in the lock flag: while it is set
 * the amp model decides the cabinets, and stepping the cabinets by hand clears it.
 */
#include "graphics/FooterMixerComponent.h"

#include "PluginEditor/PluginEditor.h"
#include "PluginProcessor/PluginProcessor.h"
#include "core/CabSimulator.h"
#include "graphics/FooterRules.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/parameters/LabeledParameterRangeSlice.h"
#include "vantor_components/parameters/NumericParameterRangeSlice.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"
#include "vantor_components/programs/MetadataValue.h"

namespace
{
using MixerParameter = TessivarAudioProcessor::Parameter;
using MixerView = TessivarAudioProcessorEditor::View;

// Called from the constructor's initialiser list, where the members are not built yet, hence a
// free function.
juce::Image mixerImage (const char* name)
{
    return BinaryResources::getImage ("Commons", name);
}

/** The gate's text: "OFF" below the smallest audible threshold, then -92 .. 0 dB. */
Vantor::ParameterTextToValueMapper mixerGateMapper()
{
    // Ends the "OFF" slice and begins the numeric one, so no threshold falls between them. Above
    // it the scale is linear: 0.25 reads about -92 + 0.25 * 92 = -69 dB.
    constexpr float off = 0.000000001f;
    Vantor::PointersArray<Vantor::ParameterRangeSlice<float>> slices;
    slices.add (new Vantor::LabeledParameterRangeSlice<float> (0.0f, off, false, "OFF"));
    slices.add (new Vantor::NumericParameterRangeSlice<float> (
        off, 1.0f, true, Vantor::Range<float>{ -92.0f, 0.0f, Vantor::linearScale, 0.0f, 0.0f, true, true }, "dB",
        "%.1f"));
    return Vantor::ParameterTextToValueMapper (slices);
}

/** The blend's 101 texts, "0% A / 100% B" to "100% A / 0% B". */
Vantor::ParameterTextToValueMapper mixerBlendMapper()
{
    Vantor::Array<Vantor::String> texts;
    // One text for each whole percent, with both shares adding up to 100: i = 30 gives "30% A /
    // 70% B". The inclusive bound makes 101 entries, so both ends have a text.
    for (int i = 0; i <= 100; ++i)
        texts.add (Vantor::String (i, "%i").concat ("% A / ").concat (Vantor::String (100 - i, "%i")).concat ("% B"));
    return Vantor::ParameterTextToValueMapper (texts);
}

// Covers the whole normalised range, so a learnt controller can sweep its target from end to end.
// The target is a parameter index, or a MidiBinding number in the case of the tuner button.
MidiLearnRequest::Data mixerLearnData (int target)
{
    MidiLearnRequest::Data data;
    data.target = target;
    data.min = 0.0f;
    data.max = 1.0f;
    return data;
}

// A dark shade of the theme's primary colour: hue and saturation stay, and the brightness becomes
// 0.2.
juce::Colour mixerMeterBackground()
{
    return RigloftLookAndFeel::getThemePrimaryColour().withBrightness (0.2f);
}

// May return null: juce::Array answers an index out of range with a null pointer and not with an
// error, so callers check the result.
juce::AudioProcessorParameter* mixerParameter (TessivarAudioProcessor& processor, int index)
{
    return processor.getParameters()[index];
}

// A missing parameter reads as 0, which the callers take for a module or solo that is off, or for
// a cabinet slot that plays its built-in cabinet.
float mixerParameterValue (TessivarAudioProcessor& processor, int index)
{
    auto* parameter = mixerParameter (processor, index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

// The value must be normalised, 0 to 1. The host is told of the change as well, and a missing
// parameter is passed over.
void setMixerParameter (TessivarAudioProcessor& processor, int index, float value)
{
    if (auto* parameter = mixerParameter (processor, index))
        parameter->setValueNotifyingHost (value);
}
} // namespace

/** What the actions of one chain work on. */
struct FooterMixerComponent::Side
{
    // The three model members are indices into the processor's parameter list, not values.
    int ampModel;
    // A slot's source is split in two. Its model parameter chooses between the built-in cabinet
    // (below 0.5) and the user file (0.5 and up), and its metadata key names the built-in cabinet.
    int slotModel;
    int slot2Model;
    const char* cabinetKey;
    const char* cabinetKey2;
    // Names the program flag that ties both cabinet slots of this chain to its amp model.
    const char* lockKey;
    MixerView::Value ampView;
    MixerView::Value cabinetView;
};

// Both records are built on the first call and live until the program ends, so callers may keep
// the returned reference. The initialisers follow the order of the members of Side, and several
// neighbours share a type, so a swapped pair would still compile.
const FooterMixerComponent::Side& FooterMixerComponent::sideOf (int side)
{
    static const Side a{ MixerParameter::ampAModel,
                         MixerParameter::cabAModel,
                         MixerParameter::cabA2Model,
                         TessivarMetadata::InternalCabinetA,
                         TessivarMetadata::InternalCabinetA2,
                         TessivarMetadata::AmpCabinetALocked,
                         MixerView::AmpA,
                         MixerView::CabA };
    static const Side b{ MixerParameter::ampBModel,
                         MixerParameter::cabBModel,
                         MixerParameter::cabB2Model,
                         TessivarMetadata::InternalCabinetB,
                         TessivarMetadata::InternalCabinetB2,
                         TessivarMetadata::AmpCabinetBLocked,
                         MixerView::AmpB,
                         MixerView::CabB };
    // Only 1 selects chain B; any other number falls back to chain A.
    return side == 1 ? b : a;
}

FooterMixerComponent::FooterMixerComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      inputLevelListenerButton (mixerImage ("IconGear.png"), 0.7f, {}),
      tunerButton (mixerImage ("ButtonTunerModule.png"), false, {}, true),
      stompBoxesButton (mixerImage ("ButtonStompModule.png"), false, {}, true),
      ampAButton (mixerImage ("ButtonAmpModule.png"), false, {}, true),
      ampBButton (mixerImage ("ButtonAmpModule.png"), false, {}, true),
      cabinetAButton (mixerImage ("ButtonCabModule.png"), false, {}, true),
      cabinetALockButton (mixerImage ("ButtonLock.png"), false, {}, true),
      cabinetBButton (mixerImage ("ButtonCabModule.png"), false, {}, true),
      cabinetBLockButton (mixerImage ("ButtonLock.png"), false, {}, true),
      eqButton (mixerImage ("ButtonEqModule.png"), false, {}, true),
      midiSettingsButton (mixerImage ("ButtonMidiSettingsModule.png"), false, {}, true),
      ampANextButton (mixerImage ("IconNext.png"), 0.75f, {}),
      ampAPreviousButton (mixerImage ("IconPrev.png"), 0.75f, {}),
      cabinetANextButton (mixerImage ("IconNext.png"), 0.75f, {}),
      cabinetAPreviousButton (mixerImage ("IconPrev.png"), 0.75f, {}),
      ampBNextButton (mixerImage ("IconNext.png"), 0.75f, {}),
      ampBPreviousButton (mixerImage ("IconPrev.png"), 0.75f, {}),
      cabinetBNextButton (mixerImage ("IconNext.png"), 0.75f, {}),
      cabinetBPreviousButton (mixerImage ("IconPrev.png"), 0.75f, {}),
      chainASoloButton (mixerImage ("ButtonSolo.png"), false, {}, true),
      chainBSoloButton (mixerImage ("ButtonSolo.png"), false, {}, true),
      chainALevelKnob (mixerImage ("KnobDefault.png"), 111, false, {}, true),
      chainBLevelKnob (mixerImage ("KnobDefault.png"), 111, false, {}, true),
      blendSlider (juce::Slider::LinearVertical, {}),
      inputLevelKnob (mixerImage ("KnobDefault.png"), 111, false, {}, true),
      outputLevelKnob (mixerImage ("KnobDefault.png"), 111, false, {}, true),
      gateThresholdKnob (mixerImage ("KnobDefault.png"), 111, false, {}, true),
      inputMeterLeft (RigloftLookAndFeel::getMeterColour(), mixerMeterBackground(), 48, {}),
      outputMeterLeft (RigloftLookAndFeel::getMeterColour(), mixerMeterBackground(), 48, {}),
      inputMeterRight (RigloftLookAndFeel::getMeterColour(), mixerMeterBackground(), 48, {}),
      outputMeterRight (RigloftLookAndFeel::getMeterColour(), mixerMeterBackground(), 48, {}),
      inputLevelListener (processorToUse), tuner (processorToUse), miniTuner (processorToUse),
      midiSettings (processorToUse)
{
    // The bar covers the view behind it, so it lets clicks through wherever no child takes them.
    setInterceptsMouseClicks (false, true);
    midiLearnAlert.setAlwaysOnTop (true);
    // The prompt goes on the desktop only while it shows.
    midiLearnAlert.removeFromDesktop();

    // A module button learns its module's power, not the view switch.
    const std::pair<MidiConfigurableControl*, int> learnt[] = {
        { &stompBoxesButton, MixerParameter::stompsStatus },
        { &ampAButton, MixerParameter::ampAStatus },
        { &ampBButton, MixerParameter::ampBStatus },
        { &cabinetAButton, MixerParameter::cabAStatus },
        { &cabinetBButton, MixerParameter::cabBStatus },
        { &gateThresholdKnob, MixerParameter::noiseGateThreshold },
        { &outputLevelKnob, MixerParameter::outputLevel },
        { &chainALevelKnob, MixerParameter::mixerChainALevel },
        { &chainBLevelKnob, MixerParameter::mixerChainBLevel },
        { &chainASoloButton, MixerParameter::mixerChainASolo },
        { &chainBSoloButton, MixerParameter::mixerChainBSolo },
        { &blendSlider, MixerParameter::mixerLevel },
        { &eqButton, MixerParameter::eqStatus },
    };
    // The input knob and the two locks are not in the table because they write metadata and have
    // no parameter to learn. The tuner button gets its MidiBinding target separately, further
    // down.
    for (const auto& [control, target] : learnt)
        control->setMidiLearn (&processor, mixerLearnData (target), nullptr);

    // Used for the texts, for the shared style and, at the end of the constructor, for
    // accessibility, so one new row gives a caption all three.
    const std::pair<AutoResizableLabel*, const char*> captions[] = {
        { &inputLabel, "INPUT" },
        { &gateLabel, "GATE" },
        { &tunerLabel, "TUNER" },
        { &stompBoxesLabel, "STOMP BOXES" },
        { &amplifierSelectLabel, "AMPLIFIER SELECT" },
        { &cabinetSelectLabel, "CABINET SELECT" },
        { &blendLabel, "BLEND" },
        { &eqLabel, "EQ" },
        { &midiLabel, "MIDI" },
        { &outputLabel, "OUTPUT" },
    };
    for (const auto& [label, text] : captions)
        label->setText (text, juce::dontSendNotification);
    for (const auto& [label, text] : captions)
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFont()), 1.0f);
        label->setJustificationType (juce::Justification::centred);
        // Keeps JUCE from squeezing a long caption such as "AMPLIFIER SELECT" into narrower
        // letters than its neighbours.
        label->setMinimumHorizontalScale (1.0f);
    }

    // The blend slider shows no text box of its own: its value label does.
    blendSlider.setSliderStyle (juce::Slider::LinearVertical);
    // onResize derives the drag distance from the slider's height. A height of 110, for example,
    // gives 110 * 0.75 = 82.5, cut to 82 pixels.
    blendSlider.setSize (36, 110);
    blendSlider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 0, 0);
    blendSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    blendSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    blendSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);

    // Listened to and not bound: clickModule has to choose between opening a view and switching
    // power, and the tuner button opens a popup.
    for (auto* button :
         { &stompBoxesButton, &ampAButton, &ampBButton, &cabinetAButton, &cabinetBButton, &eqButton, &tunerButton })
        addMakeVisibleAndListen (*button, -1);

    tunerButton.setConfigurationMenuItemChecker (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    // The target is a MidiBinding number outside the Parameter list, which is why the tuner button
    // is not in the table of learnt controls above.
    tunerButton.setMidiLearn (&processor, mixerLearnData (Vantor::MidiBinding::tunerShowHide), nullptr);
    tunerButton.addConfigurationMenuSeparator();
    // The large tuner has the plain click, so the mini tuner is reached through this menu entry.
    // The captured this stays valid for the button's lifetime because the button is a member.
    tunerButton.addConfigurationMenuItem ("Toggle Mini Tuner", [this] { toggleMiniTuner(); });

    addMakeVisibleAndListen (midiSettingsButton, -1);
    for (auto* label : { &midiLabel, &inputLabel, &gateLabel, &tunerLabel, &stompBoxesLabel, &amplifierSelectLabel,
                         &cabinetSelectLabel, &eqLabel, &outputLabel, &blendLabel })
        addAndMakeVisible (*label);
    // The locks and the input knob store metadata, so their changes arrive in buttonClicked and
    // sliderValueChanged. The controls bound after them are tied to parameters and have no branch
    // in those handlers.
    addMakeVisibleAndListen (cabinetALockButton, -1);
    addMakeVisibleAndListen (cabinetBLockButton, -1);
    addMakeVisibleAndListen (inputLevelKnob, -1);
    addMakeVisibleAndBind (outputLevelKnob, MixerParameter::outputLevel, -1);
    addMakeVisibleAndBind (gateThresholdKnob, MixerParameter::noiseGateThreshold, -1);
    addMakeVisibleAndBind (chainALevelKnob, MixerParameter::mixerChainALevel, -1);
    addMakeVisibleAndBind (chainBLevelKnob, MixerParameter::mixerChainBLevel, -1);
    addMakeVisibleAndBind (chainASoloButton, MixerParameter::mixerChainASolo, -1);
    addMakeVisibleAndBind (chainBSoloButton, MixerParameter::mixerChainBSolo, -1);
    addMakeVisibleAndBind (blendSlider, MixerParameter::mixerLevel, -1);

    // Shared by both chain knobs. The scale is linear in dB, so half way stands for -48 + 0.5 * 54
    // = -21 dB, and 0 dB lies at 48 / 54, about 0.89 of the travel.
    const Vantor::ParameterTextToValueMapper chainLevel (-48.0f, 6.0f, Vantor::linearScale, 1, "dB");
    inputLevelKnob.attachValueLabel (&inputLevelValueLabel,
                                     Vantor::ParameterTextToValueMapper (-12.0f, 12.0f, Vantor::linearScale, 1, "dB"));
    outputLevelKnob.attachValueLabel (&outputLevelValueLabel,
                                      Vantor::ParameterTextToValueMapper (-24.0f, 24.0f, Vantor::linearScale, 1, "dB"));
    gateThresholdKnob.attachValueLabel (&gateThresholdValueLabel, mixerGateMapper());
    chainALevelKnob.attachValueLabel (&chainALevelValueLabel, chainLevel);
    chainBLevelKnob.attachValueLabel (&chainBLevelValueLabel, chainLevel);
    blendSlider.attachValueLabel (&blendValueLabel, mixerBlendMapper());

    // The output knob returns to 0 dB, whatever the host's default of its parameter.
    outputLevelKnob.setDoubleClickReturnValue (true, 0.5);

    // The arrows are plain triggers without a state of their own: onIdle does not touch them, and
    // a click goes to stepAmpModel or stepCabinets.
    for (auto* button :
         { &inputLevelListenerButton, &ampANextButton, &ampBNextButton, &ampAPreviousButton, &ampBPreviousButton,
           &cabinetANextButton, &cabinetBNextButton, &cabinetAPreviousButton, &cabinetBPreviousButton })
        addMakeVisibleAndListen (*button, -1);
    // Added hidden, and nothing in this class makes them visible; attachValueLabel has linked each
    // label to its control.
    for (auto* label : { &inputLevelValueLabel, &outputLevelValueLabel, &gateThresholdValueLabel,
                         &chainALevelValueLabel, &chainBLevelValueLabel, &blendValueLabel })
        addChildComponent (*label);
    // The meters only display. Being opaque, they must fill their bounds, and in return JUCE need
    // not repaint the footer behind them whenever a level changes.
    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight })
    {
        addAndMakeVisible (*meter);
        meter->setEnabled (false);
        meter->setOpaque (true);
    }
    // Added after the controls and therefore in front of them, but hidden until a toggle shows
    // them.
    addChildComponent (inputLevelListener);
    addChildComponent (tuner);
    addChildComponent (miniTuner);
    addChildComponent (midiSettings);

    // onResize sets no size for these controls, so this is the base that its transforms shrink: an
    // arrow ends at 24 * 0.75 = 18 units and a solo button at 24 * 0.85 = 20.4.
    for (juce::Component* small : std::initializer_list<juce::Component*>{
             &inputLevelListenerButton, &ampANextButton, &ampAPreviousButton, &cabinetANextButton,
             &cabinetAPreviousButton, &ampBNextButton, &ampBPreviousButton, &cabinetBNextButton,
             &cabinetBPreviousButton, &chainASoloButton, &chainBSoloButton })
        small->setSize (24, 24);

    inputLevelKnob.setTitle ("Input Level");
    inputLevelListenerButton.setTitle ("Input Level Listener View");
    tunerButton.setTitle ("Tuner View");
    stompBoxesButton.setTitle ("Pedals View");
    ampAButton.setTitle ("Amp A View");
    cabinetAButton.setTitle ("Cabinet A View");
    ampBButton.setTitle ("Amp B View");
    cabinetBButton.setTitle ("Cabinet B View");
    eqButton.setTitle ("EQ View");
    midiSettingsButton.setTitle ("MIDI Settings View");
    cabinetALockButton.setTitle ("Cabinet A Lock Button");
    cabinetBLockButton.setTitle ("Cabinet B Lock Button");

    // Accessibility clients see the "BLEND" caption only.
    for (const auto& caption : captions)
        if (caption.first != &blendLabel)
            caption.first->setAccessible (false);

    // The numbers in onResize are points on this 1600 by 900 canvas, so changing the reference
    // size means moving every centre given there as a plain number.
    setReferenceSize (1600, 900);
}

// The members go in the reverse of their order; neither the prompt's modal state nor a learn is ended here.
FooterMixerComponent::~FooterMixerComponent() = default;

// There is nothing to draw, as the children paint themselves; the count can be read through
// getPaintCount.
void FooterMixerComponent::paint (juce::Graphics&)
{
    ++paintCount;
}

// Works in three steps: transforms, sizes, then centres. The centres come last because setSize
// holds the top-left corner, so a later size change would shift the middle of a control.
void FooterMixerComponent::onResize()
{
    // The reference width and height come from the helper, so without one the children keep the
    // bounds they have.
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    // Controls drawn at the skin's own scale share its transform. The groups after this one use
    // the same kind of film strips and icons at fixed scales, to fit two chains into the height of
    // one bar.
    const auto& skin = BinaryResources::getImageTransform();
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &tunerButton, &stompBoxesButton, &ampAButton, &ampBButton, &cabinetAButton, &cabinetBButton, &eqButton,
             &midiSettingsButton, &inputLevelKnob, &outputLevelKnob })
        c->setTransform (skin);
    for (auto* lock : { &cabinetALockButton, &cabinetBLockButton })
        lock->setTransform (juce::AffineTransform::scale (0.4f));
    for (auto* arrow : { &ampANextButton, &ampAPreviousButton, &cabinetANextButton, &cabinetAPreviousButton,
                         &ampBNextButton, &ampBPreviousButton, &cabinetBNextButton, &cabinetBPreviousButton })
        arrow->setTransform (juce::AffineTransform::scale (0.75f));
    for (auto* solo : { &chainASoloButton, &chainBSoloButton })
        solo->setTransform (juce::AffineTransform::scale (0.85f));
    // The chain knobs use the same strip as the gate knob at a smaller scale, 0.3 against 0.36,
    // because two of them are stacked in one column.
    for (auto* knob : { &chainALevelKnob, &chainBLevelKnob })
        knob->setTransform (juce::AffineTransform::scale (0.3f));
    gateThresholdKnob.setTransform (juce::AffineTransform::scale (0.36f));

    for (auto* label :
         { &inputLabel, &gateLabel, &tunerLabel, &stompBoxesLabel, &blendLabel, &eqLabel, &midiLabel, &outputLabel })
        label->setSize (120, 16);
    amplifierSelectLabel.setSize (150, 16);
    cabinetSelectLabel.setSize (150, 16);
    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight })
        meter->setSize (8, 112);
    // The only value label sized in this method; its text names both shares, as in "100% A / 0%
    // B".
    blendValueLabel.setSize (100, 16);

    const int w = helper->getReferenceWidth();
    const int h = helper->getReferenceHeight();
    // Ten columns stand 144 units apart, from INPUT at 152 to OUTPUT at 1448. Within the chain
    // columns, each B control lies 60 units below its A twin, such as the amp buttons at 775 and
    // 835. The arrows flank their button evenly: 728 - 65 = 663 and 728 + 65 = 793 for the amps,
    // 872 - 40 = 832 and 872 + 40 = 912 for the cabinets. The mini tuner shares the tuner button's
    // centre.
    const std::tuple<juce::Component*, int, int> centres[] = {
        { &inputLabel, 152, 880 },
        { &gateLabel, 296, 880 },
        { &tunerLabel, 440, 880 },
        { &stompBoxesLabel, 584, 880 },
        { &amplifierSelectLabel, 728, 880 },
        { &cabinetSelectLabel, 872, 880 },
        { &blendLabel, 1016, 880 },
        { &eqLabel, 1160, 880 },
        { &midiLabel, 1304, 880 },
        { &outputLabel, 1448, 880 },
        { &inputLevelListenerButton, 212, 808 },
        { &tunerButton, 440, 830 },
        { &stompBoxesButton, 584, 830 },
        { &ampAButton, 728, 775 },
        { &ampBButton, 728, 835 },
        { &cabinetAButton, 872, 775 },
        { &cabinetALockButton, 927, 753 },
        { &cabinetBButton, 872, 835 },
        { &cabinetBLockButton, 927, 813 },
        { &eqButton, 1160, 830 },
        { &midiSettingsButton, 1304, 830 },
        { &ampANextButton, 793, 775 },
        { &ampAPreviousButton, 663, 775 },
        { &cabinetANextButton, 912, 775 },
        { &cabinetAPreviousButton, 832, 775 },
        { &ampBNextButton, 793, 835 },
        { &ampBPreviousButton, 663, 835 },
        { &cabinetBNextButton, 912, 835 },
        { &cabinetBPreviousButton, 832, 835 },
        { &chainASoloButton, 1056, 780 },
        { &chainBSoloButton, 1056, 840 },
        { &chainALevelKnob, 1016, 780 },
        { &chainBLevelKnob, 1016, 840 },
        { &blendSlider, 1088, 820 },
        { &inputLevelKnob, 152, 830 },
        { &outputLevelKnob, 1448, 830 },
        { &gateThresholdKnob, 296, 830 },
        { &inputMeterLeft, 40, 830 },
        { &outputMeterLeft, w - 51, 830 },
        { &inputMeterRight, 51, 830 },
        { &outputMeterRight, w - 40, 830 },
        { &inputLevelListener, w / 2, h / 2 },
        { &tuner, w / 2, h / 2 },
        { &miniTuner, 440, 830 },
        { &midiSettings, w / 2, h / 2 },
    };
    for (const auto& [child, x, y] : centres)
        helper->setCenter (*child, x, y);

    // The value labels keep their pixel size at every scale.
    const std::tuple<juce::Component*, int, int> labels[] = {
        { &inputLevelValueLabel, 152, 766 },    { &outputLevelValueLabel, 1448, 766 },
        { &gateThresholdValueLabel, 296, 766 }, { &chainALevelValueLabel, 956, 780 },
        { &chainBLevelValueLabel, 956, 840 },   { &blendValueLabel, 1166, 775 },
    };
    // The input, output and gate labels stand 64 units above their knobs, while the chain labels
    // stand 60 units to the left, as there is another row above or below them.
    for (const auto& [label, x, y] : labels)
        helper->setCenterPreservingSize (*label, x, y);

    // A drag over three quarters of the slider's height sweeps the whole blend.
    blendSlider.setMouseDragSensitivity (static_cast<int> (static_cast<float> (blendSlider.getHeight()) * 0.75f));
}

// Looks at the direct parent only, so the footer has to sit immediately inside the editor. The
// AmpA fallback also decides what clickModule does without an editor.
int FooterMixerComponent::currentView() const
{
    if (auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (getParentComponent()))
        return editor->getActiveView();
    return MixerView::AmpA;
}

// A click on a module that is not in view opens its view and leaves its power as it is; the next
// click finds the view open and toggles the power. From the amp A view, reaching and switching off
// a running EQ thus takes two clicks.
void FooterMixerComponent::clickModule (juce::Button& button, int view, int powerParameter)
{
    // Without an editor currentView answers AmpA, so the amp A button still switches its power
    // while the other modules end at the null check below.
    if (currentView() == view)
    {
        FooterRules::toggleModulePower (processor, powerParameter);
        return;
    }
    // Without an editor there is no view to switch to.
    auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (getParentComponent());
    if (editor == nullptr)
        return;
    editor->setActiveView (static_cast<MixerView::Value> (view));
    // Opening an amp's view renews the cabinets of that chain if its lock is on. The two flags are
    // independent, so the other chain stays as it is.
    if (&button == &ampAButton && FooterRules::programFlag (processor, TessivarMetadata::AmpCabinetALocked))
        updateLockedCabinets (0);
    else if (&button == &ampBButton && FooterRules::programFlag (processor, TessivarMetadata::AmpCabinetBLocked))
        updateLockedCabinets (1);
    repaint();
}

// Stores the lock for one chain, then applies it. The flag goes first, so the stored program
// already says locked when the cabinets change.
void FooterMixerComponent::clickLock (int side)
{
    auto& lockButton = side == 1 ? cabinetBLockButton : cabinetALockButton;
    // The button's own state at the moment of the click is the new lock value; onIdle sets it
    // again from the metadata on each tick.
    const bool locked = lockButton.getToggleState();
    (void)processor.setMetadataValue (sideOf (side).lockKey, Vantor::Variant (locked));
    // Unlocking leaves the cabinets as they are and only frees them for later changes.
    if (locked)
        updateLockedCabinets (side);
}

// Moves one chain's amp model a step, lets a locked cabinet follow, and then brings the amp into
// view. A missing model parameter ends the call before anything is changed.
void FooterMixerComponent::stepAmpModel (int sideIndex, bool forward)
{
    const Side& side = sideOf (sideIndex);
    auto* parameter = mixerParameter (processor, side.ampModel);
    if (parameter == nullptr)
        return;
    // Must agree with the number of models that ampModelValue and ampModelForValue work with, or
    // the wrap would come too early or too late.
    constexpr int models = 6;
    // The step is made on whole model numbers and converted back afterwards, so repeated steps do
    // not add up rounding errors in the normalised value.
    const int k = TessivarAudioProcessor::ampModelForValue (parameter->getValue());
    // Wraps at both ends: forward from 5 gives 6 % 6 = 0, and back from 0 gives (0 + 6 - 1) % 6 =
    // 5. Adding models first avoids the negative remainder that C++ gives for -1 % 6.
    const int next = forward ? (k + 1) % models : (k + models - 1) % models;
    // The begin and end calls bracket the change so that the host sees one complete edit. Each
    // begin needs its end, so no return may be placed between them.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (TessivarAudioProcessor::ampModelValue (next));
    parameter->endChangeGesture();

    // Runs before the view switch, so the keys already name the new cabinet when the amp view
    // opens.
    if (FooterRules::programFlag (processor, side.lockKey))
    {
        // Reads the value back from the parameter and does not reuse next, so the cabinet matches
        // what the parameter really holds. Both slots get the same cabinet.
        const Vantor::Variant cabinet (TessivarAudioProcessor::builtInCabinetName (
            TessivarAudioProcessor::cabinetNumberForAmpValue (parameter->getValue())));
        (void)processor.setMetadataValue (side.cabinetKey, cabinet);
        (void)processor.setMetadataValue (side.cabinetKey2, cabinet);
    }
    auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (getParentComponent());
    if (editor != nullptr)
        editor->setActiveView (side.ampView);
    // The lock is read again: the view switch may have changed it.
    if (FooterRules::programFlag (processor, side.lockKey))
        updateLockedCabinets (sideIndex);
    if (editor != nullptr)
        repaint();
}

// Takes the number out of a cabinet name by skipping its first four characters: a name of the form
// "abcd12" gives 12. It therefore relies on builtInCabinetName putting four characters before the
// number.
int FooterMixerComponent::cabinetNumberOfKey (const Vantor::Variant& key)
{
    const Vantor::String name = Vantor::MetadataValue::getString (key, "");
    // An absent name or one without room for a number gives 0. That is below the first cabinet,
    // number 1, and stepCabinets uses it as a start outside the list.
    if (name.length() <= 4)
        return 0;
    return name.substring (4).toInteger();
}

// Moves both slots of a chain through a ring made of the built-in cabinets and the user file. With
// 20 cabinets, going forward runs 19, 20, user file, 1. Each slot counts from its own key, so two
// slots on different cabinets keep their own places.
void FooterMixerComponent::stepCabinets (int sideIndex, bool forward)
{
    const Side& side = sideOf (sideIndex);
    // Cabinet numbers run from 1 to count, so count is itself the last valid number and not one
    // past the end.
    const int count = CabSimulator::CabinetHandler::getInstance().getBuiltInIrs().size();

    // Choosing a cabinet by hand unlocks the side.
    (void)processor.setMetadataValue (side.lockKey, Vantor::Variant (false));

    // Pairs each slot's source parameter with the key that names its built-in cabinet, so both
    // loops below treat the slots alike.
    const std::pair<int, const char*> slots[] = { { side.slotModel, side.cabinetKey },
                                                  { side.slot2Model, side.cabinetKey2 } };
    // Both slots are looked at before either moves, since one slot on its user file changes what
    // the click does for the pair. With slots on 4 and the user file, a forward click gives 4 and
    // 1.
    const bool slotOnFile = mixerParameterValue (processor, side.slotModel) >= 0.5f;
    const bool slot2OnFile = mixerParameterValue (processor, side.slot2Model) >= 0.5f;
    if (slotOnFile || slot2OnFile)
    {
        // A slot that plays its user file comes back to the first (forward) or last (back) built-in cabinet; the
        // other slot stays where it is.
        const Vantor::Variant cabinet (TessivarAudioProcessor::builtInCabinetName (forward ? 1 : count));
        for (const auto& [model, key] : slots)
        {
            // This slot already plays a built-in cabinet, so it waits while the other one returns
            // from its file.
            if (mixerParameterValue (processor, model) < 0.5f)
                continue;
            (void)processor.setMetadataValue (key, cabinet);
            // The source changes after the key, so by the time the slot turns to its built-in
            // cabinet the key names the right one.
            setMixerParameter (processor, model, 0.0f);
        }
        return;
    }

    for (const auto& [model, key] : slots)
    {
        // Gives 0 for a key without a usable number; the step below then starts at 1 going forward
        // or at count going back.
        const int n = cabinetNumberOfKey (processor.getMetadataValue (key));
        // Past either end the slot moves to its user file; the key keeps its cabinet.
        if (forward ? n == count : n == 1)
        {
            // Leads into the branch above: on the next click this slot is found on its user file
            // and comes back to a built-in cabinet.
            setMixerParameter (processor, model, 1.0f);
            continue;
        }
        // The ends were dealt with above, so the fallbacks catch numbers outside the list: forward
        // from above count goes to 1, and back from below 1 goes to count. Otherwise 7 becomes 8
        // or 6.
        int next = 0;
        if (forward)
            next = n < count ? n + 1 : 1;
        else
            next = n < 1 ? count : n - 1;
        (void)processor.setMetadataValue (key, Vantor::Variant (TessivarAudioProcessor::builtInCabinetName (next)));
    }
    // Brings up the chain's cabinet view, so the result of the step can be seen; without an editor
    // the step still counts.
    if (auto* editor = dynamic_cast<TessivarAudioProcessorEditor*> (getParentComponent()))
    {
        editor->setActiveView (side.cabinetView);
        repaint();
    }
}

// Sends each click to its action, with 0 for chain A and 1 for chain B. The solo buttons have no
// branch because they are bound to their parameters.
void FooterMixerComponent::buttonClicked (juce::Button* button)
{
    if (button == &stompBoxesButton)
        clickModule (stompBoxesButton, MixerView::Stomps, MixerParameter::stompsStatus);
    else if (button == &ampAButton)
        clickModule (ampAButton, MixerView::AmpA, MixerParameter::ampAStatus);
    else if (button == &ampBButton)
        clickModule (ampBButton, MixerView::AmpB, MixerParameter::ampBStatus);
    else if (button == &cabinetAButton)
        clickModule (cabinetAButton, MixerView::CabA, MixerParameter::cabAStatus);
    else if (button == &cabinetBButton)
        clickModule (cabinetBButton, MixerView::CabB, MixerParameter::cabBStatus);
    else if (button == &eqButton)
        clickModule (eqButton, MixerView::EQ, MixerParameter::eqStatus);
    else if (button == &inputLevelListenerButton)
        toggleInputLevelListener();
    else if (button == &tunerButton)
        changeTunerVisibility();
    else if (button == &midiSettingsButton)
        toggleMidiSettings();
    else if (button == &cabinetALockButton)
        clickLock (0);
    else if (button == &cabinetBLockButton)
        clickLock (1);
    else if (button == &ampANextButton)
        stepAmpModel (0, true);
    else if (button == &ampBNextButton)
        stepAmpModel (1, true);
    else if (button == &ampAPreviousButton)
        stepAmpModel (0, false);
    else if (button == &ampBPreviousButton)
        stepAmpModel (1, false);
    else if (button == &cabinetANextButton)
        stepCabinets (0, true);
    else if (button == &cabinetBNextButton)
        stepCabinets (1, true);
    else if (button == &cabinetAPreviousButton)
        stepCabinets (0, false);
    else if (button == &cabinetBPreviousButton)
        stepCabinets (1, false);
}

// Only the input level needs storing by hand, as it lives in session metadata. The silent setValue
// in onIdle does not arrive here, so polling does not write back.
void FooterMixerComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &inputLevelKnob)
        (void)processor.setSessionMetadataValue (TessivarMetadata::Session::InputLevel,
                                                 Vantor::Variant (static_cast<double> (inputLevelKnob.getValue())));
}

// Applies the amp model's cabinet without looking at the lock, so a caller must check the flag
// first, as the callers in this class do.
void FooterMixerComponent::updateLockedCabinets (int side)
{
    const Side& s = sideOf (side);
    FooterRules::updateLockedCabinet (processor, s.ampModel, s.cabinetKey, s.cabinetKey2);
}

// Copies the processor's state into the widgets. Clicks do not repair button states themselves, so
// a toggle state that a click left out of step lasts until the next tick.
void FooterMixerComponent::onIdle()
{
    ++idleCount;

    // Raw normalised values, with 0 for a missing parameter. Controls with a range of their own go
    // through mapped below.
    const auto value = [this] (int index) { return mixerParameterValue (processor, index); };
    const std::tuple<FilmStripToggleButton*, int, int> modules[] = {
        { &stompBoxesButton, MixerView::Stomps, MixerParameter::stompsStatus },
        { &ampAButton, MixerView::AmpA, MixerParameter::ampAStatus },
        { &ampBButton, MixerView::AmpB, MixerParameter::ampBStatus },
        { &cabinetAButton, MixerView::CabA, MixerParameter::cabAStatus },
        { &cabinetBButton, MixerView::CabB, MixerParameter::cabBStatus },
        { &eqButton, MixerView::EQ, MixerParameter::eqStatus },
    };
    // Opacity shows the power and the toggle state below shows the open view, so a module can be
    // in view and dimmed at the same time.
    for (const auto& [button, view, parameter] : modules)
        button->setAlpha (value (parameter) >= 0.5f ? 1.0f : 0.4f);
    // Without dontSendNotification JUCE would treat a changed state as a click, and a tick could
    // switch views or power through buttonClicked.
    for (const auto& [button, view, parameter] : modules)
        button->setToggleState (currentView() == view, juce::dontSendNotification);

    cabinetALockButton.setToggleState (FooterRules::programFlag (processor, TessivarMetadata::AmpCabinetALocked),
                                       juce::dontSendNotification);
    cabinetBLockButton.setToggleState (FooterRules::programFlag (processor, TessivarMetadata::AmpCabinetBLocked),
                                       juce::dontSendNotification);

    // Read from the session metadata that sliderValueChanged writes, so a level changed elsewhere
    // shows up here as well.
    inputLevelKnob.setValue (
        processor.getSessionMetadataValue (TessivarMetadata::Session::InputLevel).numericValue<float>(),
        juce::dontSendNotification);
    outputLevelKnob.setValue (value (MixerParameter::outputLevel), juce::dontSendNotification);
    gateThresholdKnob.setValue (value (MixerParameter::noiseGateThreshold), juce::dontSendNotification);

    // Only the input meters hold values multiplied by this factor. Dividing them puts all four
    // meters on the same footing for meterValue.
    constexpr float inputScale = TessivarAudioProcessor::inputMeterScalingFactor;
    inputMeterLeft.setValue (FooterRules::meterValue (processor.inputMeterLeft.getMemory() / inputScale));
    outputMeterLeft.setValue (FooterRules::meterValue (processor.outputMeterLeft.getMemory()));
    inputMeterRight.setValue (FooterRules::meterValue (processor.inputMeterRight.getMemory() / inputScale));
    outputMeterRight.setValue (FooterRules::meterValue (processor.outputMeterRight.getMemory()));

    // The mixer's controls, each through its own range.
    const auto mapped = [&value] (juce::Slider& control, int parameter)
    {
        // Built from the control's current limits, so a change of the control's range needs no
        // change here.
        const juce::NormalisableRange<float> range (static_cast<float> (control.getMinimum()),
                                                    static_cast<float> (control.getMaximum()));
        // The value is held to 0 to 1 first, the interval convertFrom0to1 expects. On a control
        // that runs from 0 to 100, for example, 0.3 becomes 30.
        return range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value (parameter)));
    };
    const float levelA = mapped (chainALevelKnob, MixerParameter::mixerChainALevel);
    const float levelB = mapped (chainBLevelKnob, MixerParameter::mixerChainBLevel);
    const float blend = mapped (blendSlider, MixerParameter::mixerLevel);
    // The solos are on/off parameters stored as a float, so 0.5 is the dividing line, as it is for
    // module power.
    chainASoloButton.setToggleState (value (MixerParameter::mixerChainASolo) >= 0.5f, juce::dontSendNotification);
    chainBSoloButton.setToggleState (value (MixerParameter::mixerChainBSolo) >= 0.5f, juce::dontSendNotification);
    chainALevelKnob.setValue (levelA, juce::dontSendNotification);
    chainBLevelKnob.setValue (levelB, juce::dontSendNotification);
    blendSlider.setValue (blend, juce::dontSendNotification);

    // The tuner module follows the popups as they were at the start of this tick.
    const bool listenerShowing = inputLevelListener.isShowing();
    // isShowing is false for a popup whose parents are hidden, even if its own visible flag is
    // set, so the buttons report what is on screen.
    const bool tunerShowing = tuner.isShowing();
    const bool midiShowing = midiSettings.isShowing();
    // Gets both tuners, so it has to run after their states were taken; a change it makes reaches
    // the tuner button on the next tick.
    FooterRules::idleTuner (processor, tuner, miniTuner);
    inputLevelListenerButton.setToggleState (listenerShowing, juce::dontSendNotification);
    tunerButton.setToggleState (tunerShowing, juce::dontSendNotification);
    midiSettingsButton.setToggleState (midiShowing, juce::dontSendNotification);
    // The popup has no work while hidden. The question is asked again here, after idleTuner, and
    // not answered from the earlier copy.
    if (inputLevelListener.isShowing())
        inputLevelListener.idle (false);

    FooterRules::idleMidiLearnPrompt (*this, processor, midiSettings, midiLearnAlert);
}

// Uses the popup's own visible flag and not isShowing, so two calls in a row cancel each other
// even while the footer is hidden.
void FooterMixerComponent::changeTunerVisibility()
{
    tuner.setVisible (!tuner.isVisible());
}

void FooterMixerComponent::toggleInputLevelListener()
{
    inputLevelListener.setVisible (!inputLevelListener.isVisible());
}

void FooterMixerComponent::toggleMidiSettings()
{
    midiSettings.setVisible (!midiSettings.isVisible());
}

void FooterMixerComponent::toggleMiniTuner()
{
    FooterRules::toggleMiniTuner (processor, miniTuner);
}
