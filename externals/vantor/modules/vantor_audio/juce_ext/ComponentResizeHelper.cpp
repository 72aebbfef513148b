/*
 * Scales child components and label fonts from a fixed reference layout to the owner's current
 * size. Each placement reads the owner's size afresh, so the placements have to be repeated after
 * the owner is resized.
 */
#include "vantor_audio/juce_ext/ComponentResizeHelper.h"

#include <cassert>

namespace Vantor::juce_ext
{

ComponentResizeHelper::ComponentResizeHelper (juce::Component* ownerToUse, int width, int height)
    : owner (ownerToUse), referenceWidth (width), referenceHeight (height)
{
    assert (owner != nullptr);
    // Both values are divisors in the calculations below.
    assert (referenceWidth > 0 && referenceHeight > 0);
}

ComponentResizeHelper::~ComponentResizeHelper() = default;

double ComponentResizeHelper::getRatio() const
{
    return static_cast<double> (owner->getWidth()) / static_cast<double> (referenceWidth);
}

ComponentResizeHelper::Dimensions ComponentResizeHelper::referenceSizeOf (juce::Component& child) const
{
    const void* const key = &child;
    if (const Dimensions* const recorded = referenceDimensions.find (key))
        return *recorded;
    // The first placement fixes this size for good, so a child must already have its unscaled size
    // by then.
    const Dimensions dimensions{ child.getWidth(), child.getHeight() };
    referenceDimensions.put (key, dimensions);
    return dimensions;
}

void ComponentResizeHelper::setPosition (juce::Component& child, int x, int y) const
{
    const Dimensions reference = referenceSizeOf (child);
    const double ratio = getRatio();
    // Multiplying before dividing keeps the fraction: x = 10 with an owner 1200 wide and a
    // reference of 800 gives 12000 / 800 = 15, while 1200 / 800 taken first would truncate to 1
    // and give 10.
    const int left = (x * owner->getWidth()) / referenceWidth;
    const int top = (y * owner->getHeight()) / referenceHeight;
    child.setBounds (left, top, juce::roundToInt (reference.width * ratio),
                     juce::roundToInt (reference.height * ratio));
}

void ComponentResizeHelper::setCenter (juce::Component& child, int x, int y) const
{
    const Dimensions reference = referenceSizeOf (child);
    const double ratio = getRatio();
    // The size is set first because centring works from the child's current size; resizing
    // afterwards would keep the top left corner and shift the centre.
    child.setSize (juce::roundToInt (reference.width * ratio), juce::roundToInt (reference.height * ratio));
    child.setCentrePosition (juce::roundToInt (x * ratio), juce::roundToInt (y * ratio));
}

void ComponentResizeHelper::setCenterPreservingSize (juce::Component& child, int x, int y) const
{
    const double ratio = getRatio();
    child.setCentrePosition (juce::roundToInt (x * ratio), juce::roundToInt (y * ratio));
}

void ComponentResizeHelper::centerInParent (juce::Component& child, int dx, int dy) const
{
    setCenter (child, referenceWidth / 2 + dx, referenceHeight / 2 + dy);
}

void ComponentResizeHelper::resizeLabelFont (juce::Label& label, float height) const
{
    juce::Font font = label.getFont();
    // The height is in reference units, not the label's present height, so repeated calls do not
    // compound: 20 at a ratio of 1.5 is 30 each time.
    font.setHeight (height * static_cast<float> (getRatio()));
    label.setFont (font);
}

} // namespace Vantor::juce_ext
