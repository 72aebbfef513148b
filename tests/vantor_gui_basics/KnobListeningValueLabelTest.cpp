/*
 * Exercises the label that shows a knob's value as text and takes typed values back. The tests
 * attach a label to a knob together with a mapper, then drive the pair from both ends: setting the
 * knob must rewrite the label, and text entered in the label's editor must move the knob. The
 * first four tests run without a desktop window and pump the message loop only where an edit has
 * to finish. The last one hosts the panel in a real window and sends it pointer input, so it
 * depends on the pixel layout set in the panel's constructor.
 */
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"
#include "vantor_core/containers/Array.h"
#include "vantor_gui_basics/widgets/SliderMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace KnobListeningValueLabelTestFile
{
using namespace tessivar::test::widgets;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;

/** A knob, its label and something else to click on. */
struct Panel : juce::Component
{
    // The pointer test uses these pixel positions: (40, 40) is the knob's centre, (170, 40) the
    // button's, and (190, 75) lies inside the panel but on no child. Moving a child means updating
    // those numbers too.
    Panel()
    {
        setSize (200, 80);
        addAndMakeVisible (knob);
        knob.setBounds (10, 10, 60, 60);
        // Added without being made visible, so that the drag test can see the label appear.
        addChildComponent (label);
        // Only the position is set, so the label keeps its own 48 by 20 size and spans x 80 to
        // 128, clear of the knob and the button.
        label.setTopLeftPosition (80, 30);
        addAndMakeVisible (elsewhere);
        elsewhere.setBounds (150, 10, 40, 60);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Declared before the label, so the label is destroyed first and the knob outlives it.
    SliderMidiAware knob{ juce::Slider::RotaryVerticalDrag, "knob" };
    KnobListeningValueLabel label;
    juce::TextButton elsewhere{ "elsewhere" };
};

// Position p reads as 20p with one decimal, so 0.25 gives "5.0 dB"; typing runs the other way, 12
// / 20 = 0.6.
Vantor::ParameterTextToValueMapper decibels()
{
    return Vantor::ParameterTextToValueMapper (0.0f, 20.0f, Vantor::linearScale, 1, "dB");
}

// Three texts split the range into equal thirds, and a typed text lands in the middle of its
// third: "Low" at 1.5 / 3 = 0.5, "High" at 2.5 / 3 = 5/6.
Vantor::ParameterTextToValueMapper modes()
{
    Vantor::Array<Vantor::String> texts;
    texts.add ("Off");
    texts.add ("Low");
    texts.add ("High");
    return Vantor::ParameterTextToValueMapper (texts);
}

/** Opens the editor, types the text and presses Return in it. */
void enter (KnobListeningValueLabel& label, const juce::String& text)
{
    // An edit ends with the label hidden, so each call has to show it again. A failed assertion
    // here leaves only this helper; the calling test runs on.
    label.setVisible (true);
    label.showEditor();
    juce::TextEditor* const editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, true);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // handled on the message loop
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return !label.isBeingEdited(); }));
}

using KnobListeningValueLabelGui = GuiTest;

TEST_F (KnobListeningValueLabelGui, IsASmallHiddenCentredLabelInTheSliderTextBoxColours)
{
    // A look and feel of its own, so that the copied colours are told apart from JUCE's.
    juce::LookAndFeel_V4 lookAndFeel;
    lookAndFeel.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (1, 2, 3));
    lookAndFeel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (4, 5, 6));
    lookAndFeel.setColour (juce::Slider::textBoxTextColourId, juce::Colour (7, 8, 9));
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        KnobListeningValueLabel label;
        // Restored before the checks, so the colours found below can only be the ones the label
        // copied at construction, and before the local look and feel is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colour (1, 2, 3));
        EXPECT_EQ (label.findColour (juce::Label::outlineColourId), juce::Colour (4, 5, 6));
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (7, 8, 9));
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 48, 20));
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (label.getMinimumHorizontalScale(), 0.5f);
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_FALSE (label.isEditableOnDoubleClick());
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
        EXPECT_FALSE (label.isVisible());
        EXPECT_EQ (label.getText(), "");
        EXPECT_EQ (label.getSlider(), nullptr);
    }

    // Given a knob at construction it follows it with the default mapper.
    SliderMidiAware knob (juce::Slider::RotaryVerticalDrag, "knob");
    KnobListeningValueLabel label (&knob);
    knob.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "0.25");
}

