#include "EditorTestSupport.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/InputLevelListenerComponent.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace InputLevelListenerComponentTestFile
{
using editor_test::EditorTest;
using Metadata = TessivarAudioProcessor::Metadata;
using tessivar::test::snapshot;

void setInputLevel (TessivarAudioProcessor& p, const Vantor::Variant& value)
{
    ASSERT_TRUE (p.setSessionMetadataValue (Metadata::Session::InputLevel, value).isOk());
}

Vantor::Variant inputLevel (TessivarAudioProcessor& p)
{
    return p.getSessionMetadataValue (Metadata::Session::InputLevel);
}

/** The editor shown with the single-amp footer's assistant open, "InputLevel" at 0.5 and no peak held. */
struct AssistantTest : EditorTest
{
    AssistantTest()
    {
        setInputLevel (processor, Vantor::Variant (0.5));
        processor.resetMemory();
        processor.getParameters()[TessivarAudioProcessor::Parameter::mixerMode]->setValueNotifyingHost (0.0f);
        makeEditor (true);
        editor->idle (true);
    }

    InputLevelListenerComponent& open()
    {
        auto& a = editor->footer.inputLevelListener;
        if (!a.isVisible())
            editor->footer.toggleInputLevelListener();
        return a;
    }

    /** One editor tick, which reaches the assistant through the footer. */
    void tick() { editor->idle (true); }

    /** The knob's frame as the picture shows it: the checker colour at its visual centre. */
    int shownKnobFrame (const std::string& name = {})
    {
        auto& a = editor->footer.inputLevelListener;
        const juce::Image image = snapshot (a, name);
        const auto centre = a.getLocalArea (&a.levelKnob, a.levelKnob.getLocalBounds()).getCentre();
        const juce::Colour colour = tessivar::test::colourAt (image, centre.x, centre.y);
        for (int frame = 0; frame < 111; ++frame)
            if (tessivar::test::coloursMatch (colour,
                                              tessivar::test::checkerColour ("Commons", "KnobDefault.png", frame)))
                return frame;
        return -1;
    }

    /** A block whose channel 0 holds the value in every sample, through the processor's real path. */
    void processBlockOf (float value)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, value);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
};

TEST_F (AssistantTest, LayoutAtTwoScales)
{
    auto& a = open();
    EXPECT_EQ (a.getName(), "InputLevelListenerView");
    EXPECT_EQ (a.getParentComponent(), &editor->footer);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (301, 203, 598, 270));
    const struct
    {
        const char* name;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { "title", &a.titleLabel, { 0, 3, 598, 24 } },
        { "close", &a.closeButton, { 573, 5, 21, 21 } },
        { "meter", &a.inputMeter, { 18, 31, 18, 210 } },
        { "value", &a.valueLabel, { 72, 42, 96, 27 } },
        { "caption", &a.pickupCaption, { 72, 186, 96, 27 } },
        { "selector", &a.pickupSelector, { 45, 213, 150, 27 } },
        { "instruction", &a.instructionLabel, { 207, 45, 384, 210 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.child->getBounds(), row.bounds) << row.name;
    // The knob: one 200 x 200 frame drawn through its 0.75 scale, its visual centre where the layout puts it.
    EXPECT_EQ (a.levelKnob.getTransform(), juce::AffineTransform::scale (0.75f));
    EXPECT_EQ (a.getLocalArea (&a.levelKnob, a.levelKnob.getLocalBounds()).getCentre(), juce::Point<int> (120, 123));

    // The order of the children is their z-order.
    const juce::Component* order[] = { &a.titleLabel, &a.closeButton, &a.inputMeter,       &a.pickupSelector,
                                       &a.levelKnob,  &a.valueLabel,  &a.instructionLabel, &a.pickupCaption };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (a.getChildComponent (i), order[i]) << i;

    editor->footer.toggleInputLevelListener();
    editor->setSize (800, 450);
    open();
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (201, 135, 399, 180));
}

