/*
 * Renders the application's look and feel into images and checks the colour of chosen pixels. One
 * test lays out real controls and opens two alert boxes over them; the other calls the look and
 * feel's draw methods straight from a paint method, so no menu or tooltip window has to open. Both
 * tests make the look and feel JUCE's default before building components and take it away again
 * only after an inner scope has destroyed them. The pixel checks rest on the fixed positions in
 * the layouts, so a change to a layout needs a matching change in the checks.
 */
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/AlertManager.h"

#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace LookAndFeelGalleryTestFile
{
using tessivar::test::GuiTest;

/** The standard controls as the application shows them, on the window background, with a question and an error box
    open in its two halves. */
struct Gallery : juce::Component
{
    juce::ComboBox combo;
    juce::TextButton off{ "Off" }, on{ "On" }, disabled{ "Disabled" };
    juce::Label label{ "label", "Preset name" };
    juce::Slider slider{ juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    // Plain parents for the alerts: each is handed to one alert call, and the test works out the
    // box's place in the picture from its parent's position.
    juce::Component left, right;

    Gallery()
    {
        combo.addItem ("Clean Crunch", 1);
        combo.addItem ("Lead", 2);
        combo.setSelectedId (1, juce::dontSendNotification);
        // The toggle state gives this button the "on" fill the test looks for, (43, 48, 44), where
        // the other buttons are expected to show the common one.
        on.setClickingTogglesState (true);
        on.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);
        label.setEditable (true);
        slider.setRange (0.0, 10.0);
        slider.setValue (6.5);
        // The casts give the braced list a single element type; pointers to different classes
        // would leave the loop's list type impossible to deduce.
        for (juce::Component* c :
             { (juce::Component*)&combo, (juce::Component*)&off, (juce::Component*)&on, (juce::Component*)&disabled,
               (juce::Component*)&label, (juce::Component*)&slider, &left, &right })
            addAndMakeVisible (c);
        // Setting the size triggers resized(), which places the children added above.
        setSize (900, 560);
    }

    void resized() override
    {
        combo.setBounds (20, 20, 220, 32);
        // The controls in this row are at least 10 pixels apart (370 to 380 between the first two
        // buttons), so the test can search 4 pixels beyond one without meeting its neighbour.
        off.setBounds (260, 20, 110, 32);
        on.setBounds (380, 20, 110, 32);
        disabled.setBounds (500, 20, 110, 32);
        label.setBounds (20, 70, 220, 28);
        slider.setBounds (260, 64, 350, 40);
        // The halves start below the slider, which ends at 64 + 40 = 104, and reach the bottom
        // edge at 120 + 440 = 560.
        left.setBounds (0, 120, 450, 440);
        right.setBounds (450, 120, 450, 440);
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
};

/** The box of the pixels of a colour within an area (in the image's coordinates). */
juce::Rectangle<int> boxIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Clipping the area first keeps the offset right: positions in the clipped image count from
    // the area's corner, so that corner is added back. With an area at (16, 16), a match at (4, 4)
    // is reported at (20, 20).
    area = area.getIntersection (image.getBounds());
    return tessivar::test::boundingBoxOf (image.getClippedImage (area), colour) + area.getPosition();
}

using LookAndFeelGallery = GuiTest;

TEST_F (LookAndFeelGallery, ControlsAndAlertsInTheThemeColours)
{
    RigloftLookAndFeel& laf = Vantor::Singleton<RigloftLookAndFeel>::getInstance();
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    {
        Gallery gallery;
        // Declared after the gallery, so it is destroyed first and does not outlive the component
        // it shows.
        tessivar::test::DesktopHost host (gallery);
        gallery.label.showEditor();
        juce::AlertWindow* question =
            AlertManager::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Unsaved changes",
                                           "The preset \"Clean Crunch\" has been changed. Discard the changes?", "Yes",
                                           "No", &gallery.left, nullptr, nullptr, false);
        juce::AlertWindow* error = AlertManager::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Error",
                                                                 "The bank file could not be written.", "OK",
                                                                 &gallery.right, nullptr, nullptr, false);
        // The boxes need the message loop to come up, so the picture is taken only once both are
        // showing.
        ASSERT_TRUE (pumpUntil ([&] { return question->isShowing() && error->isShowing(); }));
        host.flush();

        const juce::Image image = tessivar::test::snapshot (gallery, "snapshot");
        tessivar::test::screenshot (host, "screen");

        const juce::Colour fill (31, 32, 33), on (43, 48, 44);
        // Looks for the colour up to 4 pixels outside the control, so that a fill spilling over
        // the bounds is noticed. The box found must lie within the bounds and may be at most 4
        // pixels short each way, which leaves room for an outline: for the 220 by 32 combo box, at
        // least 216 by 28.
        const auto expectBoxAt = [&] (juce::Component& c, juce::Colour colour)
        {
            const juce::Rectangle<int> box = boxIn (image, c.getBounds().expanded (4), colour);
            EXPECT_TRUE (c.getBounds().contains (box)) << c.getName() << " " << box.toString();
            EXPECT_GE (box.getWidth(), c.getWidth() - 4) << c.getName();
            EXPECT_GE (box.getHeight(), c.getHeight() - 4) << c.getName();
        };
        expectBoxAt (gallery.combo, fill);
        expectBoxAt (gallery.off, fill);
        expectBoxAt (gallery.on, on);
        expectBoxAt (gallery.disabled, fill);
        // The alerts sit centred in their halves, on the alert background.
        for (juce::AlertWindow* alert : { question, error })
        {
            // The alert's bounds are relative to its parent, so the parent's position is added to
            // reach the gallery's coordinates, which are also the image's. For the right half that
            // adds (450, 120). It works because the halves are direct children of the gallery.
            const juce::Rectangle<int> bounds = alert->getBoundsInParent() + alert->getParentComponent()->getPosition();
            EXPECT_EQ (tessivar::test::colourAt (image, bounds.getCentreX(), bounds.getY() + 8),
                       juce::Colour (23, 24, 25));
        }

        question->exitModalState (0);
        error->exitModalState (0);
        // JUCE finishes a modal component asynchronously, so both pointers are still valid here.
        // The safe pointers turn null when the boxes are deleted, and the wait keeps the gallery
        // alive until then.
        juce::Component::SafePointer<juce::AlertWindow> q (question), e (error);
        ASSERT_TRUE (pumpUntil ([&] { return q == nullptr && e == nullptr; }));
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

/** What the look and feel draws outside the components above: menu items of every kind, a tooltip, table header
    columns and the LCD face. */
struct DrawnSamples : juce::Component
{
    RigloftLookAndFeel& laf = Vantor::Singleton<RigloftLookAndFeel>::getInstance();
    // Has no columns: the draw calls need a header to refer to, but get name, id and size as
    // arguments.
    juce::TableHeaderComponent header;

    DrawnSamples() { setSize (640, 300); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour());
        {
            // setOrigin adds to the origin in force, so each block saves and restores the state;
            // otherwise the next block would start from this one's corner.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (10, 10);
            // The rows below stack without gaps, 28 pixels each and 10 for the separator; the last
            // ends at 150 + 28 = 178, inside the 200-pixel background.
            laf.drawPopupMenuBackground (g, 260, 200);
            laf.drawPopupMenuSectionHeader (g, { 0, 0, 260, 28 }, "Factory bank");
            // The five flags mean separator, active, highlighted, ticked and has a submenu; this
            // item is active and ticked.
            laf.drawPopupMenuItem (g, { 0, 28, 260, 28 }, false, true, false, true, false, "Clean Crunch", {}, nullptr,
                                   nullptr);
            laf.drawPopupMenuItem (g, { 0, 56, 260, 28 }, false, true, true, false, false, "Lead", "Ctrl+L", nullptr,
                                   nullptr);
            // Highlighted but inactive, the one row where these two states meet.
            laf.drawPopupMenuItem (g, { 0, 84, 260, 28 }, false, false, true, false, false, "Rhythm (inactive)", {},
                                   nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 112, 260, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 122, 260, 28 }, false, true, false, false, true, "More banks", {}, nullptr,
                                   nullptr);
            // The shortcut is long enough to compete with the item's name for the 260 pixels.
            laf.drawPopupMenuItem (g, { 0, 150, 260, 28 }, false, true, false, false, false, "Save",
                                   "Ctrl+Shift+Alt+S and a very long shortcut", nullptr, nullptr);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (290, 10);
            const juce::String tip ("Turns the noise gate on and off. The gate closes below its threshold, so that "
                                    "the amplifier stays quiet between notes.");
            laf.drawTooltip (g, tip, 340, 60);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            // A header clips each column to its own width before drawing it.
            g.setOrigin (290, 90);
            g.reduceClipRegion (0, 0, 160, 24);
            // The two flags are mouse over and mouse down: this column is drawn pressed, the next
            // one hovered, with the opposite sort direction.
            laf.drawTableHeaderColumn (g, header, "Name", 1, 160, 24, false, true,
                                       juce::TableHeaderComponent::sortedForwards);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (460, 90);
            g.reduceClipRegion (0, 0, 160, 24);
            laf.drawTableHeaderColumn (g, header, "Bank", 2, 160, 24, true, false,
                                       juce::TableHeaderComponent::sortedBackwards);
        }
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (RigloftLookAndFeel::Fonts::getLCDFont()).withHeight (48.0f));
        g.drawText ("A# 440.0", 290, 130, 340, 60, juce::Justification::centredLeft);
        g.setFont (juce::Font (RigloftLookAndFeel::Fonts::getLCDFont()).withHeight (32.0f));
        g.drawText ("Error C#G#", 290, 200, 340, 50, juce::Justification::centredLeft);
        g.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontItalic()).withHeight (16.0f));
        // The text holds characters outside ASCII as UTF-8 bytes, and juce::String expects plain
        // char literals to be ASCII, hence the explicit pointer type.
        g.drawText (juce::CharPointer_UTF8 ("Inter Italic \xc2\xa9 2026 Tessivar\xe2\x84\xa2"), 290, 260, 340, 30,
                    juce::Justification::centredLeft);
    }
};

TEST_F (LookAndFeelGallery, MenusTooltipHeadersAndTheLcdFace)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&Vantor::Singleton<RigloftLookAndFeel>::getInstance());
    {
        DrawnSamples samples;
        const juce::Image image = tessivar::test::snapshot (samples, "samples");
        // The highlighted item's fill and the tooltip's.
        EXPECT_EQ (tessivar::test::colourAt (image, 14, 10 + 56 + 4), juce::Colour (40, 41, 42));
        // The tooltip starts at (290, 10) and is 60 high, so this point is 2 pixels in from its
        // left edge at half its height. The menu point above is found the same way: the menu's
        // origin at 10, the row at 56 and 4 pixels inward give (14, 70).
        EXPECT_EQ (tessivar::test::colourAt (image, 292, 40), juce::Colour (39, 39, 39));
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

} // namespace LookAndFeelGalleryTestFile
