/*
 * Tests the slider family whose picture comes from a film strip: a MIDI-aware slider, a knob, a
 * button that steps through several states, and the label that shows a knob's value. A press is
 * offered to the configuration menu first, then to the value editor of the attached label, and
 * reaches the slider as a drag only if neither takes it. The tests follow this path with
 * synthesised events and with real input to a window, and record the slider's gesture as "start",
 * "value" and "end". The value in turn selects the frame, which decides both what is drawn and
 * where a circular knob can be hit. The label refers to its slider, so owners keep the two
 * together.
 */
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"
#include "vantor_gui_basics/widgets/FilmStripMultiStateButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/SliderMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>

namespace FilmStripKnobTestFile
{
using namespace tessivar::test::widgets;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;

// Edge length of the disc frames, shared by the panel's knob and the hit test, which needs it to
// scale back to frame pixels.
constexpr int frameSize = 60;

/** A knob of disc frames over a background that remembers where the mouse went down, and the knob's value label. */
struct Panel : juce::Component
{
    explicit Panel (int frames = 111, bool rectangular = false)
        : knob (makeStrip (frameSize, frameSize, frames, true), frames, false, "knob", rectangular)
    {
        // The knob covers 20 to 80 in both directions, so its centre is (50, 50) and the right and
        // lower parts of the panel are free background.
        setSize (240, 100);
        addAndMakeVisible (knob);
        knob.setTopLeftPosition (20, 20);
        // Added without being made visible, so that a label that appears later was shown by the
        // code under test.
        addChildComponent (label);
        label.setTopLeftPosition (120, 40);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    // Called only for presses that no child takes, which is how a test sees that a click went
    // through the knob's transparent corner.
    void mouseDown (const juce::MouseEvent& e) override { backgroundDownAt = e.getPosition(); }

    juce::Point<int> knobCentre() const { return knob.getBounds().getCentre(); }

    // Members are destroyed in reverse order, so the label goes first and its pointer never
    // outlives the knob.
    FilmStripKnob knob;
    KnobListeningValueLabel label;
    std::optional<juce::Point<int>> backgroundDownAt;
};

const Vantor::ParameterTextToValueMapper decibels (0.0f, 20.0f, Vantor::linearScale, 1, "dB");

using SliderMidiAwareGui = GuiTest;

TEST_F (SliderMidiAwareGui, StartsWithTheDefaultsPanelsRelyOn)
{
    EXPECT_EQ (SliderMidiAware::defaultMouseDragSensitivity, 250);
    // 0x22 is 32 + 2, the right button together with Ctrl.
    EXPECT_EQ (SliderMidiAware::defaultValueEditorMenuModifierKeys.getRawFlags(), 0x22);

    SliderMidiAware slider (juce::Slider::LinearVertical, "fader");
    EXPECT_EQ (slider.getName(), "fader");
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 1.0);
    EXPECT_EQ (slider.getInterval(), 0.0);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getMouseDragSensitivity(), 250);
    EXPECT_FALSE (slider.getSliderSnapsToMousePosition());
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    // The middle of the range, which the tests of the double-click and the Alt-click below expect
    // as the reset value.
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 0.5);
    EXPECT_EQ (slider.getValueLabel(), nullptr);

    FilmStripKnob knob (makeStrip (30, 40, 3), 3, false, "knob", false);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // The size of one frame, although the strip holds three of them.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 30, 40));
}

