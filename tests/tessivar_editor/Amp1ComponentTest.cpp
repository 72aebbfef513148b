// The Amp 1 panel on the shared processor (the factory banks installed, so the JUCE defaults are the default program's
// values), with the checker skins: its tables, polling, the real mouse on its knobs, switches and lights, MIDI learn
// from a knob's menu, its layout at two widths, and MIDI from the audio thread; without skins and banks in the
// no-skins child, and with the generated skins in the whole editor in the smoke child.
#include "PanelTestSupport.h"

#include "AllocationCounter.h"
#include "Parameters/ParameterRegistry.h"
#include "graphics/amps/Amp1Component.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_components/programs/Program.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace Amp1ComponentTestFile
{
using P = TessivarAudioProcessor::Parameter;
using Kind = panel_test::ParameterRecorder::Kind;
using tessivar::test::checkerColour;
using tessivar::test::GuiTest;
namespace input = tessivar::test::input;

/** The reference centres of the eight knobs in local order (Pre ... Post), then of the tube and power controls. */
constexpr int knobX[8] = { 463, 544, 625, 706, 1030, 868, 949, 787 };
const char* const knobImages[8] = { "KnobAmp1Pre.png",      "KnobAmp1Low.png",   "KnobAmp1Mid.png",
                                    "KnobAmp1High.png",     "KnobAmp1Focus.png", "KnobAmp1Resonance.png",
                                    "KnobAmp1Presence.png", "KnobAmp1Post.png" };

/** The menu windows JUCE shows. */
int menuWindows()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent (i);
            c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            ++count;
    return count;
}

juce::Component* menuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent (i);
            c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}

// About 60 ms on a quiet machine (block, flush, tick); the timers slip on a loaded one, and more under the sanitizers.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double latencyLimitMs = 4000.0;
#else
constexpr double latencyLimitMs = 500.0;
#endif

struct Amp1Panel : panel_test::PanelTest
{
    Amp1Component& showPanel (int side = 0, int width = 1600)
    {
        auto& host = hostAmpPanel<Amp1Component> (1, side, width);
        auto& panel = host.get<Amp1Component>();
        host.getDesktop().getPeer()->grabFocus();
        pumpUntil ([&] { return host.getDesktop().getPeer()->isFocused(); }, 2000);
        return panel;
    }

    /** The pointer away from every control, at a place other than where it is (xdotool's --sync waits long for a move
        to where the pointer already is). */
    void park()
    {
        parked = !parked;
        ASSERT_TRUE (input::move (panelHost->getWindowId(), parked ? 3 : 6, parked ? 3 : 6));
    }

    void clickAt (int x, int y, int button = 1)
    {
        park();
        ASSERT_TRUE (input::click (panelHost->getWindowId(), x, y, button));
    }

    /** The pointer moved onto a control from elsewhere, and the control knows it. */
    void pointAt (juce::Component& control, int x, int y)
    {
        park();
        ASSERT_TRUE (input::move (panelHost->getWindowId(), x, y));
        ASSERT_TRUE (pumpUntil ([&] { return control.isMouseOver (false); }, 2000));
    }

    /** Pumps until the host has counted three more ticks: for asserting that nothing happens. */
    void settle() { ASSERT_TRUE (panelHost->waitTicks (3)); }

    bool parked = false;
};

//======================================================================================================================
// Tables, titles, order.

