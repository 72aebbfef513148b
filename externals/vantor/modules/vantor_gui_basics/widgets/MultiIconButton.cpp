/*
 * Draws one icon of a list over a text button and splits mouse input between clicking and the
 * configuration menu. Each mouse handler asks shouldShowConfigurationPopup first and passes the
 * event to the base button only when the answer is no.
 */
#include "vantor_gui_basics/widgets/MultiIconButton.h"

#include "vantor_gui_basics/widgets/IconPainting.h"

MultiIconButton::MultiIconButton (float iconScalingFactorToUse, const juce::String& name)
    : juce::TextButton (name), iconScalingFactor (iconScalingFactorToUse)
{
}

MultiIconButton::~MultiIconButton() = default;

void MultiIconButton::addIcon (const juce::Image& icon)
{
    icons.add (icon);
    // Only the first icon sets the size; later ones are fitted into it when drawn.
    if (icons.size() == 1)
    {
        setSize (icon.getWidth(), icon.getHeight());
        activeIcon = 0;
    }
}

void MultiIconButton::setIconScalingFactor (float factor)
{
    // Zero is accepted; a NaN fails the comparison and is ignored too.
    if (factor >= 0.0f)
        iconScalingFactor = factor;
}

void MultiIconButton::setActiveIcon (int index)
{
    if (index >= 0 && index < icons.size())
        activeIcon = index;
}

void MultiIconButton::mouseDown (const juce::MouseEvent& e)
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

void MultiIconButton::mouseDrag (const juce::MouseEvent& e)
{
    // The base class would press the button again during a drag, so it must not see this event.
    if (shouldShowConfigurationPopup (e.mods))
        return;
    juce::TextButton::mouseDrag (e);
}

void MultiIconButton::mouseUp (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
    {
        setState (isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        showConfigurationPopup();
        return;
    }
    juce::TextButton::mouseUp (e);
}

void MultiIconButton::paint (juce::Graphics& g)
{
    juce::TextButton::paint (g);
    // activeIcon stays -1 until the first addIcon, which leaves just the plain button.
    if (activeIcon < 0 || activeIcon >= icons.size())
        return;
    IconPainting::drawCentred (g, icons.getReference (activeIcon), getWidth(), getHeight(), iconScalingFactor);
}