TEST_F (SliderMidiAwareGui, AttachValueLabelFollowsOneSliderAndShowsItsValueAtOnce)
{
    struct CountingLabel : KnobListeningValueLabel
    {
        void sliderValueChanged (juce::Slider* knob) override
        {
            ++calls;
            // Passes the call on so that the label still updates its text; without this the text
            // checks below would see stale values.
            KnobListeningValueLabel::sliderValueChanged (knob);
        }
        int calls = 0;
    };

    SliderMidiAware a (juce::Slider::RotaryVerticalDrag, "a");
    SliderMidiAware b (juce::Slider::RotaryVerticalDrag, "b");
    CountingLabel label;
    // Set before a label is attached, so the text checked right after attaching can come only from
    // attaching itself and not from a change.
    a.setValue (0.25, juce::sendNotificationSync);
    b.setValue (0.5, juce::sendNotificationSync);

    a.attachValueLabel (nullptr, decibels);
    EXPECT_EQ (a.getValueLabel(), nullptr);

    a.attachValueLabel (&label, decibels);
    EXPECT_EQ (a.getValueLabel(), &label);
    EXPECT_EQ (label.getSlider(), &a);
    EXPECT_EQ (label.getText(), "5.0 dB");
    EXPECT_EQ (label.getMapper().getUnit().getCharPointer(), std::string ("dB"));

    // Again to the same slider, then over to another: one registration, with the new slider only.
    a.attachValueLabel (&label, decibels);
    // Attaching shows the value at once and may itself call the label, so the count starts after
    // it. A second registration with the same slider would make the next change count 2.
    label.calls = 0;
    a.setValue (0.3, juce::sendNotificationSync);
    EXPECT_EQ (label.calls, 1);

    // The mapper is a temporary that is gone after this statement, yet the label formats 0.75 as
    // "75 %" further down, so the label must not depend on the object passed in.
    b.attachValueLabel (&label, Vantor::ParameterTextToValueMapper (0.0f, 100.0f, Vantor::linearScale, 0, "%"));
    EXPECT_EQ (label.getSlider(), &b);
    EXPECT_EQ (label.getText(), "50 %");
    label.calls = 0;
    a.setValue (0.9, juce::sendNotificationSync);
    // The label moved to the second slider, and the first one must no longer reach it: otherwise
    // it would show 90 instead of 50.
    EXPECT_EQ (label.calls, 0);
    b.setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (label.calls, 1);
    EXPECT_EQ (label.getText(), "75 %");

    // A null label leaves the attached one in place.
    b.attachValueLabel (nullptr, decibels);
    EXPECT_EQ (b.getValueLabel(), &label);
}

