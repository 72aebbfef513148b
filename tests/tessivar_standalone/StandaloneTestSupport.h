#pragma once

#include "GuiTestSupport.h"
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

/** The process counts as a standalone application, as the executable does: JUCE then installs its X error handlers
    (Xlib's default ends the process on the first error, for instance an atom that only a window manager defines). Set
    before JUCE starts, so a base constructed before the kit's fixture. */
struct StandaloneProcess
{
    static juce::JUCEApplicationBase* noApplication() { return nullptr; }
    StandaloneProcess() { juce::JUCEApplicationBase::createInstance = &noApplication; }
    ~StandaloneProcess() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

/** The kit's fixture (a fresh HOME and XDG_CONFIG_HOME, JUCE's message manager on the test thread, the test
    process's own X display) inside a standalone application. */
struct StandaloneTest : StandaloneProcess, tessivar::test::GuiTest
{
};

/** A main window over the given settings, as the application builds it. */
inline std::unique_ptr<StandalonePluginEditor> makeWindow (juce::PropertySet* settings)
{
    return std::make_unique<StandalonePluginEditor> ("Tessivar", juce::Colours::black, settings,
                                                     StandalonePluginHolder::applicationChannelConfigurations());
}

} // namespace standalone_test
