#pragma once

#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button with the configuration menu and MIDI learn: a configuration click opens the menu on release and
    neither presses nor clicks the button. */
class TextButtonMidiAware : public juce::TextButton, public MidiConfigurableControl
{
public:
    explicit TextButtonMidiAware (const juce::String& name);
    ~TextButtonMidiAware() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
};
