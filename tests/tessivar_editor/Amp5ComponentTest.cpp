// The Amp 5 panel on the shared processor with the checker skins: its input pair and overlays, its switches and
// power controls through the real pointer, its polling, learn data and titles, and its layout at two widths.
#include "PanelTestSupport.h"

#include "graphics/amps/Amp5Component.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace Amp5ComponentTestFile
{
using P = TessivarAudioProcessor::Parameter;
using tessivar::test::GuiTest;
namespace input = tessivar::test::input;
using tessivar::test::checkerColour;
using tessivar::test::colourAt;

/** The kit's recorder, asked by kind: 'v' value changes, 'b' gesture starts, 'e' gesture ends. */
struct Amp5Events : panel_test::ParameterRecorder
{
    using ParameterRecorder::ParameterRecorder;
    // Keeps the order of arrival and any duplicates, so comparing the result with a one-element
    // vector proves both which parameter was hit and that it was hit exactly once. Any other
    // letter matches no branch and gives an empty vector.
    std::vector<int> indices (char kind) const
    {
        // A fresh vector is filled on each call, so a polling lambda always sees the events
        // recorded so far.
        std::vector<int> found;
        for (const auto& e : events)
            if ((kind == 'v' && e.kind == Kind::value) || (kind == 'b' && e.kind == Kind::begin) ||
                (kind == 'e' && e.kind == Kind::end))
                found.push_back (e.index);
        return found;
    }
};

/** Where a child is drawn in its parent, its transform applied. */
juce::Rectangle<int> drawnBounds (juce::Component& child)
{
    // getBounds() would leave out the component's transform, so the local bounds are mapped
    // through getLocalArea() instead. The child must already have a parent, because the pointer is
    // used unchecked.
    return child.getParentComponent()->getLocalArea (&child, child.getLocalBounds());
}

// Pointer helpers here work in window coordinates through the handle that build() stores, so a
// test must build a shown panel before it clicks. Tests that only poll or take snapshots can build
// with show set to false.
struct Amp5Test : panel_test::PanelTest
{
    /** The panel of the amp A view (first = 91) or the amp B view (178) at a width, shown on the display; the host's
        timer stopped, so that only the test idles the panel. */
    Amp5Component& build (int first, int width = 1600, bool show = true)
    {
        // Only 91 is taken as the first amp; any other value selects the second. The argument is
        // also the base from which the tests count parameter indices, so pass 91 or 178 only.
        auto& host = hostAmpPanel<Amp5Component> (5, first == 91 ? 0 : 1, width, show);
        host.stop();
        // A hidden panel leaves the handle as it was, so after such a build the pointer helpers
        // would still aim at the window of an earlier one.
        if (show)
            window = host.getWindowId();
        return host.get<Amp5Component>();
    }

    // Returns the normalised value, 0 to 1, which the tests compare for exact float equality where
    // the written value is known.
    float value (int index) { return processor.getParameters()[index]->getValue(); }

    /** A left click at a point of the panel, the pointer parked elsewhere first (xdotool waits when the pointer is
        already where it is sent). */
    void clickAt (int x, int y)
    {
        // ASSERT_TRUE inside a void helper leaves only that helper. A failure in here is recorded,
        // but the calling test runs on and normally stops at its next asserted wait.
        park (x, y);
        ASSERT_TRUE (input::click (window, x, y));
    }

    void pressAt (int x, int y)
    {
        // Leaves the mouse button held down, so the caller has to call input::release()
        // afterwards.
        park (x, y);
        ASSERT_TRUE (input::press (window, x, y));
    }

    void park (int x, int y)
    {
        // Where the pointer really is (other suites of the process move it too); the window lies at the origin.
        const juce::Point<int> now = juce::Desktop::getMousePosition();
        // At most two of the three spots can be ruled out, one by the current position and one by
        // the target, so a usable spot always remains. With the pointer at (8, 8) and a target of
        // (451, 330), the first is skipped and the pointer goes to (30, 8).
        for (const juce::Point<int> spot :
             { juce::Point<int> (8, 8), juce::Point<int> (30, 8), juce::Point<int> (52, 8) })
            if (spot != now && spot != juce::Point<int> (x, y))
            {
                ASSERT_TRUE (input::move (window, spot.x, spot.y));
                return;
            }
    }

    /** A few message-loop turns in which nothing is expected to happen. */
    static void settle() { pump (150); }

    // Stays 0 until the first shown build.
    unsigned long window = 0;
};

TEST_F (Amp5Test, InputButtonsSwitchTheModeAtOnceAndTheActiveOneIsDisabled)
{
    // Set before the panel is built, because the checks right after build() run without the test
    // idling the panel itself.
    set (92, 0.0f);
    auto& p = build (91);
    EXPECT_TRUE (p.normalInputIndicator.isVisible());
    EXPECT_FALSE (p.brightInputIndicator.isVisible());
    EXPECT_FALSE (p.normalInputButton.isEnabled());
    EXPECT_TRUE (p.brightInputButton.isEnabled());
    const juce::Colour magenta (255, 0, 255);
    // The two overlay images carry their magenta blocks at different heights: this point belongs
    // to the normal one, and (110, 110), tested after the click, to the bright one.
    EXPECT_EQ (colourAt (tessivar::test::snapshot (p, "normal"), 110, 160), magenta);

    {
        // The inner scope ends this recorder before the next one is made, so the events of the
        // click back to normal are counted from nothing.
        Amp5Events events (processor);
        clickAt (451, 330);
        ASSERT_TRUE (pumpUntil ([&] { return value (92) == 1.0f; }, 3000));
        // No tick has run: the click itself switched the overlays and the buttons.
        EXPECT_TRUE (p.brightInputIndicator.isVisible());
        EXPECT_FALSE (p.normalInputIndicator.isVisible());
        EXPECT_FALSE (p.brightInputButton.isEnabled());
        EXPECT_TRUE (p.normalInputButton.isEnabled());
        // The pixels are checked as well as the visibility flags, to prove that the bright block
        // is drawn and the normal one is gone.
        const juce::Image picture = tessivar::test::snapshot (p, "bright");
        EXPECT_EQ (colourAt (picture, 110, 110), magenta);
        EXPECT_NE (colourAt (picture, 110, 160), magenta);
        // The exact count matters: one click must give one begin, one value and one end in that
        // order, so that a host records a single complete gesture.
        ASSERT_EQ (events.events.size(), 3u);
        EXPECT_EQ (events.events[0].kind, Amp5Events::Kind::begin);
        EXPECT_EQ (events.events[1].kind, Amp5Events::Kind::value);
        EXPECT_EQ (events.events[1].value, 1.0f);
        EXPECT_EQ (events.events[2].kind, Amp5Events::Kind::end);
        for (const auto& e : events.events)
            EXPECT_EQ (e.index, 92);

        // The active input's button is disabled: a second click there does nothing.
        events.events.clear();
        clickAt (451, 330);
        // There is no condition to wait for when nothing should happen, so a fixed wait gives a
        // stray event time to arrive before the list is checked.
        settle();
        EXPECT_TRUE (events.events.empty());
    }

    // The way back is tested too, since a button that was disabled at the start must have become
    // clickable through the first click.
    Amp5Events events (processor);
    clickAt (451, 377);
    ASSERT_TRUE (pumpUntil ([&] { return value (92) == 0.0f; }, 3000));
    EXPECT_TRUE (p.normalInputIndicator.isVisible());
    EXPECT_FALSE (p.brightInputIndicator.isVisible());
    EXPECT_FALSE (p.normalInputButton.isEnabled());
    EXPECT_TRUE (p.brightInputButton.isEnabled());
    EXPECT_EQ (events.indices ('b'), std::vector<int> ({ 92 }));
    EXPECT_EQ (events.indices ('e'), std::vector<int> ({ 92 }));
}

TEST_F (Amp5Test, PollingShowsTheProcessorWithoutWritingBack)
{
    // No pointer is used in this test, so the panel need not be on the display.
    auto& p = build (91, 1600, false);
    // The rows straddle the switching point: 0.5 already counts as bright input and as ultra high
    // on, while 0.4999 counts as normal and off.
    const struct
    {
        float inputMode, ultraHigh, ultraLow, volume;
        bool bright, ultraHighOn;
    } rows[] = {
        { 0.5f, 0.5f, 1.0f, 0.25f, true, true },
        { 0.4999f, 0.4999f, 0.0f, 1.0f, false, false },
        { 1.0f, 1.0f, 0.5f, 0.0f, true, true },
    };
    for (const auto& row : rows)
    {
        // All values are written before the recorder exists, so the test's own writes are not
        // taken for writes by the panel.
        set (92, row.inputMode);
        set (95, row.ultraHigh);
        set (94, row.ultraLow);
        set (93, row.volume);
        Amp5Events events (processor);
        p.idle (true);
        EXPECT_EQ (p.brightInputIndicator.isVisible(), row.bright) << row.inputMode;
        EXPECT_EQ (p.normalInputIndicator.isVisible(), !row.bright);
        EXPECT_EQ (p.normalInputButton.isEnabled(), row.bright);
        EXPECT_EQ (p.brightInputButton.isEnabled(), !row.bright);
        EXPECT_EQ (p.ultraHighSwitch.getToggleState(), row.ultraHighOn) << row.ultraHigh;
        EXPECT_EQ (p.ultraLowSwitch.getValue(), row.ultraLow);
        EXPECT_EQ (p.volumeKnob.getValue(), row.volume);
        // The frame is the value times three, cut to a whole number: 0.5 gives 1 and 0.0 gives 0.
        // A value of 1.0 would give 3, one past the last frame, so it is held at 2.
        EXPECT_EQ (p.ultraLowSwitch.getShownFrame(), row.ultraLow == 1.0f ? 2 : int (3 * row.ultraLow));
        // A poll that set the controls with notification would show up here as a change sent back
        // to the host.
        EXPECT_TRUE (events.events.empty());
        // Polling moves the knobs, but a moved value alone must not bring up the labels; that is
        // left to a knob being held.
        for (auto* label : { &p.volumeLabel, &p.bassLabel, &p.midrangeLabel, &p.trebleLabel, &p.masterVolumeLabel })
            EXPECT_FALSE (label->isVisible());
    }
}

TEST_F (Amp5Test, SwitchesStepThroughTheirStatesOneGestureEachClick)
{
    // The start values fix the first step of each switch: ultra low begins in state 0, midrange
    // mode in state 1 and ultra high off.
    set (94, 0.0f);
    set (98, 0.5f);
    set (95, 0.0f);
    auto& p = build (91);
    ASSERT_EQ (p.ultraLowSwitch.getValue(), 0.0);

    // Ultra low from 0.0: state 0 -> 1 -> 2 -> 0, written as (next + 0.5) / 3 in single precision.
    for (const float expected : { 0.5f, 0.8333334f, 0.16666667f })
    {
        // One recorder per click, so that the single-entry comparisons below count this click
        // alone.
        Amp5Events events (processor);
        // Remembered because the wait needs proof of a change. From 0.0 the next state is 1,
        // written as 1.5 / 3 = 0.5; then 2.5 / 3 = 0.8333334; then back to 0.5 / 3 = 0.16666667.
        const float before = value (94);
        clickAt (897, 243);
        ASSERT_TRUE (pumpUntil ([&] { return value (94) != before && !events.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (94), expected);
        EXPECT_EQ (events.indices ('b'), std::vector<int> ({ 94 }));
        EXPECT_EQ (events.indices ('e'), std::vector<int> ({ 94 }));
        EXPECT_EQ (events.indices ('v'), std::vector<int> ({ 94 }));
        // Runs a poll between clicks, so each step also starts from a switch that has been
        // refreshed from the processor.
        p.idle (true);
    }

    // A value of exactly 1.0 is the last state: the next is the first.
    set (94, 1.0f);
    // The value was changed behind the panel's back, so the switch has to be polled before the
    // click for its next step to start from 1.0.
    p.idle (true);
    {
        Amp5Events events (processor);
        clickAt (897, 243);
        ASSERT_TRUE (pumpUntil ([&] { return !events.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (94), 0.16666667f);
    }

    {
        Amp5Events events (processor);
        clickAt (800, 243);
        // Midrange mode starts at 0.5, which is state 1, so a single click leads to state 2 and
        // 2.5 / 3.
        ASSERT_TRUE (pumpUntil ([&] { return value (98) != 0.5f && !events.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (98), 0.8333334f);
        EXPECT_EQ (events.indices ('v'), std::vector<int> ({ 98 }));
    }

    // Ultra high writes its new toggle state through its binding.
    for (const float expected : { 1.0f, 0.0f })
    {
        Amp5Events events (processor);
        clickAt (703, 243);
        // The wait is for the end of the gesture and not for the value, so that the whole gesture
        // has been recorded when the lists are compared.
        ASSERT_TRUE (pumpUntil ([&] { return !events.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (95), expected);
        EXPECT_EQ (events.indices ('v'), std::vector<int> ({ 95 }));
        EXPECT_EQ (events.indices ('b'), std::vector<int> ({ 95 }));
        p.idle (true);
    }
}

TEST_F (Amp5Test, PowerControlsResetTheFiveKnobsToTheirDefaultsWithoutGestures)
{
    // A precondition of the loop below: the knobs are set to 0.9, so a reset to 0.5 is a real
    // change for each of them and must be reported.
    for (const int index : { 93, 96, 97, 99, 100 })
        ASSERT_EQ (processor.getParameters()[index]->getDefaultValue(), 0.5f) << index;

    // The first point is the power switch and the second the power LED; both must reset. Amp B is
    // covered through its switch.
    for (const auto& [first, at] :
         { std::pair<int, juce::Point<int>> (91, { 1094, 338 }), std::pair<int, juce::Point<int>> (91, { 1134, 353 }),
           std::pair<int, juce::Point<int>> (178, { 1094, 338 }) })
    {
        SCOPED_TRACE (first);
        // The offset is 0 for amp A and 87 for amp B, so volume at 93 becomes 180 and the five
        // expected indices become 180, 183, 184, 186 and 187.
        const int offset = first - 91;
        // Writes 92 to 100 for amp A, which covers the four controls that must survive as well as
        // the five knobs. It comes before the recorder is made, so none of it is counted.
        for (const int local : { 1, 2, 3, 4, 5, 6, 7, 8, 9 })
            set (91 + offset + local, 0.9f);
        build (first);
        // Read back from the processor, so the later comparison holds even if a parameter stores
        // something slightly different from 0.9.
        const float untouched[] = { value (92 + offset), value (94 + offset), value (95 + offset),
                                    value (98 + offset) };
        Amp5Events events (processor);
        clickAt (at.x, at.y);
        ASSERT_TRUE (pumpUntil ([&] { return events.events.size() >= 5; }, 3000));
        // Five events satisfy the wait, but a sixth write or a gesture could still follow; the
        // extra turns let it arrive before the exact comparison.
        settle();
        const std::vector<int> expected{ 93 + offset, 96 + offset, 97 + offset, 99 + offset, 100 + offset };
        // The comparison also fixes the order of the writes, which runs upwards by index.
        EXPECT_EQ (events.indices ('v'), expected);
        EXPECT_TRUE (events.indices ('b').empty());
        EXPECT_TRUE (events.indices ('e').empty());
        for (const auto& e : events.events)
            EXPECT_EQ (e.value, processor.getParameters()[e.index]->getDefaultValue());
        EXPECT_EQ (value (92 + offset), untouched[0]);
        EXPECT_EQ (value (94 + offset), untouched[1]);
        EXPECT_EQ (value (95 + offset), untouched[2]);
        EXPECT_EQ (value (98 + offset), untouched[3]);
    }
}

TEST_F (Amp5Test, AmpBWritesOnlyItsOwnParametersAndNeitherTouchesStatusOrTubeType)
{
    for (const int first : { 91, 178 })
    {
        SCOPED_TRACE (first);
        // The input mode has to be normal here, or the bright input button would be disabled and
        // the first click would do nothing.
        set (first + 1, 0.0f);
        set (first + 3, 0.0f);
        auto& p = build (first);
        Amp5Events events (processor);
        clickAt (451, 330);  // bright input
        clickAt (897, 243);  // ultra low
        clickAt (703, 243);  // ultra high
        clickAt (800, 243);  // midrange mode
        clickAt (1094, 338); // power
        // Four controls write once each within a gesture, and the power switch adds five values
        // without gestures. That makes four ends and nine values, and the wait must reach both
        // before the indices are checked.
        ASSERT_TRUE (
            pumpUntil ([&] { return events.indices ('e').size() >= 4 && events.indices ('v').size() >= 9; }, 5000));
        p.idle (true);
        // Calls the handler directly instead of clicking, so the LED's path has run by the time
        // the loop reads the events.
        p.buttonClicked (&p.powerLed);
        for (const auto& e : events.events)
        {
            // Both bounds are exclusive: amp A may touch only 92 to 100 and amp B only 179 to 187.
            // The parameter at the base index and the one ten above it must stay untouched.
            EXPECT_GT (e.index, first + 0);
            EXPECT_LT (e.index, first + 10);
        }
    }
}

TEST_F (Amp5Test, LearnDataTitlesAndTheValueLabelWhileDragging)
{
    for (const int first : { 91, 178 })
    {
        auto& p = build (first, 1600, first == 91);
        const char letter = first == 91 ? 'A' : 'B';
        // Each control is listed twice because the learn data and the title are reached through
        // two different base classes, and each pointer converts to its own.
        const struct
        {
            MidiConfigurableControl* control;
            juce::Component* component;
            int local;
            const char* title;
        } learnable[] = {
            { &p.volumeKnob, &p.volumeKnob, 2, "Volume" },
            { &p.bassKnob, &p.bassKnob, 5, "Bass" },
            { &p.midrangeKnob, &p.midrangeKnob, 6, "Midrange" },
            { &p.trebleKnob, &p.trebleKnob, 8, "Treble" },
            { &p.masterVolumeKnob, &p.masterVolumeKnob, 9, "Master V" },
            { &p.ultraLowSwitch, &p.ultraLowSwitch, 3, "Ultra Low" },
            { &p.ultraHighSwitch, &p.ultraHighSwitch, 4, "Ultra High" },
            { &p.midrangeModeSwitch, &p.midrangeModeSwitch, 7, "Midrange Mode" },
        };
        for (const auto& c : learnable)
        {
            const auto& data = c.control->getMidiLearnData();
            // The target follows the amp: volume is 91 + 2 = 93 in amp A and 178 + 2 = 180 in amp
            // B.
            EXPECT_EQ (data.target, first + c.local) << c.title;
            EXPECT_EQ (data.min, 0.0f);
            EXPECT_EQ (data.max, 1.0f);
            EXPECT_TRUE (data.data.isNull());
            EXPECT_FALSE (data.tap);
            EXPECT_EQ (c.component->getTitle(), juce::String ("Amp 5") + letter + " " + c.title);
        }
        // A target of -1 means that the power controls are bound to no parameter for MIDI learn.
        for (auto* control : { &p.powerSwitch, &p.powerLed })
            EXPECT_EQ (control->getMidiLearnData().target, -1);
        EXPECT_EQ (p.brightInputButton.getTitle(), "Bright Input");
        EXPECT_EQ (p.normalInputButton.getTitle(), "Normal Input");
        // Zero alpha hides the buttons without making them invisible to the mouse. Calling
        // setVisible (false) instead would stop the clicks that the other tests make on them.
        EXPECT_EQ (p.brightInputButton.getAlpha(), 0.0f);
        EXPECT_EQ (p.normalInputButton.getAlpha(), 0.0f);
    }

    // Amp A's volume knob at 0.5: its label shows "5.0" while the knob is held, and hides on release.
    set (93, 0.5f);
    auto& p = build (91);
    // Brings the knob to the 0.5 just set, on which the label text depends.
    p.idle (true);
    Amp5Events events (processor);
    pressAt (604, 347);
    ASSERT_TRUE (pumpUntil ([&] { return p.volumeLabel.isVisible(); }, 3000));
    EXPECT_EQ (p.volumeLabel.getText(), "5.0");
    // The label is centred exactly under its knob, 60 pixels below the knob's centre at 347.
    EXPECT_EQ (p.volumeLabel.getBounds().getCentre().getDistanceFrom ({ 604, 407 }), 0);
    // Must follow the press, or the button would remain held for whatever uses the pointer next.
    ASSERT_TRUE (input::release());
    ASSERT_TRUE (pumpUntil ([&] { return !p.volumeLabel.isVisible(); }, 3000));
    // Press and release without movement must not nudge the parameter, not even by a rounding of
    // the shown text.
    EXPECT_EQ (value (93), 0.5f);
}

TEST_F (Amp5Test, LayoutWithTheCheckerSkinsAtTwoWidths)
{
    for (const int width : { 1600, 800 })
    {
        SCOPED_TRACE (width);
        auto& p = build (91, width, false);
        // All positions below are given for a panel 1600 wide and multiplied by this factor, which
        // is 1 or 0.5.
        const double r = width / 1600.0;
        // Frame colours at the default values: knobs at 0.5 (frame 55), ultra low 0.0 (frame 0), midrange mode 0.5
        // (frame 1), ultra high off (upper, magenta), the power controls at rest (lower, cyan).
        for (const int index : { 93, 96, 97, 99, 100 })
            set (index, 0.5f);
        set (94, 0.0f);
        set (98, 0.5f);
        set (95, 0.0f);
        set (92, 0.0f);
        // The values were set after the build, so a poll is needed before the snapshot shows them.
        p.idle (true);
        const juce::Image picture = tessivar::test::snapshot (p, "width-" + std::to_string (width));
        const struct
        {
            juce::Component* control;
            juce::Point<int> centre;
            int frameSize;
            juce::Colour colour;
        } controls[] = {
            { &p.volumeKnob, { 604, 347 }, 160, checkerColour ("Amp 5", "KnobAmp5Volume.png", 55) },
            { &p.trebleKnob, { 702, 347 }, 160, checkerColour ("Amp 5", "KnobAmp5Treble.png", 55) },
            { &p.midrangeKnob, { 800, 347 }, 160, checkerColour ("Amp 5", "KnobAmp5Midrange.png", 55) },
            { &p.bassKnob, { 898, 347 }, 160, checkerColour ("Amp 5", "KnobAmp5Bass.png", 55) },
            { &p.masterVolumeKnob, { 996, 347 }, 160, checkerColour ("Amp 5", "KnobAmp5MasterV.png", 55) },
            { &p.powerSwitch, { 1094, 338 }, 64, checkerColour ("Amp 5", "ButtonAmp5PowerSwitch.png", 1) },
            { &p.powerLed, { 1134, 353 }, 64, checkerColour ("Amp 5", "ButtonAmp5PowerLED.png", 1) },
            { &p.ultraHighSwitch, { 703, 243 }, 128, checkerColour ("Amp 5", "ButtonAmp5UltraHigh.png", 0) },
            { &p.midrangeModeSwitch, { 800, 243 }, 128, checkerColour ("Amp 5", "ButtonAmp5123.png", 1) },
            { &p.ultraLowSwitch, { 897, 243 }, 128, checkerColour ("Amp 5", "ButtonAmp5UltraLow.png", 0) },
        };
        for (const auto& c : controls)
        {
            // The controls are drawn through a transform, so their own bounds would not give the
            // size on the panel.
            const juce::Rectangle<int> drawn = drawnBounds (*c.control);
            const juce::Point<int> centre (juce::roundToInt (c.centre.x * r), juce::roundToInt (c.centre.y * r));
            EXPECT_LE (std::abs (drawn.getCentreX() - centre.x), 2) << c.control->getTitle();
            EXPECT_LE (std::abs (drawn.getCentreY() - centre.y), 2) << c.control->getTitle();
            // The strip frames are drawn at 0.55 of their size: a 160 pixel knob frame covers 88
            // pixels at full width and 44 at 800.
            const double size = c.frameSize * r * 0.55;
            EXPECT_NEAR (drawn.getWidth(), size, 2.0) << c.control->getTitle();
            EXPECT_NEAR (drawn.getHeight(), size, 2.0) << c.control->getTitle();
            // The pixel at the centre shows the expected frame.
            EXPECT_TRUE (tessivar::test::coloursMatch (colourAt (picture, centre.x, centre.y), c.colour))
                << c.control->getTitle();
        }
        for (auto* button : { &p.brightInputButton, &p.normalInputButton })
            EXPECT_EQ (button->getWidth(), juce::roundToInt (40 * r));
        EXPECT_EQ (p.brightInputButton.getBounds().getCentre(),
                   juce::Point<int> (juce::roundToInt (451 * r), juce::roundToInt (330 * r)));
        EXPECT_EQ (p.normalInputButton.getBounds().getCentre(),
                   juce::Point<int> (juce::roundToInt (451 * r), juce::roundToInt (377 * r)));

        const std::pair<KnobListeningValueLabel*, int> labels[] = { { &p.volumeLabel, 604 },
                                                                    { &p.trebleLabel, 702 },
                                                                    { &p.midrangeLabel, 800 },
                                                                    { &p.bassLabel, 898 },
                                                                    { &p.masterVolumeLabel, 996 } };
        for (const auto& [label, x] : labels)
        {
            // The labels keep their size at both widths so that the text stays readable; only
            // their position scales.
            EXPECT_EQ (label->getWidth(), 48);
            EXPECT_EQ (label->getHeight(), 20);
            EXPECT_LE (label->getBounds().getCentre().getDistanceFrom (
                           { juce::roundToInt (x * r), juce::roundToInt (407 * r) }),
                       1);
        }
        // The overlays span the whole panel, so a block in the overlay image lands at the same
        // scaled place as on the plate.
        for (auto* overlay : { &p.brightInputIndicator, &p.normalInputIndicator })
            EXPECT_EQ (overlay->getBounds(), p.getLocalBounds());
        // The normal overlay's block (100, 150) of the 1600 x 900 image, at the panel's scale; the plate elsewhere.
        EXPECT_EQ (colourAt (picture, juce::roundToInt (110 * r), juce::roundToInt (160 * r)),
                   juce::Colour (255, 0, 255));
        // This point lies below the overlay's block, so the plate must show through the rest of
        // the overlay.
        EXPECT_EQ (colourAt (picture, juce::roundToInt (110 * r), juce::roundToInt (300 * r)),
                   checkerColour ("Amp 5", "AmpSkin5.png"));
    }
}

//======================================================================================================================
// Without skins and banks (the no-skins child): registered defaults, every archive missing.

TEST (NoSkinsChild, PanelAmp5WithoutSkinsOrBanks)
{
    // The case depends on how the child process was started, so a run in the parent process is
    // skipped, not failed.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::noSkinsChild().fresh();
    Amp5Events events (p);
    // The panel is used without a window here, so the clicks below go through triggerClick() and
    // not through the pointer.
    Amp5Component panel (p, panel_test::ampBinder (5, 0), "Amp5");
    panel.setVisible (true);

    // Film-strip controls of no image are 0 x 0; the overlays draw nothing; the invisible input buttons still sit
    // over the jacks.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &panel.volumeKnob, &panel.bassKnob, &panel.midrangeKnob, &panel.trebleKnob, &panel.masterVolumeKnob,
             &panel.ultraLowSwitch, &panel.ultraHighSwitch, &panel.midrangeModeSwitch, &panel.powerSwitch,
             &panel.powerLed })
        EXPECT_EQ (c->getWidth() + c->getHeight(), 0);
    // A 40 x 40 square centred on (451, 330), so its corner lies 20 pixels up and left. Unlike the
    // film strips, the button's size does not come from an image.
    EXPECT_EQ (panel.brightInputButton.getBounds(), juce::Rectangle<int> (431, 310, 40, 40));
    panel.idle (true);
    const juce::Image image = tessivar::test::snapshot (panel);
    // Each pixel must still be transparent, which proves that neither the plate, the overlays nor
    // the labels draw a substitute.
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::transparentBlack, image.getBounds()),
               image.getWidth() * image.getHeight());

    // Polling on the registered defaults.
    for (auto* knob :
         { &panel.volumeKnob, &panel.bassKnob, &panel.midrangeKnob, &panel.trebleKnob, &panel.masterVolumeKnob })
        EXPECT_EQ (knob->getValue(), 0.5);
    EXPECT_EQ (panel.ultraLowSwitch.getValue(), 0.0);
    EXPECT_EQ (panel.midrangeModeSwitch.getValue(), 0.5);
    EXPECT_FALSE (panel.ultraHighSwitch.getToggleState());
    EXPECT_TRUE (panel.normalInputIndicator.isVisible());

    // The power switch writes 0.5 to the five knobs, in order, without gestures.
    for (const int index : { P::amp5AGain, P::amp5ABass, P::amp5AMids, P::amp5ATreble, P::amp5AVolume })
        p.getParameters()[index]->setValueNotifyingHost (0.9f);
    // The recorder is already listening, so the five writes of 0.9 must be dropped before the
    // reset is counted.
    events.clear();
    // triggerClick() only posts a message; the handler runs once the message loop turns, hence the
    // wait that follows.
    panel.powerSwitch.triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return events.values().size() >= 5; }, 2000));
    EXPECT_EQ (events.valueIndices(),
               (std::vector<int>{ P::amp5AGain, P::amp5ABass, P::amp5AMids, P::amp5ATreble, P::amp5AVolume }));
    for (const auto& e : events.values())
        EXPECT_EQ (e.value, 0.5f);
    EXPECT_TRUE (events.gestures().empty());

    // The input buttons still switch the input mode.
    events.clear();
    panel.brightInputButton.triggerClick();
    // The begin and the end are counted separately, so two entries make one complete gesture.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return events.gestures().size() == 2; }, 2000));
    EXPECT_EQ (p.getParameters()[P::amp5AMode]->getValue(), 1.0f);
    EXPECT_TRUE (panel.brightInputIndicator.isVisible());
    // Without this, the two entries of the previous click would satisfy the next wait at once.
    events.clear();
    panel.normalInputButton.triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return events.gestures().size() == 2; }, 2000));
    EXPECT_EQ (p.getParameters()[P::amp5AMode]->getValue(), 0.0f);
}

