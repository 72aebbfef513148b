#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"
#include "vantor_gui_basics/widgets/VectorSimpleTunerMeterV2.h"
#include "vantor_gui_basics/widgets/VectorVerticalMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace VectorMetersTestFile
{
using tessivar::test::colourAt;
using tessivar::test::countPixels;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;
using tessivar::test::snapshot;

const juce::Colour testLevelColour (250, 250, 250);
const juce::Colour testBackgroundColour (20, 40, 30);

/** A meter that remembers the clip of every paint. */
struct WatchedMeter : VectorVerticalMeter
{
    WatchedMeter() : VectorVerticalMeter (testLevelColour, testBackgroundColour, 48, "meter") { setSize (12, 96); }

    void paint (juce::Graphics& g) override
    {
        clips.push_back (g.getClipBounds());
        VectorVerticalMeter::paint (g);
    }

    std::vector<juce::Rectangle<int>> clips;
};

/** The rows of a picture from the top that are all one colour, and the first row that is not. */
int rowsOf (const juce::Image& picture, juce::Colour colour)
{
    int rows = 0;
    while (rows < picture.getHeight() &&
           countPixels (picture, colour, { 0, rows, picture.getWidth(), 1 }) == picture.getWidth())
        ++rows;
    return rows;
}

using VectorVerticalMeterGui = GuiTest;

TEST_F (VectorVerticalMeterGui, ShowsTheSnappedLevelFromTheBottom)
{
    WatchedMeter meter;
    EXPECT_TRUE (meter.isOpaque());
    EXPECT_EQ (meter.getName(), "meter");

    struct Case
    {
        float value;
        int steps; // of 48, shown
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 1.5f, 48 },  { -0.2f, 0 }, { 0.01f, 0 },
        { 0.011f, 1 }, { 0.5f, 24 }, { 1.0f, 48 },
        { inf, 48 },   { -inf, 0 },  { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.value);
        meter.setValue (0.25f);
        meter.setValue (c.value);
        EXPECT_EQ (meter.getLevel(), c.steps / 48.0);
        // Two colours meeting at (1 - level) x H; one colour at the ends (96 rows: 2 a step).
        const juce::Image picture = snapshot (meter);
        const int backgroundRows = 96 - 2 * c.steps;
        EXPECT_EQ (rowsOf (picture, testBackgroundColour), backgroundRows);
        EXPECT_EQ (countPixels (picture, testLevelColour, { 0, backgroundRows, 12, 96 - backgroundRows }),
                   12 * 2 * c.steps);
    }
}

TEST_F (VectorVerticalMeterGui, RepaintsOnlyTheBandOfAChange)
{
    WatchedMeter meter;
    DesktopHost host (meter);
    meter.clips.clear();

    // Repeating a value that snaps to the level shown paints nothing.
    meter.setValue (0.0f);
    meter.setValue (0.005f);
    host.flush();
    EXPECT_TRUE (meter.clips.empty());

    struct Case
    {
        float value;
        juce::Rectangle<int> clip;
    };
    // One step: top = (1 - 1/48) x 96 - 0.5 = 93.5 gives 94 (the even one), top + band = 96.5 gives 96.
    // The next: top 91.5 gives 92, top + band 94.5 gives 94. Half a bar down: top 47.5 gives 48, 47.5 + 45 gives 92.
    const Case cases[] = { { 1.0f / 48.0f, { 0, 94, 12, 2 } },
                           { 2.0f / 48.0f, { 0, 92, 12, 2 } },
                           { 0.5f, { 0, 48, 12, 44 } },
                           { 0.0f, { 0, 48, 12, 48 } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.value);
        meter.clips.clear();
        meter.setValue (c.value);
        ASSERT_TRUE (GuiTest::pumpUntil (
            [&]
            {
                host.flush();
                return !meter.clips.empty();
            }));
        ASSERT_EQ (meter.clips.size(), 1u);
        EXPECT_EQ (meter.clips.front(), c.clip);
        meter.clips.clear();
        meter.setValue (c.value + 0.001f);
        host.flush();
        EXPECT_TRUE (meter.clips.empty());
    }
}

TEST_F (VectorVerticalMeterGui, IsOpaqueOnlyWithOpaqueColours)
{
    VectorVerticalMeter translucentLevel (testLevelColour.withAlpha (juce::uint8 (254)), testBackgroundColour, 48, "a");
    VectorVerticalMeter translucentBackground (testLevelColour, juce::Colours::transparentBlack, 48, "b");
    VectorVerticalMeter opaque (testLevelColour, testBackgroundColour, 48, "c");
    EXPECT_FALSE (translucentLevel.isOpaque());
    EXPECT_FALSE (translucentBackground.isOpaque());
    EXPECT_TRUE (opaque.isOpaque());
}

using VectorSimpleTunerMeterV2Gui = GuiTest;