TEST_F (AssistantTest, TextsFontsAndColours)
{
    auto& a = open();
    EXPECT_EQ (a.titleLabel.getText(), "Input Level Listener");
    EXPECT_FALSE (a.titleLabel.isAccessible());
    EXPECT_EQ (a.closeButton.getTitle(), "Close window");
    EXPECT_TRUE (a.closeButton.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (a.pickupCaption.getText(), "Pickup Type");
    EXPECT_EQ (a.instructionLabel.getText(), "1. Select your pickup type\n\n2. Set your guitar volume potentiometer to "
                                             "max\n\n3. Adjust your soundcard input level to "
                                             "peak around -6dB\n\n4. Play a few chords (5-10 seconds), the software "
                                             "will automatically adjust the Input Level for "
                                             "best performances");
    ASSERT_EQ (a.pickupSelector.getNumItems(), 3);
    const char* items[] = { "Low Output", "Medium Output", "High Output" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (a.pickupSelector.getItemText (i), items[i]);
        EXPECT_EQ (a.pickupSelector.getItemId (i), i + 1);
    }
    EXPECT_EQ (a.pickupSelector.getSelectedId(), 2);
    EXPECT_EQ (a.titleLabel.getFont().getTypefaceName(),
               juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()).getTypefaceName());
    EXPECT_FLOAT_EQ (a.titleLabel.getRelativeFontHeight(), 0.75f);
    EXPECT_FLOAT_EQ (a.valueLabel.getRelativeFontHeight(), 0.5f);
    EXPECT_FLOAT_EQ (a.instructionLabel.getRelativeFontHeight(), 0.07f);
    EXPECT_FLOAT_EQ (a.pickupCaption.getRelativeFontHeight(), 0.5f);
    EXPECT_EQ (a.instructionLabel.getJustificationType(), juce::Justification (juce::Justification::topLeft));
    EXPECT_EQ (a.valueLabel.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_FALSE (a.levelKnob.isEnabled());
    EXPECT_TRUE (a.levelKnob.hasRectangularHitTest());
    EXPECT_EQ (a.levelKnob.getNumFrames(), 111);
    EXPECT_FALSE (a.inputMeter.isEnabled());
    EXPECT_TRUE (a.inputMeter.isOpaque());
}

TEST_F (AssistantTest, WorkedValuesAndLimits)
{
    // Expected levels: numpy float32 of 20 log10 (k / peak) - 6, limited to +-12 dB, then (dB + 12) / 24; the frame is
    // int (111 x), the label 24 x - 12 with one decimal.
    const struct
    {
        int pickup;
        float peak;
        float level;
        const char* label;
        int frame;
    } rows[] = {
        { 2, 1.0f, 0.25f, "-6.0 dB", 27 },
        { 2, 0.5f, 0.5008583664894104f, "0.0 dB", 55 },
        { 1, 0.1f, 0.8324750065803528f, "8.0 dB", 92 },
        { 3, 0.05f, 1.0f, "12.0 dB", 110 },
        { 3, 0.8f, 0.5816166996955872f, "2.0 dB", 64 },
        { 2, 20.0f, 0.0f, "-12.0 dB", 0 },
        { 2, 1e-6f, 1.0f, "12.0 dB", 110 },
        { 2, std::numeric_limits<float>::infinity(), 0.0f, "-12.0 dB", 0 },
        { 2, 1e-30f, 1.0f, "12.0 dB", 110 },
        { 7, 1.0f, 0.25f, "-6.0 dB", 27 }, // an unknown pickup counts as medium
    };
    auto& a = open();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "pickup " << row.pickup << ", peak " << row.peak);
        // A choice in the selector starts the measurement again.
        const int item = row.pickup == 7 ? 2 : row.pickup;
        a.pickupSelector.setSelectedId (item == 1 ? 2 : 1, juce::dontSendNotification);
        a.pickupSelector.setSelectedId (item, juce::sendNotificationSync);
        a.selectedPickupId = row.pickup;
        EXPECT_EQ (a.maxPeak, 0.0f);
        setInputLevel (processor, Vantor::Variant (0.5));
        processor.inputPeakHolder.clear();
        processor.inputPeakHolder.hold (row.peak);
        tick();
        const Vantor::Variant stored = inputLevel (processor);
        EXPECT_EQ (stored.getType(), Vantor::Variant::Type::Double);
        EXPECT_EQ (stored.doubleValue(), static_cast<double> (row.level));
        EXPECT_EQ (a.valueLabel.getText(), "0.0 dB"); // the value read at the start of that tick
        EXPECT_EQ (a.levelKnob.getShownFrame(), 55);
        tick();
        EXPECT_EQ (a.valueLabel.getText(), row.label);
        EXPECT_EQ (a.levelKnob.getShownFrame(), row.frame);
    }
    a.selectedPickupId = 2;

    // A denormal peak: the editor's idle pass flushes denormals to zero, so there it is a peak of 0 that changes
    // nothing; where the thread keeps them, it stores 1.0.
    volatile float denormal = 1e-40f;
    const bool denormalSeen = denormal > 0.0f;
    a.pickupSelector.setSelectedId (1, juce::sendNotificationSync);
    a.pickupSelector.setSelectedId (2, juce::sendNotificationSync);
    setInputLevel (processor, Vantor::Variant (0.5));
    processor.inputPeakHolder.hold (denormal);
    tick();
    EXPECT_EQ (inputLevel (processor).doubleValue(), 0.5);
    EXPECT_EQ (a.maxPeak, 0.0f);
    a.onIdle();
    EXPECT_EQ (inputLevel (processor).doubleValue(), denormalSeen ? 1.0 : 0.5);
    setInputLevel (processor, Vantor::Variant (0.25));
    tick();

    // The picture shows the knob's frame: the last row's, then 0.5's.
    EXPECT_EQ (shownKnobFrame ("frame27"), 27);
    setInputLevel (processor, Vantor::Variant (0.5));
    tick();
    EXPECT_EQ (shownKnobFrame ("frame55"), 55);
}

