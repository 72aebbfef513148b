/*
 * Checks four image buttons: what they draw, where they can be hit and how they react to clicks.
 * Drawing is tested by rendering a button into an image and comparing pixels with the colours of
 * strips and icons made for the purpose; clicks are real input to a button in a desktop window,
 * followed by pumping messages until the effect shows. The two strip buttons take their picture
 * from the frame or half that matches their state, while the plain icon buttons do not toggle. A
 * right click is tested on all four, once with an empty configuration menu and once with an item
 * in it.
 */
#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"
#include "vantor_gui_basics/widgets/FilmStripIconButton.h"
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"
#include "vantor_gui_basics/widgets/IconButton.h"
#include "vantor_gui_basics/widgets/MultiIconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace FilmStripButtonsTestFile
{
using namespace tessivar::test::widgets;
using tessivar::test::colourAt;
using tessivar::test::countPixels;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;
using tessivar::test::snapshot;

/** A picture of one colour. */
juce::Image solid (int width, int height, juce::Colour colour)
{
    // A software image keeps its pixels in ordinary memory, whatever native image type the
    // platform would choose.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

/** A two-state icon strip: the top half in one colour, the bottom half in another. */
juce::Image twoColourStrip (int width, int height, juce::Colour top, juce::Colour bottom)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear ({ 0, 0, width, height / 2 }, top);
    // The bottom takes the remainder, so an odd height leaves no row unpainted: a height of 5 is
    // split into 2 and 3.
    image.clear ({ 0, height / 2, width, height - height / 2 }, bottom);
    return image;
}

using FilmStripToggleButtonGui = GuiTest;

// The state that counts is the pressed state for a momentary button and the toggle state
// otherwise; reversed then swaps the two frames. For example, momentary, toggled and not pressed
// shows frame 0, and the same with reversed shows frame 1.
TEST_F (FilmStripToggleButtonGui, ShowsTheFrameOfItsToggleOrPressedState)
{
    // Frame 0 (top, off) and frame 1 (bottom, on) of the test strip.
    const juce::Image strip = makeStrip (24, 16, 2);
    struct Case
    {
        bool reversed;
        bool momentary;
        bool toggled;
        bool pressed;
        int frame;
    };
    const Case cases[] = {
        { false, false, false, false, 0 }, { false, false, true, false, 1 }, { false, false, false, true, 0 },
        { true, false, true, false, 0 },   { true, false, false, false, 1 }, { false, true, true, false, 0 },
        { false, true, false, true, 1 },   { false, true, true, true, 1 },   { true, true, false, true, 0 },
        { true, true, true, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "reversed " << c.reversed << " momentary " << c.momentary << " toggled "
                                         << c.toggled << " pressed " << c.pressed);
        FilmStripToggleButton button (strip, c.reversed, "switch", false);
        // One frame of the strip, not the whole strip, gives the button its size.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 24, 16));
        EXPECT_EQ (button.getButtonText(), "switch");
        button.isMomentary = c.momentary;
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // Sets the look directly, without a mouse, so that pressed and toggled can be combined
        // freely.
        button.setState (c.pressed ? juce::Button::buttonDown : juce::Button::buttonNormal);
        EXPECT_EQ (colourAt (snapshot (button), 12, 8), frameColour (c.frame));
    }
}

TEST_F (FilmStripToggleButtonGui, HitsExactlyOnTheEnlargedFrame)
{
    // Frame 0 a disc, frame 1 a full square: the test follows the frame shown.
    juce::Image strip = makeStrip (20, 20, 2, true);
    // Paints over the disc of the second frame with a full square, so the corner (0, 0) misses in
    // frame 0 and hits in frame 1.
    strip.clear ({ 0, 20, 20, 20 }, frameColour (1));
    FilmStripToggleButton button (strip, false, "switch", false);
    button.setSize (40, 40);

    int mismatches = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (button.hitTest (x, y) != discCovers (20, 20, x / 2, y / 2))
                ++mismatches;
    EXPECT_EQ (mismatches, 0);
    EXPECT_FALSE (button.hitTest (0, 0));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (button.hitTest (0, 0));

    // With no width there is no scale from button to frame, and the answer must be a miss although
    // the frame shown is a full square.
    button.setSize (0, 40);
    EXPECT_FALSE (button.hitTest (0, 0));
}

TEST_F (FilmStripToggleButtonGui, AnInvalidImageMakesNoButtonUnlessRectangular)
{
    FilmStripToggleButton button (juce::Image(), false, "switch", false);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 0, 0));
    button.setSize (20, 20);
    EXPECT_FALSE (button.hitTest (10, 10));
    // All 400 pixels of the 20 x 20 button stay transparent: without a picture nothing is drawn,
    // not even a standard button look.
    EXPECT_EQ (countPixels (snapshot (button), juce::Colours::transparentBlack, { 0, 0, 20, 20 }), 400);

    FilmStripToggleButton rectangular (juce::Image(), false, "switch", true);
    rectangular.setSize (20, 20);
    // A rectangular button does not ask the picture, so it can be hit even with none.
    EXPECT_TRUE (rectangular.hitTest (10, 10));
}