TEST_F (Amp1Panel, BindingsTitlesAndChildOrderOnBothSides)
{
    for (const int side : { 0, 1 })
    {
        const int first = side == 0 ? 38 : 125;
        const char* const letter = side == 0 ? "A" : "B";
        auto panel = panel_test::makeAmpPanel<Amp1Component> (processor, 1, side);
        EXPECT_EQ (panel->getName(), "Amp1");
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
        for (int local = 0; local < 10; ++local)
            EXPECT_EQ (panel->getBinder().getForwardBinding (local), first + local) << side;

        const char* const names[8] = { "Pre", "Low", "Mid", "High", "Focus", "Resonance", "Presence", "Post" };
        const auto knobs = panel->knobs();
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (knobs[(size_t)k]->getTitle(), juce::String ("Amp 1") + letter + " " + names[k]);
            const MidiLearnRequest::Data& data = knobs[(size_t)k]->getMidiLearnData();
            EXPECT_EQ (data.target, first + 1 + k);
            EXPECT_EQ (data.min, 0.0f);
            EXPECT_EQ (data.max, 1.0f);
            EXPECT_TRUE (data.data.isNull());
            EXPECT_FALSE (data.tap);
            EXPECT_GT (knobs[(size_t)k]->getConfigurationMenu().getNumItems(), 0);
        }
        EXPECT_EQ (panel->el34Switch.getTitle(), "EL34 Button");
        EXPECT_EQ (panel->sixL6Switch.getTitle(), "6L6 Button");
        EXPECT_EQ (panel->kt88Switch.getTitle(), "KT88 Button");
        for (juce::Button* b :
             { (juce::Button*)&panel->el34Light, (juce::Button*)&panel->sixL6Light, (juce::Button*)&panel->kt88Light,
               (juce::Button*)&panel->powerSwitch, (juce::Button*)&panel->powerLight })
        {
            EXPECT_TRUE (b->getTitle().isEmpty());
            EXPECT_EQ (static_cast<FilmStripToggleButton*> (b)->getConfigurationMenu().getNumItems(), 0);
        }
        EXPECT_TRUE (panel->powerSwitch.isMomentary);
        EXPECT_TRUE (panel->powerLight.isMomentary);
        EXPECT_FALSE (panel->el34Light.isMomentary);

        // Children: the eight knobs, EL34, 6L6, KT88 switches, their lights, the power switch and light, the labels.
        std::vector<juce::Component*> expected (knobs.begin(), knobs.end());
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &panel->el34Switch, &panel->sixL6Switch, &panel->kt88Switch, &panel->el34Light, &panel->sixL6Light,
                 &panel->kt88Light, &panel->powerSwitch, &panel->powerLight })
            expected.push_back (c);
        for (auto* label : panel->labels())
            expected.push_back (label);
        ASSERT_EQ (panel->getNumChildComponents(), 24);
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ (panel->getChildComponent (i), expected[(size_t)i]) << i;
        for (auto* label : panel->labels())
            EXPECT_FALSE (label->isVisible());
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (panel->labels()[(size_t)k]->getSlider(), knobs[(size_t)k]);
    }
}

//======================================================================================================================
// Polling, by component calls.

TEST_F (Amp1Panel, PollingFollowsTheParameters)
{
    // Showing (an idle pass of a panel that does not show returns at once), polled by hand.
    auto& host = hostAmpPanel<Amp1Component> (1, 0, 1600, true);
    host.stop();
    auto& panel = host.get<Amp1Component>();
    ASSERT_TRUE (panel.isShowing());

    const struct
    {
        float value;
        int tube; // 0 EL34, 1 6L6, 2 KT88
    } tubes[] = { { 0.0f, 0 }, { 0.333f, 0 }, { 0.334f, 1 }, { 0.5f, 1 }, { 0.666f, 1 }, { 0.667f, 2 }, { 1.0f, 2 } };
    for (const auto& c : tubes)
    {
        set (P::amp1APTType, c.value);
        panel.idle (true);
        const juce::Button* switches[3] = { &panel.el34Switch, &panel.sixL6Switch, &panel.kt88Switch };
        const juce::Button* lights[3] = { &panel.el34Light, &panel.sixL6Light, &panel.kt88Light };
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_EQ (switches[t]->getToggleState(), t == c.tube) << c.value << " tube " << t;
            EXPECT_EQ (lights[t]->getToggleState(), t == c.tube) << c.value << " tube " << t;
            EXPECT_EQ (switches[t]->isEnabled(), t != c.tube) << c.value << " tube " << t;
            EXPECT_EQ (lights[t]->isEnabled(), t != c.tube) << c.value << " tube " << t;
        }
    }

    for (const auto& [status, on] : { std::pair (0.5f, true), std::pair (0.4999f, false), std::pair (1.0f, true) })
    {
        set (P::amp1AStatus, status);
        panel.idle (true);
        EXPECT_EQ (panel.powerSwitch.getToggleState(), on) << status;
        EXPECT_EQ (panel.powerLight.getToggleState(), on) << status;
    }

    const auto knobs = panel.knobs();
    for (int k = 0; k < 8; ++k)
        set (P::amp1AGain + k, 0.25f + 0.05f * (float)k);
    panel.idle (true);
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ ((float)knobs[(size_t)k]->getValue(), 0.25f + 0.05f * (float)k) << k;

    // Polling never writes back and never starts a gesture.
    recorder.clear();
    const int steps = undoSteps();
    const int polls = panel.getIdleCount();
    for (int i = 0; i < 100; ++i)
        panel.idle (false);
    EXPECT_EQ (panel.getIdleCount(), polls + 100);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (undoSteps(), steps);

    // Hidden, the panel is not polled; shown, it polls at once.
    panel.setVisible (false);
    set (P::amp1AGain, 0.9f);
    panel.idle (false);
    EXPECT_FLOAT_EQ ((float)panel.preKnob.getValue(), 0.25f);
    const int idles = panel.getIdleCount();
    panel.setVisible (true);
    EXPECT_FLOAT_EQ ((float)panel.preKnob.getValue(), 0.9f);
    EXPECT_EQ (panel.getIdleCount(), idles + 1);
}

