#pragma once

#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An on/off switch drawn from a two-frame strip (the off frame above the on frame) stretched over its bounds. It
    takes clicks only on the non-transparent pixels of the frame it shows, unless rectangularHitTest is set. A press
    with the configuration keys opens the configuration menu on release instead of clicking. */
class FilmStripToggleButton : public juce::ToggleButton, public MidiConfigurableControl
{
public:
    /** Sized to one frame (0 x 0 for an invalid image); the name is also the button's text. With reversed, the top
        frame shows the on state. */
    FilmStripToggleButton (const juce::Image& filmStrip, bool reversed, const juce::String& name,
                           bool rectangularHitTest);
    ~FilmStripToggleButton() override;

    /** When true the frame follows the pressed state instead of the toggle state (a push switch that moves only
        while held). */
    bool isMomentary = false;

    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    /** Whether the bottom (on) frame shows for the given state. */
    bool showsBottomFrame (bool state) const noexcept { return state != reversed; }

    juce::Image filmStrip;
    int frameWidth;
    int frameHeight;
    bool reversed;
    bool rectangularHitTest;
};
