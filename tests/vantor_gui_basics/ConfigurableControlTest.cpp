/*
 * Drives controls that carry a configuration menu with MIDI-learn items, partly through handlers
 * called directly and partly through real pointer and key input sent to a window, and then checks
 * the modal notice that tells the user about learning. In the menu tests a control gets its items
 * through setMidiLearn, a press with the matching keys opens the menu on release, and the action
 * of the chosen item sends a request to the recording listener of the fixture. Windows, menus and
 * modal results arrive through the message loop, so a test pumps messages until a condition holds
 * before it checks the outcome. In the notice tests the modal result lands in an optional, which
 * stays empty until the notice has ended.
 */
#include "GuiBasicsTestSupport.h"

#include "vantor_gui_basics/controls/MidiLearnAlertWindow.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"
#include "vantor_gui_basics/widgets/TextButtonMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ConfigurableControlTestFile
{
using gui_basics_test::findMenuWindow;
using gui_basics_test::menuItem;
using gui_basics_test::menuTexts;
using gui_basics_test::mouseEventOn;
using gui_basics_test::RecordingLearnListener;
using gui_basics_test::windowIdOf;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;
using Checker = ConfigurableControl::ConfigurationMenuItemStatusChecker;

constexpr int rightButton = juce::ModifierKeys::rightButtonModifier;
constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

/** A MIDI-aware text button that counts its menu openings and clicks; it opens the real menu only when asked. */
struct ProbeButton : TextButtonMidiAware
{
    ProbeButton() : TextButtonMidiAware ("probe")
    {
        // The size puts the point (60, 20), which the real clicks below aim at, in the middle of
        // the button.
        setSize (120, 40);
        onClick = [this] { ++clicks; };
    }

    void showConfigurationPopup() override
    {
        // Counted before the flag is looked at, so with the flag off a test still sees that the
        // control asked for its menu, and no menu window opens that would have to be closed.
        ++menuOpenings;
        if (openRealMenu)
            TextButtonMidiAware::showConfigurationPopup();
    }

    int menuOpenings = 0;
    int clicks = 0;
    bool openRealMenu = false;
};

struct ConfigurationMenu : GuiTest
{
    // As a member of the fixture the listener outlives the controls, which are locals of the test
    // bodies and hold a pointer to it.
    RecordingLearnListener listener;

    /** Runs the action of the top-level item with this text, as JUCE does when the user chooses it. */
    static void choose (const ConfigurableControl& control, const juce::String& text)
    {
        const juce::PopupMenu::Item* item = menuItem (control.getConfigurationMenu(), text);
        // A failing ASSERT leaves only this helper, not the test that called it, so the test goes
        // on and usually fails again at its check of the requests.
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->action != nullptr) << text;
        item->action();
    }

    void TearDown() override
    {
        // A menu left open by a failed test would still be found by findMenuWindow in the next
        // one. Closing takes effect through the message loop, hence the wait until no menu window
        // is left.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([] { return gui_basics_test::findMenuWindow (false) == nullptr; });
    }
};

