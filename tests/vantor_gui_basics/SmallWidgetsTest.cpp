/*
 * Checks three small widgets against live windows: a combo box that runs a callback before its
 * list opens, a text button with a learn menu, and a label whose font follows its height. The
 * mouse tests put a component in a DesktopHost, focus it, send real clicks in window coordinates,
 * then pump the message loop until a menu window or a count shows the result. Menus are shared by
 * the whole process, so a menu has to be closed before the next one is counted. The label test and
 * the selection test need no window.
 */
#include "GuiBasicsTestSupport.h"

#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"
#include "vantor_gui_basics/widgets/TextButtonMidiAware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SmallWidgetsTestFile
{
using gui_basics_test::findMenuWindow;
using gui_basics_test::mouseEventOn;
using gui_basics_test::RecordingLearnListener;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;

struct SmallWidgets : GuiTest
{
    /** Waits for a list or menu window, returns its number of item rows and closes it (-1 when none opened). */
    int openedRows (DesktopHost& host)
    {
        // The popup is found by running the message loop, so a missing list costs the full three
        // seconds before -1 comes back.
        if (!pumpUntil ([] { return findMenuWindow() != nullptr; }, 3000))
            return -1;
        // Counted before closeMenus, which takes the window away.
        const int rows = findMenuWindow()->getNumChildComponents();
        gui_basics_test::closeMenus (host);
        return rows;
    }

    void TearDown() override
    {
        // An ASSERT that returns early can leave a menu open. It is dismissed here, and messages
        // run until its window is gone, so that the next test does not find it.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([] { return gui_basics_test::findMenuWindow (false) == nullptr; });
    }
};

/** A combo box and a plain JUCE one side by side, with the same items. */
struct TwoBoxes : juce::Component
{
    TwoBoxes()
    {
        // The cast gives both pointers one type; a braced list of two different pointer types
        // would not compile in a range-for.
        for (juce::ComboBox* box : { static_cast<juce::ComboBox*> (&ours), &plain })
        {
            box->addItem ("first", 1);
            box->addItem ("second", 2);
            addAndMakeVisible (*box);
        }
        // Covers x 10 to 159 and y 10 to 39, so the real clicks below, around (80, 25), land on
        // this box and not on the plain one.
        ours.setBounds (10, 10, 150, 30);
        plain.setBounds (200, 10, 150, 30);
        setSize (400, 60);
    }

    ComboBoxWithClickCallback ours{ "ours" };
    juce::ComboBox plain{ "plain" };
};

TEST_F (SmallWidgets, AComboBoxWithoutCallbackOpensLikeAJuceComboBox)
{
    TwoBoxes boxes;
    DesktopHost host (boxes);
    gui_basics_test::focus (host);
    EXPECT_FALSE (static_cast<bool> (boxes.ours.clickCallback));

    boxes.plain.showPopup();
    // Closes the plain list before the other box opens, so the two counts come from different
    // windows.
    const int plainRows = openedRows (host);
    boxes.ours.showPopup();
    const int ourRows = openedRows (host);
    EXPECT_EQ (plainRows, 2);
    EXPECT_EQ (ourRows, plainRows);

    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 80, 25));
    EXPECT_EQ (openedRows (host), 2);
}

