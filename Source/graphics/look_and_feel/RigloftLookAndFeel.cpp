/*
 * Draws the plugin's dark look for JUCE widgets and supplies the embedded fonts and theme colours
 * they share. The constructor installs the default typeface and fills the colour table. The draw
 * methods then look colours up, on the component when one is passed and otherwise in this object's
 * table, so a component can still override its own. Boxed widgets share one pair of helpers for
 * the outline box and corner radius, which keeps their edges aligned. Window buttons are separate
 * components: the look and feel builds their shapes once, and each button scales them to its size
 * when it paints.
 */
#include "graphics/look_and_feel/RigloftLookAndFeel.h"

#include "BinaryResourcesFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace
{

/** The box the outlines are drawn on: the local bounds moved by half a pixel, one pixel smaller, never negative. */
juce::Rectangle<float> insetBox (int width, int height)
{
    // A one pixel stroke is centred on its path, so the half pixel shift makes it cover whole
    // pixels. A 100 x 30 component gives (0.5, 0.5, 99, 29), and its outline fills the outermost
    // pixel row and column exactly. Without the clamp an empty component would give a width of -1.
    return { 0.5f, 0.5f, std::max (0.0f, (float)width - 1.0f), std::max (0.0f, (float)height - 1.0f) };
}

/** The ordinary corner radius of a box of this size. */
float cornerRadius (int width, int height)
{
    // The halves are integer divisions: 100 x 31 gives min (50, 15) = 15 and a radius of 6.
    return 0.4f * (float)std::min (width / 2, height / 2);
}

/** The radius that rounds the shorter sides fully. */
float fullyRoundedRadius (int width, int height)
{
    // For 100 x 31 this is 15, exactly half of the 30 pixel height that insetBox leaves, so the
    // ends become semicircles.
    return (float)std::min (width / 2, height / 2);
}

/** True when FreeType reads a face with glyphs from the data. JUCE 7.0.5 dereferences a null face when it is handed
    data FreeType refuses, so the data is tried here first. */
bool freeTypeReadsFace (const void* data, std::size_t size)
{
    FT_Library library = nullptr;
    // A failed start counts as unreadable data, which sends createTypefaceOrDefault to its
    // fallback instead of raising an error.
    if (FT_Init_FreeType (&library) != 0)
        return false;
    FT_Face face = nullptr;
    // The order of the tests matters: num_glyphs may be read only once the call has succeeded and
    // the face is set. Index 0 asks for the first face in the data. FreeType reads from the
    // caller's memory without copying it, so the data has to stay valid until the face is released
    // below.
    const bool readable =
        FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), static_cast<FT_Long> (size), 0, &face) == 0 &&
        face != nullptr && face->num_glyphs > 0;
    if (face != nullptr)
        FT_Done_Face (face);
    // Reached on success and failure alike, and after the face is released, because the face
    // belongs to the library.
    FT_Done_FreeType (library);
    return readable;
}

// Every font made from an embedded typeface passes through here, so the height is always given and
// JUCE's default height is never used.
juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

} // namespace

//======================================================================================================================
juce::Typeface::Ptr RigloftLookAndFeel::Fonts::createTypefaceOrDefault (const void* data, std::size_t size)
{
    juce::Typeface::Ptr typeface;
    // The cheap checks run first, and the data goes to JUCE only after the FreeType trial has
    // passed. If any test fails, the pointer stays null and the fallback below takes over.
    if (data != nullptr && size > 0 && freeTypeReadsFace (data, size))
        typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    // Catches both skipped or failed creation and a typeface that loads without a name. The
    // fallback is JUCE's default sans serif, so damaged font data changes the look but does not
    // stop the interface.
    if (typeface == nullptr || typeface->getName().isEmpty())
        typeface = juce::Font::getDefaultTypefaceForFont (
            juce::Font (juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultStyle(), 12.0f));
    return typeface;
}

