/*
 * Builds the tuner popup and keeps its controls in step with the processor. Data runs in a loop:
 * user actions on the mute button, the sensitivity knob and the reference field write session
 * values, and onIdle copies the tuner state and session values back into the widgets. The widgets
 * are therefore views and hold no settings of their own. The constructor sets fonts, colours and
 * first values before it wires the callbacks, while onResize does the placing in a fixed 1000 x
 * 331 coordinate space. Reference entries pass through a parse and clamp step before they are
 * stored.
 */
#include "graphics/popups/TunerComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/TunerNoteClassNames.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"
#include "vantor_core/text/CharactersConversion.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace
{
using TunerSession = TessivarAudioProcessor::Metadata::Session;

constexpr float tunerIconScale = 0.75f;
constexpr float tunerKnobScale = 0.666f;
constexpr int tunerKnobFrames = 111;
constexpr int tunerMeterSteps = 400;
// Limits in Hz that applyReferenceEntry puts on a typed reference before storing it.
constexpr double tunerLowestReference = 200.0;
constexpr double tunerHighestReference = 600.0;

/** The tuner's calibration in whole Hz, truncated toward zero. */
juce::String tunerWholeHertz (const TessivarAudioProcessor& processor)
{
    // A calibration of 441.8 gives "441", so this text can lose a fraction that the tuner still
    // uses.
    return juce::String (static_cast<juce::int64> (processor.tuner.getCalibrationFrequency()));
}

float tunerSessionFloat (TessivarAudioProcessor& processor, const juce::String& key)
{
    return processor.getSessionMetadataValue (key).numericValue<float>();
}

// Captions are hidden from accessibility clients because they only decorate; the mute button and
// the sensitivity knob carry titles of their own.
void setTunerCaption (juce::Label& label, const char* text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFont()).withHeight (16.0f));
    label.setAccessible (false);
}
} // namespace

