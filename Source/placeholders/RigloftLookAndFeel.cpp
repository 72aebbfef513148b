/*
 * Supplies white as the theme's text colour and leaves the rest to JUCE's stock look and feel.
 */
#include "placeholders/RigloftLookAndFeel.h"

RigloftLookAndFeel::RigloftLookAndFeel() = default;

RigloftLookAndFeel::~RigloftLookAndFeel() = default;

juce::Colour RigloftLookAndFeel::getThemeTextColour()
{
    return juce::Colour (static_cast<juce::uint8> (255), static_cast<juce::uint8> (255),
                         static_cast<juce::uint8> (255));
}
