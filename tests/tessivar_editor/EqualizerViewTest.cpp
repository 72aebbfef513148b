// The equaliser view on the shared processor, with the checker skins.
#include "EditorTestSupport.h"

#include "Parameters/ParameterRegistry.h"
#include "graphics/EqualizerViewComponent.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/juce_ext/JuceStrings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace EqualizerViewTestFile
{
using editor_test::EditorTest;
using P = TessivarAudioProcessor::Parameter;
using View = TessivarAudioProcessorEditor::View;
namespace input = tessivar::test::input;
using tessivar::test::colourAt;
using tessivar::test::coloursMatch;

/** A parameter's gesture and values, as "begin", "value", "end". */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
    {
        // Listening starts here, so anything written to the parameter before the log is built
        // stays out of the entries. Tests set the starting value first and build the log after it.
        // The parameter must outlive the log, because the destructor calls it to stop listening.
        parameter.addListener (this);
    }
    ~GestureLog() override { parameter.removeListener (this); }

    // Entries are appended in the order the callbacks arrive and never cleared. A log of "begin",
    // "value", "end" therefore proves that the write happened inside the gesture, not just that
    // all three happened.
    void parameterValueChanged (int, float) override { entries.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { entries.push_back (starting ? "begin" : "end"); }

    // Looks at the last entry alone. An empty log counts as not ended, so a wait on this can start
    // before the first event has arrived.
    bool ended() const { return !entries.empty() && entries.back() == "end"; }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> entries;
};

/** Counts every write and gesture of every host parameter. */
struct AllParametersLog : juce::AudioProcessorParameter::Listener
{
    explicit AllParametersLog (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        // Registers with each parameter the processor lists, so a write to an unexpected parameter
        // is counted as well. The destructor walks the same list, so the processor has to outlive
        // the log.
        for (auto* p : processor.getParameters())
            p->addListener (this);
    }
    ~AllParametersLog() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener (this);
    }
    // Writes and gestures share one counter, so a single check for zero rules out both, including
    // a gesture that opens and closes without a value.
    void parameterValueChanged (int, float) override { ++events; }
    void parameterGestureChanged (int, bool) override { ++events; }

    juce::AudioProcessor& processor;
    int events = 0;
};

/** Counts the mouse-ups anywhere in a component, so that a test knows its real clicks have arrived. */
struct ClickCounter : juce::MouseListener
{
    explicit ClickCounter (juce::Component& componentToWatch) : component (componentToWatch)
    {
        // The second argument asks for the events of nested children too. Without it a mouse-up on
        // a knob or button inside the component would not be counted.
        component.addMouseListener (this, true);
    }
    ~ClickCounter() override { component.removeMouseListener (this); }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    juce::Component& component;
    int ups = 0;
};

/** One knob of the view with its table row. */
struct Knob
{
    FilmStripKnob* knob;
    int parameter;
    // In the knob's own units, 0 to 10, not the parameter's 0 to 1.
    double doubleClickValue;
    float scale;
    // The centre of the knob in the view at its full size of 1600 x 900. At any other size it has
    // to be scaled.
    int x, y;
    // Null for the six knobs without a value label, so loops over the table check it before use.
    KnobListeningValueLabel* label;
};

// The table is built anew on each call and points into the view it is given. Tests that show an
// editor must pass the editor's view, not the fixture's own one, or they would read and turn knobs
// that are not on the screen.
std::vector<Knob> knobsOf (EqualizerViewComponent& v)
{
    return {
        { &v.hpFreqKnob, P::eqHPFreq, 0, 0.57f, 513, 507, nullptr },
        { &v.lpFreqKnob, P::eqLPFreq, 0, 0.57f, 513, 397, nullptr },
        { &v.hsFreqKnob, P::eqHSFreq, 10, 0.57f, 1087, 397, nullptr },
        { &v.hsGainKnob, P::eqHSGain, 5, 0.56f, 1068, 504, &v.hsGainLabel },
        { &v.lsFreqKnob, P::eqLSFreq, 0, 0.57f, 622, 397, nullptr },
        { &v.lsGainKnob, P::eqLSGain, 5, 0.56f, 641, 504, &v.lsGainLabel },
        { &v.lmfFreqKnob, P::eqLMFFreq, 0, 0.57f, 817, 397, &v.lmfFreqLabel },
        { &v.lmfGainKnob, P::eqLMFGain, 5, 0.56f, 776, 504, &v.lmfGainLabel },
        { &v.lmfQKnob, P::eqLMFQ, 5, 0.57f, 741, 397, nullptr },
        { &v.hmfFreqKnob, P::eqHMFFreq, 10, 0.57f, 893, 397, &v.hmfFreqLabel },
        { &v.hmfGainKnob, P::eqHMFGain, 5, 0.56f, 929, 504, &v.hmfGainLabel },
        { &v.hmfQKnob, P::eqHMFQ, 5, 0.57f, 969, 397, nullptr },
    };
}

/** The label centres of the table. */
juce::Point<int> labelCentre (EqualizerViewComponent& v, const KnobListeningValueLabel* label)
{
    // Frequency labels sit 40 above their knob's centre (397 - 40 = 357) and gain labels 50 below
    // it (504 + 50 = 554), in full-size coordinates.
    if (label == &v.lmfFreqLabel)
        return { 817, 357 };
    if (label == &v.hmfFreqLabel)
        return { 893, 357 };
    if (label == &v.lsGainLabel)
        return { 641, 554 };
    if (label == &v.hsGainLabel)
        return { 1068, 554 };
    if (label == &v.lmfGainLabel)
        return { 776, 554 };
    // What remains is the high-mid gain label. Any other pointer, null included, would also get
    // this point, so callers pass only labels from the table.
    return { 929, 554 };
}

