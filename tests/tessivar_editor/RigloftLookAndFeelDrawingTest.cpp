/*
 * Checks what the look and feel paints by calling its draw methods on small transparent images and
 * reading back pixels, colours and bounding boxes. Where text matters, a recording renderer stands
 * between the drawing and the image, so fonts and glyph positions can be compared as numbers.
 * Where a state such as hover or keyboard focus is needed, the component is put on a desktop host
 * and messages are pumped until the state arrives. The tests share one singleton look and feel,
 * which the fixture makes JUCE's default for the length of a test. Several tests end with tiny,
 * zero or negative sizes, where finishing the call is the check.
 */
#include "graphics/look_and_feel/RigloftLookAndFeel.h"

#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace RigloftLookAndFeelDrawingTestFile
{
using Fonts = RigloftLookAndFeel::Fonts;
using tessivar::test::colourAt;
using tessivar::test::coloursMatch;
using tessivar::test::GuiTest;

/** Our look and feel as JUCE's default (so that fonts by height alone resolve to Inter Regular), and back. */
struct RigloftDrawing : GuiTest
{
    // A reference to the shared singleton, so anything a test changed on it would carry over to
    // the next one. The tests therefore set colours and properties on the components instead.
    RigloftLookAndFeel& laf = Vantor::Singleton<RigloftLookAndFeel>::getInstance();

    RigloftDrawing() { juce::LookAndFeel::setDefaultLookAndFeel (&laf); }
    // A null default makes JUCE fall back to its own built-in look and feel, so later tests in the
    // process do not inherit this one.
    ~RigloftDrawing() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

/** The software renderer, remembering every font set and every glyph drawn (number and placement). */
struct Recorder : juce::LowLevelGraphicsSoftwareRenderer
{
    // Both overrides note their arguments and then forward to the base class, so the image
    // receives the same pixels as with the plain renderer, and a test can check glyphs and colours
    // from one drawing.
    explicit Recorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void setFont (const juce::Font& font) override
    {
        fonts.push_back (font);
        juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        // The translation part of the transform is the glyph's origin on the baseline. It is noted
        // before any clipping, so glyphs that fall outside the image are recorded too.
        glyphs.emplace_back (glyph, juce::Point<float> (transform.getTranslationX(), transform.getTranslationY()));
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, transform);
    }

    std::vector<juce::Font> fonts;
    std::vector<std::pair<int, juce::Point<float>>> glyphs;
};

juce::Image blank (int width, int height)
{
    // The fourth argument clears the image, so it starts fully transparent and any alpha found
    // later was put there by the drawing under test. The software image type keeps the pixels in
    // ordinary memory for reading.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Gives the strongest alpha in the area, which for antialiased shapes is the alpha of their solid
// interior. The area is clipped to the image first, and an area with nothing left in it gives 0.
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = std::max (result, (int)image.getPixelAt (x, y).getAlpha());
    return result;
}

/** Pixels that are nearly opaque white. */
int countWhite (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // All four channels must exceed 200 of 255, so white at half alpha (128) does not
            // count, while the slightly softened edge of a solid white shape may.
            const juce::Colour c = image.getPixelAt (x, y);
            count += c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200 ? 1 : 0;
        }
    return count;
}

// The smallest rectangle around all pixels with any alpha, or an empty rectangle for an untouched
// image, which several tests use to show that nothing was drawn. Pixels at (5, 4) and (194, 4),
// for example, give x 5 and a width of 190.
juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion (juce::Rectangle<int> (x, y, 1, 1));
    return bounds;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // The sizes are compared first, because the loop below runs over the bounds of one image and
    // reads both. The pixel comparison has no tolerance.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The expected palette, written out as plain numbers instead of being read from the look and feel,
// so a change of its colours shows up as a failure here.
const juce::Colour fill (31, 32, 33), outline (39, 39, 39), primary (43, 48, 44), pressed (103, 107, 104);

//======================================================================================================================
TEST_F (RigloftDrawing, ComboBoxFillsOutlineAndChevron)
{
    // Ties the literals together. JUCE's brighter divides the distance to 255 by one plus the
    // amount: for the red channel of primary, 255 - 212 / 1.4 is 103.57, cut to 103; for fill, 255
    // - 224 / 1.2 is 68.33, cut to 68.
    EXPECT_EQ (primary.brighter (0.4f), pressed);
    EXPECT_EQ (fill.brighter (0.2f), juce::Colour (68, 69, 70));

    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (160, 30);
    const juce::Image normal = tessivar::test::snapshot (box, "normal");
    // The point (10, 15) is in the body of the box, well left of the chevron, and (80, 0) is
    // halfway along the top edge, away from the rounded corners.
    EXPECT_EQ (colourAt (normal, 10, 15), fill);
    EXPECT_EQ (colourAt (normal, 80, 0), outline);

    {
        // Hovering needs a real window under the pointer. The move is delivered through the
        // message queue, so the test pumps until the box reports the mouse before it takes the
        // picture.
        tessivar::test::DesktopHost host (box);
        ASSERT_TRUE (tessivar::test::input::move (host.getWindowId(), 10, 15));
        ASSERT_TRUE (pumpUntil ([&] { return box.isMouseOver (true); }));
        EXPECT_EQ (colourAt (tessivar::test::snapshot (box, "hovered"), 10, 15), juce::Colour (68, 69, 70));
    }

    // Pressed: the primary colour brightened, whatever the box's own colour.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    juce::Image down = blank (160, 30);
    {
        juce::Graphics g (down);
        // The flag after the size is the pressed state. The button rectangle is passed as four
        // zeros, so the expected result cannot depend on it.
        laf.drawComboBox (g, 160, 30, true, 0, 0, 0, 0, box);
    }
    EXPECT_EQ (colourAt (down, 10, 15), pressed);

    // The chevron alone: white at half alpha, a quarter when disabled.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    // With background and outline both transparent, whatever alpha remains in the image belongs to
    // the chevron.
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    for (const bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        juce::Image chevron = blank (160, 30);
        {
            juce::Graphics g (chevron);
            laf.drawComboBox (g, 160, 30, false, 0, 0, 0, 0, box);
        }
        const juce::Rectangle<int> zone (130, 0, 30, 30);
        // A union that equals the zone means that the drawing lies wholly inside the zone. An
        // empty drawing would pass this as well, so the alpha check that follows is what proves
        // the chevron is there: half of 255 rounds to 128 and a quarter to 64.
        EXPECT_EQ (opaqueBounds (chevron).getUnion (zone), zone);
        EXPECT_NEAR (maxAlpha (chevron, zone), enabled ? 128 : 64, 1) << "enabled " << enabled;
    }
}

