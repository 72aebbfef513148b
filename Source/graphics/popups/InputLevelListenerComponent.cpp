/*
 * Sets the processor's input level from the user's playing. On each idle tick the popup reads the
 * processor's peak holder, and a peak louder than any since the last reset is converted into a
 * level and stored as the session's InputLevel. The knob and the value label show that stored
 * value, not the measurement itself, so they follow a new level on the next tick. Choosing another
 * pickup type or adding the popup to a parent starts the measurement again.
 */
#include "graphics/popups/InputLevelListenerComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_core/math/Curves.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const instructionText =
    "1. Select your pickup type\n\n2. Set your guitar volume potentiometer to max\n\n3. Adjust your soundcard input "
    "level to peak around -6dB\n\n4. Play a few chords (5-10 seconds), the software will automatically adjust the "
    "Input Level for best performances";

constexpr int assistantKnobFrames = 111;
constexpr int meterSteps = 48;
constexpr float assistantKnobScale = 0.75f;
constexpr float closeIconScale = 0.75f;

/** The level range in decibels: a level x in 0..1 is 24 x - 12 dB. */
constexpr float levelSpanDb = 24.0f;
constexpr float levelMinimumDb = -12.0f;
constexpr float levelMaximumDb = 12.0f;
/** Headroom left under the pickup's share of full scale. */
constexpr float headroomDb = 6.0f;

/** The "InputLevel" value as a number: the integer or the double it holds, anything else 0. */
float inputLevelOf (const Vantor::Variant& value) noexcept
{
    if (value.isInteger())
        return static_cast<float> (value.intValue());
    if (value.getType() == Vantor::Variant::Type::Double)
        return static_cast<float> (value.doubleValue());
    return 0.0f;
}
} // namespace

InputLevelListenerComponent::InputLevelListenerComponent (TessivarAudioProcessor& processorToUse)
    : BasePopupComponent (processorToUse, "InputLevelListenerView"), processor (processorToUse),
      closeButton (BinaryResources::getImage ("IconClose.png"), closeIconScale, {}),
      inputMeter (RigloftLookAndFeel::getMeterColour(),
                  RigloftLookAndFeel::getThemePrimaryColour().withBrightness (0.2f), meterSteps, {}),
      levelKnob (BinaryResources::getImage ("KnobDefault.png"), assistantKnobFrames, false, {}, true)
{
    pickupSelector.addItem ("Low Output", lowOutput);
    pickupSelector.addItem ("Medium Output", mediumOutput);
    pickupSelector.addItem ("High Output", highOutput);
    pickupSelector.setSelectedId (selectedPickupId, juce::dontSendNotification);
    // Display only: onIdle moves the knob to the stored level, and the user cannot turn it.
    levelKnob.setEnabled (false);

    const auto& background = RigloftLookAndFeel::getThemeBackgroundColour();
    const juce::Font regular (RigloftLookAndFeel::Fonts::getDefaultFont());
    valueLabel.setColour (juce::Label::backgroundColourId, background);
    valueLabel.setColour (juce::Label::outlineColourId, background);
    valueLabel.setColour (juce::Label::textColourId, RigloftLookAndFeel::getThemeTextColour());
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setMinimumHorizontalScale (1.0f);
    valueLabel.setFont (regular.withHeight (12.0f), 0.5f);

    inputMeter.setEnabled (false);
    inputMeter.setOpaque (true);

    titleLabel.setText ("Input Level Listener", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::backgroundColourId, background);
    titleLabel.setColour (juce::Label::outlineColourId, background);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()).withHeight (20.0f), 0.75f);

    instructionLabel.setText (instructionText, juce::dontSendNotification);
    instructionLabel.setJustificationType (juce::Justification::topLeft);
    instructionLabel.setMinimumHorizontalScale (1.0f);
    instructionLabel.setFont (regular.withHeight (12.0f), 0.07f);

    pickupCaption.setText ("Pickup Type", juce::dontSendNotification);
    pickupCaption.setJustificationType (juce::Justification::centred);
    pickupCaption.setMinimumHorizontalScale (1.0f);
    pickupCaption.setFont (regular.withHeight (12.0f), 0.5f);

    // Hiding is enough to close: the base class reacts to the visibility change by removing the
    // dimmer and ending the modal state.
    closeButton.onClick = [this] { setVisible (false); };
    closeButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (inputMeter);
    addMakeVisibleAndListen (pickupSelector, -1);
    addAndMakeVisible (levelKnob);
    addAndMakeVisible (valueLabel);
    addAndMakeVisible (instructionLabel);
    addAndMakeVisible (pickupCaption);

    levelKnob.setValue (
        inputLevelOf (processor.getSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::InputLevel)),
        juce::sendNotificationAsync);
    titleLabel.setAccessible (false);
    closeButton.setTitle ("Close window");
    // Stays at the end, as BasePopupComponent asks of its subclasses, when the children that
    // onResize places are set up.
    setReferenceSize (referenceWidth, referenceHeight);
}

InputLevelListenerComponent::~InputLevelListenerComponent() = default;