// Builds an event to hand straight to a component's mouse methods, without the window system.
// Press position and current position are both the component's centre and the press time is now,
// so the event reads as a click without movement.
juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods, int clicks)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent (source, centre, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, centre,
                             now, clicks, false);
}

struct EqView : EditorTest
{
    // The index must be one the processor has, since the pointer is dereferenced without a check.
    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }
    float value (int index) { return parameter (index).getValue(); }
    // Tells the parameter's listeners as well, so a log that is already listening records this
    // write. Call it before building the log if the write is only preparation.
    void setValue (int index, float v) { parameter (index).setValueNotifyingHost (v); }
    int undoSteps() { return processor.getUndoRedoHandler().getNumActions(); }

    /** The editor at 1200 x 675 on the equaliser view, its timer stopped: the test runs the ticks. */
    EqualizerViewComponent& showView()
    {
        // The timer is stopped before anything else so that no tick of its own can move a control
        // between two checks. The explicit idle pass then brings the newly active view in line
        // with the parameters. The pointer watch comes last because it needs the finished editor.
        auto& e = makeEditor (true);
        e.stopTimer();
        e.setActiveView (View::EQ);
        e.idle (true);
        pointer = std::make_unique<tessivar::test::PointerWatch> (e);
        // This is the editor's own view, a different object from the fixture's member of the same
        // type. Both work on the same processor.
        return e.equalizerView;
    }

    /** Moves the pointer to a free spot of the window, never the one it was last parked on (xdotool's synchronous
        move waits long for a pointer that is already there), and waits until the editor has seen it there. */
    bool park (unsigned long window)
    {
        // The counter is static, so it carries on from one test to the next in the same process.
        // It cycles through eight spots, x from 30 to 44 in steps of 2, and two calls in a row
        // never give the same one.
        static int turn = 0;
        turn = (turn + 1) % 8;
        return pointer->moveTo (window, 30 + 2 * turn, 620);
    }

    /** A real left click where the editor has seen the pointer arrive. */
    bool clickAt (unsigned long window, juce::Point<int> point)
    {
        // The click is sent only if the move succeeded. Otherwise it would land wherever the
        // pointer happened to be.
        return pointer->moveTo (window, point.x, point.y) && input::command ("click 1");
    }

    /** A real left press where the editor has seen the pointer arrive, taken by the given control. */
    bool pressOn (unsigned long window, juce::Point<int> point, juce::Component& control)
    {
        // Returns with the button still held down, so the caller has to release it. Waiting for
        // the control to report the press shows that it went to this control and not to a
        // neighbour.
        return pointer->moveTo (window, point.x, point.y) && input::command ("mousedown 1") &&
               pumpUntil ([&] { return control.isMouseButtonDown(); });
    }

    // A view outside any editor, at its full size. No editor idles it, so tests call its idle
    // method themselves. It is built after the base fixture has restored the processor's saved
    // state.
    EqualizerViewComponent view{ processor, "EQ View" };
    // Belongs to the derived fixture, so it is destroyed before the base destructor deletes the
    // editor it watches.
    std::unique_ptr<tessivar::test::PointerWatch> pointer;
};

TEST_F (EqView, LabelTextsAsTheViewWritesThemAndAsTheLabelShowsThem)
{
    const struct
    {
        juce::Slider* knob;
        KnobListeningValueLabel* label;
        double value;
        // Gains run linearly, 3.2 dB per knob unit from -16 dB: 5 gives -16 + 16 = 0 dB.
        // Frequencies do not: the middle of the 40 to 1200 Hz range reads 156 Hz, which is why
        // several points between the ends are listed.
        const char* text;
    } rows[] = {
        { &view.lsGainKnob, &view.lsGainLabel, 0, "-16.0 dB" },
        { &view.hsGainKnob, &view.hsGainLabel, 5, "0.0 dB" },
        { &view.lmfGainKnob, &view.lmfGainLabel, 10, "16.0 dB" },
        { &view.hmfGainKnob, &view.hmfGainLabel, 0, "-16.0 dB" },
        { &view.hmfGainKnob, &view.hmfGainLabel, 5, "0.0 dB" },
        { &view.lsGainKnob, &view.lsGainLabel, 10, "16.0 dB" },
        { &view.lmfFreqKnob, &view.lmfFreqLabel, 0, "40.0 Hz" },
        { &view.lmfFreqKnob, &view.lmfFreqLabel, 2.5, "81.4 Hz" },
        { &view.lmfFreqKnob, &view.lmfFreqLabel, 5, "156.0 Hz" },
        { &view.lmfFreqKnob, &view.lmfFreqLabel, 7.5, "330.0 Hz" },
        { &view.lmfFreqKnob, &view.lmfFreqLabel, 10, "1200.0 Hz" },
        { &view.hmfFreqKnob, &view.hmfFreqLabel, 0, "0.6 KHz" },
        { &view.hmfFreqKnob, &view.hmfFreqLabel, 5, "2.3 KHz" },
        { &view.hmfFreqKnob, &view.hmfFreqLabel, 7.5, "4.9 KHz" },
        { &view.hmfFreqKnob, &view.hmfFreqLabel, 10, "18.0 KHz" },
    };
    for (const auto& row : rows)
    {
        // Moves the knob to some other value first. A slider that is set to the value it already
        // has sends no notification, and the label would then keep its old text, so the next call
        // has to be a real change.
        row.knob->setValue (row.value == 0 ? 1.0 : 0.0, juce::sendNotificationSync);
        row.knob->setValue (row.value, juce::sendNotificationSync);
        // Checks the text in two ways: as the view computes it for a value, and as the label took
        // it over by listening to the knob.
        EXPECT_EQ (view.labelTextFor (*row.knob, row.value), row.text) << row.value;
        EXPECT_EQ (row.label->getText(), row.text) << row.value;
        EXPECT_EQ (row.label->getSlider(), row.knob);
        // A value set from code updates the text but must not make the label pop up.
        EXPECT_FALSE (row.label->isVisible());
    }
    for (const auto& k : knobsOf (view))
        if (k.label == nullptr)
        {
            EXPECT_EQ (view.labelTextFor (*k.knob, 5.0), "");
        }
}

