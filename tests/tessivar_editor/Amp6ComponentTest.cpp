// The Amp 6 panel on the shared processor with the checker skins: its lamps, bound switches, shape switch and power
// controls through the real pointer, what each tick shows, its wiring (learn data, listeners, labels, the knobs'
// double-click values) and its layout at two widths.
#include "PanelTestSupport.h"

#include "graphics/amps/Amp6Component.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace Amp6ComponentTestFile
{
using tessivar::test::GuiTest;
using P = TessivarAudioProcessor::Parameter;
namespace input = tessivar::test::input;
using tessivar::test::checkerColour;
using tessivar::test::colourAt;

/** The kit's recorder, asked by kind: 'v' value changes, 'b' gesture starts, 'e' gesture ends. */
struct Amp6Recorder : panel_test::ParameterRecorder
{
    using ParameterRecorder::ParameterRecorder;
    // Returns the parameter indices of one kind in order of arrival, repeats included. Comparing
    // the result with a one-element vector therefore checks two things at once: which parameter
    // was touched, and that it was touched exactly once.
    std::vector<int> indices (char kind) const
    {
        // A kind other than 'v', 'b' or 'e' matches nothing and gives an empty vector.
        std::vector<int> found;
        for (const auto& e : events)
            if ((kind == 'v' && e.kind == Kind::value) || (kind == 'b' && e.kind == Kind::begin) ||
                (kind == 'e' && e.kind == Kind::end))
                found.push_back (e.index);
        return found;
    }
};

/** The panel with a count of the clicks that reach buttonClicked. */
struct CountingAmp6 : Amp6Component
{
    using Amp6Component::Amp6Component;
    // Notes the button first and then forwards to the panel, so the panel's own reaction still
    // runs and the tests see its real parameter writes beside the click count.
    void buttonClicked (juce::Button* button) override
    {
        clicked.push_back (button);
        Amp6Component::buttonClicked (button);
    }
    // Buttons in the order their clicks arrived, held as plain pointers for identity checks. It
    // grows for the life of the panel, so a test clears it before the action it measures.
    std::vector<juce::Button*> clicked;
};

// The child's rectangle in its parent's coordinates with the child's transform applied. A control
// scaled by a transform keeps its unscaled size in getBounds(), so the layout checks need this
// mapping to measure what is drawn. The child must already have a parent.
juce::Rectangle<int> drawnBoundsOf (juce::Component& child)
{
    return child.getParentComponent()->getLocalArea (&child, child.getLocalBounds());
}

struct Amp6Test : panel_test::PanelTest
{
    /** The panel of the amp A view (first = 102) or the amp B view (189) at a width, shown on the display; the host's
        timer stopped, so that only the test idles the panel. */
    CountingAmp6& build (int first, int width = 1600, bool show = true)
    {
        // The old panel goes before the new one is made; assigning alone would build the second
        // while the first still lived on the same processor. References returned by an earlier
        // build are dead from here on.
        panelHost.reset();
        panelHost = std::make_unique<panel_test::PanelHost> (
            std::make_unique<CountingAmp6> (processor, panel_test::ampBinder (6, first == 102 ? 0 : 1), "Amp6"), width,
            show);
        panelHost->stop();
        // The pointer helpers send their input to this window, so a test that clicks or drags must
        // leave show at true. Tests that look at state or snapshots alone pass false.
        if (show)
            window = panelHost->getWindowId();
        return panelHost->get<CountingAmp6>();
    }

    // The normalised value, 0 to 1, read from the processor and not from the widget, so it proves
    // that a click got through to the parameter.
    float value (int index) { return processor.getParameters()[index]->getValue(); }

    // An ASSERT in this helper ends the helper and not the calling test, which then goes on to its
    // own wait and checks.
    void clickAt (int x, int y)
    {
        park (x, y);
        ASSERT_TRUE (input::click (window, x, y));
    }

    // Leaves the button held down. The caller must call input::release() before the next pointer
    // action.
    void pressAt (int x, int y)
    {
        park (x, y);
        ASSERT_TRUE (input::press (window, x, y));
    }

    /** The pointer somewhere else first: xdotool waits when it is already where it is sent. */
    void park (int x, int y)
    {
        // Where the pointer really is (other suites of the process move it too); the window lies at the origin.
        const juce::Point<int> now = juce::Desktop::getMousePosition();
        // Three spots are enough because at most two can be ruled out, the present position and
        // the target. With the pointer at (8, 8) and a target of (30, 8), the first two are
        // skipped and it goes to (52, 8).
        for (const juce::Point<int> spot :
             { juce::Point<int> (8, 8), juce::Point<int> (30, 8), juce::Point<int> (52, 8) })
            if (spot != now && spot != juce::Point<int> (x, y))
            {
                ASSERT_TRUE (input::move (window, spot.x, spot.y));
                return;
            }
    }

    // Pumps for a fixed while after the expected number of events has come in, so that a surplus
    // event or click would be recorded before an exact comparison is made.
    static void settle() { pump (150); }

    unsigned long window = 0;
};

// Each row sets the start value, ticks the panel so that it shows that value, clicks the lamp and
// compares the recorded gesture. Selecting lamps have the same expected value from both starts;
// flipping lamps end at 1 minus the start.
TEST_F (Amp6Test, LampsSelectOrFlipTheirParameterInOneGesture)
{
    auto& p = build (102);
    // Positions are panel pixels at width 1600, where one design unit is one pixel. Indices are
    // 102 plus the local number, so the channel, local 1, is 103 and the mid shift, local 18, is
    // 120.
    const struct
    {
        const char* lamp;
        juce::Point<int> at;
        int index;
        float before, expected;
    } clicks[] = {
        // The channel and vintage/modern lamps select, whatever they showed.
        { "channel 1", { 590, 530 }, 103, 0.0f, 0.0f },
        { "channel 1", { 590, 530 }, 103, 1.0f, 0.0f },
        { "channel 2", { 590, 618 }, 103, 0.0f, 1.0f },
        { "channel 2", { 590, 618 }, 103, 1.0f, 1.0f },
        { "vintage", { 1063, 592 }, 114, 1.0f, 0.0f },
        { "vintage", { 1063, 592 }, 114, 0.0f, 0.0f },
        { "modern", { 1063, 644 }, 114, 0.0f, 1.0f },
        // The OD, bright and mid shift lamps flip.
        { "OD", { 355, 530 }, 104, 1.0f, 0.0f },
        { "OD", { 355, 530 }, 104, 0.0f, 1.0f },
        { "bright", { 1063, 530 }, 108, 0.0f, 1.0f },
        { "bright", { 1063, 530 }, 108, 1.0f, 0.0f },
        { "mid shift", { 851, 612 }, 120, 0.0f, 1.0f },
        { "mid shift", { 851, 612 }, 120, 1.0f, 0.0f },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (std::string (c.lamp) + " from " + std::to_string (c.before));
        set (c.index, c.before);
        // The tick comes before the click so that the switches and lamps already agree with the
        // parameter when the lamp is pressed.
        p.idle (true);
        p.clicked.clear();
        // Created after the setup write, which would otherwise be recorded as a value change of
        // the same index and break the exact comparisons below.
        Amp6Recorder events (processor);
        clickAt (c.at.x, c.at.y);
        // The end of the gesture is the last event expected from a click, so once it is there the
        // begin and the value can be compared too.
        ASSERT_TRUE (pumpUntil ([&] { return !events.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (c.index), c.expected);
        EXPECT_EQ (events.indices ('b'), std::vector<int> ({ c.index }));
        // One value event is expected even where nothing changes, as for channel 2 starting from
        // 1: a selecting lamp writes its value whatever the parameter held.
        EXPECT_EQ (events.indices ('v'), std::vector<int> ({ c.index }));
        EXPECT_EQ (events.indices ('e'), std::vector<int> ({ c.index }));
        EXPECT_EQ (p.clicked.size(), 1u);
    }

    // After a tick the OD switch and lamp follow the parameter the OD lamp wrote.
    set (104, 1.0f);
    p.idle (true);
    clickAt (355, 530);
    ASSERT_TRUE (pumpUntil ([&] { return value (104) == 0.0f; }, 3000));
    // The lamp's click writes the parameter, and the toggle states are compared after this tick
    // has brought the switch and its lamp into line with it.
    p.idle (true);
    EXPECT_FALSE (p.odSwitch.getToggleState());
    EXPECT_FALSE (p.odLed.getToggleState());
}

// The opposite route to the lamps: these switches write through their parameter binding, so a
// click must give a complete gesture while buttonClicked stays silent. Both start values are
// tried, since a switch that wrote a constant would pass from one of them.
TEST_F (Amp6Test, BoundSwitchesWriteThroughTheirBindingAndTheShapeSwitchSteps)
{
    auto& p = build (102);
    const struct
    {
        const char* name;
        juce::Point<int> at;
        int index;
    } switches[] = {
        { "channel", { 590, 574 }, 103 },         { "OD", { 314, 530 }, 104 },        { "bright", { 1032, 530 }, 108 },
        { "vintage/modern", { 1032, 618 }, 114 }, { "mid shift", { 851, 570 }, 120 },
    };
    for (const auto& s : switches)
        for (const float before : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (s.name);
            set (s.index, before);
            p.idle (true);
            p.clicked.clear();
            Amp6Recorder events (processor);
            clickAt (s.at.x, s.at.y);
            ASSERT_TRUE (pumpUntil ([&] { return !events.indices ('e').empty(); }, 3000));
            // A two-state switch inverts: from 0 it writes 1, from 1 it writes 0.
            EXPECT_EQ (value (s.index), 1.0f - before);
            EXPECT_EQ (events.indices ('v'), std::vector<int> ({ s.index }));
            EXPECT_EQ (events.indices ('b'), std::vector<int> ({ s.index }));
            EXPECT_TRUE (p.clicked.empty());
        }

    // The shape switch has three positions and writes the middle of each third of the range: 1/6,
    // 1/2 and 5/6. Starting at 0, in the first third, the clicks give 0.5, then 0.8333334, then
    // wrap round to 0.16666667.
    set (124, 0.0f);
    p.idle (true);
    for (const float expected : { 0.5f, 0.8333334f, 0.16666667f })
    {
        Amp6Recorder events (processor);
        clickAt (1208, 530);
        ASSERT_TRUE (pumpUntil ([&] { return !events.indices ('e').empty(); }, 3000));
        EXPECT_EQ (value (124), expected);
        EXPECT_EQ (events.indices ('v'), std::vector<int> ({ 124 }));
        EXPECT_EQ (events.indices ('b'), std::vector<int> ({ 124 }));
        // Ticks between clicks so that the switch shows the value just written before it is asked
        // to step again.
        p.idle (true);
    }
    EXPECT_TRUE (p.clicked.empty());
}

// A click on either power control writes the default of every knob and of the shape switch as
// plain value changes, with no gesture around them. The five two-state switches keep their values.
// Amp B is tried as well, to show that the reset follows the panel's own first index.
TEST_F (Amp6Test, PowerControlsResetKnobsAndShapeToTheirDefaultsWithoutGestures)
{
    // Locals in the order the reset writes them. Missing from 1 to 22 are 1, 2, 6, 12 and 18, the
    // bound two-state switches; local 0, the amp's status, is not listed either.
    const std::vector<int> resetLocals{ 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22 };
    // Pins the defaults before they are used as expected values: 0 for locals 3 and 22, 0.5 for
    // the others. A changed default stops the test here instead of altering what the rest of it
    // proves.
    for (const int local : resetLocals)
        ASSERT_EQ (processor.getParameters()[102 + local]->getDefaultValue(), local == 3 || local == 22 ? 0.0f : 0.5f)
            << 102 + local;

    for (const auto& [first, at] :
         { std::pair<int, juce::Point<int>> (102, { 1350, 574 }), std::pair<int, juce::Point<int>> (102, { 1410, 574 }),
           std::pair<int, juce::Point<int>> (189, { 1410, 574 }) })
    {
        SCOPED_TRACE (first);
        // 0.9 differs from both defaults, so each reset is a real change and an untouched
        // parameter can be told from a reset one. The loop starts at 1 and so leaves the status
        // alone.
        for (int local = 1; local < Amp6Component::localCount; ++local)
            set (first + local, 0.9f);
        build (first);
        Amp6Recorder events (processor);
        clickAt (at.x, at.y);
        // Counts events of every kind, so it can be satisfied before all 17 value changes are in
        // if gestures turn up; the settling pump and the exact comparisons then tell.
        ASSERT_TRUE (pumpUntil ([&] { return events.events.size() >= resetLocals.size(); }, 3000));
        settle();
        std::vector<int> expected;
        for (const int local : resetLocals)
            expected.push_back (first + local);
        // Compares order as well as content. For amp B the list begins at 189 + 3 = 192 and ends
        // at 189 + 22 = 211.
        EXPECT_EQ (events.indices ('v'), expected);
        EXPECT_TRUE (events.indices ('b').empty());
        for (const auto& e : events.events)
            EXPECT_EQ (e.value, processor.getParameters()[e.index]->getDefaultValue());
        for (const int local : { 1, 2, 6, 12, 18 })
            EXPECT_EQ (value (first + local), 0.9f) << local;
    }
}

// Drives the panel from the parameter side with no window: write, tick, then read the toggle
// states, knob values and drawn frames. The tick must show values without writing any back.
TEST_F (Amp6Test, EachTickShowsSwitchesLampsAndKnobs)
{
    auto& p = build (102, 1600, false);
    // The first two rows straddle the threshold: 0.5 already counts as on and 0.4999 as off. The
    // third gives the two parameters different states, so a mix-up between the channel and the
    // vintage/modern controls would show.
    const struct
    {
        float channel, mode;
        bool channelOn, modernOn;
    } rows[] = { { 0.5f, 0.5f, true, true }, { 0.4999f, 0.4999f, false, false }, { 1.0f, 0.0f, true, false } };
    for (const auto& row : rows)
    {
        set (103, row.channel);
        set (114, row.mode);
        // Recorded from after the setup writes, so the empty list below proves that setting toggle
        // states during a tick does not send values to the host.
        Amp6Recorder events (processor);
        p.idle (true);
        EXPECT_EQ (p.channelSwitch.getToggleState(), row.channelOn);
        EXPECT_EQ (p.channel2Led.getToggleState(), row.channelOn);
        EXPECT_EQ (p.channel1Led.getToggleState(), !row.channelOn);
        EXPECT_EQ (p.vintageModernSwitch.getToggleState(), row.modernOn);
        EXPECT_EQ (p.modernLed.getToggleState(), row.modernOn);
        EXPECT_EQ (p.vintageLed.getToggleState(), !row.modernOn);
        EXPECT_TRUE (events.events.empty());
    }

    const auto knobList = p.knobs();
    // Each knob gets its own value, so two swapped bindings cannot go unnoticed. Steps of 1/16 up
    // to 0.9375 for the sixteenth knob are exact in float and double, which allows the comparison
    // without a tolerance.
    for (std::size_t k = 0; k < knobList.size(); ++k)
        set (102 + Amp6Component::knobLocals[k], 0.0625f * float (k));
    set (124, 1.0f);
    p.idle (true);
    for (std::size_t k = 0; k < knobList.size(); ++k)
        EXPECT_EQ (knobList[k]->getValue(), 0.0625f * float (k)) << k;
    // Frames count from 0, so the top value 1 shows the last of the three.
    EXPECT_EQ (p.shapeSwitch.getShownFrame(), 2);

    // Frames with the checker strips (upper magenta, lower cyan): the vintage/modern and mid shift switches show
    // their upper frame when on, the other switches and the lamps their lower frame; the power controls their lower
    // frame at rest whatever their toggle state.
    const juce::Colour upper (255, 0, 255), lower (0, 255, 255);
    for (const float v : { 0.0f, 1.0f })
    {
        // Local 0, the status, is moved along with the five switches to show that the power
        // controls' picture does not depend on it.
        for (const int local : { 0, 1, 2, 6, 12, 18 })
            set (102 + local, v);
        p.idle (true);
        const bool on = v == 1.0f;
        const juce::Image picture = tessivar::test::snapshot (p, on ? "on" : "off");
        const struct
        {
            const char* name;
            juce::Point<int> at;
            juce::Colour colour;
        } shown[] = {
            { "channel", { 590, 574 }, on ? lower : upper },
            { "OD", { 314, 530 }, on ? lower : upper },
            { "bright", { 1032, 530 }, on ? lower : upper },
            { "vintage/modern", { 1032, 618 }, on ? upper : lower },
            { "mid shift", { 851, 570 }, on ? upper : lower },
            { "OD lamp", { 355, 530 }, on ? lower : upper },
            { "channel 1 lamp", { 590, 530 }, on ? upper : lower },
            { "channel 2 lamp", { 590, 618 }, on ? lower : upper },
            { "modern lamp", { 1063, 644 }, on ? lower : upper },
            { "vintage lamp", { 1063, 592 }, on ? upper : lower },
            { "power switch", { 1350, 574 }, lower },
            { "power lamp", { 1410, 574 }, lower },
        };
        for (const auto& s : shown)
            EXPECT_EQ (colourAt (picture, s.at.x, s.at.y), s.colour) << s.name << " at " << v;
    }
}

// Holds each power control down, compares the picture at its centre, then releases and compares
// again. Both status values are tried because the frame must follow the pressed state and not the
// parameter.
TEST_F (Amp6Test, PowerControlsShowTheirUpperFrameOnlyWhileHeld)
{
    auto& p = build (102);
    for (const float status : { 0.0f, 1.0f })
    {
        set (102, status);
        p.idle (true);
        for (const juce::Point<int> at : { juce::Point<int> (1350, 574), juce::Point<int> (1410, 574) })
        {
            pressAt (at.x, at.y);
            // Waiting for either control serves both positions of the loop; the colour is then
            // read at the position that was pressed.
            ASSERT_TRUE (pumpUntil ([&] { return p.powerSwitch.isDown() || p.powerLed.isDown(); }, 3000));
            EXPECT_EQ (colourAt (tessivar::test::snapshot (p, "held"), at.x, at.y), juce::Colour (255, 0, 255));
            ASSERT_TRUE (input::release());
            // The release is handled asynchronously, so the picture is taken after both controls
            // report that they are up and a tick has run.
            ASSERT_TRUE (pumpUntil ([&] { return !p.powerSwitch.isDown() && !p.powerLed.isDown(); }, 3000));
            p.idle (true);
            EXPECT_EQ (colourAt (tessivar::test::snapshot (p, "released"), at.x, at.y), juce::Colour (0, 255, 255));
        }
    }
}

// Checks each control's wiring for both amps without a window, then makes one real double-click on
// a shown panel. Every expected index is the panel's first index plus a local number, so the same
// lists serve 102 and 189.
TEST_F (Amp6Test, WiringLearnDataListenersLabelsAndDoubleClickValues)
{
    for (const int first : { 102, 189 })
    {
        SCOPED_TRACE (first);
        auto& p = build (first, 1600, false);
        const auto knobList = p.knobs();
        std::vector<std::pair<MidiConfigurableControl*, int>> learnable;
        for (std::size_t k = 0; k < knobList.size(); ++k)
            learnable.push_back ({ knobList[k], Amp6Component::knobLocals[k] });
        learnable.insert (learnable.end(), { { &p.channelSwitch, 1 },
                                             { &p.odSwitch, 2 },
                                             { &p.brightSwitch, 6 },
                                             { &p.vintageModernSwitch, 12 },
                                             { &p.midShiftSwitch, 18 },
                                             { &p.shapeSwitch, 22 } });
        // 16 knobs and 6 switches. The count is asserted so that a shorter knob list cannot
        // quietly reduce what the loop covers.
        ASSERT_EQ (learnable.size(), 22u);
        for (const auto& [control, local] : learnable)
        {
            const auto& data = control->getMidiLearnData();
            EXPECT_EQ (data.target, first + local);
            EXPECT_EQ (data.min, 0.0f);
            EXPECT_EQ (data.max, 1.0f);
            EXPECT_TRUE (data.data.isNull());
            EXPECT_FALSE (data.tap);
            // The learn interface is not itself a component, hence the cross-cast to reach the
            // title. The title must equal the host's parameter name, with 72 as the longest name
            // asked for.
            EXPECT_EQ (dynamic_cast<juce::Component*> (control)->getTitle(),
                       processor.getParameters()[first + local]->getName (72));
        }
        // Lamps and the power switch offer no parameter for MIDI learn, which shows as the target
        // -1.
        for (auto* unlearnt : { &p.powerSwitch, &p.odLed, &p.channel1Led, &p.channel2Led, &p.midShiftLed, &p.vintageLed,
                                &p.modernLed, &p.brightLed, &p.powerLed })
            EXPECT_EQ (unlearnt->getMidiLearnData().target, -1);

        // Exactly the power switch and the eight lamps reach buttonClicked.
        juce::Button* const all[] = { &p.powerSwitch,         &p.channelSwitch,  &p.odSwitch,   &p.brightSwitch,
                                      &p.vintageModernSwitch, &p.midShiftSwitch, &p.odLed,      &p.channel1Led,
                                      &p.channel2Led,         &p.midShiftLed,    &p.vintageLed, &p.modernLed,
                                      &p.brightLed,           &p.powerLed };
        p.clicked.clear();
        // triggerClick posts a message and returns, so the clicks are handled in this order once
        // the loop is pumped. What arrives in buttonClicked must be this array without its five
        // bound switches.
        for (auto* button : all)
            button->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return p.clicked.size() >= 9; }, 3000));
        // The wait above ends at the ninth click; the further pumping gives a bound switch the
        // chance to turn up as an unwanted tenth.
        settle();
        const std::vector<juce::Button*> listened{ &p.powerSwitch, &p.odLed,       &p.channel1Led,
                                                   &p.channel2Led, &p.midShiftLed, &p.vintageLed,
                                                   &p.modernLed,   &p.brightLed,   &p.powerLed };
        EXPECT_EQ (p.clicked, listened);

        // Children: the knobs, the five switches, the shape switch, the power switch, the lamps, then the labels of
        // knobs 1-13, depth, presence and master.
        const int labelsStart = p.getNumChildComponents() - 16;
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ (p.getChildComponent (labelsStart + k), &p.valueLabels[(size_t)k]);
        // valueLabels is indexed like knobs(), where master, presence and depth are 13, 14 and 15.
        // The children have these three in the reverse order, so the index runs backwards here.
        EXPECT_EQ (p.getChildComponent (labelsStart + 13), &p.valueLabels[15]);
        EXPECT_EQ (p.getChildComponent (labelsStart + 14), &p.valueLabels[14]);
        EXPECT_EQ (p.getChildComponent (labelsStart + 15), &p.valueLabels[13]);
        EXPECT_EQ (p.getChildComponent (0), &p.odDriveKnob);
        EXPECT_EQ (p.getChildComponent (16), &p.channelSwitch);
        EXPECT_EQ (p.getChildComponent (21), &p.shapeSwitch);
        EXPECT_EQ (p.getChildComponent (22), &p.powerSwitch);
        EXPECT_EQ (p.getChildComponent (23), &p.odLed);
        EXPECT_EQ (p.getChildComponent (30), &p.powerLed);
        for (auto& label : p.valueLabels)
            EXPECT_FALSE (label.isVisible());

        // Double-click values: each knob's parameter default (OD drive 0, not the widget's own 0.5).
        for (std::size_t k = 0; k < knobList.size(); ++k)
            EXPECT_EQ (knobList[k]->getDoubleClickReturnValue(),
                       processor.getParameters()[first + Amp6Component::knobLocals[k]]->getDefaultValue());
        EXPECT_EQ (p.odDriveKnob.getDoubleClickReturnValue(), 0.0);
    }

    // A real double-click on amp A's OD drive writes its default, 0, inside a gesture.
    set (105, 0.7f);
    auto& p = build (102);
    p.idle (true);
    park (273, 574);
    ASSERT_TRUE (input::move (window, 273, 574));
    Amp6Recorder events (processor);
    // Both clicks go out in one command with a short delay, so that they count as a double-click
    // and not as two separate ones.
    ASSERT_TRUE (input::command ("click --repeat 2 --delay 80 1"));
    // Waits for three finished gestures although a single value change is expected, so that the
    // value list is compared after the whole double-click has been handled.
    ASSERT_TRUE (pumpUntil ([&] { return value (105) == 0.0f && events.indices ('e').size() >= 3; }, 3000));
    EXPECT_EQ (events.indices ('v'), std::vector<int> ({ 105 }));
}

