#include "GuiBasicsTestSupport.h"

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"
#include "vantor_gui_basics/widgets/TextButtonMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AudioApplicationEditorTestFile
{
using gui_basics_test::ended;
using gui_basics_test::mouseEventOn;
using gui_basics_test::ParameterEvent;
using gui_basics_test::RecordingApplication;
using gui_basics_test::started;
using gui_basics_test::valued;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;
using Vantor::juce_ext::AudioApplicationEditor;

/** Records its hooks in order. */
class HookEditor : public AudioApplicationEditor
{
public:
    explicit HookEditor (Vantor::juce_ext::AudioApplication& application)
        : AudioApplicationEditor (application, "hooks")
    {
    }

    void onIdle() override { hooks.push_back ("idle"); }
    void onIdleHighestPriority() override { hooks.push_back ("highest"); }
    void onResize() override { hooks.push_back ("resize"); }
    void onVisibilityChanged() override { hooks.push_back ("visibility"); }

    std::uint64_t getIdleCounter() const { return idleCounter; }

    std::vector<std::string> hooks;
};

struct EditorBase : GuiTest
{
    RecordingApplication application;

    std::vector<ParameterEvent>& events() { return application.events; }

    /** Waits until the application has had this many events (they arrive synchronously; the wait lets a posted
        click run). */
    bool waitForEvents (std::size_t count)
    {
        return pumpUntil ([&] { return application.events.size() >= count; }, 2000);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([] { return gui_basics_test::findMenuWindow (false) == nullptr; });
    }
};

TEST_F (EditorBase, BoundSliderResetsToTheParameterDefaultOnDoubleClickAndAltClickInOneGesture)
{
    ASSERT_EQ (application.hostParameter (bridge_test::morph).getDefaultValue(), 0.25f);
    HookEditor editor (application);
    juce::Slider slider;
    slider.setRange (0.0, 10.0);
    slider.setSize (200, 30);
    int earlierCallbacks = 0;
    slider.onDragStart = slider.onValueChange = slider.onDragEnd = [&] { ++earlierCallbacks; };
    slider.setDoubleClickReturnValue (true, 9.0);
    editor.addMakeVisibleAndBind (slider, bridge_test::morph, -1);
    editor.setReferenceSize (400, 300);
    DesktopHost host (editor);

    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 2.5);

    slider.setValue (7.0, juce::dontSendNotification);
    events().clear();
    slider.mouseDoubleClick (mouseEventOn (slider, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (slider.getValue(), 2.5);
    EXPECT_EQ (events(), (std::vector<ParameterEvent>{ started (bridge_test::morph), valued (bridge_test::morph, 0.25f),
                                                       ended (bridge_test::morph) }));

    slider.setValue (9.0, juce::dontSendNotification);
    events().clear();
    const int altLeft = juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier;
    slider.mouseDown (mouseEventOn (slider, altLeft));
    slider.mouseUp (mouseEventOn (slider, juce::ModifierKeys::altModifier));
    EXPECT_EQ (slider.getValue(), 2.5);
    EXPECT_EQ (events(), (std::vector<ParameterEvent>{ started (bridge_test::morph), valued (bridge_test::morph, 0.25f),
                                                       ended (bridge_test::morph) }));
    EXPECT_EQ (application.hostParameter (bridge_test::morph).getValue(), 0.25f);

    // Each wheel step is one gesture too (one undo step).
    events().clear();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    slider.mouseWheelMove (mouseEventOn (slider, 0), wheel);
    ASSERT_EQ (events().size(), 3u);
    EXPECT_EQ (events()[0], started (bridge_test::morph));
    EXPECT_EQ (events()[1].kind, ParameterEvent::value);
    EXPECT_EQ (events()[2], ended (bridge_test::morph));
    EXPECT_TRUE (application.getUndoRedoHandler().canUndo());
    EXPECT_EQ (earlierCallbacks, 0);
}

TEST_F (EditorBase, BoundSliderSendsTheLinearPositionOfItsValueWithoutAGesture)
{
    struct Case
    {
        double minimum, maximum;
        std::optional<double> skewMidPoint;
        double value;
        float expected;
    };
    const Case cases[] = {
        { 0.0, 10.0, {}, 10.0, 1.0f }, // the ends exactly
        { 0.0, 10.0, {}, 0.0, 0.0f },
        { 0.1, 0.7, {}, 0.7, 1.0f }, // ends of a range that float cannot hold exactly
        { 0.1, 0.7, {}, 0.1, 0.0f },
        { -5.0, 5.0, {}, 2.5, 0.75f },
        { 0.0, 10.0, 1.0, 2.5, 0.25f }, // the slider's skew plays no part
        { 20.0, 20000.0, 1000.0, 10010.0, 0.5f },
    };
    HookEditor editor (application);
    editor.setReferenceSize (400, 300);
    DesktopHost host (editor);
    for (const Case& c : cases)
    {
        juce::Slider slider;
        slider.setRange (c.minimum, c.maximum);
        if (c.skewMidPoint)
            slider.setSkewFactorFromMidPoint (*c.skewMidPoint);
        slider.setValue (c.value == c.minimum ? c.maximum : c.minimum, juce::dontSendNotification);
        editor.addMakeVisibleAndBind (&slider, bridge_test::inputLevel, -1);
        events().clear();
        slider.setValue (c.value, juce::sendNotificationSync);
        ASSERT_EQ (events().size(), 1u) << c.minimum << ".." << c.maximum << " at " << c.value;
        EXPECT_EQ (events()[0].kind, ParameterEvent::value);
        EXPECT_NEAR (events()[0].number, c.expected, 1.0e-6f) << c.minimum << ".." << c.maximum << " at " << c.value;
        if (c.expected == 0.0f || c.expected == 1.0f)
        {
            EXPECT_EQ (events()[0].number, c.expected);
        }
        editor.removeChildComponent (&slider);
    }
}

TEST_F (EditorBase, BoundSliderWithAnEmptyRangeSendsZeroAndANotANumberValueSendsNothing)
{
    HookEditor editor (application);
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    editor.addMakeVisibleAndBind (slider, bridge_test::tone, -1);

    slider.setRange (5.0, 5.0);
    events().clear();
    slider.onValueChange();
    EXPECT_EQ (events(), (std::vector<ParameterEvent>{ valued (bridge_test::tone, 0.0f) }));

    slider.setRange (0.0, 1.0);
    events().clear();
    slider.setValue (std::numeric_limits<double>::quiet_NaN(), juce::sendNotificationSync);
    slider.onValueChange();
    EXPECT_TRUE (events().empty());
    EXPECT_FALSE (std::isnan (application.hostParameter (bridge_test::tone).getValue()));
}

TEST_F (EditorBase, BoundToggleButtonSendsItsStateInsideOneGestureAndDoesNotToggleItself)
{
    HookEditor editor (application);
    juce::ToggleButton toggle ("toggle");
    toggle.setSize (100, 30);
    juce::TextButton plain ("plain");
    plain.setSize (100, 30);
    editor.addMakeVisibleAndBind (toggle, bridge_test::voicing, -1);
    editor.addMakeVisibleAndBind (&plain, bridge_test::tone, -1);
    editor.setReferenceSize (400, 300);
    DesktopHost host (editor);

    events().clear();
    toggle.triggerClick();
    ASSERT_TRUE (waitForEvents (3));
    EXPECT_EQ (events(),
               (std::vector<ParameterEvent>{ started (bridge_test::voicing), valued (bridge_test::voicing, 1.0f),
                                             ended (bridge_test::voicing) }));
    events().clear();
    toggle.triggerClick();
    ASSERT_TRUE (waitForEvents (3));
    EXPECT_EQ (events(),
               (std::vector<ParameterEvent>{ started (bridge_test::voicing), valued (bridge_test::voicing, 0.0f),
                                             ended (bridge_test::voicing) }));

    // A button that does not toggle on click stays off and sends 0 each time.
    events().clear();
    plain.triggerClick();
    ASSERT_TRUE (waitForEvents (3));
    EXPECT_FALSE (plain.getToggleState());
    EXPECT_EQ (events(), (std::vector<ParameterEvent>{ started (bridge_test::tone), valued (bridge_test::tone, 0.0f),
                                                       ended (bridge_test::tone) }));
}

TEST_F (EditorBase, IdleRunsOnlyOnAShowingEditorUnlessForced)
{
    HookEditor editor (application);
    editor.setReferenceSize (400, 300);
    editor.hooks.clear();

    ASSERT_FALSE (editor.isShowing());
    editor.idle (false);
    editor.timerCallback();
    EXPECT_TRUE (editor.hooks.empty());
    EXPECT_EQ (editor.getIdleCounter(), 0u);

    editor.idle (true);
    EXPECT_EQ (editor.hooks, (std::vector<std::string>{ "highest", "idle" }));
    EXPECT_EQ (editor.getIdleCounter(), 1u);

    DesktopHost host (editor);
    editor.hooks.clear();
    editor.timerCallback();
    editor.idle (false);
    EXPECT_EQ (editor.hooks, (std::vector<std::string>{ "highest", "idle", "highest", "idle" }));
    EXPECT_EQ (editor.getIdleCounter(), 3u);
}

TEST_F (EditorBase, BecomingVisibleIdlesOnceBeforeTheVisibilityHookAndHidingRunsOnlyTheHook)
{
    HookEditor editor (application);
    editor.setReferenceSize (400, 300);
    DesktopHost host (editor);
    editor.hooks.clear();

    editor.setVisible (false);
    EXPECT_EQ (editor.hooks, (std::vector<std::string>{ "visibility" }));
    editor.hooks.clear();
    editor.setVisible (true);
    EXPECT_EQ (editor.hooks, (std::vector<std::string>{ "idle", "visibility" }));
    EXPECT_EQ (editor.getIdleCounter(), 0u);
}

TEST_F (EditorBase, OnlyTheFirstReferenceSizeCountsAndTheHelperKeepsIt)
{
    HookEditor editor (application);
    EXPECT_EQ (editor.getResizeHelper(), nullptr);

    editor.setReferenceSize (1600, 900);
    ASSERT_NE (editor.getResizeHelper(), nullptr);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    EXPECT_EQ (editor.hooks, (std::vector<std::string>{ "resize" }));

    editor.setReferenceSize (800, 600);
    EXPECT_EQ (editor.getResizeHelper()->getReferenceWidth(), 1600);
    EXPECT_EQ (editor.getResizeHelper()->getReferenceHeight(), 900);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));

    for (const auto& [width, height] : { std::pair (800, 450), std::pair (2000, 1125), std::pair (1, 1) })
    {
        editor.setSize (width, height);
        editor.setReferenceSize (800, 600);
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (editor.getResizeHelper()->getReferenceWidth(), 1600);
        EXPECT_EQ (editor.getResizeHelper()->getReferenceHeight(), 900);
    }
}

