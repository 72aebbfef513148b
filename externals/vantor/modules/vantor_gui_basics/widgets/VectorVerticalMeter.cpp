/*
 * Shows a level as two stacked rectangles and keeps repaints small. setValue snaps the input,
 * invalidates the strip between the old and new boundaries and stores the level; paint then works
 * from the stored level alone.
 */
#include "vantor_gui_basics/widgets/VectorVerticalMeter.h"

#include <cmath>

namespace
{
double stepInterval (int numSteps)
{
    jassert (numSteps >= 1);
    return 1.0 / static_cast<double> (juce::jmax (1, numSteps));
}

/** The nearest integer, halves going to the even one. */
int nearestEven (double x)
{
    return static_cast<int> (std::nearbyint (x));
}
} // namespace

VectorVerticalMeter::VectorVerticalMeter (juce::Colour levelColourToUse, juce::Colour backgroundColourToUse,
                                          int numSteps, const juce::String& componentName)
    : juce::Component (componentName), levelColour (levelColourToUse), backgroundColour (backgroundColourToUse),
      stepRange (0.0, 1.0, stepInterval (numSteps))
{
    // JUCE skips what lies behind an opaque component, so a translucent colour must turn this off.
    setOpaque (levelColour.isOpaque() && backgroundColour.isOpaque());
}

VectorVerticalMeter::~VectorVerticalMeter() = default;

void VectorVerticalMeter::setValue (float v)
{
    // No number would snap to no number; the infinities snap to the ends.
    const double value = std::isnan (v) ? 0.0 : static_cast<double> (v);
    const double snapped = stepRange.snapToLegalValue (value);
    if (snapped == level)
        return;

    const double height = static_cast<double> (getHeight());
    // The band gets half a pixel of margin at each end. At height 100, going from 0.25 to 0.5
    // gives top 49.5 and band 26; the edges 49.5 and 75.5 round to 50 and 76, so 26 rows are
    // repainted.
    const double top = (1.0 - juce::jmax (level, snapped)) * height - 0.5;
    const double band = std::abs (snapped - level) * height + 1.0;
    level = snapped;

    const int y0 = nearestEven (top);
    repaint (0, y0, getWidth(), nearestEven (top + band) - y0);
}

void VectorVerticalMeter::paint (juce::Graphics& g)
{
    if (level <= 0.0)
    {
        g.setColour (backgroundColour);
        g.fillRect (getLocalBounds());
        return;
    }
    if (level >= 1.0)
    {
        g.setColour (levelColour);
        g.fillRect (getLocalBounds());
        return;
    }
    const float width = static_cast<float> (getWidth());
    const float height = static_cast<float> (getHeight());
    // Measured from the top: level 0.25 at height 100 puts the boundary at 75, with 25 rows of
    // level colour below.
    const float boundary = static_cast<float> ((1.0 - level) * height);
    g.setColour (backgroundColour);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, boundary));
    g.setColour (levelColour);
    g.fillRect (juce::Rectangle<float> (0.0f, boundary, width, static_cast<float> (level * height)));
}