// The local static runs the font check and the load once, on the first call, and C++ makes that
// initialisation thread-safe. Later calls return another reference to the same typeface. The other
// font getters work the same way.
juce::Typeface::Ptr RigloftLookAndFeel::Fonts::getDefaultFont()
{
    static const juce::Typeface::Ptr typeface =
        createTypefaceOrDefault (BinaryResourcesFonts::InterRegular_ttf, BinaryResourcesFonts::InterRegular_ttfSize);
    return typeface;
}

// A real bold face, used for alert titles and for buttons whose style property is bold.
juce::Typeface::Ptr RigloftLookAndFeel::Fonts::getDefaultFontBold()
{
    static const juce::Typeface::Ptr typeface =
        createTypefaceOrDefault (BinaryResourcesFonts::InterBold_ttf, BinaryResourcesFonts::InterBold_ttfSize);
    return typeface;
}

juce::Typeface::Ptr RigloftLookAndFeel::Fonts::getDefaultFontItalic()
{
    static const juce::Typeface::Ptr typeface =
        createTypefaceOrDefault (BinaryResourcesFonts::InterItalic_ttf, BinaryResourcesFonts::InterItalic_ttfSize);
    return typeface;
}

juce::Typeface::Ptr RigloftLookAndFeel::Fonts::getLCDFont()
{
    static const juce::Typeface::Ptr typeface =
        createTypefaceOrDefault (BinaryResourcesFonts::alarm_clock_ttf, BinaryResourcesFonts::alarm_clock_ttfSize);
    return typeface;
}

//======================================================================================================================
const juce::Colour& RigloftLookAndFeel::getThemePrimaryColour()
{
    // Being static, the colour outlives the call, so callers may keep the returned reference, as
    // the constructor does. The other theme getters rely on the same rule.
    static const juce::Colour colour = juce::Colour::fromRGB (43, 48, 44);
    return colour;
}

const juce::Colour& RigloftLookAndFeel::getThemeSecondaryColour()
{
    static const juce::Colour colour = juce::Colour::fromRGB (39, 39, 39);
    return colour;
}

const juce::Colour& RigloftLookAndFeel::getThemeBackgroundColour()
{
    static const juce::Colour colour = juce::Colour::fromRGB (23, 24, 25);
    return colour;
}

const juce::Colour& RigloftLookAndFeel::getThemeBackgroundColourBrighter()
{
    static const juce::Colour colour = juce::Colour::fromRGB (23, 24, 25);
    return colour;
}

const juce::Colour& RigloftLookAndFeel::getThemeTextColour()
{
    static const juce::Colour colour = juce::Colour::fromRGB (255, 255, 255);
    return colour;
}

const juce::Colour& RigloftLookAndFeel::getThemeAltColour()
{
    static const juce::Colour colour = juce::Colour::fromRGB (30, 30, 30);
    return colour;
}

const juce::Colour& RigloftLookAndFeel::getMeterColour()
{
    static const juce::Colour colour = juce::Colour::fromRGB (255, 255, 255);
    return colour;
}

