#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal capsule with a circular marker whose position (0..1, quantised to N steps) shows how far a note is
    from pitch, and a ring at the centre as the target; the marker turns lime green when it sits over the ring strictly
    between 0.45 and 0.55. Repaints only when the quantised position changes. Message thread only. */
class VectorSimpleTunerMeterV2 : public juce::Component
{
public:
    VectorSimpleTunerMeterV2 (juce::Colour markerColour, int numSteps, const juce::String& componentName);
    ~VectorSimpleTunerMeterV2() override;

    /** Shows v snapped in single precision to the nearest of the N steps (limited to 0..1; no number counts as 0). */
    void setValue (float v);

    /** Stored only; shown at the next repaint. */
    void setOutlineColour (juce::Colour colour);

    /** Stored only; shown at the next repaint. */
    void setBackgroundColour (juce::Colour colour);

    void paint (juce::Graphics& g) override;

    /** The position shown, a multiple of 1/N. */
    float getPosition() const noexcept { return position; }

    /** The marker's centre and colour for the present position and size. */
    float getMarkerCentre() const;
    juce::Colour getMarkerColourShown() const;

private:
    /** The marker's box (M) and the target ring's box (C). */
    juce::Rectangle<float> getMarkerBox() const;
    juce::Rectangle<float> getTargetBox() const;

    float position = 0.0f;
    juce::Colour markerColour;
    juce::Colour inTuneColour = juce::Colours::limegreen;
    juce::Colour outlineColour = juce::Colours::white;
    juce::Colour backgroundColour = juce::Colours::black;
    juce::NormalisableRange<float> stepRange;
};