// The shared rules, on the helpers that every panel uses: values outside 0..1 and not numbers.
TEST (AmpPanelRules, ClampToggleAndTubeSelection)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float value, clamped;
        bool on;
        int three, four;
    } cases[] = {
        { -0.5f, 0.0f, false, 0, 0 }, { nan, 0.0f, false, 0, 0 },        { -inf, 0.0f, false, 0, 0 },
        { 0.0f, 0.0f, false, 0, 0 },  { 0.4999f, 0.4999f, false, 1, 1 }, { 0.5f, 0.5f, true, 1, 2 },
        { 0.75f, 0.75f, true, 2, 3 }, { 1.0f, 1.0f, true, 2, 3 },        { 1.7f, 1.0f, true, 2, 3 },
        { inf, 1.0f, true, 2, 3 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (BaseAmpComponent::clampedValue (c.value), c.clamped) << c.value;
        EXPECT_EQ (BaseAmpComponent::isOn (c.value), c.on) << c.value;
        EXPECT_EQ (BaseAmpComponent::selectedTube (c.value, 3), c.three) << c.value;
        EXPECT_EQ (BaseAmpComponent::selectedTube (c.value, 4), c.four) << c.value;
    }
    EXPECT_EQ (Vantor::juce_ext::toJuceString (BaseAmpComponent::makeValueLabelMapper().getFullTextValueFor (0.5f)),
               "5.0");
}

//======================================================================================================================
// The real mouse on the switches and lights.

TEST_F (Amp1Panel, TubeAndPowerClicks)
{
    auto& panel = showPanel (0);
    set (P::amp1APTType, 0.5f);
    ASSERT_TRUE (panelHost->waitTicks (1));
    recorder.clear();
    const int steps = undoSteps();

    // The EL34 light: one gesture writing 0; after a tick EL34 is on and disabled, 6L6 off and enabled.
    clickAt (1111, 568);
    ASSERT_TRUE (pumpUntil ([&] { return parameter (P::amp1APTType).getValue() == 0.0f; }, 2000));
    ASSERT_TRUE (pumpUntil ([&] { return !panel.el34Light.isEnabled(); }, 2000));
    settle();
    EXPECT_EQ (recorder.gestures().size(), 2u);
    EXPECT_EQ (recorder.valueIndices(), std::vector<int>{ P::amp1APTType });
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_TRUE (panel.el34Switch.getToggleState() && panel.el34Light.getToggleState());
    EXPECT_FALSE (panel.el34Switch.isEnabled());
    EXPECT_FALSE (panel.sixL6Switch.getToggleState() || panel.sixL6Light.getToggleState());
    EXPECT_TRUE (panel.sixL6Switch.isEnabled() && panel.sixL6Light.isEnabled());

    // Again on the disabled light: nothing.
    recorder.clear();
    clickAt (1111, 568);
    settle();
    EXPECT_TRUE (recorder.events.empty());

    // A right click on a tube control is a click as any other: nothing on the selected light, the KT88 switch's tube
    // on the enabled switch; no menu either way.
    clickAt (1111, 568, 3);
    settle();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (menuWindows(), 0);
    clickAt (1219, 620, 3);
    ASSERT_TRUE (pumpUntil ([&] { return parameter (P::amp1APTType).getValue() == 1.0f; }, 2000));
    EXPECT_EQ (menuWindows(), 0);
    EXPECT_EQ (recorder.gestures().size(), 2u);

    // The power switch, then the power light, then a right click on the switch: each writes every knob's JUCE
    // default (the default program's values), in index order, also where the knob holds it already; no gesture, no
    // undo step; Status and the tube type untouched.
    for (const auto& [x, y, button] :
         { std::tuple (1300, 595, 1), std::tuple (1299, 550, 1), std::tuple (1300, 595, 3) })
    {
        set (P::amp1AGain, 0.9f);
        set (P::amp1AVolume, 0.1f);
        const float status = parameter (P::amp1AStatus).getValue(), tube = parameter (P::amp1APTType).getValue();
        recorder.clear();
        const int before = undoSteps();
        clickAt (x, y, button);
        ASSERT_TRUE (pumpUntil ([&] { return recorder.values().size() >= 8; }, 2000)) << x << "," << y;
        settle();
        const auto values = recorder.values();
        ASSERT_EQ (values.size(), 8u);
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (values[(size_t)k].index, P::amp1AGain + k);
            EXPECT_EQ (values[(size_t)k].value, parameter (P::amp1AGain + k).getDefaultValue()) << k;
        }
        EXPECT_TRUE (recorder.gestures().empty());
        EXPECT_EQ (undoSteps(), before);
        EXPECT_EQ (parameter (P::amp1AStatus).getValue(), status);
        EXPECT_EQ (parameter (P::amp1APTType).getValue(), tube);
        EXPECT_EQ (menuWindows(), 0);
    }
    // The defaults are the default program's ("01 Steel Chug"), not the registered 0.5.
    EXPECT_FLOAT_EQ (parameter (P::amp1AGain).getDefaultValue(), 0.62f);
    EXPECT_FLOAT_EQ (parameter (P::amp1ABass).getDefaultValue(), 0.52f);
    EXPECT_EQ (parameter (P::amp1AFocus).getDefaultValue(), 0.47f / 3.0f);
    EXPECT_FLOAT_EQ (parameter (P::amp1AVolume).getDefaultValue(), 0.45f);

    // Undo does not bring 0.9 back: the last undo step is the KT88 click's.
    processor.getUndoRedoHandler().undo();
    EXPECT_EQ (parameter (P::amp1APTType).getValue(), 0.0f);
    EXPECT_EQ (parameter (P::amp1AGain).getValue(), parameter (P::amp1AGain).getDefaultValue());
}

