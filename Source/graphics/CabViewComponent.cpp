/*
 * Shows and edits the two cabinet slots of one side of the processor, A or B. The processor holds
 * the state: parameters for knobs, sliders, phases and sources, metadata for cabinet names, file
 * paths and links. Input reaches it through parameter bindings, the CabViewActions functions and
 * the listener callbacks, and onIdle reads it back into the controls without notifications, so a
 * refresh is not taken for an edit. The impulse-response menus and the step actions share one file
 * list per slot, so that list and the menu ids must change together. Dialogs run nested message
 * loops, and code after them must first check that the view still exists.
 */
#include "graphics/CabViewComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "core/CabSimulator.h"
#include "graphics/CabViewActions.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/programs/MetadataValue.h"
#include "vantor_core/containers/AbstractComparator.h"
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/Set.h"
#include "vantor_core/files/FileIterator.h"

#include <initializer_list>

namespace
{
using Parameter = TessivarAudioProcessor::Parameter;
using Keys = TessivarAudioProcessor::Metadata;

/** The processor keys of one side, in the order of the cabinet simulator's keys they stand for. */
struct SideKeys
{
    // The two tables below fill these fields by position, and all of them have the same type: a
    // swapped pair would still compile and send one setting to another's key.
    Vantor::String irPath, internalCabinet, ampLock, irPath2, internalCabinet2, linkDistance, linkHPF, linkLPF;
};

// Built before main and kept for the process: the key mapping hands out references to them.
const SideKeys sideAKeys{
    Keys::IRPathA,           Keys::InternalCabinetA,  Keys::AmpCabinetALocked, Keys::IRPathA2,
    Keys::InternalCabinetA2, Keys::CabsALinkDistance, Keys::CabsALinkHPF,      Keys::CabsALinkLPF
};
// Must list the same settings in the same order as sideAKeys, since getAudioProcessorMetadataKey
// picks a table first and then a field by name.
const SideKeys sideBKeys{
    Keys::IRPathB,           Keys::InternalCabinetB,  Keys::AmpCabinetBLocked, Keys::IRPathB2,
    Keys::InternalCabinetB2, Keys::CabsBLinkDistance, Keys::CabsBLinkHPF,      Keys::CabsBLinkLPF
};
const Vantor::String noKey;

// One scale for all icon buttons; their 36 x 36 bounds are set separately in onResize.
constexpr float buttonIconScale = 0.75f;
constexpr int cabKnobFrames = 111;
// Applied as a transform in onResize, so a knob appears at about a third of its own bounds: 100
// units become 33.
constexpr float cabKnobScale = 0.33f;

/** Orders the impulse-response files of a folder by name, ignoring case. The entries are all files already, so this
    is the file browser's order without the type test's system calls (two per entry and comparison). */
struct FileNameIgnoringCase : Vantor::AbstractComparator<Vantor::File>
{
    int compare (const Vantor::File& first, const Vantor::File& second) const override
    {
        // Names that differ only in case compare as equal, so "Room.wav" and "room.wav" have no
        // order of their own here.
        return first.getFileName (true).compareToIgnoreCase (second.getFileName (true));
    }
};

// withHeight returns a changed copy, so the shared default font keeps its own height.
juce::Font defaultFont (float height)
{
    return juce::Font (RigloftLookAndFeel::Fonts::getDefaultFont()).withHeight (height);
}
} // namespace

// The one table that ties each knob to its parameter on this side. The constructor binds the knobs
// and sets up MIDI learn from it, and onIdle refreshes them from it, so a knob entered here gets
// all three. The array length is part of the return type and must grow with the table. The
// pointers refer to members and hold as long as the view does.
std::array<std::pair<FilmStripKnob*, int>, 10> CabViewComponent::knobBindings() noexcept
{
    return { {
        { &cabinet1DistanceKnob, parameterIndex (Parameter::cabAMicZ, Parameter::cabBMicZ) },
        { &cabinet1AngleKnob, parameterIndex (Parameter::cabAMicW, Parameter::cabBMicW) },
        { &cabinet1ResonanceKnob, parameterIndex (Parameter::cabAResonance, Parameter::cabBResonance) },
        { &cabinet1HPFKnob, parameterIndex (Parameter::cabAHPF, Parameter::cabBHPF) },
        { &cabinet1LPFKnob, parameterIndex (Parameter::cabALPF, Parameter::cabBLPF) },
        { &cabinet2DistanceKnob, parameterIndex (Parameter::cabA2MicZ, Parameter::cabB2MicZ) },
        { &cabinet2AngleKnob, parameterIndex (Parameter::cabA2MicW, Parameter::cabB2MicW) },
        { &cabinet2ResonanceKnob, parameterIndex (Parameter::cabA2Resonance, Parameter::cabB2Resonance) },
        { &cabinet2HPFKnob, parameterIndex (Parameter::cabA2HPF, Parameter::cabB2HPF) },
        { &cabinet2LPFKnob, parameterIndex (Parameter::cabA2LPF, Parameter::cabB2LPF) },
    } };
}

