/*
 * Builds one panel of knobs, buttons, a value label, a level meter and a tuner from the generated
 * skin images, shows it in a real window and checks a screenshot of it. The panel sets all values
 * in its constructor, so the test merely waits until the picture is complete and then measures it.
 * Most checks gather the white pixels inside a widget's bounds and compare their place with the
 * expected one. This works because panel and screenshot share the same coordinates, which the test
 * asserts before measuring.
 */
#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"
#include "vantor_gui_basics/widgets/FilmStripIconButton.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/IconButton.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/VectorSimpleTunerMeterV2.h"
#include "vantor_gui_basics/widgets/VectorVerticalMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#ifndef TESSIVAR_GENERATED_SKINS_DIR
#error "TESSIVAR_GENERATED_SKINS_DIR must name the generated skins' folder"
#endif

namespace WidgetsSmokeTestFile
{
using tessivar::test::countPixels;
using tessivar::test::DesktopHost;
using tessivar::test::GuiTest;

/** An image of the generated "Commons.rsc", read straight from the archive. */
juce::Image commonsImage (const juce::String& name)
{
    // Declared before the stream, so it is destroyed after it; the stream reads from the archive.
    juce::ZipFile archive (juce::File (TESSIVAR_GENERATED_SKINS_DIR).getChildFile ("Commons.rsc"));
    const juce::ZipFile::ZipEntry* entry = archive.getEntry (name);
    // An unknown name gives a null image instead of a failure here; the size and pixel checks of
    // the test then show it.
    if (entry == nullptr)
        return {};
    // createStreamForEntry hands over ownership. The image is decoded before the stream goes, so
    // it can outlive both stream and archive.
    std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (*entry));
    return stream != nullptr ? juce::ImageFileFormat::loadFrom (*stream) : juce::Image();
}

const juce::Colour panelColour (23, 24, 25);
// Used for the meter and again for counting its pixels in the screenshot, so both have to stay the
// same colour.
const juce::Colour meterBackground = juce::Colour (43, 48, 44).withBrightness (0.2f);

/** The widgets of this module with the generated skins, as a panel would place them. */
struct SmokePanel : juce::Component
{
    SmokePanel()
    {
        setSize (560, 260);
        const juce::Image knobStrip = commonsImage ("KnobDefault.png");
        const juce::Image lock = commonsImage ("ButtonLock.png");
        const double values[] = { 0.0, 0.5, 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            // The strip's frames are 200 high and the knob is laid out at 100 x 100, so the
            // picture is drawn at half size.
            knobs[static_cast<size_t> (i)] = std::make_unique<FilmStripKnob> (knobStrip, 111, false, "knob", false);
            FilmStripKnob& knob = *knobs[static_cast<size_t> (i)];
            knob.setValue (values[i], juce::sendNotificationSync);
            knob.setBounds (10 + 110 * i, 10, 100, 100);
            addAndMakeVisible (knob);
        }
        addAndMakeVisible (label);
        // The middle knob stands at 0.5 on a linear range from 0 to 20, so the label is expected
        // to read 10.0 dB.
        knobs[1]->attachValueLabel (&label,
                                    Vantor::ParameterTextToValueMapper (0.0f, 20.0f, Vantor::linearScale, 1, "dB"));
        label.setTopLeftPosition (146, 114);

        lockOff = std::make_unique<FilmStripIconButton> (lock, 0.8f, "");
        lockOn = std::make_unique<FilmStripIconButton> (lock, 0.8f, "");
        // The toggle state is the one difference between the two buttons, so a different picture
        // can come from nothing else.
        lockOn->setToggleState (true, juce::dontSendNotification);
        // Only the corner is set for the locks and the icons; their size is already there from
        // construction.
        lockOff->setTopLeftPosition (350, 10);
        lockOn->setTopLeftPosition (424, 10);
        addAndMakeVisible (*lockOff);
        addAndMakeVisible (*lockOn);

        const char* iconNames[] = { "IconPrev.png", "IconNext.png", "IconClose.png", "IconGear.png" };
        int x = 10;
        for (size_t i = 0; i < icons.size(); ++i)
        {
            icons[i] = std::make_unique<IconButton> (commonsImage (iconNames[i]), 0.8f, "");
            icons[i]->setTopLeftPosition (x, 150);
            // Advances by the button's own width plus a gap of 10, so icons of different widths do
            // not overlap.
            x += icons[i]->getWidth() + 10;
            addAndMakeVisible (*icons[i]);
        }

        meter.setBounds (510, 10, 20, 100);
        // Half of 48 steps is 24, which fills 50 of the 100 rows.
        meter.setValue (0.5f);
        addAndMakeVisible (meter);
        tuner.setBounds (300, 160, 240, 24);
        // With background and outline transparent, the panel colour shows through around the
        // tuner's marker.
        tuner.setBackgroundColour (juce::Colours::transparentBlack);
        tuner.setOutlineColour (juce::Colours::transparentBlack);
        // The middle value turns the marker from yellow to lime, the colour the test waits for.
        tuner.setValue (0.5f);
        addAndMakeVisible (tuner);
    }