TEST_F (ConfigurationMenu, OnlyTheExactConfigurationKeysOpenTheMenuOnReleaseAndTheControlNeverSeesThem)
{
    ProbeButton button;
    // The learn items are what makes the right button special here: with an empty menu the same
    // press would be a normal click.
    button.setMidiLearn (&listener, MidiLearnRequest::Data{ 7 }, nullptr);
    DesktopHost host (button);
    gui_basics_test::focus (host);

    struct Case
    {
        int flags;
        bool opensMenu;
    };
    // The match is exact, not "contains the right button": right plus Shift, Ctrl, Alt or the left
    // button is an ordinary press, as are the left and the middle button alone.
    const Case cases[] = {
        { rightButton, true },
        { rightButton | shift, false },
        { rightButton | leftButton, false },
        { leftButton, false },
        { rightButton | juce::ModifierKeys::ctrlModifier, false },
        { rightButton | juce::ModifierKeys::altModifier, false },
        { juce::ModifierKeys::middleButtonModifier, false },
    };
    for (const Case& c : cases)
    {
        // The same button serves all cases, so the count starts again at zero for each.
        button.menuOpenings = 0;
        button.mouseDown (mouseEventOn (button, c.flags));
        // The down state tells who took the press: a press for the menu must not reach the button
        // underneath, while any other press in the table must push it down.
        EXPECT_EQ (button.isDown(), !c.opensMenu) << "flags " << c.flags;
        button.mouseDrag (mouseEventOn (button, c.flags));
        EXPECT_EQ (button.menuOpenings, 0) << "flags " << c.flags;
        button.mouseUp (mouseEventOn (button, c.flags));
        // The menu belongs to the release. For the plain right button the count goes 0 after the
        // press, 0 after the drag and 1 after the release; for the other cases it stays 0.
        EXPECT_EQ (button.menuOpenings, c.opensMenu ? 1 : 0) << "flags " << c.flags;
        EXPECT_FALSE (button.isDown());
    }

    // Every flag word of keys and buttons: only the control's own keys match, exactly.
    TextButtonMidiAware custom ("custom");
    // Default learn data will do, because this button only needs a menu that is not empty; without
    // items shouldShowConfigurationPopup would be false for all flags.
    custom.setMidiLearn (&listener, {}, nullptr);
    const int ctrlLeft = juce::ModifierKeys::ctrlModifier | leftButton;
    custom.setConfigurationMenuModifierKeys (juce::ModifierKeys (ctrlLeft));
    // 32 is JUCE's flag for the right button alone, with no modifier key.
    EXPECT_EQ (ConfigurableControl::defaultConfigurationMenuModifierKeys.getRawFlags(), 32);
    // JUCE's modifier and mouse-button flags lie in the bits below 512, so 0 to 511 covers their
    // combinations. The default control matches at 32 only, the custom one at Ctrl + left, 2 + 16
    // = 18, and no longer at 32.
    for (int flags = 0; flags < 512; ++flags)
    {
        EXPECT_EQ (button.shouldShowConfigurationPopup (juce::ModifierKeys (flags)), flags == 32) << flags;
        EXPECT_EQ (custom.shouldShowConfigurationPopup (juce::ModifierKeys (flags)), flags == ctrlLeft) << flags;
    }
}

TEST_F (ConfigurationMenu, AControlWithoutItemsTreatsARightClickAsANormalClick)
{
    ProbeButton button;
    DesktopHost host (button);
    gui_basics_test::focus (host);
    EXPECT_FALSE (button.shouldShowConfigurationPopup (juce::ModifierKeys (rightButton)));
    // A separator does not make a menu: JUCE drops one that would come first, so the menu stays
    // empty and the right button stays an ordinary one.
    button.addConfigurationMenuSeparator();
    EXPECT_FALSE (button.shouldShowConfigurationPopup (juce::ModifierKeys (rightButton)));
    EXPECT_TRUE (menuTexts (button.getConfigurationMenu()).empty());

    // Button 3 is the right button in X11's numbering.
    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 60, 20, 3));
    ASSERT_TRUE (pumpUntil ([&] { return button.clicks == 1; }));
    EXPECT_EQ (button.menuOpenings, 0);
}