/** Each of the four buttons in a window, clicked for real with the right button. */
TEST_F (FilmStripToggleButtonGui, RightClickOpensTheMenuOrClicksWithAnEmptyMenu)
{
    // Opaque all over, so the click lands whichever part is shown. The strip buttons use half its
    // height and become 40 x 20, the others 40 x 40; the point (20, 10) lies inside both sizes.
    const juce::Image picture = solid (40, 40, juce::Colours::orange);
    struct Case
    {
        const char* name;
        // A factory, because each round needs a fresh button: an item added to the menu would
        // still be there in the next round.
        std::function<std::unique_ptr<juce::Button>()> make;
        bool toggles;
    };
    const Case cases[] = {
        { "FilmStripToggleButton", [&] { return std::make_unique<FilmStripToggleButton> (picture, false, "a", false); },
          true },
        { "FilmStripIconButton", [&] { return std::make_unique<FilmStripIconButton> (picture, 1.0f, "b"); }, true },
        { "IconButton", [&] { return std::make_unique<IconButton> (picture, 1.0f, "c"); }, false },
        { "MultiIconButton",
          [&]
          {
              auto button = std::make_unique<MultiIconButton> (1.0f, "d");
              button->addIcon (picture);
              return button;
          },
          false },
    };
    for (const Case& c : cases)
    {
        for (bool withMenu : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.name << (withMenu ? " with a menu" : " with an empty menu"));
            std::unique_ptr<juce::Button> button = c.make();
            // Crosses from the juce::Button base to the other base class. As a cast to a reference
            // it throws if a button in the table is not configurable.
            if (withMenu)
                dynamic_cast<ConfigurableControl&> (*button).addConfigurationMenuItem ("Item", [] {});
            int clicks = 0;
            button->onClick = [&] { ++clicks; };
            DesktopHost host (*button);
            // Counted once the host's window is up, so that any increase after this means a menu.
            const int windows = desktopWindows();

            ASSERT_TRUE (pressAt (host.getWindowId(), 20, 10, 3));
            ASSERT_TRUE (GuiTest::pumpUntil ([&] { return button->isMouseButtonDown(); }));
            GuiTest::pump (20);
            // Read while the mouse button is still held, as the release ends the state; what it
            // should be depends on the menu and is checked below.
            const bool downWhilePressed = button->isDown();
            ASSERT_TRUE (tessivar::test::input::release (3));
            if (withMenu)
            {
                // The press alone opens nothing that is waited for: the menu is expected after the
                // release, as a further desktop window.
                ASSERT_TRUE (GuiTest::pumpUntil ([&] { return desktopWindows() > windows; }));
                EXPECT_FALSE (downWhilePressed);
                EXPECT_FALSE (button->isDown());
                EXPECT_EQ (clicks, 0);
                // With a menu the right click leaves no trace on the button itself: it does not
                // look pressed, does not click and does not toggle.
                EXPECT_FALSE (button->getToggleState());
                EXPECT_TRUE (dismissMenus());
            }
            else
            {
                ASSERT_TRUE (GuiTest::pumpUntil ([&] { return clicks == 1; }));
                EXPECT_TRUE (downWhilePressed);
                // With an empty menu the right button works like the left one, so the two strip
                // buttons toggle and the two icon buttons stay off.
                EXPECT_EQ (button->getToggleState(), c.toggles);
                EXPECT_FALSE (dismissMenus());
            }
        }
    }
}

using IconButtonsGui = GuiTest;