TEST_F (RigloftDrawing, ComboBoxTextSitsBetweenTheEndsInInterAtHalfTheHeight)
{
    juce::ComboBox box;
    juce::Label label;
    box.setSize (200, 40);
    laf.positionComboBoxText (box, label);
    // The text keeps 20 pixels free at each end and 1 above and below: 200 - 40 is 160 and 40 - 2
    // is 38. The font is half of the box height, 20.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (20, 1, 160, 38));
    EXPECT_EQ (label.getFont().getHeight(), 20.0f);
    // Comparing typeface pointers demands the very same typeface object, which is stricter than
    // comparing names.
    EXPECT_EQ (label.getFont().getTypefacePtr().get(), Fonts::getDefaultFont().get());
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));

    // Smaller than its own margins: the width would be 10 - 40 and the height 1 - 2, both
    // negative, and both must end as zero while the position stays at (20, 1).
    box.setSize (10, 1);
    laf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (20, 1, 0, 0));
}

//======================================================================================================================
TEST_F (RigloftDrawing, TextButtonFillsByStateAndKeepsFullAlphaWhenDisabled)
{
    juce::TextButton button;
    button.setLookAndFeel (&laf);
    button.setSize (100, 30);
    EXPECT_EQ (colourAt (tessivar::test::snapshot (button, "off"), 50, 15), fill);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (colourAt (tessivar::test::snapshot (button, "on"), 50, 15), primary);
    button.setToggleState (false, juce::dontSendNotification);
    // JUCE's V4 look and feel halves the alpha of a disabled button's background. Here the
    // comparison is with the opaque fill, so any fading would fail it.
    button.setEnabled (false);
    EXPECT_EQ (colourAt (tessivar::test::snapshot (button, "disabled"), 50, 15), fill);
    button.setEnabled (true);

    // The button's own colour is red and the colour handed to the draw call is blue. The pressed
    // colour must replace both.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    juce::Image down = blank (100, 30);
    {
        juce::Graphics g (down);
        laf.drawButtonBackground (g, button, juce::Colours::blue, false, true);
    }
    EXPECT_EQ (colourAt (down, 50, 15), pressed);
}

TEST_F (RigloftDrawing, ConnectedEdgesRoundOnlyTheFreeSideAndFullRoundingGoesByPresence)
{
    // One row is a set of connected edges with the corners expected to be filled. The flags for
    // left and right square off their side, while the row with top and bottom connected expects
    // both upper corners to stay round.
    struct Case
    {
        int connected;
        bool fullyRounded;
        bool leftCornerFilled, rightCornerFilled, innerCornerFilled;
    };
    // Radius 6 (0.4 x 15) or, fully rounded, 15: the pixel (3, 3) lies inside the one and outside the other.
    const Case cases[] = {
        { 0, false, false, false, true },
        { juce::Button::ConnectedOnLeft, false, true, false, true },
        { juce::Button::ConnectedOnRight, false, false, true, true },
        { juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom, false, false, false, true },
        { 0, true, false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.connected);
        juce::TextButton button;
        button.setLookAndFeel (&laf);
        button.setSize (100, 30);
        button.setConnectedEdges (c.connected);
        if (c.fullyRounded)
            button.getProperties().set ("l&f_fully_rounded", false);
        juce::Image image = blank (100, 30);
        {
            juce::Graphics g (image);
            laf.drawButtonBackground (g, button, fill, false, false);
        }
        // Filled means an exact match, while empty allows up to a quarter of full alpha for
        // antialiasing. With radius 6 the centre of pixel (1, 1) is about 6.4 from the corner's
        // centre at (6, 6), just outside, and that of (3, 3) is about 3.5 from it. With radius 15
        // the pixel (3, 3) is about 16.3 from (15, 15) and so falls outside.
        const auto filled = [&] (int x, int y) { return colourAt (image, x, y) == fill; };
        const auto empty = [&] (int x, int y) { return colourAt (image, x, y).getAlpha() < 64; };
        EXPECT_TRUE (c.leftCornerFilled ? filled (1, 1) : empty (1, 1));
        EXPECT_TRUE (c.rightCornerFilled ? filled (98, 1) : empty (98, 1));
        EXPECT_TRUE (c.innerCornerFilled ? filled (3, 3) : empty (3, 3));
        EXPECT_EQ (colourAt (image, 50, 0), outline);
    }
}