// The peak aimed for, before headroom, relative to full scale. Halving or doubling it moves the
// resulting gain by about 6 dB. The default covers the medium type and any unknown id.
float InputLevelListenerComponent::pickupFactor (int pickupId) noexcept
{
    switch (pickupId)
    {
    case lowOutput:
        return 0.5f;
    case highOutput:
        return 2.0f;
    default:
        return 1.0f;
    }
}

float InputLevelListenerComponent::levelForPeak (float peak, float factor) noexcept
{
    const float gainDb = 20.0f * std::log10 (factor / peak) - headroomDb;
    if (gainDb >= levelMaximumDb)
        return 1.0f;
    if (gainDb <= levelMinimumDb)
        return 0.0f;
    return Vantor::Math::Curves::applyReverseCurve ((gainDb - levelMinimumDb) / levelSpanDb, Vantor::linearScale, 0.0f,
                                                    0.0f);
}

// Both values have to be cleared together. With only maxPeak cleared, the old peak in the holder
// would count as new on the next tick; with only the holder cleared, quieter playing would never
// exceed the old maximum.
void InputLevelListenerComponent::resetMeasurement()
{
    processor.inputPeakHolder.clear();
    maxPeak = 0.0f;
}

void InputLevelListenerComponent::parentHierarchyChanged()
{
    BasePopupComponent::parentHierarchyChanged();
    // Also called when the popup is removed from its parent, where there is nothing to measure.
    if (getParentComponent() != nullptr)
        resetMeasurement();
}

void InputLevelListenerComponent::paint (juce::Graphics& g)
{
    g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour());
}

void InputLevelListenerComponent::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox != &pickupSelector)
        return;
    // Kept in a member because onIdle uses it for the pickup factor and writes it back to the box.
    // The reset then makes the next peak count under the new factor.
    selectedPickupId = pickupSelector.getSelectedId();
    resetMeasurement();
}

void InputLevelListenerComponent::onIdle()
{
    const float x =
        inputLevelOf (processor.getSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::InputLevel));
    // Inverse of the mapping in levelForPeak: a level of 0.75 shows as 0.75 * 24 - 12 = 6 dB.
    const float shownDb =
        Vantor::Math::Curves::applyCurve (x, Vantor::linearScale, 0.0f, 0.0f) * levelSpanDb + levelMinimumDb;

    const float meterLevel = processor.inputMeterLeft.getMemory() / TessivarAudioProcessor::inputMeterScalingFactor;
    const float m = std::max (std::min (meterLevel, 1.0f), 0.0f);
    // Lifts quiet signals on the meter while keeping both ends fixed: 0 stays 0, 0.1 becomes 0.9 /
    // 1.8 = 0.5, and 1 stays 1.
    inputMeter.setValue (9.0f * m / (8.0f * m + 1.0f));

    const float peak = processor.inputPeakHolder.getValue();

    levelKnob.setValue (x, juce::dontSendNotification);

    // The text is rebuilt only when the number changes; a NaN on either side counts as a change.
    if (shownDb != lastDisplayedDb || std::isnan (shownDb) || std::isnan (lastDisplayedDb))
    {
        valueLabel.setText (juce::String (shownDb, 1) + " dB", juce::dontSendNotification);
        lastDisplayedDb = shownDb;
    }

    // Only a rising peak is used, so within one measurement the level can only fall after its
    // first value: a soft first note may store the full 12 dB, and louder chords then bring it
    // down. While the popup is hidden, the stored level is left alone.
    if (peak > maxPeak && isVisible())
    {
        maxPeak = peak;
        const float level = levelForPeak (peak, pickupFactor (selectedPickupId));
        processor.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::InputLevel,
                                           Vantor::Variant (static_cast<double> (level)));
    }

    // Skipped while a change of the box is still waiting to be delivered, since writing the old id
    // back would undo the user's choice before comboBoxChanged has read it.
    if (!isComboBoxUpdatePending (pickupSelector))
        pickupSelector.setSelectedId (selectedPickupId, juce::dontSendNotification);
}

void InputLevelListenerComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    // Takes a size and a centre point, not a corner. The title, 32 high and centred at y = 20,
    // spans 4 to 36.
    const auto place = [helper] (juce::Component& child, int width, int height, int x, int y)
    {
        child.setSize (width, height);
        helper->setCenter (child, x, y);
    };
    const int w = referenceWidth;
    place (titleLabel, referenceWidth, 32, w / 2, 20);
    place (closeButton, 28, 28, w - 20, 20);
    place (inputMeter, 24, 280, 36, 182);
    // The knob keeps the full size of its film strip frame and is shrunk to three quarters by the
    // transform alone.
    levelKnob.setTransform (juce::AffineTransform::scale (assistantKnobScale));
    place (levelKnob, levelKnob.getFrameWidth(), levelKnob.getFrameHeight(), 160, 164);
    place (valueLabel, 128, 36, 160, 74);
    place (pickupCaption, 128, 36, 160, 266);
    place (pickupSelector, 200, 36, 160, 302);
    place (instructionLabel, 512, 280, 532, 200);
}