//======================================================================================================================
RigloftLookAndFeel::RigloftLookAndFeel()
{
    // The base has filled the colour table from JUCE's dark scheme. The scheme's widget background turns black for
    // the code that reads the scheme itself (the window buttons); the table is not rebuilt from it.
    setDefaultSansSerifTypeface (Fonts::getDefaultFont());
    // This edits the scheme in place through a reference. A later setColourScheme call would
    // replace this entry and refill the colour table, undoing the assignments below.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, juce::Colours::black);

    const juce::Colour& primary = getThemePrimaryColour();
    const juce::Colour& secondary = getThemeSecondaryColour();
    const juce::Colour& background = getThemeBackgroundColour();
    const juce::Colour& text = getThemeTextColour();
    // The three lighter backgrounds form steps of growing contrast. The red value 23 becomes 31,
    // 40 and 61 for 0.04, 0.08 and 0.2, because brighter() divides the distance to 255 by 1 +
    // amount: 255 - 232 / 1.2 is about 61.
    const juce::Colour background004 = background.brighter (0.04f);
    const juce::Colour background008 = background.brighter (0.08f);
    const juce::Colour background02 = background.brighter (0.2f);
    // Half transparent rather than grey, so the combo box arrow and the disabled tick take on
    // whatever lies behind them.
    const juce::Colour halfText = text.withAlpha (0.5f);

    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::AlertWindow::textColourId, text);
    // drawLabel fills the background of each label it draws, so a transparent default is what lets
    // the parent show through.
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, text);
    setColour (juce::Label::outlineWhenEditingColourId, secondary);
    setColour (juce::ListBox::backgroundColourId, background008);
    setColour (juce::ListBox::textColourId, text);
    setColour (juce::ListBox::outlineColourId, text);
    setColour (juce::ComboBox::outlineColourId, secondary);
    setColour (juce::ComboBox::backgroundColourId, background004);
    setColour (juce::ComboBox::buttonColourId, background008);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::arrowColourId, halfText);
    setColour (juce::PopupMenu::backgroundColourId, background004);
    // Reads the table entry set a few lines above, so this line must stay after the ComboBox
    // button colour. Placed earlier, it would pick up the value from the base scheme.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, findColour (juce::ComboBox::buttonColourId));
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, text);
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::TextButton::buttonColourId, background004);
    // The primary colour is opaque, so the overlay hides the lighter background completely and the
    // toggled button shows the plain primary colour. The background would only count if the
    // primary colour became translucent.
    setColour (juce::TextButton::buttonOnColourId, background004.overlaidWith (primary));
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, text);
    setColour (juce::ToggleButton::tickDisabledColourId, halfText);
    setColour (juce::Slider::backgroundColourId, secondary);
    setColour (juce::Slider::trackColourId, secondary);
    setColour (juce::Slider::thumbColourId, primary);
    setColour (juce::Slider::textBoxOutlineColourId, secondary);
    setColour (juce::Slider::textBoxBackgroundColourId, background);
    setColour (juce::Slider::textBoxHighlightColourId, primary);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::TooltipWindow::backgroundColourId, background02);
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::TooltipWindow::outlineColourId, text);
    setColour (juce::AlertWindow::backgroundColourId, background);
    setColour (juce::TextEditor::backgroundColourId, background004);
    setColour (juce::TextEditor::highlightColourId, primary);
    setColour (juce::TextEditor::focusedOutlineColourId, primary);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, secondary);
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::ScrollBar::thumbColourId, secondary);
    setColour (juce::CaretComponent::caretColourId, text);
    setColour (juce::ProgressBar::backgroundColourId, primary);
    setColour (juce::ProgressBar::foregroundColourId, secondary);
}

RigloftLookAndFeel::~RigloftLookAndFeel() = default;

// Measures across the slider's direction of travel and truncates: a 10 pixel high horizontal
// slider gives 8, while a 20 pixel one gives 17 and is capped at 12. drawLinearSlider uses the
// result as the thumb's full width, not as half of it.
int RigloftLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const int size = slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
    return std::min (12, static_cast<int> ((float)size * 0.85f));
}

//======================================================================================================================
void RigloftLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const int width = button.getWidth();
    const int height = button.getHeight();
    // Only the presence of the property counts. A button that stores false under this name still
    // gets fully rounded ends, so the property has to be removed to switch them off.
    const float radius = button.getProperties().contains ("l&f_fully_rounded") ? fullyRoundedRadius (width, height)
                                                                               : cornerRadius (width, height);
    // The colour passed in by JUCE is ignored, and the toggle state picks the base colour here
    // instead.
    const juce::Colour base = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                         : juce::TextButton::buttonColourId);
    juce::Colour fill = base;
    // Pressed wins over highlighted, since both are usually true while the mouse is down. The
    // pressed fill comes from the theme and not from the base, so it looks the same whether or not
    // the button is toggled on.
    if (shouldDrawButtonAsDown)
        fill = getThemePrimaryColour().brighter (0.4f);
    else if (shouldDrawButtonAsHighlighted)
        fill = base.brighter (0.2f);

    const juce::Rectangle<float> box = insetBox (width, height);
    const bool connectedLeft = button.isConnectedOnLeft();
    const bool connectedRight = button.isConnectedOnRight();
    g.setColour (fill);
    if (connectedLeft || connectedRight)
    {
        juce::Path path;
        // The four flags are top left, top right, bottom left and bottom right. A button joined
        // only on its right keeps its left corners round and gets square right ones, so neighbours
        // in a group meet without notches.
        path.addRoundedRectangle (box.getX(), box.getY(), box.getWidth(), box.getHeight(), radius, radius,
                                  !connectedLeft, !connectedRight, !connectedLeft, !connectedRight);
        g.fillPath (path);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (box, radius);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (box, radius, 1.0f);
    }
}

void RigloftLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The property holds juce::Font style flags as an integer, and a button without it gets 0,
    // which is plain.
    const int style = static_cast<int> (button.getProperties().getWithDefault ("l&f_font_style", 0));
    const int width = button.getWidth();
    const int height = button.getHeight();

    // Only the exact value bold picks the bold face, so bold combined with italic starts from the
    // regular one. The height is 60 percent of the button up to 16: a 20 pixel button gets 12, and
    // a 30 pixel one would get 18 and is capped.
    juce::Font font = fontOf (style == juce::Font::bold ? Fonts::getDefaultFontBold() : Fonts::getDefaultFont(),
                              std::min (16.0f, 0.6f * (float)height));
    // Flags other than bold, such as italic or underline, reach the font only through this call.
    font.setStyleFlags (style);
    g.setFont (font);
    g.setColour (
        button
            .findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The upper and lower margins are at most 4 pixels: a 10 pixel high button gets 3, a 30 pixel
    // one gets 4.
    const int verticalIndent = std::min (4, juce::roundToInt (0.3f * (float)height));
    // The smaller of a quarter of the short side and 0.6 of the font height. For 100 x 30 with a
    // 16 high font that is min (7, 10) = 7, which leaves 86 pixels for the text.
    const int sideIndent = std::min (std::min (width, height) / 4, juce::roundToInt (0.6f * font.getHeight()));
    const int textWidth = width - 2 * sideIndent;
    if (textWidth <= 0)
        return;
    // The text may wrap to two lines and is squeezed if it still does not fit. The height is
    // clamped because the two margins can take up all of a very low button.
    g.drawFittedText (button.getButtonText(), sideIndent, verticalIndent, textWidth,
                      std::max (0, height - 2 * verticalIndent), juce::Justification::centred, 2);
}

//======================================================================================================================
juce::AlertWindow* RigloftLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3,
                                                          juce::MessageBoxIconType iconType, int numButtons,
                                                          juce::Component* associatedComponent)
{
    juce::AlertWindow* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3,
                                                                         iconType, numButtons, associatedComponent);
    // Makes the window use this object even when it is not the default look and feel, so the alert
    // drawing below applies to it. The window does not own the look and feel, which therefore has
    // to outlive it.
    window->setLookAndFeel (this);
    return window;
}

void RigloftLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    constexpr float corner = 8.0f;
    // The two pixel stroke is centred on the component's edge, so only its inner pixel is visible.
    // The fill below starts one pixel further in and leaves that ring uncovered.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner, 2.0f);

    const juce::Rectangle<int> bounds = alert.getLocalBounds().reduced (1);
    // The icon starts above and to the left of the box, and this clip keeps it from painting over
    // the outline.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), corner);

    // The icon grows with the window up to 130 pixels: a height of 100 gives 120.
    int iconSize = std::min (130, bounds.getHeight() + 20);
    // With extra components or more than two buttons, the text area limits the icon as well. A
    // text area 40 pixels high allows no more than 90, which keeps the icon away from the controls
    // further down.
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = std::min (iconSize, textArea.getHeight() + 50);
    // The negative divisor shifts the icon out by a tenth of its size: 120 gives an origin of
    // (-12, -12), so its upper left edge is cut off by the clip.
    const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);

    int iconSpace = 0;
    const juce::MessageBoxIconType type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char glyph = '?';
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            glyph = '!';
            // The apex is at the top centre and the base runs along the bottom of the icon's
            // square.
            icon.addTriangle ((float)iconRect.getX() + 0.5f * (float)iconRect.getWidth(), (float)iconRect.getY(),
                              (float)iconRect.getRight(), (float)iconRect.getBottom(), (float)iconRect.getX(),
                              (float)iconRect.getBottom());
            // The corners are rounded before the glyph joins the path, so the exclamation mark
            // keeps its own outline.
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            glyph = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect.toFloat());
        }

        juce::GlyphArrangement arrangement;
        arrangement.addFittedText (juce::Font (0.9f * (float)iconRect.getHeight(), juce::Font::bold),
                                   juce::String::charToString ((juce::juce_wchar) (juce::uint8)glyph),
                                   (float)iconRect.getX(), (float)iconRect.getY(), (float)iconRect.getWidth(),
                                   (float)iconRect.getHeight(), juce::Justification::centred, false);
        // The glyph's outline is added to the same path as the triangle or ellipse instead of
        // being drawn separately.
        arrangement.createPath (icon);
        // With the even-odd rule the glyph lies inside two outlines and becomes a hole, so the box
        // background shows through as the letter. Under the non-zero rule it could be filled in
        // along with the shape.
        icon.setUsingNonZeroWinding (false);
        // Only slightly lighter than the theme background, red 53 against 23, so the text drawn
        // over the icon stays readable.
        g.setColour (getThemeBackgroundColour().brighter (0.15f));
        g.fillPath (icon);
        // A fixed offset that does not follow the icon's size. Without an icon it stays 0 and the
        // text starts at the left edge.
        iconSpace = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The button row and another 20 pixels are taken off the height, and the clamp covers windows
    // lower than that.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpace, 30, bounds.getWidth(),
                                           std::max (0, bounds.getHeight() - getAlertWindowButtonHeight() - 20));
    textLayout.draw (g, textBounds.toFloat());
}

juce::Font RigloftLookAndFeel::getAlertWindowTitleFont()
{
    return fontOf (Fonts::getDefaultFontBold(), 18.0f);
}

juce::Font RigloftLookAndFeel::getAlertWindowMessageFont()
{
    return fontOf (Fonts::getDefaultFont(), 16.0f);
}

juce::Font RigloftLookAndFeel::getAlertWindowFont()
{
    return fontOf (Fonts::getDefaultFont(), 14.0f);
}

//======================================================================================================================
void RigloftLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // Editors placed directly in an alert window get no outline, and neither do disabled ones. An
    // editor nested deeper inside the alert is not caught by this test, because only the immediate
    // parent is checked.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || !editor.isEnabled())
        return;
    // Passing true also counts focus held by a child of the editor. A read-only editor keeps the
    // ordinary outline even when focused, as it accepts no typing.
    const bool focused = editor.hasKeyboardFocus (true) && !editor.isReadOnly();
    g.setColour (
        editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (insetBox (editor.getWidth(), editor.getHeight()),
                            cornerRadius (editor.getWidth(), editor.getHeight()), 1.0f);
}

