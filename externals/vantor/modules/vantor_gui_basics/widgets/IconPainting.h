#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace IconPainting
{
/** Draws the picture over a button of the given size, fitted with its aspect ratio kept and centred, into the centred
    rectangle of (width x scale) by (height x scale). Nothing for an invalid picture or an empty rectangle. */
void drawCentred (juce::Graphics& g, const juce::Image& picture, int width, int height, float scale);
} // namespace IconPainting