TEST_F (IconButtonsGui, FilmStripIconButtonDrawsItsStateIconIntoTheScaledRectangle)
{
    const juce::Colour off (255, 0, 0);
    const juce::Colour on (0, 0, 255);
    // Half of the 40-pixel strip is one icon, so the button is 40 x 20. The factor 0.75 shrinks
    // the icon to 30 x 15, centred with margins of (40 - 30) / 2 = 5 and (20 - 15) / 2 = 2.5.
    FilmStripIconButton button (twoColourStrip (40, 40, off, on), 0.75f, "");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 40, 20));
    EXPECT_TRUE (button.getClickingTogglesState());

    // The 40 x 20 icon into the 30 x 15 rectangle at (5, 2.5): whole pixels 5..34 and 3..16, half rows at 2 and 17.
    const juce::Image offPicture = snapshot (button, "off");
    // With no tolerance only the fully covered rows 3 to 16 count, which makes 14 rows.
    const juce::Rectangle<int> box = tessivar::test::boundingBoxOf (offPicture, off, 0);
    EXPECT_EQ (box, juce::Rectangle<int> (5, 3, 30, 14));
    // The wide tolerance lets in the half-covered rows 2 and 17 as well, so the box grows to about
    // 2 at the top and 18 at the bottom.
    const juce::Rectangle<int> looseBox = tessivar::test::boundingBoxOf (offPicture, off, 140);
    EXPECT_NEAR (looseBox.getY(), 2, 1);
    EXPECT_NEAR (looseBox.getBottom(), 18, 1);
    EXPECT_EQ (countPixels (offPicture, on, offPicture.getBounds(), 0), 0);

    DesktopHost host (button);
    ASSERT_TRUE (clickAt (host.getWindowId(), 20, 10));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return button.getToggleState(); }));
    // What the server shows, once it shows the new state.
    juce::Image onScreen;
    juce::Rectangle<int> onBox;
    // The toggle state changes before the window is repainted, so screenshots are taken again
    // until the second colour turns up.
    EXPECT_TRUE (GuiTest::pumpUntil (
        [&]
        {
            onScreen = tessivar::test::screenshot (host, "on");
            onBox = tessivar::test::boundingBoxOf (onScreen, on, 0);
            return !onBox.isEmpty();
        }));
    // One pixel of leeway on each side, as this picture comes from the screen and not from the
    // exact rendering used above.
    EXPECT_NEAR (onBox.getX(), 5, 1);
    EXPECT_NEAR (onBox.getY(), 3, 1);
    EXPECT_NEAR (onBox.getRight(), 35, 1);
    EXPECT_NEAR (onBox.getBottom(), 17, 1);
    EXPECT_EQ (countPixels (onScreen, off, onScreen.getBounds(), 0), 0);
}

TEST_F (IconButtonsGui, IconButtonTakesItsImageSizeAndDoesNotToggle)
{
    const juce::Colour colour (0, 200, 0);
    IconButton button (solid (36, 24, colour), 1.0f, "icon");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 36, 24));
    EXPECT_EQ (button.getButtonText(), "icon");
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_EQ (tessivar::test::boundingBoxOf (snapshot (button), colour), juce::Rectangle<int> (0, 0, 36, 24));

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    DesktopHost host (button);
    ASSERT_TRUE (clickAt (host.getWindowId(), 18, 12));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return clicks == 1; }));
    // The click was delivered, as the count shows, and still left the toggle state off.
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (IconButtonsGui, MultiIconButtonShowsTheIconItsOwnerChooses)
{
    MultiIconButton button (1.0f, "multi");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 0, 0));
    // -1 means that there is no icon to show; it is the state before the first addIcon.
    EXPECT_EQ (button.getActiveIcon(), -1);

    // No icon: exactly the standard text-button look.
    button.setSize (40, 20);
    juce::TextButton plain ("multi");
    plain.setSize (40, 20);
    const juce::Image bare = snapshot (button, "bare");
    const juce::Image reference = snapshot (plain, "reference");
    int differences = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            differences += colourAt (bare, x, y) != colourAt (reference, x, y) ? 1 : 0;
    // The same caption and size go into both buttons, so a single differing pixel would show that
    // the bare button draws something of its own.
    EXPECT_EQ (differences, 0);

    const juce::Colour colours[] = { juce::Colour (255, 0, 0), juce::Colour (0, 255, 0), juce::Colour (0, 0, 255) };
    // The first icon becomes the active one and sets the button's size to 30 x 30; the two after
    // it have other shapes and change neither.
    button.addIcon (solid (30, 30, colours[0]));
    button.addIcon (solid (50, 20, colours[1]));
    button.addIcon (solid (10, 60, colours[2]));
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (button.getActiveIcon(), 0);
    EXPECT_EQ (colourAt (snapshot (button), 15, 15), colours[0]);

    // The valid indices are 0 to 2. The first one past the end and -1 are both ignored, so the
    // icon chosen before stays.
    button.setActiveIcon (3);
    button.setActiveIcon (-1);
    EXPECT_EQ (button.getActiveIcon(), 0);
    button.setActiveIcon (2);
    EXPECT_EQ (colourAt (snapshot (button, "icon2"), 15, 15), colours[2]);

    // A negative factor is refused and the old one kept, whereas 0 is accepted and shrinks the
    // icon to nothing.
    button.setIconScalingFactor (-1.0f);
    EXPECT_EQ (button.getIconScalingFactor(), 1.0f);
    button.setIconScalingFactor (0.0f);
    EXPECT_EQ (button.getIconScalingFactor(), 0.0f);
    EXPECT_EQ (countPixels (snapshot (button, "factor0"), colours[2], { 0, 0, 30, 30 }), 0);
}

} // namespace FilmStripButtonsTestFile
