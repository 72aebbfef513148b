/*
 * Keeps a popup menu for a control, decides whether a mouse event should open it, and shows it
 * asynchronously. Items are added beforehand; their enabled and ticked states are brought up to
 * date through the optional checker just before the menu opens.
 */
#include "vantor_gui_basics/controls/ConfigurableControl.h"

#include <cassert>

const juce::ModifierKeys ConfigurableControl::defaultConfigurationMenuModifierKeys{
    juce::ModifierKeys::rightButtonModifier
};

ConfigurableControl::ConfigurableControl() : configurationMenuModifierKeys (defaultConfigurationMenuModifierKeys) {}

ConfigurableControl::~ConfigurableControl() = default;

void ConfigurableControl::setConfigurationMenuModifierKeys (const juce::ModifierKeys& keys)
{
    configurationMenuModifierKeys = keys;
}

void ConfigurableControl::addConfigurationMenuItem (juce::String text, std::function<void()> action)
{
    configurationMenu.addItem (std::move (text), std::move (action));
}

void ConfigurableControl::addConfigurationMenuSeparator()
{
    configurationMenu.addSeparator();
}

void ConfigurableControl::setConfigurationMenuItemChecker (const ConfigurationMenuItemStatusChecker* checker)
{
    // Only the pointer is kept, and item states stay as they are until the next refresh.
    itemChecker = checker;
}

bool ConfigurableControl::shouldShowConfigurationPopup (const juce::ModifierKeys& mods) const
{
    // Comparing whole flag words means an extra key defeats the match: with the default keys, a
    // right click with shift held does not open the menu.
    return configurationMenu.getNumItems() > 0 && mods.getRawFlags() == configurationMenuModifierKeys.getRawFlags();
}

void ConfigurableControl::showConfigurationPopup()
{
    assert (juce::MessageManager::existsAndIsCurrentThread());
    // The states must be set before the menu is shown, since the popup is built from the items as
    // they then stand.
    refreshConfigurationMenu();
    juce::PopupMenu::Options options =
        juce::PopupMenu::Options().withMousePosition().withMinimumWidth (128).withMaximumNumColumns (28);
    // A choice made after the control is gone runs no action.
    if (auto* component = dynamic_cast<juce::Component*> (this))
        options = options.withDeletionCheck (*component);
    configurationMenu.showMenuAsync (options);
}

void ConfigurableControl::refreshConfigurationMenu()
{
    if (itemChecker == nullptr)
        return;
    for (juce::PopupMenu::MenuItemIterator iterator (configurationMenu, false); iterator.next();)
    {
        juce::PopupMenu::Item& item = iterator.getItem();
        // Calling an empty std::function would throw, so each test is checked before use.
        item.isEnabled = itemChecker->isEnabled ? itemChecker->isEnabled (item.itemID, item.text) : true;
        item.isTicked = itemChecker->isTicked ? itemChecker->isTicked (item.itemID, item.text) : false;
    }
}
