// The distortion and fuzz pedals on the shared processor (the factory banks installed) with the checker skins: their
// wiring, lamps and footswitches, value labels, the fuzz's impedance slider and help text, the real mouse on their
// controls and their layout at two widths.
#include "PanelTestSupport.h"

#include "graphics/pedals/DistortionComponent.h"
#include "graphics/pedals/FuzzComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace PedalDistortionFuzzTestFile
{
using Kind = panel_test::ParameterRecorder::Kind;
using tessivar::test::checkerColour;
namespace input = tessivar::test::input;

/** The distortion's eight parameters at their registered defaults. */
const std::pair<int, float> distortionDefaults[] = { { 25, 0.0f }, { 31, 0.0f }, { 32, 0.5f }, { 33, 0.5f },
                                                     { 34, 0.0f }, { 35, 0.0f }, { 36, 0.5f }, { 37, 0.0f } };

/** A pedal panel on the display at a width (its height by its reference size), idled at 30 Hz. */
struct StompPanel : panel_test::PanelTest
{
    // Builds a Panel in a fresh host window, gives that window the keyboard focus and returns the
    // panel. The reference belongs to panelHost and lasts until the next showPanel call or the end
    // of the fixture.
    template <class Panel>
    Panel& showPanel (const char* name, int width)
    {
        // The old host goes first. A plain assignment would build the new panel while the old one
        // still existed, so two windows would overlap in time.
        panelHost.reset();
        panelHost = std::make_unique<panel_test::PanelHost> (std::make_unique<Panel> (processor, name), width);
        panelHost->getDesktop().getPeer()->grabFocus();
        // Focus arrives through the message loop, so the test pumps until the peer reports it, for
        // at most two seconds.
        pumpUntil ([&] { return panelHost->getDesktop().getPeer()->isFocused(); }, 2000);
        return panelHost->get<Panel>();
    }

    /** The pointer away from every control, at a place other than where it is (xdotool's --sync waits long for a move
        to where the pointer already is). */
    void park()
    {
        // Flipping the flag first makes consecutive calls alternate between (5, 5) and (2, 2), so
        // a parking move never names the spot used by the parking move before it.
        parked = !parked;
        ASSERT_TRUE (input::move (panelHost->getWindowId(), parked ? 2 : 5, parked ? 2 : 5));
    }

    // A real left click at a point in window coordinates. Parking first means that the pointer has
    // to travel even when two clicks in a row hit the same control.
    void clickAt (int x, int y)
    {
        park();
        ASSERT_TRUE (input::click (panelHost->getWindowId(), x, y));
    }

    /** A real double-click at a point, the pointer brought there from elsewhere. */
    void doubleClickAt (int x, int y)
    {
        park();
        ASSERT_TRUE (input::move (panelHost->getWindowId(), x, y));
        // The command carries no window or position, so both clicks land wherever the pointer is.
        // That is why the move must come first. The clicks of button 1 are 80 ms apart, to count
        // as one double-click.
        ASSERT_TRUE (input::command ("click --repeat 2 --delay 80 1"));
    }

    /** Pumps until the host has counted three more ticks: for asserting that nothing happens. */
    void settle() { ASSERT_TRUE (panelHost->waitTicks (3)); }

    // Reads the processor's parameter rather than the control, so a check on it shows that the
    // control's write has arrived.
    float value (int index) { return parameter (index).getValue(); }

    // Counts the begin events of one parameter. Together with a check that gestures() holds two
    // entries, a result of 1 means a single gesture that was begun and ended.
    int gesturesBegun (int index) const
    {
        int count = 0;
        for (const auto& e : recorder.gestures())
            count += e.kind == Kind::begin && e.index == index ? 1 : 0;
        return count;
    }

    // Which of the two parking spots was used last; it lasts across the clicks of one test.
    bool parked = false;
};

/** Types a text into a label's editor and commits it with the Return key. */
void typeInto (juce::Label& label, const juce::String& text)
{
    // The editor exists only while the label is being edited, so showEditor comes before
    // getCurrentTextEditor. The key goes straight to the editor, which lets this work on a panel
    // that has no window or real keyboard focus.
    label.showEditor();
    juce::TextEditor* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The false suppresses the change message, so the Return key below is what commits the text.
    editor->setText (text, false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (tessivar::test::GuiTest::pumpUntil ([&] { return !label.isBeingEdited(); }));
}

/** The centre and size of what a control draws, found by its checker colour near its expected centre. */
juce::Rectangle<int> drawnBox (const juce::Image& picture, juce::Colour colour, juce::Point<int> centre, int reach)
{
    // The search is confined to a square of side 2 * reach. Several controls share one checker
    // colour, and a search of the whole picture would give one box around all of them.
    return panel_test::boundingBoxIn (picture, colour, juce::Rectangle<int> (2 * reach, 2 * reach).withCentre (centre));
}

// One control's expected place at the panel's reference width. x and y are its centre, frame is
// the side of its square picture in pixels, and scale is the factor that picture is drawn at.
struct Placed
{
    const char* what;
    juce::Colour colour;
    int x, y, frame;
    float scale;
};

// Checks position and size of the controls in a rendered picture. ratio is the panel's current
// width over its reference width, and it multiplies both the centres and the sizes.
void expectPlaced (const juce::Image& picture, const std::vector<Placed>& controls, double ratio)
{
    for (const Placed& p : controls)
    {
        SCOPED_TRACE (p.what);
        // For a distortion knob, 0.6 * 120 gives 72 pixels at ratio 1 and 144 at ratio 2.
        const double size = p.scale * p.frame * ratio;
        const juce::Point<int> centre (juce::roundToInt (p.x * ratio), juce::roundToInt (p.y * ratio));
        // The reach is half the drawn size plus one pixel, so a control drawn slightly too large
        // is still noticed while its neighbours stay outside. A 72 pixel knob at x = 97 is
        // searched up to about 134, and the next knob, centred at 184, begins near 148.
        const juce::Rectangle<int> box = drawnBox (picture, p.colour, centre, juce::roundToInt (size / 2) + 1);
        // Two pixels of tolerance absorb the rounding of centre and size and the blending at
        // scaled edges.
        EXPECT_NEAR (box.getCentreX(), centre.x, 2);
        EXPECT_NEAR (box.getCentreY(), centre.y, 2);
        EXPECT_NEAR (box.getWidth(), size, 2);
        EXPECT_NEAR (box.getHeight(), size, 2);
    }
}

//======================================================================================================================
// Distortion

TEST_F (StompPanel, DistortionFollowsItsParametersWithItsLampsAndLearnsOnEightControls)
{
    // The panel is built without a window here, so the test calls idle itself and decides exactly
    // when the controls take over the parameter values.
    DistortionComponent d (processor, "Distortion View");
    EXPECT_EQ (d.getName(), "Distortion View");
    EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (0, 0, 366, 650));

    // The defaults are written explicitly, so the expectations below do not depend on the program
    // that happens to be loaded.
    for (const auto& [index, v] : distortionDefaults)
        set (index, v);
    d.idle (true);
    EXPECT_EQ (d.gainKnob.getValue(), 0.0);
    EXPECT_EQ (d.toneKnob.getValue(), 0.5);
    EXPECT_EQ (d.volumeKnob.getValue(), 0.5);
    EXPECT_FALSE (d.modeSwitch.getToggleState());
    EXPECT_FALSE (d.clippingSwitch.getToggleState());
    EXPECT_FALSE (d.lowBoostSwitch.getToggleState());
    // The two mode lamps show opposite states of parameter 34: the lower one is lit while it is
    // off, the upper one while it is on.
    EXPECT_TRUE (d.modeLowerLed.getToggleState());
    EXPECT_FALSE (d.modeUpperLed.getToggleState());
    EXPECT_FALSE (d.clippingLed.getToggleState());
    EXPECT_FALSE (d.lowBoostLed.getToggleState());
    // Parameter 36 has a default of 0.5, which already counts as on, so this switch and its lamp
    // start lit while the other switches start off.
    EXPECT_TRUE (d.moreGainSwitch.getToggleState());
    EXPECT_TRUE (d.moreGainLed.getToggleState());
    EXPECT_FALSE (d.footswitch.getToggleState());
    EXPECT_FALSE (d.powerLed.getToggleState());

    // Exactly 0.5 is on; just below is off.
    for (const auto& [v, on] : { std::pair<float, bool> (0.5f, true), std::pair<float, bool> (0.4999f, false) })
    {
        // The five switch parameters move together, so one refresh covers every switch, the
        // footswitch and their lamps.
        for (int index : { 25, 34, 35, 36, 37 })
            set (index, v);
        d.idle (true);
        EXPECT_EQ (d.modeSwitch.getToggleState(), on) << v;
        EXPECT_EQ (d.modeUpperLed.getToggleState(), on) << v;
        EXPECT_EQ (d.modeLowerLed.getToggleState(), !on) << v;
        for (juce::Button* b :
             std::initializer_list<juce::Button*>{ &d.clippingSwitch, &d.clippingLed, &d.moreGainSwitch, &d.moreGainLed,
                                                   &d.lowBoostSwitch, &d.lowBoostLed, &d.footswitch, &d.powerLed })
            EXPECT_EQ (b->getToggleState(), on) << v;
    }

    // Knobs take the limited value (NaN as 0); the refresh writes nothing and shows no label.
    recorder.clear();
    // Pairs of the value written and the value the knob must show: 1.5 is cut to 1, -0.5 is raised
    // to 0, and 0.25 passes unchanged as the control case.
    for (const auto& [given, shown] :
         { std::pair<float, double> (1.5f, 1.0), std::pair<float, double> (-0.5f, 0.0),
           std::pair<float, double> (std::nanf (""), 0.0), std::pair<float, double> (0.25f, 0.25) })
    {
        for (int index : { 31, 32, 33 })
            set (index, given);
        d.idle (true);
        for (FilmStripKnob* knob : { &d.gainKnob, &d.toneKnob, &d.volumeKnob })
            EXPECT_NEAR (knob->getValue(), shown, 1e-6) << given;
    }
    EXPECT_TRUE (recorder.gestures().empty());
    // The list of values may contain the test's own writes to 31, 32 and 33, so the check is that
    // no other parameter appears, not that the list is empty.
    for (const auto& e : recorder.values())
        EXPECT_TRUE (e.index >= 31 && e.index <= 33) << e.index;
    // The labels are meant to appear while a user handles a knob. A value arriving from the
    // processor must leave them hidden.
    for (auto* label : { &d.gainValueLabel, &d.toneValueLabel, &d.volumeValueLabel })
        EXPECT_FALSE (label->isVisible());

    // Children bottom to top: the bind order, then the three labels.
    const std::vector<juce::Component*> order = {
        &d.gainKnob,       &d.toneKnob,    &d.volumeKnob,     &d.lowBoostSwitch, &d.modeSwitch,       &d.clippingSwitch,
        &d.moreGainSwitch, &d.footswitch,  &d.powerLed,       &d.lowBoostLed,    &d.modeUpperLed,     &d.modeLowerLed,
        &d.clippingLed,    &d.moreGainLed, &d.gainValueLabel, &d.toneValueLabel, &d.volumeValueLabel,
    };
    // The count is asserted before the loop because the loop reads one child for each entry of the
    // list. The order matters to users too: in JUCE a later sibling is drawn above an earlier one
    // and is offered the mouse first.
    ASSERT_EQ ((size_t)d.getNumChildComponents(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (d.getChildComponent ((int)i), order[i]) << i;

    // Titles from the parameters' display names.
    const std::map<juce::Component*, juce::String> titles = {
        { &d.gainKnob, "Distortion Gain" },        { &d.toneKnob, "Distortion Tone" },
        { &d.volumeKnob, "Distortion Vol" },       { &d.modeSwitch, "Distortion Mode" },
        { &d.modeLowerLed, "Distortion Mode" },    { &d.clippingLed, "Distortion Clipping" },
        { &d.moreGainSwitch, "Distortion +Gain" }, { &d.lowBoostLed, "Distortion Low Boost" },
        { &d.footswitch, "Distortion Status" },    { &d.powerLed, "Distortion Status" },
    };
    // A switch and its lamp are bound to the same parameter, so they carry the same title, as the
    // footswitch and the power lamp show.
    for (const auto& [control, title] : titles)
        EXPECT_EQ (control->getTitle(), title);

    // MIDI learn on the knobs, the four switches and the footswitch, over the full range; none on the lamps.
    const std::pair<MidiConfigurableControl*, int> learnable[] = {
        { &d.gainKnob, 31 },       { &d.toneKnob, 32 },       { &d.volumeKnob, 33 },     { &d.modeSwitch, 34 },
        { &d.clippingSwitch, 35 }, { &d.moreGainSwitch, 36 }, { &d.lowBoostSwitch, 37 }, { &d.footswitch, 25 },
    };
    for (const auto& [control, target] : learnable)
    {
        // The target is the parameter index a learned controller will drive, and min and max are
        // the range it covers. A target of -1, checked on the lamps below, means that the control
        // offers no learning.
        const MidiLearnRequest::Data& data = control->getMidiLearnData();
        EXPECT_EQ (data.target, target);
        EXPECT_EQ (data.min, 0.0f);
        EXPECT_EQ (data.max, 1.0f);
        EXPECT_FALSE (data.tap);
        EXPECT_TRUE (data.data.isNull());
    }
    for (FilmStripToggleButton* lamp :
         { &d.modeUpperLed, &d.modeLowerLed, &d.clippingLed, &d.moreGainLed, &d.lowBoostLed, &d.powerLed })
        EXPECT_EQ (lamp->getMidiLearnData().target, -1);
}

// Sends real mouse input to the panel's window and checks the whole path: the click reaches the
// right control, the parameter changes within one gesture, and the mode lamp shows the expected
// state.
TEST_F (StompPanel, DistortionLampsSwitchesAndFootswitchByRealClicks)
{
    DistortionComponent& d = showPanel<DistortionComponent> ("Distortion View", 366);
    set (25, 0.0f);

    struct Case
    {
        const char* what;
        int x, y;
        int index;
        float before, after;
        bool lowerLit; // the lower mode lamp after the click
    };
    // The rows run in order on one panel. The last mode row leaves parameter 34 at 0, which is why
    // the later rows, about other parameters, expect the lower lamp lit. From 0.7 the lower lamp
    // goes to 1, not to 0, although 0.7 already counts as on; the +gain lamp goes from 0.5 to 0.
    const Case cases[] = {
        { "lower lamp at 0.7", 97, 444, 34, 0.7f, 1.0f, false }, { "lower lamp again", 97, 444, 34, 1.0f, 0.0f, true },
        { "lower lamp at 0", 97, 444, 34, 0.0f, 1.0f, false },   { "upper lamp off", 97, 336, 34, 0.0f, 1.0f, false },
        { "upper lamp on", 97, 336, 34, 1.0f, 0.0f, true },      { "mode switch off", 97, 390, 34, 0.0f, 1.0f, false },
        { "mode switch on", 97, 390, 34, 1.0f, 0.0f, true },     { "power lamp off", 183, 447, 25, 0.0f, 1.0f, true },
        { "power lamp on", 183, 447, 25, 1.0f, 0.0f, true },     { "footswitch off", 183, 488, 25, 0.0f, 1.0f, true },
        { "footswitch on", 183, 488, 25, 1.0f, 0.0f, true },     { "clipping lamp", 184, 336, 35, 0.0f, 1.0f, true },
        { "clipping switch", 184, 390, 35, 1.0f, 0.0f, true },   { "+gain lamp", 271, 336, 36, 0.5f, 0.0f, true },
        { "low boost switch", 184, 297, 37, 0.0f, 1.0f, true },  { "low boost lamp", 184, 255, 37, 1.0f, 0.0f, true },
    };
    set (34, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The second click on the lower lamp starts from what the first one wrote.
        if (std::string (c.what) != "lower lamp again")
            set (c.index, c.before);
        // One tick lets the panel take over the value just set, so the click toggles from that
        // state and not from an older one. The recorder is cleared afterwards to keep the setup
        // out of the counts.
        ASSERT_TRUE (panelHost->waitTicks (1));
        recorder.clear();
        clickAt (c.x, c.y);
        // Waits for the parameter and the lamp together, since the lamp may follow only at a later
        // refresh. The exact comparison is sound because the expected results are plain 0 and 1.
        ASSERT_TRUE (pumpUntil (
            [&] { return value (c.index) == c.after && d.modeLowerLed.getToggleState() == c.lowerLit; }, 2000))
            << value (c.index);
        // Three more ticks give a second write or a stray gesture the time to show up before the
        // events are counted.
        settle();
        EXPECT_EQ (gesturesBegun (c.index), 1);
        // Two entries are the begin and the end of one gesture. With no other parameter touched,
        // the click has reached exactly one binding.
        EXPECT_EQ (recorder.gestures().size(), 2u);
        EXPECT_TRUE (recorder.onlyWithin (c.index, c.index));
    }
}

// The test compares three things that must agree: the parameter's host default, the knob's own
// double-click value, and the value that a real double-click leaves in the processor.
TEST_F (StompPanel, DistortionKnobsReturnToTheirDefaultsOnARealDoubleClick)
{
    DistortionComponent& d = showPanel<DistortionComponent> ("Distortion View", 366);
    struct Case
    {
        FilmStripKnob* knob;
        int index;
        float expected;
        int x, y;
    };
    const Case cases[] = { { &d.gainKnob, 31, 0.0f, 271, 169 },
                           { &d.toneKnob, 32, 0.5f, 184, 169 },
                           { &d.volumeKnob, 33, 0.5f, 97, 169 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.index);
        // The host default is the default program's value, which the factory data keeps at the registered default.
        EXPECT_EQ (parameter (c.index).getDefaultValue(), c.expected);
        EXPECT_FLOAT_EQ ((float)c.knob->getDoubleClickReturnValue(), c.expected);
        // 0.8 differs from both expected defaults, 0 and 0.5, so a double-click that did nothing
        // cannot pass.
        set (c.index, 0.8f);
        ASSERT_TRUE (panelHost->waitTicks (1));
        doubleClickAt (c.x, c.y);
        EXPECT_TRUE (pumpUntil ([&] { return value (c.index) == c.expected; }, 3000)) << value (c.index);
    }
}

// Covers both directions of the value labels: the knob's 0 to 1 shown on a scale of 0 to 10, and
// typed text taken back to the parameter.
TEST_F (StompPanel, DistortionValueLabelsShowTenthsAndTakeTypedValues)
{
    DistortionComponent d (processor, "Distortion View");
    d.idle (true);
    for (auto [knob, label] : { std::pair (&d.gainKnob, &d.gainValueLabel), std::pair (&d.toneKnob, &d.toneValueLabel),
                                std::pair (&d.volumeKnob, &d.volumeValueLabel) })
    {
        EXPECT_EQ (knob->getValueLabel(), label);
        // The number layer writes an exact zero as "0", whatever the format.
        for (const auto& [v, text] : { std::pair (0.0, "0"), std::pair (0.5, "5.0"), std::pair (1.0, "10.0") })
        {
            // Setting a JUCE slider to the value it already has sends no notification, so the knob
            // is first moved silently to a different one. For 0.5 it goes to 0 without a message,
            // then to 0.5 with one, and the label must read "5.0".
            knob->setValue (v == 0.0 ? 0.3 : 0.0, juce::dontSendNotification);
            knob->setValue (v, juce::sendNotificationSync);
            EXPECT_EQ (label->getText().toStdString(), text);
        }
        EXPECT_EQ (label->getWidth(), 48);
        EXPECT_EQ (label->getHeight(), 20);
    }

    struct Typed
    {
        const char* text;
        float expected;
    };
    // Typed numbers are on the scale of ten and accept a comma: "7,5" becomes 0.75. Values outside
    // the range are limited, so "-3" gives 0 and "12" gives 1. Text without a number, or no text,
    // keeps the 0.3 that was set before.
    const Typed typed[] = { { "7,5", 0.75f }, { "abc", 0.3f }, { "-3", 0.0f }, { "12", 1.0f }, { "", 0.3f } };
    for (const Typed& t : typed)
    {
        // Starting again from 0.3 for each text makes "unchanged" distinguishable from the limited
        // results 0 and 1.
        set (31, 0.3f);
        d.idle (true);
        recorder.clear();
        typeInto (d.gainValueLabel, t.text);
        EXPECT_FLOAT_EQ (value (31), t.expected) << t.text;
        // A typed value is written without a surrounding gesture, unlike a click on a switch.
        EXPECT_TRUE (recorder.gestures().empty()) << t.text;
        EXPECT_TRUE (recorder.onlyWithin (31, 31)) << t.text;
    }
}

// Renders the panel at its reference width and at double that width, and measures where the
// controls are really drawn instead of trusting their component bounds.
TEST_F (StompPanel, DistortionLayoutAtTwoWidths)
{
    // With everything at 0 the frame that each control draws is known: knobs and switches show
    // frame 0. Parameter 36 would otherwise be lit at its default of 0.5.
    for (int index : { 31, 32, 33, 25, 34, 35, 36, 37 })
        set (index, 0.0f);
    DistortionComponent d (processor, "Distortion View");
    const juce::Colour knob = checkerColour ("Distortion", "knobDistortion.png", 0);
    const juce::Colour off = checkerColour ("Distortion", "buttonDistortionSwitch.png", 0);
    // The second frame is the lit one. At these settings only the lower mode lamp shows it,
    // because that lamp is on while the mode is off.
    const juce::Colour on = checkerColour ("Distortion", "buttonDistortionSwitch.png", 1);
    // Centres are given at the reference width of 366. The lamps and the footswitch share the
    // switches' colours and differ from them in frame size.
    const std::vector<Placed> controls = {
        { "volume", knob, 97, 169, 120, 0.6f },
        { "tone", knob, 184, 169, 120, 0.6f },
        { "gain", knob, 271, 169, 120, 0.6f },
        { "low boost", off, 184, 297, 72, 0.6f },
        { "mode", off, 97, 390, 72, 0.6f },
        { "clipping", off, 184, 390, 72, 0.6f },
        { "+gain", off, 271, 390, 72, 0.6f },
        { "footswitch", off, 183, 488, 80, 0.6f },
        { "power lamp", off, 183, 447, 48, 0.6f },
        { "low boost lamp", off, 184, 255, 48, 0.6f },
        { "mode upper lamp", off, 97, 336, 48, 0.6f },
        { "mode lower lamp", on, 97, 444, 48, 0.6f },
        { "clipping lamp", off, 184, 336, 48, 0.6f },
        { "+gain lamp", off, 271, 336, 48, 0.6f },
    };
    for (const int width : { 366, 732 })
    {
        SCOPED_TRACE (width);
        const double ratio = width / 366.0;
        d.setSize (width, juce::roundToInt (650 * ratio));
        d.idle (true);
        const juce::Image picture = tessivar::test::snapshot (d, "distortion-" + std::to_string (width));
        // The point (10, 10) is clear of the controls, so it shows the pedal's background.
        EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (picture, 10, 10),
                                                   checkerColour ("Distortion", "DistortionSkin.png")));
        expectPlaced (picture, controls, ratio);
        // The label's centre sits 50 reference pixels above the knob's, 169 - 50 = 119, and scales
        // with the panel: (271, 119) becomes (542, 238) at double width.
        EXPECT_EQ (d.gainValueLabel.getBounds().getCentre(),
                   juce::Point<int> (juce::roundToInt (271 * ratio), juce::roundToInt (119 * ratio)));
        // Moving the rectangles to the origin leaves only their size to compare. It stays 48 by 20
        // at both widths.
        for (auto* label : { &d.gainValueLabel, &d.toneValueLabel, &d.volumeValueLabel })
            EXPECT_EQ (label->getBounds().withPosition (0, 0), juce::Rectangle<int> (48, 20));
    }
    // The panel still has the last width of the loop, 732, so the reference centres are doubled:
    // 97 to 194, 184 to 368, 271 to 542, and 169 to 338 for the height.
    EXPECT_NEAR (d.volumeKnob.getBoundsInParent().getCentreX(), 194, 1);
    EXPECT_NEAR (d.toneKnob.getBoundsInParent().getCentreX(), 368, 1);
    EXPECT_NEAR (d.gainKnob.getBoundsInParent().getCentreX(), 542, 1);
    for (FilmStripKnob* k : { &d.volumeKnob, &d.toneKnob, &d.gainKnob })
        EXPECT_NEAR (k->getBoundsInParent().getCentreY(), 338, 1);
}

//======================================================================================================================
// Fuzz

TEST_F (StompPanel, FuzzFollowsItsParametersAndShowsTheImpedance)
{
    // Built without a window, so the refreshes below happen only where the test calls idle.
    FuzzComponent f (processor, "Fuzz View");
    EXPECT_EQ (f.getName(), "Fuzz View");
    EXPECT_EQ (f.getBounds(), juce::Rectangle<int> (0, 0, 500, 500));

    for (const auto& [v, on] : { std::pair (0.5f, true), std::pair (0.4999f, false), std::pair (1.0f, true) })
    {
        set (277, v);
        f.idle (true);
        EXPECT_EQ (f.footswitch.getToggleState(), on) << v;
        EXPECT_EQ (f.statusLed.getToggleState(), on) << v;
    }

    // A parameter value with the slider position and the text it must produce.
    struct Impedance
    {
        float parameter;
        double slider;
        const char* text;
    };
    // The slider works in whole percent: 0.234 is 23.4 and lands on 23. Values outside 0 to 1 are
    // limited before display, 1.7 to 100 and -2 to 0, and NaN is shown as 0.
    const Impedance impedances[] = { { 0.2f, 20.0, "20 %" },        { 1.0f, 100.0, "100 %" }, { 0.0f, 0.0, "0 %" },
                                     { 0.234f, 23.0, "23 %" },      { 1.7f, 100.0, "100 %" }, { -2.0f, 0.0, "0 %" },
                                     { std::nanf (""), 0.0, "0 %" } };
    for (const Impedance& i : impedances)
    {
        set (279, i.parameter);
        f.idle (true);
        EXPECT_EQ (f.impedanceSlider.getValue(), i.slider) << i.parameter;
        EXPECT_EQ (f.impedanceValueLabel.getText(), i.text) << i.parameter;
    }

    // The knobs and trimmers take the limited value; the refresh writes nothing.
    const std::pair<FilmStripKnob*, int> knobs[] = { { &f.loudnessKnob, 286 }, { &f.sustainKnob, 280 },
                                                     { &f.filterKnob, 284 },   { &f.crunchKnob, 282 },
                                                     { &f.scoopKnob, 285 },    { &f.clipTrimmer, 281 },
                                                     { &f.voiceTrimmer, 283 } };
    recorder.clear();
    for (const auto& [given, shown] : { std::pair (0.25f, 0.25), std::pair (3.0f, 1.0), std::pair (-1.0f, 0.0) })
    {
        for (const auto& [knob, index] : knobs)
            set (index, given);
        f.idle (true);
        for (const auto& [knob, index] : knobs)
            EXPECT_NEAR (knob->getValue(), shown, 1e-6) << index;
    }
    EXPECT_TRUE (recorder.gestures().empty());
    // Parameter 278 lies inside the pedal's index range but belongs to no control here, so it must
    // not appear among the recorded events.
    for (const auto& e : recorder.events)
        EXPECT_NE (e.index, 278);

    // Children bottom to top: the bindings, the seven hidden labels in member order, the captions and the icon.
    const std::vector<juce::Component*> order = {
        &f.loudnessKnob,        &f.sustainKnob,       &f.filterKnob,       &f.crunchKnob,      &f.scoopKnob,
        &f.footswitch,          &f.clipTrimmer,       &f.voiceTrimmer,     &f.impedanceSlider, &f.statusLed,
        &f.loudnessValueLabel,  &f.sustainValueLabel, &f.filterValueLabel, &f.scoopValueLabel, &f.crunchValueLabel,
        &f.clipValueLabel,      &f.voiceValueLabel,   &f.clipCaption,      &f.voiceCaption,    &f.impedanceCaption,
        &f.impedanceValueLabel, &f.infoIcon,
    };
    ASSERT_EQ ((size_t)f.getNumChildComponents(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (f.getChildComponent ((int)i), order[i]) << i;
    // Positions 10 to 16 of the list are the seven value labels, which stay hidden because no knob
    // is being handled. Inserting a child before them shifts this range.
    for (size_t i = 10; i < 17; ++i)
        EXPECT_FALSE (order[i]->isVisible()) << i;

    // MIDI learn on the five knobs and the footswitch; none on the trimmers, the slider and the lamp.
    const std::pair<MidiConfigurableControl*, int> learnable[] = { { &f.loudnessKnob, 286 }, { &f.sustainKnob, 280 },
                                                                   { &f.filterKnob, 284 },   { &f.crunchKnob, 282 },
                                                                   { &f.scoopKnob, 285 },    { &f.footswitch, 277 } };
    for (const auto& [control, target] : learnable)
    {
        const MidiLearnRequest::Data& data = control->getMidiLearnData();
        EXPECT_EQ (data.target, target);
        EXPECT_EQ (data.min, 0.0f);
        EXPECT_EQ (data.max, 1.0f);
        EXPECT_FALSE (data.tap);
        EXPECT_TRUE (data.data.isNull());
    }
    for (MidiConfigurableControl* none : std::initializer_list<MidiConfigurableControl*>{
             &f.clipTrimmer, &f.voiceTrimmer, &f.impedanceSlider, &f.statusLed })
        EXPECT_EQ (none->getMidiLearnData().target, -1);
    EXPECT_EQ (f.impedanceSlider.getTitle(), "Fuzz Impedance");
    EXPECT_EQ (f.statusLed.getTitle(), "Fuzz Status");
    EXPECT_EQ (f.clipTrimmer.getTitle(), "Fuzz Clip");

    // The slider: 0..100 in steps of 1, no text box, its double-click value the host default taken to its step.
    EXPECT_EQ (f.impedanceSlider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (f.impedanceSlider.getMinimum(), 0.0);
    EXPECT_EQ (f.impedanceSlider.getMaximum(), 100.0);
    EXPECT_EQ (f.impedanceSlider.getInterval(), 1.0);
    EXPECT_EQ (f.impedanceSlider.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The parameter runs from 0 to 1 and the slider from 0 to 100, so a default of 0.2 means 20.
    // The tolerance covers the float conversion.
    EXPECT_NEAR (f.impedanceSlider.getDoubleClickReturnValue(), 100.0 * parameter (279).getDefaultValue(), 1e-4);

    // The captions: their texts and typefaces, at half their height.
    struct Caption
    {
        AutoResizableLabel* label;
        const char* text;
        juce::Typeface::Ptr typeface;
        juce::Justification justification;
    };
    // The last text is "0 %" because the last impedance case above, the NaN one, left the slider
    // at 0. Reordering those cases would change what is expected here.
    const Caption captions[] = {
        { &f.clipCaption, "Clip", RigloftLookAndFeel::Fonts::getDefaultFont(), juce::Justification::left },
        { &f.voiceCaption, "Voice", RigloftLookAndFeel::Fonts::getDefaultFont(), juce::Justification::left },
        { &f.impedanceCaption, "Z", RigloftLookAndFeel::Fonts::getDefaultFontBold(), juce::Justification::centred },
        { &f.impedanceValueLabel, "0 %", RigloftLookAndFeel::Fonts::getDefaultFont(), juce::Justification::centred },
    };
    for (const Caption& c : captions)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_EQ (c.label->getFont().getTypefaceName(), c.typeface->getName());
        EXPECT_EQ (c.label->getFont().getTypefaceStyle(), c.typeface->getStyle());
        // The font height follows the label's height: 36 pixels at the reference width times the
        // relative height 0.5 gives 18.
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), 18.0f);
        EXPECT_EQ (c.label->getJustificationType(), c.justification);
        // A minimum horizontal scale of 1 stops JUCE from squeezing the text to fit its label.
        EXPECT_EQ (c.label->getMinimumHorizontalScale(), 1.0f);
        EXPECT_FLOAT_EQ (c.label->getRelativeFontHeight(), 0.5f);
    }

    // The help text: ten lines, no final line feed, 468 characters, as written.
    const juce::String help = f.infoIcon.getTooltip();
    // The length, the line count and the quoted fragments pin the text itself. Comparing it with
    // the constant alone would still pass after an edit of that constant.
    EXPECT_EQ (help.length(), 468);
    EXPECT_EQ (help, juce::String (FuzzComponent::impedanceHelpText));
    EXPECT_EQ (juce::StringArray::fromLines (help).size(), 10);
    EXPECT_FALSE (help.endsWith ("\n"));
    EXPECT_TRUE (help.startsWith ("Use this slider to change the effect of the input impedance.\nFuzzes are"));
    EXPECT_TRUE (help.contains ("connectedto a guitar pickup") && help.contains ("fuzzes signature sound."));
    EXPECT_TRUE (help.endsWith ("typical of fuzz pedals placed after buffered sources."));
}

// One long session on a single panel: clicks, context menus, a slider drag, double-clicks and a
// held knob. Steps that count events clear the recorder first, and those that depend on a starting
// value set it and wait a tick.
TEST_F (StompPanel, FuzzLampFootswitchSliderAndKnobsByTheRealMouse)
{
    FuzzComponent& f = showPanel<FuzzComponent> ("Fuzz View", 500);

    // The lamp and the footswitch switch the pedal, one gesture each.
    for (const auto& [x, y] : { std::pair (250, 67), std::pair (250, 351) })
        for (const float before : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (std::to_string (y) + " from " + std::to_string (before));
            set (277, before);
            ASSERT_TRUE (panelHost->waitTicks (1));
            recorder.clear();
            clickAt (x, y);
            // The starting value is 0 or 1, so 1 - before is exactly the toggled state.
            ASSERT_TRUE (pumpUntil ([&] { return value (277) == 1.0f - before; }, 2000));
            settle();
            EXPECT_EQ (recorder.gestures().size(), 2u);
            EXPECT_TRUE (recorder.onlyWithin (277, 277));
        }

    // A right click opens the footswitch's configuration menu (its MIDI learn); the lamp has none.
    const auto menus = []
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();
        // The menu's window class is internal to JUCE, so open menus are recognised by type name
        // among the visible desktop windows. The name's form depends on the compiler, hence a
        // search for a part of it rather than an equality.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (juce::Component* c = desktop.getComponent (i);
                c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                ++count;
        return count;
    };
    set (277, 0.0f);
    ASSERT_TRUE (panelHost->waitTicks (1));
    recorder.clear();
    park();
    // The final 3 is the right mouse button. The test then waits for the menu to open and closes
    // it with Escape, because a menu left open would take the next click.
    ASSERT_TRUE (input::click (panelHost->getWindowId(), 250, 351, 3));
    ASSERT_TRUE (pumpUntil ([&] { return menus() == 1; }, 3000));
    ASSERT_TRUE (input::key ("Escape"));
    ASSERT_TRUE (pumpUntil ([&] { return menus() == 0; }, 3000));
    park();
    ASSERT_TRUE (input::click (panelHost->getWindowId(), 250, 67, 3));
    // There is no event to wait for when a menu must not open, so some ticks pass before the count
    // is taken.
    settle();
    EXPECT_EQ (menus(), 0);

    // A drag of the impedance slider from 20 to 21 writes 0.21 and shows "21 %".
    set (279, 0.2f);
    ASSERT_TRUE (panelHost->waitTicks (1));
    ASSERT_EQ (f.impedanceSlider.getValue(), 20.0);
    const juce::Rectangle<int> slider = f.impedanceSlider.getBoundsInParent();
    const int sliderX = slider.getCentreX();
    // getPositionOfValue is relative to the slider, so the slider's top is added to get a
    // coordinate in the panel. Pressing at the place of 20 and releasing at that of 21 moves the
    // value by exactly one step.
    const int from = slider.getY() + juce::roundToInt (f.impedanceSlider.getPositionOfValue (20.0));
    const int to = slider.getY() + juce::roundToInt (f.impedanceSlider.getPositionOfValue (21.0));
    recorder.clear();
    park();
    ASSERT_TRUE (input::press (panelHost->getWindowId(), sliderX, from));
    ASSERT_TRUE (input::dragTo (panelHost->getWindowId(), sliderX, to));
    ASSERT_TRUE (input::release (1));
    // The begin and the end of the drag arrive separately; the values are read once both are
    // recorded and things have settled.
    ASSERT_TRUE (pumpUntil ([&] { return recorder.gestures().size() >= 2; }, 2000));
    settle();
    EXPECT_FLOAT_EQ (value (279), 0.21f);
    EXPECT_EQ (f.impedanceValueLabel.getText(), "21 %");
    EXPECT_TRUE (recorder.onlyWithin (279, 279));

    // Double-clicks: the slider to its default taken to its step, the Clip trimmer at a left corner of its rectangle
    // (the caption covers its right edge) and the Loudness knob to theirs.
    struct Reset
    {
        const char* what;
        int index;
        float expected;
        juce::Point<int> at;
    };
    const juce::Rectangle<int> clip = f.clipTrimmer.getBoundsInParent();
    const juce::Rectangle<int> voice = f.voiceTrimmer.getBoundsInParent();
    // The slider is hit 40 pixels above the place of 20, so a click that merely moved it there
    // would not leave the expected 0.2. The trimmers are hit just inside their left corners, and
    // the knob at its centre.
    const Reset resets[] = {
        { "slider", 279, 0.2f, { sliderX, from - 40 } },
        { "clip trimmer", 281, 0.0f, clip.getTopLeft() + juce::Point<int> (2, 2) },
        { "voice trimmer", 283, 0.0f, voice.getBottomLeft() + juce::Point<int> (2, -3) },
        { "loudness", 286, 0.5f, { 172, 109 } },
    };
    for (const Reset& r : resets)
    {
        SCOPED_TRACE (r.what);
        EXPECT_EQ (parameter (r.index).getDefaultValue(), r.expected);
        set (r.index, 0.8f);
        ASSERT_TRUE (panelHost->waitTicks (1));
        doubleClickAt (r.at.x, r.at.y);
        // A tolerance rather than equality, since the slider's result passes through its percent
        // scale and back to a float.
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (value (r.index) - r.expected) < 1e-6f; }, 3000))
            << value (r.index);
    }
    ASSERT_TRUE (panelHost->waitTicks (1));
    EXPECT_EQ (f.impedanceValueLabel.getText(), "20 %");

    // The Loudness knob at 0.5 held and moved sideways shows "5.0"; the label goes with the release.
    set (286, 0.5f);
    ASSERT_TRUE (panelHost->waitTicks (1));
    park();
    ASSERT_TRUE (input::move (panelHost->getWindowId(), 172, 109));
    // Pressing and moving 6 pixels to the right are one command, and the button stays down
    // afterwards. The "--" ends the options before the offsets. The label must appear while the
    // knob is held, although a sideways move leaves its value alone.
    ASSERT_TRUE (input::command ("mousedown 1 mousemove_relative -- 6 0"));
    ASSERT_TRUE (pumpUntil ([&] { return f.loudnessValueLabel.isVisible(); }, 2000));
    EXPECT_EQ (f.loudnessValueLabel.getText(), "5.0");
    // The label is centred at (172, 34), so its left edge is 172 - 24 = 148 and its top 34 - 10 =
    // 24.
    EXPECT_EQ (f.loudnessValueLabel.getBounds(), juce::Rectangle<int> (148, 24, 48, 20));
    ASSERT_TRUE (input::release (1));
    EXPECT_TRUE (pumpUntil ([&] { return !f.loudnessValueLabel.isVisible(); }, 2000));
    // Still exactly 0.5 after the release, so showing the label did not disturb the parameter.
    EXPECT_EQ (value (286), 0.5f);

    // Parameter 278 is never touched.
    for (const auto& e : recorder.events)
        EXPECT_NE (e.index, 278);
}

