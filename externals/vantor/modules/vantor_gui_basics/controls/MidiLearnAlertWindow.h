#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The notice shown while a MIDI learn waits for its message: "MIDI Learn", with one button "Cancel" (result 1, also
    Escape). A click outside the window while it is modal ends it with 1 too. Its owner puts it into the modal state
    while the application learns and ends it with 0 when the learn is done; the window never touches the learn. */
class MidiLearnAlertWindow : public juce::AlertWindow
{
public:
    MidiLearnAlertWindow();
    ~MidiLearnAlertWindow() override;

    /** exitModalState (1). */
    void inputAttemptWhenModal() override;
};