TEST_F (KnobListeningValueLabelGui, ReadsTheKnobThroughItsMapper)
{
    Panel panel;
    KnobListeningValueLabel& label = panel.label;
    SliderMidiAware& knob = panel.knob;

    // The default mapper: the position with two decimals, the editor opening with the same.
    knob.attachValueLabel (&label, KnobListeningValueLabel().getMapper());
    knob.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "0.25");
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "0.25");
    // Passing true discards the editor's content, so the knob is not written to.
    label.hideEditor (true);

    // A knob of another range reads its position; the ends read the display ends.
    knob.attachValueLabel (&label, decibels());
    knob.setRange (-1.0, 3.0);
    struct Case
    {
        double value;
        const char* text;
    };
    // Each value differs from the one before, so each call really notifies the label. The range is
    // 4 wide, so 0.0 sits at (0 + 1) / 4 = 0.25, which reads 5.0 dB.
    for (const Case& c : { Case{ -1.0, "0 dB" }, Case{ 3.0, "20.0 dB" }, Case{ 0.0, "5.0 dB" } })
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (label.getText(), c.text);
    }

    knob.attachValueLabel (&label, modes());
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "Low");

    // An empty range reads as position 0.
    juce::Slider empty;
    // With equal ends, dividing by the length of the range would be 0 / 0.
    empty.setRange (2.0, 2.0, 0.0);
    EXPECT_EQ (KnobListeningValueLabel::getNormalisedPosition (empty), 0.0f);
}

TEST_F (KnobListeningValueLabelGui, TakesTypedValues)
{
    Panel panel;
    KnobListeningValueLabel& label = panel.label;
    SliderMidiAware& knob = panel.knob;
    knob.attachValueLabel (&label, decibels());

    struct Case
    {
        const char* typed;
        double expected; // -1: the knob keeps its value
    };
    // The unit is optional, its case and outer spaces are ignored, and a comma counts as a decimal
    // point: 2.5 / 20 = 0.125. Numbers outside the range go to the nearer end. Blank text, or
    // anything but the unit around the number, is refused.
    const Case cases[] = {
        { "12 dB", 0.6 }, { "12dB", 0.6 }, { " 12 DB ", 0.6 }, { "12", 0.6 },   { "2,5", 0.125 }, { "25", 1.0 },
        { "-3", 0.0 },    { "   ", -1 },   { "abc", -1 },      { "dB 12", -1 }, { "12 dBx", -1 }, { "", -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "\"" << c.typed << "\"");
        // A start value that no accepted entry produces, so a refused entry can be told from one
        // that was taken.
        knob.setValue (0.3, juce::sendNotificationSync);
        enter (label, c.typed);
        EXPECT_FLOAT_EQ (static_cast<float> (knob.getValue()), c.expected < 0 ? 0.3f : static_cast<float> (c.expected));
        EXPECT_FALSE (label.isBeingEdited());
        EXPECT_FALSE (label.isVisible());
        if (c.expected > 0)
        {
            EXPECT_EQ (label.getText(), juce::String (20.0 * c.expected, 1) + " dB");
        }
        else if (c.expected == 0)
        {
            EXPECT_EQ (label.getText(), "0 dB"); // the core library prints a zero without decimals
        }
    }

    knob.attachValueLabel (&label, modes());
    for (const char* typed : { "  low ", "LOW", "Low" })
    {
        SCOPED_TRACE (typed);
        knob.setValue (0.0, juce::sendNotificationSync);
        enter (label, typed);
        EXPECT_FLOAT_EQ (static_cast<float> (knob.getValue()), 0.5f);
        EXPECT_EQ (label.getText(), "Low");
    }
    knob.setValue (0.0, juce::sendNotificationSync);
    enter (label, "high");
    EXPECT_FLOAT_EQ (static_cast<float> (knob.getValue()), 5.0f / 6.0f);
    // A text that is not in the list leaves the knob where "high" put it.
    enter (label, "medium");
    EXPECT_FLOAT_EQ (static_cast<float> (knob.getValue()), 5.0f / 6.0f);
}

