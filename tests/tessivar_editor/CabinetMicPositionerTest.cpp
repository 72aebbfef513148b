// The microphone positioner alone on the shared processor: its pointer on the idle pass, real gestures through
// xdotool, the combined-button modes through the window's peer (JUCE ignores a second button pressed while one is
// down), and its MIDI learn menu.
#include "EditorTestSupport.h"

#include "graphics/CabinetMicPositionerComponent.h"
#include "vantor_components/midi/MidiLearnHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CabinetMicPositionerTestFile
{
using editor_test::EditorTest;
using tessivar::test::runCommand;

constexpr int padX = 237, padY = 238, padDistance = 239, padAngle = 240;

/** Every call of the pad, in order. */
struct Recorder : CabinetMicPositionerComponent::MicPositionListener
{
    void onMicPositionChanged (CabinetMicPositionerComponent*) override { events.push_back ("changed"); }
    void onMicDraggingStarted (CabinetMicPositionerComponent*) override { events.push_back ("started"); }
    void onMicDraggingEnded (CabinetMicPositionerComponent*) override { events.push_back ("ended"); }

    int count (const std::string& event) const { return (int)std::count (events.begin(), events.end(), event); }
    std::string last() const { return events.empty() ? std::string() : events.back(); }

    std::vector<std::string> events;
};

/** Idles the pad at 30 Hz, as the editor's timer does through the cabinet view. */
struct Idler : juce::Timer
{
    explicit Idler (CabinetMicPositionerComponent& padToIdle) : pad (padToIdle) { startTimerHz (30); }
    void timerCallback() override { pad.idle (false); }
    CabinetMicPositionerComponent& pad;
};

int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

/** A pad bound to side A's slot 1 (237-240) with a recording listener; shown at (0, 0) when asked. */
struct MicPad : EditorTest
{
    MicPad()
    {
        pad = std::make_unique<CabinetMicPositionerComponent> (processor, "CabinetMicPositionerView");
        for (int role = 0; role < 4; ++role)
            pad->registerParameterBinding (padX + role, role);
        pad->addMicPositionListener (&recorder);
    }

    ~MicPad() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runCommand ("xdotool keyup ctrl 2>&1");
        idler.reset();
        padHost.reset();
        pad.reset();
    }

    void show()
    {
        padHost = std::make_unique<tessivar::test::DesktopHost> (*pad, juce::Point<int> (0, 0));
        idler = std::make_unique<Idler> (*pad);
    }

    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }
    float value (int index) { return parameter (index).getValue(); }
    void set (int index, float v) { parameter (index).setValueNotifyingHost (v); }

    juce::Rectangle<int> drawn() const { return pad->pointer.getBoundsInParent(); }

    /** Scaled by other factors than 0.5 the drawn bounds enclose the pointer's fractional edges: a pixel more. */
    static bool near (juce::Point<int> a, juce::Point<int> b)
    {
        return std::abs (a.x - b.x) <= 1 && std::abs (a.y - b.y) <= 1;
    }

    /** The four parameters at the given values, and the pointer drawn from them. */
    void setAll (float x, float y, float distance, float angle)
    {
        set (padX, x);
        set (padY, y);
        set (padDistance, distance);
        set (padAngle, angle);
        const float ratio = (float)pad->getWidth() / 400.0f;
        const juce::Point<int> centre (juce::roundToInt (ratio * (float)int (40.0f + 320.0f * x)),
                                       juce::roundToInt (ratio * (float)int (40.0f + 320.0f * y)));
        ASSERT_TRUE (pumpUntil ([&] { return near (drawn().getCentre(), centre); })) << drawn().toString();
        recorder.events.clear();
        processor.getUndoRedoHandler().resetHistory();
    }

    // xdotool: moving onto the place the pointer is already at waits 15 s, so every move checks first.
    void moveTo (int x, int y)
    {
        if (pointerAt == juce::Point<int> (x, y))
            return;
        ASSERT_TRUE (tessivar::test::input::move (padHost->getWindowId(), x, y));
        pointerAt = { x, y };
    }

    /** A press; presses follow each other by more than JUCE's double-click time, so none counts as a second click. */
    void press (int x, int y, int button)
    {
        EXPECT_TRUE (pumpUntil ([&] { return juce::Time::getMillisecondCounter() - lastPress > 600; }));
        moveTo (x, y);
        ASSERT_EQ (runCommand ("xdotool mousedown " + std::to_string (button) + " 2>&1").exitCode, 0);
        lastPress = juce::Time::getMillisecondCounter();
    }

    void release (int button)
    {
        const size_t before = recorder.events.size();
        ASSERT_TRUE (tessivar::test::input::release (button));
        ASSERT_TRUE (pumpUntil ([&] { return recorder.events.size() > before && recorder.last() == "ended"; }));
    }

    static void key (const char* upOrDown)
    {
        ASSERT_EQ (runCommand (std::string ("xdotool ") + upOrDown + " ctrl 2>&1").exitCode, 0);
    }

    Recorder recorder;
    std::unique_ptr<CabinetMicPositionerComponent> pad;
    std::unique_ptr<tessivar::test::DesktopHost> padHost;
    std::unique_ptr<Idler> idler;
    juce::Point<int> pointerAt{ -1, -1 };
    juce::uint32 lastPress = 0;
};