TEST_F (Amp1Panel, EachSideTouchesOnlyItsOwnParameters)
{
    for (const int side : { 1, 0 })
    {
        const int first = side == 0 ? 38 : 125;
        auto& panel = showPanel (side);
        set (first + 9, 0.5f);
        ASSERT_TRUE (panelHost->waitTicks (1));
        recorder.clear();
        clickAt (1165 + 54, 568); // KT88 light
        ASSERT_TRUE (pumpUntil ([&] { return parameter (first + 9).getValue() == 1.0f; }, 2000));
        clickAt (1300, 595); // reset
        ASSERT_TRUE (pumpUntil ([&] { return recorder.values().size() >= 9; }, 2000));
        pointAt (panel.preKnob, 463, 595);
        ASSERT_TRUE (input::command ("mousedown 1 mousemove_relative -- 0 -10 mouseup 1"));
        ASSERT_TRUE (pumpUntil ([&] { return recorder.gestures().size() >= 4; }, 2000));
        panel.idle (false);
        settle();
        EXPECT_TRUE (recorder.onlyWithin (first, first + 9)) << side;
        EXPECT_FALSE (recorder.events.empty());
    }
}

//======================================================================================================================
// The real mouse on the knobs.

TEST_F (Amp1Panel, KnobDragDoubleClickWheelAndTypedValue)
{
    auto& panel = showPanel (0);
    set (P::amp1AGain, 0.5f);
    ASSERT_TRUE (panelHost->waitTicks (1));
    recorder.clear();
    int steps = undoSteps();

    // A drag of 27 screen pixels up is 50 of the knob's own 250 units: 0.5 to 0.7, in one gesture; the label shows
    // while the button is held.
    pointAt (panel.preKnob, 463, 595);
    ASSERT_TRUE (input::command ("mousedown 1 mousemove_relative -- 0 -27"));
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (parameter (P::amp1AGain).getValue() - 0.7f) < 1.0f / 250; }, 2000));
    ASSERT_TRUE (pumpUntil ([&] { return panel.preLabel.isVisible(); }, 2000));
    EXPECT_EQ (panel.preLabel.getBounds(), juce::Rectangle<int> (439, 650, 48, 20));
    EXPECT_EQ (panel.preLabel.getText(), "7.0");
    ASSERT_TRUE (input::release (1));
    ASSERT_TRUE (pumpUntil ([&] { return !panel.preLabel.isVisible(); }, 2000));
    settle();
    ASSERT_EQ (recorder.gestures().size(), 2u);
    EXPECT_EQ (recorder.gestures()[0].kind, Kind::begin);
    EXPECT_EQ (recorder.gestures()[1].kind, Kind::end);
    EXPECT_TRUE (recorder.onlyWithin (P::amp1AGain, P::amp1AGain));
    EXPECT_EQ (undoSteps(), steps + 1);
    auto* program = processor.findCurrentProgram();
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->getParameterValue (P::amp1AGain), parameter (P::amp1AGain).getValue());
    EXPECT_TRUE (program->isModified());

    // A double-click returns the JUCE default inside one gesture; one undo brings the old value back. JUCE sends an
    // empty gesture for each of the two presses before it.
    const float dragged = parameter (P::amp1AGain).getValue();
    recorder.clear();
    steps = undoSteps();
    park();
    // (Away from the drag's press: JUCE would count a click near it, so soon after, as its second.)
    pointAt (panel.preKnob, 474, 606);
    ASSERT_TRUE (input::command ("click --repeat 2 --delay 80 1"));
    ASSERT_TRUE (pumpUntil ([&] { return recorder.gestures().size() >= 6; }, 2000));
    settle();
    const auto& events = recorder.events;
    std::string seen;
    for (const auto& e : events)
        seen += (e.kind == Kind::begin ? "B" : e.kind == Kind::end ? "E" : "V" + std::to_string (e.value)) + " ";
    ASSERT_EQ (events.size(), 7u) << seen;
    const Kind order[7] = { Kind::begin, Kind::end, Kind::begin, Kind::end, Kind::begin, Kind::value, Kind::end };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (events[i].kind, order[i]) << i;
    EXPECT_EQ (events[5].value, parameter (P::amp1AGain).getDefaultValue());
    processor.getUndoRedoHandler().undo();
    EXPECT_EQ (parameter (P::amp1AGain).getValue(), dragged);

    // Ctrl with the right button opens the label's editor: "7,5" and Return set 0.75 without a gesture or undo step.
    recorder.clear();
    steps = undoSteps();
    pointAt (panel.preKnob, 463, 595);
    ASSERT_TRUE (input::command ("keydown ctrl click 3 keyup ctrl"));
    ASSERT_TRUE (pumpUntil ([&] { return panel.preLabel.getCurrentTextEditor() != nullptr; }, 2000));
    EXPECT_EQ (menuWindows(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return panel.preLabel.getCurrentTextEditor()->hasKeyboardFocus (true); }, 2000));
    ASSERT_TRUE (input::key ("ctrl+a"));
    ASSERT_TRUE (input::type ("7,5"));
    ASSERT_TRUE (input::key ("Return"));
    ASSERT_TRUE (pumpUntil ([&] { return parameter (P::amp1AGain).getValue() == 0.75f; }, 2000));
    settle();
    EXPECT_TRUE (recorder.gestures().empty());
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_FALSE (panel.preLabel.isVisible());

    // Typed text, by component calls: nothing for "" and "abc", clamped numbers otherwise.
    for (const auto& [text, expected] : { std::pair ("", 0.75f), std::pair ("abc", 0.75f), std::pair ("-3", 0.0f),
                                          std::pair ("12", 1.0f), std::pair ("2.5", 0.25f) })
    {
        panel.preLabel.showEditor();
        auto* editor = panel.preLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        panel.preLabel.textEditorReturnKeyPressed (*editor);
        EXPECT_EQ (parameter (P::amp1AGain).getValue(), expected) << text;
    }

    // Each wheel step up is one gesture and one undo step, and shows the label.
    set (P::amp1AGain, 0.5f);
    ASSERT_TRUE (panelHost->waitTicks (1));
    recorder.clear();
    steps = undoSteps();
    park();
    ASSERT_TRUE (input::wheel (panelHost->getWindowId(), 463, 595, 2));
    ASSERT_TRUE (pumpUntil ([&] { return recorder.gestures().size() >= 4; }, 2000));
    EXPECT_TRUE (panel.preLabel.isVisible());
    settle();
    EXPECT_GT (parameter (P::amp1AGain).getValue(), 0.5f);
    ASSERT_EQ (recorder.gestures().size(), 4u);
    EXPECT_EQ (undoSteps(), steps + 2);
    park();
}

