/*
 * Builds the editor window, lays it out and keeps its view and scale in step with the session
 * metadata. The constructor adds the children, wires their callbacks and MIDI learn, restores the
 * stored view through View::fromSession and setActiveView, and sets the size last, from
 * storedScale. onResize then places the header controls in coordinates of the 1600 x 900 reference
 * canvas, leaving the conversion to the resize helper. setActiveView shows the chosen screen and
 * writes the choice back to the session. The destructor switches the tuner module off.
 */
#include "PluginEditor/PluginEditor.h"

#include "PluginProcessor/PluginProcessor.h"
#include "PluginProperties/PluginProperties.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_components/midi/MidiBinding.h"

#include <cmath>

namespace
{

using Metadata = TessivarAudioProcessor::Metadata;

// The positions and sizes given to the resize helper in onResize are pixels of this 16:9 canvas,
// not of the real window.
constexpr int referenceWidth = 1600;
constexpr int referenceHeight = 900;
/** A sixth of the reference width: the header's column step. */
constexpr int column = referenceWidth / 6;
// Centre heights of the two header rows, captions above controls, not their top edges.
constexpr int labelRowY = 20;
constexpr int controlRowY = 54;
constexpr int cornerSize = 16;
constexpr float headerFontHeight = 12.0f;
constexpr float headerFontRelativeHeight = 0.45f;
constexpr float iconScale = 0.75f;
constexpr float tempoFieldRelativeFontHeight = 0.6f;
constexpr double defaultScale = 0.75;
// These two bounds must agree with the size limits set in the constructor, which run from half the
// reference size to the whole of it.
constexpr double minimumScale = 0.5;
constexpr double maximumScale = 1.0;

/** The scale stored in the session: 0.75 when it is missing, not a number or not finite, else clamped to 0.5 .. 1. */
double storedScale (const Vantor::Variant& value)
{
    double scale = defaultScale;
    if (value.isInteger())
        scale = value.intValue();
    else if (value.isNumeric())
        scale = value.doubleValue();
    // This test has to come before the clamp: NaN compares false with both bounds, so jlimit would
    // pass it through and the conversion to int in the constructor would be undefined.
    if (! std::isfinite (scale))
        return defaultScale;
    return juce::jlimit (minimumScale, maximumScale, scale);
}

/** The program's metadata text of a key, or a null text. */
Vantor::String metadataText (const Vantor::Variant& value)
{
    // The type is checked first, so a missing or numeric value gives a null text; for the stored
    // view, fromSession then picks amp A.
    return value.isString() ? value.stringValue() : Vantor::String();
}

/** The architecture the compiler targets. */
constexpr const char* architectureName()
{
#if defined(__x86_64__) || defined(_M_X64)
    // Fixed at compile time: an x86_64 build run under emulation on an ARM machine still reports
    // x86_64.
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
    return "i386";
#else
    return "unknown";
#endif
}

} // namespace

TessivarAudioProcessorEditor::TapClock TessivarAudioProcessorEditor::tapClock = &Vantor::MonotonicClock::getMilliseconds;

const char* TessivarAudioProcessorEditor::View::toSession (Value view) noexcept
{
    switch (view)
    {
        case Stomps: return Metadata::Session::Value::ActiveViewStomps;
        case AmpA: return Metadata::Session::Value::ActiveViewAmpA;
        case CabA: return Metadata::Session::Value::ActiveViewCabA;
        case AmpB: return Metadata::Session::Value::ActiveViewAmpB;
        case CabB: return Metadata::Session::Value::ActiveViewCabB;
        case EQ: return Metadata::Session::Value::ActiveViewEQ;
        case Mixer: return Metadata::Session::Value::ActiveViewMixer;
    }
    // Reached only by a value outside the enumerators, for instance a cast integer; it gives the
    // same fallback as fromSession.
    return Metadata::Session::Value::ActiveViewAmpA;
}

// Searches by running each view through toSession, so the texts are kept in one place. A new view
// has to be added to this list as well as to the switch, or its stored text would read back as amp
// A.
TessivarAudioProcessorEditor::View::Value TessivarAudioProcessorEditor::View::fromSession (const Vantor::String& text)
{
    for (const Value view : { Stomps, AmpA, CabA, AmpB, CabB, EQ, Mixer })
        if (text.equals (toSession (view)))
            return view;
    return AmpA;
}

juce::String TessivarAudioProcessorEditor::getVersionText()
{
    return "v" + Vantor::juce_ext::toJuceString (PluginProperties::getInstance().getVersionAsString (false)) + " " +
           architectureName();
}