// The body runs in numbered steps, and some depend on earlier ones: children added later lie above
// earlier ones, and the titles of step 18 must follow the binding of steps 6 and 11, which names
// the controls after their parameters. The file menus are filled before this view listens to them.
// The built-in cabinet menus are left empty until their first click.
CabViewComponent::CabViewComponent (TessivarAudioProcessor& processorToUse, int sideToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse), side (sideToUse),
      internalCabinet1Selector ({}), internalCabinet2Selector ({}), externalIR1Selector ({}), externalIR2Selector ({}),
      internalCabinet1PreviousButton (BinaryResources::getImage ("IconPrev.png"), buttonIconScale, {}),
      internalCabinet1NextButton (BinaryResources::getImage ("IconNext.png"), buttonIconScale, {}),
      internalCabinet2PreviousButton (BinaryResources::getImage ("IconPrev.png"), buttonIconScale, {}),
      internalCabinet2NextButton (BinaryResources::getImage ("IconNext.png"), buttonIconScale, {}),
      externalIR1PreviousButton (BinaryResources::getImage ("IconPrev.png"), buttonIconScale, {}),
      externalIR1NextButton (BinaryResources::getImage ("IconNext.png"), buttonIconScale, {}),
      externalIR2PreviousButton (BinaryResources::getImage ("IconPrev.png"), buttonIconScale, {}),
      externalIR2NextButton (BinaryResources::getImage ("IconNext.png"), buttonIconScale, {}),
      internalCabinet1Button (BinaryResources::getImage ("ButtonPower.png"), buttonIconScale, {}),
      internalCabinet2Button (BinaryResources::getImage ("ButtonPower.png"), buttonIconScale, {}),
      externalIR1Button (BinaryResources::getImage ("ButtonPower.png"), buttonIconScale, {}),
      externalIR2Button (BinaryResources::getImage ("ButtonPower.png"), buttonIconScale, {}),
      cabinet1PhaseButton (BinaryResources::getImage ("ButtonPhase.png"), buttonIconScale, {}),
      cabinet2PhaseButton (BinaryResources::getImage ("ButtonPhase.png"), buttonIconScale, {}),
      cabinet1LinkDistanceButton (BinaryResources::getImage ("ButtonLink.png"), buttonIconScale, {}),
      cabinet2LinkDistanceButton (BinaryResources::getImage ("ButtonLink.png"), buttonIconScale, {}),
      cabinet1LinkHPFButton (BinaryResources::getImage ("ButtonLink.png"), buttonIconScale, {}),
      cabinet2LinkHPFButton (BinaryResources::getImage ("ButtonLink.png"), buttonIconScale, {}),
      cabinet1LinkLPFButton (BinaryResources::getImage ("ButtonLink.png"), buttonIconScale, {}),
      cabinet2LinkLPFButton (BinaryResources::getImage ("ButtonLink.png"), buttonIconScale, {}),
      internalCabinet1NameLabel ({}, {}), internalCabinet2NameLabel ({}, {}), cabinet1BlendLabel ({}, {}),
      cabinet2BlendLabel ({}, {}), cabinet1LevelLabel ({}, {}), cabinet2LevelLabel ({}, {}),
      internalCabinet1Caption ({}, {}), internalCabinet2Caption ({}, {}), externalIR1Caption ({}, {}),
      externalIR2Caption ({}, {}), cabinet1DistanceCaption ({}, {}), cabinet1AngleCaption ({}, {}),
      cabinet1HPFCaption ({}, {}), cabinet1LPFCaption ({}, {}), cabinet1ResonanceCaption ({}, {}),
      cabinet2DistanceCaption ({}, {}), cabinet2AngleCaption ({}, {}), cabinet2HPFCaption ({}, {}),
      cabinet2LPFCaption ({}, {}), cabinet2ResonanceCaption ({}, {}),
      micPositioner1 (processorToUse, "CabinetMicPositionerView"),
      micPositioner2 (processorToUse, "CabinetMicPositionerView"),
      cabinet1DistanceKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet1AngleKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet1ResonanceKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet1HPFKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet1LPFKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet2DistanceKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet2AngleKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet2ResonanceKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet2HPFKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      cabinet2LPFKnob (BinaryResources::getImage ("KnobDefault.png"), cabKnobFrames, false, {}, true),
      blendSlider (juce::Slider::LinearVertical, {}), cabinet1LevelSlider (juce::Slider::LinearVertical, {}),
      cabinet2LevelSlider (juce::Slider::LinearVertical, {})
{
    // 2. The impulse-response icons.
    const juce::Image warning = BinaryResources::getImage ("IconWarning.png");
    const juce::Image info = BinaryResources::getImage ("IconInfo.png");
    // juce::Image is a reference-counted handle, so both slots' icons share one set of pixels.
    // populateIRSelector decides later whether a warning shows.
    externalIR1ErrorIcon.setImage (warning);
    externalIR2ErrorIcon.setImage (warning);
    externalIR1InfoIcon.setImage (info);
    externalIR2InfoIcon.setImage (info);

    // 3. Labels: the value texts let clicks through to what lies beneath them.
    const auto setUpLabel = [] (AutoResizableLabel& label, float baseHeight, float relativeHeight,
                                juce::Justification justification, bool passesClicks)
    {
        label.setFont (defaultFont (baseHeight), relativeHeight);
        label.setJustificationType (justification);
        // A minimum scale of 1 keeps JUCE from squeezing the letters of a text that is too wide.
        label.setMinimumHorizontalScale (1.0f);
        // The first argument false takes the label itself out of mouse handling, so the component
        // beneath gets the click; the second would still let children of the label have theirs.
        if (passesClicks)
            label.setInterceptsMouseClicks (false, true);
    };
    // These labels overlap the ends of the blend slider and are added after it. The slider, 320
    // wide and centred at 800, starts at 640, and the left label, 72 wide and centred at 616, ends
    // at 652: a click on the shared 12 units has to reach the slider.
    for (AutoResizableLabel* label : { &cabinet1BlendLabel, &cabinet2BlendLabel })
        setUpLabel (*label, 12.0f, 0.5f, juce::Justification::centred, true);
    // The level texts also overlap their sliders: a text 72 high centred at 265 ends at 301, while
    // the slider, 320 high and centred at 444, starts at 284.
    for (AutoResizableLabel* label : { &cabinet1LevelLabel, &cabinet2LevelLabel })
        setUpLabel (*label, 12.0f, 0.25f, juce::Justification::centred, true);
    // The name lies over most of its selector, so without passing clicks on it would keep the
    // cabinet menu from opening there.
    for (AutoResizableLabel* label : { &internalCabinet1NameLabel, &internalCabinet2NameLabel })
        setUpLabel (*label, 14.0f, 0.5f, juce::Justification::centred, true);
    // Slot 1's captions run from the left edge and slot 2's, below, from the right edge, so each
    // text sits at the outer side of the view.
    for (AutoResizableLabel* label : { &internalCabinet1Caption, &externalIR1Caption })
        setUpLabel (*label, 12.0f, 1.0f, juce::Justification::left, false);
    for (AutoResizableLabel* label : { &internalCabinet2Caption, &externalIR2Caption })
        setUpLabel (*label, 12.0f, 1.0f, juce::Justification::right, false);
    const std::pair<AutoResizableLabel*, const char*> knobCaptions[] = {
        { &cabinet1DistanceCaption, "DISTANCE" },
        { &cabinet1AngleCaption, "ANGLE" },
        { &cabinet1HPFCaption, "HPF" },
        { &cabinet1LPFCaption, "LPF" },
        { &cabinet1ResonanceCaption, "RESONANCE" },
        { &cabinet2DistanceCaption, "DISTANCE" },
        { &cabinet2AngleCaption, "ANGLE" },
        { &cabinet2HPFCaption, "HPF" },
        { &cabinet2LPFCaption, "LPF" },
        { &cabinet2ResonanceCaption, "RESONANCE" },
    };
    // Both slots use the same short texts here; the titles set in step 18 tell the slots apart for
    // accessibility.
    for (const auto& [label, text] : knobCaptions)
    {
        setUpLabel (*label, 12.0f, 1.0f, juce::Justification::centred, false);
        label->setText (text, juce::dontSendNotification);
    }
    internalCabinet1Caption.setText ("INTERNAL CABINET", juce::dontSendNotification);
    internalCabinet2Caption.setText ("INTERNAL CABINET", juce::dontSendNotification);
    externalIR1Caption.setText ("IMPULSE RESPONSE", juce::dontSendNotification);
    externalIR2Caption.setText ("IMPULSE RESPONSE", juce::dontSendNotification);

    // 4. Sliders.
    blendSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The slider sizes are set here because onResize only centres the sliders and gives them no
    // size.
    blendSlider.setSize (320, 36);
    // No text box: the percentages beside the slider are labels that onIdle writes.
    blendSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The range is the parameter's own 0 to 1, so onIdle can pass the value on unchanged; the
    // interval 0 means no steps.
    blendSlider.setRange (0.0, 1.0, 0.0);
    for (SliderMidiAware* level : { &cabinet1LevelSlider, &cabinet2LevelSlider })
    {
        level->setSliderStyle (juce::Slider::LinearVertical);
        level->setSize (72, 320);
        level->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // In decibels with 0.1 steps, while the parameter runs from 0 to 1. onIdle takes the
        // minimum and maximum from the slider to convert, so a change of range here carries over
        // to the refresh and the level text.
        level->setRange (-18.0, 18.0, 0.1);
        // The level texts are added later and would otherwise lie above the slider where the two
        // overlap.
        level->setAlwaysOnTop (true);
    }

    // 5.
    populateIRSelector (0);
    // Both lists are needed before any menu is opened: the previous and next buttons look for the
    // current file in externalIR1Files or externalIR2Files and do nothing when it is not there.
    populateIRSelector (1);

    // 6.
    addMakeVisibleAndBind (cabinet1LevelSlider, parameterIndex (Parameter::cabALevel, Parameter::cabBLevel), -1);
    addMakeVisibleAndBind (cabinet2LevelSlider, parameterIndex (Parameter::cabA2Level, Parameter::cabB2Level), -1);
    // Slot 1's parameter comes first or second by side, not by slot: parameterIndex takes the side
    // A index and then the side B index. The blend is the one setting here that both slots share.
    addMakeVisibleAndBind (blendSlider, parameterIndex (Parameter::cabsABalance, Parameter::cabsBBalance), -1);
    addMakeVisibleAndBind (cabinet1PhaseButton, parameterIndex (Parameter::cabAPhase, Parameter::cabBPhase), -1);
    addMakeVisibleAndBind (cabinet2PhaseButton, parameterIndex (Parameter::cabA2Phase, Parameter::cabB2Phase), -1);

    // 7.
    for (juce::ImageComponent* icon :
         { &externalIR1ErrorIcon, &externalIR1InfoIcon, &externalIR2ErrorIcon, &externalIR2InfoIcon })
        addChildComponent (icon);

    // 8.
    const int positioner1[] = { parameterIndex (Parameter::cabAMicX, Parameter::cabBMicX),
                                parameterIndex (Parameter::cabAMicY, Parameter::cabBMicY),
                                parameterIndex (Parameter::cabAMicZ, Parameter::cabBMicZ),
                                parameterIndex (Parameter::cabAMicW, Parameter::cabBMicW) };
    // Entry n is the parameter for binding n, in the order X, Y, Z, W. Z and W are also the
    // parameters of the distance and angle knobs, so a dragged microphone and its knobs show the
    // same values after the next onIdle.
    const int positioner2[] = { parameterIndex (Parameter::cabA2MicX, Parameter::cabB2MicX),
                                parameterIndex (Parameter::cabA2MicY, Parameter::cabB2MicY),
                                parameterIndex (Parameter::cabA2MicZ, Parameter::cabB2MicZ),
                                parameterIndex (Parameter::cabA2MicW, Parameter::cabB2MicW) };
    // The loops run to numBindings and index the arrays unchecked, so each array needs at least
    // that many entries.
    for (int binding = 0; binding < CabinetMicPositionerComponent::numBindings; ++binding)
        micPositioner1.registerParameterBinding (positioner1[binding], binding);
    for (int binding = 0; binding < CabinetMicPositionerComponent::numBindings; ++binding)
        micPositioner2.registerParameterBinding (positioner2[binding], binding);

    // 9. The built-in cabinet selectors show no text of their own: the name labels above them do.
    for (ComboBoxWithClickCallback* selector : { &internalCabinet1Selector, &internalCabinet2Selector })
    {
        // Listening starts only now, after the first fill of the file menus. The callback for all
        // four selectors is comboBoxChanged, which tells them apart by address.
        selector->addListener (this);
        selector->setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    }
    for (ComboBoxWithClickCallback* selector : { &externalIR1Selector, &externalIR2Selector })
    {
        // Shown while no item is selected, for instance when the slot has no path or its file is
        // not in the list.
        selector->setTextWhenNothingSelected ("No external IR Selected");
        selector->addListener (this);
    }

    // 10. Later children lie above earlier ones.
    for (juce::Component* child : std::initializer_list<juce::Component*>{ &internalCabinet1Selector,
                                                                           &internalCabinet2Selector,
                                                                           &externalIR1Selector,
                                                                           &externalIR2Selector,
                                                                           &cabinet1LinkDistanceButton,
                                                                           &cabinet2LinkDistanceButton,
                                                                           &cabinet1LinkHPFButton,
                                                                           &cabinet2LinkHPFButton,
                                                                           &cabinet1LinkLPFButton,
                                                                           &cabinet2LinkLPFButton,
                                                                           &internalCabinet1NextButton,
                                                                           &internalCabinet1PreviousButton,
                                                                           &internalCabinet2NextButton,
                                                                           &internalCabinet2PreviousButton,
                                                                           &externalIR1NextButton,
                                                                           &externalIR1PreviousButton,
                                                                           &externalIR2NextButton,
                                                                           &externalIR2PreviousButton,
                                                                           &internalCabinet1Button,
                                                                           &externalIR1Button,
                                                                           &internalCabinet2Button,
                                                                           &externalIR2Button,
                                                                           &cabinet1BlendLabel,
                                                                           &cabinet2BlendLabel,
                                                                           &internalCabinet1NameLabel,
                                                                           &internalCabinet1Caption,
                                                                           &externalIR1Caption,
                                                                           &internalCabinet2NameLabel,
                                                                           &internalCabinet2Caption,
                                                                           &externalIR2Caption,
                                                                           &cabinet1DistanceCaption,
                                                                           &cabinet1AngleCaption,
                                                                           &cabinet1HPFCaption,
                                                                           &cabinet1LPFCaption,
                                                                           &cabinet1ResonanceCaption,
                                                                           &cabinet2DistanceCaption,
                                                                           &cabinet2AngleCaption,
                                                                           &cabinet2HPFCaption,
                                                                           &cabinet2LPFCaption,
                                                                           &cabinet2ResonanceCaption,
                                                                           &cabinet1LevelLabel,
                                                                           &cabinet2LevelLabel,
                                                                           &micPositioner1,
                                                                           &micPositioner2 })
        addAndMakeVisible (child);

    // 11-12.
    for (const auto& [knob, index] : knobBindings())
        addMakeVisibleAndBind (*knob, index, -1);

    using Mapper = Vantor::ParameterTextToValueMapper;
    // The knobs carry the bare parameter value from 0 to 1, and these ranges turn it into units
    // for the readouts. On the linear high-pass scale, 0.5 stands for 10 + 0.5 x 390 = 205 Hz.
    const Mapper distance (0.0f, 100.0f, Vantor::linearScale, 0, "%");
    const Mapper angle (0.0f, 45.0f, Vantor::linearScale, 0, "");
    const Mapper resonance (0.0f, 100.0f, Vantor::linearScale, 0, "%");
    const Mapper hpf (10.0f, 400.0f, Vantor::linearScale, 0, "Hz");
    // The upper end is 22.05 kHz, half of the common 44.1 kHz sample rate; one decimal place is
    // used because the whole range spans only about 16 kHz.
    const Mapper lpf (6.0f, 22.05f, Vantor::linearScale, 1, "KHz");
    // The table is walked twice below, first to join each readout to its knob and then to add it
    // to the view.
    const std::tuple<FilmStripKnob*, KnobListeningValueLabel*, const Mapper*> readouts[] = {
        { &cabinet1DistanceKnob, &cabinet1DistanceValueLabel, &distance },
        { &cabinet1AngleKnob, &cabinet1AngleValueLabel, &angle },
        { &cabinet1ResonanceKnob, &cabinet1ResonanceValueLabel, &resonance },
        { &cabinet1HPFKnob, &cabinet1HPFValueLabel, &hpf },
        { &cabinet1LPFKnob, &cabinet1LPFValueLabel, &lpf },
        { &cabinet2DistanceKnob, &cabinet2DistanceValueLabel, &distance },
        { &cabinet2AngleKnob, &cabinet2AngleValueLabel, &angle },
        { &cabinet2ResonanceKnob, &cabinet2ResonanceValueLabel, &resonance },
        { &cabinet2HPFKnob, &cabinet2HPFValueLabel, &hpf },
        { &cabinet2LPFKnob, &cabinet2LPFValueLabel, &lpf },
    };
    for (const auto& [knob, label, mapper] : readouts)
        knob->attachValueLabel (label, *mapper);
    // Added hidden and after the link buttons. A readout is centred only 4 units from the link
    // button of its row, so it has to lie above that button when it shows.
    for (const auto& [knob, label, mapper] : readouts)
        addChildComponent (label);

    // 13-14. Only the linked settings reach sliderValueChanged.
    for (FilmStripKnob* knob : { &cabinet1DistanceKnob, &cabinet1HPFKnob, &cabinet1LPFKnob, &cabinet2DistanceKnob,
                                 &cabinet2HPFKnob, &cabinet2LPFKnob })
        knob->addListener (this);
    // Dragging a microphone changes the distance without passing through the knob's listener, so
    // linked distances need this second route, which ends in onMicPositionChanged.
    micPositioner1.addMicPositionListener (this);
    micPositioner2.addMicPositionListener (this);

    // 15. Click actions.
    internalCabinet1NextButton.onClick = [this] { CabViewActions::selectNextInternalCabinet (*this, 0); };
    // The lambdas may hold a bare this: the buttons that own them are members and go with the
    // view. The last argument is the slot, 0 for cabinet 1 and 1 for cabinet 2.
    internalCabinet2NextButton.onClick = [this] { CabViewActions::selectNextInternalCabinet (*this, 1); };
    internalCabinet1PreviousButton.onClick = [this] { CabViewActions::selectPreviousInternalCabinet (*this, 0); };
    internalCabinet2PreviousButton.onClick = [this] { CabViewActions::selectPreviousInternalCabinet (*this, 1); };
    externalIR1NextButton.onClick = [this] { CabViewActions::selectNextExternalIR (*this, 0); };
    externalIR2NextButton.onClick = [this] { CabViewActions::selectNextExternalIR (*this, 1); };
    externalIR1PreviousButton.onClick = [this] { CabViewActions::selectPreviousExternalIR (*this, 0); };
    externalIR2PreviousButton.onClick = [this] { CabViewActions::selectPreviousExternalIR (*this, 1); };
    // The menus are rebuilt at each click, so their ticks match the processor's current program.
    // Either selector's click rebuilds both slots' menus.
    internalCabinet1Selector.clickCallback = [this] { populateCabinetSelectors(); };
    internalCabinet2Selector.clickCallback = [this] { populateCabinetSelectors(); };
    // A click reads the folder again, so files added or removed since the last fill appear in the
    // menu, and the step buttons then work on the same fresh list.
    externalIR1Selector.clickCallback = [this] { populateIRSelector (0); };
    externalIR2Selector.clickCallback = [this] { populateIRSelector (1); };
    internalCabinet1Button.onClick = [this] { CabViewActions::selectInternalCabinetSource (*this, 0); };
    internalCabinet2Button.onClick = [this] { CabViewActions::selectInternalCabinetSource (*this, 1); };
    externalIR1Button.onClick = [this] { CabViewActions::selectExternalIRSource (*this, 0); };
    externalIR2Button.onClick = [this] { CabViewActions::selectExternalIRSource (*this, 1); };
    // Both slots' buttons of a setting store under one key, since a link belongs to the pair.
    // After a click on one, onIdle sets both to the stored state.
    const std::pair<FilmStripIconButton*, const Vantor::String*> links[] = {
        { &cabinet1LinkDistanceButton, &CabSimulator::Metadata::CabsLinkDistance },
        { &cabinet2LinkDistanceButton, &CabSimulator::Metadata::CabsLinkDistance },
        { &cabinet1LinkHPFButton, &CabSimulator::Metadata::CabsLinkHPF },
        { &cabinet2LinkHPFButton, &CabSimulator::Metadata::CabsLinkHPF },
        { &cabinet1LinkLPFButton, &CabSimulator::Metadata::CabsLinkLPF },
        { &cabinet2LinkLPFButton, &CabSimulator::Metadata::CabsLinkLPF },
    };
    // The names are captured again by value because C++17 lambdas cannot capture structured
    // bindings directly. The key is held as a pointer, which is good because it points to a static
    // string and not to the local table.
    for (const auto& [button, key] : links)
        button->onClick = [this, button = button, key = key]
        { CabViewActions::storeCabinetLink (*this, *key, *button); };

    // 16. MIDI learn of the bound controls, each for its own parameter.
    const auto learn = [this] (MidiConfigurableControl& control, int index)
    {
        MidiLearnRequest::Data data;
        data.target = index;
        // The controller covers the whole normalised parameter range, also for the level sliders,
        // whose own scale is in decibels.
        data.min = 0.0f;
        data.max = 1.0f;
        data.tap = false;
        control.setMidiLearn (&processor, data, nullptr);
    };
    // Binding and MIDI learn of the knobs read the same table. The five controls below are written
    // out by hand, and their indices must match those of step 6.
    for (const auto& [knob, index] : knobBindings())
        learn (*knob, index);
    learn (cabinet1LevelSlider, parameterIndex (Parameter::cabALevel, Parameter::cabBLevel));
    learn (cabinet2LevelSlider, parameterIndex (Parameter::cabA2Level, Parameter::cabB2Level));
    learn (blendSlider, parameterIndex (Parameter::cabsABalance, Parameter::cabsBBalance));
    learn (cabinet1PhaseButton, parameterIndex (Parameter::cabAPhase, Parameter::cabBPhase));
    learn (cabinet2PhaseButton, parameterIndex (Parameter::cabA2Phase, Parameter::cabB2Phase));

    // 17.
    const juce::Colour primary = RigloftLookAndFeel::getThemePrimaryColour();
    // These colours are forced opaque, whatever alpha the theme colour has. The source buttons
    // below are brightened less and keep the theme's alpha.
    for (FilmStripIconButton* button :
         { &cabinet1PhaseButton, &cabinet2PhaseButton, &cabinet1LinkDistanceButton, &cabinet2LinkDistanceButton,
           &cabinet1LinkHPFButton, &cabinet2LinkHPFButton, &cabinet1LinkLPFButton, &cabinet2LinkLPFButton })
        button->setColour (juce::TextButton::buttonOnColourId, primary.brighter (0.6f).withAlpha (1.0f));
    for (FilmStripIconButton* button :
         { &internalCabinet1Button, &internalCabinet2Button, &externalIR1Button, &externalIR2Button })
        button->setColour (juce::TextButton::buttonOnColourId, primary.brighter (0.1f));

    // 18. Fixed titles, in place of the parameter names the bound controls took.
    const std::pair<juce::Component*, const char*> titles[] = {
        { &cabinet1DistanceKnob, "Cabinet 1 Microphone Distance" },
        { &cabinet1AngleKnob, "Cabinet 1 Microphone Angle" },
        { &cabinet1HPFKnob, "Cabinet 1 High Pass Filter" },
        { &cabinet1LPFKnob, "Cabinet 1 Low Pass Filter" },
        { &cabinet1ResonanceKnob, "Cabinet 1 Resonance Level" },
        { &cabinet1PhaseButton, "Cabinet 1 Phase Switch" },
        { &cabinet1LevelSlider, "Cabinet 1 Output Level" },
        { &cabinet2DistanceKnob, "Cabinet 2 Microphone Distance" },
        { &cabinet2AngleKnob, "Cabinet 2 Microphone Angle" },
        { &cabinet2HPFKnob, "Cabinet 2 High Pass Filter" },
        { &cabinet2LPFKnob, "Cabinet 2 Low Pass Filter" },
        { &cabinet2ResonanceKnob, "Cabinet 2 Resonance Level" },
        { &cabinet2PhaseButton, "Cabinet 2 Phase Switch" },
        { &cabinet2LevelSlider, "Cabinet 2 Output Level" },
        { &blendSlider, "Cabinets Blend" },
        { &internalCabinet1Button, "Internal Cabinet 1 Model" },
        { &internalCabinet2Button, "Internal Cabinet 2 Model" },
        { &externalIR1Button, "External Cabinet 1 Impulse Response" },
        { &externalIR2Button, "External Cabinet 2 Impulse Response" },
        { &internalCabinet1PreviousButton, "Internal Cabinet 1 Previous Microphone" },
        { &internalCabinet1NextButton, "Internal Cabinet 1 Next Microphone" },
        { &internalCabinet2PreviousButton, "Internal Cabinet 2 Previous Microphone" },
        { &internalCabinet2NextButton, "Internal Cabinet 2 Next Microphone" },
        { &externalIR1PreviousButton, "External Cabinet 1 Previous Impulse Response" },
        { &externalIR1NextButton, "External Cabinet 1 Next Impulse Response" },
        { &externalIR2PreviousButton, "External Cabinet 2 Previous Impulse Response" },
        { &externalIR2NextButton, "External Cabinet 2 Next Impulse Response" },
        { &cabinet1LinkDistanceButton, "Cabinet 1 Link Distance" },
        { &cabinet2LinkDistanceButton, "Cabinet 2 Link Distance" },
        { &cabinet1LinkHPFButton, "Cabinet 1 Link High Pass Filter" },
        { &cabinet2LinkHPFButton, "Cabinet 2 Link High Pass Filter" },
        { &cabinet1LinkLPFButton, "Cabinet 1 Link Low pass Filter" },
        { &cabinet2LinkLPFButton, "Cabinet 2 Link Low pass Filter" },
    };
    // setTitle sets the name that accessibility clients such as screen readers announce; nothing
    // drawn changes.
    for (const auto& [control, title] : titles)
        control->setTitle (title);

    // 19.
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &internalCabinet1Caption, &internalCabinet2Caption, &externalIR1Caption, &externalIR2Caption,
             &cabinet1DistanceCaption, &cabinet1AngleCaption, &cabinet1HPFCaption, &cabinet1LPFCaption,
             &cabinet1ResonanceCaption, &cabinet2DistanceCaption, &cabinet2AngleCaption, &cabinet2HPFCaption,
             &cabinet2LPFCaption, &cabinet2ResonanceCaption, &micPositioner1, &micPositioner2 })
        child->setAccessible (false);

    // 20.
    setReferenceSize (1600, 900);
}

