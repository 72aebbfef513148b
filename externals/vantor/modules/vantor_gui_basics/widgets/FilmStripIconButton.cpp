/*
 * Shows one half of a two-icon strip over a standard text button, chosen by the toggle state that
 * the base button flips on a click. Configuration clicks are filtered out of the mouse handlers
 * before the base sees them, so they leave the toggle state and the icon unchanged.
 */
#include "vantor_gui_basics/widgets/FilmStripIconButton.h"

#include "vantor_gui_basics/widgets/IconPainting.h"

FilmStripIconButton::FilmStripIconButton (const juce::Image& iconStripToUse, float iconScalingFactorToUse,
                                          const juce::String& name)
    : juce::TextButton (name), iconStrip (iconStripToUse), iconScalingFactor (iconScalingFactorToUse)
{
    setClickingTogglesState (true);
    // A strip of 40 x 60 gives a button of 40 x 30.
    setSize (iconStrip.getWidth(), iconStrip.getHeight() / 2);
}

FilmStripIconButton::~FilmStripIconButton() = default;

void FilmStripIconButton::mouseDown (const juce::MouseEvent& e)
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

void FilmStripIconButton::mouseDrag (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
        return;
    juce::TextButton::mouseDrag (e);
}

void FilmStripIconButton::mouseUp (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
    {
        // When the modifiers match only at the release, the base has had the press but gets no
        // release, so the button is lifted here.
        setState (isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        showConfigurationPopup();
        return;
    }
    juce::TextButton::mouseUp (e);
}

void FilmStripIconButton::paint (juce::Graphics& g)
{
    juce::TextButton::paint (g);
    if (!iconStrip.isValid())
        return;
    // Integer halving: a height of 61 gives two icons of 30 rows and leaves the last row out, and
    // a height of 1 gives no icon.
    const int half = iconStrip.getHeight() / 2;
    if (half <= 0)
        return;
    const juce::Image icon = iconStrip.getClippedImage ({ 0, getToggleState() ? half : 0, iconStrip.getWidth(), half });
    IconPainting::drawCentred (g, icon, getWidth(), getHeight(), iconScalingFactor);
}