TessivarAudioProcessorEditor::TessivarAudioProcessorEditor (TessivarAudioProcessor& processorToUse)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, {}),
      application (processorToUse),
      processor (processorToUse),
      previousPresetButton (BinaryResources::getImage ("IconPrev.png"), iconScale, {}),
      nextPresetButton (BinaryResources::getImage ("IconNext.png"), iconScale, {}),
      resizeButton (BinaryResources::getImage ("IconResize.png"), iconScale, {}),
      routingLockButton (BinaryResources::getImage ("ButtonLock.png"), iconScale, {}),
      footer (processorToUse),
      footerMixer (processorToUse),
      ampAView (processorToUse),
      ampBView (processorToUse),
      pedalsView (processorToUse),
      cabAView (processorToUse, 0),
      cabBView (processorToUse, 1),
      equalizerView (processorToUse, "EQ View")
{
    // 2-3: the footers stay above the views but let clicks through to what lies below them.
    footer.setAlwaysOnTop (true);
    footerMixer.setAlwaysOnTop (true);
    // JUCE puts later children in front of earlier ones, so the resize button, added last here,
    // lies over the views; the footers stay in front through their always-on-top flag.
    for (juce::Component* child : std::initializer_list<juce::Component*>{ &footer, &footerMixer, &ampAView, &ampBView, &pedalsView,
                                                                           &cabAView, &cabBView, &equalizerView, &resizeButton })
        addAndMakeVisible (child);

    // 4-5
    routingSelector.addItem (Metadata::Value::RoutingMono, 1);
    // Item ids start at 1 because JUCE reserves 0 for "nothing selected".
    routingSelector.addItem (Metadata::Value::RoutingMonoToStereo, 2);
    routingSelector.addItem (Metadata::Value::RoutingStereo, 3);
    routingSelector.clickCallback = [this] { onRoutingSelectorClicked(); };
    // Passing false asks for a rebuild of the menu from the bank list, so a click picks up banks
    // and presets changed since the last one.
    presetSelector.clickCallback = [this] { refreshPresetSelector (false); };

    // 6-8
    addMakeVisibleAndListen (presetSelector, -1);
    addMakeVisibleAndListen (nextPresetButton, -1);
    addMakeVisibleAndListen (previousPresetButton, -1);
    addMakeVisibleAndListen (manualButton, -1);
    addMakeVisibleAndListen (routingLockButton, -1);
    addMakeVisibleAndListen (routingSelector, -1);
    addAndMakeVisible (presetsLabel);
    addAndMakeVisible (routingLabel);
    addAndMakeVisible (versionLabel);
    // The three tempo controls are added hidden; they are made visible further down if
    // showsTempo() holds.
    addChildComponent (tempoLabel);
    addChildComponent (tempoField);
    addChildComponent (tapTempoButton);
    tooltipWindow.setOpaque (false);
    addAndMakeVisible (tooltipWindow);
    addAndMakeVisible (cornerResizer);

    // 9: the tempo field keeps the label's own face. At the field's whole height "120.0" would not fit its width and
    // would show as "12...": it takes a height that fits the widest tempo, "960.0".
    tempoField.setFont (tempoField.getFont(), tempoFieldRelativeFontHeight);
    // A single click does not open the editor, a double click does, and losing the focus discards
    // what was typed.
    tempoField.setEditable (false, true, true);
    tempoField.setColour (juce::Label::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    tempoField.setColour (juce::Label::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    tempoField.setJustificationType (juce::Justification::centred);

    const juce::Font headerFont = juce::Font (RigloftLookAndFeel::Fonts::getDefaultFont()).withHeight (headerFontHeight);
    const std::pair<AutoResizableLabel*, const char*> headerLabels[] = { { &presetsLabel, "PRESETS" },
                                                                         { &tempoLabel, "TEMPO (BPM)" },
                                                                         { &routingLabel, "ROUTING" } };
    for (const auto& [label, text] : headerLabels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (headerFont, headerFontRelativeHeight);
        // A minimum scale of 1 forbids squeezing the glyphs horizontally to make the text fit.
        label->setMinimumHorizontalScale (1.0f);
        label->setJustificationType (juce::Justification::centred);
    }
    versionLabel.setText (getVersionText(), juce::dontSendNotification);
    versionLabel.setFont (headerFont, headerFontRelativeHeight);
    versionLabel.setMinimumHorizontalScale (1.0f);
    versionLabel.setJustificationType (juce::Justification::right);
    manualButton.setButtonText ("?");
    tapTempoButton.setButtonText ("TAP");

    // 10: a view text the editor does not know (or none at all) opens amp A and is written back as "AmpA".
    setActiveView (View::fromSession (metadataText (application.getSessionMetadataValue (Metadata::Session::ActiveView))));

    // 11
    resizeButton.onClick = [this] { onResizeButtonClicked(); };
    tempoField.onTextChange = [this] { onTempoFieldChanged(); };
    tapTempoButton.onClick = [this] { onTapTempoClicked(); };
    addMakeVisibleAndListen (mixerModeButton, -1);
    mixerModeButton.onClick = [this] { onMixerModeClicked(); };

    // 12: MIDI learn; the special functions only as global bindings.
    const auto* globalOnly = MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker();
    tapTempoButton.setConfigurationMenuItemChecker (globalOnly);
    nextPresetButton.setConfigurationMenuItemChecker (globalOnly);
    previousPresetButton.setConfigurationMenuItemChecker (globalOnly);
    presetSelector.setConfigurationMenuItemChecker (globalOnly);
    // The names are read when the function is called, not when it is installed, so a request
    // carries the bank and preset current at that moment. The size and null checks cover a
    // processor with no bank or no current program.
    presetLearnPreprocessor.function = [this] (MidiLearnRequest& request)
    {
        Vantor::NamedVariantSet selection;
        auto& banks = processor.getProgramBanks();
        const Vantor::Program* program = processor.findCurrentProgram();
        selection.set ("Bank", Vantor::Variant (banks.size() > 0 ? banks.getDefaultProgramBank().getName() : Vantor::String ("")));
        selection.set ("Preset", Vantor::Variant (program != nullptr ? program->getName() : Vantor::String ("")));
        request.data.data = Vantor::Variant (selection);
    };
    // The one target number carries either a special function from MidiBinding or, for the mixer
    // button, a plain parameter index.
    const auto learnData = [] (int target)
    {
        MidiLearnRequest::Data data;
        data.target = target;
        return data;
    };
    tapTempoButton.setMidiLearn (&processor, learnData (Vantor::MidiBinding::tapTempo), nullptr);
    nextPresetButton.setMidiLearn (&processor, learnData (Vantor::MidiBinding::presetNext), nullptr);
    previousPresetButton.setMidiLearn (&processor, learnData (Vantor::MidiBinding::presetPrevious), nullptr);
    // This is the only control given a preprocessor, because its target alone does not say which
    // preset to select; the bank and preset names have to travel with it.
    presetSelector.setMidiLearn (&processor, learnData (Vantor::MidiBinding::presetUserSelected), &presetLearnPreprocessor);
    mixerModeButton.setMidiLearn (&processor, learnData (TessivarAudioProcessor::Parameter::mixerMode), nullptr);

    // 13-14
    refreshPresetSelector (true);
    const std::pair<juce::Component*, const char*> tips[] = { { &resizeButton, "Resize Graphic User Interface" },
                                                              { &previousPresetButton, "Previous Preset" },
                                                              { &nextPresetButton, "Next Preset" },
                                                              { &routingLockButton, "Lock Audio Routing on Preset change" },
                                                              { &manualButton, "User Manual" } };
    for (const auto& [control, text] : tips)
    {
        control->setTitle (text);
        // The list holds plain Component pointers, and tooltips belong to a separate JUCE
        // interface, hence the cast; a control without that interface gets just its accessibility
        // title.
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (control))
            client->setTooltip (text);
    }
    tapTempoButton.setTitle ("Tap Global Tempo");
    tempoField.setTitle ("Global Tempo BPM (double click to edit)");
    mixerModeButton.setTitle ("Toggle Mixer Mode");
    // Takes the captions out of the accessibility tree, so that a screen reader does not stop at
    // them as separate items.
    presetsLabel.setAccessible (false);
    routingLabel.setAccessible (false);
    tempoLabel.setAccessible (false);

    // 15
    if (showsTempo())
    {
        tempoLabel.setVisible (true);
        tempoField.setVisible (true);
        tapTempoButton.setVisible (true);
    }

    // 16-18: reference sizes at ratio 1 first, then the limits, then the stored scale.
    setReferenceSize (referenceWidth, referenceHeight);
    // Gives 800 x 450 up to 1600 x 900, the same range as scales 0.5 to 1, so a size restored from
    // the session never falls outside the limits.
    sizeConstrainer.setSizeLimits (referenceWidth / 2, referenceHeight / 2, referenceWidth, referenceHeight);
    sizeConstrainer.setFixedAspectRatio (double (referenceWidth) / double (referenceHeight));
    const double scale = storedScale (application.getSessionMetadataValue (Metadata::Session::GUIScalingFactor));
    // Fractions are cut off: 0.75 gives 1200 x 675, while 0.999 gives 1598 x 899 from 1598.4 x
    // 899.1.
    setSize (int (referenceWidth * scale), int (referenceHeight * scale));
}

TessivarAudioProcessorEditor::~TessivarAudioProcessorEditor()
{
    // Straight on the module: a host parameter change would become an undo step and a preset edit.
    processor.tuner.setParameterValue (Vantor::GuitarTuner::Parameters::Status, 0.0f);
}

// JUCE sets createInstance only in a program with its own application object, so it is null when a
// host loads the plug-in. The constructor asks this once, so the play head must already be set for
// the tempo controls to start visible.
bool TessivarAudioProcessorEditor::showsTempo() const
{
    return juce::JUCEApplicationBase::createInstance != nullptr && processor.getPlayHead() != nullptr;
}

//==============================================================================
void TessivarAudioProcessorEditor::setActiveView (View::Value view)
{
    // Each screen is compared with the new view, so the previous one is hidden without being
    // looked up. View::Mixer matches none of the six comparisons and hides them all.
    activeView = view;
    pedalsView.setVisible (view == View::Stomps);
    ampAView.setVisible (view == View::AmpA);
    ampBView.setVisible (view == View::AmpB);
    cabAView.setVisible (view == View::CabA);
    cabBView.setVisible (view == View::CabB);
    equalizerView.setVisible (view == View::EQ);
    // Writing the text back also replaces an unknown stored one, as the constructor passes its
    // fallback through here.
    application.setSessionMetadataValue (Metadata::Session::ActiveView, Vantor::Variant (Vantor::String (View::toSession (view))));
}

// Each footer toggles its own popup, so the two agree only while they start out alike and are
// switched together; toggling one alone would leave them opposite.
void TessivarAudioProcessorEditor::changeTunerVisibility()
{
    footer.changeTunerVisibility();
    footerMixer.changeTunerVisibility();
}

//==============================================================================
void TessivarAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Fills the whole window whatever the proportions of the image; the fixed aspect ratio of the
    // constrainer keeps the stretch uniform while resizing.
    g.drawImage (BinaryResources::getImage ("Background.png"), getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void TessivarAudioProcessorEditor::onResize()
{
    // Without a helper the reference coordinates cannot be converted, so the whole layout is
    // skipped, the corner resizer included.
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    // The screens and footers share the origin and overlap; which screen is seen depends on
    // setActiveView, not on the position. No size is given to them here.
    for (juce::Component* screen : std::initializer_list<juce::Component*>{ &pedalsView, &ampAView, &cabAView, &ampBView, &cabBView,
                                                                            &equalizerView, &footer, &footerMixer })
        helper->setPosition (*screen, 0, 0);

    // Takes the size and the centre point, not the top left corner. The size is set first because
    // centring depends on it.
    const auto place = [helper] (juce::Component& control, int width, int height, int x, int y)
    {
        control.setSize (width, height);
        helper->setCenter (control, x, y);
    };
    place (resizeButton, 36, 36, 36, controlRowY);
    // column is 266, as 1600 / 6 is cut off, so the centre is 290 and the selector below spans 116
    // to 464. The arrow buttons, centred on 92 and 488, cover 74 to 110 and 470 to 506, which
    // leaves a gap of 6 on either side; changing the selector's width means moving both.
    place (presetsLabel, 348, 36, column + 24, labelRowY);
    place (presetSelector, 348, 36, column + 24, controlRowY);
    place (previousPresetButton, 36, 36, column - 174, controlRowY);
    place (nextPresetButton, 36, 36, column + 222, controlRowY);
    // The caption is centred on 1084, the middle of the pair below it: the field covers 1028 to
    // 1092 and the TAP button 1096 to 1140.
    place (tempoLabel, 348, 36, 4 * column + 20, labelRowY);
    place (tempoField, 64, 36, 4 * column - 4, controlRowY);
    place (tapTempoButton, 44, 36, 4 * column + 54, controlRowY);
    place (routingLabel, 220, 36, 5 * column - 24, labelRowY);
    place (routingSelector, 220, 36, 5 * column - 24, controlRowY);
    // Centred on 1440 and so covering 1422 to 1458, 6 to the right of the routing selector, which
    // ends at 1416. This one is tied to the right edge and the selector to column, so they do not
    // move together.
    place (routingLockButton, 36, 36, referenceWidth - 160, controlRowY);
    place (manualButton, 36, 36, referenceWidth - 36, controlRowY);
    place (versionLabel, 164, 36, referenceWidth - 94, labelRowY);
    place (mixerModeButton, 140, 28, referenceWidth / 2, 125);

    // Uses real window pixels and bypasses the helper, so the grip stays 16 pixels wide at every
    // scale; in a 1200 x 675 window it sits at 1184, 659.
    cornerResizer.setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
}