TEST_F (EqView, KnobsWriteTheirParametersTheLowPassInvertedAndIdleSetsThemBack)
{
    for (const auto& k : knobsOf (view))
    {
        EXPECT_EQ (k.knob->getRange(), juce::Range<double> (0.0, 10.0));
        EXPECT_EQ (k.knob->getInterval(), 0.0);
        // A knob at 2.5 of 10 writes 0.25. The low-pass knob runs the other way and writes 1 -
        // 0.25 = 0.75.
        k.knob->setValue (2.5, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (value (k.parameter), k.knob == &view.lpFreqKnob ? 0.75f : 0.25f) << k.parameter;
    }
    view.lpFreqKnob.setValue (10.0, juce::sendNotificationSync);
    EXPECT_EQ (value (P::eqLPFreq), 0.0f);

    // The opposite direction: idle reads the parameter and places the knob, with the same
    // inversion. A parameter of 0.25 puts the low-pass knob at 10 x (1 - 0.25) = 7.5.
    setValue (P::eqLPFreq, 1.0f);
    view.idle (true);
    EXPECT_EQ (view.lpFreqKnob.getValue(), 0.0);
    setValue (P::eqLPFreq, 0.25f);
    view.idle (true);
    EXPECT_EQ (view.lpFreqKnob.getValue(), 7.5);

    // Frames: the reversed high-shelf selector shows its first frame at 10 and its last at 0.
    view.hsFreqKnob.setValue (10.0, juce::dontSendNotification);
    EXPECT_EQ (view.hsFreqKnob.getShownFrame(), 0);
    for (const auto& k : knobsOf (view))
        k.knob->setValue (0.0, juce::dontSendNotification);
    // Only the high-shelf selector has its pictures reversed, so at 0 it shows frame 5, the last
    // of six. The low-pass knob inverts its parameter but not its pictures and shows frame 0 like
    // the rest.
    for (const auto& k : knobsOf (view))
        EXPECT_EQ (k.knob->getShownFrame(), k.knob == &view.hsFreqKnob ? 5 : 0) << k.parameter;

    // The power switch and its lamp follow parameter 222.
    for (const float status : { 0.0f, 0.49f, 0.5f, 1.0f })
    {
        // 0.49 and 0.5 lie on either side of the threshold: the switch counts as on from 0.5
        // upwards, with 0.5 included.
        setValue (P::eqStatus, status);
        view.idle (true);
        EXPECT_EQ (view.powerButton.getToggleState(), status >= 0.5f);
        EXPECT_EQ (view.powerIndicator.getToggleState(), status >= 0.5f);
    }
}

TEST_F (EqView, DoubleAndAltClickReturnTheKnobsInOneGesture)
{
    int differing = 0;
    for (const auto& k : knobsOf (view))
    {
        // The parameter's default puts the knob here; six knobs return elsewhere.
        const float p = parameterRegistry()[(size_t)k.parameter].defaultValue;
        // Turns the parameter's default into a knob position, inverted for the low-pass knob, so
        // that it can be compared with the position a double-click returns to.
        const double defaultPosition = 10.0 * (k.knob == &view.lpFreqKnob ? 1.0f - p : p);
        if (std::abs (defaultPosition - k.doubleClickValue) > 1.0e-6)
            ++differing;

        for (const bool alt : { false, true })
        {
            // Starts away from the target, at 2 when the target is 5 and at 5 when it is 0 or 10,
            // so that the return is a real change. The history is reset and the log built only
            // afterwards, which keeps this write out of both.
            k.knob->setValue (k.doubleClickValue == 5 ? 2.0 : 5.0, juce::sendNotificationSync);
            processor.getUndoRedoHandler().resetHistory();
            GestureLog log (parameter (k.parameter));
            if (alt)
            {
                const auto mods =
                    juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
                // The Alt return is driven through a press and a release, so that a gesture opened
                // by the one has been closed by the other before the log is read.
                k.knob->mouseDown (mouseEvent (*k.knob, mods, 1));
                k.knob->mouseUp (mouseEvent (*k.knob, mods, 1));
            }
            else
            {
                const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
                k.knob->mouseDoubleClick (mouseEvent (*k.knob, mods, 2));
            }
            EXPECT_EQ (k.knob->getValue(), k.doubleClickValue) << k.parameter << (alt ? " alt" : " double");
            // The expected parameter value: a target of 10 on the high-shelf frequency gives 1.0,
            // and a target of 0 on the inverted low-pass knob gives 1 - 0 = 1.0.
            const float n = (float)k.doubleClickValue / 10.0f;
            EXPECT_FLOAT_EQ (value (k.parameter), k.knob == &view.lpFreqKnob ? 1.0f - n : n) << k.parameter;
            EXPECT_EQ (log.entries, (std::vector<std::string>{ "begin", "value", "end" })) << k.parameter;
            // The whole return has to be undone by one step, so the gesture may not leave separate
            // entries behind.
            EXPECT_EQ (undoSteps(), 1) << k.parameter;
        }
    }
    // Ties the table to the registry's defaults. It shows that the double-click positions are
    // values of their own and fails if a changed default makes another knob agree or differ.
    EXPECT_EQ (differing, 6);
}

TEST_F (EqView, TypedValuesMoveTheKnobWithoutAGesture)
{
    const struct
    {
        juce::Slider* knob;
        KnobListeningValueLabel* label;
        int parameter;
        const char* typed;
        double knobAfter; // negative: unchanged
    } rows[] = {
        { &view.lsGainKnob, &view.lsGainLabel, P::eqLSGain, "3,5 dB", 6.09375 },
        { &view.hmfFreqKnob, &view.hmfFreqLabel, P::eqHMFFreq, "2500", 10.0 },
        { &view.lmfGainKnob, &view.lmfGainLabel, P::eqLMFGain, "abc", -1.0 },
        { &view.lmfGainKnob, &view.lmfGainLabel, P::eqLMFGain, "", -1.0 },
        { &view.hsGainKnob, &view.hsGainLabel, P::eqHSGain, "-50 dB", 0.0 },
        { &view.lmfFreqKnob, &view.lmfFreqLabel, P::eqLMFFreq, "1e9 Hz", 10.0 },
        { &view.hmfGainKnob, &view.hmfGainLabel, P::eqHMFGain, "nan", -1.0 },
    };
    for (const auto& row : rows)
    {
        // 3.0 differs from every expected result in the table, so a knob still at 3 afterwards can
        // only mean that the text was refused.
        row.knob->setValue (3.0, juce::sendNotificationSync);
        processor.getUndoRedoHandler().resetHistory();
        GestureLog log (parameter (row.parameter));
        row.label->showEditor();
        auto* editor = row.label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << row.typed;
        // Fills the editor without a change message. The text is committed by the Return key in
        // the next line, as it would be for a user.
        editor->setText (row.typed, false);
        row.label->textEditorReturnKeyPressed (*editor);
        const double expected = row.knobAfter < 0 ? 3.0 : row.knobAfter;
        EXPECT_DOUBLE_EQ (row.knob->getValue(), expected) << row.typed;
        EXPECT_FLOAT_EQ (value (row.parameter), (float)expected / 10.0f) << row.typed;
        // The parameter does follow the typed value, but without a gesture, and so without an undo
        // step.
        EXPECT_EQ (std::count (log.entries.begin(), log.entries.end(), "begin"), 0) << row.typed;
        EXPECT_EQ (undoSteps(), 0) << row.typed;
        EXPECT_FALSE (row.label->isVisible());
    }
    // The first row's result still stands after the others, since none of them touches the
    // low-shelf gain.
    EXPECT_EQ (value (P::eqLSGain), 0.609375f);
}

TEST_F (EqView, MidiLearnEntriesOnEveryKnobAndNoneOnTheButtons)
{
    const auto learnItems = [] (MidiConfigurableControl& control)
    {
        std::vector<juce::String> items;
        // Entries without text, such as separators, are skipped, so the result holds just the
        // items a user can read.
        for (juce::PopupMenu::MenuItemIterator it (control.getConfigurationMenu()); it.next();)
            if (it.getItem().text.isNotEmpty())
                items.push_back (it.getItem().text);
        return items;
    };
    const std::vector<juce::String> both{ "MIDI Learn - Preset", "MIDI Learn - Global" };
    for (const auto& k : knobsOf (view))
    {
        EXPECT_EQ (learnItems (*k.knob), both) << k.parameter;
        EXPECT_EQ (k.knob->getMidiLearnData().target, k.parameter);
        // The learned range is the full 0 to 1 for each knob, the inverted low-pass knob included:
        // MIDI addresses the parameter, not the knob's position.
        EXPECT_EQ (k.knob->getMidiLearnData().min, 0.0f);
        EXPECT_EQ (k.knob->getMidiLearnData().max, 1.0f);
        EXPECT_FALSE (k.knob->getMidiLearnData().tap);
        EXPECT_EQ (k.knob->getName(), "");
        EXPECT_FALSE (k.knob->hasRectangularHitTest());
    }
    // Pins the number itself. The loop above compares against the enumerator and would not notice
    // if that were renumbered.
    EXPECT_EQ (view.lpFreqKnob.getMidiLearnData().target, 224);
    for (FilmStripToggleButton* button : { &view.powerButton, &view.powerIndicator })
        EXPECT_TRUE (learnItems (*button).empty());
    // The switch carries the host's name of parameter 222.
    EXPECT_EQ (view.powerButton.getTitle(), parameter (P::eqStatus).getName (72));
    EXPECT_EQ (view.powerButton.getTitle(), "EQ Status");
    EXPECT_EQ (view.getName(), "EQ View");
}

TEST_F (EqView, LayoutAtFullSizeAndLabelsThatKeepTheirSize)
{
    // Nothing has set a size yet, so this is the one the view gives itself. The coordinates in the
    // table are valid only at this size.
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    for (const auto& k : knobsOf (view))
    {
        // The bounds in the parent include the knob's scaling transform, while the frame size does
        // not. The shown width is therefore the frame width times the row's scale.
        const auto shown = k.knob->getBoundsInParent();
        EXPECT_NEAR (shown.getCentreX(), k.x, 1) << k.parameter;
        EXPECT_NEAR (shown.getCentreY(), k.y, 1) << k.parameter;
        EXPECT_NEAR (shown.getWidth(), k.scale * (float)k.knob->getFrameWidth(), 1.0) << k.parameter;
        EXPECT_NEAR (shown.getHeight(), k.scale * (float)k.knob->getFrameHeight(), 1.0) << k.parameter;
    }
    const struct
    {
        FilmStripToggleButton* button;
        int x;
    } buttons[] = { { &view.powerButton, 325 }, { &view.powerIndicator, 372 } };
    for (const auto& b : buttons)
    {
        const auto shown = b.button->getBoundsInParent();
        EXPECT_NEAR (shown.getCentreX(), b.x, 1);
        EXPECT_NEAR (shown.getCentreY(), 450, 1);
        EXPECT_NEAR (shown.getWidth(), 0.57f * (float)b.button->getFrameWidth(), 1.5);
    }
    for (const int width : { 1600, 800, 1200 })
    {
        // Keeps the 16:9 shape: 1600 x 900, 800 x 450 and 1200 x 675. The label centres move with
        // the ratio while their 48 x 20 size stays: at 800 wide the centre 817, 357 goes to 408.5,
        // 178.5, hence the tolerance of 1.
        view.setSize (width, width * 9 / 16);
        const double ratio = width / 1600.0;
        for (const auto& k : knobsOf (view))
            if (k.label != nullptr)
            {
                EXPECT_EQ (k.label->getWidth(), 48);
                EXPECT_EQ (k.label->getHeight(), 20);
                const auto centre = labelCentre (view, k.label);
                EXPECT_NEAR (k.label->getBounds().getCentreX(), centre.x * ratio, 1.0) << width;
                EXPECT_NEAR (k.label->getBounds().getCentreY(), centre.y * ratio, 1.0) << width;
            }
    }
}

TEST_F (EqView, IdleWritesNothingAndFollowsOutsideChanges)
{
    auto& v = showView();
    {
        // The log lives in this block alone, so the deliberate parameter writes further down are
        // not counted as idle's.
        AllParametersLog log (processor);
        const auto texts = [&]
        {
            std::vector<juce::String> t;
            for (const auto& k : knobsOf (v))
                if (k.label != nullptr)
                    t.push_back (k.label->getText());
            return t;
        };
        const auto before = texts();
        for (int tick = 0; tick < 100; ++tick)
            editor->idle (true);
        EXPECT_EQ (log.events, 0);
        EXPECT_EQ (texts(), before);
    }

    // A preset load or a MIDI-driven change reaches the knobs at the next tick, without a label.
    setValue (P::eqLMFFreq, 1.0f);
    setValue (P::eqHSGain, 0.0f);
    setValue (P::eqLPFreq, 0.0f);
    editor->idle (true);
    EXPECT_EQ (v.lmfFreqKnob.getValue(), 10.0);
    EXPECT_EQ (v.hsGainKnob.getValue(), 0.0);
    EXPECT_EQ (v.lpFreqKnob.getValue(), 10.0);
    for (const auto& k : knobsOf (v))
        if (k.label != nullptr)
        {
            EXPECT_FALSE (k.label->isVisible());
        }

    // A value from outside 0..1 is clamped before it reaches a knob.
    for (const float outside : { 1.5f, -0.5f })
    {
        // 3.0 lies away from both ends, so reaching 10 or 0 shows that the tick really moved the
        // knob.
        v.lmfGainKnob.setValue (3.0, juce::dontSendNotification);
        // Calls the parameter's setValue directly, without the step that notifies the host.
        parameter (P::eqLMFGain).setValue (outside);
        editor->idle (true);
        EXPECT_EQ (v.lmfGainKnob.getValue(), outside > 1.0f ? 10.0 : 0.0);
    }

    // A hidden view idled by its owner does nothing.
    editor->setActiveView (View::AmpA);
    // Written while another view is active. Had the hidden view followed it, its knob would stand
    // at 10.
    setValue (P::eqHMFQ, 1.0f);
    editor->idle (true);
    v.idle (false);
    EXPECT_NE (v.hmfQKnob.getValue(), 10.0);
}

TEST_F (EqView, RealDragsOpenAndCloseOneGestureAndShowOnlyTheSixLabels)
{
    auto& v = showView();
    const auto window = host->getWindowId();
    ASSERT_TRUE (park (window));
    for (const auto& k : knobsOf (v))
    {
        // Converts from the view's coordinates to the editor's, which are also those of the window
        // that the pointer commands use.
        const auto centre = editor->getLocalArea (&v, k.knob->getBoundsInParent()).getCentre();
        // The middle of the range leaves room for an upward drag. Set before the log is built, so
        // it is not part of the recorded gesture.
        k.knob->setValue (5.0, juce::sendNotificationSync);
        GestureLog log (parameter (k.parameter));
        ASSERT_TRUE (pressOn (window, centre, *k.knob)) << k.parameter;
        ASSERT_TRUE (input::dragTo (window, centre.x, centre.y - 20));
        ASSERT_TRUE (pumpUntil ([&] { return k.knob->getValue() > 5.0; })) << k.parameter;
        if (k.label != nullptr)
        {
            EXPECT_TRUE (k.label->isVisible()) << k.parameter;
            EXPECT_EQ (k.label->getText(), v.labelTextFor (*k.knob, k.knob->getValue()));
        }
        ASSERT_TRUE (input::release());
        // The gesture closes only after the release has come back through the window system, so
        // the test waits for it before it counts.
        ASSERT_TRUE (pumpUntil ([&] { return log.ended(); })) << k.parameter;
        EXPECT_EQ (log.entries.front(), "begin") << k.parameter;
        // A drag may write any number of values, so the entries are counted rather than compared
        // as a whole list.
        EXPECT_EQ (std::count (log.entries.begin(), log.entries.end(), "begin"), 1) << k.parameter;
        EXPECT_EQ (std::count (log.entries.begin(), log.entries.end(), "end"), 1) << k.parameter;
        // After the release no label may remain, neither the dragged knob's own nor one of its
        // neighbours'.
        for (const auto& other : knobsOf (v))
            if (other.label != nullptr)
            {
                EXPECT_FALSE (other.label->isVisible()) << k.parameter;
            }
        // Move off the knob so that the next press starts elsewhere.
        ASSERT_TRUE (pointer->moveTo (window, centre.x + 1, centre.y + 40));
    }

    // A wheel step comes wrapped in drag notifications: one gesture, and the label shows again after it.
    const auto centre = editor->getLocalArea (&v, v.lmfGainKnob.getBoundsInParent()).getCentre();
    v.lmfGainKnob.setValue (5.0, juce::sendNotificationSync);
    processor.getUndoRedoHandler().resetHistory();
    GestureLog log (parameter (P::eqLMFGain));
    ASSERT_TRUE (input::wheel (window, centre.x, centre.y, 1));
    ASSERT_TRUE (pumpUntil ([&] { return log.ended(); }));
    EXPECT_EQ (log.entries, (std::vector<std::string>{ "begin", "value", "end" }));
    EXPECT_GT (v.lmfGainKnob.getValue(), 5.0);
    // The pointer still rests on the knob after the wheel step, so the label stays until the
    // pointer moves away.
    EXPECT_TRUE (v.lmfGainLabel.isVisible());
    EXPECT_EQ (undoSteps(), 1);
    // Leaving the knob hides it.
    ASSERT_TRUE (park (window));
    EXPECT_TRUE (pumpUntil ([&] { return !v.lmfGainLabel.isVisible(); }));
}

TEST_F (EqView, PowerSwitchIndicatorAndTransparentCorners)
{
    auto& v = showView();
    const auto window = host->getWindowId();
    setValue (P::eqStatus, 0.0f);
    editor->idle (true);
    ASSERT_FALSE (v.powerButton.getToggleState());

    // The switch writes 222 inside a gesture.
    {
        GestureLog log (parameter (P::eqStatus));
        const auto centre = editor->getLocalArea (&v, v.powerButton.getBoundsInParent()).getCentre();
        ASSERT_TRUE (park (window));
        ASSERT_TRUE (clickAt (window, centre));
        ASSERT_TRUE (pumpUntil ([&] { return log.ended(); }));
        EXPECT_EQ (log.entries, (std::vector<std::string>{ "begin", "value", "end" }));
        EXPECT_EQ (value (P::eqStatus), 1.0f);
    }

    // The lamp flips at once; 222 follows once the posted click has run; the next tick lines both up.
    {
        // The switch has just turned the parameter on. This pass brings the lamp in line, so that
        // the click below starts from a lit lamp.
        editor->idle (true);
        ASSERT_TRUE (v.powerIndicator.getToggleState());
        GestureLog log (parameter (P::eqStatus));
        const auto centre = editor->getLocalArea (&v, v.powerIndicator.getBoundsInParent()).getCentre();
        ASSERT_TRUE (park (window));
        ASSERT_TRUE (clickAt (window, centre));
        // Two separate waits, because the lamp's own state changes before the parameter does.
        // Checking the parameter right after the lamp could still read the old value.
        ASSERT_TRUE (pumpUntil ([&] { return !v.powerIndicator.getToggleState(); }));
        ASSERT_TRUE (pumpUntil ([&] { return log.ended(); }));
        EXPECT_EQ (value (P::eqStatus), 0.0f);
        editor->idle (true);
        EXPECT_FALSE (v.powerButton.getToggleState());
        EXPECT_FALSE (v.powerIndicator.getToggleState());
    }

    // Clicks on the transparent corners of the buttons and of a knob do nothing.
    AllParametersLog all (processor);
    // Since these clicks must have no effect, nothing else would tell a click that was ignored
    // from one that has not arrived yet.
    ClickCounter clicks (*editor);
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{ &v.powerButton, &v.powerIndicator, &v.lmfQKnob })
    {
        const auto bounds = editor->getLocalArea (&v, control->getBoundsInParent());
        const int before = clicks.ups;
        ASSERT_TRUE (park (window));
        // One pixel inside the top left corner: within the control's rectangle but outside its
        // round picture.
        ASSERT_TRUE (clickAt (window, bounds.getTopLeft() + juce::Point<int> (1, 1)));
        ASSERT_TRUE (pumpUntil ([&] { return clicks.ups > before; }));
        // Leaves time for a posted click to run after the mouse-up, so that a wrong reaction would
        // still be counted.
        pump (50);
    }
    EXPECT_EQ (all.events, 0);
}