// The value label takes the knob's address, which works because sensitivityKnob is declared before
// sensitivityValueLabel and so is constructed first. Keep that order in the header.
TunerComponent::TunerComponent (TessivarAudioProcessor& processorToUse)
    : BasePopupComponent (processorToUse, "TunerView"), processor (processorToUse),
      closeButton (BinaryResources::getImage ("IconClose.png"), tunerIconScale, {}),
      tunerMeter (juce::Colours::yellow, tunerMeterSteps, {}),
      muteButton (BinaryResources::getImage ("ButtonMute.png"), tunerIconScale, {}),
      sensitivityKnob (BinaryResources::getImage ("KnobTuner.png"), tunerKnobFrames, false, {}, true),
      sensitivityValueLabel (&sensitivityKnob)
{
    titleLabel.setText ("Tuner", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()).withHeight (20.0f));
    titleLabel.setAccessible (false);
    titleLabel.setSize (798, 32);

    closeButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    closeButton.setTitle ("Close window");
    closeButton.setSize (28, 28);

    tunerMeter.setBackgroundColour (juce::Colours::transparentBlack);
    tunerMeter.setOutlineColour (juce::Colours::transparentBlack);
    tunerMeter.setSize (880, 45);

    setTunerCaption (sharpEndLabel, "+50", juce::Justification::centredRight);
    setTunerCaption (flatEndLabel, "-50", juce::Justification::centredLeft);
    setTunerCaption (muteLabel, "MUTE", juce::Justification::centred);
    setTunerCaption (sensitivityLabel, "SENSITIVITY", juce::Justification::centred);
    setTunerCaption (referenceLabel, "REFERENCE", juce::Justification::centred);
    // All five captions start 80 wide; the three that sit under a control are then widened to 120,
    // so these calls must follow the loop.
    for (auto* caption : { &sharpEndLabel, &flatEndLabel, &muteLabel, &sensitivityLabel, &referenceLabel })
        caption->setSize (80, 17);
    muteLabel.setSize (120, 17);
    sensitivityLabel.setSize (120, 17);
    referenceLabel.setSize (120, 17);

    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getLCDFont()).withHeight (40.0f));
    noteLabel.setSize (160, 104);

    referenceEditor.setJustification (juce::Justification::centred);
    referenceEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    referenceEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    referenceEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    referenceEditor.setColour (juce::TextEditor::textColourId, RigloftLookAndFeel::getThemeTextColour());
    referenceEditor.setSelectAllWhenFocused (true);
    referenceEditor.setFont (juce::Font (RigloftLookAndFeel::Fonts::getLCDFont()).withHeight (28.0f));
    referenceEditor.setText (tunerWholeHertz (processor), false);
    referenceEditor.setSize (120, 60);

    // The button flips its own state before onClick runs, so the handler below reads the new state
    // and not the old one.
    muteButton.setClickingTogglesState (true);
    muteButton.setTitle ("Mute Audio Output");
    muteButton.setSize (74, 74);

    // Shows the stored sensitivity without a notification, so that opening the popup does not
    // count as an edit.
    sensitivityKnob.setValue (tunerSessionFloat (processor, TunerSession::TunerSensitivity),
                              juce::dontSendNotification);
    sensitivityKnob.setTitle ("Tuner Sensitivity");
    sensitivityKnob.setSize (sensitivityKnob.getFrameWidth(), sensitivityKnob.getFrameHeight());

    sensitivityValueLabel.setSize (48, 20);

    closeButton.onClick = [this] { setVisible (false); };
    referenceEditor.onReturnKey = [this] { applyReferenceEntry(); };
    // Stores a real boolean. onIdle shows any other type as off, so writing a number here would
    // make the button spring back on the next tick.
    muteButton.onClick = [this]
    { processor.setSessionMetadataValue (TunerSession::TunerMute, Vantor::Variant (muteButton.getToggleState())); };
    sensitivityKnob.onValueChange = [this]
    {
        processor.setSessionMetadataValue (TunerSession::TunerSensitivity,
                                           Vantor::Variant (static_cast<double> (sensitivityKnob.getValue())));
    };

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (tunerMeter);
    addAndMakeVisible (sharpEndLabel);
    addAndMakeVisible (flatEndLabel);
    addAndMakeVisible (muteLabel);
    addAndMakeVisible (sensitivityLabel);
    addAndMakeVisible (noteLabel);
    addAndMakeVisible (referenceLabel);
    addAndMakeVisible (referenceEditor);
    addAndMakeVisible (muteButton);
    addAndMakeVisible (sensitivityKnob);
    // Added without being made visible, unlike its siblings, so the value text starts hidden. The
    // mapper attached next gives it a linear 50 to 150 range with a percent sign.
    addChildComponent (sensitivityValueLabel);
    sensitivityKnob.attachValueLabel (&sensitivityValueLabel,
                                      Vantor::ParameterTextToValueMapper (50.0f, 150.0f, Vantor::linearScale, 0, "%"));

    setReferenceSize (referenceWidth, referenceHeight);
}

TunerComponent::~TunerComponent() = default;

// Maps the 0..1 position to cents with 100 * p - 50 and rounds before testing the tolerance. A
// position of 0.524 is 2.4 cents, rounds to 2 and reads "In tune"; 0.53 gives "3 cents sharp" and
// 0.41 gives "9 cents flat".
juce::String TunerComponent::describeDeviation (double position)
{
    const double cents = std::round (100.0 * position - 50.0);
    if (std::abs (cents) <= 2.0)
        return "In tune";
    // The tolerance test has already taken 0, 1 and 2, so n is at least 3 here and the plural
    // "cents" always fits.
    const auto n = static_cast<int> (std::abs (cents));
    return juce::String (n) + (cents > 0.0 ? " cents sharp" : " cents flat");
}

// Runs when Return is pressed in the reference field. Every path ends by rewriting the field, so
// rejected text does not stay on screen.
void TunerComponent::applyReferenceEntry()
{
    const std::string text = referenceEditor.getText().toStdString();
    if (Vantor::Characters::Conversion::isNumber (text.c_str()))
    {
        std::istringstream stream (text);
        double x = 0.0;
        stream >> x;
        // Text can pass the number check and still not fit a double; the stream then fails and
        // nothing is stored.
        if (!stream.fail() && std::isfinite (x))
        {
            // Out-of-range entries are pulled to the nearest limit and not refused: 1000 is stored
            // as 600 and 150 as 200.
            x = std::min (x, tunerHighestReference);
            x = std::max (x, tunerLowestReference);
            processor.setSessionMetadataValue (TunerSession::TunerFrequency, Vantor::Variant (x));
        }
    }
    referenceEditor.setText (tunerWholeHertz (processor), false);
    // onIdle leaves the field alone while it has the focus, so giving the focus away lets the
    // regular refresh resume.
    referenceEditor.giveAwayKeyboardFocus();
}

