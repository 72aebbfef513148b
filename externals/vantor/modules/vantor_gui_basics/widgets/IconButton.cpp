/*
 * Draws a single icon over a standard text button and adds the configuration menu to it. Each
 * mouse handler first tests the modifiers: a configuration click goes to the menu on release,
 * other events go on to juce::TextButton and click as usual.
 */
#include "vantor_gui_basics/widgets/IconButton.h"

#include "vantor_gui_basics/widgets/IconPainting.h"

IconButton::IconButton (const juce::Image& iconToUse, float iconScalingFactorToUse, const juce::String& name)
    : juce::TextButton (name), icon (iconToUse), iconScalingFactor (iconScalingFactorToUse)
{
    setSize (icon.getWidth(), icon.getHeight());
}

IconButton::~IconButton() = default;

void IconButton::mouseDown (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
    {
        // The keyboard focus that the press took has already put the button down: a configuration click presses
        // nothing.
        setState (isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        return;
    }
    juce::TextButton::mouseDown (e);
}

void IconButton::mouseDrag (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
        return;
    juce::TextButton::mouseDrag (e);
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    // Tested again at the release, because modifier keys may change while the mouse is held;
    // setState then clears a press that the base will not see end.
    if (shouldShowConfigurationPopup (e.mods))
    {
        setState (isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        showConfigurationPopup();
        return;
    }
    juce::TextButton::mouseUp (e);
}

void IconButton::paint (juce::Graphics& g)
{
    // The base paints first, as its background would otherwise cover the icon.
    juce::TextButton::paint (g);
    IconPainting::drawCentred (g, icon, getWidth(), getHeight(), iconScalingFactor);
}
