#include "vantor_gui_basics/widgets/IconPainting.h"

namespace IconPainting
{
void drawCentred (juce::Graphics& g, const juce::Image& picture, int width, int height, float scale)
{
    if (!picture.isValid())
        return;
    const float w = static_cast<float> (width);
    const float h = static_cast<float> (height);
    const float targetWidth = w * scale;
    const float targetHeight = h * scale;
    // A factor of 0 (or a negative one given at construction) leaves nothing to draw into.
    if (!(targetWidth > 0.0f) || !(targetHeight > 0.0f))
        return;
    const juce::Rectangle<float> target ((w - targetWidth) / 2.0f, (h - targetHeight) / 2.0f, targetWidth,
                                         targetHeight);
    g.drawImage (picture, target, juce::RectanglePlacement::centred, false);
}
} // namespace IconPainting