// Nothing to undo by hand: the controls this view listens to are members and go before it.
CabViewComponent::~CabViewComponent() = default;

// Translates a key of the cabinet simulator, which does not know about sides, into the processor's
// key for this view's side. On side 0, for example, IRPath2 gives the key IRPathA2, and on side 1
// IRPathB2. The result refers to a string that lives as long as the process, so callers may keep
// the reference.
const Vantor::String& CabViewComponent::getAudioProcessorMetadataKey (const Vantor::String& key) const
{
    // Side 0 is A and every other number counts as B.
    const SideKeys& keys = side == 0 ? sideAKeys : sideBKeys;
    if (key == CabSimulator::Metadata::IRPath)
        return keys.irPath;
    if (key == CabSimulator::Metadata::InternalCabinet)
        return keys.internalCabinet;
    if (key == CabSimulator::Metadata::AmpLock)
        return keys.ampLock;
    if (key == CabSimulator::Metadata::IRPath2)
        return keys.irPath2;
    if (key == CabSimulator::Metadata::InternalCabinet2)
        return keys.internalCabinet2;
    if (key == CabSimulator::Metadata::CabsLinkDistance)
        return keys.linkDistance;
    if (key == CabSimulator::Metadata::CabsLinkHPF)
        return keys.linkHPF;
    if (key == CabSimulator::Metadata::CabsLinkLPF)
        return keys.linkLPF;
    // The return type is a reference, so an unknown key needs a lasting object to refer to; a
    // string made here would be gone on return.
    return noKey;
}