TEST_F (EditorBase, BoundControlsAreTitledWithTheParameterNameCutTo72Characters)
{
    /** The test application with one more host parameter whose name is 100 characters long. */
    struct LongNameApplication : RecordingApplication
    {
        LongNameApplication()
        {
            addParameter (new juce::AudioParameterFloat ("long", std::string (50, 'a') + std::string (50, 'b'), 0.0f,
                                                         1.0f, 0.5f));
        }
    };
    LongNameApplication longNames;
    HookEditor editor (longNames);
    juce::Slider slider;
    juce::TextButton button ("button");
    editor.addMakeVisibleAndBind (slider, 5, -1);
    editor.addMakeVisibleAndBind (button, bridge_test::inputLevel, -1);
    EXPECT_EQ (slider.getTitle(), juce::String (std::string (50, 'a') + std::string (22, 'b')));
    EXPECT_EQ (button.getTitle(), "Input Level");
}

//======================================================================================================================
TEST_F (EditorBase, AnEditorBaseWithoutOverridesChangesNothingButTheIdleCounter)
{
    /** The base as it is; only the counter is read. */
    struct PlainEditor : AudioApplicationEditor
    {
        using AudioApplicationEditor::AudioApplicationEditor;
        std::uint64_t getIdleCounter() const { return idleCounter; }
    };
    PlainEditor editor (application, "plain");
    juce::Slider slider;
    slider.setBounds (10, 10, 100, 20);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.3, juce::dontSendNotification);
    juce::TextButton button ("button");
    button.setBounds (10, 40, 100, 20);
    juce::ComboBox comboBox ("box");
    comboBox.setBounds (10, 70, 100, 20);
    comboBox.addItem ("one", 1);
    comboBox.addItem ("two", 2);
    editor.addMakeVisibleAndListen (slider, -1);
    editor.addMakeVisibleAndListen (&button, -1);
    editor.addMakeVisibleAndListen (comboBox, -1);
    editor.setReferenceSize (400, 300);
    DesktopHost host (editor);
    application.events.clear();

    const auto state = [&]
    {
        return std::vector<juce::var>{ slider.getBounds().toString(),
                                       button.getBounds().toString(),
                                       comboBox.getBounds().toString(),
                                       slider.getValue(),
                                       button.getToggleState(),
                                       comboBox.getSelectedId(),
                                       editor.getName(),
                                       slider.isVisible(),
                                       button.isVisible(),
                                       comboBox.isVisible(),
                                       editor.getNumChildComponents() };
    };
    const auto before = state();

    editor.timerCallback();
    EXPECT_EQ (editor.getIdleCounter(), 1u);
    editor.setSize (200, 150);
    editor.setSize (400, 300);
    editor.setVisible (false);
    editor.setVisible (true);
    slider.setValue (0.8, juce::sendNotificationSync);
    slider.setValue (0.3, juce::sendNotificationSync);
    button.triggerClick();
    comboBox.setSelectedId (2, juce::sendNotificationSync);
    comboBox.setSelectedId (0, juce::sendNotificationSync);
    editor.sliderValueChanged (&slider);
    editor.buttonClicked (&button);
    editor.comboBoxChanged (&comboBox);
    editor.onSampleRateChange (48000.0f);
    editor.onBlockSizeChange (128);
    pump (50);

    EXPECT_EQ (state(), before);
    EXPECT_EQ (editor.getIdleCounter(), 1u);
    EXPECT_TRUE (application.events.empty());
}