//======================================================================================================================
void RigloftLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // No component is passed in, so the colour comes from this object's own table. The same goes
    // for the menu items and section headers.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void RigloftLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // The line is inset 5 pixels on each side and placed half way down: an area 9 pixels high
        // gives round (4.5 - 0.5) = 4 rows above, one row of line and 4 below.
        juce::Rectangle<int> r = area.reduced (5, 0);
        r.removeFromTop (std::min (r.getHeight(), juce::roundToInt (0.5f * (float)r.getHeight() - 0.5f)));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own colour replaces the default text colour, but a highlighted active item uses
    // the highlight text colour instead.
    const juce::Colour colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    juce::Rectangle<int> r = area.reduced (1);
    // An inactive item is not highlighted under the mouse and is drawn at half opacity instead.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin shrinks for narrow menus: an item 60 pixels wide gets 3 pixels instead of 5.
    r.reduce (std::min (5, area.getWidth() / 20), 0);

    juce::Font font = getPopupMenuFont();
    // Leaves some air around the text in low rows. An area 22 pixels high leaves 20 after the one
    // pixel border, so the limit is about 15.4 and the 16 high menu font is reduced. The icon
    // column below is sized from this limit too.
    const float maxFontHeight = (float)r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is taken off even when there is neither icon nor tick, so plain and ticked items
    // line up. In the 22 pixel example it is 15 pixels wide.
    const juce::Rectangle<float> iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        // Icons are shrunk to fit but not enlarged, so small ones stay sharp. An item with an icon
        // shows no tick, because the tick sits in the else branch.
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        // Only items with an icon get this extra gap, so their text starts further right than that
        // of the other items.
        r.removeFromLeft (juce::roundToInt (0.5f * maxFontHeight));
    }
    else if (isTicked)
    {
        const juce::Path tick = getTickShape (1.0f);
        // A fifth is trimmed from each side, so a 15 pixel column leaves 9 for the tick, which
        // keeps its proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // Measured from the unshrunk menu font, so the arrow keeps its size even in rows where the
        // text was reduced.
        const float arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // Taking the arrow's column off the row first keeps the text and the shortcut from running
        // underneath it.
        const float x = (float)r.removeFromRight ((int)arrowHeight).getX();
        const float centre = (float)r.getCentreY();
        juce::Path arrow;
        arrow.startNewSubPath (x, centre - 0.5f * arrowHeight);
        arrow.lineTo (x + 0.6f * arrowHeight, centre);
        arrow.lineTo (x, centre + 0.5f * arrowHeight);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the item's rectangle and is aligned to the opposite side. A 16 high
        // item font gives a shortcut 12 high, cut short with an ellipsis if it is too long.
        juce::Font shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void RigloftLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont().boldened().withHeight (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text sits at the bottom of the upper 80 percent, which leaves a gap before the first
    // item: 4 pixels for a header 20 high. The 16 pixels taken off the width are 12 on the left
    // and 4 on the right.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), std::max (0, area.getWidth() - 16),
                      static_cast<int> (0.8f * (float)area.getHeight()), juce::Justification::bottomLeft, 1);
}

// Items, section headers and the submenu arrow all start from this font, so a change of face or
// size here affects each of them, except that headers set their own height.
juce::Font RigloftLookAndFeel::getPopupMenuFont()
{
    return fontOf (Fonts::getDefaultFont(), 16.0f);
}

//======================================================================================================================
void RigloftLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                       juce::ComboBox& box)
{
    const float radius = cornerRadius (box.getWidth(), box.getHeight());
    const juce::Colour base = box.findColour (juce::ComboBox::backgroundColourId);
    juce::Colour fill = base;
    // An open or pressed box takes precedence over the hover colour. The hover test includes child
    // components, because the label covers much of the box and would otherwise end the hover.
    if (isButtonDown)
        fill = getThemePrimaryColour().brighter (0.4f);
    else if (box.isMouseOver (true))
        fill = base.brighter (0.2f);

    g.setColour (fill);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), radius);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (insetBox (width, height), radius, 1.0f);

    const float h = (float)height;
    // The arrow zone is a square at the right end with the box's height as its side. For 120 x 30
    // it starts at 90, and the chevron runs through (97.5, 12), (105, 18) and (112.5, 12).
    const float zone = (float)(width - height);
    juce::Path chevron;
    chevron.startNewSubPath (zone + 0.25f * h, 0.4f * h);
    chevron.lineTo (zone + (float)(height / 2), 0.6f * h);
    chevron.lineTo (zone + 0.75f * h, 0.4f * h);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

void RigloftLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Equal margins of 20 keep the centred text in the middle of the whole box rather than of the
    // part left of the arrow. The one pixel above and below leaves the outline free, and the
    // clamps handle boxes narrower than 40 or lower than 2.
    label.setBounds (20, 1, std::max (0, box.getWidth() - 40), std::max (0, box.getHeight() - 2));
    label.setFont (fontOf (Fonts::getDefaultFont(), 0.5f * (float)box.getHeight()));
    label.setJustificationType (juce::Justification::centred);
}

//======================================================================================================================
void RigloftLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int width = label.getWidth();
    const int height = label.getHeight();
    const float radius = cornerRadius (width, height);
    const juce::Rectangle<float> box = insetBox (width, height);

    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (box, radius);

    juce::Colour outline;
    // While the label is being edited its text is left out, because the editor on top shows it and
    // the two would overlap.
    if (!label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const juce::Font font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        const juce::Rectangle<int> textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Allows as many lines as fit completely but at least one: an area 40 high with a font 15
        // high gives 2. Text that is still too long is squeezed down to the label's minimum
        // horizontal scale.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          std::max (1, static_cast<int> ((float)textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        outline = label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha);
    }
    else
    {
        outline = label.findColour (juce::Label::outlineWhenEditingColourId);
    }

    g.setColour (outline);
    g.drawRoundedRectangle (box, radius, 1.0f);
}