/** The routing table with synthesised events: configuration keys first, then the value editor, then the slider. */
TEST_F (SliderMidiAwareGui, RoutesPressesDoubleClicksAndAltClicks)
{
    Panel panel;
    FilmStripKnob& knob = panel.knob;
    knob.attachValueLabel (&panel.label, decibels);
    SliderEvents events (knob);

    // Right + Ctrl + Shift is no value-editor click: the slider takes it as a press (a drag starts).
    knob.mouseDown (mouseEvent (knob, rightButton | ctrlKey | shiftKey));
    knob.mouseUp (mouseEvent (knob, rightButton | ctrlKey | shiftKey));
    EXPECT_EQ (events.events, (std::vector<std::string>{ "start", "end" }));
    EXPECT_FALSE (panel.label.isBeingEdited());

    struct Case
    {
        const char* what;
        int mods;
        int clicks;
        bool doubleClick; // through mouseDoubleClick, else through mouseDown
        double expected;
    };
    // From 0.2, only the left double-click and the Alt-click reset to 0.5. A right double-click
    // must not reset, and a Ctrl-click without movement changes nothing.
    const Case cases[] = {
        { "right double-click", rightButton, 2, true, 0.2 },
        { "right double-click with Ctrl", rightButton | ctrlKey, 2, true, 0.2 },
        { "left double-click", leftButton, 2, true, 0.5 },
        { "Alt-click", leftButton | altKey, 1, false, 0.5 },
        { "Ctrl-click", leftButton | ctrlKey, 1, false, 0.2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Puts the value back for each case, so that a reset to 0.5 cannot carry over and make the
        // next case look like one.
        knob.setValue (0.2, juce::dontSendNotification);
        if (c.doubleClick)
            knob.mouseDoubleClick (mouseEvent (knob, c.mods, c.clicks));
        else
        {
            knob.mouseDown (mouseEvent (knob, c.mods, c.clicks));
            knob.mouseUp (mouseEvent (knob, c.mods, c.clicks));
        }
        EXPECT_DOUBLE_EQ (knob.getValue(), c.expected);
    }
}

TEST_F (SliderMidiAwareGui, ValueEditorClickWithoutLabelDoesNothing)
{
    SliderMidiAware knob (juce::Slider::RotaryVerticalDrag, "knob");
    knob.setSize (50, 50);
    SliderEvents events (knob);
    knob.mouseDown (mouseEvent (knob, rightButton | ctrlKey));
    knob.mouseUp (mouseEvent (knob, rightButton | ctrlKey));
    // The click is swallowed even though there is no label to edit. Had it been passed on to the
    // slider, a "start" and an "end" would have been recorded.
    EXPECT_TRUE (events.events.empty());
}

TEST_F (SliderMidiAwareGui, RightClickOpensTheMenuOnReleaseOrDragsWithAnEmptyMenu)
{
    Panel panel;
    FilmStripKnob& knob = panel.knob;
    knob.attachValueLabel (&panel.label, decibels);
    knob.setValue (0.5, juce::sendNotificationSync);
    DesktopHost host (panel);
    const auto window = host.getWindowId();
    const juce::Point<int> centre = panel.knobCentre();

    // An empty menu: the right button drags the knob (JUCE's own popup menu is off).
    ASSERT_TRUE (pressAt (window, centre.x, centre.y, 3));
    // Moving up 40 pixels at 250 pixels for the full range adds 0.16, so the value goes from 0.5
    // to about 0.66, past the 0.6 waited for.
    ASSERT_TRUE (input::dragTo (window, centre.x, centre.y - 40));
    ASSERT_TRUE (input::release (3));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return !knob.isMouseButtonDown() && knob.getValue() > 0.6; }));
    EXPECT_FALSE (dismissMenus());

    // With an item, neither value nor label change, and the menu opens on the release.
    knob.addConfigurationMenuItem ("Item", [] {});
    knob.setValue (0.5, juce::sendNotificationSync);
    const juce::String text = panel.label.getText();
    const int windows = desktopWindows();
    ASSERT_TRUE (pressAt (window, centre.x, centre.y, 3));
    ASSERT_TRUE (input::dragTo (window, centre.x, centre.y - 40));
    GuiTest::pump (100);
    // Still no new window after the drag and a pause, so the menu does not open while the button
    // is held.
    EXPECT_EQ (desktopWindows(), windows);
    ASSERT_TRUE (input::release (3));
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return desktopWindows() > windows; }));
    // The same movement that changed the value above has no effect now: the press was claimed for
    // the menu, and the drag that followed went with it.
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_EQ (panel.label.getText(), text);
    EXPECT_FALSE (panel.label.isVisible());
    EXPECT_TRUE (dismissMenus());
}

TEST_F (SliderMidiAwareGui, CtrlRightClickOpensTheLabelEditor)
{
    Panel panel;
    FilmStripKnob& knob = panel.knob;
    knob.attachValueLabel (&panel.label, decibels);
    knob.addConfigurationMenuItem ("Item", [] {}); // not the configuration keys: the menu stays shut
    knob.setValue (0.6, juce::sendNotificationSync);
    SliderEvents events (knob);
    DesktopHost host (panel);
    const juce::Point<int> centre = panel.knobCentre();

    // The click sent next has no position of its own and lands where the pointer is.
    ASSERT_TRUE (moveTo (host.getWindowId(), centre.x, centre.y));
    ASSERT_TRUE (xdotool ("keydown ctrl click 3 keyup ctrl"));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.label.isBeingEdited(); }));
    EXPECT_TRUE (panel.label.isVisible());
    ASSERT_NE (panel.label.getCurrentTextEditor(), nullptr);
    // The editor starts with the number alone, 0.6 x 20 = 12.0, without the unit that the label
    // shows.
    EXPECT_EQ (panel.label.getCurrentTextEditor()->getText(), "12.0");
    // Opening the editor is no gesture: a host that records automation must not see a start or an
    // end.
    EXPECT_TRUE (events.events.empty());
    EXPECT_FALSE (dismissMenus());
    EXPECT_EQ (knob.getValue(), 0.6);
}

