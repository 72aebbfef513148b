/*
 * Opens alert boxes over a component in a real desktop window, sends them key presses and clicks,
 * and checks the answer, the place and the lifetime of what was passed in. The fixture owns the
 * window; a test opens an alert, waits until it is up and modal, sends input and pumps messages
 * until the callback has stored an answer. Counters raised in destructors show when callbacks and
 * custom components are freed. The tests after that need no alert: they check the search for the
 * outermost plugin editor and the settings of the scrollable message.
 */
#include "graphics/popups/AlertManager.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"

#include "GuiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace AlertManagerTestFile
{
using tessivar::test::GuiTest;
namespace input = tessivar::test::input;

/** Remembers the answer and counts its own destruction. */
struct Answer : juce::ModalComponentManager::Callback
{
    // Holds references to the fixture's members, so the fixture has to outlive every callback.
    Answer (std::optional<int>& resultTo, int& destroyedCount) : result (resultTo), destroyed (destroyedCount) {}
    // Counted apart from the answer, so a test can tell a callback that was deleted without being
    // called from one that was called.
    ~Answer() override { ++destroyed; }
    void modalStateFinished (int value) override { result = value; }

    // Empty means not answered yet. A plain int could not say that, because 0 is a valid answer.
    std::optional<int>& result;
    int& destroyed;
};

// A custom component that reports its deletion. It sets its own size because juce::AlertWindow
// lays a custom component out by the size it already has.
struct Counted : juce::Component
{
    explicit Counted (int& destroyedCount) : destroyed (destroyedCount) { setSize (200, 40); }
    ~Counted() override { ++destroyed; }
    int& destroyed;
};

/** A window showing a 600 x 400 component (the associated component of the alerts) with a button of its own. */
struct AlertManagerTest : GuiTest
{
    RigloftLookAndFeel& laf = Vantor::Singleton<RigloftLookAndFeel>::getInstance();
    std::optional<int> result;
    int callbacksDestroyed = 0;
    int customDestroyed = 0;

    juce::Component area;
    juce::TextButton elsewhere{ "Elsewhere" };
    int elsewhereClicks = 0;
    std::unique_ptr<tessivar::test::DesktopHost> host;

    AlertManagerTest()
    {
        // Set before the window is created, so that everything shown in it uses this look and feel
        // from the start.
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        area.setSize (600, 400);
        elsewhere.setBounds (5, 5, 80, 30);
        elsewhere.onClick = [this] { ++elsewhereClicks; };
        area.addAndMakeVisible (elsewhere);
        host = std::make_unique<tessivar::test::DesktopHost> (area);
        // Without a window manager the keyboard goes where the pointer is.
        input::move (host->getWindowId(), 300, 390);
    }

    ~AlertManagerTest() override
    {
        // The window goes first, while the component it shows still exists. Then the default look
        // and feel is put back, so the next test does not inherit this one.
        host.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The caller gives up ownership by passing the pointer to an alert; callbacksDestroyed shows
    // that it was deleted. Each alert therefore needs a new one.
    Answer* answer() { return new Answer (result, callbacksDestroyed); }

    // Returns the direct children that are text buttons, in child order. The tests rely on index 0
    // being the button whose text was passed first.
    static std::vector<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
    {
        std::vector<juce::TextButton*> buttons;
        for (juce::Component* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button);
        return buttons;
    }

    // Waits for both conditions, because input sent before the alert is modal could reach the
    // component beneath it.
    bool waitUntilUp (juce::AlertWindow* alert)
    {
        return pumpUntil ([alert] { return alert->isShowing() && alert->isCurrentlyModal(); });
    }

    bool click (juce::Component& target)
    {
        // Converts the target's centre into the area's coordinates, which are then used as window
        // coordinates. For the button at (5, 5) with size 80 x 30 the click lands at (45, 20).
        const juce::Point<int> at = area.getLocalPoint (&target, target.getLocalBounds().getCentre());
        return input::click (host->getWindowId(), at.x, at.y);
    }

    // An answer left from an earlier alert would satisfy this at once, so a test that opens
    // several has to reset result before each.
    bool answered()
    {
        return pumpUntil ([this] { return result.has_value(); });
    }
};

TEST_F (AlertManagerTest, OkCancelBoxAnswersByKeysAndClicks)
{
    struct Case
    {
        const char* key; // null: click the button
        int button;
        int expected;
    };
    // The first button gives 1 and the second 0; Return stands for the first and Escape for the
    // second. A button index of -1 is never used, since those cases have a key.
    const Case cases[] = { { "Return", -1, 1 }, { "Escape", -1, 0 }, { nullptr, 0, 1 }, { nullptr, 1, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.key != nullptr ? c.key : "click");
        result.reset();
        juce::AlertWindow* alert =
            AlertManager::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Question", "Overwrite the preset?",
                                           "Yes", "No", &area, answer(), nullptr, false);
        // Becomes null when the alert is deleted, which the raw pointer cannot show.
        juce::Component::SafePointer<juce::AlertWindow> alive (alert);
        ASSERT_TRUE (waitUntilUp (alert));
        const std::vector<juce::TextButton*> buttons = buttonsOf (*alert);
        ASSERT_EQ (buttons.size(), 2u);
        EXPECT_EQ (buttons[0]->getButtonText(), "Yes");
        EXPECT_LT (buttons[0]->getX(), buttons[1]->getX());
        if (c.key != nullptr)
        {
            ASSERT_TRUE (input::key (c.key));
        }
        else
        {
            ASSERT_TRUE (click (*buttons[(std::size_t)c.button]));
        }
        ASSERT_TRUE (answered());
        EXPECT_EQ (*result, c.expected);
        // The answer can arrive before the alert is gone. Waiting for the deletion keeps the next
        // turn's input away from the old alert and makes the final count of callbacks exact.
        ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }));
    }
    EXPECT_EQ (callbacksDestroyed, 4);
}