TEST_F (AssistantTest, PeakRules)
{
    auto& a = open();
    // The first tick shows the stored level.
    EXPECT_EQ (a.valueLabel.getText(), "0.0 dB");
    EXPECT_EQ (a.levelKnob.getShownFrame(), 55);

    // A louder peak from the audio path (after prepareToPlay) stores a level; the same peak again recomputes nothing.
    processor.prepareToPlay (48000.0, 128);
    processBlockOf (1.0f);
    tick();
    EXPECT_EQ (inputLevel (processor).doubleValue(), 0.25);
    EXPECT_EQ (a.maxPeak, 1.0f);
    tick();
    EXPECT_EQ (a.valueLabel.getText(), "-6.0 dB");
    setInputLevel (processor, Vantor::Variant (0.7));
    processBlockOf (-1.0f);
    tick();
    EXPECT_EQ (inputLevel (processor).doubleValue(), 0.7);
    // A smaller one neither.
    processor.inputPeakHolder.clear();
    processor.inputPeakHolder.hold (0.5f);
    tick();
    EXPECT_EQ (inputLevel (processor).doubleValue(), 0.7);
    // Neither does a peak that is not a number.
    processor.inputPeakHolder.clear();
    processor.inputPeakHolder.hold (std::numeric_limits<float>::quiet_NaN());
    tick();
    EXPECT_EQ (inputLevel (processor).doubleValue(), 0.7);

    // Choosing "Low Output" starts again: both peaks cleared, and silence writes nothing.
    processor.inputPeakHolder.hold (0.9f);
    a.pickupSelector.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (a.selectedPickupId, 1);
    EXPECT_EQ (a.maxPeak, 0.0f);
    EXPECT_EQ (processor.inputPeakHolder.getValue(), 0.0f);
    processBlockOf (0.0f);
    tick();
    EXPECT_EQ (inputLevel (processor).doubleValue(), 0.7);
    EXPECT_EQ (a.maxPeak, 0.0f);

    // Hidden, nothing is recorded or written, even when idled directly; the peak counts once it shows again.
    editor->footer.toggleInputLevelListener();
    processor.inputPeakHolder.hold (0.1f);
    a.onIdle();
    tick();
    EXPECT_EQ (a.maxPeak, 0.0f);
    EXPECT_EQ (inputLevel (processor).doubleValue(), 0.7);
    open();
    EXPECT_EQ (a.maxPeak, 0.1f);
    EXPECT_EQ (inputLevel (processor).doubleValue(), static_cast<double> (0.8324750065803528f));
    processor.releaseResources();
}

