#pragma once

#include "StandalonePluginWrapper/StandalonePluginEditor.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The application object: owns the settings file and the one main window, and asks whether to save the settings
    when the user quits. Message thread. */
class StandalonePluginWrapper : public juce::JUCEApplication
{
public:
    /** Answers the quit prompt with 1 ("Save"), 2 ("Don't Save") or 0 ("Cancel", closed). */
    using PromptAnswer = std::function<void (int)>;
    /** When set, asked instead of showing the quit prompt; it answers now or later through the callback. For tests. */
    static std::function<void (PromptAnswer)> quitPromptHandler;

    StandalonePluginWrapper();
    ~StandalonePluginWrapper() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual StandalonePluginEditor* createWindow();

    /** The settings file's options: "Tessivar.settings" in $XDG_CONFIG_HOME/Tessivar (~/.config by default) on
        Linux, in ~/Library/Application Support on macOS. */
    static juce::PropertiesFile::Options settingsFileOptions();

    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandalonePluginEditor> mainWindow;

private:
    void handleQuitPromptResult (int result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginWrapper)
};