//======================================================================================================================
// With the generated skins in the whole editor (the smoke child).

TEST (PanelsSmokeChild, Amp5InTheAmpAView)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::smokeChild().fresh();
    // The scale and the view are stored before the editor is created, so it opens on the amp A
    // view at a scale at which panel and image pixels agree.
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::GUIScalingFactor, Vantor::Variant (1.0));
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::ActiveView,
                               Vantor::Variant (Vantor::String ("AmpA")));
    // This model value makes the amp A view show the Amp 5 panel; the search below fails if
    // another panel comes up.
    p.getParameters()[P::ampAModel]->setValueNotifyingHost (0.75f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    // Declared after the editor, so it is destroyed first and never outlives the component it
    // refers to.
    tessivar::test::DesktopHost host (*editor, { 0, 0 });
    Amp5Component* panel = nullptr;
    ASSERT_TRUE (GuiTest::pumpUntil (
        [&]
        {
            // The view is brought up to date by idling, so the editor is idled on each pass of the
            // wait until the panel appears.
            dynamic_cast<Vantor::juce_ext::AudioApplicationEditor&> (*editor).idle (false);
            panel = nullptr;
            // A std::function is needed because the lambda calls itself by name. The search
            // requires isShowing(), since a panel may exist in the tree while it or one of its
            // parents is hidden.
            std::function<void (juce::Component&)> find = [&] (juce::Component& c)
            {
                for (auto* child : c.getChildren())
                {
                    if (auto* a = dynamic_cast<Amp5Component*> (child); a != nullptr && a->isShowing())
                        panel = a;
                    find (*child);
                }
            };
            find (*editor);
            return panel != nullptr;
        },
        3000))
        << "no Amp 5 panel shows in the amp A view";
    host.flush();
    const juce::Image image = tessivar::test::snapshot (*editor);
    ASSERT_TRUE (panel_test::keepPicture (image, panel_test::smokePicture ("amp5-a")));

    // The plate alone as the panel paints it, where the panel lies in the editor.
    const juce::Rectangle<int> area = editor->getLocalArea (panel, panel->getLocalBounds());
    // Starts out fully transparent, so an alpha of 255 further down can come only from what the
    // panel painted.
    juce::Image plate (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (plate);
        // paint() draws the panel without its children, which gives the bare plate to compare with
        // the full editor picture.
        panel->paint (g);
    }
    // The plate covers the amp view between the bands, and every control covers it at its centre.
    for (const juce::Point<int> at :
         { juce::Point<int> (120, 200), juce::Point<int> (800, 600), juce::Point<int> (1500, 700) })
    {
        EXPECT_EQ (tessivar::test::colourAt (plate, at.x, at.y).getAlpha(), 255) << at.toString();
        EXPECT_TRUE (
            tessivar::test::coloursMatch (tessivar::test::colourAt (image, area.getX() + at.x, area.getY() + at.y),
                                          tessivar::test::colourAt (plate, at.x, at.y), 3))
            << at.toString();
    }
    // The skin itself leaves the header and footer bands to the editor.
    const juce::Image skin = BinaryResources::getImage ("Amp 5", "AmpSkin5.png");
    ASSERT_TRUE (skin.isValid());
    // Maps rows of a 900-high layout to the image by a whole factor: for a skin 1800 high it is 2,
    // and row 40 is read at 80.
    const int sy = skin.getHeight() / 900;
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 40 * sy).getAlpha(), 0);
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 860 * sy).getAlpha(), 0);
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 100 * sy).getAlpha(), 255);
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 735 * sy).getAlpha(), 255);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &panel->volumeKnob, &panel->bassKnob, &panel->midrangeKnob, &panel->trebleKnob, &panel->masterVolumeKnob,
             &panel->ultraLowSwitch, &panel->ultraHighSwitch, &panel->midrangeModeSwitch, &panel->powerSwitch,
             &panel->powerLed })
    {
        // Taken through getLocalArea() so that the control's transform is included and the sample
        // falls on its drawn centre.
        const juce::Point<int> centre = panel->getLocalArea (c, c->getLocalBounds()).getCentre();
        // The test is for a difference: a control that failed to draw would leave the plate's own
        // colour at its centre. The tolerance of 6 keeps small blending differences from passing
        // as a drawn control.
        EXPECT_FALSE (tessivar::test::coloursMatch (
            tessivar::test::colourAt (image, area.getX() + centre.x, area.getY() + centre.y),
            tessivar::test::colourAt (plate, centre.x, centre.y), 6))
            << c->getTitle() << " at " << centre.toString();
    }
    // One input lamp lit: the normal input's (the default program's input mode is 0), red and bright; the bright
    // input's dark as the plate draws it.
    const bool bright = p.getParameters()[P::amp5AMode]->getValue() >= 0.5f;
    // The lamps sit 40 pixels to the right of the input buttons, on the same rows: 330 for bright
    // and 377 for normal. The row is chosen from the current mode, so the check follows the
    // parameter.
    const juce::Colour lit = tessivar::test::colourAt (image, area.getX() + 491, area.getY() + (bright ? 330 : 377));
    const juce::Colour dark = tessivar::test::colourAt (image, area.getX() + 491, area.getY() + (bright ? 377 : 330));
    EXPECT_GT (lit.getRed(), 200) << lit.toString();
    // The unlit lamp must equal the bare plate, which shows that only one overlay is drawn at a
    // time.
    EXPECT_TRUE (tessivar::test::coloursMatch (dark, tessivar::test::colourAt (plate, 491, bright ? 377 : 330), 3))
        << dark.toString();
}

} // namespace Amp5ComponentTestFile