TEST_F (AlertManagerTest, MessageBoxAnswersZeroToReturnAndEscape)
{
    // With a single button both keys mean the same, so the caller cannot tell Return from Escape:
    // each gives 0.
    for (const char* key : { "Return", "Escape" })
    {
        result.reset();
        juce::AlertWindow* alert =
            AlertManager::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Error",
                                          "The bank could not be written.", "OK", &area, answer(), nullptr, false);
        ASSERT_TRUE (waitUntilUp (alert));
        EXPECT_EQ (buttonsOf (*alert).size(), 1u);
        ASSERT_TRUE (input::key (key));
        ASSERT_TRUE (answered()) << key;
        EXPECT_EQ (*result, 0) << key;
    }
}

TEST_F (AlertManagerTest, CustomComponentBoxIsTheReverseOfTheOkCancelBox)
{
    // Here the first button, "Cancel", answers 0 and takes Escape, while the second, "Save",
    // answers 1. In the plain box the first button answers 1.
    juce::AlertWindow* alert = AlertManager::showOkCancelBoxWithCustomComponent (
        juce::MessageBoxIconType::QuestionIcon, "Name", "Choose", "Cancel", "Save", new Counted (customDestroyed),
        &area, answer(), nullptr, false);
    ASSERT_TRUE (waitUntilUp (alert));
    EXPECT_TRUE (alert->containsAnyExtraComponents());
    ASSERT_TRUE (input::key ("Escape"));
    ASSERT_TRUE (answered());
    EXPECT_EQ (*result, 0);
    // Checked without further pumping, so the custom component has to be gone by the time the wait
    // for the answer ends.
    EXPECT_EQ (customDestroyed, 1);

    // Return does nothing here: the second button has no key.
    result.reset();
    alert = AlertManager::showOkCancelBoxWithCustomComponent (juce::MessageBoxIconType::QuestionIcon, "Name", "Choose",
                                                              "Cancel", "Save", new Counted (customDestroyed), &area,
                                                              answer(), nullptr, false);
    ASSERT_TRUE (waitUntilUp (alert));
    ASSERT_TRUE (input::key ("Return"));
    const std::vector<juce::TextButton*> buttons = buttonsOf (*alert);
    ASSERT_EQ (buttons.size(), 2u);
    ASSERT_TRUE (click (*buttons[1]));
    ASSERT_TRUE (answered());
    // The 1 can only belong to "Save": had Return pressed "Cancel", the answer would be 0.
    EXPECT_EQ (*result, 1);
    EXPECT_EQ (customDestroyed, 2);
    EXPECT_EQ (callbacksDestroyed, 2);
}