// Works five controls of each panel in turn and requires every recorded event to lie between the
// panel's first index and first plus localCount. A control bound to the other amp would give an
// index outside that range.
TEST_F (Amp6Test, TheTwoPanelsStayInTheirOwnRanges)
{
    for (const int first : { 102, 189 })
    {
        SCOPED_TRACE (first);
        auto& p = build (first);
        // Known starting points: the drive at 0.2 has room to go up, and the channel is off.
        set (first + 1, 0.0f);
        set (first + 3, 0.2f);
        p.idle (true);
        Amp6Recorder events (processor);
        // OD drive a little up, the channel switch, the shape switch, an OD lamp click and a power reset.
        pressAt (273, 574);
        // 14 pixels upwards at width 1600, released afterwards so that the drive's gesture ends
        // before the next click.
        ASSERT_TRUE (input::dragTo (window, 273, 560));
        ASSERT_TRUE (input::release());
        clickAt (590, 574);
        clickAt (1208, 530);
        clickAt (355, 530);
        clickAt (1350, 574);
        // Four gestures end: drive, channel, shape and OD lamp. Values number at least 21: one
        // from each of those four and 17 from the power reset. The drag may send more than one,
        // hence the lower bounds.
        ASSERT_TRUE (
            pumpUntil ([&] { return events.indices ('e').size() >= 4 && events.indices ('v').size() >= 21; }, 5000));
        std::vector<int> gestures = events.indices ('b');
        // In the order of the actions. The power reset came last and adds no entry, because it
        // writes without gestures.
        EXPECT_EQ (gestures, std::vector<int> ({ first + 3, first + 1, first + 22, first + 2 }));
        for (const auto& e : events.events)
        {
            EXPECT_GE (e.index, first);
            EXPECT_LT (e.index, first + Amp6Component::localCount);
        }
    }
}

