#pragma once

#include "StandalonePluginWrapper/StandalonePluginWrapper.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace standalone_test
{

/** HOME and XDG_CONFIG_HOME at a fresh folder, and JUCE's message manager on the test thread. The tests run on the
    test process's own X display (tests/common/XvfbDisplay.cpp). */
struct StandaloneTest : ::testing::Test
{
    tessivar::test::TemporaryHome home;
    struct ConfigHome
    {
        explicit ConfigHome (const std::string& path) { ::setenv ("XDG_CONFIG_HOME", path.c_str(), 1); }
        ~ConfigHome() { ::unsetenv ("XDG_CONFIG_HOME"); }
    } configHome{ home.file (".config") };
    /** The process counts as a standalone application, as the executable does: JUCE then installs its X error
        handlers (Xlib's default ends the process on the first error, for instance an atom that only a window
        manager defines). */
    struct StandaloneProcess
    {
        static juce::JUCEApplicationBase* noApplication() { return nullptr; }
        StandaloneProcess() { juce::JUCEApplicationBase::createInstance = &noApplication; }
        ~StandaloneProcess() { juce::JUCEApplicationBase::createInstance = nullptr; }
    } standaloneProcess;
    juce::ScopedJuceInitialiser_GUI juce;

    /** Runs the message loop for about the given time. */
    static void pump (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
};

/** A main window over the given settings, as the application builds it. */
inline std::unique_ptr<StandalonePluginEditor> makeWindow (juce::PropertySet* settings)
{
    return std::make_unique<StandalonePluginEditor> ("Tessivar", juce::Colours::black, settings,
                                                     StandalonePluginHolder::applicationChannelConfigurations());
}

} // namespace standalone_test