TEST_F (ConfigurationMenu, ARealRightClickOpensTheMenuAtThePointerAndAShiftRightClickClicksTheButton)
{
    ProbeButton button;
    button.openRealMenu = true;
    button.setMidiLearn (&listener, MidiLearnRequest::Data{ 125 }, nullptr);
    // The window stands at (100, 100), so the click at (62, 22) inside it is the screen point
    // (162, 122) that the menu position is measured against.
    DesktopHost host (button, { 100, 100 });
    gui_basics_test::focus (host);

    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 62, 22, 3));
    ASSERT_TRUE (pumpUntil ([&] { return findMenuWindow() != nullptr; }));
    juce::Component* menu = findMenuWindow();
    // By now the press and release are over: one opening, no click and no button left looking
    // pressed, although the menu took over in between.
    EXPECT_EQ (button.menuOpenings, 1);
    EXPECT_EQ (button.clicks, 0);
    EXPECT_FALSE (button.isDown());
    // At the pointer: the menu's corner lies within a few pixels of the click (162, 122 on the screen).
    EXPECT_LE (std::abs (menu->getScreenX() - 162), 4) << menu->getScreenBounds().toString();
    EXPECT_LE (std::abs (menu->getScreenY() - 122), 4) << menu->getScreenBounds().toString();
    tessivar::test::screenshotWindow (windowIdOf (*menu), "menu");

    // Choosing "MIDI Learn - Global" with the real pointer: the second item row, highlighted first (the menu follows
    // the pointer on its timer).
    ASSERT_GE (menu->getNumChildComponents(), 2);
    // The rows are child components in the order of the items: row 0 is "MIDI Learn - Preset" and
    // row 1 is "MIDI Learn - Global".
    const juce::Rectangle<int> row = menu->getChildComponent (1)->getBoundsInParent();
    ASSERT_TRUE (tessivar::test::input::move (windowIdOf (*menu), row.getCentreX(), row.getCentreY()));
    ASSERT_TRUE (pumpUntil ([&] { return menu->getChildComponent (1)->isMouseOver(); }));
    // Being under the pointer is not yet being highlighted. The pause gives the menu's timer time
    // to run, so that the click that follows meets a highlighted row.
    pump (200);
    ASSERT_TRUE (gui_basics_test::clickHere (1));
    ASSERT_TRUE (pumpUntil ([&] { return listener.requests.size() == 1; }));
    // Type 1 stands for the global item and type 0 for the preset item, here and in the tests
    // below.
    EXPECT_EQ (listener.requests[0].type, 1);
    EXPECT_EQ (listener.requests[0].data.target, 125);
    ASSERT_TRUE (pumpUntil ([&] { return findMenuWindow() == nullptr; }));

    // The pointer still rests where the menu was, and clickHere clicks wherever the pointer is, so
    // it has to go back over the button first.
    ASSERT_TRUE (tessivar::test::input::move (host.getWindowId(), 60, 20));
    ASSERT_TRUE (gui_basics_test::clickHere (3, "shift"));
    ASSERT_TRUE (pumpUntil ([&] { return button.clicks == 1; }));
    // Still 1 from the first click: Shift changes the flags from 32 to 33, which no longer match,
    // so the button got the click instead.
    EXPECT_EQ (button.menuOpenings, 1);
}