TEST_F (SliderMidiAwareGui, WheelMovesTheValueAndShowsTheLabelLeavingHidesIt)
{
    Panel panel;
    FilmStripKnob& knob = panel.knob;
    knob.attachValueLabel (&panel.label, decibels);
    knob.setValue (0.5, juce::sendNotificationSync);
    SliderEvents events (knob);
    DesktopHost host (panel);
    const juce::Point<int> centre = panel.knobCentre();

    ASSERT_TRUE (moveTo (host.getWindowId(), centre.x, centre.y));
    GuiTest::pump (50);
    // Guards the check after the wheel: hovering over the knob alone must not show the label.
    ASSERT_FALSE (panel.label.isVisible());
    // X11 reports the wheel as buttons, and button 4 is one step up.
    ASSERT_TRUE (xdotool ("click 4"));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return knob.getValue() > 0.5; }));
    EXPECT_TRUE (panel.label.isVisible());
    EXPECT_EQ (panel.label.getText(), juce::String (20.0 * knob.getValue(), 1) + " dB");
    // One gesture per wheel step, the value inside it.
    EXPECT_EQ (events.events, (std::vector<std::string>{ "start", "value", "end" }));

    // The point (230, 90) lies well off the knob, so the knob sees the pointer leave.
    ASSERT_TRUE (moveTo (host.getWindowId(), panel.getWidth() - 10, panel.getHeight() - 10));
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return !panel.label.isVisible(); }));
}

using FilmStripKnobGui = GuiTest;

TEST_F (FilmStripKnobGui, ShowsTheFrameOfItsValue)
{
    struct Case
    {
        double value;
        bool reversed;
        int frame;
    };
    // The frame is the whole part of value x 111, held at 110: 0.5 gives 55, 0.999 gives 110 and
    // 0.009 gives 0.999 and so 0, while 0.01 gives 1.11 and so 1. The value 1.0 would give 111,
    // one past the end. Reversed counts from the other end.
    const Case cases[] = { { 0.0, false, 0 },     { 0.5, false, 55 },  { 1.0, false, 110 },
                           { 0.0, true, 110 },    { 0.5, true, 55 },   { 1.0, true, 0 },
                           { 0.999, false, 110 }, { 0.009, false, 0 }, { 0.01, false, 1 } };
    const juce::Image strip = makeStrip (20, 16, 111);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "value " << c.value << (c.reversed ? " reversed" : ""));
        FilmStripKnob knob (strip, 111, c.reversed, "knob", false);
        knob.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (knob.getShownFrame(), c.frame);
        const juce::Image picture = tessivar::test::snapshot (knob);
        EXPECT_EQ (tessivar::test::colourAt (picture, 10, 8), frameColour (c.frame));
        // The area is in strip pixels: frame 55 starts at row 55 x 16 = 880.
        EXPECT_EQ (knob.getFrameArea(), juce::Rectangle<int> (0, c.frame * 16, 20, 16));
    }

    // Rows left over at the bottom are never shown; the picture follows the component's size.
    FilmStripKnob knob (makeStrip (10, 35, 1), 3, false, "uneven", false);
    EXPECT_EQ (knob.getFrameHeight(), 11);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 10, 11));
    knob.setValue (1.0, juce::sendNotificationSync);
    knob.setSize (30, 50);
    const juce::Image stretched = tessivar::test::snapshot (knob, "stretched");
    // The last frame starts at row 22. Enlarging the component to 30 x 50 stretches the picture
    // but does not move or resize this area.
    EXPECT_EQ (knob.getFrameArea(), juce::Rectangle<int> (0, 22, 10, 11));
    // Inside a margin of one pixel (where the resampling meets the frame's edge) exactly the frame's colour.
    EXPECT_EQ (tessivar::test::countPixels (stretched, frameColour (0), { 1, 1, 28, 48 }), 28 * 48);
}