TEST_F (AssistantTest, SelectorFollowsThePickupUnlessItsNotificationIsPending)
{
    auto& a = open();
    a.pickupSelector.setSelectedId (3, juce::dontSendNotification);
    tick();
    EXPECT_EQ (a.pickupSelector.getSelectedId(), 2);

    a.pickupSelector.setSelectedId (3, juce::sendNotificationAsync);
    ASSERT_TRUE (isComboBoxUpdatePending (a.pickupSelector));
    tick();
    EXPECT_EQ (a.pickupSelector.getSelectedId(), 3);
    ASSERT_TRUE (pumpUntil ([&] { return a.selectedPickupId == 3; }));
    tick();
    EXPECT_EQ (a.pickupSelector.getSelectedId(), 3);

    // Each assistant keeps its own pickup and peak; adding one to a parent starts its measurement again.
    EXPECT_EQ (editor->footerMixer.inputLevelListener.selectedPickupId, 2);
    a.maxPeak = 0.4f;
    processor.inputPeakHolder.hold (0.3f);
    juce::Component parent;
    editor->footer.toggleInputLevelListener();
    parent.addChildComponent (a);
    EXPECT_EQ (a.maxPeak, 0.0f);
    EXPECT_EQ (processor.inputPeakHolder.getValue(), 0.0f);
    a.maxPeak = 0.4f;
    processor.inputPeakHolder.hold (0.3f);
    editor->footer.addChildComponent (a);
    EXPECT_EQ (a.maxPeak, 0.0f);
    EXPECT_EQ (processor.inputPeakHolder.getValue(), 0.0f);
}

TEST_F (AssistantTest, MeterShowsTheInputAfterItsGain)
{
    // "InputLevel" 0.5 is a gain of 2: blocks of 0.15 read 0.3 on the input meter, 0.1 of its scale, drawn at
    // 9 m / (8 m + 1) = 0.5: 24 of 48 steps.
    processor.prepareToPlay (48000.0, 128);
    processor.resetMemory();
    for (int i = 0; i < 4; ++i)
        processBlockOf (0.15f);
    EXPECT_NEAR (processor.inputMeterLeft.getMemory(), 0.3f, 1e-6f);
    auto& a = open();
    EXPECT_DOUBLE_EQ (a.inputMeter.getLevel(), 0.5);
    const juce::Image image = snapshot (*editor, "meter");
    const auto meter = editor->footer.getLocalArea (&a, a.inputMeter.getBounds());
    const juce::Colour background = RigloftLookAndFeel::getThemePrimaryColour().withBrightness (0.2f);
    const auto upper = meter.withHeight (meter.getHeight() / 2).reduced (0, 2);
    const auto lower = meter.withTop (meter.getCentreY()).reduced (0, 2);
    EXPECT_EQ (tessivar::test::countPixels (image, background, upper, 1), upper.getWidth() * upper.getHeight());
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::white, lower, 1),
               lower.getWidth() * lower.getHeight());
    processor.releaseResources();
}

