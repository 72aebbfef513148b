#pragma once

#include "vantor_gui_basics/controls/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A combo box with the configuration menu and MIDI learn, and a callback that runs each time its list is about to
    open (by mouse, keyboard or a direct showPopup): an owner fills or refreshes the items there, and the list that
    opens is the one the callback left. A configuration click opens the configuration menu and never the list. */
class ComboBoxWithClickCallback : public juce::ComboBox, public MidiConfigurableControl
{
public:
    explicit ComboBoxWithClickCallback (const juce::String& name);
    ~ComboBoxWithClickCallback() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** clickCallback (when set), then juce::ComboBox::showPopup. */
    void showPopup() override;

    /** Whether a change notification posted asynchronously has not reached the listeners yet. */
    bool isUpdatePending() const noexcept;

    /** Called before every opening of the list; empty at construction. */
    std::function<void()> clickCallback;
};

/** Whether a combo box holds a change notification (sent asynchronously) that its listeners have not had yet. */
bool isComboBoxUpdatePending (const juce::ComboBox& comboBox) noexcept;