TEST_F (FilmStripKnobGui, TakesClicksOnlyOnItsPicture)
{
    const juce::Image strip = makeStrip (frameSize, frameSize, 3, true);
    FilmStripKnob circular (strip, 3, false, "circular", false);
    FilmStripKnob rectangular (strip, 3, false, "rectangular", true);
    // 0.9 x 3 = 2.7, so the last frame is on show and the hit test has to look there and not at
    // the top of the strip.
    circular.setValue (0.9, juce::sendNotificationSync);
    for (int size : { frameSize, 2 * frameSize, frameSize / 2 })
    {
        SCOPED_TRACE (size);
        circular.setSize (size, size);
        int mismatches = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // Goes back from component to frame pixels and cuts off the fraction: at size 120
                // the factor is 0.5 and x = 119 becomes 59, at size 30 it is 2 and x = 29 becomes
                // 58.
                const int px = static_cast<int> (static_cast<float> (x) * (static_cast<float> (frameSize) / size));
                const int py = static_cast<int> (static_cast<float> (y) * (static_cast<float> (frameSize) / size));
                if (circular.hitTest (x, y) != discCovers (frameSize, frameSize, px, py))
                    ++mismatches;
            }
        EXPECT_EQ (mismatches, 0);
    }
    EXPECT_TRUE (rectangular.hitTest (0, 0));

    // A side of zero leaves nothing to scale by; either one alone must already give a miss.
    circular.setSize (0, 40);
    EXPECT_FALSE (circular.hitTest (0, 0));
    circular.setSize (40, 0);
    EXPECT_FALSE (circular.hitTest (0, 0));

    FilmStripKnob invalid (juce::Image(), 3, false, "invalid", false);
    invalid.setSize (40, 40);
    EXPECT_FALSE (invalid.hitTest (20, 20));
    // All 1600 pixels remain transparent, so the invalid picture draws nothing.
    EXPECT_TRUE (tessivar::test::countPixels (tessivar::test::snapshot (invalid), juce::Colours::transparentBlack,
                                              { 0, 0, 40, 40 }) == 40 * 40);
    FilmStripKnob invalidRectangular (juce::Image(), 3, false, "invalid", true);
    invalidRectangular.setSize (40, 40);
    // A rectangular knob answers without looking at the picture, so an invalid one still takes
    // clicks.
    EXPECT_TRUE (invalidRectangular.hitTest (20, 20));
}

TEST_F (FilmStripKnobGui, AClickOnATransparentCornerFallsThrough)
{
    for (bool rectangular : { false, true })
    {
        SCOPED_TRACE (rectangular ? "rectangular" : "circular");
        Panel panel (111, rectangular);
        SliderEvents events (panel.knob);
        DesktopHost host (panel);
        // Pixel (2, 2) of the frame lies outside the disc but inside the knob's bounds; in the
        // panel this is the point (22, 22).
        const juce::Point<int> corner = panel.knob.getPosition() + juce::Point<int> (2, 2);
        ASSERT_TRUE (clickAt (host.getWindowId(), corner.x, corner.y));
        // Waits for whichever of the two reacts, so a click that went to the wrong one fails in
        // the checks below rather than by running out of time.
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.backgroundDownAt.has_value() || !events.events.empty(); }));
        // Leaves time for the other receiver to react too, since the checks below also require
        // that it did not.
        GuiTest::pump (30);
        if (rectangular)
        {
            EXPECT_FALSE (panel.backgroundDownAt.has_value());
            EXPECT_EQ (events.count ("start"), 1);
        }
        else
        {
            EXPECT_EQ (panel.backgroundDownAt, corner);
            EXPECT_TRUE (events.events.empty());
        }
    }
}

using FilmStripMultiStateButtonGui = GuiTest;

// Hands the press and the release straight to the handlers, so no window is needed and the click
// has no position to get wrong.
void clickButton (FilmStripMultiStateButton& button, int mods = leftButton)
{
    button.mouseDown (mouseEvent (button, mods));
    button.mouseUp (mouseEvent (button, mods));
}

