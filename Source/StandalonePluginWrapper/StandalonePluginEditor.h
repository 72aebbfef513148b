#pragma once

#include "StandalonePluginWrapper/StandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The application's one main window: owns the plug-in holder, shows the processor's editor under the notification
    bar, and a small "I/O Setup" button over the editor's header while the bar is hidden. Message thread. */
class StandalonePluginEditor : public juce::DocumentWindow, public juce::Button::Listener
{
public:
    class MainContentComponent;

    /** The settings store may be null; it outlives the window. */
    StandalonePluginEditor (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settingsToUse,
                            const juce::Array<StandalonePluginHolder::PluginInOuts>& constrainToConfiguration);
    ~StandalonePluginEditor() override;

    void resized() override;
    void closeButtonPressed() override;

    virtual StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    juce::TextButton& getOptionsButton() noexcept { return optionsButton; }
    MainContentComponent& getMainContentComponent() const;

    void buttonClicked (juce::Button*) override;

    std::unique_ptr<StandalonePluginHolder> pluginHolder;

private:
    juce::TextButton optionsButton{ "I/O Setup" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginEditor)
};

/** The window's content: the processor's editor and, above it while input is muted, the notification bar. */
class StandalonePluginEditor::MainContentComponent : public juce::Component,
                                                     public juce::Value::Listener,
                                                     public juce::Button::Listener,
                                                     public juce::ComponentListener
{
public:
    /** The bar's height in the layout. */
    static constexpr int notificationHeight = 30;

    class NotificationArea;

    explicit MainContentComponent (StandalonePluginEditor& filterWindow);
    ~MainContentComponent() override;

    void resized() override;

    bool isNotificationShown() const noexcept { return shouldShowNotification; }
    NotificationArea& getNotificationArea() const noexcept { return *notification; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    void valueChanged (juce::Value& value) override;
    void buttonClicked (juce::Button*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

private:
    /** The bar's visibility, the content's size and the window button's visibility from the flag. */
    void applyNotificationFlag();
    void sizeToEditor();

    StandalonePluginEditor& owner;
    std::unique_ptr<NotificationArea> notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool shouldShowNotification = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

/** "Audio input is muted to avoid feedback loop" and an "I/O Setup" button on a green strip. */
class StandalonePluginEditor::MainContentComponent::NotificationArea : public juce::Component
{
public:
    explicit NotificationArea (juce::Button::Listener* settingsButtonListener);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label notification;
    juce::TextButton settingsButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationArea)
};