void TunerComponent::paint (juce::Graphics& g)
{
    // Without a valid skin image the background stays undrawn, and the child components still
    // paint themselves.
    const juce::Image image = BinaryResources::getImage ("TunerView.png");
    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

// Copies the current state into the widgets on each tick. The mute button and the reference text
// are set without notifications, so refreshing them does not write the same values back to the
// session.
void TunerComponent::onIdle()
{
    auto& tuner = processor.tuner;
    Vantor::GuitarTuner::State state;
    tuner.getCurrentState (state);

    tunerMeter.setValue (static_cast<float> (tuner.getCurrentPitchSmoothed()));
    noteLabel.setText (TunerNoteClassNames::get (state.noteClass), juce::dontSendNotification);
    sensitivityKnob.setValue (tunerSessionFloat (processor, TunerSession::TunerSensitivity),
                              juce::sendNotificationAsync);
    // Only a bool mutes (as the processor applies it); a value of any other type reads as off.
    const Vantor::Variant mute = processor.getSessionMetadataValue (TunerSession::TunerMute);
    muteButton.setToggleState (mute.isBoolean() && mute.boolValue(), juce::dontSendNotification);
    // Refreshing during typing would overwrite the entry on every tick, so the field is skipped
    // while it or a child of it has the focus.
    if (!referenceEditor.hasKeyboardFocus (true))
        referenceEditor.setText (
            juce::String (processor.getSessionMetadataValue (TunerSession::TunerFrequency).numericValue<double>()),
            false);

    // The note label's accessible description carries the deviation in words, as the meter shows
    // it only as a marker position.
    const double p2 = tuner.getCurrentPitchSmoothed();
    // Below the lowest note band (silence included) the tuner reports class 0 at position 0: no note at all.
    noteLabel.setDescription (state.pitch <= 0.0 || (state.note == 0 && state.position <= 0.0)
                                  ? juce::String ("No clear note detected.")
                                  : describeDeviation (p2));
}

// Places the children by their centres in reference units, which the helper turns into real
// bounds. Nothing can be placed before the helper exists, hence the early return.
void TunerComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    constexpr int w = referenceWidth;
    // The knob keeps its full film strip frame size from the constructor and is shrunk to about
    // two thirds by this transform alone.
    sensitivityKnob.setTransform (juce::AffineTransform::scale (tunerKnobScale));
    titleLabel.setSize (798, 32);
    closeButton.setSize (28, 28);
    tunerMeter.setSize (880, 45);

    helper->setCenter (titleLabel, w / 2, 24);
    helper->setCenter (closeButton, w - 24, 24);
    helper->setCenter (tunerMeter, w / 2, 121);
    helper->setCenter (sharpEndLabel, w - 100, 159);
    helper->setCenter (flatEndLabel, 100, 159);
    // Each caption in the lower row shares its control's x and sits 65 units below it: y is 309
    // against 244, at x 120, 306 and 882.
    helper->setCenter (muteLabel, 120, 309);
    helper->setCenter (sensitivityLabel, 306, 309);
    helper->setCenter (noteLabel, w / 2, 248);
    helper->setCenter (referenceLabel, 882, 309);
    helper->setCenter (referenceEditor, 882, 244);
    helper->setCenter (muteButton, 120, 244);
    helper->setCenter (sensitivityKnob, 306, 244);

    helper->resizeLabelFont (titleLabel, 24.0f);
    for (auto* caption : { &sharpEndLabel, &flatEndLabel, &muteLabel, &sensitivityLabel, &referenceLabel })
        helper->resizeLabelFont (*caption, 20.0f);

    // Sits 50 units above the knob's centre (244 - 194) and, unlike the other children, keeps its
    // own size.
    helper->setCenterPreservingSize (sensitivityValueLabel, 306, 194);
}