TEST_F (AlertManagerTest, AlertIsACentredModalChildOfItsComponent)
{
    juce::AlertWindow* alert =
        AlertManager::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Question", "Discard the changes?", "Yes",
                                       "No", &area, answer(), nullptr, false);
    ASSERT_TRUE (waitUntilUp (alert));
    // The alert is a child of the given component and not a desktop window, so its bounds are
    // relative to the 600 x 400 area. That is why the centre is expected at (300, 200), with one
    // pixel allowed for rounding.
    EXPECT_EQ (alert->getParentComponent(), &area);
    EXPECT_FALSE (alert->isOnDesktop());
    EXPECT_EQ (&alert->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&laf));
    EXPECT_FALSE (alert->isOpaque());
    EXPECT_TRUE (alert->isAlwaysOnTop());
    EXPECT_LE (std::abs (alert->getBounds().getCentreX() - 300), 1);
    EXPECT_LE (std::abs (alert->getBounds().getCentreY() - 200), 1);
    tessivar::test::screenshot (*host, "question");

    // Modal: a click on the component's own button reaches nothing; the answer click comes after it.
    ASSERT_TRUE (click (elsewhere));
    // Button 1 is "No", hence the answer 0 below.
    ASSERT_TRUE (click (*buttonsOf (*alert)[1]));
    ASSERT_TRUE (answered());
    EXPECT_EQ (*result, 0);
    EXPECT_EQ (elsewhereClicks, 0);
}

TEST_F (AlertManagerTest, KeepFlagDetachesTheAlertAndANullCallbackIsFine)
{
    // With the last argument true, the alert is only taken out of its parent and the caller has to
    // delete it; with false, it deletes itself.
    for (const bool keep : { true, false })
    {
        SCOPED_TRACE (keep);
        juce::AlertWindow* alert = AlertManager::showMessageBox (juce::MessageBoxIconType::NoIcon, "Note", "Done.",
                                                                 "OK", &area, nullptr, nullptr, keep);
        juce::Component::SafePointer<juce::AlertWindow> alive (alert);
        ASSERT_TRUE (waitUntilUp (alert));
        ASSERT_TRUE (input::key ("Return"));
        // Covers both outcomes, deletion and detachment. The null test comes first so that a
        // deleted alert is not asked for its parent.
        ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr || alive->getParentComponent() == nullptr; }));
        if (keep)
        {
            // Asserted because the raw pointer is deleted two lines below, which would be a second
            // deletion if the alert had already gone.
            ASSERT_NE (alive, nullptr);
            EXPECT_EQ (area.getIndexOfChildComponent (alert), -1);
            delete alert;
        }
        else
        {
            EXPECT_EQ (alive, nullptr);
        }
    }

    juce::AlertWindow* kept = AlertManager::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Q", "Sure?", "Yes",
                                                             "No", &area, answer(), nullptr, true);
    ASSERT_TRUE (waitUntilUp (kept));
    ASSERT_TRUE (input::key ("Return"));
    ASSERT_TRUE (answered());
    EXPECT_EQ (*result, 1);
    // Keeping the alert does not keep its callback: the answer has arrived and the callback is
    // freed while the detached alert still exists.
    EXPECT_EQ (kept->getParentComponent(), nullptr);
    EXPECT_EQ (callbacksDestroyed, 1);
    delete kept;
}

TEST_F (AlertManagerTest, DeletingTheComponentUnderTheAlertCallsNothingAndLeavesNothing)
{
    for (const bool keep : { false, true })
    {
        SCOPED_TRACE (keep);
        result.reset();
        // The counters run on over both turns, so each turn compares with the values it started
        // from.
        const int callbacksBefore = callbacksDestroyed, customBefore = customDestroyed;
        // A separate owner is used because it is deleted while the alert is open, which the
        // fixture's own area must not be.
        auto owner = std::make_unique<juce::Component>();
        owner->setBounds (0, 0, 600, 400);
        area.addAndMakeVisible (owner.get());
        juce::AlertWindow* alert = AlertManager::showMessageBoxWithCustomComponent (
            juce::MessageBoxIconType::InfoIcon, "Info", "Details below.", "OK", new Counted (customDestroyed),
            owner.get(), answer(), nullptr, keep);
        juce::Component::SafePointer<juce::AlertWindow> alive (alert);
        ASSERT_TRUE (waitUntilUp (alert));

        owner.reset();
        // The callback may be freed later than the owner, so the messages are pumped until the
        // count rises. The empty result then shows that it was never called.
        ASSERT_TRUE (pumpUntil ([&] { return callbacksDestroyed == callbacksBefore + 1; }));
        EXPECT_FALSE (result.has_value());
        // The custom component is freed in both turns, even when the alert itself is kept for the
        // caller to delete.
        EXPECT_EQ (customDestroyed, customBefore + 1);
        if (keep)
        {
            ASSERT_NE (alive, nullptr);
            delete alert;
        }
        else
        {
            EXPECT_EQ (alive, nullptr);
        }
    }
}

