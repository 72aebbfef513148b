#pragma once

#include "vantor_core/memory/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

/** The application's look and feel: the theme colours, the compiled-in typefaces, the colour table the stock JUCE
    components read and the drawing of the standard controls (softly rounded boxes, a white-ringed slider thumb,
    pressed states in the primary colour, Inter at fixed sizes).

    One instance per process, created on first use through Vantor::Singleton; the processor's constructor installs it
    as JUCE's default look and feel and nothing uninstalls it. Built and used on the message thread; the static
    colour and typeface getters may be called from any thread. */
class RigloftLookAndFeel : public juce::LookAndFeel_V4, public Vantor::Singleton<RigloftLookAndFeel>
{
public:
    /** The compiled-in typefaces, each made once per process on its first use and shared by every caller. */
    class Fonts
    {
    public:
        /** Inter Regular: JUCE's default sans-serif face under this look and feel. */
        static juce::Typeface::Ptr getDefaultFont();
        /** Inter Bold. */
        static juce::Typeface::Ptr getDefaultFontBold();
        /** Inter Italic. */
        static juce::Typeface::Ptr getDefaultFontItalic();
        /** The LCD-style face of the numeric read-outs (the tuner's note names and figures). */
        static juce::Typeface::Ptr getLCDFont();

        /** Makes a typeface from font file data. Data that gives no usable face (data FreeType cannot read, no
            typeface, or one without a name) gives the platform's default sans-serif face instead, so that text never
            goes invisible. */
        static juce::Typeface::Ptr createTypefaceOrDefault (const void* data, std::size_t size);
    };

    ~RigloftLookAndFeel() override;

    /** The accent: slider thumbs, selections, focused outlines, buttons in the on state. RGB 43, 48, 44. */
    static const juce::Colour& getThemePrimaryColour();
    /** Outlines, slider tracks, scroll-bar thumbs. RGB 39, 39, 39. */
    static const juce::Colour& getThemeSecondaryColour();
    /** Window and alert background, the base of the brightened fills. RGB 23, 24, 25. */
    static const juce::Colour& getThemeBackgroundColour();
    /** The same value as the background colour (not a brightened copy). */
    static const juce::Colour& getThemeBackgroundColourBrighter();
    /** All text, ticks and the caret: white. */
    static const juce::Colour& getThemeTextColour();
    /** RGB 30, 30, 30, for the views (the model selector's hover fill). */
    static const juce::Colour& getThemeAltColour();
    /** The level meters' colour: white. */
    static const juce::Colour& getMeterColour();

    //==================================================================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    /** The thumb's size: 0.85 of the slider's height (horizontal) or width (vertical), truncated, at most 12. */
    int getSliderThumbRadius (juce::Slider&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Title-bar buttons for a window that draws its own title bar: types 1 (minimise), 2 (maximise) and 4 (close);
        null for any other type. */
    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    friend class Vantor::Singleton<RigloftLookAndFeel>;
    RigloftLookAndFeel();
};

/** A title-bar button of a document window that draws its own title bar: a white shape on the window's widget
    background (black under this look and feel), highlighted in the primary colour. */
class RigloftLookAndFeelDocumentWindowButton : public juce::Button
{
public:
    RigloftLookAndFeelDocumentWindowButton (const juce::String& name, juce::Colour shapeColour,
                                            juce::Colour highlightColour, const juce::Path& normalShape,
                                            const juce::Path& toggledShape);
    ~RigloftLookAndFeelDocumentWindowButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour shapeColour;
    juce::Colour highlightColour;
    juce::Path normalShape;
    juce::Path toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RigloftLookAndFeelDocumentWindowButton)
};
