#pragma once

#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggling text button that draws one of two icons over the standard button look: the strip's top half when off,
    its bottom half when on, fitted and centred into the centred rectangle of its bounds times the scaling factor. A
    press with the configuration keys opens the configuration menu on release instead of clicking. */
class FilmStripIconButton : public juce::TextButton, public MidiConfigurableControl
{
public:
    /** Sized to the strip's width by half its height; the name is also the button's text. */
    FilmStripIconButton (const juce::Image& iconStrip, float iconScalingFactor, const juce::String& name);
    ~FilmStripIconButton() override;

    float getIconScalingFactor() const noexcept { return iconScalingFactor; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Image iconStrip;
    float iconScalingFactor;
};