// Compares drawn positions and sizes with a table in 1600-wide design units, multiplied by width /
// 1600. The second width shows that positions and picture sizes shrink together while the labels
// keep their pixel size.
TEST_F (Amp6Test, LayoutWithTheCheckerSkinsAtTwoWidths)
{
    // Frame is the width of one skin frame and scale the factor it is drawn at for width 1600. A
    // switch of 72 at 0.41 is about 29.5 pixels wide there and about 14.8 at width 800.
    const struct
    {
        const char* name;
        juce::Point<int> centre;
        float scale;
        int frame;
    } places[] = {
        { "odSwitch", { 314, 530 }, 0.41f, 72 },     { "odLed", { 355, 530 }, 0.36f, 72 },
        { "channel1Led", { 590, 530 }, 0.36f, 72 },  { "channelSwitch", { 590, 574 }, 0.41f, 72 },
        { "channel2Led", { 590, 618 }, 0.36f, 72 },  { "midShiftSwitch", { 851, 570 }, 0.41f, 72 },
        { "midShiftLed", { 851, 612 }, 0.36f, 72 },  { "brightSwitch", { 1032, 530 }, 0.41f, 72 },
        { "brightLed", { 1063, 530 }, 0.36f, 72 },   { "vintageModernSwitch", { 1032, 618 }, 0.41f, 72 },
        { "vintageLed", { 1063, 592 }, 0.36f, 72 },  { "modernLed", { 1063, 644 }, 0.36f, 72 },
        { "shapeSwitch", { 1208, 530 }, 0.41f, 64 }, { "powerSwitch", { 1350, 574 }, 0.41f, 72 },
        { "powerLed", { 1410, 574 }, 0.41f, 72 },
    };
    // In the order of knobs(); the label centres below follow the same order, since one index k
    // reads both.
    const juce::Point<int> knobCentres[16] = { { 273, 574 }, { 355, 574 },  { 437, 574 },  { 647, 530 },
                                               { 729, 530 }, { 811, 530 },  { 893, 530 },  { 975, 530 },
                                               { 647, 618 }, { 729, 618 },  { 811, 618 },  { 893, 618 },
                                               { 975, 618 }, { 1126, 574 }, { 1208, 574 }, { 1290, 574 } };
    const juce::Point<int> labelCentres[16] = { { 273, 634 }, { 355, 634 },  { 437, 634 },  { 647, 490 },
                                                { 729, 490 }, { 811, 490 },  { 893, 490 },  { 975, 490 },
                                                { 647, 658 }, { 729, 658 },  { 811, 658 },  { 893, 658 },
                                                { 975, 658 }, { 1126, 634 }, { 1208, 634 }, { 1290, 634 } };
    for (const int width : { 1600, 800 })
    {
        SCOPED_TRACE (width);
        auto& p = build (102, width, false);
        const double r = width / 1600.0;
        // Puts every knob at the middle of its range, for which the checker strips show frame 55,
        // the frame whose colour is looked up below.
        for (const int local : Amp6Component::knobLocals)
            set (102 + local, 0.5f);
        p.idle (true);
        const juce::Image picture = tessivar::test::snapshot (p, "width-" + std::to_string (width));
        juce::Component* const controls[] = {
            &p.odSwitch,       &p.odLed,       &p.channel1Led,  &p.channelSwitch, &p.channel2Led,
            &p.midShiftSwitch, &p.midShiftLed, &p.brightSwitch, &p.brightLed,     &p.vintageModernSwitch,
            &p.vintageLed,     &p.modernLed,   &p.shapeSwitch,  &p.powerSwitch,   &p.powerLed
        };
        for (std::size_t i = 0; i < std::size (places); ++i)
        {
            const auto drawn = drawnBoundsOf (*controls[i]);
            // The tolerance of 2 pixels leaves room for rounding, both of the expected centre and
            // of the transformed bounds.
            EXPECT_LE (std::abs (drawn.getCentreX() - juce::roundToInt (places[i].centre.x * r)), 2) << places[i].name;
            EXPECT_LE (std::abs (drawn.getCentreY() - juce::roundToInt (places[i].centre.y * r)), 2) << places[i].name;
            EXPECT_NEAR (drawn.getWidth(), places[i].frame * r * places[i].scale, 2.0) << places[i].name;
        }
        const auto knobList = p.knobs();
        for (std::size_t k = 0; k < knobList.size(); ++k)
        {
            const auto drawn = drawnBoundsOf (*knobList[k]);
            const juce::Point<int> centre (juce::roundToInt (knobCentres[k].x * r),
                                           juce::roundToInt (knobCentres[k].y * r));
            EXPECT_LE (std::abs (drawn.getCentreX() - centre.x), 2) << k;
            EXPECT_LE (std::abs (drawn.getCentreY() - centre.y), 2) << k;
            // 128 × 0.41 is about 52.5 pixels at width 1600 and 26.2 at width 800.
            EXPECT_NEAR (drawn.getWidth(), 128 * r * 0.41, 2.0) << k;
            EXPECT_EQ (colourAt (picture, centre.x, centre.y), checkerColour ("Amp 6", "KnobAmp6ODDrive.png", 55)) << k;
            auto& label = p.valueLabels[k];
            // Labels stay 48 by 20 at either width; their centres alone scale, for example from y
            // 634 to 317.
            EXPECT_EQ (label.getWidth(), 48);
            EXPECT_EQ (label.getHeight(), 20);
            EXPECT_LE (label.getBounds().getCentre().getDistanceFrom (
                           { juce::roundToInt (labelCentres[k].x * r), juce::roundToInt (labelCentres[k].y * r) }),
                       1)
                << k;
        }
        if (width == 800)
        {
            // The presence knob's centre (1208, 574) halves to (604, 287).
            const auto presence = drawnBoundsOf (p.presenceKnob);
            EXPECT_LE (presence.getCentre().getDistanceFrom ({ 604, 287 }), 1);
            // Drawn at about 0.205 of its frame: the box of its frame colour near its centre.
            const juce::Image around = picture.getClippedImage ({ 584, 267, 40, 40 });
            const auto box =
                tessivar::test::boundingBoxOf (around, checkerColour ("Amp 6", "KnobAmp6MasterPresence.png", 55));
            // 0.205 is the scale 0.41 times the width ratio 0.5, which makes the box about 26.2
            // pixels wide. Measuring the painted pixels catches a wrong drawing scale that the
            // component's bounds would not reveal.
            EXPECT_NEAR (box.getWidth(), 0.205 * 128, 1.0);
            EXPECT_NEAR (box.getHeight(), 0.205 * 128, 1.0);
            EXPECT_LE (box.getCentre().translated (584, 267).getDistanceFrom ({ 604, 287 }), 1);
            EXPECT_EQ (p.valueLabels[14].getBounds().getCentre(), juce::Point<int> (604, 317));
        }
    }
}