//======================================================================================================================
void RigloftLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // Bars and sliders with two or three values are left to the base class. The code below
    // therefore handles a single value and needs neither minSliderPos nor maxSliderPos.
    if (slider.isBar() || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical ||
        style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
        return;
    }

    const bool horizontal = slider.isHorizontal();
    // A quarter of the size across the track, up to 6 pixels: 20 gives 5, and 40 would give 10 and
    // is capped.
    const float trackWidth = std::min (6.0f, 0.25f * (float)(horizontal ? height : width));
    // The track starts at the low end of the range, which is the left for horizontal sliders and
    // the bottom for vertical ones, since y grows downwards. The value track starts from the same
    // point.
    const juce::Point<float> start = horizontal
                                         ? juce::Point<float> ((float)x, (float)y + 0.5f * (float)height)
                                         : juce::Point<float> ((float)x + 0.5f * (float)width, (float)(y + height));
    const juce::Point<float> end =
        horizontal ? juce::Point<float> ((float)(x + width), start.y) : juce::Point<float> (start.x, (float)y);
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (start);
    backgroundTrack.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (backgroundTrack, stroke);

    // sliderPos is already a pixel coordinate along the slider's axis, not a value or a
    // proportion, so it is used without scaling.
    const juce::Point<float> value = horizontal ? juce::Point<float> (sliderPos, (float)y + 0.5f * (float)height)
                                                : juce::Point<float> ((float)x + 0.5f * (float)width, sliderPos);
    const float thumbSize = (float)getSliderThumbRadius (slider);

    juce::Path valueTrack;
    // Drawn over the background track from the low end up to the thumb. The constructor gives both
    // tracks the same colour, so the filled part stands out only where a slider sets its own.
    valueTrack.startNewSubPath (start);
    valueTrack.lineTo (value);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, stroke);

    // The thumb is drawn last, to cover the rounded end of the value track.
    const juce::Rectangle<float> thumb = juce::Rectangle<float> (thumbSize, thumbSize).withCentre (value);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (thumb);
    g.setColour (getThemeTextColour());
    g.drawEllipse (thumb, 0.1f * thumbSize);
}

//======================================================================================================================
void RigloftLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    constexpr float corner = 4.0f;
    g.setColour (getThemeSecondaryColour());
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), corner);
    g.setColour (getThemePrimaryColour());
    g.drawRoundedRectangle (insetBox (width, height), corner, 1.0f);

    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    // Font and maximum width are the ones JUCE's stock tooltip layout measures with. If only this
    // side changes, the text no longer fits the window that JUCE sized for it.
    string.append (text, juce::Font (13.0f, juce::Font::bold), findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, 400.0f);
    layout.draw (g, juce::Rectangle<int> (0, 0, width, height).toFloat());
}

//======================================================================================================================
juce::Button* RigloftLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The shapes are drawn in a square of side 1, so this is a fraction of the symbol's size.
    // paintButton scales them to fit, so only their proportions matter and not their units.
    constexpr float thickness = 0.15f;
    juce::Path shape;
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        // The caller takes ownership of the returned button. Minimise and close have no second
        // state, so they pass the same shape twice.
        return new RigloftLookAndFeelDocumentWindowButton ("minimise", juce::Colours::white, getThemePrimaryColour(),
                                                           shape, shape);
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        // The toggled symbol for a full screen window: two overlapping squares, the rear one left
        // open where the front one covers it. It uses units of 100 instead of 1, which is fine
        // because each shape is scaled separately.
        juce::Path fullScreen;
        fullScreen.startNewSubPath (45.0f, 100.0f);
        fullScreen.lineTo (0.0f, 100.0f);
        fullScreen.lineTo (0.0f, 0.0f);
        fullScreen.lineTo (100.0f, 0.0f);
        fullScreen.lineTo (100.0f, 45.0f);
        fullScreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // Turns the lines into a filled outline, since paintButton only fills paths. JUCE allows
        // the source and the destination to be the same path.
        juce::PathStrokeType (30.0f).createStrokedPath (fullScreen, fullScreen);
        return new RigloftLookAndFeelDocumentWindowButton ("maximise", juce::Colours::white, getThemePrimaryColour(),
                                                           shape, fullScreen);
    }
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new RigloftLookAndFeelDocumentWindowButton ("close", juce::Colours::white, getThemePrimaryColour(),
                                                           shape, shape);
    }
    // Any other value, including a combination of the button flags, yields no button.
    return nullptr;
}