TEST_F (MicPad, PointerFollowsTheParametersOnTheIdlePass)
{
    // Before any idle pass: the middle of the pad at full size, bound or not.
    CabinetMicPositionerComponent unbound (processor, "CabinetMicPositionerView");
    EXPECT_EQ (unbound.getBounds(), juce::Rectangle<int> (0, 0, 400, 400));
    EXPECT_EQ (unbound.pointer.getBounds(), juce::Rectangle<int> (136, 136, 128, 128));
    EXPECT_EQ (unbound.pointer.getName(), "PointerComponent");
    EXPECT_EQ (unbound.pointer.knob.getBounds(), juce::Rectangle<int> (0, 0, 128, 128));
    EXPECT_EQ (unbound.pointer.knob.getNumFrames(), 45);
    EXPECT_TRUE (unbound.pointer.knob.hasRectangularHitTest());
    EXPECT_EQ (drawn(), juce::Rectangle<int> (136, 136, 128, 128));

    // The defaults X 0.3, Y 0.5, distance 0: the first pass scales and places.
    ASSERT_FLOAT_EQ (value (padX), 0.3f);
    ASSERT_FLOAT_EQ (value (padY), 0.5f);
    ASSERT_FLOAT_EQ (value (padDistance), 0.0f);
    pad->idle (true);
    EXPECT_EQ (drawn(), juce::Rectangle<int> (104, 168, 64, 64));

    // X = Y = 1 from outside: drawn on the circle at 45 degrees, the parameters keep 1.
    set (padX, 1.0f);
    set (padY, 1.0f);
    pad->idle (true);
    EXPECT_EQ (drawn().getCentre(), juce::Point<int> (313, 313)) << drawn().toString();
    EXPECT_EQ (value (padX), 1.0f);
    EXPECT_EQ (value (padY), 1.0f);

    // The distance scales the pointer 64 .. 96 around the same centre.
    for (const auto& [distance, size] : { std::pair (1.0f, 96), std::pair (0.5f, 80), std::pair (0.0f, 64) })
    {
        set (padDistance, distance);
        pad->idle (true);
        EXPECT_GE (drawn().getWidth(), size) << distance;
        EXPECT_LE (drawn().getWidth(), size + 1) << distance;
        EXPECT_TRUE (near (drawn().getCentre(), { 313, 313 })) << distance << " " << drawn().toString();
    }

    // Placement only when the clamped position or the distance changed.
    pad->pointer.setTopLeftPosition (0, 0);
    pad->idle (true);
    EXPECT_EQ (drawn().getPosition(), juce::Point<int> (0, 0));
    set (padX, 0.5f);
    set (padY, 0.5f);
    pad->idle (true);
    EXPECT_EQ (drawn(), juce::Rectangle<int> (168, 168, 64, 64));

    // The angle picks the frame: 45 frames, the last from 44/45 on.
    for (const auto& [angle, frame] :
         { std::pair (1.0f, 44), std::pair (0.999f, 44), std::pair (0.5f, 22), std::pair (0.0f, 0) })
    {
        set (padAngle, angle);
        pad->idle (true);
        EXPECT_EQ (pad->pointer.knob.getShownFrame(), frame) << angle;
        const juce::Image picture = tessivar::test::snapshot (*pad, "angle-" + std::to_string (frame));
        EXPECT_TRUE (
            tessivar::test::coloursMatch (tessivar::test::colourAt (picture, 200, 200),
                                          tessivar::test::checkerColour ("Commons", "KnobMicrophone.png", frame), 2))
            << angle << " " << tessivar::test::colourAt (picture, 200, 200).toString();
        EXPECT_EQ (tessivar::test::colourAt (picture, 20, 20).getAlpha(), 0) << "the pad itself draws nothing";
    }

    // Unbound roles only at a resize: the middle, here at half size.
    unbound.setSize (200, 200);
    EXPECT_EQ (unbound.pointer.getBounds(), juce::Rectangle<int> (68, 68, 64, 64));
}

