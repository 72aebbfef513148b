/*
 * Keeps a label's font in proportion to its height: setFont stores the ratio and resized applies
 * it again, so 0.5 gives 10 at height 20 and 20 at height 40.
 */
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"

AutoResizableLabel::AutoResizableLabel (const juce::String& name, const juce::String& text) : juce::Label (name, text)
{
}

AutoResizableLabel::~AutoResizableLabel() = default;

void AutoResizableLabel::setFont (const juce::Font& font, float relativeHeight)
{
    relativeFontHeight = relativeHeight;
    juce::Label::setFont (font.withHeight (relativeHeight * static_cast<float> (getHeight())));
}

void AutoResizableLabel::resized()
{
    juce::Label::setFont (getFont().withHeight (static_cast<float> (getHeight()) * relativeFontHeight));
    juce::Label::resized();
}
