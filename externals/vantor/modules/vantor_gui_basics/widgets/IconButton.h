#pragma once

#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A push button that draws one icon over the standard button look, fitted and centred into the centred rectangle of
    its bounds times the scaling factor. A press with the configuration keys opens the configuration menu on release
    instead of clicking. */
class IconButton : public juce::TextButton, public MidiConfigurableControl
{
public:
    /** Sized to the icon; the name is also the button's text. */
    IconButton (const juce::Image& icon, float iconScalingFactor, const juce::String& name);
    ~IconButton() override;

    float getIconScalingFactor() const noexcept { return iconScalingFactor; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Image icon;
    float iconScalingFactor;
};