    // Fills the whole panel with a dark colour far below the limit of isWhite, so bare panel never
    // counts as white.
    void paint (juce::Graphics& g) override { g.fillAll (panelColour); }

    std::array<std::unique_ptr<FilmStripKnob>, 3> knobs;
    KnobListeningValueLabel label;
    std::unique_ptr<FilmStripIconButton> lockOff, lockOn;
    std::array<std::unique_ptr<IconButton>, 4> icons;
    VectorVerticalMeter meter{ juce::Colours::white, meterBackground, 48, "meter" };
    VectorSimpleTunerMeterV2 tuner{ juce::Colours::yellow, 400, "tuner" };
};

// The limit below 255 lets slightly blended edge pixels count. Yellow and lime fail it, as at
// least one of their channels is low.
bool isWhite (juce::Colour c)
{
    return c.getRed() >= 235 && c.getGreen() >= 235 && c.getBlue() >= 235;
}

/** The white pixels of a box, as a bounding box, a count and a centroid. */
struct WhitePixels
{
    WhitePixels (const juce::Image& picture, juce::Rectangle<int> box)
    {
        // The limits start inverted, so the first white pixel found sets all four.
        int left = box.getRight(), top = box.getBottom(), right = -1, bottom = -1;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (isWhite (picture.getPixelAt (x, y)))
                {
                    ++count;
                    // Adds half to use the pixel's centre: a single pixel at x = 7 has its
                    // centroid at 7.5.
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    left = std::min (left, x);
                    top = std::min (top, y);
                    right = std::max (right, x);
                    bottom = std::max (bottom, y);
                }
        // Without a white pixel the inverted limits would give a meaningless rectangle, so bounds
        // stays empty. The + 1 counts both ends: columns 3 to 5 are 3 wide.
        if (count > 0)
            bounds = { left, top, right - left + 1, bottom - top + 1 };
    }

    // Needs count above 0, otherwise it divides zero by zero; the test asserts the count first.
    juce::Point<double> centroid() const { return { sumX / count, sumY / count }; }

    int count = 0;
    double sumX = 0, sumY = 0;
    juce::Rectangle<int> bounds;
};

using WidgetsSmoke = GuiTest;