TEST_F (EqView, CheckerSnapshotAndARealDoubleClickAndDrag)
{
    // Puts the whole run of equaliser parameters on their defaults before the editor exists, so
    // that the frames expected in the snapshot are known.
    for (int index = P::eqStatus; index <= P::eqHMFQ; ++index)
        setValue (index, parameterRegistry()[(size_t)index].defaultValue);
    auto& v = showView();
    ASSERT_EQ (editor->getWidth(), 1200);
    const juce::Image image = tessivar::test::snapshot (*editor, "defaults");
    const auto frame = [] (const char* entry, int k) { return tessivar::test::checkerColour ("EQ", entry, k); };
    const struct
    {
        int x, y;
        juce::Colour colour;
        const char* what;
    } points[] = {
        { 385, 298, frame ("knobEQLPFFreq.png", 0), "LP" },
        { 815, 298, frame ("knobEQHSFFreq.png", 2), "HS freq" },
        { 613, 298, frame ("knobEQLMFFreq.png", 55), "LMF freq" },
        { 556, 298, frame ("knobEQLMFQ.png", 0), "LMF Q" },
        { 481, 378, frame ("knobEQLSFGain.png", 55), "LS gain" },
        { 244, 338, juce::Colour (0, 255, 255), "power" },
        { 279, 338, juce::Colour (0, 255, 255), "indicator" },
    };
    for (const auto& point : points)
        EXPECT_TRUE (coloursMatch (colourAt (image, point.x, point.y), point.colour, 1))
            << point.what << " " << colourAt (image, point.x, point.y).toString();
    // Checks the colour helper against a fixed colour, so that the points above do not rest on the
    // helper alone.
    EXPECT_EQ (frame ("knobEQHSFFreq.png", 2), juce::Colour (2, 253, 128));

    // Outside each control's visible square, the skin.
    const juce::Colour skin = tessivar::test::checkerColour ("EQ", "EQSkin.png");
    ASSERT_EQ (skin, juce::Colour (0, 0, 96));
    std::vector<juce::Component*> controls{ &v.powerButton, &v.powerIndicator };
    for (const auto& k : knobsOf (v))
        controls.push_back (k.knob);
    for (auto* control : controls)
    {
        // The corners are tested 2 pixels outside the control and then 1 pixel inside it. The
        // first shows that it does not draw too large, the second that the skin shows through
        // around its disc.
        const auto square = editor->getLocalArea (&v, control->getBoundsInParent()).expanded (2);
        for (const auto& corner :
             { square.getTopLeft(), square.getTopRight(), square.getBottomLeft(), square.getBottomRight() })
            EXPECT_TRUE (coloursMatch (colourAt (image, corner.x, corner.y), skin, 1)) << corner.toString();
        // The discs' corners are transparent too.
        const auto inner = editor->getLocalArea (&v, control->getBoundsInParent()).reduced (1);
        EXPECT_TRUE (coloursMatch (colourAt (image, inner.getX(), inner.getY()), skin, 1)) << inner.toString();
    }

    // A real double-click puts the LMF frequency knob on 0; a press and a drag of about half the range upwards shows
    // its label above the knob while held. The slider measures the drag in its own coordinates, which its transform
    // scales by 0.57: half of the 250-unit range is 125 x 0.57 = 71.25 pixels on the screen.
    const auto window = host->getWindowId();
    ASSERT_TRUE (park (window));
    ASSERT_TRUE (pointer->moveTo (window, 613, 298));
    // Both clicks come from one command, 60 ms apart, so that they are close enough to count as a
    // double-click.
    ASSERT_EQ (tessivar::test::runCommand ("xdotool click --repeat 2 --delay 60 1 2>&1").exitCode, 0);
    ASSERT_TRUE (pumpUntil ([&] { return v.lmfFreqKnob.getValue() == 0.0; }));
    EXPECT_EQ (value (P::eqLMFFreq), 0.0f);
    // Pressed one pixel below the double-click, so the pointer has a real move to make and the
    // wait for its arrival is not spent on a spot it already holds.
    ASSERT_TRUE (pressOn (window, { 613, 299 }, v.lmfFreqKnob));
    // 71 pixels are 71 / 0.57 = 124.6 slider units, and 124.6 / 250 x 10 = 4.98, within the 0.05
    // allowed around 5.
    ASSERT_TRUE (input::dragTo (window, 613, 299 - 71));
    ASSERT_TRUE (pumpUntil ([&] { return v.lmfFreqKnob.getValue() > 4.9; }));
    pump (50);
    EXPECT_NEAR (v.lmfFreqKnob.getValue(), 5.0, 0.05);
    const juce::Image held = tessivar::test::snapshot (*editor, "dragged");
    EXPECT_TRUE (v.lmfFreqLabel.isVisible());
    // The label's centre 817, 357 times 0.75 is about 613, 268. Half of the fixed 48 x 20 size is
    // taken off to get the corner.
    EXPECT_EQ (v.lmfFreqLabel.getBounds(), juce::Rectangle<int> (613 - 24, 268 - 10, 48, 20));
    EXPECT_EQ (v.lmfFreqLabel.getText(), v.labelTextFor (v.lmfFreqKnob, v.lmfFreqKnob.getValue()));
    // The knob ends a little off 5, where the label would read 156.0 Hz, so only the leading
    // digits are compared.
    EXPECT_TRUE (v.lmfFreqLabel.getText().startsWith ("15")) << v.lmfFreqLabel.getText();
    const auto box = v.lmfFreqLabel.getBounds();
    const juce::Colour labelBackground = v.lmfFreqLabel.findColour (juce::Label::backgroundColourId).withAlpha (1.0f);
    // Of the label's 960 pixels more than 320 must match its background closely. The next check
    // wants more than 20 that differ clearly even with a wide tolerance, which shows that text is
    // drawn on it.
    EXPECT_GT (tessivar::test::countPixels (held, labelBackground, box, 4), box.getWidth() * box.getHeight() / 3);
    EXPECT_GT (box.getWidth() * box.getHeight() - tessivar::test::countPixels (held, labelBackground, box, 24), 20);
    ASSERT_TRUE (input::release());
    ASSERT_TRUE (pumpUntil ([&] { return !v.lmfFreqLabel.isVisible(); }));
    EXPECT_FLOAT_EQ (value (P::eqLMFFreq), (float)v.lmfFreqKnob.getValue() / 10.0f);
}