TEST_F (RigloftDrawing, ButtonTextFontFollowsTheFontStyleProperty)
{
    struct Case
    {
        int style;
        juce::Typeface* typeface; // null: dropped by JUCE when the flags change the style
        int flags;
    };
    // The styles run from 0 to 3: regular, bold, italic and bold italic. The first two must keep
    // the exact Inter typeface object; for the others the name and the style flags are compared.
    const Case cases[] = {
        { 0, Fonts::getDefaultFont().get(), 0 },
        { 1, Fonts::getDefaultFontBold().get(), juce::Font::bold },
        { 2, nullptr, juce::Font::italic },
        { 3, nullptr, juce::Font::bold | juce::Font::italic },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.style);
        juce::TextButton button ("Ab");
        button.setSize (100, 30);
        // Style 0 is tested by leaving the property out, so that row covers the default as well.
        if (c.style != 0)
            button.getProperties().set ("l&f_font_style", c.style);
        juce::Image image = blank (100, 30);
        Recorder recorder (image);
        {
            juce::Graphics g (recorder);
            laf.drawButtonText (g, button, false, false);
        }
        ASSERT_FALSE (recorder.fonts.empty());
        // The first font set during the call is the one examined. The assertion before it keeps
        // front() from being called on an empty list.
        const juce::Font& font = recorder.fonts.front();
        EXPECT_EQ (font.getTypefaceName(), "Inter");
        EXPECT_EQ (font.getStyleFlags(), c.flags);
        // The height is 16 for this button of 30 and also for the one of 40 in the next test, so
        // at these sizes it does not grow with the button.
        EXPECT_EQ (font.getHeight(), 16.0f);
        if (c.typeface != nullptr)
        {
            EXPECT_EQ (font.getTypefacePtr().get(), c.typeface);
        }
        EXPECT_FALSE (recorder.glyphs.empty());
    }
}

TEST_F (RigloftDrawing, ButtonTextKeepsItsIndentsAndANarrowButtonDrawsNone)
{
    juce::TextButton button ("WWWW");
    button.setSize (10, 40);
    juce::Image image = blank (10, 40);
    Recorder recorder (image);
    {
        juce::Graphics g (recorder);
        laf.drawButtonText (g, button, false, false);
    }
    ASSERT_FALSE (recorder.fonts.empty());
    const juce::Font font = recorder.fonts.front();
    EXPECT_EQ (font.getHeight(), 16.0f);
    // Side indent 2 (10 div 4), text width 6, vertical indent 4: JUCE's own fitting into that box.
    juce::GlyphArrangement expected;
    expected.addFittedText (font, "WWWW", 2.0f, 4.0f, 6.0f, 32.0f, juce::Justification::centred, 2);
    // The counts must agree before the loop indexes both lists by the same number. Positions are
    // then compared glyph by glyph, the left edge for x and the baseline for y.
    ASSERT_EQ (recorder.glyphs.size(), (std::size_t)expected.getNumGlyphs());
    for (int i = 0; i < expected.getNumGlyphs(); ++i)
    {
        EXPECT_FLOAT_EQ (recorder.glyphs[(std::size_t)i].second.x, expected.getGlyph (i).getLeft());
        EXPECT_FLOAT_EQ (recorder.glyphs[(std::size_t)i].second.y, expected.getGlyph (i).getBaselineY());
    }

    for (const juce::Rectangle<int> size : { juce::Rectangle<int> (0, 40), juce::Rectangle<int> (0, 0) })
    {
        button.setSize (size.getWidth(), size.getHeight());
        // The canvas keeps its size of 10 by 40 while the button shrinks to nothing, so an empty
        // record is due to the button and not to a canvas without room.
        juce::Image none = blank (10, 40);
        Recorder empty (none);
        {
            juce::Graphics g (empty);
            laf.drawButtonText (g, button, false, false);
        }
        EXPECT_TRUE (empty.glyphs.empty());
    }
}

//======================================================================================================================
TEST_F (RigloftDrawing, LabelIsRoundedAndItsOutlineTurnsWhenEditingStarts)
{
    // Red and blue do not occur in the look and feel's palette above, so a pixel tells at once
    // whether the label's own colour or a fixed one was used.
    const juce::Colour background = juce::Colours::red, plainOutline = juce::Colours::blue;
    for (const bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        juce::Label label ("label", "");
        label.setLookAndFeel (&laf);
        label.setSize (30, 20);
        label.setColour (juce::Label::backgroundColourId, background);
        label.setColour (juce::Label::outlineColourId, plainOutline);
        label.setEditable (true);
        const auto draw = [&]
        {
            juce::Image image = blank (30, 20);
            juce::Graphics g (image);
            laf.drawLabel (g, label);
            return image;
        };

        label.setEnabled (enabled);
        const juce::Image before = draw();
        // Radius 4: the corner pixel stays empty, (2, 2) is inside; a radius of 10 would leave (2, 2) empty too.
        EXPECT_LT (colourAt (before, 0, 0).getAlpha(), 64);
        EXPECT_EQ (colourAt (before, 2, 2), background);
        // The outline of a disabled label is half transparent and would mix with a red background.
        // With the background cleared, the pixel on the top edge shows the outline's own colour
        // and alpha.
        label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        EXPECT_TRUE (
            coloursMatch (colourAt (draw(), 15, 0), plainOutline.withMultipliedAlpha (enabled ? 1.0f : 0.5f), 3));

        // The editor is opened while the label is enabled, and the state under test is restored
        // afterwards. The assertion makes sure that disabling the label has not closed the editor.
        label.setEnabled (true);
        label.showEditor();
        label.setEnabled (enabled);
        ASSERT_TRUE (label.isBeingEdited());
        // While editing, the fixed outline replaces the label's blue one, and it is expected at
        // full strength for the disabled label too.
        EXPECT_EQ (colourAt (draw(), 15, 0), outline);
        label.hideEditor (true);
    }
}