const juce::Colour testMarkerColour = juce::Colours::yellow;

/** The horizontal centre of the pixels of a colour. */
float centreOf (const juce::Image& picture, juce::Colour colour)
{
    const juce::Rectangle<int> box = tessivar::test::boundingBoxOf (picture, colour);
    return static_cast<float> (box.getX()) + static_cast<float> (box.getWidth()) / 2.0f;
}

TEST_F (VectorSimpleTunerMeterV2Gui, PlacesTheMarkerAndTurnsItGreenOverTheRing)
{
    VectorSimpleTunerMeterV2 meter (testMarkerColour, 400, "tuner");
    meter.setSize (200, 21);
    EXPECT_FALSE (meter.isOpaque());
    EXPECT_EQ (meter.getPosition(), 0.0f);

    // Half the height (integer half, 10) from either end.
    meter.setValue (0.0f);
    EXPECT_EQ (meter.getMarkerCentre(), 10.0f);
    EXPECT_NEAR (centreOf (snapshot (meter, "left"), testMarkerColour), 10.0f, 1.0f);
    meter.setValue (1.0f);
    EXPECT_EQ (meter.getMarkerCentre(), 190.0f);
    EXPECT_NEAR (centreOf (snapshot (meter, "right"), testMarkerColour), 190.0f, 1.0f);
    meter.setValue (0.5f);
    EXPECT_EQ (meter.getMarkerCentre(), 100.0f);
    const juce::Image centred = snapshot (meter, "centre");
    EXPECT_EQ (colourAt (centred, 100, 10), juce::Colours::limegreen);
    EXPECT_EQ (countPixels (centred, testMarkerColour, centred.getBounds()), 0);

    // With 400 steps, the marker is lime from step 181 to step 219; steps 180 and 220 (0.45 and 0.55 in single
    // precision, just below and just above) show the marker colour.
    for (int step = 170; step <= 230; ++step)
    {
        SCOPED_TRACE (step);
        meter.setValue (static_cast<float> (step) * 0.0025f);
        const bool lime = step >= 181 && step <= 219;
        EXPECT_EQ (meter.getMarkerColourShown(), lime ? juce::Colours::limegreen : testMarkerColour);
        if (step == 180 || step == 181 || step == 219 || step == 220)
        {
            const juce::Image picture = snapshot (meter, "step" + std::to_string (step));
            // Beside the ring's outline, which crosses the marker's middle row here.
            const int centre = juce::roundToInt (meter.getMarkerCentre());
            const int x = centre < 100 ? centre - 4 : centre + 4;
            EXPECT_EQ (colourAt (picture, x, 10), lime ? juce::Colours::limegreen : testMarkerColour);
        }
    }

    // A narrow strip puts the marker at the integer half height.
    meter.setSize (15, 21);
    meter.setValue (0.0f);
    EXPECT_EQ (meter.getMarkerCentre(), 10.0f);
    meter.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (meter.getPosition(), 0.0f);
    meter.setValue (std::numeric_limits<float>::infinity());
    EXPECT_EQ (meter.getPosition(), 1.0f);
}

TEST_F (VectorSimpleTunerMeterV2Gui, NewColoursShowAtTheNextRepaint)
{
    struct WatchedTuner : VectorSimpleTunerMeterV2
    {
        WatchedTuner() : VectorSimpleTunerMeterV2 (testMarkerColour, 100, "tuner") { setSize (200, 20); }
        void paint (juce::Graphics& g) override
        {
            ++paints;
            VectorSimpleTunerMeterV2::paint (g);
        }
        int paints = 0;
    };
    WatchedTuner meter;
    meter.setValue (0.2f);
    DesktopHost host (meter, { 100, 100 }, juce::Colour (0, 0, 64));
    const juce::Colour blue (0, 0, 255);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return meter.paints > 0; }));
    const juce::Image before = tessivar::test::screenshot (host, "before");
    EXPECT_EQ (colourAt (before, 150, 10), juce::Colours::black);
    EXPECT_EQ (colourAt (before, 150, 0), juce::Colours::white);

    // The same snapped value, and new colours, repaint nothing.
    const int paints = meter.paints;
    meter.setValue (0.201f);
    meter.setBackgroundColour (blue);
    meter.setOutlineColour (juce::Colours::red);
    const juce::Image unchanged = tessivar::test::screenshot (host, "unchanged");
    EXPECT_EQ (meter.paints, paints);
    EXPECT_EQ (colourAt (unchanged, 150, 10), juce::Colours::black);

    meter.repaint();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return meter.paints > paints; }));
    const juce::Image after = tessivar::test::screenshot (host, "after");
    EXPECT_GT (meter.paints, paints);
    EXPECT_EQ (colourAt (after, 150, 10), blue);
    EXPECT_EQ (colourAt (after, 150, 0), juce::Colours::red);
}

} // namespace VectorMetersTestFile