//======================================================================================================================
// Without skins and banks (the no-skins child): registered defaults, every archive missing.

TEST (NoSkinsChild, PanelAmp6WithoutSkinsOrBanks)
{
    // In the ordinary run this test skips itself; it does its work in a child process, apart from
    // the processor the fixtures share.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::noSkinsChild().fresh();
    Amp6Recorder events (p);
    Amp6Component panel (p, panel_test::ampBinder (6, 0), "Amp6");
    panel.setVisible (true);
    for (juce::Component* c : panel.getChildren())
    {
        // Without images the controls have no size, while the value labels do not depend on a skin
        // and are left out. Neither dimension can be negative, so a sum of 0 means both are 0.
        if (dynamic_cast<KnobListeningValueLabel*> (c) == nullptr)
        {
            EXPECT_EQ (c->getWidth() + c->getHeight(), 0);
        }
    }
    panel.idle (true);
    const juce::Image image = tessivar::test::snapshot (panel);
    // Every pixel must be fully transparent: with no skin the panel paints nothing rather than a
    // substitute.
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::transparentBlack, image.getBounds()),
               image.getWidth() * image.getHeight());
    EXPECT_EQ (panel.odDriveKnob.getValue(), 0.0);
    EXPECT_EQ (panel.ch1GainKnob.getValue(), 0.5);
    // The registered defaults put the channel on channel 2 and the mode on modern, and leave the
    // mid shift off. Binding and ticking work although nothing can be drawn.
    EXPECT_TRUE (panel.channelSwitch.getToggleState() && panel.channel2Led.getToggleState());
    EXPECT_TRUE (panel.modernLed.getToggleState() && !panel.vintageLed.getToggleState());
    EXPECT_FALSE (panel.midShiftLed.getToggleState());

    // The power switch writes the registered defaults of the knobs and the shape switch: 0 to OD drive and shape,
    // 0.5 to the rest, in order, without gestures.
    for (int index = P::amp6AChannel; index <= P::amp6AFeedback; ++index)
        p.getParameters()[index]->setValueNotifyingHost (0.9f);
    // The recorder has been listening since before the panel was built, so the writes just made
    // must be dropped before the reset is measured.
    events.clear();
    // A control without size cannot be hit by the pointer, so the click is triggered in code; it
    // arrives by message, hence the wait that follows.
    panel.powerSwitch.triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return events.values().size() >= 17; }, 2000));
    std::vector<int> expected;
    for (const int local : { 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22 })
        expected.push_back (P::amp6AStatus + local);
    EXPECT_EQ (events.valueIndices(), expected);
    for (const auto& e : events.values())
        EXPECT_EQ (e.value, e.index == P::amp6ABoostGain || e.index == P::amp6AFeedback ? 0.0f : 0.5f) << e.index;
    EXPECT_TRUE (events.gestures().empty());
    // The five two-state switches are outside the reset and keep the value written above.
    for (const int index :
         { P::amp6AChannel, P::amp6ABoostStatus, P::amp6ACleanMode, P::amp6ALeadMode, P::amp6ALeadMidShift })
        EXPECT_EQ (p.getParameters()[index]->getValue(), 0.9f) << index;
}