TEST_F (RigloftDrawing, TextEditorOutlineByFocusAndNoneInAlertsOrWhenDisabled)
{
    // Draws the outline alone on a fresh image, so an empty result means that the look and feel
    // chose to draw none for the editor's present state.
    const auto outlineOf = [&] (juce::TextEditor& editor)
    {
        juce::Image image = blank (100, 30);
        juce::Graphics g (image);
        laf.drawTextEditorOutline (g, 100, 30, editor);
        return image;
    };
    juce::TextEditor editor;
    editor.setLookAndFeel (&laf);
    editor.setSize (100, 30);
    EXPECT_EQ (colourAt (outlineOf (editor), 50, 0), outline);

    editor.setEnabled (false);
    EXPECT_TRUE (opaqueBounds (outlineOf (editor)).isEmpty());
    editor.setEnabled (true);

    {
        juce::AlertWindow alert ("", "", juce::MessageBoxIconType::NoIcon);
        alert.addAndMakeVisible (editor);
        EXPECT_TRUE (opaqueBounds (outlineOf (editor)).isEmpty());
        // The editor belongs to the test and outlives this alert, so it is detached here before
        // the alert is destroyed and before the host below takes it.
        alert.removeChildComponent (&editor);
    }

    tessivar::test::DesktopHost host (editor);
    // A component has to be showing in a window before it can take the keyboard focus, hence the
    // host. The focus may arrive later through the message queue, so the test waits for it.
    editor.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return editor.hasKeyboardFocus (true); }));
    EXPECT_EQ (colourAt (outlineOf (editor), 50, 0), primary);
    // Nothing here takes the focus away again, yet a read-only editor goes back to the plain
    // outline, since there is nothing to type into.
    editor.setReadOnly (true);
    EXPECT_EQ (colourAt (outlineOf (editor), 50, 0), outline);
}

//======================================================================================================================
TEST_F (RigloftDrawing, PlainSliderHasANarrowTrackAndAWhiteRingedThumb)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&laf);
    slider.setSize (200, 40);
    slider.setRange (0.0, 1.0);
    // Half of the range puts the thumb in the middle of the 200 pixels, around x 100, so the
    // column at x 170 crosses nothing but the track. Counting the outline colour in that column,
    // one pixel wide, gives the track's thickness.
    slider.setValue (0.5);
    const juce::Image image = tessivar::test::snapshot (slider, "plain");

    // Far from the thumb: the track, 6 wide.
    EXPECT_EQ (tessivar::test::countPixels (image, outline, { 170, 0, 1, 40 }), 6);
    // The thumb, 12 across, ringed in white at 1.2: the ring's outer edge is 13.2 across.
    const juce::Rectangle<int> ring = tessivar::test::boundingBoxOf (image, juce::Colours::white, 60);
    // The limits leave a pixel or so around 13.2, because the antialiased rim may or may not count
    // as white, depending on how the circle falls on the pixel grid.
    EXPECT_GE (ring.getWidth(), 12);
    EXPECT_LE (ring.getWidth(), 14);
    EXPECT_GE (ring.getHeight(), 12);
    EXPECT_LE (ring.getHeight(), 14);
    EXPECT_EQ (colourAt (image, ring.getCentreX(), ring.getCentreY()), primary);
}

TEST_F (RigloftDrawing, BarAndMultiValueSlidersAreDrawnAsJuceDrawsThem)
{
    juce::LookAndFeel_V4 v4;
    const juce::Slider::SliderStyle styles[] = {
        juce::Slider::LinearBar,        juce::Slider::LinearBarVertical,    juce::Slider::TwoValueHorizontal,
        juce::Slider::TwoValueVertical, juce::Slider::ThreeValueHorizontal, juce::Slider::ThreeValueVertical
    };
    for (const juce::Slider::SliderStyle style : styles)
    {
        SCOPED_TRACE ((int)style);
        juce::Slider slider (style, juce::Slider::NoTextBox);
        const bool horizontal = slider.isHorizontal();
        slider.setSize (horizontal ? 200 : 40, horizontal ? 40 : 200);
        slider.setRange (0.0, 1.0);
        // The multi-value styles have two outer thumbs, which are set to 0.2 and 0.8 so that they
        // stand clearly apart in the pictures.
        if (slider.isTwoValue() || slider.isThreeValue())
        {
            slider.setMinAndMaxValues (0.2, 0.8);
        }
        slider.setValue (0.4);
        // Colours set on the component take precedence over those of a look and feel. Without them
        // the two pictures would differ by palette, and the test could not compare the shapes
        // alone.
        slider.setColour (juce::Slider::backgroundColourId, juce::Colours::darkblue);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::orange);
        slider.setColour (juce::Slider::thumbColourId, juce::Colours::green);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::white);

        slider.setLookAndFeel (&laf);
        const juce::Image ours = tessivar::test::snapshot (slider, "ours-" + std::to_string ((int)style));
        slider.setLookAndFeel (&v4);
        const juce::Image juces = tessivar::test::snapshot (slider, "juce-" + std::to_string ((int)style));
        // The slider lets go of the look and feel before the checks, so it never holds a pointer
        // to one it no longer needs.
        slider.setLookAndFeel (nullptr);
        EXPECT_TRUE (sameImages (ours, juces));
        // Two blank pictures would also be equal, so this makes sure that something was drawn at
        // all.
        EXPECT_FALSE (opaqueBounds (ours).isEmpty());
    }
}

