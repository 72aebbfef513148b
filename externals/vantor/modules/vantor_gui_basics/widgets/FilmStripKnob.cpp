/*
 * Maps a slider's value to one frame of a vertical strip and uses that frame for both drawing and
 * hit testing. getShownFrame is the shared step: paint and hitTest each call it afresh, so clicks
 * follow the current value even before a repaint. The frame size is fixed at construction, while
 * the component may be resized, so both scale between the two sizes.
 */
#include "vantor_gui_basics/widgets/FilmStripKnob.h"

namespace
{
// Runs in the initialiser list before frameHeight is derived, so the division there never has a
// zero divisor, even where jassert is compiled out. This relies on numFrames being declared before
// frameHeight.
int checkedFrameCount (int numFrames)
{
    jassert (numFrames >= 1);
    return juce::jmax (1, numFrames);
}
} // namespace

FilmStripKnob::FilmStripKnob (const juce::Image& filmStripToUse, int numFramesToUse, bool reversedToUse,
                              const juce::String& componentName, bool rectangularHitTestToUse)
    : SliderMidiAware (juce::Slider::RotaryVerticalDrag, componentName), filmStrip (filmStripToUse),
      numFrames (checkedFrameCount (numFramesToUse)), frameWidth (filmStripToUse.getWidth()),
      frameHeight (filmStripToUse.getHeight() / numFrames), reversed (reversedToUse),
      rectangularHitTest (rectangularHitTestToUse), frameArea (0, 0, frameWidth, frameHeight)
{
    setSize (frameWidth, frameHeight);
}

FilmStripKnob::~FilmStripKnob() = default;

int FilmStripKnob::getShownFrame() const
{
    const double p = (getValue() - getMinimum()) / (getMaximum() - getMinimum());
    const double scaled = static_cast<double> (numFrames) * p;
    // Limited before the conversion: an empty range gives no number, and no frame beyond the strip.
    int frame = 0;
    // With 4 frames over 0 to 1, the value 0.6 gives 2.4 and frame 2, or frame 1 when reversed;
    // the maximum gives 4 and is held at 3. NaN fails both tests and leaves frame 0.
    if (scaled >= static_cast<double> (numFrames))
        frame = numFrames - 1;
    else if (scaled > 0.0)
        frame = static_cast<int> (scaled);
    return reversed ? numFrames - 1 - frame : frame;
}

bool FilmStripKnob::hitTest (int x, int y)
{
    if (rectangularHitTest)
        return juce::Component::hitTest (x, y);
    if (!filmStrip.isValid())
        return false;
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return false;

    // Scales from component to strip: x = 80 on a knob 100 wide with a strip 50 wide reads column
    // 40.
    const int px = static_cast<int> (static_cast<float> (x) *
                                     (static_cast<float> (filmStrip.getWidth()) / static_cast<float> (width)));
    if (px < 0 || px >= filmStrip.getWidth())
        return false;
    // Frame 2 of height 50 starts at row 100; y = 30 on a knob 100 high adds 15, giving row 115.
    const int py =
        getShownFrame() * frameHeight +
        static_cast<int> (static_cast<float> (y) * (static_cast<float> (frameHeight) / static_cast<float> (height)));
    if (py < 0 || py >= filmStrip.getHeight())
        return false;
    return filmStrip.getPixelAt (px, py).getAlpha() != 0;
}

void FilmStripKnob::paint (juce::Graphics& g)
{
    const int frame = getShownFrame();
    frameArea = { 0, frame * frameHeight, frameWidth, frameHeight };
    if (!filmStrip.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return;
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(), frameArea.getX(), frameArea.getY(), frameArea.getWidth(),
                 frameArea.getHeight(), false);
}

void FilmStripKnob::resized()
{
    // No text box or other children to lay out.
}