TEST_F (EditorBase, AnEditorWithoutReferenceSizeIsDestroyedWithItsTimerStopped)
{
    /** Counts timer callbacks in a counter that outlives it. */
    struct TickingEditor : AudioApplicationEditor
    {
        TickingEditor (Vantor::juce_ext::AudioApplication& application, int& ticksToUse)
            : AudioApplicationEditor (application, "ticking"), ticks (ticksToUse)
        {
        }
        void timerCallback() override
        {
            ++ticks;
            AudioApplicationEditor::timerCallback();
        }
        int& ticks;
    };
    int ticks = 0;
    auto editor = std::make_unique<TickingEditor> (application, ticks);
    EXPECT_EQ (editor->getResizeHelper(), nullptr);
    editor->startTimer (1);
    ASSERT_TRUE (pumpUntil ([&] { return ticks >= 2; }));
    editor.reset();
    const int ticksAtDestruction = ticks;
    pump (100);
    EXPECT_EQ (ticks, ticksAtDestruction);
}

TEST_F (EditorBase, AnEditorAndItsControlsAreTornDownInMemberOrderWithNothingLeftToCallThem)
{
    /** An editor that owns a bound slider, a bound and listened button, a listened combo box and a control with learn
        items, and logs its listener callbacks in a log that outlives it. */
    struct OwningEditor : AudioApplicationEditor
    {
        OwningEditor (Vantor::juce_ext::AudioApplication& application, std::vector<std::string>& logToUse,
                      MidiLearnListener& listener)
            : AudioApplicationEditor (application, "owning"), log (logToUse)
        {
            slider.setRange (0.0, 1.0);
            slider.setBounds (10, 10, 200, 20);
            button.setBounds (10, 40, 100, 20);
            comboBox.setBounds (10, 70, 100, 20);
            comboBox.addItem ("one", 1);
            comboBox.addItem ("two", 2);
            learnButton.setBounds (10, 100, 100, 20);
            addMakeVisibleAndBind (slider, bridge_test::inputLevel, -1);
            addMakeVisibleAndBind (button, bridge_test::voicing, -1);
            addMakeVisibleAndListen (slider, -1);
            addMakeVisibleAndListen (button, -1);
            addMakeVisibleAndListen (comboBox, -1);
            addAndMakeVisible (learnButton);
            learnButton.setMidiLearn (&listener, MidiLearnRequest::Data{ 2 }, nullptr);
            setReferenceSize (400, 300);
        }

        void sliderValueChanged (juce::Slider*) override { log.push_back ("slider"); }
        void buttonClicked (juce::Button*) override { log.push_back ("button"); }
        void comboBoxChanged (juce::ComboBox*) override { log.push_back ("combo box"); }

        std::vector<std::string>& log;
        juce::Slider slider;
        juce::ToggleButton button{ "button" };
        ComboBoxWithClickCallback comboBox{ "box" };
        TextButtonMidiAware learnButton{ "learn" };
    };

    std::vector<std::string> log;
    gui_basics_test::RecordingLearnListener listener;
    auto editor = std::make_unique<OwningEditor> (application, log, listener);
    auto host = std::make_unique<DesktopHost> (*editor);
    gui_basics_test::focus (*host);
    editor->slider.setValue (0.5, juce::sendNotificationSync);
    editor->comboBox.setSelectedId (2, juce::sendNotificationAsync);
    editor->button.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return log.size() >= 3; }));
    EXPECT_EQ (log, (std::vector<std::string>{ "slider", "combo box", "button" }));

    // Notifications still on their way when the editor goes.
    log.clear();
    editor->comboBox.setSelectedId (1, juce::sendNotificationAsync);
    editor->button.triggerClick();
    editor->slider.setValue (0.7, juce::sendNotificationAsync);
    editor->learnButton.showConfigurationPopup();
    ASSERT_TRUE (pumpUntil ([&] { return gui_basics_test::findMenuWindow() != nullptr; }));
    host.reset();
    editor.reset();
    pump (200);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (listener.requests.empty());
}

} // namespace AudioApplicationEditorTestFile
