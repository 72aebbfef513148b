#pragma once

#include "vantor_gui_basics/widgets/FilmStripKnob.h"

/** A film-strip knob with N discrete states (one frame each) that steps to the next state, wrapping round, on every
    release of a click. State k is the value (k + 0.5) / N; dragging does not move it and a double-click does nothing.
    The step is set before the slider's own release, so a bound parameter gets it inside the click's change gesture. */
class FilmStripMultiStateButton : public FilmStripKnob
{
public:
    /** The arguments of FilmStripKnob, the number of frames being the number of states. */
    FilmStripMultiStateButton (const juce::Image& filmStrip, int numStates, bool reversed,
                               const juce::String& componentName, bool rectangularHitTest);
    ~FilmStripMultiStateButton() override;

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
};