//======================================================================================================================
TEST_F (RigloftDrawing, PopupMenuItemsHighlightTickAndSeparate)
{
    // The flag passed as a constant false is the submenu arrow, and the empty braces are the
    // shortcut text, so neither adds pixels to the pictures examined here.
    const auto draw = [&] (juce::Rectangle<int> area, bool separator, bool active, bool highlighted, bool ticked,
                           const juce::String& text, const juce::Drawable* icon)
    {
        juce::Image image = blank (area.getWidth(), area.getHeight());
        juce::Graphics g (image);
        laf.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, false, text, {}, icon, nullptr);
        return image;
    };
    const juce::Rectangle<int> item (0, 0, 200, 24);

    EXPECT_EQ (colourAt (draw (item, false, true, true, false, {}, nullptr), 2, 12), juce::Colour (40, 41, 42));
    // A highlighted but inactive item must not show the highlight: the pixel near its corner stays
    // transparent. Its text is drawn at half alpha, so the strongest pixel is about 128.
    const juce::Image inactive = draw (item, false, false, true, false, "MMMM", nullptr);
    EXPECT_EQ (colourAt (inactive, 2, 2).getAlpha(), 0);
    EXPECT_NEAR (maxAlpha (inactive, item), 128, 1);

    // The icon area: 17 pixels (22 / 1.3, rounded) from x 6.
    const juce::Rectangle<int> iconArea (6, 1, 17, 22);
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (square);
    icon.setFill (juce::Colours::red);
    // The item is ticked and has an icon, and the icon must win: red pixels in the area and no
    // white ones. The same item without an icon then shows the white tick there. The text is
    // empty, so it cannot supply the white.
    const juce::Image withIcon = draw (item, false, true, false, true, {}, &icon);
    EXPECT_GT (tessivar::test::countPixels (withIcon, juce::Colours::red, iconArea), 0);
    EXPECT_EQ (countWhite (withIcon, iconArea), 0);
    EXPECT_GT (countWhite (draw (item, false, true, false, true, {}, nullptr), iconArea), 0);

    const juce::Image separator = draw ({ 0, 0, 200, 10 }, true, true, false, false, {}, nullptr);
    // For a height of 10 this is 4.5, exactly between two rows, so the expected row goes through
    // JUCE's own rounding instead of being written as a number. The line is one pixel high and
    // stops 5 pixels short of both ends.
    const int row = juce::roundToInt (0.5f * 10.0f - 0.5f);
    EXPECT_EQ (opaqueBounds (separator), juce::Rectangle<int> (5, row, 190, 1));
    EXPECT_TRUE (coloursMatch (colourAt (separator, 100, row), juce::Colours::white.withAlpha (0.3f), 1));

    // No result is compared. The areas are narrower or lower than the margins, and the calls have
    // to return for a separator as well as for an item with tick, submenu arrow, text and
    // shortcut.
    for (const auto& size : { std::pair (0, 0), std::pair (3, 1), std::pair (1, 40) })
    {
        juce::Image tiny = blank (10, 40);
        juce::Graphics g (tiny);
        laf.drawPopupMenuItem (g, { 0, 0, size.first, size.second }, true, true, false, false, false, {}, {}, nullptr,
                               nullptr);
        laf.drawPopupMenuItem (g, { 0, 0, size.first, size.second }, false, true, true, true, true, "Text", "Ctrl+X",
                               nullptr, nullptr);
    }
}

TEST_F (RigloftDrawing, ShortcutsDrawNothingWhenEmptyAndEndInAnEllipsisWhenLong)
{
    const auto glyphsOf = [&] (const juce::String& shortcut)
    {
        juce::Image image = blank (200, 24);
        Recorder recorder (image);
        {
            juce::Graphics g (recorder);
            laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, "Item", shortcut, nullptr,
                                   nullptr);
        }
        return recorder.glyphs;
    };
    // The four glyphs are the letters of "Item", so an empty shortcut has added none.
    EXPECT_EQ (glyphsOf ({}).size(), 4u);

    const auto glyphs = glyphsOf ("Ctrl+Shift+Alt+Something very long indeed that will not fit here");
    // More than seven means the four letters, the three dots and at least one character of the
    // shortcut. It also keeps the unsigned subtraction below from wrapping around.
    ASSERT_GT (glyphs.size(), 7u);
    for (std::size_t i = glyphs.size() - 3; i < glyphs.size(); ++i)
        EXPECT_EQ (glyphs[i].first, (int)'.');
    // The glyph origins stay at least 6 pixels from the right edge of the 200 wide item, however
    // long the shortcut is.
    for (const auto& [glyph, at] : glyphs)
        EXPECT_LT (at.x, 194.0f);
}

