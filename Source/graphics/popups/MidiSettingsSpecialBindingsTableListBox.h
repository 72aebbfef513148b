#pragma once

#include "graphics/popups/MidiSettingsTableListBox.h"

/** The table of the bindings of the special functions (next and previous preset, a chosen preset, tuner, tap
    tempo): per binding its function, its message (a button that starts a learn of a different message), its content
    (the bank and preset a "Preset - User selected" binding selects) and a "Remove" button. In the global scope every
    function but "Preset - User selected" that has no binding shows as an unbound row with the message "None".

    Reloads on the same occasions as the parameter table. Message thread only. */
class MidiSettingsSpecialBindingsTableListBox : public MidiSettingsTableListBox
{
public:
    MidiSettingsSpecialBindingsTableListBox (TessivarAudioProcessor& processor, bool global, int referenceWidth,
                                             int referenceHeight);
    ~MidiSettingsSpecialBindingsTableListBox() override;

    void loadData() override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void buttonClicked (juce::Button* button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsSpecialBindingsTableListBox)
};
