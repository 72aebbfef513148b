#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The configuration menu of a control: a small popup menu that a click with the configuration keys (by default the
    right mouse button alone) opens instead of operating the control, and an optional checker that sets each item's
    enabled and ticked state whenever the menu opens.

    The second base of every MIDI-aware widget (after its JUCE control), which routes its press handlers through
    shouldShowConfigurationPopup and opens the menu on release with showConfigurationPopup. Message thread only. */
class ConfigurableControl
{
public:
    /** The enabled and ticked tests of the items, each called with the item's id and text (items added with an action
        all have the id -1, so checkers tell them apart by text). An empty test gives enabled, or not ticked. Whoever
        installs a checker keeps it alive while any control points to it. */
    class ConfigurationMenuItemStatusChecker
    {
    public:
        using Test = std::function<bool (int, const juce::String&)>;

        ConfigurationMenuItemStatusChecker (Test enabledTest, Test tickedTest)
            : isEnabled (std::move (enabledTest)), isTicked (std::move (tickedTest))
        {
        }

        Test isEnabled;
        Test isTicked;
    };

    /** The right mouse button alone (flag word 32); every control starts with a copy. */
    static const juce::ModifierKeys defaultConfigurationMenuModifierKeys;

    ConfigurableControl();
    virtual ~ConfigurableControl();

    ConfigurableControl (const ConfigurableControl&) = delete;
    ConfigurableControl& operator= (const ConfigurableControl&) = delete;

    /** This control's keys only. */
    virtual void setConfigurationMenuModifierKeys (const juce::ModifierKeys& keys);

    /** An enabled, unticked item (id -1) that runs the action when chosen. */
    virtual void addConfigurationMenuItem (juce::String text, std::function<void()> action);

    /** JUCE adds none to an empty menu or right after another separator. */
    virtual void addConfigurationMenuSeparator();

    /** Null removes the checker; the items keep the state of the last opening. */
    virtual void setConfigurationMenuItemChecker (const ConfigurationMenuItemStatusChecker* checker);

    /** True when the menu has an item that is not a separator and the event's flag word equals this control's keys
        exactly (keyboard and mouse-button flags alike). */
    virtual bool shouldShowConfigurationPopup (const juce::ModifierKeys& mods) const;

    /** Refreshes the items through the checker, then opens the menu asynchronously at the mouse pointer. A choice runs
        the item's action on the message thread; once the control is gone nothing runs. */
    virtual void showConfigurationPopup();

    /** With a checker, every top-level item (separators included) takes the enabled and ticked state of the tests. */
    virtual void refreshConfigurationMenu();

    /** The menu as it stands. */
    const juce::PopupMenu& getConfigurationMenu() const noexcept { return configurationMenu; }

private:
    juce::ModifierKeys configurationMenuModifierKeys;
    juce::PopupMenu configurationMenu;
    const ConfigurationMenuItemStatusChecker* itemChecker = nullptr;
};