TEST_F (AssistantTest, InputLevelOfOtherTypes)
{
    auto& a = open();
    Vantor::Variant object (Vantor::Variant::Type::Object);
    const Vantor::Variant zeroes[] = { Vantor::Variant (Vantor::String ("0.7")), Vantor::Variant(), object };
    for (const auto& value : zeroes)
    {
        setInputLevel (processor, value);
        tick();
        EXPECT_EQ (a.valueLabel.getText(), "-12.0 dB");
        EXPECT_EQ (a.levelKnob.getShownFrame(), 0);
        setInputLevel (processor, Vantor::Variant (0.5));
        tick();
    }
    setInputLevel (processor, Vantor::Variant (1));
    tick();
    EXPECT_EQ (a.valueLabel.getText(), "12.0 dB");
    EXPECT_EQ (a.levelKnob.getShownFrame(), 110);
    // Out of range: shown as read, the knob at its end.
    setInputLevel (processor, Vantor::Variant (-2.0));
    tick();
    EXPECT_EQ (a.valueLabel.getText(), "-60.0 dB");
    EXPECT_EQ (a.levelKnob.getShownFrame(), 0);
    // Not a number: the label shows what JUCE writes, the knob its first frame.
    setInputLevel (processor, Vantor::Variant (std::numeric_limits<double>::quiet_NaN()));
    tick();
    EXPECT_TRUE (a.valueLabel.getText().endsWith (" dB"));
    EXPECT_EQ (a.levelKnob.getShownFrame(), 0);
    EXPECT_EQ (shownKnobFrame(), 0);
}

TEST_F (AssistantTest, CloseButtonEscapeAndToggle)
{
    auto& a = open();
    EXPECT_TRUE (a.isCurrentlyModal (false));
    a.closeButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !a.isVisible(); }));
    EXPECT_FALSE (a.isCurrentlyModal (false));

    // Escape, with the window focused by a click inside the popup.
    open();
    const unsigned long window = host->getWindowId();
    const auto inside = editor->footer.getLocalArea (&a, a.instructionLabel.getBounds()).getCentre();
    ASSERT_TRUE (tessivar::test::input::move (window, 1103, 613));
    ASSERT_TRUE (tessivar::test::input::click (window, inside.x, inside.y));
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    ASSERT_TRUE (tessivar::test::input::key ("Escape"));
    ASSERT_TRUE (pumpUntil ([&] { return !a.isVisible(); }));
    EXPECT_EQ (a.backgroundDimmer.getParentComponent(), nullptr);

    editor->footer.toggleInputLevelListener();
    EXPECT_TRUE (a.isVisible());
    editor->footer.toggleInputLevelListener();
    EXPECT_FALSE (a.isVisible());
}

TEST_F (AssistantTest, CheckerSnapshotOverTheDimmedEditor)
{
    auto& a = open();
    const juce::Image image = snapshot (*editor, "assistant");
    const auto popup = a.getBounds();
    const auto inFooter = [&] (juce::Component& child) { return editor->footer.getLocalArea (&a, child.getBounds()); };
    // The popup's own fill, left of the instructions and below the title.
    const juce::Rectangle<int> fillArea (popup.getX() + 200, popup.getBottom() - 12, 200, 8);
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colour (23, 24, 25), fillArea, 1),
               fillArea.getWidth() * fillArea.getHeight());
    // The meter's empty bar and the selector's fill.
    const auto meter = inFooter (a.inputMeter).reduced (1);
    EXPECT_GT (tessivar::test::countPixels (image, RigloftLookAndFeel::getThemePrimaryColour().withBrightness (0.2f),
                                            meter, 1),
               meter.getWidth() * meter.getHeight() * 9 / 10);
    const auto selector = inFooter (a.pickupSelector).reduced (4);
    EXPECT_GT (tessivar::test::countPixels (image, juce::Colour (31, 32, 33), selector, 1),
               selector.getWidth() * selector.getHeight() / 2);
    EXPECT_EQ (a.pickupSelector.getText(), "Medium Output");
    EXPECT_EQ (a.valueLabel.getText(), "0.0 dB");
    // The editor around it is dimmed.
    EXPECT_GT (tessivar::test::countPixels (image, juce::Colour (15, 16, 16),
                                            editor->presetSelector.getBounds().reduced (3), 1),
               0);
}

} // namespace InputLevelListenerComponentTestFile
