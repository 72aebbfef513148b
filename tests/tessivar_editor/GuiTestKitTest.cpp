/*
 * Checks that three ways of reaching a component use the same coordinates: a snapshot, a
 * screenshot of its desktop window and an injected click. The component paints a known rectangle,
 * which both pictures must show in the same place, and records where it is pressed.
 */
#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>

namespace GuiTestKitTestFile
{
using tessivar::test::GuiTest;

/** Black, with one red rectangle; remembers where the mouse went down. */
struct Target : juce::Component
{
    Target() { setSize (400, 300); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colour (255, 0, 0));
        // Four different numbers, so swapped axes or sizes would show in the bounding box.
        g.fillRect (10, 20, 30, 40);
    }

    void mouseDown (const juce::MouseEvent& event) override { downAt = event.getPosition(); }

    // Empty until a press, so no click differs from one at (0, 0).
    std::optional<juce::Point<int>> downAt;
};

using GuiTestKit = GuiTest;

TEST_F (GuiTestKit, SnapshotScreenshotAndClickAgreeOnWindowCoordinates)
{
    Target target;
    const juce::Colour red (255, 0, 0);

    const juce::Image snapshot = tessivar::test::snapshot (target, "snapshot");
    ASSERT_EQ (snapshot.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (tessivar::test::boundingBoxOf (snapshot, red), juce::Rectangle<int> (10, 20, 30, 40));
    // 120000 - 1200 = 118800; a hole in the rectangle would change this count but not the bounding
    // box.
    EXPECT_EQ (tessivar::test::countPixels (snapshot, juce::Colours::black, snapshot.getBounds()), 400 * 300 - 30 * 40);

    // Declared after the target, so it is destroyed first.
    tessivar::test::DesktopHost host (target);
    ASSERT_NE (host.getWindowId(), 0u);
    const juce::Image screen = tessivar::test::screenshot (host);
    ASSERT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (tessivar::test::boundingBoxOf (screen, red), juce::Rectangle<int> (10, 20, 30, 40));
    EXPECT_TRUE (tessivar::test::coloursMatch (tessivar::test::colourAt (screen, 200, 150), juce::Colours::black));
    EXPECT_TRUE (tessivar::test::artefactFile().existsAsFile());

    ASSERT_TRUE (tessivar::test::input::click (host.getWindowId(), 25, 35));
    // The assertion also keeps the next line from dereferencing an empty optional.
    ASSERT_TRUE (pumpUntil ([&] { return target.downAt.has_value(); }));
    EXPECT_EQ (*target.downAt, juce::Point<int> (25, 35));
}

} // namespace GuiTestKitTestFile
