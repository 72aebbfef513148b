/*
 * Turns the film-strip knob into a switch that advances one state per click. No state index is
 * stored: each release works it out from the slider's value, which is taken to lie in 0 to 1, and
 * writes back the value of the next state.
 */
#include "vantor_gui_basics/widgets/FilmStripMultiStateButton.h"

FilmStripMultiStateButton::FilmStripMultiStateButton (const juce::Image& filmStripToUse, int numStates,
                                                      bool reversedToUse, const juce::String& componentName,
                                                      bool rectangularHitTestToUse)
    : FilmStripKnob (filmStripToUse, numStates, reversedToUse, componentName, rectangularHitTestToUse)
{
}

FilmStripMultiStateButton::~FilmStripMultiStateButton() = default;

// Left empty so that the slider's own drag handling cannot move the value between states.
void FilmStripMultiStateButton::mouseDrag (const juce::MouseEvent&) {}

void FilmStripMultiStateButton::mouseUp (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (shouldShowConfigurationPopup (e.mods))
    {
        showConfigurationPopup();
        return;
    }

    // The current state; the value 1 counts as the last one.
    const double scaled = static_cast<double> (numFrames) * getValue();
    int state = 0;
    if (scaled >= static_cast<double> (numFrames))
        state = numFrames - 1;
    else if (scaled > 0.0)
        state = static_cast<int> (scaled);
    const int next = state >= numFrames - 1 ? 0 : state + 1;

    const float step = 1.0f / static_cast<float> (numFrames);
    // Aims at the middle of the state's band, away from the edges where rounding could pick a
    // neighbour. With 4 states, 0.375 is state 1, next is 2, and the value becomes 0.5 + 0.125 =
    // 0.625.
    const float value = static_cast<float> (next) * step + 0.5f * step;
    setValue (static_cast<double> (value), juce::sendNotificationSync);

    juce::Slider::mouseUp (e);
}

void FilmStripMultiStateButton::mouseDoubleClick (const juce::MouseEvent&) {}
