#pragma once

#include <juce_graphics/juce_graphics.h>

namespace skins
{

/** Draws one frame of an art kind into the area given (its top-left corner at the area's origin): frame k of frames
    (0-based). False for an unknown kind. */
bool drawArt (const juce::String& kind, juce::Graphics& g, juce::Rectangle<float> area, int frame, int frames);

/** True for a known art kind. */
bool isArtKind (const juce::String& kind);

} // namespace skins