//======================================================================================================================
TEST_F (RigloftDrawing, TooltipWrapsLongTextOntoBalancedLines)
{
    const juce::String text ("A tooltip long enough to need more than one line at four hundred pixels, so that "
                             "the layout breaks it into lines of about the same length");
    juce::Image image = blank (420, 120);
    Recorder recorder (image);
    {
        juce::Graphics g (recorder);
        laf.drawTooltip (g, text, 420, 120);
    }
    std::map<float, std::pair<float, float>> lines; // baseline -> leftmost, rightmost glyph origin
    for (const auto& [glyph, at] : recorder.glyphs)
    {
        // The first glyph on a baseline creates the entry with both ends at its own x, and later
        // ones widen it. Glyphs at x 10, 18 and 26 on one baseline give the pair 10 and 26. Glyphs
        // of one line share the same y value, which is why a float can serve as the key.
        auto [it, added] = lines.try_emplace (at.y, at.x, at.x);
        it->second.first = std::min (it->second.first, at.x);
        it->second.second = std::max (it->second.second, at.x);
    }
    ASSERT_GE (lines.size(), 2u);
    float shortest = 1.0e9f, longest = 0.0f;
    for (const auto& [baseline, extent] : lines)
    {
        shortest = std::min (shortest, extent.second - extent.first);
        longest = std::max (longest, extent.second - extent.first);
    }
    // Extents run from the first glyph origin to the last, so the width of the last glyph is not
    // included.
    EXPECT_LE (longest, 400.0f);
    // Plain wrapping can leave a short remainder on the last line. If the longest line measures
    // 300, the shortest has to exceed 225.
    EXPECT_GT (shortest, 0.75f * longest);

    // Halfway down the left side, column 0 holds the border and column 1 the background inside it.
    // The corner pixel stays nearly empty because the box is rounded.
    EXPECT_EQ (colourAt (image, 1, 60), outline);
    EXPECT_EQ (colourAt (image, 0, 60), primary);
    EXPECT_LT (colourAt (image, 0, 0).getAlpha(), 64);

    // No text at all, and one word of 5000 letters that offers no place to break, are each drawn
    // into a tiny tooltip and into one of no size.
    for (const juce::String& t : { juce::String(), juce::String::repeatedString ("x", 5000) })
    {
        juce::Image small = blank (30, 10);
        juce::Graphics g (small);
        laf.drawTooltip (g, t, 30, 10);
        laf.drawTooltip (g, t, 0, 0);
    }
}

TEST_F (RigloftDrawing, TableHeaderHighlightsAndPointsItsSortArrow)
{
    juce::TableHeaderComponent header;
    header.setColour (juce::TableHeaderComponent::highlightColourId, juce::Colours::red);
    // With transparent text, the column's name leaves no pixels, so the bounding box taken further
    // down is that of the sort arrow alone.
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colours::transparentBlack);
    const auto draw = [&] (bool over, bool down, int flags)
    {
        juce::Image image = blank (100, 20);
        juce::Graphics g (image);
        laf.drawTableHeaderColumn (g, header, "Name", 1, 100, 20, over, down, flags);
        return image;
    };
    EXPECT_EQ (colourAt (draw (false, true, 0), 1, 1), juce::Colours::red);
    // A column under the mouse gets the highlight at 0.625 of its alpha, a pressed one gets it in
    // full. The tolerance of 3 allows for rounding when the colour is blended and read back.
    EXPECT_TRUE (
        coloursMatch (colourAt (draw (true, false, 0), 1, 1), juce::Colours::red.withMultipliedAlpha (0.625f), 3));

    for (const bool forwards : { true, false })
    {
        const juce::Image arrow =
            draw (false, false,
                  forwards ? juce::TableHeaderComponent::sortedForwards : juce::TableHeaderComponent::sortedBackwards);
        const juce::Rectangle<int> box = opaqueBounds (arrow);
        ASSERT_FALSE (box.isEmpty());
        EXPECT_GE (box.getX(), 86);
        // Sums the alpha across one row of the arrow, which measures its width there including the
        // soft edges. The row at the tip gives a smaller sum than the row at the base, so
        // comparing top and bottom tells which way the arrow points: up for forwards, down for
        // backwards.
        const auto inRow = [&] (int y)
        {
            int alpha = 0;
            for (int x = box.getX(); x < box.getRight(); ++x)
                alpha += arrow.getPixelAt (x, y).getAlpha();
            return alpha;
        };
        const int top = inRow (box.getY()), bottom = inRow (box.getBottom() - 1);
        if (forwards)
        {
            EXPECT_LT (top, bottom);
        }
        else
        {
            EXPECT_GT (top, bottom);
        }
    }

    // The size is passed as plain numbers here and not taken from a component, so negative values
    // reach the drawing code unchanged.
    for (const auto& size : { std::pair (0, 0), std::pair (5, 3), std::pair (-1, -1) })
    {
        juce::Image tiny = blank (10, 10);
        juce::Graphics g (tiny);
        laf.drawTableHeaderColumn (g, header, "Name", 1, size.first, size.second, true, true,
                                   juce::TableHeaderComponent::sortedForwards);
    }
}

//======================================================================================================================
TEST_F (RigloftDrawing, AlertTextStartsRightOfTheIconSpaceAtThirty)
{
    juce::AttributedString string ("X");
    string.setFont (laf.getAlertWindowMessageFont());
    juce::TextLayout layout;
    layout.createLayout (string, 200.0f);
    ASSERT_EQ (layout.getNumLines(), 1);
    const juce::TextLayout::Line& line = layout.getLine (0);
    // The position of the single glyph within the layout, which is the line's origin plus the
    // glyph's anchor. Taking it from the layout keeps font metrics out of the expected values, and
    // what remains is the offset at which the alert places its text.
    const juce::Point<float> glyphAt = line.lineOrigin + line.runs.getFirst()->glyphs.getReference (0).anchor;

    // Without an icon the text starts at x 1, and with one at 81, so the icon takes up 80 pixels.
    // The vertical offset of 30 is the same in both cases.
    for (const auto& [icon, x] :
         { std::pair (juce::MessageBoxIconType::NoIcon, 1), std::pair (juce::MessageBoxIconType::WarningIcon, 81) })
    {
        juce::AlertWindow alert ("Title", {}, icon);
        alert.setSize (300, 200);
        juce::Image image = blank (300, 200);
        Recorder recorder (image);
        {
            juce::Graphics g (recorder);
            laf.drawAlertBox (g, alert, { 0, 0, 100, 50 }, layout);
        }
        ASSERT_FALSE (recorder.glyphs.empty());
        // The last glyph recorded is taken as the X of the message, so glyphs that may have been
        // drawn before it do not disturb the check.
        const juce::Point<float> at = recorder.glyphs.back().second;
        EXPECT_FLOAT_EQ (at.x, (float)x + glyphAt.x);
        EXPECT_FLOAT_EQ (at.y, 30.0f + glyphAt.y);
    }
}

