#pragma once

#include "vantor_gui_basics/widgets/SliderMidiAware.h"

/** A knob drawn from a film strip: N pictures of the knob stacked top to bottom in one image, the frame shown chosen by
    the value. It turns with vertical drags and takes clicks only on the non-transparent pixels of the frame it shows
    (or on its whole bounds when rectangularHitTest is set). The picture is rescaled to the component's bounds. */
class FilmStripKnob : public SliderMidiAware
{
public:
    /** Sized to one frame: the strip's width by its height / numFrames (rows left over at the bottom are never shown).
        numFrames must be at least 1. With reversed, the last frame shows the minimum and the first the maximum. */
    FilmStripKnob (const juce::Image& filmStrip, int numFrames, bool reversed, const juce::String& componentName,
                   bool rectangularHitTest);
    ~FilmStripKnob() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The frame for the current value: N x (value - minimum) / (maximum - minimum) truncated, limited to 0..N-1,
        counted from the end when reversed. */
    int getShownFrame() const;

    int getNumFrames() const noexcept { return numFrames; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    bool isReversed() const noexcept { return reversed; }
    bool hasRectangularHitTest() const noexcept { return rectangularHitTest; }

    /** The strip's rectangle drawn last. */
    juce::Rectangle<int> getFrameArea() const noexcept { return frameArea; }

protected:
    juce::Image filmStrip;
    int numFrames;
    int frameWidth;
    int frameHeight;
    bool reversed;
    bool rectangularHitTest;
    juce::Rectangle<int> frameArea;
};