//======================================================================================================================
/** The least processor an editor needs. */
struct NullProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Null"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // No editor comes from here; the test builds its editors directly on the processor.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Exists because the constructors of juce::AudioProcessorEditor are protected, so the class cannot
// be created directly.
struct PlainEditor : juce::AudioProcessorEditor
{
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};

using AlertManagerEditors = GuiTest;

TEST_F (AlertManagerEditors, TheOutermostEditorAboveTheComponent)
{
    NullProcessor processor;
    PlainEditor outer (processor), inner (processor);
    juce::Component top, middle, leaf, loose;
    // Builds the chain top, outer, middle, inner, leaf. The children are added by reference and
    // stay hidden, as the search needs only the parent links.
    top.addChildComponent (outer);
    outer.addChildComponent (middle);
    middle.addChildComponent (inner);
    inner.addChildComponent (leaf);

    EXPECT_EQ (AlertManager::getTopLevelAudioProcessorEditor (nullptr), nullptr);
    EXPECT_EQ (AlertManager::getTopLevelAudioProcessorEditor (&loose), nullptr);
    // The search starts at the parent, so an editor does not count for itself: outer has no editor
    // above it and gives null. From leaf it passes inner and goes on to outer, because the
    // outermost one wins.
    EXPECT_EQ (AlertManager::getTopLevelAudioProcessorEditor (&outer), nullptr);
    EXPECT_EQ (AlertManager::getTopLevelAudioProcessorEditor (&leaf), &outer);
    EXPECT_EQ (AlertManager::getTopLevelAudioProcessorEditor (&inner), &outer);
    EXPECT_EQ (AlertManager::getTopLevelAudioProcessorEditor (&middle), &outer);

    // Takes the chain apart from the inside out, so no local is destroyed while it is still linked
    // to another.
    inner.removeChildComponent (&leaf);
    middle.removeChildComponent (&inner);
    outer.removeChildComponent (&middle);
    top.removeChildComponent (&outer);
}

TEST_F (AlertManagerEditors, ScrollableMessageIsReadOnlyWrappedAndQuiet)
{
    RigloftLookAndFeel& laf = Vantor::Singleton<RigloftLookAndFeel>::getInstance();
    const juce::String text = juce::String::repeatedString ("A long line of text that has to wrap. ", 40);
    // The function returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::TextEditor> message (AlertManager::createAlertScrollableMessage (text, 300, 120, &laf));
    EXPECT_EQ (message->getText(), text);
    EXPECT_EQ (message->getBounds(), juce::Rectangle<int> (0, 0, 300, 120));
    EXPECT_EQ (&message->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&laf));
    EXPECT_TRUE (message->isReadOnly());
    EXPECT_TRUE (message->isMultiLine());
    EXPECT_FALSE (message->isCaretVisible());
    EXPECT_FALSE (message->isPopupMenuEnabled());
    EXPECT_GT (message->getTextHeight(), 120); // wrapped onto many lines, scrolled
    EXPECT_EQ (message->getFont().getTypefacePtr().get(), RigloftLookAndFeel::Fonts::getDefaultFont().get());
    // With all of these transparent, only the text is painted and the alert's own background shows
    // through.
    for (const int id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                          juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId,
                          juce::TextEditor::shadowColourId })
        EXPECT_EQ (message->findColour (id), juce::Colours::transparentBlack) << std::hex << id;
    EXPECT_EQ (message->findColour (juce::TextEditor::textColourId), laf.findColour (juce::Label::textColourId));
    // The highlight is transparent and selected text keeps the normal text colour, so a selection
    // does not show.
    EXPECT_EQ (message->findColour (juce::TextEditor::highlightedTextColourId),
               laf.findColour (juce::Label::textColourId));

    // An empty text and a size of 0 x 0 are valid input and still give an editor.
    std::unique_ptr<juce::TextEditor> empty (AlertManager::createAlertScrollableMessage ({}, 0, 0, &laf));
    EXPECT_TRUE (empty->isEmpty());
}

} // namespace AlertManagerTestFile