TEST_F (ConfigurationMenu, TheLearnItemsComeOnceBetweenSeparatorsAroundTheOwnersItems)
{
    // The learn block puts a separator on both sides of itself, but the leading one vanishes when
    // nothing precedes it, which leaves just the trailing one.
    const std::vector<std::string> learnOnly{ "MIDI Learn - Preset", "MIDI Learn - Global", "---" };
    TextButtonMidiAware alone ("alone");
    alone.setMidiLearn (&listener, MidiLearnRequest::Data{ 3 }, nullptr);
    EXPECT_EQ (menuTexts (alone.getConfigurationMenu()), learnOnly);

    TextButtonMidiAware tuner ("tuner");
    tuner.addConfigurationMenuItem ("Before", [] {});
    tuner.setMidiLearn (&listener, MidiLearnRequest::Data{ 3 }, nullptr);
    // This separator directly follows the one that closes the learn block. JUCE does not add two
    // in a row, so the expected list shows a single "---" before "Toggle Mini Tuner".
    tuner.addConfigurationMenuSeparator();
    tuner.addConfigurationMenuItem ("Toggle Mini Tuner", [] {});
    EXPECT_EQ (menuTexts (tuner.getConfigurationMenu()),
               (std::vector<std::string>{ "Before", "---", "MIDI Learn - Preset", "MIDI Learn - Global", "---",
                                          "Toggle Mini Tuner" }));
    for (juce::PopupMenu::MenuItemIterator iterator (tuner.getConfigurationMenu(), false); iterator.next();)
        if (!iterator.getItem().isSeparator)
        {
            // JUCE gives -1 to items added with a text and an action. The ID therefore cannot tell
            // these items apart; the text or the action must.
            EXPECT_EQ (iterator.getItem().itemID, -1);
            EXPECT_TRUE (iterator.getItem().isEnabled);
            EXPECT_FALSE (iterator.getItem().isTicked);
        }

    // A second call changes the target only.
    RecordingLearnListener second;
    // Each field of the data differs from its default, so a field lost on the way to the listener
    // would show up below. 0.25 and 0.5 are exact in binary, which allows the plain comparison of
    // floats.
    alone.setMidiLearn (&second, MidiLearnRequest::Data{ 9, 0.25f, 0.5f, Vantor::Variant (1.5), true }, nullptr);
    EXPECT_EQ (menuTexts (alone.getConfigurationMenu()), learnOnly);
    choose (alone, "MIDI Learn - Preset");
    // The replaced listener must hear nothing: the item was added while the first listener was
    // set, yet it reports to the one stored at the time of the choice.
    EXPECT_TRUE (listener.requests.empty());
    ASSERT_EQ (second.requests.size(), 1u);
    EXPECT_EQ (second.requests[0].type, 0);
    EXPECT_EQ (second.requests[0].data.target, 9);
    EXPECT_EQ (second.requests[0].data.min, 0.25f);
    EXPECT_EQ (second.requests[0].data.max, 0.5f);
    EXPECT_EQ (second.requests[0].data.data.doubleValue(), 1.5);
    EXPECT_TRUE (second.requests[0].data.tap);

    // While no listener is stored the items come again (a null listener twice adds them twice), and send nothing.
    TextButtonMidiAware unlistened ("unlistened");
    unlistened.setMidiLearnListener (nullptr);
    unlistened.setMidiLearnListener (nullptr);
    EXPECT_EQ (menuTexts (unlistened.getConfigurationMenu()),
               (std::vector<std::string>{ "MIDI Learn - Preset", "MIDI Learn - Global", "---", "MIDI Learn - Preset",
                                          "MIDI Learn - Global", "---" }));
    // There is no listener to look at, so the check is that the item exists, has an action and
    // that the action returns without one.
    choose (unlistened, "MIDI Learn - Global");
}

TEST_F (ConfigurationMenu, GlobalLearnSendsTheTargetAsItIsWhenChosen)
{
    TextButtonMidiAware knob ("knob");
    knob.setMidiLearn (&listener, MidiLearnRequest::Data{ 125 }, nullptr);
    choose (knob, "MIDI Learn - Global");
    ASSERT_EQ (listener.requests.size(), 1u);
    // Read before the next choice is made, because a further request may move the stored ones and
    // leave this reference dangling.
    const MidiLearnRequest& request = listener.requests[0];
    EXPECT_EQ (request.type, 1);
    EXPECT_EQ (request.data.target, 125);
    // A target alone is enough: the other fields fall back to the full range 0 to 1, no extra data
    // and no tap.
    EXPECT_EQ (request.data.min, 0.0f);
    EXPECT_EQ (request.data.max, 1.0f);
    EXPECT_TRUE (request.data.data.isNull());
    EXPECT_FALSE (request.data.tap);

    // The target is read when the item is chosen.
    knob.setMidiLearn (&listener, MidiLearnRequest::Data{ 126 }, nullptr);
    choose (knob, "MIDI Learn - Preset");
    ASSERT_EQ (listener.requests.size(), 2u);
    EXPECT_EQ (listener.requests[1].type, 0);
    EXPECT_EQ (listener.requests[1].data.target, 126);
}

