/*
 * Checks the shared look-and-feel object in two groups: the font getters, then the colours,
 * default typeface and slider thumb sizes it answers with. The font tests turn characters into
 * outlines and compare them with the outline a face gives for a character it lacks, so a
 * missing-glyph box cannot pass for a real glyph. One font test also runs the Python derivation
 * script again and compares its output with the compiled-in bytes. The colour tests read the
 * singleton and hold it against fixed values or a freshly built JUCE look-and-feel.
 */
#include "graphics/look_and_feel/RigloftLookAndFeel.h"

#include "BinaryResourcesFonts.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace RigloftLookAndFeelTestFile
{
using Fonts = RigloftLookAndFeel::Fonts;
using tessivar::test::GuiTest;

RigloftLookAndFeel& lookAndFeel()
{
    return Vantor::Singleton<RigloftLookAndFeel>::getInstance();
}

/** The outline of one character set in the typeface at height 100. */
juce::Path outlineOf (const juce::Typeface::Ptr& typeface, juce::juce_wchar character)
{
    juce::GlyphArrangement glyphs;
    // The baseline lies at y = 0 and the height is 100, so a face of 1000 units per em gives one
    // pixel per ten units, and outlines of different characters can be compared directly.
    glyphs.addLineOfText (juce::Font (typeface).withHeight (100.0f), juce::String::charToString (character), 0.0f,
                          0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

/** A character no face has (the last private-use code point): it gets the face's missing-glyph outline. */
constexpr juce::juce_wchar missingCharacter = 0x10fffd;

std::string compiledInLcdFace()
{
    // The length is passed explicitly because font data holds zero bytes: built from the pointer
    // alone, the string would end at the first of them.
    return std::string (BinaryResourcesFonts::alarm_clock_ttf,
                        static_cast<std::size_t> (BinaryResourcesFonts::alarm_clock_ttfSize));
}

using RigloftLookAndFeelFonts = GuiTest;

TEST_F (RigloftLookAndFeelFonts, EachGetterKeepsOneTypefaceOfTheCompiledInFace)
{
    struct Case
    {
        juce::Typeface::Ptr (*getter)();
        const char* name;
        const char* style;
    };
    const Case cases[] = {
        { &Fonts::getDefaultFont, "Inter", "Regular" },
        { &Fonts::getDefaultFontBold, "Inter", "Bold" },
        { &Fonts::getDefaultFontItalic, "Inter", "Italic" },
        // Only the compiled-in data has this name: no system font can stand in for it.
        { &Fonts::getLCDFont, "Tessivar LCD", "Regular" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.style);
        // Holding this pointer keeps the typeface alive during the second call, so equal addresses
        // below mean one kept object and not a new one placed in freed memory.
        const juce::Typeface::Ptr first = c.getter();
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first.get(), c.getter().get());
        EXPECT_EQ (first->getName(), c.name);
        EXPECT_EQ (first->getStyle(), c.style);
    }
    // Regular and bold share the name "Inter", so the two getters are also compared by object.
    EXPECT_NE (Fonts::getDefaultFont().get(), Fonts::getDefaultFontBold().get());
}

TEST_F (RigloftLookAndFeelFonts, TheLcdFaceDrawsTheTunerCharactersAndItsOwnNumberSign)
{
    const juce::Typeface::Ptr lcd = Fonts::getLCDFont();
    // The outline is kept as text, since two paths with the same points give the same string. Each
    // character below must differ from it.
    const juce::String missing = outlineOf (lcd, missingCharacter).toString();
    // Covers the note letters, the sharp sign, the word "Error", the digits, the point and the
    // minus. Iterating over the juce::String yields one character at a time.
    for (const juce::juce_wchar c : juce::String ("ABCDEFG#Error0123456789.-"))
    {
        SCOPED_TRACE (juce::String::charToString (c).toStdString());
        const juce::Path outline = outlineOf (lcd, c);
        EXPECT_FALSE (outline.isEmpty());
        EXPECT_NE (outline.toString(), missing);
    }

    // The number sign spans the face's segment cell: x 144..672 and y 113..887 of 1000 units (the baseline at 1000
    // units down from the top of the em, at height 100).
    const juce::Rectangle<float> sign = outlineOf (lcd, '#').getBounds();
    // 144 of 1000 units at height 100 is 14.4, and 672 is 67.2. The height is (887 - 113) / 10 =
    // 77.4, which does not depend on where the baseline lies.
    EXPECT_NEAR (sign.getX(), 14.4f, 0.05f);
    EXPECT_NEAR (sign.getRight(), 67.2f, 0.05f);
    EXPECT_NEAR (sign.getHeight(), 77.4f, 0.05f);

    // A space has no outline by nature, so it cannot go through the loop above. It must instead
    // yield one glyph that advances the pen by more than zero and draws nothing.
    juce::GlyphArrangement space;
    space.addLineOfText (juce::Font (lcd).withHeight (100.0f), " ", 0.0f, 0.0f);
    // Fatal on failure, because the next line reads glyph 0.
    ASSERT_EQ (space.getNumGlyphs(), 1);
    EXPECT_GT (space.getGlyph (0).getRight() - space.getGlyph (0).getLeft(), 0.0f);
    EXPECT_TRUE (outlineOf (lcd, ' ').isEmpty());
}

TEST_F (RigloftLookAndFeelFonts, InterHasTheCopyrightAndTradeMarkSigns)
{
    for (const juce::Typeface::Ptr& face : { Fonts::getDefaultFont(), Fonts::getDefaultFontBold() })
    {
        // Taken anew for each face, since regular and bold each have a missing-glyph outline of
        // their own.
        const juce::String missing = outlineOf (face, missingCharacter).toString();
        for (const juce::juce_wchar c : { juce::juce_wchar (0x00a9), juce::juce_wchar (0x2122) })
        {
            const juce::Path outline = outlineOf (face, c);
            EXPECT_FALSE (outline.isEmpty());
            // The cast to int makes the failure text show the code point as a hexadecimal number,
            // for example U+2122.
            EXPECT_NE (outline.toString(), missing) << "U+" << std::hex << (int)c;
        }
    }
}

TEST_F (RigloftLookAndFeelFonts, DataFreeTypeCannotReadGivesTheDefaultFaceWhichDraws)
{
    const char garbage[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    // Two kinds of bad input: ten bytes that are no font, and a null pointer with size 0. Both
    // must give a face that can be used, not a null pointer.
    for (const auto& [data, size] : { std::pair<const void*, std::size_t> (garbage, sizeof (garbage)),
                                      std::pair<const void*, std::size_t> (nullptr, 0) })
    {
        const juce::Typeface::Ptr face = Fonts::createTypefaceOrDefault (data, size);
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->getName().isNotEmpty());
        // A name alone would not show that the fallback works, so the letter A must also produce
        // an outline.
        EXPECT_FALSE (outlineOf (face, 'A').isEmpty());
    }
}

// The derived face names no reserved name anywhere (the name table holds UTF-16 and Mac Roman records), and the
// derivation gives the same bytes on every run: a run here against the build's.
TEST_F (RigloftLookAndFeelFonts, TheLcdFaceIsRenamedAndItsDerivationReproducible)
{
    const std::string face = compiledInLcdFace();
    EXPECT_EQ (face.find ("DSEG"), std::string::npos);
    // UTF-16 names in the font store a zero byte before each of these letters. The length 8 is
    // needed: without it the string would end at its first byte and be empty, and find() would
    // then report a match at position 0.
    EXPECT_EQ (face.find (std::string ("\0D\0S\0E\0G", 8)), std::string::npos);

    tessivar::test::TemporaryFolder folder;
    const std::string output = folder.file ("lcd.ttf");
    // The -B option keeps Python from writing bytecode files beside the script in the source tree.
    // The script, input and output paths follow as its arguments, with the source and output paths
    // quoted in case they contain spaces.
    const std::string command = std::string (TESSIVAR_PYTHON) +
                                " -B \"" TESSIVAR_SOURCE_DIR
                                "/Source/graphics/look_and_feel/fonts/derive_lcd_face.py\" "
                                "/usr/share/fonts/truetype/dseg/DSEG14Classic-Regular.ttf \"" +
                                output + "\"";
    // Stops here when the script fails, so the comparison below is not made against a file that
    // was not written.
    ASSERT_EQ (std::system (command.c_str()), 0) << command;
    std::ifstream in (output, std::ios::binary);
    // Stream-buffer iterators copy every byte; ordinary stream iterators would skip bytes that
    // look like white space.
    const std::string again ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    EXPECT_EQ (again.size(), face.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary fonts, as
    // EXPECT_EQ would.
    EXPECT_TRUE (again == face);
}

//======================================================================================================================
using RigloftLookAndFeelColours = GuiTest;

TEST_F (RigloftLookAndFeelColours, ThemeColoursAreFixedConstants)
{
    struct Case
    {
        // The getters return references, which lets the test check the address as well as the
        // value.
        const juce::Colour& (*getter)();
        juce::uint8 r, g, b;
    };
    const Case cases[] = {
        { &RigloftLookAndFeel::getThemePrimaryColour, 43, 48, 44 },
        { &RigloftLookAndFeel::getThemeSecondaryColour, 39, 39, 39 },
        { &RigloftLookAndFeel::getThemeBackgroundColour, 23, 24, 25 },
        { &RigloftLookAndFeel::getThemeBackgroundColourBrighter, 23, 24, 25 },
        { &RigloftLookAndFeel::getThemeTextColour, 255, 255, 255 },
        { &RigloftLookAndFeel::getThemeAltColour, 30, 30, 30 },
        { &RigloftLookAndFeel::getMeterColour, 255, 255, 255 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (c.getter(), juce::Colour (c.r, c.g, c.b));
        // Two calls must refer to the same object, so a caller may hold on to the reference.
        EXPECT_EQ (&c.getter(), &c.getter());
    }
}

TEST_F (RigloftLookAndFeelColours, TheTableAnswersItsFortySixEntries)
{
    const juce::Colour primary (43, 48, 44), secondary (39, 39, 39), background (23, 24, 25), white (255, 255, 255);
    // JUCE moves each channel towards 255 by dividing its distance by 1 + amount and dropping the
    // fraction. For red 23 and 0.04: 255 - 232 / 1.04 = 31.9, which gives 31.
    const juce::Colour brighter004 (31, 32, 33), brighter008 (40, 41, 42), brighter02 (61, 62, 63);
    // Half of 255 is 127.5, which rounds to 128, or 0x80, in the alpha byte.
    const juce::Colour halfWhite = juce::Colour (0x80ffffff);
    // The check values are JUCE's own arithmetic on the background and text colours.
    EXPECT_EQ (background.brighter (0.04f), brighter004);
    EXPECT_EQ (background.brighter (0.08f), brighter008);
    EXPECT_EQ (background.brighter (0.2f), brighter02);
    EXPECT_EQ (white.withAlpha (0.5f), halfWhite);

    const std::pair<int, juce::Colour> table[] = {
        { juce::ResizableWindow::backgroundColourId, background },
        { juce::AlertWindow::textColourId, white },
        { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
        { juce::Label::textColourId, white },
        { juce::Label::outlineWhenEditingColourId, secondary },
        { juce::ListBox::backgroundColourId, brighter008 },
        { juce::ListBox::textColourId, white },
        { juce::ListBox::outlineColourId, white },
        { juce::ComboBox::outlineColourId, secondary },
        { juce::ComboBox::backgroundColourId, brighter004 },
        { juce::ComboBox::buttonColourId, brighter008 },
        { juce::ComboBox::textColourId, white },
        { juce::ComboBox::arrowColourId, halfWhite },
        { juce::PopupMenu::backgroundColourId, brighter004 },
        { juce::PopupMenu::highlightedBackgroundColourId, brighter008 },
        { juce::PopupMenu::textColourId, white },
        { juce::PopupMenu::headerTextColourId, white },
        { juce::PopupMenu::highlightedTextColourId, white },
        { juce::TextButton::buttonColourId, brighter004 },
        { juce::TextButton::buttonOnColourId, primary },
        { juce::TextButton::textColourOnId, white },
        { juce::TextButton::textColourOffId, white },
        { juce::ToggleButton::textColourId, white },
        { juce::ToggleButton::tickColourId, white },
        { juce::ToggleButton::tickDisabledColourId, halfWhite },
        { juce::Slider::backgroundColourId, secondary },
        { juce::Slider::trackColourId, secondary },
        { juce::Slider::thumbColourId, primary },
        { juce::Slider::textBoxOutlineColourId, secondary },
        { juce::Slider::textBoxBackgroundColourId, background },
        { juce::Slider::textBoxHighlightColourId, primary },
        { juce::Slider::textBoxTextColourId, white },
        { juce::TooltipWindow::backgroundColourId, brighter02 },
        { juce::TooltipWindow::textColourId, white },
        { juce::TooltipWindow::outlineColourId, white },
        { juce::AlertWindow::backgroundColourId, background },
        { juce::TextEditor::backgroundColourId, brighter004 },
        { juce::TextEditor::highlightColourId, primary },
        { juce::TextEditor::focusedOutlineColourId, primary },
        { juce::TextEditor::textColourId, white },
        { juce::TextEditor::outlineColourId, secondary },
        { juce::TextEditor::highlightedTextColourId, white },
        { juce::ScrollBar::thumbColourId, secondary },
        { juce::CaretComponent::caretColourId, white },
        { juce::ProgressBar::backgroundColourId, primary },
        { juce::ProgressBar::foregroundColourId, secondary },
    };
    // Keeps the list complete: a row that is dropped or added by mistake fails here before any
    // colour is compared.
    ASSERT_EQ (std::size (table), 46u);
    for (const auto& [id, colour] : table)
        EXPECT_EQ (lookAndFeel().findColour (id), colour) << "colour id 0x" << std::hex << id;
}

TEST_F (RigloftLookAndFeelColours, OtherEntriesKeepTheDarkSchemeAndTheSchemeAloneHasABlackWidgetBackground)
{
    // An untouched LookAndFeel_V4 supplies the expected values, so the test holds no copies of
    // JUCE's own defaults.
    const juce::LookAndFeel_V4 fresh;
    // The last four come from the scheme's widget background in JUCE: a table rebuilt after the scheme changed would
    // turn them black.
    for (const int id :
         { (int)juce::ComboBox::focusedOutlineColourId, (int)juce::ScrollBar::trackColourId,
           (int)juce::ScrollBar::backgroundColourId, (int)juce::TextEditor::shadowColourId,
           (int)juce::Label::outlineColourId, (int)juce::AlertWindow::outlineColourId,
           (int)juce::TableHeaderComponent::textColourId, (int)juce::TableHeaderComponent::highlightColourId,
           (int)juce::DocumentWindow::textColourId, (int)juce::TreeView::backgroundColourId,
           (int)juce::PropertyComponent::backgroundColourId, (int)juce::Slider::rotarySliderOutlineColourId,
           (int)juce::Toolbar::backgroundColourId, (int)juce::BubbleComponent::backgroundColourId })
        EXPECT_EQ (lookAndFeel().findColour (id), fresh.findColour (id)) << "colour id 0x" << std::hex << id;

    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    // The scheme itself does answer black here, while the colour ids above still answer as in the
    // fresh object. Both must hold together.
    EXPECT_EQ (lookAndFeel().getCurrentColourScheme().getUIColour (Scheme::widgetBackground), juce::Colours::black);
    juce::LookAndFeel_V4 dark;
    // The window background serves as a sample of the rest of the scheme, which must still match
    // the dark one.
    EXPECT_EQ (lookAndFeel().getCurrentColourScheme().getUIColour (Scheme::windowBackground),
               dark.getCurrentColourScheme().getUIColour (Scheme::windowBackground));
}

TEST_F (RigloftLookAndFeelColours, OneInstanceWhoseDefaultSansSerifFaceIsInterRegular)
{
    EXPECT_EQ (&lookAndFeel(), &Vantor::Singleton<RigloftLookAndFeel>::getInstance());
    // A font made from a height alone carries JUCE's default sans-serif name, which the
    // look-and-feel must resolve to the very object the default getter keeps.
    const juce::Font sansSerif (14.0f);
    EXPECT_EQ (lookAndFeel().getTypefaceForFont (sansSerif).get(), Fonts::getDefaultFont().get());
}

TEST_F (RigloftLookAndFeelColours, SliderThumbRadiusIsEightyFivePercentOfTheCrossSizeAtMostTwelve)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        int width, height, radius;
    };
    // The cross size is the height of a horizontal slider and the width of a vertical one. Height
    // 10 gives 8.5 and so 8; 20 gives 17, held to 12; width 13 gives 11.05 and so 11. The vertical
    // 100 x 13 row gives 12 and not 11, which shows that the width is what counts there. An empty
    // slider has radius 0.
    const Case cases[] = {
        { juce::Slider::LinearHorizontal, 100, 10, 8 }, { juce::Slider::LinearHorizontal, 100, 20, 12 },
        { juce::Slider::LinearVertical, 13, 100, 11 },  { juce::Slider::LinearVertical, 100, 13, 12 },
        { juce::Slider::LinearHorizontal, 0, 0, 0 },    { juce::Slider::LinearVertical, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setSize (c.width, c.height);
        EXPECT_EQ (lookAndFeel().getSliderThumbRadius (slider), c.radius) << c.width << " x " << c.height;
    }
}

} // namespace RigloftLookAndFeelTestFile