TEST_F (Amp1Panel, MidiLearnFromAKnobMenu)
{
    auto* handler = processor.getMidiLearnHandler();
    ASSERT_NE (handler, nullptr);
    for (const auto& [side, knob, cc] : { std::tuple (0, 1, 20), std::tuple (1, 7, 21) })
    {
        auto& panel = showPanel (side);
        const int target = (side == 0 ? 38 : 125) + 1 + knob;
        auto* control = panel.knobs()[(size_t)knob];
        const juce::Point<int> centre (knobX[knob], 595);

        clickAt (centre.x, centre.y, 3);
        ASSERT_TRUE (pumpUntil ([] { return menuWindows() > 0; }, 3000));
        pump (100);
        EXPECT_EQ (menuWindows(), 1);
        juce::Component* menu = menuWindow();
        ASSERT_NE (menu, nullptr);

        // The first of the two items: "MIDI Learn - Preset" (the separators are the short rows).
        std::vector<juce::Component*> items;
        for (juce::Component* c : menu->getChildren())
            if (c->isVisible() && c->getHeight() > 12)
                items.push_back (c);
        std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
        ASSERT_GE (items.size(), 2u);
        const auto menuId = (unsigned long)(juce::pointer_sized_uint)menu->getPeer()->getNativeHandle();
        const juce::Point<int> item = menu->getLocalArea (items[0], items[0]->getLocalBounds()).getCentre();
        ASSERT_TRUE (input::move (menuId, item.x, item.y + 1));
        ASSERT_TRUE (input::click (menuId, item.x, item.y));
        ASSERT_TRUE (pumpUntil ([&] { return processor.isLearningMidi(); }, 3000)) << side;
        ASSERT_TRUE (pumpUntil ([] { return menuWindows() == 0; }, 2000));
        const Vantor::MidiBinding& learning = handler->getLearningBinding();
        EXPECT_EQ (learning.type, Vantor::MidiBinding::Type::preset);
        EXPECT_EQ (learning.target, target);
        EXPECT_EQ (learning.min, 0.0f);
        EXPECT_EQ (learning.max, 1.0f);
        EXPECT_TRUE (learning.data.isNull());
        EXPECT_FALSE (learning.tap);
        EXPECT_EQ (control->getMidiLearnData().target, target);

        // A control change through the processor completes it once the bridge's timer drains the queue.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 64), 0);
        processor.processBlock (buffer, midi);
        ASSERT_TRUE (pumpUntil ([&] { return handler->getBinding (0, 0, target, cc).has_value(); }, 2000));
        EXPECT_FALSE (processor.isLearningMidi());
        const Vantor::Variant bindings = processor.getMetadataValue ("MIDI Bindings");
        const juce::String json = Vantor::juce_ext::toJuceString (Vantor::JSONSerializer::serialize (bindings));
        EXPECT_TRUE (json.contains ("{ \"" + juce::String (cc) + "\" : \"" +
                                    parameterRegistry()[(size_t)target].identifier +
                                    "\", \"Min\" : 0, \"Max\" : 1.000000, \"Data\" : null, \"Tap\" : false }"))
            << json;
    }
    handler->clearPresetBindings();
}