TEST_F (KnobListeningValueLabelGui, ATypedValueReachesTheKnobWithoutAGesture)
{
    Panel panel;
    panel.knob.attachValueLabel (&panel.label, decibels());
    panel.knob.setValue (0.5, juce::sendNotificationSync);
    // Created after the knob is set, so that change is not in the record.
    SliderEvents events (panel.knob);

    enter (panel.label, "15");
    // 15 / 20 moves the knob from 0.5 to 0.75, reported as a single value with no drag start or
    // end around it.
    EXPECT_EQ (events.events, (std::vector<std::string>{ "value" }));
    EXPECT_EQ (panel.label.getText(), "15.0 dB");

    // The unchanged value sends nothing, and the label keeps the bare number until the next change.
    events.events.clear();
    // This parses to the 0.75 the knob already holds, so no notification comes back to rewrite the
    // label with its unit.
    enter (panel.label, "15.0");
    EXPECT_TRUE (events.events.empty());
    EXPECT_EQ (panel.label.getText(), "15.0");
    panel.knob.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (panel.label.getText(), "10.0 dB");

    // Escape after typing, and typing alone, leave the knob.
    events.events.clear();
    panel.label.setVisible (true);
    panel.label.showEditor();
    juce::TextEditor* const editor = panel.label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("3", true);
    editor->insertTextAtCaret ("4");
    // Still editing, so the text typed so far has not been committed.
    EXPECT_TRUE (panel.label.isBeingEdited());
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return !panel.label.isBeingEdited(); }));
    EXPECT_FALSE (panel.label.isVisible());
    EXPECT_EQ (panel.knob.getValue(), 0.5);
    EXPECT_TRUE (events.events.empty());
}

TEST_F (KnobListeningValueLabelGui, DragShowsAndHidesItAndAClickElsewhereTakesTheValue)
{
    Panel panel;
    panel.knob.attachValueLabel (&panel.label, decibels());
    panel.knob.setValue (0.5, juce::sendNotificationSync);
    // Declared after the panel, so the host goes first and never outlives the component it shows.
    DesktopHost host (panel);
    const auto window = host.getWindowId();

    // A drag of the knob shows the label with the value, its end hides it.
    ASSERT_TRUE (pressAt (window, 40, 40));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.label.isVisible(); }));
    // Moving up 20 pixels raises a vertically dragged knob.
    ASSERT_TRUE (tessivar::test::input::dragTo (window, 40, 20));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.knob.getValue() > 0.5; }));
    EXPECT_EQ (panel.label.getText(), juce::String (20.0 * panel.knob.getValue(), 1) + " dB");
    ASSERT_TRUE (tessivar::test::input::release());
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return !panel.label.isVisible(); }));

    // A click on the label opens its editor; a click elsewhere takes the typed value.
    // (The pointer leaves the knob first: leaving it hides the label.)
    ASSERT_TRUE (moveTo (window, 190, 75));
    // Lets the pointer's exit from the knob be handled now; arriving later, it would hide the
    // label again after it is shown below.
    GuiTest::pump (100);
    panel.knob.setValue (0.5, juce::sendNotificationSync);
    panel.label.setVisible (true);
    ASSERT_TRUE (tessivar::test::input::click (window, panel.label.getBounds().getCentreX(),
                                               panel.label.getBounds().getCentreY()));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.label.isBeingEdited(); }));
    // The editor opens with the number alone, without the unit.
    EXPECT_EQ (panel.label.getCurrentTextEditor()->getText(), "10.0");
    panel.label.getCurrentTextEditor()->setText ("4", true);
    // The click takes the focus from the editor, and losing focus commits the text: 4 / 20 = 0.2.
    ASSERT_TRUE (clickAt (window, 170, 40));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return !panel.label.isBeingEdited(); }));
    EXPECT_FLOAT_EQ (static_cast<float> (panel.knob.getValue()), 0.2f);
    EXPECT_FALSE (panel.label.isVisible());
}

} // namespace KnobListeningValueLabelTestFile
