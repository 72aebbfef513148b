#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical bar that shows a level between 0 and 1 filled from the bottom, quantised to N steps and drawn with two
    plain rectangles. A value that snaps to the level shown costs nothing; a change repaints only the band between the
    old and the new level. Opaque when both colours are. Message thread only. */
class VectorVerticalMeter : public juce::Component
{
public:
    VectorVerticalMeter (juce::Colour levelColour, juce::Colour backgroundColour, int numSteps,
                         const juce::String& componentName);
    ~VectorVerticalMeter() override;

    /** Shows v snapped to the nearest of the N steps (limited to 0..1; no number counts as 0). */
    virtual void setValue (float v);

    void paint (juce::Graphics& g) override;

    /** The level shown, a multiple of 1/N. */
    double getLevel() const noexcept { return level; }

private:
    double level = 0.0;
    juce::Colour levelColour;
    juce::Colour backgroundColour;
    juce::NormalisableRange<double> stepRange;
};