TEST_F (SmallWidgets, TheCallbackRunsFirstAndItsItemsShowInTheSameOpening)
{
    TwoBoxes boxes;
    ComboBoxWithClickCallback& box = boxes.ours;
    std::vector<std::string> log;
    // Swaps the two items for four. A list of 4 rows was therefore built after the callback ran,
    // while 2 rows would mean the old items were shown.
    box.clickCallback = [&]
    {
        log.push_back (findMenuWindow() == nullptr ? "callback before the list" : "callback after the list");
        // Silent, so that emptying the box tells its listeners nothing.
        box.clear (juce::dontSendNotification);
        for (int i = 1; i <= 4; ++i)
            box.addItem ("new " + juce::String (i), i);
    };
    // Even with a null listener, the right clicks below are expected to open the two-row learn
    // menu.
    box.setMidiLearn (nullptr, {}, nullptr);
    box.setWantsKeyboardFocus (true);
    DesktopHost host (boxes);
    gui_basics_test::focus (host);

    // Directly.
    box.showPopup();
    EXPECT_EQ (openedRows (host), 4);
    // By the mouse: a real left click.
    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 82, 26));
    EXPECT_EQ (openedRows (host), 4);
    // By the keyboard.
    box.grabKeyboardFocus();
    // Called directly, without a key event from the window system; true means that the box used
    // the key.
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (openedRows (host), 4);
    // One entry for each of the three openings: direct, mouse and keyboard. A callback that ran
    // twice in one opening would make the log longer.
    EXPECT_EQ (log, std::vector<std::string> (3, "callback before the list"));

    // A configuration click opens neither the callback nor the list (synthesised, then real).
    log.clear();
    // These two events go straight to the box, so this part does not depend on the pointer's
    // place.
    box.mouseDown (mouseEventOn (box, juce::ModifierKeys::rightButtonModifier));
    box.mouseUp (mouseEventOn (box, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (pumpUntil ([] { return findMenuWindow() != nullptr; }));
    EXPECT_EQ (findMenuWindow()->getNumChildComponents(), 2); // the learn pair (JUCE shows no trailing separator)
    gui_basics_test::closeMenus (host);
    // Button 3 is the right button. The point differs from the last click's because the pointer
    // move waits for actual movement, which never comes if the pointer already stands at the
    // target.
    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 84, 27, 3));
    ASSERT_TRUE (pumpUntil ([] { return findMenuWindow() != nullptr; }));
    EXPECT_EQ (findMenuWindow()->getNumChildComponents(), 2);
    // Leaves time for a late callback to reach the log before it is checked.
    pump (50);
    EXPECT_TRUE (log.empty());
    // Shows that the open window is the learn menu and not the combo box's own list.
    EXPECT_FALSE (box.isPopupActive());

    // Shift with the right button goes to the combo box, which opens nothing on a right button.
    gui_basics_test::closeMenus (host);
    ASSERT_TRUE (tessivar::test::input::move (host.getWindowId(), 76, 23));
    ASSERT_TRUE (gui_basics_test::clickHere (3, "shift"));
    // An absence cannot be waited for with pumpUntil, so a fixed time passes before the checks.
    pump (100);
    EXPECT_EQ (findMenuWindow(), nullptr);
    EXPECT_TRUE (log.empty());
}

TEST_F (SmallWidgets, AConfigurationClickOnATextButtonDoesNotClickIt)
{
    RecordingLearnListener listener;
    TextButtonMidiAware button ("TAP");
    button.setSize (120, 40);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.setMidiLearn (&listener, MidiLearnRequest::Data{ 0x10004, 0.0f, 1.0f, {}, true }, nullptr);
    DesktopHost host (button);
    gui_basics_test::focus (host);

    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 60, 20, 3));
    ASSERT_TRUE (pumpUntil ([] { return findMenuWindow() != nullptr; }));
    // A click sent late by the button would still be counted here.
    pump (50);
    EXPECT_EQ (clicks, 0);
    gui_basics_test::closeMenus (host);

    // The left click shows that the button still works after the learn menu, so the zero above is
    // not due to a dead button.
    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 64, 24, 1));
    ASSERT_TRUE (pumpUntil ([&] { return clicks == 1; }));
    EXPECT_EQ (findMenuWindow(), nullptr);
}