TEST_F (RigloftDrawing, AlertIconShrinksForButtonsAndShowsItsGlyphCutOut)
{
    const juce::Colour iconColour (53, 54, 55);
    // The colour follows from a background of (23, 24, 25), the same one that is looked for inside
    // the information icon below: 255 - 232 / 1.15 is 53.26, cut to 53.
    EXPECT_EQ (RigloftLookAndFeel::getThemeBackgroundColour().brighter (0.15f), iconColour);
    // An empty layout, so that no message text mixes with the icon pixels that are measured.
    juce::TextLayout nothing;

    // 100 high, three buttons, a text area 20 high: icon size 70 at (-7, -7).
    {
        juce::AlertWindow alert ("Title", {}, juce::MessageBoxIconType::WarningIcon);
        alert.addButton ("A", 1);
        alert.addButton ("B", 2);
        alert.addButton ("C", 3);
        alert.setSize (300, 100);
        juce::Image image = blank (300, 100);
        {
            juce::Graphics g (image);
            laf.drawAlertBox (g, alert, { 0, 0, 100, 20 }, nothing);
        }
        const juce::Rectangle<int> icon = tessivar::test::boundingBoxOf (image, iconColour);
        // A size of 70 starting at -7 ends at 63, which is the upper limit on both axes. The lower
        // limits leave room for the shape not filling its square right up to the edge. An icon
        // that had not shrunk would reach well past 63.
        EXPECT_GE (icon.getRight(), 58);
        EXPECT_LE (icon.getRight(), 63);
        EXPECT_GE (icon.getBottom(), 60);
        EXPECT_LE (icon.getBottom(), 63);
    }

    // An information icon, 130 across at (-13, -13): the "i" shows the alert's background through the disc.
    {
        juce::AlertWindow alert ("Title", {}, juce::MessageBoxIconType::InfoIcon);
        alert.setSize (300, 200);
        juce::Image image = blank (300, 200);
        {
            juce::Graphics g (image);
            laf.drawAlertBox (g, alert, { 0, 0, 100, 20 }, nothing);
        }
        tessivar::test::snapshot (alert, "info");
        // The disc's centre is at -13 + 65, so 52 on both axes. The pixel (15, 52) is left of the
        // letter and inside the disc, while the region counted next, from x 42 to 61, surrounds
        // the centre where the letter is cut out.
        EXPECT_EQ (colourAt (image, 15, 52), iconColour);
        EXPECT_GT (tessivar::test::countPixels (image, juce::Colour (23, 24, 25), { 42, 10, 20, 90 }), 50);
    }

    for (const auto& size : { std::pair (0, 0), std::pair (2, 2), std::pair (30, 10) })
    {
        juce::AlertWindow alert ("", {}, juce::MessageBoxIconType::QuestionIcon);
        alert.setSize (size.first, size.second);
        juce::Image tiny = blank (40, 40);
        juce::Graphics g (tiny);
        laf.drawAlertBox (g, alert, { 0, 0, 0, 0 }, nothing);
    }
}

TEST_F (RigloftDrawing, AlertWindowsAndMenusUseTheirFixedFonts)
{
    struct Case
    {
        juce::Font font;
        juce::Typeface* typeface;
        float height;
    };
    const Case cases[] = {
        { laf.getAlertWindowTitleFont(), Fonts::getDefaultFontBold().get(), 18.0f },
        { laf.getAlertWindowMessageFont(), Fonts::getDefaultFont().get(), 16.0f },
        { laf.getAlertWindowFont(), Fonts::getDefaultFont().get(), 14.0f },
        { laf.getPopupMenuFont(), Fonts::getDefaultFont().get(), 16.0f },
    };
    for (const Case& c : cases)
    {
        // The fonts come from the look and feel by value, so both the exact typeface object and
        // the height are checked on what a caller would receive.
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.typeface);
        EXPECT_EQ (c.font.getHeight(), c.height);
    }

    // Our alert windows draw with us even where another look and feel is JUCE's default.
    juce::LookAndFeel_V4 other;
    // With another default in place, an alert that merely followed the default would report that
    // one. The alert must have been given this look and feel explicitly.
    juce::LookAndFeel::setDefaultLookAndFeel (&other);
    std::unique_ptr<juce::AlertWindow> alert (
        laf.createAlertWindow ("Title", "Message", "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
    EXPECT_EQ (&alert->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&laf));
    // The alert goes first, and the default is put back while the other look and feel still
    // exists, because that one is a local object which dies at the end of the test.
    alert.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
}