TEST_F (ConfigurationMenu, APreprocessorChangesOnlyTheRequestItIsGiven)
{
    // Adding to max, rather than setting it, makes repeated use visible: a change that leaked into
    // the stored data would give 2 at the first choice and 3 at the second. The preprocessors are
    // passed by pointer and declared before the selector, so they outlive it.
    const MidiConfigurableControl::MidiLearnRequestPreprocessor preprocessor (
        [] (MidiLearnRequest& request)
        {
            request.data.data = Vantor::Variant (Vantor::String ("bank/preset"));
            request.data.max += 1.0f;
        });
    // A preprocessor without a function inside. A pointer to it is not null, so a test for null
    // alone would not be enough before calling it.
    const MidiConfigurableControl::MidiLearnRequestPreprocessor empty;
    TextButtonMidiAware selector ("selector");
    selector.setMidiLearn (&listener, MidiLearnRequest::Data{ 0x10001 }, &preprocessor);
    choose (selector, "MIDI Learn - Global");
    choose (selector, "MIDI Learn - Global");
    selector.setMidiLearn (&listener, MidiLearnRequest::Data{ 0x10001 }, &empty);
    choose (selector, "MIDI Learn - Global");
    ASSERT_EQ (listener.requests.size(), 3u);
    for (int i = 0; i < 2; ++i)
    {
        // Both requests say 2, so each started from the stored max of 1.
        EXPECT_EQ (listener.requests[i].data.max, 2.0f);
        EXPECT_EQ (listener.requests[i].data.data.stringValue(), Vantor::String ("bank/preset"));
    }
    EXPECT_EQ (listener.requests[2].data.max, 1.0f);
    EXPECT_TRUE (listener.requests[2].data.data.isNull());
    // The stored data keeps its own values after three choices; the preprocessor worked on the
    // request, not on what the control holds.
    EXPECT_EQ (selector.getMidiLearnData().max, 1.0f);
    EXPECT_TRUE (selector.getMidiLearnData().data.isNull());
}