// Reads the metadata afresh at each call, so a link switched by a program change or from the other
// slot's button counts from the next movement on. One flag serves both slots of the side.
bool CabViewComponent::isLinkOn (const Vantor::String& linkKey)
{
    // A program from a foreign or hand-edited bank may hold anything under a link key: only a boolean true links.
    return Vantor::MetadataValue::getBool (processor.getMetadataValue (getAudioProcessorMetadataKey (linkKey)), false);
}

// Copies a moved knob's value to the other slot while the two are linked. With the distance link
// on and slot 1's knob at 0.4 on side A, cabA2MicZ becomes 0.4. Only the parameter is written, not
// the other knob: onIdle moves that knob later without a notification, so its refresh does not
// start a copy back.
void CabViewComponent::sliderValueChanged (juce::Slider* slider)
{
    // Called before the knob's own binding writes its parameter: the copy goes first, outside any gesture.
    const auto copyTo = [this, slider] (int target) {
        // The value goes over unconverted, because these knobs work on the parameter's 0 to 1
        // scale. It is taken from the slider, as the moved knob's own parameter still holds the
        // old value at this point.
        processor.getParameters().getUnchecked (target)->setValueNotifyingHost (
            static_cast<float> (slider->getValue()));
    };

    // From slot 1 to slot 2. A knob whose link is off falls through the whole chain and changes
    // nothing else.
    if (slider == &cabinet1DistanceKnob && isLinkOn (CabSimulator::Metadata::CabsLinkDistance))
        copyTo (parameterIndex (Parameter::cabA2MicZ, Parameter::cabB2MicZ));
    else if (slider == &cabinet1HPFKnob && isLinkOn (CabSimulator::Metadata::CabsLinkHPF))
        copyTo (parameterIndex (Parameter::cabA2HPF, Parameter::cabB2HPF));
    else if (slider == &cabinet1LPFKnob && isLinkOn (CabSimulator::Metadata::CabsLinkLPF))
        copyTo (parameterIndex (Parameter::cabA2LPF, Parameter::cabB2LPF));

    // The same three settings from slot 2 to slot 1. A slider can match in one of the two chains
    // only, so a movement makes one copy at most.
    if (slider == &cabinet2DistanceKnob && isLinkOn (CabSimulator::Metadata::CabsLinkDistance))
        copyTo (parameterIndex (Parameter::cabAMicZ, Parameter::cabBMicZ));
    else if (slider == &cabinet2HPFKnob && isLinkOn (CabSimulator::Metadata::CabsLinkHPF))
        copyTo (parameterIndex (Parameter::cabAHPF, Parameter::cabBHPF));
    else if (slider == &cabinet2LPFKnob && isLinkOn (CabSimulator::Metadata::CabsLinkLPF))
        copyTo (parameterIndex (Parameter::cabALPF, Parameter::cabBLPF));
}