//======================================================================================================================
// Layout, on the checker skins.

TEST_F (Amp1Panel, LayoutAtFullAndThreeQuarterWidth)
{
    const float values[8] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.99f, 1.0f };
    for (int k = 0; k < 8; ++k)
        set (P::amp1AGain + k, values[k]);
    set (P::amp1APTType, 1.0f);
    set (P::amp1AStatus, 1.0f);

    for (const int width : { 1600, 1200 })
    {
        auto& host = hostAmpPanel<Amp1Component> (1, 0, width, false);
        host.stop();
        auto& panel = host.get<Amp1Component>();
        panel.idle (true);
        const double r = width / 1600.0;
        const auto scaled = [r] (int size) { return juce::roundToInt (size * r) * 0.54; };
        const juce::Image image = tessivar::test::snapshot (panel, "width" + std::to_string (width));
        ASSERT_EQ (image.getWidth(), width);

        // The plate: its checker colour between the bands, nothing in them.
        const juce::Colour plate = checkerColour ("Amp 1", "Amp1Skin.png");
        EXPECT_TRUE (
            tessivar::test::coloursMatch (tessivar::test::colourAt (image, (int)(100 * r), (int)(300 * r)), plate, 1));

        const auto expectBox = [&] (juce::Colour colour, int x, int y, int frameSize, const std::string& what)
        {
            const juce::Point<int> centre (juce::roundToInt (x * r), juce::roundToInt (y * r));
            const int reach = (int)(25 * r) + (frameSize > 100 ? (int)(12 * r) : 0);
            const juce::Rectangle<int> box = panel_test::boundingBoxIn (
                image, colour, juce::Rectangle<int> (2 * reach, 2 * reach).withCentre (centre), 2);
            EXPECT_NEAR (box.getWidth(), scaled (frameSize), 2.0) << what << " at " << width;
            EXPECT_NEAR (box.getHeight(), scaled (frameSize), 2.0) << what << " at " << width;
            EXPECT_NEAR (box.getX() + box.getWidth() / 2.0, centre.x, 2.0) << what << " at " << width;
            EXPECT_NEAR (box.getY() + box.getHeight() / 2.0, centre.y, 2.0) << what << " at " << width;
        };
        for (int k = 0; k < 8; ++k)
        {
            const int frame = std::min ((int)(111.0f * values[k]), 110);
            EXPECT_EQ (panel.knobs()[(size_t)k]->getShownFrame(), frame);
            const juce::Colour colour = checkerColour ("Amp 1", knobImages[k], frame);
            expectBox (colour, knobX[k], 595, 128, knobImages[k]);
        }
        const juce::Colour off = checkerColour ("Amp 1", "ButtonAmp1EL34Switch.png", 0);
        const juce::Colour on = checkerColour ("Amp 1", "ButtonAmp1EL34Switch.png", 1);
        expectBox (off, 1111, 620, 80, "EL34 switch");
        expectBox (off, 1165, 620, 80, "6L6 switch");
        expectBox (on, 1219, 620, 80, "KT88 switch");
        expectBox (off, 1111, 568, 80, "EL34 light");
        expectBox (off, 1165, 568, 80, "6L6 light");
        expectBox (on, 1219, 568, 80, "KT88 light");
        expectBox (on, 1300, 595, 72, "power switch at rest");
        expectBox (on, 1299, 550, 72, "power light at rest");

        // The labels keep 48 x 20, centred at (x, 660) scaled.
        for (int k = 0; k < 8; ++k)
        {
            const auto* label = panel.labels()[(size_t)k];
            EXPECT_EQ (label->getWidth(), 48);
            EXPECT_EQ (label->getHeight(), 20);
            EXPECT_NEAR (label->getBounds().getCentreX(), juce::roundToInt (knobX[k] * r), 1);
            EXPECT_NEAR (label->getBounds().getCentreY(), juce::roundToInt (660 * r), 1);
        }
        if (width == 1200)
        {
            const auto pre = panel.getLocalArea (&panel.preKnob, panel.preKnob.getLocalBounds());
            EXPECT_NEAR (pre.getCentreX(), 347, 1);
            EXPECT_NEAR (pre.getCentreY(), 446, 1);
            EXPECT_EQ (panel.preLabel.getBounds().getCentre(), juce::Point<int> (347, 495));
        }

        // Shown, the labels are boxes of the label's background at their places.
        for (auto* label : panel.labels())
            label->setVisible (true);
        const juce::Image shown = tessivar::test::snapshot (panel, "labels" + std::to_string (width));
        const juce::Colour labelFill = panel.preLabel.findColour (juce::Label::backgroundColourId);
        ASSERT_TRUE (labelFill.isOpaque());
        for (int k = 0; k < 8; ++k)
            EXPECT_GT (
                tessivar::test::countPixels (shown, labelFill, panel.labels()[(size_t)k]->getBounds().reduced (3), 2),
                30)
                << k;
    }
}

