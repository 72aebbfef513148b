/*
 * Draws a tuner strip from one stored position, which setValue snaps to the step grid. Painting
 * derives the rest from that position and the present size: the marker's centre gives its box, and
 * the box's overlap with the target ring helps to choose its colour. A resize therefore needs no
 * recalculation of stored state.
 */
#include "vantor_gui_basics/widgets/VectorSimpleTunerMeterV2.h"

#include <cmath>

namespace
{
float tunerStepInterval (int numSteps)
{
    jassert (numSteps >= 1);
    // The limit of 1 still prevents a division by zero in builds where jassert does nothing.
    return 1.0f / static_cast<float> (juce::jmax (1, numSteps));
}
} // namespace

VectorSimpleTunerMeterV2::VectorSimpleTunerMeterV2 (juce::Colour markerColourToUse, int numSteps,
                                                    const juce::String& componentName)
    : juce::Component (componentName), markerColour (markerColourToUse),
      stepRange (0.0f, 1.0f, tunerStepInterval (numSteps))
{
    setOpaque (false);
}

VectorSimpleTunerMeterV2::~VectorSimpleTunerMeterV2() = default;

void VectorSimpleTunerMeterV2::setValue (float v)
{
    // With 20 steps the interval is 0.05, so 0.52 snaps to 0.5. A NaN is replaced first because it
    // would pass through the snapping and never compare equal to the position.
    const float snapped = stepRange.snapToLegalValue (std::isnan (v) ? 0.0f : v);
    if (snapped == position)
        return;
    position = snapped;
    repaint();
}

void VectorSimpleTunerMeterV2::setOutlineColour (juce::Colour colour)
{
    outlineColour = colour;
}

void VectorSimpleTunerMeterV2::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
}

float VectorSimpleTunerMeterV2::getMarkerCentre() const
{
    // Half the height keeps the marker inside the ends: at 200 x 20, k is 10, so positions 0, 0.5
    // and 1 give centres 10, 100 and 190.
    const int k = getHeight() / 2;
    // The upper limit first, then the lower: a strip narrower than its height puts the marker at k.
    const float upper = juce::jmin (static_cast<float> (getWidth()) * position, static_cast<float> (getWidth() - k));
    return juce::jmax (static_cast<float> (k), upper);
}

juce::Rectangle<float> VectorSimpleTunerMeterV2::getTargetBox() const
{
    const float width = static_cast<float> (getWidth());
    const float height = static_cast<float> (getHeight());
    const float diameter = 0.95f * height;
    const float radius = diameter / 2.0f;
    return { width / 2.0f - radius, height / 2.0f - radius, diameter, diameter };
}

juce::Rectangle<float> VectorSimpleTunerMeterV2::getMarkerBox() const
{
    const float height = static_cast<float> (getHeight());
    const float diameter = 0.95f * height;
    const float radius = diameter / 2.0f;
    return { getMarkerCentre() - radius, height / 2.0f - radius, diameter, diameter };
}

juce::Colour VectorSimpleTunerMeterV2::getMarkerColourShown() const
{
    const double shown = static_cast<double> (position);
    // Both tests matter: at 1000 x 20, position 0.46 is within the limits, but its centre at 460
    // is too far from 500 for the 19-pixel boxes to meet.
    const bool inTune = getMarkerBox().intersects (getTargetBox()) && shown > 0.45 && shown < 0.55;
    return inTune ? inTuneColour : markerColour;
}

void VectorSimpleTunerMeterV2::paint (juce::Graphics& g)
{
    const float width = static_cast<float> (getWidth());
    const float height = static_cast<float> (getHeight());

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, height);
    g.setColour (outlineColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, width, height), 1.0f);

    g.setColour (getMarkerColourShown());
    g.fillEllipse (getMarkerBox());
    // The ring comes last so that the marker cannot cover it.
    g.setColour (juce::Colours::white);
    g.drawEllipse (getTargetBox(), 1.0f);
}