TEST_F (StompPanel, FuzzLayoutAtTwoWidths)
{
    // All the pedal's parameters at 0 put knobs, lamp and footswitch on their first frames, whose
    // colours are looked up next.
    for (int index = 277; index <= 286; ++index)
        set (index, 0.0f);
    FuzzComponent f (processor, "Fuzz View");
    const juce::Colour knob = checkerColour ("Fuzz", "knobFuzzBigKnob.png", 0);
    const juce::Colour off = checkerColour ("Fuzz", "indicatorFuzzLED.png", 0);
    // The table below uses one colour for knobs and trimmers alike. This holds only while both
    // pictures share a colour in frame 0, so it is asserted before the measurements rely on it.
    ASSERT_EQ (knob, checkerColour ("Fuzz", "trimmerFuzz.png", 0));
    // Sizes again follow from frame times scale: the lamp is 160 * 0.15 = 24 pixels wide and the
    // footswitch, from a frame of the same size, 160 * 0.6 = 96.
    const std::vector<Placed> controls = {
        { "lamp", off, 250, 67, 160, 0.15f },       { "footswitch", off, 250, 351, 160, 0.6f },
        { "loudness", knob, 172, 109, 200, 0.52f }, { "sustain", knob, 328, 109, 200, 0.52f },
        { "scoop", knob, 172, 205, 160, 0.19f },    { "crunch", knob, 328, 205, 160, 0.19f },
        { "filter", knob, 250, 192, 160, 0.4f },    { "clip", knob, 430, 412, 96, 0.35f },
        { "voice", knob, 430, 447, 96, 0.35f },
    };
    for (const int width : { 500, 1000 })
    {
        SCOPED_TRACE (width);
        const double ratio = width / 500.0;
        f.setSize (width, width);
        f.idle (true);
        const juce::Image picture = tessivar::test::snapshot (f, "fuzz-" + std::to_string (width));
        EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (picture, 10, 10),
                                                   checkerColour ("Fuzz", "fuzzSkin.png")));
        expectPlaced (picture, controls, ratio);

        // Scales the centre but takes the size as it is given. Callers scale the size themselves
        // where the control grows, and pass 48 by 20 unchanged for the value labels.
        const auto scaled = [ratio] (int x, int y, int w, int h) {
            return juce::Rectangle<int> (w, h).withCentre (
                { juce::roundToInt (x * ratio), juce::roundToInt (y * ratio) });
        };
        // The slider, captions and icon scale; the value labels keep 48 x 20.
        EXPECT_EQ (f.impedanceSlider.getBounds(),
                   scaled (446, 185, juce::roundToInt (70 * ratio), juce::roundToInt (290 * ratio)));
        for (const auto& [label, y] : { std::pair (&f.clipCaption, 412), std::pair (&f.voiceCaption, 447) })
        {
            EXPECT_EQ (label->getBounds(),
                       scaled (495, y, juce::roundToInt (100 * ratio), juce::roundToInt (36 * ratio)));
            // A caption 100 wide centred at 495 spans 445 to 545, so it runs past the panel's
            // right edge at 500. That is intended, and the doubled layout keeps it.
            EXPECT_GT (label->getRight(), width);
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), (float)(18 * ratio));
        }
        EXPECT_EQ (f.impedanceCaption.getBounds(),
                   scaled (446, 340, juce::roundToInt (100 * ratio), juce::roundToInt (36 * ratio)));
        EXPECT_EQ (f.impedanceValueLabel.getBounds(),
                   scaled (446, 30, juce::roundToInt (100 * ratio), juce::roundToInt (36 * ratio)));
        EXPECT_EQ (f.infoIcon.getBounds(),
                   scaled (446, 370, juce::roundToInt (28 * ratio), juce::roundToInt (28 * ratio)));
        // Centres of the value labels at the reference width. Most sit above their knobs, while
        // the trimmers' labels sit 50 pixels to the left, at 380 against 430.
        const std::pair<KnobListeningValueLabel*, juce::Point<int>> labels[] = {
            { &f.loudnessValueLabel, { 172, 34 } }, { &f.sustainValueLabel, { 328, 34 } },
            { &f.scoopValueLabel, { 172, 175 } },   { &f.crunchValueLabel, { 328, 175 } },
            { &f.filterValueLabel, { 250, 142 } },  { &f.clipValueLabel, { 380, 412 } },
            { &f.voiceValueLabel, { 380, 447 } },
        };
        for (const auto& [label, at] : labels)
            EXPECT_EQ (label->getBounds(), scaled (at.x, at.y, 48, 20));
    }
    // At 1000 the Loudness knob is centred at (344, 218), drawn at 1.04 times its frame.
    EXPECT_NEAR (f.loudnessKnob.getBoundsInParent().getCentreX(), 344, 1);
    EXPECT_NEAR (f.loudnessKnob.getBoundsInParent().getCentreY(), 218, 1);
    // The scale 0.52 doubles with the panel to 1.04, so the 200 pixel frame is drawn 208 wide.
    EXPECT_NEAR (f.loudnessKnob.getBoundsInParent().getWidth(), 1.04 * 200, 1);
    EXPECT_EQ (f.infoIcon.getBounds().withPosition (0, 0), juce::Rectangle<int> (56, 56));
}

} // namespace PedalDistortionFuzzTestFile