TEST_F (MicPad, RealGesturesOnThePointer)
{
    show();
    namespace input = tessivar::test::input;

    // A press outside the pointer (which also gives the window the focus the menu needs): no start, no change,
    // but the release is told.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    press (10, 10, 1);
    moveTo (60, 60);
    release (1);
    EXPECT_EQ (recorder.events, std::vector<std::string> ({ "ended" }));
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));

    // Left drags: X then Y, one gesture each per drag event, clamped into the circle.
    struct Drag
    {
        int x, y;
        float expectedX, expectedY;
    };
    for (const Drag& drag :
         { Drag{ 280, 120, 0.75f, 0.25f }, Drag{ 410, 410, 0.8535534f, 0.8535534f }, Drag{ 200, 20, 0.5f, 0.0f } })
    {
        setAll (0.3f, 0.5f, 0.0f, 0.0f);
        press (136, 200, 1);
        ASSERT_TRUE (pumpUntil ([&] { return recorder.count ("started") == 1; }));
        moveTo ((136 + drag.x) / 2, (200 + drag.y) / 2);
        moveTo (drag.x, drag.y);
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (value (padX) - drag.expectedX) < 1e-6f; })) << drag.x;
        release (1);
        EXPECT_NEAR (value (padX), drag.expectedX, 1e-6f) << drag.x;
        EXPECT_NEAR (value (padY), drag.expectedY, 1e-6f) << drag.x;
        const int changes = recorder.count ("changed");
        EXPECT_GE (changes, 1);
        EXPECT_EQ (recorder.events.front(), "started");
        EXPECT_EQ ((int)recorder.events.size(), changes + 2);
        const auto& history = processor.getUndoRedoHandler();
        ASSERT_EQ (history.getNumActions(), 2 * changes);
        for (int i = 0; i < history.getNumActions(); ++i)
            EXPECT_EQ (history.getAction (i).getParameterIdentifier().intValue(), i % 2 == 0 ? padX : padY);
        EXPECT_EQ (modalCount(), 0) << "a left drag opens no menu";
    }

    // Control + left: the distance, growing downwards, each step from the press; control let go before the button.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    key ("keydown");
    press (136, 200, 1);
    moveTo (136, 240);
    ASSERT_TRUE (pumpUntil ([&] { return value (padDistance) == 0.5f; })) << value (padDistance);
    moveTo (136, 300);
    ASSERT_TRUE (pumpUntil ([&] { return value (padDistance) == 1.0f; })) << value (padDistance);
    key ("keyup");
    release (1);
    EXPECT_EQ (value (padX), 0.3f);
    EXPECT_EQ (modalCount(), 0);

    setAll (0.3f, 0.5f, 1.0f, 0.0f);
    key ("keydown");
    press (136, 200, 1);
    moveTo (136, 100);
    ASSERT_TRUE (pumpUntil ([&] { return value (padDistance) == 0.0f; })) << value (padDistance);
    key ("keyup");
    release (1);

    // The right button: the angle, growing upwards; no menu after an angle drag.
    setAll (0.3f, 0.5f, 0.0f, 0.2f);
    press (136, 200, 3);
    moveTo (136, 184);
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (value (padAngle) - 0.4f) < 1e-6f; })) << value (padAngle);
    release (3);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (recorder.events.front(), "started");

    // A right-click without a move: the menu of four items, closed by Escape, nothing changed.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    press (136, 200, 3);
    release (3);
    EXPECT_EQ (recorder.events, std::vector<std::string> ({ "started", "ended" }));
    ASSERT_EQ (modalCount(), 1);
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    pump (100);
    EXPECT_TRUE (
        tessivar::test::screenshotWindow ((unsigned long)(juce::pointer_sized_int)menu->getWindowHandle(), "menu")
            .isValid());
    ASSERT_TRUE (input::key ("Escape"));
    ASSERT_TRUE (pumpUntil ([] { return modalCount() == 0; }));
    EXPECT_FALSE (processor.isLearningMidi());
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);

    // The middle button: started and ended, nothing else.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    press (136, 200, 2);
    moveTo (136, 150);
    release (2);
    EXPECT_EQ (recorder.events, std::vector<std::string> ({ "started", "ended" }));
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);

    // A double-click: four gestures back to the middle, told once after the two clicks.
    setAll (0.3f, 0.5f, 0.4f, 0.6f);
    EXPECT_TRUE (pumpUntil ([&] { return juce::Time::getMillisecondCounter() - lastPress > 600; }));
    moveTo (136, 200);
    ASSERT_EQ (runCommand ("xdotool click --repeat 2 --delay 60 1 2>&1").exitCode, 0);
    ASSERT_TRUE (pumpUntil ([&] { return recorder.count ("changed") == 1; }));
    EXPECT_EQ (recorder.events, std::vector<std::string> ({ "started", "ended", "started", "ended", "changed" }));
    EXPECT_EQ (value (padX), 0.5f);
    EXPECT_EQ (value (padY), 0.5f);
    EXPECT_EQ (value (padDistance), 0.0f);
    EXPECT_EQ (value (padAngle), 0.0f);
    const auto& history = processor.getUndoRedoHandler();
    ASSERT_EQ (history.getNumActions(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (history.getAction (i).getParameterIdentifier().intValue(), padX + i);
}

/** Mouse events straight into the window's peer, a second apart (never a double-click). */
struct PeerMouse
{
    ~PeerMouse() { juce::ModifierKeys::currentModifiers = {}; }

    void send (float x, float y, juce::ModifierKeys mods)
    {
        time += 1000;
        // As the window system's peer does: the keys of the event become the current modifiers first.
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time);
    }

    /** Press with the flags, move through the points with them, release with the flags left afterwards. */
    void gesture (juce::Point<float> from, std::vector<juce::Point<float>> through, juce::ModifierKeys held,
                  juce::ModifierKeys after = {})
    {
        send (from.x, from.y, {}); // JUCE finds the component under the mouse on a move, not on a press
        send (from.x, from.y, held);
        for (const auto& point : through)
            send (point.x, point.y, held);
        send (through.empty() ? from.x : through.back().x, through.empty() ? from.y : through.back().y, after);
    }

    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (MicPad, CombinedButtonsScaleAndUndoThroughThePeer)
{
    show();
    ASSERT_NE (padHost->getPeer(), nullptr);
    PeerMouse mouse{ *padHost->getPeer() };
    using M = juce::ModifierKeys;
    const M left (M::leftButtonModifier), right (M::rightButtonModifier), middle (M::middleButtonModifier),
        ctrl (M::ctrlModifier);
    const juce::Point<float> centre (136.0f, 200.0f);

    // Left + control + right: the angle.
    setAll (0.3f, 0.5f, 0.0f, 0.2f);
    mouse.gesture (centre, { { 136.0f, 184.0f } }, left.withFlags (M::ctrlModifier | M::rightButtonModifier));
    EXPECT_NEAR (value (padAngle), 0.4f, 1e-6f);
    EXPECT_EQ (value (padDistance), 0.0f);
    EXPECT_EQ (modalCount(), 0);

    // Left + right without control: the position.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    mouse.gesture (centre, { { 280.0f, 120.0f } }, left.withFlags (M::rightButtonModifier));
    EXPECT_FLOAT_EQ (value (padX), 0.75f);
    EXPECT_FLOAT_EQ (value (padY), 0.25f);

    // The right button alone: the angle.
    setAll (0.3f, 0.5f, 0.0f, 0.2f);
    mouse.gesture (centre, { { 136.0f, 184.0f } }, right);
    EXPECT_NEAR (value (padAngle), 0.4f, 1e-6f);

    // The middle button: nothing but started and ended.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    mouse.gesture (centre, { { 200.0f, 150.0f } }, middle);
    EXPECT_EQ (recorder.events, std::vector<std::string> ({ "started", "ended" }));
    EXPECT_EQ (processor.getUndoRedoHandler().getNumActions(), 0);

    // A listener added twice is told once.
    pad->addMicPositionListener (&recorder);
    EXPECT_EQ (pad->getNumMicPositionListeners(), 1);

    // A position drag of one move: two undo steps, X then Y; undoing both brings 0.3 and 0.5 back.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    mouse.gesture (centre, { { 280.0f, 120.0f } }, left);
    EXPECT_EQ (recorder.events, std::vector<std::string> ({ "started", "changed", "ended" }));
    auto& history = processor.getUndoRedoHandler();
    ASSERT_EQ (history.getNumActions(), 2);
    EXPECT_EQ (history.getAction (0).getParameterIdentifier().intValue(), padX);
    EXPECT_EQ (history.getAction (1).getParameterIdentifier().intValue(), padY);
    history.undo();
    history.undo();
    EXPECT_FLOAT_EQ (value (padX), 0.3f);
    EXPECT_FLOAT_EQ (value (padY), 0.5f);

    // Releasing a control-drag over the pointer with control still held opens the menu.
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    mouse.gesture (centre, { { 136.0f, 208.0f }, { 140.0f, 204.0f } }, left.withFlags (M::ctrlModifier), ctrl);
    EXPECT_NEAR (value (padDistance), 0.05f, 1e-6f);
    EXPECT_EQ (modalCount(), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return modalCount() == 0; }));
    EXPECT_FALSE (processor.isLearningMidi());

    // At 200 x 200 the travel is 40 pixels: from 0.5, 20 down give 1, further keeps 1, 40 up give 0.
    pad->setSize (200, 200);
    setAll (0.5f, 0.5f, 0.5f, 0.0f);
    const M leftCtrl = left.withFlags (M::ctrlModifier);
    mouse.send (100.0f, 100.0f, {});
    mouse.send (100.0f, 100.0f, leftCtrl);
    mouse.send (100.0f, 120.0f, leftCtrl);
    EXPECT_EQ (value (padDistance), 1.0f);
    mouse.send (100.0f, 150.0f, leftCtrl);
    EXPECT_EQ (value (padDistance), 1.0f);
    mouse.send (100.0f, 60.0f, leftCtrl);
    EXPECT_EQ (value (padDistance), 0.0f);
    mouse.send (100.0f, 60.0f, {});
    EXPECT_EQ (modalCount(), 0) << "released away from the pointer";
}