TEST_F (SmallWidgets, UpdatePendingFromAnAsynchronousSelectionUntilTheListenersRan)
{
    struct CountingListener : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++calls; }
        int calls = 0;
    };
    TwoBoxes boxes;
    CountingListener ourListener, plainListener;
    boxes.ours.addListener (&ourListener);
    boxes.plain.addListener (&plainListener);
    EXPECT_FALSE (boxes.ours.isUpdatePending());
    EXPECT_FALSE (isComboBoxUpdatePending (boxes.plain));

    boxes.ours.setSelectedId (2, juce::sendNotificationAsync);
    boxes.plain.setSelectedId (2, juce::sendNotificationAsync);
    // An asynchronous selection just posts an update. Until the message loop runs it stays pending
    // and the listeners have heard nothing.
    EXPECT_TRUE (boxes.ours.isUpdatePending());
    EXPECT_TRUE (isComboBoxUpdatePending (boxes.ours));
    EXPECT_TRUE (isComboBoxUpdatePending (boxes.plain));
    EXPECT_EQ (ourListener.calls, 0);
    ASSERT_TRUE (pumpUntil ([&] { return ourListener.calls == 1 && plainListener.calls == 1; }));
    EXPECT_FALSE (boxes.ours.isUpdatePending());
    EXPECT_FALSE (isComboBoxUpdatePending (boxes.plain));

    // The box stands at 2, so choosing 1 is a real change and is reported before the call returns.
    // The silent step back to 2 adds no call: one asynchronous and one synchronous make 2.
    boxes.ours.setSelectedId (1, juce::sendNotificationSync);
    boxes.ours.setSelectedId (2, juce::dontSendNotification);
    EXPECT_EQ (ourListener.calls, 2);
    EXPECT_FALSE (boxes.ours.isUpdatePending());
    // The listeners are declared after the boxes and so destroyed before them; removing them keeps
    // the boxes from holding dangling pointers.
    boxes.ours.removeListener (&ourListener);
    boxes.plain.removeListener (&plainListener);
}

TEST_F (SmallWidgets, TheLabelFontFollowsTheLabelHeight)
{
    AutoResizableLabel label ("label", "Input");
    EXPECT_EQ (label.getRelativeFontHeight(), 1.0f);
    // The height of 33 turns up in no check, because the relative height replaces it.
    const juce::Font bold (juce::Font::getDefaultSerifFontName(), 33.0f, juce::Font::bold);

    // Before the label has a size the font is as small as JUCE allows (its least height, 0.1), right at the first
    // resize.
    label.setFont (bold, 0.75f);
    EXPECT_LE (label.getFont().getHeight(), 0.1f);
    EXPECT_TRUE (label.getFont().isBold());
    label.setSize (100, 20);
    // 20 x 0.75 = 15. The factors used here are exact in binary, so the floats can be compared
    // with EXPECT_EQ.
    EXPECT_EQ (label.getFont().getHeight(), 15.0f);
    label.setSize (100, 40);
    EXPECT_EQ (label.getFont().getHeight(), 30.0f);
    EXPECT_EQ (label.getFont().getTypefaceName(), juce::Font::getDefaultSerifFontName());

    // A plain setFont keeps its typeface and style; the next resize restores the relative height.
    const juce::Font italic (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::italic);
    label.setFont (italic);
    EXPECT_EQ (label.getFont().getHeight(), 9.0f);
    // The factor 0.75 outlives the plain setFont: 48 x 0.75 = 36, not the 9 just set.
    label.setSize (100, 48);
    EXPECT_EQ (label.getFont().getHeight(), 36.0f);
    EXPECT_TRUE (label.getFont().isItalic());
    EXPECT_FALSE (label.getFont().isBold());
    EXPECT_EQ (label.getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());

    // Without setFont (font, relativeHeight) the font is as high as the label.
    AutoResizableLabel plain ("plain", "text");
    plain.setFont (italic);
    plain.setSize (50, 24);
    EXPECT_EQ (plain.getFont().getHeight(), 24.0f);
    EXPECT_TRUE (plain.getFont().isItalic());

    label.setFont (bold, 0.5f);
    // Takes effect at once, without a resize: the label is still 48 high, and 48 x 0.5 = 24.
    EXPECT_EQ (label.getFont().getHeight(), 24.0f);
}

} // namespace SmallWidgetsTestFile