//======================================================================================================================
TEST_F (RigloftDrawing, WindowButtonsByTypeDrawWhiteOnTheWindowsWidgetBackground)
{
    // The numbers are JUCE's flags for the title bar buttons. They have to come one at a time: 3,
    // which is minimise and maximise together, is among the types below that must give a null
    // pointer.
    for (const auto& [type, name] : { std::pair (1, "minimise"), std::pair (2, "maximise"), std::pair (4, "close") })
    {
        std::unique_ptr<juce::Button> button (laf.createDocumentWindowButton (type));
        ASSERT_NE (dynamic_cast<RigloftLookAndFeelDocumentWindowButton*> (button.get()), nullptr);
        EXPECT_EQ (button->getName(), name);
    }
    for (const int type : { 0, 3, 8, -1, 1000 })
        EXPECT_EQ (std::unique_ptr<juce::Button> (laf.createDocumentWindowButton (type)), nullptr) << type;

    juce::DocumentWindow window ("Window", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, true);
    // Without the native title bar the window draws its own and asks its look and feel for the
    // buttons, which is how the button under test gets created.
    window.setUsingNativeTitleBar (false);
    window.setLookAndFeel (&laf);
    window.setBounds (100, 100, 300, 200);
    window.setVisible (true);
    // Fetched after the look and feel is set, because the window builds its title bar buttons anew
    // when that changes. For the same reason the pointer is not used again once the look and feel
    // has been removed.
    juce::Button* close = window.getCloseButton();
    ASSERT_NE (dynamic_cast<RigloftLookAndFeelDocumentWindowButton*> (close), nullptr);
    ASSERT_GT (close->getHeight(), 4);
    const juce::Image ours = tessivar::test::snapshot (*close, "in-our-window");
    EXPECT_EQ (colourAt (ours, 0, 0), juce::Colours::black);
    EXPECT_GT (countWhite (ours, ours.getBounds()), 0);
    window.setLookAndFeel (nullptr);

    // Under a look and feel outside the V4 family, or with no window above it: grey.
    juce::LookAndFeel_V2 v2;
    juce::DocumentWindow other ("Other", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, true);
    other.setLookAndFeel (&v2);
    juce::Component content;
    content.setSize (200, 100);
    // The button is made by this look and feel but placed in a window that uses another one. Its
    // background depends on where it sits, so the same button is drawn twice: under that window
    // and then without a parent.
    std::unique_ptr<juce::Button> button (laf.createDocumentWindowButton (4));
    button->setBounds (0, 0, 30, 20);
    content.addAndMakeVisible (button.get());
    other.setContentNonOwned (&content, true);
    EXPECT_EQ (colourAt (tessivar::test::snapshot (*button, "under-v2"), 0, 0), juce::Colours::grey);
    // The window does not own the content and the content does not own the button, so both are
    // detached by hand before the button is drawn alone.
    other.clearContentComponent();
    other.setLookAndFeel (nullptr);
    content.removeChildComponent (button.get());
    EXPECT_EQ (colourAt (tessivar::test::snapshot (*button, "alone"), 0, 0), juce::Colours::grey);
}

// Degenerate sizes give an empty or clipped drawing, never a fault (the sanitizer build runs this too).
TEST_F (RigloftDrawing, DegenerateSizesDrawSafely)
{
    // One small image serves all the sizes. Its pixels are not examined, so drawings may pile up
    // on it.
    juce::Image image = blank (8, 8);
    juce::Graphics g (image);
    for (const auto& [w, h] : { std::pair (0, 0), std::pair (1, 1), std::pair (3, 2), std::pair (0, 9),
                                std::pair (-1, -1), std::pair (-5, 3) })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        // A component cannot have a negative size, so the components get zero instead, while the
        // draw methods that take a size still receive the raw numbers, such as -5 by 3.
        const int width = std::max (0, w), height = std::max (0, h);
        juce::ComboBox box;
        box.setSize (width, height);
        laf.drawComboBox (g, w, h, false, 0, 0, 0, 0, box);
        laf.drawComboBox (g, w, h, true, 0, 0, 0, 0, box);
        juce::Label label ("l", "Text");
        label.setSize (width, height);
        laf.drawLabel (g, label);
        juce::TextEditor editor;
        editor.setSize (width, height);
        laf.drawTextEditorOutline (g, w, h, editor);
        juce::TextButton button ("Text");
        button.setSize (width, height);
        // The property stays set for the second background as well, so that call combines full
        // rounding with a connected left edge.
        button.getProperties().set ("l&f_fully_rounded", true);
        laf.drawButtonBackground (g, button, fill, true, false);
        button.setConnectedEdges (juce::Button::ConnectedOnLeft);
        laf.drawButtonBackground (g, button, fill, false, false);
        laf.drawButtonText (g, button, false, false);
        for (const auto style :
             { juce::Slider::LinearHorizontal, juce::Slider::LinearVertical, juce::Slider::LinearBar })
        {
            juce::Slider slider (style, juce::Slider::NoTextBox);
            slider.setSize (width, height);
            // The slider positions are all 0, so the thumb lies at the very start of an area that
            // may have no length.
            laf.drawLinearSlider (g, 0, 0, w, h, 0.0f, 0.0f, 0.0f, style, slider);
        }
        laf.drawPopupMenuBackground (g, w, h);
        laf.drawPopupMenuSectionHeader (g, { 0, 0, width, height }, "Header");
        laf.drawTooltip (g, "Tip", w, h);
        for (const int type : { 1, 2, 4 })
        {
            std::unique_ptr<juce::Button> windowButton (laf.createDocumentWindowButton (type));
            windowButton->setSize (width, height);
            // Toggled on and held down, the button goes through its state-dependent drawing even
            // without a window. It has no parent, so it is painted directly into the shared
            // graphics context.
            windowButton->setToggleState (true, juce::dontSendNotification);
            windowButton->setState (juce::Button::buttonDown);
            windowButton->paintEntireComponent (g, true);
        }
    }
}

} // namespace RigloftLookAndFeelDrawingTestFile