TEST_F (ConfigurationMenu, CheckersSetTheItemStatesAtEachOpeningOnly)
{
    ProbeButton button;
    // Needed here because the item states are set by the real popup code, which the probe skips
    // while this flag is off.
    button.openRealMenu = true;
    button.addConfigurationMenuItem ("Own", [] {});
    button.setMidiLearn (&listener, MidiLearnRequest::Data{ 1 }, nullptr);
    DesktopHost host (button);
    gui_basics_test::focus (host);

    // Reads the states as the menu holds them now, without opening it, as in "Own off ticked" for
    // an item that is disabled and ticked.
    const auto states = [&]
    {
        std::vector<std::string> result;
        for (juce::PopupMenu::MenuItemIterator iterator (button.getConfigurationMenu(), false); iterator.next();)
            if (!iterator.getItem().isSeparator)
                result.push_back (iterator.getItem().text.toStdString() +
                                  (iterator.getItem().isEnabled ? " on" : " off") +
                                  (iterator.getItem().isTicked ? " ticked" : ""));
        return result;
    };
    // One full opening and closing. The states written at the opening stay in the control's menu
    // afterwards, which is where the states function finds them.
    const auto open = [&]
    {
        button.showConfigurationPopup();
        ASSERT_TRUE (pumpUntil ([&] { return findMenuWindow() != nullptr; }));
        gui_basics_test::closeMenus (host);
    };

    // The first test decides whether an item is enabled, the second whether it is ticked. These
    // two give the opposite of a new item's state in both respects.
    const Checker everythingOffAndTicked ([] (int, const juce::String&) { return false; },
                                          [] (int, const juce::String&) { return true; });
    button.setConfigurationMenuItemChecker (&everythingOffAndTicked);
    // Setting a checker touches no item by itself; the change shows after the opening that
    // follows.
    EXPECT_EQ (states(), (std::vector<std::string>{ "Own on", "MIDI Learn - Preset on", "MIDI Learn - Global on" }));
    open();
    EXPECT_EQ (states(), (std::vector<std::string>{ "Own off ticked", "MIDI Learn - Preset off ticked",
                                                    "MIDI Learn - Global off ticked" }));

    button.setConfigurationMenuItemChecker (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    // Both calls give the same pointer, so controls share one checker rather than each getting its
    // own.
    EXPECT_EQ (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker(),
               MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    open();
    // The ticks of the previous checker are gone too: an opening sets both states of an item, not
    // just the one that turned false.
    const std::vector<std::string> globalOnly{ "Own on", "MIDI Learn - Preset off", "MIDI Learn - Global on" };
    EXPECT_EQ (states(), globalOnly);

    // Without a checker the items keep the state of the last opening.
    button.setConfigurationMenuItemChecker (nullptr);
    open();
    EXPECT_EQ (states(), globalOnly);

    // Empty tests: enabled and not ticked.
    const Checker emptyTests ({}, {});
    // Turns everything off and ticks it first, so that all three items have to change for the
    // empty checker to pass.
    button.setConfigurationMenuItemChecker (&everythingOffAndTicked);
    open();
    button.setConfigurationMenuItemChecker (&emptyTests);
    open();
    EXPECT_EQ (states(), (std::vector<std::string>{ "Own on", "MIDI Learn - Preset on", "MIDI Learn - Global on" }));
}

TEST_F (ConfigurationMenu, AControlDestroyedWhileItsMenuIsOpenSendsNothingWhenAnItemIsChosen)
{
    // Held by pointer so that the test can destroy the control in the middle, while the host, the
    // menu and the copied action live on.
    auto button = std::make_unique<TextButtonMidiAware> ("doomed");
    button->setSize (120, 40);
    button->setMidiLearn (&listener, MidiLearnRequest::Data{ 4 }, nullptr);
    auto host = std::make_unique<DesktopHost> (*button);
    gui_basics_test::focus (*host);
    // Copied while the control exists, because the item belongs to the control's menu and goes
    // away with it.
    std::function<void()> learnAction = menuItem (button->getConfigurationMenu(), "MIDI Learn - Preset")->action;

    // The menu outlives the control (JUCE keeps it open) but its choice runs no action; a copy of the action that
    // survives sends nothing either.
    button->showConfigurationPopup();
    ASSERT_TRUE (pumpUntil ([&] { return findMenuWindow() != nullptr; }));
    juce::Component* menu = findMenuWindow();
    button.reset();
    const juce::Rectangle<int> row = menu->getChildComponent (0)->getBoundsInParent();
    ASSERT_TRUE (tessivar::test::input::move (windowIdOf (*menu), row.getCentreX(), row.getCentreY()));
    ASSERT_TRUE (pumpUntil ([&] { return menu->getChildComponent (0)->isMouseOver(); }));
    pump (200);
    ASSERT_TRUE (gui_basics_test::clickHere (1));
    ASSERT_TRUE (pumpUntil ([&] { return findMenuWindow() == nullptr; }));
    // Runs the copy after the control is gone. It must notice that by itself, since nobody else
    // stands between this call and the dead control.
    learnAction();
    // Gives a request that was posted rather than sent directly the time to arrive; without it the
    // check for emptiness could pass too early.
    pump (50);
    EXPECT_TRUE (listener.requests.empty());
}

//======================================================================================================================
struct LearnNotice : GuiTest
{
    /** A large backdrop window and the notice over it, modal; the result is kept. */
    void showNotice()
    {
        backdrop.setSize (800, 600);
        host = std::make_unique<DesktopHost> (backdrop, juce::Point<int> (0, 0));
        notice.setVisible (true);
        // The last argument keeps JUCE from deleting the notice when it is dismissed, as it is a
        // member here. The callback stores the value in result, so the fixture must live until the
        // modal state has ended.
        notice.enterModalState (true, juce::ModalCallbackFunction::create ([this] (int value) { result = value; }),
                                false);
        // The tests go on to send input to the notice's native window, which needs a peer to
        // exist.
        ASSERT_TRUE (pumpUntil ([&] { return notice.isShowing() && notice.getPeer() != nullptr; }));
        EXPECT_TRUE (notice.isCurrentlyModal());
    }

    // Finds the button by its caption among the direct children, and gives null when there is
    // none, so callers check before they use it.
    juce::TextButton* cancelButton()
    {
        for (juce::Component* child : notice.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == "Cancel")
                return button;
        return nullptr;
    }

    juce::Component backdrop;
    std::unique_ptr<DesktopHost> host;
    MidiLearnAlertWindow notice;
    // Empty while the notice runs. This separates "not ended yet" from "ended with 0", which a
    // plain int could not do.
    std::optional<int> result;
};

TEST_F (LearnNotice, TellsWhatToDoAndStaysOnTop)
{
    EXPECT_EQ (notice.getName(), "MIDI Learn");
    EXPECT_EQ (notice.getNumButtons(), 1);
    ASSERT_NE (cancelButton(), nullptr);
    EXPECT_TRUE (cancelButton()->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (notice.isAlwaysOnTop());
    showNotice();
    tessivar::test::screenshotWindow (windowIdOf (notice), "notice");
    // Ending from code passes the given value through, here 0, whereas Cancel, Escape and a click
    // outside give 1. JUCE delivers the value from the message loop, so it is not there yet on the
    // next line.
    notice.exitModalState (0);
    ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); }));
    EXPECT_EQ (*result, 0);
}

