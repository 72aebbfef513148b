/*
 * Puts the configuration click and an owner's callback in front of a standard combo box. Each
 * mouse handler tests the modifiers of its own event and passes to juce::ComboBox just what is no
 * configuration click; the menu itself opens on release.
 */
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"

bool isComboBoxUpdatePending (const juce::ComboBox& comboBox) noexcept
{
    // The pending notification lives in the combo box's private AsyncUpdater base; a C-style cast reaches an
    // inaccessible base class.
    return ((const juce::AsyncUpdater&)comboBox).isUpdatePending();
}

ComboBoxWithClickCallback::ComboBoxWithClickCallback (const juce::String& name) : juce::ComboBox (name) {}

ComboBoxWithClickCallback::~ComboBoxWithClickCallback() = default;

void ComboBoxWithClickCallback::mouseDown (const juce::MouseEvent& event)
{
    if (shouldShowConfigurationPopup (event.mods))
        return;
    juce::ComboBox::mouseDown (event);
}

void ComboBoxWithClickCallback::mouseDrag (const juce::MouseEvent& event)
{
    // The base opens the list on a drag as well, so filtering the press alone would not keep it
    // shut.
    if (shouldShowConfigurationPopup (event.mods))
        return;
    juce::ComboBox::mouseDrag (event);
}

void ComboBoxWithClickCallback::mouseUp (const juce::MouseEvent& event)
{
    if (shouldShowConfigurationPopup (event.mods))
    {
        showConfigurationPopup();
        return;
    }
    juce::ComboBox::mouseUp (event);
}

void ComboBoxWithClickCallback::showPopup()
{
    // Runs before the base call, which builds the popup from the items present at that moment.
    if (clickCallback)
        clickCallback();
    juce::ComboBox::showPopup();
}

bool ComboBoxWithClickCallback::isUpdatePending() const noexcept
{
    return isComboBoxUpdatePending (*this);
}