//======================================================================================================================
void RigloftLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                const juce::String& columnName, int, int width, int height,
                                                bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const juce::Colour highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);
    // Pressed wins over hovered: the full highlight colour against 62.5 percent of its opacity. A
    // column in neither state gets no fill here.
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    juce::Rectangle<int> area (4, 0, std::max (0, width - 8), std::max (0, height));
    const int sorted = juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;
    if ((columnFlags & sorted) != 0)
    {
        juce::Path arrow;
        // The base lies on y = 0. A negative apex points up for a forward sort and a positive one
        // points down for a backward sort.
        arrow.addTriangle (0.0f, 0.0f, 0.5f,
                           (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f, 1.0f, 0.0f);
        // Taking the arrow's space off the right shortens the room for the name. A header of 100 x
        // 24 has 92 pixels between its margins, the arrow takes 12 and the name keeps 80. The
        // arrow itself is fitted into 8 x 20.
        const juce::Rectangle<float> target =
            area.removeFromRight (std::min (height / 2, area.getWidth())).reduced (2).toFloat();
        g.setColour (juce::Colour (0x99000000));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (target, true));
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (juce::Font (0.75f * (float)height, juce::Font::bold));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

//======================================================================================================================
RigloftLookAndFeelDocumentWindowButton::RigloftLookAndFeelDocumentWindowButton (const juce::String& name,
                                                                                juce::Colour shape,
                                                                                juce::Colour highlight,
                                                                                const juce::Path& normal,
                                                                                const juce::Path& toggled)
    : juce::Button (name), shapeColour (shape), highlightColour (highlight), normalShape (normal),
      toggledShape (toggled)
{
}

RigloftLookAndFeelDocumentWindowButton::~RigloftLookAndFeelDocumentWindowButton() = default;

void RigloftLookAndFeelDocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                          bool shouldDrawButtonAsDown)
{
    // Grey remains if the button is not inside a ResizableWindow or the window's look and feel
    // does not derive from LookAndFeel_V4. Under RigloftLookAndFeel the scheme entry is the black
    // set in its constructor.
    juce::Colour background = juce::Colours::grey;
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* lookAndFeel = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
            background = lookAndFeel->getCurrentColourScheme().getUIColour (
                juce::LookAndFeel_V4::ColourScheme::widgetBackground);
    g.fillAll (background);

    // The highlight is painted over the background. When the button is pressed or disabled it is
    // 60 percent opaque, so some of the background shows through and the colour changes visibly on
    // a click.
    if (shouldDrawButtonAsHighlighted)
        g.fillAll (shouldDrawButtonAsDown || !isEnabled() ? highlightColour.withAlpha (0.6f) : highlightColour);

    const juce::Path& shape = getToggleState() ? toggledShape : normalShape;
    const int side = getHeight();
    // The symbol sits in a centred square as high as the button, with 30 percent trimmed from each
    // side. A 46 x 30 button gives a square at x = 8, reduced by 9 on every side to 12 x 12.
    const juce::Rectangle<float> target =
        juce::Rectangle<int> ((getWidth() - side) / 2, 0, side, side).toFloat().reduced (0.3f * (float)side);
    g.setColour (shapeColour);
    // Passing true keeps the proportions, so the flat minimise line is scaled to the target's
    // width and not stretched into a block.
    g.fillPath (shape, shape.getTransformToScaleToFit (target, true));
}
