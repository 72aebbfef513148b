#pragma once

#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A push button that holds several icons and draws the one its owner selects over the standard button look, fitted
    and centred into the centred rectangle of its bounds times the scaling factor. A press with the configuration keys
    opens the configuration menu on release instead of clicking. */
class MultiIconButton : public juce::TextButton, public MidiConfigurableControl
{
public:
    /** No icons and no size until the first addIcon; the name is also the button's text. */
    MultiIconButton (float iconScalingFactor, const juce::String& name);
    ~MultiIconButton() override;

    /** Appends the icon. The first one sizes the button and becomes the active icon. */
    void addIcon (const juce::Image& icon);

    /** Negative factors are ignored. Does not repaint. */
    void setIconScalingFactor (float factor);

    /** Indices outside the list are ignored. Does not repaint. */
    void setActiveIcon (int index);

    int getActiveIcon() const noexcept { return activeIcon; }
    int getNumIcons() const noexcept { return icons.size(); }
    float getIconScalingFactor() const noexcept { return iconScalingFactor; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Array<juce::Image> icons;
    int activeIcon = -1;
    float iconScalingFactor;
};
