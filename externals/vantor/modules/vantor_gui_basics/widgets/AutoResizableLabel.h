#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label whose font height follows its height: relative height × the label's height, set at every
    setFont (font, relativeHeight) and at every resize. */
class AutoResizableLabel : public juce::Label
{
public:
    AutoResizableLabel (const juce::String& name, const juce::String& text);
    ~AutoResizableLabel() override;

    using juce::Label::setFont;

    /** Stores the relative height and sets the font's typeface and style at relative height × the label's height
        (the height the font carries is ignored). */
    void setFont (const juce::Font& font, float relativeHeight);

    /** The font height as a fraction of the label's height; 1 at construction. */
    float getRelativeFontHeight() const noexcept { return relativeFontHeight; }

    /** The current font at the relative height, then juce::Label::resized. */
    void resized() override;

private:
    float relativeFontHeight = 1.0f;
};