// The linked distance again, this time for a dragged microphone. Unlike sliderValueChanged it
// copies from the source parameter, so what reaches the other slot is the value that parameter
// holds when the positioner calls. Only the distance follows; position X and Y and the angle stay
// separate for each slot.
void CabViewComponent::onMicPositionChanged (CabinetMicPositionerComponent* positioner)
{
    if (!isLinkOn (CabSimulator::Metadata::CabsLinkDistance))
        return;
    const int distance1 = parameterIndex (Parameter::cabAMicZ, Parameter::cabBMicZ);
    const int distance2 = parameterIndex (Parameter::cabA2MicZ, Parameter::cabB2MicZ);
    // The -1 values do not reach getUnchecked below, which does no range check: a positioner that
    // is neither of the two returns first.
    int source = -1, target = -1;
    if (positioner == &micPositioner1)
        source = distance1, target = distance2;
    else if (positioner == &micPositioner2)
        source = distance2, target = distance1;
    else
        return;
    const auto& parameters = processor.getParameters();
    parameters.getUnchecked (target)->setValueNotifyingHost (parameters.getUnchecked (source)->getValue());
}

void CabViewComponent::onMicDraggingStarted (CabinetMicPositionerComponent*)
{
    // Asks for a new drawing of the whole view, background pictures included; JUCE carries it out
    // later, not inside this call.
    repaint();
}

void CabViewComponent::onMicDraggingEnded (CabinetMicPositionerComponent*)
{
    repaint();
}

// The dialog sits behind a replaceable static function, so another chooser can stand in for it. It
// is shared by all views; an empty function acts like a cancelled dialog.
CabViewComponent::IRFileChooser CabViewComponent::irFileChooser = &CabViewComponent::chooseIRFileWithDialog;

// Blocks until the dialog closes, which requires a JUCE build that permits modal loops. A
// cancelled dialog gives an empty juce::File, the value loadIRFileFromChooser tests for.
juce::File CabViewComponent::chooseIRFileWithDialog (const juce::File& startLocation)
{
    // The two flags ask for the system's own dialog and for file packages not to be opened as
    // folders. The pattern only filters what is offered; the processor still decides whether it
    // takes the file.
    juce::FileChooser chooser ("Select an Impulse Response file to load...", startLocation, "*.wav", true, false,
                               nullptr);
    if (chooser.browseForFileToOpen (nullptr))
        return chooser.getResult();
    return {};
}

// Anything that is no text reads as an empty string, which callers treat as no path or no matching
// cabinet.
Vantor::String CabViewComponent::readText (const Vantor::String& cabSimulatorKey)
{
    // A program from a foreign or hand-edited bank may hold any type here: only text counts.
    return Vantor::MetadataValue::getString (
        processor.getMetadataValue (getAudioProcessorMetadataKey (cabSimulatorKey)), "");
}

// Rebuilds both cabinet menus from the table of built-in cabinets. Those without a category go
// straight into the menu, the others into one submenu per category. Item ids are 100 plus the
// table index, the numbering that selectBuiltInCabinet undoes. Selections are restored silently,
// because comboBoxChanged calls this method.
void CabViewComponent::populateCabinetSelectors()
{
    CabViewActions::noteForTests ({ "populateCabinetSelectors", this, -1, {}, nullptr });

    ComboBoxWithClickCallback* const selectors[] = { &internalCabinet1Selector, &internalCabinet2Selector };
    for (ComboBoxWithClickCallback* selector : selectors)
    {
        // Removes the items and the selection without a change message, as nothing was chosen by
        // the user.
        selector->clear (juce::dontSendNotification);
        selector->setTextWhenNothingSelected ("Select a cabinet...");
        selector->addSectionHeading ("Internal cabinets");
    }

    const auto& parameters = processor.getParameters();
    // This and the next array are indexed by slot, like selectors and subMenus.
    const Vantor::String current[] = { readText (CabSimulator::Metadata::InternalCabinet),
                                       readText (CabSimulator::Metadata::InternalCabinet2) };
    const float source[] = {
        parameters.getUnchecked (parameterIndex (Parameter::cabAModel, Parameter::cabBModel))->getValue(),
        parameters.getUnchecked (parameterIndex (Parameter::cabA2Model, Parameter::cabB2Model))->getValue()
    };

    const auto& handler = CabSimulator::CabinetHandler::getInstance();
    const auto& builtIns = handler.getBuiltInIrs();
    const Vantor::Set<Vantor::String>& categories = handler.getCategories();
    // Each slot needs its own set of submenus, since the items in them carry the slot in their
    // actions.
    Vantor::HashMap<Vantor::String, juce::PopupMenu> subMenus[2];
    for (auto& menus : subMenus)
        for (int j = 0; j < categories.getSize(); ++j)
            menus.put (categories[j], juce::PopupMenu());

    // -1 stands for none: no category index equals it, so no submenu gets a tick.
    int tickedCategory[] = { -1, -1 };
    int selectedId[] = { -1, -1 };
    const juce::Component::SafePointer<CabViewComponent> safeView (this);
    for (int i = 0; i < builtIns.size(); ++i)
    {
        const Vantor::String& key = builtIns.getKeyAt (i);
        const CabSimulator::BuiltInIR* const record = builtIns.getValueAt (i);
        // Index 3 gets id 103. The offset also keeps ids away from 0, which JUCE reserves for no
        // selection.
        const int id = 100 + i;
        // The same "key - name" form that onIdle writes into the name label, so menu and label
        // read alike.
        const Vantor::String text = key + " - " + record->name;
        // The item is built once for each slot, because its action must know which slot to change.
        for (int slot = 0; slot < 2; ++slot)
        {
            juce::PopupMenu::Item item (Vantor::juce_ext::toJuceString (text));
            item.itemID = id;
            // The popup posts the action after it has closed: the view may have gone by then.
            item.action = [safeView, slot, id]
            {
                if (auto* view = safeView.getComponent())
                    CabViewActions::selectBuiltInCabinet (*view, slot, id);
            };
            const bool isCurrent = key.equals (current[slot]);
            // Plain items enter the root menu during this loop, before the second heading is
            // added, and so stand under "Internal cabinets".
            if (record->category.isEmpty())
                selectors[slot]->getRootMenu()->addItem (std::move (item));
            else
            {
                // find returns null for a category that is not in the handler's set; such a
                // cabinet gets no menu item.
                if (juce::PopupMenu* menu = subMenus[slot].find (record->category))
                    menu->addItem (std::move (item));
                // The submenu is ticked only while the slot plays its built-in cabinet. With a
                // file playing, the stored cabinet name remains but is not marked.
                if (source[slot] < 0.5f && isCurrent)
                    tickedCategory[slot] = categories.indexOf (record->category);
            }
            if (isCurrent)
                selectedId[slot] = id;
        }
    }

    // Added after the loop so that it follows the plain cabinets, and left out when there are no
    // submenus to stand under it.
    if (categories.getSize() > 0)
        for (ComboBoxWithClickCallback* selector : selectors)
            selector->addSectionHeading ("Internal IRs");
    // JUCE takes the submenu by value, so it must be complete before it is added; items put into
    // it afterwards would not show.
    for (int j = 0; j < categories.getSize(); ++j)
        for (int slot = 0; slot < 2; ++slot)
            selectors[slot]->getRootMenu()->addSubMenu (Vantor::juce_ext::toJuceString (categories[j]),
                                                        subMenus[slot].get (categories[j]), true, nullptr,
                                                        j == tickedCategory[slot], 0);

    // A change message here would reach comboBoxChanged, which fills the menus again and would
    // select again, without end.
    for (int slot = 0; slot < 2; ++slot)
        if (source[slot] < 0.5f && selectedId[slot] >= 0)
            selectors[slot]->setSelectedId (selectedId[slot], juce::dontSendNotification);
}