TEST_F (FilmStripMultiStateButtonGui, StepsThroughItsStatesInsideOneGesture)
{
    FilmStripMultiStateButton button (makeStrip (20, 20, 3), 3, false, "switch", false);
    EXPECT_EQ (button.getShownFrame(), 0);

    SliderEvents events (button);
    clickButton (button);
    // With 3 states each click goes to the middle of the next third: from state 0 to (1 + 0.5) / 3
    // = 0.5.
    EXPECT_EQ (static_cast<float> (button.getValue()), 0.5f);
    EXPECT_EQ (events.events, (std::vector<std::string>{ "start", "value", "end" }));

    // The middles are 1/6, 3/6 and 5/6, and the last state wraps round to the first. The
    // comparison is exact, so 0.8333334f, one float step above the one nearest to 5/6, also pins
    // down how the calculation rounds.
    const float cycle[] = { 0.8333334f, 0.16666667f, 0.5f, 0.8333334f };
    for (float expected : cycle)
    {
        clickButton (button);
        EXPECT_EQ (static_cast<float> (button.getValue()), expected);
    }
    EXPECT_EQ (tessivar::test::colourAt (tessivar::test::snapshot (button), 10, 10), frameColour (2));

    struct Case
    {
        double from;
        float to;
    };
    // The current state is the whole part of value x 3, held at 2. 0.3333 gives 0.9999, still
    // state 0, so it steps to 0.5; 0.34 gives 1.02, state 1, so it steps to 5/6; 1.0 counts as
    // state 2 and wraps to 1/6.
    for (const Case& c :
         { Case{ 0.0, 0.5f }, Case{ 0.3333, 0.5f }, Case{ 0.34, 0.8333334f }, Case{ 1.0, 0.16666667f } })
    {
        SCOPED_TRACE (c.from);
        button.setValue (c.from, juce::sendNotificationSync);
        clickButton (button);
        EXPECT_EQ (static_cast<float> (button.getValue()), c.to);
    }

    // Dragging and double-clicks leave it alone.
    button.setValue (0.5, juce::sendNotificationSync);
    // 200 pixels up would be most of the range for an ordinary slider at 250 pixels.
    button.mouseDrag (mouseEvent (button, leftButton, 1, { 10.0f, -200.0f }));
    button.mouseDoubleClick (mouseEvent (button, leftButton, 2));
    EXPECT_EQ (button.getValue(), 0.5);
}

TEST_F (FilmStripMultiStateButtonGui, DisabledIgnoresClicksAndTheMenu)
{
    FilmStripMultiStateButton button (makeStrip (20, 20, 3), 3, false, "switch", false);
    button.addConfigurationMenuItem ("Item", [] {});
    button.setValue (0.5, juce::sendNotificationSync);
    SliderEvents events (button);

    button.setEnabled (false);
    // The events reach the handlers directly, so it is the button's own handling of the disabled
    // state that is tested here.
    clickButton (button);
    clickButton (button, rightButton);
    // A menu would open through the message loop, so the pump gives a wrongly opened one the
    // chance to appear before the check.
    GuiTest::pump (20);
    EXPECT_FALSE (dismissMenus());
    EXPECT_EQ (button.getValue(), 0.5);
    EXPECT_TRUE (events.events.empty());

    // Enabled, the right click opens the menu and does not step.
    button.setEnabled (true);
    clickButton (button, rightButton);
    // dismissMenus gives true once there was a menu to close, so this both waits for the menu and
    // clears it away.
    EXPECT_TRUE (GuiTest::pumpUntil ([] { return dismissMenus(); }));
    EXPECT_EQ (button.getValue(), 0.5);
}

/** The label keeps a pointer to its knob and never unregisters: owners destroy the two together. */
TEST_F (SliderMidiAwareGui, KnobAndLabelAreDestroyedTogether)
{
    // On the heap, so that the destruction happens at a chosen line inside the test.
    auto panel = std::make_unique<Panel>();
    panel->knob.attachValueLabel (&panel->label, decibels);
    panel->knob.setValue (0.7, juce::sendNotificationSync);
    EXPECT_EQ (panel->label.getText(), "14.0 dB");
    // Runs both destructors while the label is still registered with the knob and has just been
    // notified. Nothing is checked afterwards; the test has to get through this line.
    panel.reset();
}

} // namespace FilmStripKnobTestFile
