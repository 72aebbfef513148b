/*
 * Shows a strip of MIDI-aware widgets in a real window, opens the modal learn notice and the tuner
 * button's configuration menu beside it, and checks the menu's items and the fills in screenshots.
 * Windows are captured by their native ids, so the test needs an X display and the xwininfo tool.
 * Focus matters to the order of steps: it is taken back after the notice opens and before the menu
 * does. At the end the menu and notice are closed and the notice's callback is awaited, because it
 * writes to a local variable.
 */
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "vantor_gui_basics/controls/MidiLearnAlertWindow.h"
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"
#include "vantor_gui_basics/widgets/TextButtonMidiAware.h"

#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace MidiAwareWidgetsScreenshotTestFile
{
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;

/** Nothing but the learn requests' count. */
struct CountingLearnListener : MidiLearnListener
{
    void onMidiLearn (const MidiLearnRequest&) override { ++requests; }
    int requests = 0;
};

/** A footer-like strip: a preset list, a "TAP" button, a scaled caption and the tuner button whose configuration menu
    offers global learn only and "Toggle Mini Tuner". */
struct Strip : juce::Component
{
    // The listener's address is given to three widgets; the test declares the listener before the
    // strip, so it outlives them.
    explicit Strip (MidiLearnListener& listener)
    {
        presets.addItem ("Clean Start", 1);
        presets.addItem ("Crunch", 2);
        presets.setSelectedId (1, juce::dontSendNotification);
        // The new id follows from the count: with two items it is 3. That stays unique because ids
        // start at 1 and no item is removed, and JUCE keeps 0 for "nothing selected".
        presets.clickCallback = [this] { presets.addItem ("Added on opening", presets.getNumItems() + 1); };
        presets.setMidiLearn (&listener, MidiLearnRequest::Data{ 0x10001 }, nullptr);
        caption.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()), 0.6f);
        caption.setJustificationType (juce::Justification::centredLeft);
        tap.setMidiLearn (&listener, MidiLearnRequest::Data{ 0x10004, 0.0f, 1.0f, {}, true }, nullptr);
        tap.setConfigurationMenuItemChecker (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
        tuner.setMidiLearn (&listener, MidiLearnRequest::Data{ 0x10005 }, nullptr);
        // Greys the preset learn item and leaves the global one, which the test reads back from
        // this button's menu. The item added next ends up behind a separator.
        tuner.setConfigurationMenuItemChecker (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
        tuner.addConfigurationMenuItem ("Toggle Mini Tuner", [] {});
        // The list type is spelled out because the pointers are of different classes and would not
        // deduce to one.
        for (juce::Component* child : std::initializer_list<juce::Component*>{ &caption, &presets, &tap, &tuner })
            addAndMakeVisible (child);
        caption.setBounds (10, 10, 200, 30);
        presets.setBounds (10, 50, 200, 30);
        tap.setBounds (230, 50, 90, 30);
        tuner.setBounds (340, 50, 110, 30);
        setSize (480, 100);
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    AutoResizableLabel caption{ "caption", "INPUT LEVEL" };
    ComboBoxWithClickCallback presets{ "presets" };
    TextButtonMidiAware tap{ "TAP" };
    TextButtonMidiAware tuner{ "TUNER" };
};

/** Installs the application's look and feel for the life of the object. */
struct ApplicationLook
{
    ApplicationLook() { juce::LookAndFeel::setDefaultLookAndFeel (&RigloftLookAndFeel::getInstance()); }
    // Null makes JUCE fall back to its built-in look and feel.
    ~ApplicationLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

// Finds JUCE's own popup window by its type name, since that class is not accessible from outside.
// Dereferencing in typeid gives the dynamic type, and its name contains "MenuWindow" even when
// mangled. Returns the first visible match, or null when no menu is open.
juce::Component* visibleMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent (i);
            c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}

// The component must be on the desktop, because the peer is used without a null check. On X11 the
// native handle is the window id carried in a pointer, hence the step through a pointer-sized
// integer.
unsigned long windowIdOf (juce::Component& component)
{
    return static_cast<unsigned long> (
        reinterpret_cast<juce::pointer_sized_uint> (component.getPeer()->getNativeHandle()));
}

/** The share of a rectangle's pixels that are within the tolerance of a colour. */
double shareOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 2)
{
    // Clipping keeps pixels outside the image out of the area, and an empty result gives 0.0
    // instead of a division by zero. In an 8 by 100 area, a share above 0.95 means more than 760
    // of 800 pixels.
    area = area.getIntersection (image.getBounds());
    return area.isEmpty() ? 0.0
                          : tessivar::test::countPixels (image, colour, area, tolerance) /
                                double (area.getWidth() * area.getHeight());
}

using MidiAwareWidgets = GuiTest;

TEST_F (MidiAwareWidgets, FooterStripWithItsConfigurationMenuAndTheLearnNotice)
{
    // Declared first, so the look and feel stays installed until the strip, its host and the
    // notice have been destroyed.
    ApplicationLook look;
    RigloftLookAndFeel& lf = RigloftLookAndFeel::getInstance();
    CountingLearnListener listener;
    Strip strip (listener);
    DesktopHost host (strip, { 40, 40 });
    juce::ComponentPeer* peer = host.getPeer();
    peer->grabFocus();
    ASSERT_TRUE (pumpUntil ([peer] { return peer->isFocused() && juce::Process::isForegroundProcess(); }));

    // The notice, below the strip, modal; then the tuner's menu opened by a real right click.
    MidiLearnAlertWindow notice;
    notice.setTopLeftPosition (60, 260);
    notice.setVisible (true);
    int result = -1;
    // The last argument keeps JUCE from deleting the notice, which is a local object. The callback
    // stores its answer in result, so -1 means it has not run yet.
    notice.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }), false);
    ASSERT_TRUE (pumpUntil ([&] { return notice.getPeer() != nullptr && notice.isVisible(); }));
    tessivar::test::GuiTest::pump (100);
    // The notice may have taken the focus, and JUCE closes a popup menu when none of the
    // application's windows has it.
    peer->grabFocus();
    ASSERT_TRUE (pumpUntil ([peer] { return peer->isFocused(); }));
    // The tuner spans 340 to 450 by 50 to 80, so this is its centre. The menu itself is then
    // opened by a direct call.
    ASSERT_TRUE (tessivar::test::input::move (host.getWindowId(), 395, 65));
    strip.tuner.showConfigurationPopup();
    ASSERT_TRUE (pumpUntil ([] { return visibleMenuWindow() != nullptr; }));
    juce::Component& menu = *visibleMenuWindow();
    tessivar::test::GuiTest::pump (200);

    // The whole screen around them, kept as the artefact a person looks at.
    const std::string root =
        tessivar::test::runCommand ("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'").output;
    // The id comes as hexadecimal text, and base 16 accepts its 0x prefix. With no id in the
    // output stoul throws and the test ends here.
    const juce::Image screen = tessivar::test::screenshotWindow (std::stoul (root, nullptr, 16), "screen");
    ASSERT_TRUE (screen.isValid());
    const juce::Image strip_ = tessivar::test::screenshot (host, "strip");
    const juce::Image menuImage = tessivar::test::screenshotWindow (windowIdOf (menu), "menu");
    const juce::Image noticeImage = tessivar::test::screenshotWindow (windowIdOf (notice), "notice");

    // The menu's items: the learn pair with the preset learn greyed, then the owner's item.
    const juce::PopupMenu& items = strip.tuner.getConfigurationMenu();
    juce::StringArray texts;
    // The false keeps the iterator out of submenus, so only the top level is listed.
    for (juce::PopupMenu::MenuItemIterator it (items, false); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text + (it.getItem().isEnabled ? "" : " (greyed)"));
    EXPECT_EQ (texts.joinIntoString ("|"), "MIDI Learn - Preset (greyed)|MIDI Learn - Global|---|Toggle Mini Tuner");

    // Fills: the menu window in the menu background, the notice in the theme background, the buttons in the button
    // colour (a strip of each button's left edge, clear of its text), the strip in the window background.
    ASSERT_TRUE (menuImage.isValid());
    EXPECT_GT (shareOf (menuImage, lf.findColour (juce::PopupMenu::backgroundColourId), menuImage.getBounds()), 0.6);
    ASSERT_TRUE (noticeImage.isValid());
    EXPECT_GT (
        shareOf (noticeImage, RigloftLookAndFeel::getThemeBackgroundColour(), noticeImage.getBounds().reduced (4)),
        0.6);
    const juce::Colour buttonFill = lf.findColour (juce::TextButton::buttonColourId);
    for (juce::Component* button :
         { static_cast<juce::Component*> (&strip.tap), static_cast<juce::Component*> (&strip.tuner) })
    {
        // For "TAP" at (230, 50, 90, 30) this gives a 12-pixel strip, then (233, 56, 6, 18) after
        // the reduction, then (236, 56, 6, 18): inside the button's outline and left of its
        // centred text.
        const juce::Rectangle<int> edge = button->getBounds().withWidth (12).reduced (3, 6).translated (3, 0);
        EXPECT_GT (shareOf (strip_, buttonFill, edge), 0.9) << button->getName();
    }
    // The children start at x = 10, so the first 8 columns show nothing but the background.
    EXPECT_GT (shareOf (strip_, RigloftLookAndFeel::getThemeBackgroundColour(), { 0, 0, 8, 100 }), 0.95);
    juce::TextButton* cancel = nullptr;
    // Keeps the last text button among the notice's children; none at all leaves null, which the
    // assertion catches.
    for (juce::Component* child : notice.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            cancel = b;
    ASSERT_NE (cancel, nullptr);
    const juce::Rectangle<int> cancelEdge = cancel->getBoundsInParent().withWidth (12).reduced (3, 6).translated (3, 0);
    EXPECT_GT (shareOf (noticeImage, buttonFill, cancelEdge), 0.9);

    juce::PopupMenu::dismissAllActiveMenus();
    notice.exitModalState (0);
    // The modal callback runs later from the message loop and writes to result, so it has to be
    // done before this function's locals go.
    pumpUntil ([&] { return result == 0 && visibleMenuWindow() == nullptr; });
    EXPECT_EQ (listener.requests, 0);
}

} // namespace MidiAwareWidgetsScreenshotTestFile