// Rebuilds one slot's file menu and its file list from the folder of the stored file. Id 1 is the
// "Load..." command and id 1000 + i stands for files[i]. When the stored file is missing, the menu
// holds just "Load..." and the list keeps its former content, which the step actions still search.
void CabViewComponent::populateIRSelector (int slot)
{
    CabViewActions::noteForTests ({ "populateIRSelector", this, slot, {}, nullptr });

    ComboBoxWithClickCallback& selector = slot == 0 ? externalIR1Selector : externalIR2Selector;
    Vantor::Array<Vantor::File>& files = slot == 0 ? externalIR1Files : externalIR2Files;
    juce::ImageComponent& warningIcon = slot == 0 ? externalIR1ErrorIcon : externalIR2ErrorIcon;

    // It must stay silent: with a change message, comboBoxChanged would see id 0 and overwrite the
    // stored path with null.
    selector.clear (juce::dontSendNotification);
    selector.addItem ("Load...", 1);
    selector.addSeparator();

    const Vantor::String path = readText (slot == 0 ? CabSimulator::Metadata::IRPath : CabSimulator::Metadata::IRPath2);
    const Vantor::File current (path);
    // Kept in a variable so that the menu and the warning icon rest on one answer, even if the
    // file vanishes in between.
    const bool currentExists = current.existsAsFile();
    if (currentExists)
    {
        files.clear();
        // Only names are looked at: a FIFO or a device named *.wav is listed without being opened.
        for (auto entries = current.getParentDirectory().iterator(); entries.hasNext();)
        {
            // The type test leaves out folders named like a sound file, and the comparison without
            // case takes ".WAV" as well as ".wav".
            const Vantor::File entry = entries.next();
            if (entry.existsAsFile() && entry.getFileExtension (true).equalsIgnoreCase (".wav"))
                files.add (entry);
        }
        // The bounds include the last index, so an empty list would give 0 to -1. The list can be
        // empty although the current file exists, namely when that file has another extension and
        // no .wav file lies beside it.
        if (files.getSize() > 1)
            files.sort (FileNameIgnoringCase(), 0, files.getSize() - 1, true);
        // Straight into the menu: the combo box's own addItem looks for a duplicate id first, which makes a large
        // folder quadratic.
        for (int i = 0; i < files.getSize(); ++i)
            selector.getRootMenu()->addItem (1000 + i, Vantor::juce_ext::toJuceString (files[i].getFileName (false)));
        // Runs after the sort, since the ids follow the sorted positions. A stored file that is
        // not among the .wav files matches nothing, and the selector keeps its text for no
        // selection.
        for (int i = 0; i < files.getSize(); ++i)
            if (files[i] == current)
                selector.setSelectedId (1000 + i, juce::dontSendNotification);
    }

    // Written on every fill, so the text names the current path whenever the icon shows.
    warningIcon.setTooltip ("Error loading IR from path:\n" + Vantor::juce_ext::toJuceString (current.getFullPath()) +
                            ".\nCheck if the file exists on your drive");
    // An empty path means that no file was chosen, which is no error; the warning is for a path
    // that is set but leads to no file.
    warningIcon.setVisible (!currentExists && !path.isEmpty());
}

// Handles a change in one of the four selectors. For a built-in cabinet the menu item's own action
// changes the processor, so only the display is refreshed here. For an impulse response this
// method does the work: it clears the path, opens the chooser or stores the chosen file.
void CabViewComponent::comboBoxChanged (juce::ComboBox* comboBox)
{
    const int id = comboBox->getSelectedId();
    if (comboBox == &internalCabinet1Selector || comboBox == &internalCabinet2Selector)
    {
        // Id 0 means that the selection was removed, which leaves nothing to refresh.
        if (id > 0)
        {
            populateCabinetSelectors();
            repaint();
        }
        return;
    }

    // Any other combo box gives -1 and leads to a repaint only.
    const int slot = comboBox == &externalIR1Selector ? 0 : comboBox == &externalIR2Selector ? 1 : -1;
    if (slot < 0)
    {
        repaint();
        return;
    }
    const Vantor::String& pathKey =
        getAudioProcessorMetadataKey (slot == 0 ? CabSimulator::Metadata::IRPath : CabSimulator::Metadata::IRPath2);
    // An emptied selection clears the slot's path. Code that empties or refills a file selector
    // must therefore suppress the change message.
    if (id <= 0)
    {
        processor.setMetadataValue (pathKey, Vantor::Variant::null);
        return;
    }
    // "Load..." is a command and not a file, though the selector now shows it as selected;
    // populateIRSelector at the end of the load puts the real file back.
    if (id == 1)
    {
        loadIRFileFromChooser (slot);
        return;
    }

    const Vantor::Array<Vantor::File>& files = slot == 0 ? externalIR1Files : externalIR2Files;
    // Id 1003 gives files[3]. Ids from 2 to 999 give a negative index and, like those past the
    // end, are ignored.
    const int index = id - 1000;
    if (index < 0 || index >= files.getSize())
        return;
    // The error alert below runs a nested message loop in which the view can be deleted, so the
    // members may be used afterwards only if this pointer is still set.
    const juce::Component::SafePointer<CabViewComponent> safeView (this);
    if (!processor.setMetadataValue (pathKey, Vantor::Variant (files[index].getFullPath())).isOk())
        showIRLoadingErrorAlert (slot);
    if (safeView != nullptr)
        repaint();
}

// Lets the user choose a file for the slot, stores its path and refreshes the menu. The dialog
// starts at the slot's own file, else at the other slot's file, else in the documents folder, so a
// missing file falls back to the next choice.
void CabViewComponent::loadIRFileFromChooser (int slot)
{
    const Vantor::String& ownKey = slot == 0 ? CabSimulator::Metadata::IRPath : CabSimulator::Metadata::IRPath2;
    const Vantor::String& otherKey = slot == 0 ? CabSimulator::Metadata::IRPath2 : CabSimulator::Metadata::IRPath;
    const Vantor::File own (readText (ownKey));
    const Vantor::File other (readText (otherKey));
    juce::File start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (own.existsAsFile())
        start = juce::File (Vantor::juce_ext::toJuceString (own.getFullPath()));
    else if (other.existsAsFile())
        start = juce::File (Vantor::juce_ext::toJuceString (other.getFullPath()));

    // The chooser runs a nested message loop: the view may be gone when it returns.
    const juce::Component::SafePointer<CabViewComponent> safeView (this);
    // An unset chooser gives an empty file, which takes the same way as a cancelled dialog.
    const juce::File chosen = irFileChooser ? irFileChooser (start) : juce::File();
    if (safeView == nullptr)
        return;

    // After a cancelled dialog the stored path is left alone and only the menu is refreshed below.
    if (chosen != juce::File())
    {
        ComboBoxWithClickCallback& selector = slot == 0 ? externalIR1Selector : externalIR2Selector;
        // The path crosses over as UTF-8 text, so names with other than ASCII characters keep
        // their letters.
        const Vantor::String path (chosen.getFullPathName().toRawUTF8());
        // The menu still lists the old folder at this point, so the name is set as plain text;
        // populateIRSelector below then lists the new folder and selects the file there.
        if (processor.setMetadataValue (getAudioProcessorMetadataKey (ownKey), Vantor::Variant (path)).isOk())
            selector.setText (chosen.getFileNameWithoutExtension(), juce::dontSendNotification);
        else
        {
            showIRLoadingErrorAlert (slot);
            // The alert has run a message loop of its own, so the check made after the dialog no
            // longer counts.
            if (safeView == nullptr)
                return;
        }
    }
    // Also needed after a cancel: the selector still has "Load..." selected, and this brings back
    // the stored file.
    populateIRSelector (slot);
}

// Blocks until the alert is closed, then fills the slot's menu again, so the selector shows the
// stored file and not the refused one. The view may be deleted meanwhile: a caller must not touch
// it afterwards without a check of its own.
void CabViewComponent::showIRLoadingErrorAlert (int slot)
{
    juce::AlertWindow alert ("Error", "The selected audio file format is not valid for this plug-in.",
                             juce::MessageBoxIconType::WarningIcon, nullptr);
    alert.addButton ("OK", 0, juce::KeyPress(), juce::KeyPress());

    // The modal loop runs the message thread: the view may be gone when it returns.
    const juce::Component::SafePointer<CabViewComponent> safeView (this);
    // The alert lives on this function's stack, which is fine because the loop returns only once
    // it is closed.
    alert.runModalLoop();
    if (safeView != nullptr)
        populateIRSelector (slot);
}