//======================================================================================================================
// With the generated skins in the whole editor (the smoke child).

TEST (PanelsSmokeChild, Amp6InTheAmpAView)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::smokeChild().fresh();
    // The session values and the amp model are set before the editor is created, so it starts in
    // the amp A view at scale 1.0. One editor unit is then one pixel of the snapshot.
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::GUIScalingFactor, Vantor::Variant (1.0));
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::ActiveView,
                               Vantor::Variant (Vantor::String ("AmpA")));
    p.getParameters()[P::ampAModel]->setValueNotifyingHost (0.9166667f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    tessivar::test::DesktopHost host (*editor, { 0, 0 });
    Amp6Component* panel = nullptr;
    // Each round ticks the editor and then searches its whole component tree again. The pointer is
    // cleared first because a tick may change which panels exist or show.
    ASSERT_TRUE (GuiTest::pumpUntil (
        [&]
        {
            dynamic_cast<Vantor::juce_ext::AudioApplicationEditor&> (*editor).idle (false);
            panel = nullptr;
            // A std::function, because the search calls itself for every child and a plain lambda
            // has no name to call.
            std::function<void (juce::Component&)> find = [&] (juce::Component& c)
            {
                for (auto* child : c.getChildren())
                {
                    // isShowing also requires every parent to be visible, so an Amp 6 panel in a
                    // hidden view is passed over.
                    if (auto* a = dynamic_cast<Amp6Component*> (child); a != nullptr && a->isShowing())
                        panel = a;
                    find (*child);
                }
            };
            find (*editor);
            return panel != nullptr;
        },
        3000))
        << "no Amp 6 panel shows in the amp A view";
    host.flush();
    const juce::Image image = tessivar::test::snapshot (*editor);
    ASSERT_TRUE (panel_test::keepPicture (image, panel_test::smokePicture ("amp6-a")));

    const juce::Rectangle<int> area = editor->getLocalArea (panel, panel->getLocalBounds());
    // A cleared image that receives the panel's own paint and none of its children: the bare
    // background. Below it serves twice, to match the editor where no control lies and to differ
    // from it where one does.
    juce::Image plate (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (plate);
        panel->paint (g);
    }
    for (const juce::Point<int> at :
         { juce::Point<int> (100, 200), juce::Point<int> (400, 300), juce::Point<int> (1540, 700) })
    {
        // The background must be opaque at these spots, or the comparison with the editor's
        // picture would say nothing about the skin.
        EXPECT_EQ (tessivar::test::colourAt (plate, at.x, at.y).getAlpha(), 255) << at.toString();
        EXPECT_TRUE (
            tessivar::test::coloursMatch (tessivar::test::colourAt (image, area.getX() + at.x, area.getY() + at.y),
                                          tessivar::test::colourAt (plate, at.x, at.y), 3))
            << at.toString();
    }
    // The skin itself leaves the header and footer bands to the editor.
    const juce::Image skin = BinaryResources::getImage ("Amp 6", "Amp6Skin.png");
    ASSERT_TRUE (skin.isValid());
    // Turns design rows of a 900-high layout into rows of the skin image. A skin 1800 high gives
    // 2, so design row 40 is read at row 80. The division is in whole numbers and needs a skin at
    // least 900 high.
    const int sy = skin.getHeight() / 900;
    // Rows 40 and 860 lie in the header and footer bands and must be transparent; rows 100 and
    // 735, just inside the panel's own area, must be opaque.
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 40 * sy).getAlpha(), 0);
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 860 * sy).getAlpha(), 0);
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 100 * sy).getAlpha(), 255);
    EXPECT_EQ (tessivar::test::colourAt (skin, skin.getWidth() / 2, 735 * sy).getAlpha(), 255);
    std::vector<juce::Component*> controls;
    for (auto* knob : panel->knobs())
        controls.push_back (knob);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &panel->powerSwitch, &panel->channelSwitch, &panel->odSwitch, &panel->brightSwitch,
             &panel->vintageModernSwitch, &panel->midShiftSwitch, &panel->shapeSwitch, &panel->odLed,
             &panel->channel1Led, &panel->channel2Led, &panel->midShiftLed, &panel->vintageLed, &panel->modernLed,
             &panel->brightLed, &panel->powerLed })
        controls.push_back (c);
    // 16 knobs, 7 switches and 8 lamps; the count guards against a control dropping out of the
    // check.
    ASSERT_EQ (controls.size(), 31u);
    for (auto* c : controls)
    {
        // The centre goes through the control's transform into panel coordinates, and the panel's
        // offset in the editor is added below. A colour within 6 of the bare background would mean
        // that the control was not drawn there.
        const juce::Point<int> centre = panel->getLocalArea (c, c->getLocalBounds()).getCentre();
        EXPECT_FALSE (tessivar::test::coloursMatch (
            tessivar::test::colourAt (image, area.getX() + centre.x, area.getY() + centre.y),
            tessivar::test::colourAt (plate, centre.x, centre.y), 6))
            << c->getTitle() << " at " << centre.toString();
    }
}

} // namespace Amp6ComponentTestFile
