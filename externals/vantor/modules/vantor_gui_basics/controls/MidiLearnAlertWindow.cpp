#include "vantor_gui_basics/controls/MidiLearnAlertWindow.h"

MidiLearnAlertWindow::MidiLearnAlertWindow()
    : juce::AlertWindow ("MIDI Learn", "Press or move the MIDI control to bind to this feature",
                         juce::MessageBoxIconType::NoIcon, nullptr)
{
    // The button's Escape shortcut is tried before the window's own Escape handling (which would give 0): Escape
    // gives 1, as "Cancel" does.
    addButton ("Cancel", 1, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress());
    setEscapeKeyCancels (true);
    toFront (true);
    setAlwaysOnTop (true);
}

MidiLearnAlertWindow::~MidiLearnAlertWindow() = default;

void MidiLearnAlertWindow::inputAttemptWhenModal()
{
    exitModalState (1);
}