// Brings every control in line with the processor, so automation, program changes and linked edits
// appear without the controls listening for them. The values go in with dontSendNotification,
// which keeps this refresh from running the listeners or writing parameters.
void CabViewComponent::onIdle()
{
    ++idleCount;
    const auto& parameters = processor.getParameters();
    const auto value = [&parameters, this] (int sideA, int sideB)
    { return parameters.getUnchecked (parameterIndex (sideA, sideB))->getValue(); };

    // 1-4.
    blendSlider.setValue (value (Parameter::cabsABalance, Parameter::cabsBBalance), juce::dontSendNotification);
    // Turns the parameter's 0 to 1 into the slider's decibels: 0 gives -18, 0.5 gives 0, 0.75
    // gives 9 and 1 gives 18. The input is limited first because convertFrom0to1 expects a
    // proportion within 0 to 1.
    const auto level = [] (const juce::Slider& slider, float proportion)
    {
        const juce::NormalisableRange<double> range (slider.getMinimum(), slider.getMaximum());
        return range.convertFrom0to1 (juce::jlimit (0.0, 1.0, static_cast<double> (proportion)));
    };
    const double level1 = level (cabinet1LevelSlider, value (Parameter::cabALevel, Parameter::cabBLevel));
    const double level2 = level (cabinet2LevelSlider, value (Parameter::cabA2Level, Parameter::cabB2Level));
    // level1 and level2 are kept for the texts of step 14, so slider and text come from one
    // reading.
    cabinet1LevelSlider.setValue (level1, juce::dontSendNotification);
    cabinet2LevelSlider.setValue (level2, juce::dontSendNotification);

    // 5.
    cabinet1PhaseButton.setToggleState (value (Parameter::cabAPhase, Parameter::cabBPhase) >= 0.5f,
                                        juce::dontSendNotification);
    cabinet2PhaseButton.setToggleState (value (Parameter::cabA2Phase, Parameter::cabB2Phase) >= 0.5f,
                                        juce::dontSendNotification);

    // 6.
    const Vantor::String cabinet1 = readText (CabSimulator::Metadata::InternalCabinet);
    const float source1 = value (Parameter::cabAModel, Parameter::cabBModel);
    const Vantor::String cabinet2 = readText (CabSimulator::Metadata::InternalCabinet2);
    const float source2 = value (Parameter::cabA2Model, Parameter::cabB2Model);

    // 7.
    for (const auto& [knob, index] : knobBindings())
        knob->setValue (parameters.getUnchecked (index)->getValue(), juce::dontSendNotification);

    // 8. A key the table lacks (only from a foreign or hand-edited bank) shows as it is.
    const auto& builtIns = CabSimulator::CabinetHandler::getInstance().getBuiltInIrs();
    // find returns a pointer to the table's value, which is itself a pointer to the record, hence
    // the double step to the name.
    const auto nameOf = [&builtIns] (const Vantor::String& key)
    {
        if (const auto* record = builtIns.find (key))
            return key + " - " + (*record)->name;
        return key;
    };
    internalCabinet1NameLabel.setText (Vantor::juce_ext::toJuceString (nameOf (cabinet1)), juce::dontSendNotification);
    internalCabinet2NameLabel.setText (Vantor::juce_ext::toJuceString (nameOf (cabinet2)), juce::dontSendNotification);

    // 9.
    const bool linkDistance = isLinkOn (CabSimulator::Metadata::CabsLinkDistance);
    const bool linkHPF = isLinkOn (CabSimulator::Metadata::CabsLinkHPF);
    const bool linkLPF = isLinkOn (CabSimulator::Metadata::CabsLinkLPF);

    // 10. Of each pair only the button that is off takes clicks.
    const bool external1 = source1 >= 0.5f;
    const bool external2 = source2 >= 0.5f;
    // The state shown comes from the parameter and not from the click: a click writes the
    // parameter, and the next pass here switches both buttons. A click on the active one would
    // only open a change gesture for a value that is already set.
    const auto setSource = [] (juce::Button& button, bool on)
    {
        button.setToggleState (on, juce::dontSendNotification);
        button.setInterceptsMouseClicks (!on, false);
    };
    // Each pair gets opposite states from one flag, so one of the two buttons is on at any time.
    setSource (internalCabinet1Button, !external1);
    setSource (externalIR1Button, external1);
    setSource (internalCabinet2Button, !external2);
    setSource (externalIR2Button, external2);

    // 11.
    const auto dim = [] (bool external, std::initializer_list<juce::Component*> builtInSide,
                         std::initializer_list<juce::Component*> externalSide)
    {
        // Alpha changes only the drawing: a dimmed control still takes clicks.
        for (juce::Component* child : builtInSide)
            child->setAlpha (external ? 0.4f : 1.0f);
        for (juce::Component* child : externalSide)
            child->setAlpha (external ? 1.0f : 0.4f);
    };
    // Distance, angle and the microphone view are dimmed along with the built-in cabinet.
    // Resonance, filters, phase and level are in neither list and keep their full opacity for both
    // sources.
    dim (external1,
         { &internalCabinet1Selector, &internalCabinet1NameLabel, &internalCabinet1PreviousButton,
           &internalCabinet1NextButton, &cabinet1DistanceKnob, &cabinet1AngleKnob, &internalCabinet1Caption,
           &micPositioner1 },
         { &externalIR1Selector, &externalIR1PreviousButton, &externalIR1NextButton, &externalIR1Caption });
    dim (external2,
         { &internalCabinet2Selector, &internalCabinet2NameLabel, &internalCabinet2PreviousButton,
           &internalCabinet2NextButton, &cabinet2DistanceKnob, &cabinet2AngleKnob, &internalCabinet2Caption,
           &micPositioner2 },
         { &externalIR2Selector, &externalIR2PreviousButton, &externalIR2NextButton, &externalIR2Caption });
    // The information icons stay hidden; only their opacity follows the source.
    externalIR1InfoIcon.setAlpha (external1 ? 0.8f : 0.0f);
    externalIR2InfoIcon.setAlpha (external2 ? 0.8f : 0.0f);

    // 12.
    cabinet1LinkDistanceButton.setToggleState (linkDistance, juce::dontSendNotification);
    cabinet2LinkDistanceButton.setToggleState (linkDistance, juce::dontSendNotification);
    cabinet1LinkHPFButton.setToggleState (linkHPF, juce::dontSendNotification);
    cabinet2LinkHPFButton.setToggleState (linkHPF, juce::dontSendNotification);
    cabinet1LinkLPFButton.setToggleState (linkLPF, juce::dontSendNotification);
    cabinet2LinkLPFButton.setToggleState (linkLPF, juce::dontSendNotification);

    // 13. Single precision on purpose: 0.29f * 100 gives 29, not 28.
    const float blend = value (Parameter::cabsABalance, Parameter::cabsBBalance);
    const int percent = static_cast<int> (blend * 100.0f);
    // The complement of the same whole number, so the two texts add up to 100: a balance of 0.29
    // shows 71% and 29%. Rounding each share by itself could miss that sum.
    cabinet1BlendLabel.setText (juce::String (100 - percent) + "%", juce::dontSendNotification);
    cabinet2BlendLabel.setText (juce::String (percent) + "%", juce::dontSendNotification);

    // 14.
    cabinet1LevelLabel.setText (juce::String (level1, 1) + "\ndB", juce::dontSendNotification);
    cabinet2LevelLabel.setText (juce::String (level2, 1) + "\ndB", juce::dontSendNotification);

    // 15.
    micPositioner1.idle (false);
    micPositioner2.idle (false);
}

