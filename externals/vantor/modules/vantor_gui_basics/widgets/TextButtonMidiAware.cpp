/*
 * Routes each mouse event either to the configuration menu or to the normal button handling, never
 * to both. The modifiers are tested afresh in each handler.
 */
#include "vantor_gui_basics/widgets/TextButtonMidiAware.h"

TextButtonMidiAware::TextButtonMidiAware (const juce::String& name) : juce::TextButton (name) {}

TextButtonMidiAware::~TextButtonMidiAware() = default;

void TextButtonMidiAware::mouseDown (const juce::MouseEvent& event)
{
    if (shouldShowConfigurationPopup (event.mods))
        return;
    juce::Button::mouseDown (event);
}

void TextButtonMidiAware::mouseDrag (const juce::MouseEvent& event)
{
    if (shouldShowConfigurationPopup (event.mods))
        return;
    juce::Button::mouseDrag (event);
}

void TextButtonMidiAware::mouseUp (const juce::MouseEvent& event)
{
    if (shouldShowConfigurationPopup (event.mods))
    {
        // Opened on release, after the press and drag handlers have kept the same gesture from the
        // base button.
        showConfigurationPopup();
        return;
    }
    juce::Button::mouseUp (event);
}