TEST_F (MicPad, MidiLearnMenuStartsTheLearnOfXOrY)
{
    // The menu: two items per axis, a separator between.
    std::vector<std::pair<int, juce::String>> items;
    int separators = 0;
    const juce::PopupMenu menu = CabinetMicPositionerComponent::createMidiLearnMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().isSeparator)
            ++separators;
        else
            items.emplace_back (it.getItem().itemID, it.getItem().text);
    }
    EXPECT_EQ (separators, 1);
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>>{ { 1, "X Position MIDI Learn - Preset" },
                                                                  { 2, "X Position MIDI Learn - Global" },
                                                                  { 3, "Y Position MIDI Learn - Preset" },
                                                                  { 4, "Y Position MIDI Learn - Global" } }));

    auto* handler = processor.getMidiLearnHandler();
    ASSERT_NE (handler, nullptr);
    for (const int ignored : { 0, 5, -1 })
    {
        pad->handleMidiLearnMenuResult (ignored);
        EXPECT_FALSE (processor.isLearningMidi()) << ignored;
    }

    struct Row
    {
        int result, type, target, cc;
    };
    for (const Row& row :
         { Row{ 1, 0, padX, 21 }, Row{ 2, 1, padX, 22 }, Row{ 3, 0, padY, 23 }, Row{ 4, 1, padY, 24 } })
    {
        pad->handleMidiLearnMenuResult (row.result);
        ASSERT_TRUE (processor.isLearningMidi()) << row.result;
        const Vantor::MidiBinding& learning = handler->getLearningBinding();
        EXPECT_EQ ((int)learning.type, row.type) << row.result;
        EXPECT_EQ (learning.target, row.target) << row.result;
        EXPECT_EQ (learning.min, 0.0f);
        EXPECT_EQ (learning.max, 1.0f);
        EXPECT_TRUE (learning.data.isNull());
        EXPECT_FALSE (learning.tap);

        // A control change through the audio path completes it once the bridge drains its queue.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, row.cc, 64), 0);
        processor.processBlock (buffer, midi);
        ASSERT_TRUE (pumpUntil (
            [&] { return processor.getAudioThreadEvents().getNumQueued() == 0 && !processor.isLearningMidi(); }));
        EXPECT_TRUE (handler->getBinding (row.type, 0, row.target, row.cc).has_value()) << row.result;

        Vantor::MidiMessageReference reference;
        reference.type = Vantor::MidiMessageType::controllerChange;
        reference.number = row.cc;
        handler->removeBinding (row.target, reference, row.type == 0);
    }
}

TEST_F (MicPad, MenuResultAfterThePadHasGoneDoesNothing)
{
    show();
    setAll (0.3f, 0.5f, 0.0f, 0.0f);
    press (10, 10, 1);
    release (1);
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    press (136, 200, 3);
    release (3);
    ASSERT_EQ (modalCount(), 1);

    // The pad goes, its window stays; the first item is picked in the menu that is still open.
    idler.reset();
    pad.reset();
    pump (100);
    ASSERT_EQ (modalCount(), 1);
    ASSERT_TRUE (tessivar::test::input::key ("Down"));
    ASSERT_TRUE (tessivar::test::input::key ("Return"));
    ASSERT_TRUE (pumpUntil ([] { return modalCount() == 0; }));
    pump (100);
    EXPECT_FALSE (processor.isLearningMidi());
}

} // namespace CabinetMicPositionerTestFile