// Lays out the children on a fixed canvas of 1600 x 900 units, whatever size the view has; the
// resize helper places them from there. Sizes and knob transforms are set first and the centres
// last.
void CabViewComponent::onResize()
{
    // Without a helper there is nothing to place the children with, so such a call leaves the
    // layout as it is.
    if (getResizeHelper() == nullptr)
        return;

    // 1. The sizes that become reference sizes at the first pass.
    for (juce::Component* selector : std::initializer_list<juce::Component*>{
             &internalCabinet1Selector, &internalCabinet2Selector, &externalIR1Selector, &externalIR2Selector })
        selector->setSize (360, 36);
    for (juce::Component* button : std::initializer_list<juce::Component*>{ &internalCabinet1PreviousButton,
                                                                            &internalCabinet1NextButton,
                                                                            &internalCabinet2PreviousButton,
                                                                            &internalCabinet2NextButton,
                                                                            &externalIR1PreviousButton,
                                                                            &externalIR1NextButton,
                                                                            &externalIR2PreviousButton,
                                                                            &externalIR2NextButton,
                                                                            &internalCabinet1Button,
                                                                            &internalCabinet2Button,
                                                                            &externalIR1Button,
                                                                            &externalIR2Button,
                                                                            &cabinet1PhaseButton,
                                                                            &cabinet2PhaseButton,
                                                                            &cabinet1LinkDistanceButton,
                                                                            &cabinet2LinkDistanceButton,
                                                                            &cabinet1LinkHPFButton,
                                                                            &cabinet2LinkHPFButton,
                                                                            &cabinet1LinkLPFButton,
                                                                            &cabinet2LinkLPFButton })
        button->setSize (36, 36);
    cabinet1BlendLabel.setSize (72, 36);
    cabinet2BlendLabel.setSize (72, 36);
    cabinet1LevelLabel.setSize (72, 72);
    cabinet2LevelLabel.setSize (72, 72);
    // The label is 30 units narrower than its selector and shares its left edge: centred at 368 it
    // covers 203 to 533, while the selector, centred at 383, covers 203 to 563. The free strip at
    // the right keeps the selector's arrow visible.
    internalCabinet1NameLabel.setSize (330, 36);
    internalCabinet2NameLabel.setSize (330, 36);
    for (juce::Component* caption : std::initializer_list<juce::Component*>{
             &internalCabinet1Caption, &internalCabinet2Caption, &externalIR1Caption, &externalIR2Caption,
             &cabinet1DistanceCaption, &cabinet1AngleCaption, &cabinet1HPFCaption, &cabinet1LPFCaption,
             &cabinet1ResonanceCaption, &cabinet2DistanceCaption, &cabinet2AngleCaption, &cabinet2HPFCaption,
             &cabinet2LPFCaption, &cabinet2ResonanceCaption })
        caption->setSize (480, 18);
    // All four icons get a size and a place although they start hidden, so a warning is in
    // position as soon as it is made visible.
    for (juce::Component* icon : std::initializer_list<juce::Component*>{ &externalIR1ErrorIcon, &externalIR2ErrorIcon,
                                                                          &externalIR1InfoIcon, &externalIR2InfoIcon })
        icon->setSize (32, 32);

    // 2.
    for (FilmStripKnob* knob :
         { &cabinet1DistanceKnob, &cabinet1AngleKnob, &cabinet1ResonanceKnob, &cabinet1HPFKnob, &cabinet1LPFKnob,
           &cabinet2DistanceKnob, &cabinet2AngleKnob, &cabinet2ResonanceKnob, &cabinet2HPFKnob, &cabinet2LPFKnob })
        knob->setTransform (juce::AffineTransform::scale (cabKnobScale));

    // 3. Centres on the 1600 x 900 canvas; slot 2 is not an exact mirror of slot 1.
    ResizeHelper& h = *getResizeHelper();
    // 1600, from setReferenceSize in the constructor. The positions below that use w are in canvas
    // units and do not depend on the current window size.
    const int w = h.getReferenceWidth();

    h.setCenter (internalCabinet1Button, 101, 160);
    h.setCenter (internalCabinet2Button, 1498, 160);
    h.setCenter (internalCabinet1PreviousButton, 141, 160);
    // Slot 2 keeps "previous" to the left of "next", as slot 1 does. A true mirror of 141 would be
    // 1459 and would swap the two arrows.
    h.setCenter (internalCabinet2PreviousButton, 1418, 160);
    h.setCenter (internalCabinet1NextButton, 181, 160);
    h.setCenter (internalCabinet2NextButton, 1458, 160);
    h.setCenter (internalCabinet1Selector, 383, 160);
    h.setCenter (internalCabinet2Selector, 1216, 160);
    h.setCenter (internalCabinet1NameLabel, 368, 160);
    h.setCenter (internalCabinet2NameLabel, 1201, 160);
    // 400 - 80 = 320, so the 480 wide caption covers 80 to 560 and its left-aligned text starts
    // near the left edge of the source button, at 83. Slot 2's is centred at 1280 and ends at
    // 1520, near its button's right edge at 1516.
    h.setCenter (internalCabinet1Caption, w / 4 - 80, 198);
    h.setCenter (internalCabinet2Caption, 3 * (w / 4) + 80, 198);
    // The texts are centred at 616 and 984, at the two ends of the blend slider, which covers 640
    // to 960.
    h.setCenter (cabinet1BlendLabel, w / 2 - 184, 160);
    h.setCenter (cabinet2BlendLabel, w / 2 + 184, 160);
    h.setCenter (blendSlider, w / 2, 160);
    h.setCenter (cabinet1LevelLabel, 101, 265);
    h.setCenter (cabinet2LevelLabel, w - 101, 265);
    h.setCenter (cabinet1LevelSlider, 101, 444);
    h.setCenter (cabinet2LevelSlider, w - 101, 444);
    // The two views are mirrored exactly: 582 + 1018 = 1600.
    h.setCenter (micPositioner1, 582, 506);
    h.setCenter (micPositioner2, 1018, 506);
    h.setCenter (cabinet1PhaseButton, 101, 629);
    h.setCenter (cabinet2PhaseButton, 1498, 629);
    h.setCenter (externalIR1Caption, w / 4 - 80, 700);
    h.setCenter (externalIR2Caption, 3 * (w / 4) + 80, 700);
    h.setCenter (externalIR1ErrorIcon, 61, 740);
    h.setCenter (externalIR2ErrorIcon, 1538, 740);
    h.setCenter (externalIR1Button, 101, 740);
    h.setCenter (externalIR2Button, 1498, 740);
    h.setCenter (externalIR1PreviousButton, 141, 740);
    h.setCenter (externalIR2PreviousButton, 1418, 740);
    h.setCenter (externalIR1NextButton, 181, 740);
    h.setCenter (externalIR2NextButton, 1458, 740);
    h.setCenter (externalIR1Selector, 383, 740);
    h.setCenter (externalIR2Selector, 1216, 740);
    h.setCenter (externalIR1InfoIcon, 585, 740);
    h.setCenter (externalIR2InfoIcon, 1014, 740);

    // The knob columns: one row per setting, the caption 35 units below its knob.
    struct Row
    {
        // Every field comes as a pair, slot 1 first and slot 2 second, and the two share one
        // height. The link pointers may be null; the others are used without a test.
        FilmStripKnob *knob1, *knob2;
        KnobListeningValueLabel *value1, *value2;
        FilmStripIconButton *link1, *link2;
        AutoResizableLabel *caption1, *caption2;
        int y;
    };
    // The rows lie 80 units apart, from 309 to 629, and the last one is level with the phase
    // buttons. Angle and resonance have no link and so no button.
    const Row rows[] = {
        { &cabinet1DistanceKnob, &cabinet2DistanceKnob, &cabinet1DistanceValueLabel, &cabinet2DistanceValueLabel,
          &cabinet1LinkDistanceButton, &cabinet2LinkDistanceButton, &cabinet1DistanceCaption, &cabinet2DistanceCaption,
          309 },
        { &cabinet1AngleKnob, &cabinet2AngleKnob, &cabinet1AngleValueLabel, &cabinet2AngleValueLabel, nullptr, nullptr,
          &cabinet1AngleCaption, &cabinet2AngleCaption, 389 },
        { &cabinet1HPFKnob, &cabinet2HPFKnob, &cabinet1HPFValueLabel, &cabinet2HPFValueLabel, &cabinet1LinkHPFButton,
          &cabinet2LinkHPFButton, &cabinet1HPFCaption, &cabinet2HPFCaption, 469 },
        { &cabinet1LPFKnob, &cabinet2LPFKnob, &cabinet1LPFValueLabel, &cabinet2LPFValueLabel, &cabinet1LinkLPFButton,
          &cabinet2LinkLPFButton, &cabinet1LPFCaption, &cabinet2LPFCaption, 549 },
        { &cabinet1ResonanceKnob, &cabinet2ResonanceKnob, &cabinet1ResonanceValueLabel, &cabinet2ResonanceValueLabel,
          nullptr, nullptr, &cabinet1ResonanceCaption, &cabinet2ResonanceCaption, 629 },
    };
    for (const Row& row : rows)
    {
        h.setCenter (*row.knob1, 202, row.y);
        h.setCenter (*row.knob2, 1401, row.y);
        // Keeps the size the readout already has, since this method gives the readouts none.
        h.setCenterPreservingSize (*row.value1, 266, row.y);
        h.setCenterPreservingSize (*row.value2, 1337, row.y);
        // The link button takes nearly the same place as the readout, 262 against 266, so the row
        // needs no extra column; the readout lies above it while it shows.
        if (row.link1 != nullptr)
            h.setCenter (*row.link1, 262, row.y);
        if (row.link2 != nullptr)
            h.setCenter (*row.link2, 1341, row.y);
        h.setCenter (*row.caption1, 202, row.y + 35);
        h.setCenter (*row.caption2, 1401, row.y + 35);
    }
}

// Draws the two cabinet pictures and the shadow over them, each stretched to the whole view. The
// pictures of slots that play a file are dimmed. The sources are read from the parameters here, so
// code that changes one has to ask for a repaint, as selectSource does.
void CabViewComponent::paint (juce::Graphics& g)
{
    ++paintCount;
    const auto& parameters = processor.getParameters();
    const float source1 =
        parameters.getUnchecked (parameterIndex (Parameter::cabAModel, Parameter::cabBModel))->getValue();
    const float source2 =
        parameters.getUnchecked (parameterIndex (Parameter::cabA2Model, Parameter::cabB2Model))->getValue();
    // The index is shared with scaledPictures and with the opacities below: 0 is slot 1's picture,
    // 1 is slot 2's and 2 is the shadow. The order is also the drawing order, so the shadow comes
    // last and on top.
    const char* const names[] = { "CabMesa2001LeftBlur2.png", "CabMesa2001RightBlur2.png", "BackgroundShadow.png" };
    // Scaling runs only when the view's size has changed, as it costs far more than drawing the
    // finished picture. An image's bounds start at 0, 0 like getLocalBounds, so comparing them
    // compares the sizes.
    for (int i = 0; i < 3; ++i)
        if (scaledPictures[i].isNull() || scaledPictures[i].getBounds() != getLocalBounds())
        {
            const juce::Image picture = BinaryResources::getImage (names[i]);
            // Width and height are scaled separately to fill the view. A missing picture or an
            // empty view leaves a null image, which the drawing loop skips and the next paint
            // tries again.
            scaledPictures[i] =
                picture.isValid() && getWidth() > 0 && getHeight() > 0
                    ? picture.rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality)
                    : juce::Image();
        }

    // Dimmed through the drawing's opacity: the pictures are never changed, and nothing is copied at a paint. A
    // missing one is skipped.
    const float opacity[] = { source1 >= 0.5f ? 0.4f : 1.0f, source2 >= 0.5f ? 0.4f : 1.0f, 1.0f };
    for (int i = 0; i < 3; ++i)
        if (scaledPictures[i].isValid())
        {
            // Set before each picture, because the opacity stays in the graphics context: without
            // it the shadow would be drawn with slot 2's dimming.
            g.setOpacity (opacity[i]);
            g.drawImageAt (scaledPictures[i], 0, 0);
        }
}
