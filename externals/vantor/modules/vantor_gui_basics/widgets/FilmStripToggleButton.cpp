/*
 * Draws an on/off button from a strip of two stacked frames and limits its clicks to the visible
 * pixels of the current one. paintButton and hitTest both pick the frame through showsBottomFrame,
 * from the toggle state or, when isMomentary is set, the pressed state. The mouse handlers hold
 * configuration clicks back from the base button, so these do not toggle it.
 */
#include "vantor_gui_basics/widgets/FilmStripToggleButton.h"

FilmStripToggleButton::FilmStripToggleButton (const juce::Image& filmStripToUse, bool reversedToUse,
                                              const juce::String& name, bool rectangularHitTestToUse)
    : juce::ToggleButton (name), filmStrip (filmStripToUse),
      frameWidth (filmStripToUse.isValid() ? filmStripToUse.getWidth() : 0),
      frameHeight (filmStripToUse.isValid() ? filmStripToUse.getHeight() / 2 : 0), reversed (reversedToUse),
      rectangularHitTest (rectangularHitTestToUse)
{
    setSize (frameWidth, frameHeight);
}

FilmStripToggleButton::~FilmStripToggleButton() = default;

void FilmStripToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the base call, since the base would start a normal press that the release
    // could turn into a click.
    if (shouldShowConfigurationPopup (e.mods))
    {
        // The keyboard focus that the press took has already put the button down: a configuration click presses
        // nothing.
        setState (isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        return;
    }
    juce::ToggleButton::mouseDown (e);
}

void FilmStripToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
        return;
    juce::ToggleButton::mouseDrag (e);
}

void FilmStripToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup (e.mods))
    {
        // Lifts the button before the menu opens; the base does not get this release and so cannot
        // do it.
        setState (isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        showConfigurationPopup();
        return;
    }
    juce::ToggleButton::mouseUp (e);
}

bool FilmStripToggleButton::hitTest (int x, int y)
{
    // The whole bounds count here, and neither the strip nor its transparency is consulted.
    if (rectangularHitTest)
        return juce::Component::hitTest (x, y);
    if (!filmStrip.isValid())
        return false;
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return false;

    // Must follow the same choice as paintButton, or clicks would be tested against a frame that
    // is not on screen.
    const bool state = isMomentary ? isDown() : getToggleState();
    // Off shows the top frame and on the bottom one; reversed swaps them, so on then starts at row
    // 0.
    const int frameTop = showsBottomFrame (state) ? frameHeight : 0;
    const int px =
        static_cast<int> (static_cast<float> (x) * (static_cast<float> (frameWidth) / static_cast<float> (width)));
    if (px < 0 || px >= frameWidth)
        return false;
    // With frames 20 high on a button 40 high, y = 30 is row 15 of the frame, or row 35 of the
    // strip for the bottom one.
    const int py = frameTop + static_cast<int> (static_cast<float> (y) *
                                                (static_cast<float> (frameHeight) / static_cast<float> (height)));
    if (py < 0 || py >= filmStrip.getHeight())
        return false;
    // A pixel with the slightest opacity counts as a hit; just fully transparent ones let the
    // click through.
    return filmStrip.getPixelAt (px, py).getAlpha() != 0;
}

void FilmStripToggleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // The base paintButton is not called, so without a usable strip nothing is drawn, neither tick
    // box nor text.
    if (!filmStrip.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return;
    const bool state = isMomentary ? shouldDrawButtonAsDown : getToggleState();
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(), 0, showsBottomFrame (state) ? frameHeight : 0, frameWidth,
                 frameHeight, false);
}