//======================================================================================================================
// MIDI from the audio thread.

TEST_F (Amp1Panel, KnobFollowsAControllerPlayedOnTheAudioThread)
{
    auto& panel = showPanel (0);
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    auto* handler = processor.getMidiLearnHandler();
    ASSERT_NE (handler, nullptr);
    processor.enableMidiLearn (0, P::amp1AGain, 0.0f, 1.0f, Vantor::Variant::null, false, std::nullopt);
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer learn;
        learn.addEvent (juce::MidiMessage::controllerEvent (1, 22, 1), 0);
        processor.processBlock (buffer, learn);
        processor.dispatchAudioThreadEvents();
        ASSERT_TRUE (handler->getBinding (0, 0, P::amp1AGain, 22).has_value());
    }
    set (P::amp1AGain, 0.0f);
    ASSERT_TRUE (panelHost->waitTicks (1));

    std::atomic<int> controllerValue{ 0 };
    std::atomic<bool> stop{ false }, done{ false };
    processor_test::AudioThreadReport report;
    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            int sent = 0;
            report = processor_test::runAudioThread (
                processor, 256, [&] (int) { return !stop.load(); },
                [&] (juce::AudioBuffer<float>& buffer, int)
                {
                    // Outside the block's real-time scope: the block's MIDI, and a pause that keeps the blocks at
                    // about real time while the message thread drains, flushes and polls.
                    buffer.clear();
                    midi.clear();
                    const int wanted = controllerValue.load();
                    if (wanted != sent)
                    {
                        midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, wanted), 0);
                        sent = wanted;
                    }
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                },
                [&] (int) -> juce::MidiBuffer& { return midi; }, done);
        });
    // The first value warms the message thread's side up (its first events take longer); the others are timed.
    for (const int cc : { 1, 127, 0, 64 })
    {
        controllerValue.store (cc);
        const float expected = (float)cc / 127.0f;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // The block puts it in the mirror, the bridge's flush (every 25 ms) in the host parameter, and the host's
        // next tick (every 33 ms) on the knob.
        ASSERT_TRUE (
            pumpUntil ([&] { return std::abs (parameter (P::amp1AGain).getValue() - expected) < 1.0e-3f; }, 2000))
            << cc;
        ASSERT_TRUE (pumpUntil ([&] { return std::abs ((float)panel.preKnob.getValue() - expected) < 1.0e-3f; }, 2000))
            << cc;
        if (cc != 1)
        {
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, latencyLimitMs) << cc;
        }
    }
    stop.store (true);
    audio.join();
    EXPECT_GT (report.blocks, 0);
    EXPECT_TRUE (report.firstFault.empty()) << report.firstFault;
    handler->clearPresetBindings();
    processor.releaseResources();
}

//======================================================================================================================
// Without skins and banks (the no-skins child).