/** The empty skin folder that the child reads its images from. */
constexpr const char* eqEmptySkinsVariable = "TESSIVAR_EQVIEW_EMPTY_SKINS";

// Run in a child process: every skin picture missing. The controls are 0 x 0, neither drawn nor hit; the view paints,
// lays out, idles and still writes its parameters.
TEST (EqNoSkinsChild, TheViewWorksWithoutPictures)
{
    // In an ordinary run the parent's environment variable and home folder are missing, so the
    // test steps aside unless it was started as a child.
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    // This test has no fixture, so it starts JUCE itself. Declared first, it is destroyed after
    // the processor and the view.
    juce::ScopedJuceInitialiser_GUI juce;
    ASSERT_NE (std::getenv (eqEmptySkinsVariable), nullptr);
    // The pictures must be redirected before the view is built, since its controls take their size
    // from them. The next line confirms that the skin is really missing.
    ASSERT_TRUE (PluginResourceLoader::useFolderForTests (juce::File (std::getenv (eqEmptySkinsVariable))));
    ASSERT_TRUE (BinaryResources::getImage ("EQ", "EQSkin.png").isNull());

    const juce::File banks (
        Vantor::juce_ext::toJuceString (TessivarAudioProcessor::getProgramBanksFolder().getFullPath()));
    ASSERT_TRUE (banks.getParentDirectory().createDirectory());
    // Puts a plain file where the banks folder would be, before the processor is constructed, so
    // no folder can be read or created under that path. The parent folder has to exist first.
    ASSERT_TRUE (banks.replaceWithText ("not a folder"));
    TessivarAudioProcessor processor;

    EqualizerViewComponent view (processor, "EQ View");
    std::vector<juce::Component*> controls{ &view.powerButton, &view.powerIndicator };
    for (const auto& k : knobsOf (view))
        controls.push_back (k.knob);
    for (auto* control : controls)
    {
        EXPECT_EQ (control->getWidth(), 0);
        EXPECT_EQ (control->getHeight(), 0);
    }
    const juce::Image image = tessivar::test::snapshot (view, "no-skins");
    ASSERT_TRUE (image.isValid());
    // Nothing is drawn: the snapshot stays transparent.
    EXPECT_EQ (colourAt (image, 800, 450).getAlpha(), 0);
    // This is the centre of the low-pass knob, which would cover it if it had a picture.
    EXPECT_EQ (colourAt (image, 513, 397).getAlpha(), 0);
    for (const auto& k : knobsOf (view))
        EXPECT_NE (view.getComponentAt (k.x, k.y), k.knob);

    // Both directions still work without pictures: the parameter moves the knob at the next idle
    // pass, and a knob set to 2.5 writes 0.25.
    processor.getParameters()[P::eqLMFFreq]->setValueNotifyingHost (1.0f);
    view.idle (true);
    EXPECT_EQ (view.lmfFreqKnob.getValue(), 10.0);
    view.lsGainKnob.setValue (2.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameters()[P::eqLSGain]->getValue(), 0.25f);
    view.setSize (800, 450);
    EXPECT_TRUE (tessivar::test::snapshot (view, "no-skins-800").isValid());
}

TEST_F (EqView, WithoutAnyPicture)
{
    // Both folders must stay in place until the child has finished, so they are held here for the
    // whole test. The variable is set only around the run, and no later child inherits it.
    tessivar::test::TemporaryFolder childHome, emptySkins;
    ::setenv (eqEmptySkinsVariable, emptySkins.path().c_str(), 1);
    const tessivar::test::CommandResult child =
        processor_test::runChild ("EqNoSkinsChild.TheViewWorksWithoutPictures", childHome.path());
    ::unsetenv (eqEmptySkinsVariable);
    EXPECT_EQ (child.exitCode, 0) << child.output;
    // The exit code is also 0 when the child skips its test or finds none by that name. The count
    // of one passed test shows that it really ran.
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

} // namespace EqualizerViewTestFile
