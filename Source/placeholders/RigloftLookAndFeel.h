#pragma once

#include "vantor_core/memory/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's look and feel: for now JUCE's own, with no colours, fonts or drawing of its own. One
    process-wide instance, created on first use. */
class RigloftLookAndFeel : public juce::LookAndFeel_V4, public Vantor::Singleton<RigloftLookAndFeel>
{
public:
    ~RigloftLookAndFeel() override;

    /** The theme's text colour: white. */
    static juce::Colour getThemeTextColour();

private:
    friend class Vantor::Singleton<RigloftLookAndFeel>;
    RigloftLookAndFeel();
};