TEST (NoSkinsChild, PanelAmp1WithoutSkinsOrBanks)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::noSkinsChild().fresh();
    panel_test::ParameterRecorder recorder (p);
    Amp1Component panel (p, panel_test::ampBinder (1, 0), "Amp1");

    for (juce::Component* c : panel.getChildren())
    {
        if (dynamic_cast<KnobListeningValueLabel*> (c) == nullptr)
        {
            EXPECT_EQ (c->getBounds().getWidth() + c->getBounds().getHeight(), 0);
        }
    }
    juce::Image image (juce::Image::ARGB, 1600, 900, true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    EXPECT_EQ (tessivar::test::countPixels (image, juce::Colours::transparentBlack, image.getBounds()), 1600 * 900);
    EXPECT_TRUE (tessivar::test::snapshot (panel).isValid());

    // Polling and the tube selection by component calls, on the registered defaults.
    panel.idle (true);
    for (auto* knob : panel.knobs())
        EXPECT_EQ (knob->getValue(), 0.5);
    EXPECT_TRUE (panel.sixL6Switch.getToggleState() && panel.sixL6Light.getToggleState());
    EXPECT_FALSE (panel.sixL6Light.isEnabled());
    EXPECT_TRUE (panel.el34Switch.isEnabled() && panel.kt88Light.isEnabled());
    EXPECT_TRUE (panel.powerSwitch.getToggleState());
    p.getParameters()[P::amp1APTType]->setValueNotifyingHost (1.0f);
    panel.idle (true);
    EXPECT_TRUE (panel.kt88Light.getToggleState() && !panel.kt88Switch.isEnabled());

    // The power switch writes the registered defaults, 0.5 each, in order, without gestures.
    for (int k = 0; k < 8; ++k)
        p.getParameters()[P::amp1AGain + k]->setValueNotifyingHost (k == 0 ? 0.9f : (k == 7 ? 0.1f : 0.5f));
    recorder.clear();
    panel.powerSwitch.triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder.values().size() >= 8; }, 2000));
    const auto values = recorder.values();
    ASSERT_EQ (values.size(), 8u);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (values[(size_t)k].index, P::amp1AGain + k);
        EXPECT_EQ (values[(size_t)k].value, 0.5f);
    }
    EXPECT_TRUE (recorder.gestures().empty());

    // A tube click by component call: one gesture.
    recorder.clear();
    panel.el34Switch.triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder.gestures().size() == 2; }, 2000));
    EXPECT_EQ (p.getParameters()[P::amp1APTType]->getValue(), 0.0f);
}

//======================================================================================================================
// With the generated skins in the whole editor (the smoke child).

TEST (PanelsSmokeChild, Amp1InTheAmpAView)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    TessivarAudioProcessor& p = panel_test::smokeChild().fresh();
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::GUIScalingFactor, Vantor::Variant (1.0));
    p.setSessionMetadataValue (TessivarAudioProcessor::Metadata::Session::ActiveView,
                               Vantor::Variant (Vantor::String ("AmpA")));
    p.getParameters()[P::ampAModel]->setValueNotifyingHost (0.083333336f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    tessivar::test::DesktopHost host (*editor, { 0, 0 });
    Amp1Component* panel = nullptr;
    ASSERT_TRUE (GuiTest::pumpUntil (
        [&]
        {
            dynamic_cast<Vantor::juce_ext::AudioApplicationEditor&> (*editor).idle (false);
            panel = nullptr;
            std::function<void (juce::Component&)> find = [&] (juce::Component& c)
            {
                for (auto* child : c.getChildren())
                {
                    if (auto* a = dynamic_cast<Amp1Component*> (child); a != nullptr && a->isShowing())
                        panel = a;
                    find (*child);
                }
            };
            find (*editor);
            return panel != nullptr;
        },
        3000))
        << "no Amp 1 panel shows in the amp A view";
    host.flush();
    const juce::Image image = tessivar::test::snapshot (*editor);
    ASSERT_TRUE (panel_test::keepPicture (image, panel_test::smokePicture ("amp1-a")));

    // The plate alone as the panel paints it (children left out), where the panel lies in the editor.
    const juce::Rectangle<int> area = editor->getLocalArea (panel, panel->getLocalBounds());
    juce::Image plate (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (plate);
        panel->paint (g);
    }
    // The plate shows over the amp view between the bands (its grille), and every control covers it at its centre.
    const juce::Point<int> grille (area.getX() + panel->getWidth() / 4, area.getY() + panel->getHeight() * 35 / 100);
    EXPECT_TRUE (tessivar::test::coloursMatch (
        tessivar::test::colourAt (image, grille.x, grille.y),
        tessivar::test::colourAt (plate, grille.x - area.getX(), grille.y - area.getY()), 3));
    std::vector<juce::Component*> controls;
    for (auto* knob : panel->knobs())
        controls.push_back (knob);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &panel->el34Switch, &panel->sixL6Switch, &panel->kt88Switch, &panel->el34Light, &panel->sixL6Light,
             &panel->kt88Light, &panel->powerSwitch, &panel->powerLight })
        controls.push_back (c);
    ASSERT_EQ (controls.size(), 16u);
    for (auto* c : controls)
    {
        const juce::Point<int> centre = panel->getLocalArea (c, c->getLocalBounds()).getCentre();
        EXPECT_FALSE (tessivar::test::coloursMatch (
            tessivar::test::colourAt (image, area.getX() + centre.x, area.getY() + centre.y),
            tessivar::test::colourAt (plate, centre.x, centre.y), 6))
            << c->getTitle() << " at " << centre.toString();
    }
}

} // namespace Amp1ComponentTestFile