TEST_F (WidgetsSmoke, TheWidgetsWithTheGeneratedSkins)
{
    SmokePanel panel;
    // Checks the loaded images first, so that a wrong or missing skin stops the test before any
    // pixel is measured.
    ASSERT_EQ (panel.knobs[0]->getFrameHeight(), 200);
    ASSERT_EQ (panel.lockOff->getHeight(), 64);
    DesktopHost host (panel);
    // What the server shows, once the last widget painted (the tuner's lime marker) shows.
    juce::Image screen;
    ASSERT_TRUE (GuiTest::pumpUntil (
        [&]
        {
            // Stored outside the lambda, so the picture that met the conditions is the one
            // measured below.
            screen = tessivar::test::screenshot (host);
            return screen.isValid() && !tessivar::test::boundingBoxOf (screen, juce::Colours::limegreen, 2).isEmpty() &&
                   countPixels (screen, juce::Colours::white, panel.meter.getBounds(), 1) > 0;
        }));
    // Equal bounds mean that a widget's bounds in the panel can be used directly as a box in the
    // screenshot.
    ASSERT_EQ (screen.getBounds(), panel.getLocalBounds());
    const juce::File shots ("/tmp/shots/h75");
    // A copy for viewing; if the folder cannot be made, the test goes on without it.
    if (shots.createDirectory())
        tessivar::test::artefactFile().copyFileTo (shots.getChildFile ("WidgetsSmoke.png"));

    // The knobs' pointers at -135, 0 and +135 degrees.
    const double angles[] = { -135.0, 0.0, 135.0 };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const juce::Rectangle<int> box = panel.knobs[i]->getBounds();
        const WhitePixels pointer (screen, box);
        ASSERT_GT (pointer.count, 10);
        const juce::Point<double> d = pointer.centroid() - box.getCentre().toDouble();
        // Since y grows downwards, atan2 (x, -y) measures clockwise from straight up: (0, -20)
        // gives 0 degrees and (20, 20) gives 135. The 8 degrees of tolerance allow for the
        // pointer's shape and pixel rounding.
        EXPECT_NEAR (juce::radiansToDegrees (std::atan2 (d.x, -d.y)), angles[i], 8.0);
    }

    // The padlock off and on: white inside each button's scaled rectangle, two different pictures.
    const WhitePixels off (screen, panel.lockOff->getBounds());
    const WhitePixels on (screen, panel.lockOn->getBounds());
    ASSERT_GT (off.count, 50);
    ASSERT_GT (on.count, 50);
    // The margin of 6 pixels fails a picture that is drawn too large or cut off at the button's
    // edge.
    EXPECT_TRUE (panel.lockOff->getBounds().reduced (6).contains (off.bounds));
    EXPECT_TRUE (panel.lockOn->getBounds().reduced (6).contains (on.bounds));
    // Moves both boxes to x = 0, since the buttons differ in x but share y = 10; without this they
    // would differ by position alone.
    EXPECT_NE (off.bounds.translated (-panel.lockOff->getX(), 0), on.bounds.translated (-panel.lockOn->getX(), 0));

    // The icons, each centred in its button.
    for (const auto& icon : panel.icons)
    {
        SCOPED_TRACE (icon->getX());
        const WhitePixels picture (screen, icon->getBounds());
        ASSERT_GT (picture.count, 20);
        // The margin grows with the icon: a tenth of its width on all four sides.
        EXPECT_TRUE (icon->getBounds().reduced (icon->getWidth() / 10).contains (picture.bounds));
        EXPECT_NEAR (picture.bounds.getCentreX(), icon->getBounds().getCentreX(), 4);
    }

    // The label with its value and unit.
    EXPECT_EQ (panel.label.getText(), "10.0 dB");
    EXPECT_GT (WhitePixels (screen, panel.label.getBounds()).count, 10);

    // The meter half full, the tuner's marker lime in the middle.
    const juce::Rectangle<int> meter = panel.meter.getBounds();
    // The meter is 20 wide and its level 0.5, so the upper 50 rows are background and the lower 50
    // white. An exact count also catches a boundary that is one row off.
    EXPECT_EQ (countPixels (screen, meterBackground, meter.withHeight (50), 1), 20 * 50);
    EXPECT_EQ (countPixels (screen, juce::Colours::white, meter.withTrimmedTop (50), 1), 20 * 50);
    const juce::Rectangle<int> lime = tessivar::test::boundingBoxOf (screen, juce::Colours::limegreen, 2);
    EXPECT_NEAR (lime.getCentreX(), panel.tuner.getBounds().getCentreX(), 2);
    EXPECT_NEAR (lime.getCentreY(), panel.tuner.getBounds().getCentreY(), 2);
}

} // namespace WidgetsSmokeTestFile