TEST_F (LearnNotice, CancelEndsItWithOne)
{
    showNotice();
    juce::TextButton* cancel = cancelButton();
    ASSERT_NE (cancel, nullptr);
    // The notice is a window of its own, so a position relative to the notice is also a position
    // in that window.
    const juce::Point<int> centre = cancel->getBoundsInParent().getCentre();
    ASSERT_TRUE (tessivar::test::input::click (windowIdOf (notice), centre.x, centre.y));
    ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); }));
    EXPECT_EQ (*result, 1);
}

TEST_F (LearnNotice, EscapeEndsItWithOneThroughTheButtonShortcutFirst)
{
    showNotice();
    // Called through the base class, where keyPressed is public whatever access the notice's own
    // class gives it.
    EXPECT_TRUE (static_cast<juce::Component&> (notice).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); }));
    EXPECT_EQ (*result, 1);

    // The real key, to the notice that took the focus.
    result.reset();
    showNotice();
    // A real key goes to whatever holds the focus, so sending it earlier could lose it.
    ASSERT_TRUE (pumpUntil ([&] { return notice.hasKeyboardFocus (true); }));
    ASSERT_TRUE (tessivar::test::input::key ("Escape"));
    ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); }));
    EXPECT_EQ (*result, 1);
}

TEST_F (LearnNotice, AClickOutsideEndsItWithOne)
{
    showNotice();
    const juce::Rectangle<int> area = notice.getScreenBounds();
    // Picks a point of the backdrop beside the notice: with its left edge at 200 the click goes to
    // x = 10, with its left edge at 15 it goes to x = 790, near the right edge of the 800-pixel
    // backdrop.
    const int x = area.getX() > 20 ? 10 : 790, y = 10;
    // The backdrop is blocked by the modal notice, so JUCE reports the attempt to the notice,
    // which ends itself.
    ASSERT_TRUE (tessivar::test::input::click (host->getWindowId(), x, y));
    ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); }));
    EXPECT_EQ (*result, 1);
}

} // namespace ConfigurableControlTestFile
