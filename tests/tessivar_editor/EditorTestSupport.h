#pragma once
// The editor tests' shared processor: building one takes seconds (more under the sanitizers), so a test process builds
// one, on first use, and every test sets it back to the state saved right after its construction and makes a fresh
// editor on it.
#include "GuiTestSupport.h"
#include "PluginEditor/PluginEditor.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "ProcessorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace editor_test
{

/** The process's processor with what it needs to outlive every test: a home folder (the banks folder, the global
    MIDI bindings file and the other folders the descriptor fixes once per process lie below it) and a JUCE
    initialiser. */
struct SharedProcessor
{
    SharedProcessor()
    {
        processor_test::processBanksFolder();
        const char* previous = std::getenv ("HOME");
        const std::string saved = previous != nullptr ? previous : "";
        ::setenv ("HOME", home.path().c_str(), 1);
        processor = std::make_unique<TessivarAudioProcessor>();
        ::setenv ("HOME", saved.c_str(), 1);
        processor->getStateInformation (initialState);
    }

    tessivar::test::TemporaryFolder home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    std::unique_ptr<TessivarAudioProcessor> processor;
    juce::MemoryBlock initialState;
};

inline std::unique_ptr<SharedProcessor>& sharedSlot()
{
    static std::unique_ptr<SharedProcessor> shared;
    return shared;
}

/** Deletes the shared processor, then its JUCE initialiser, before the leak check runs. */
struct SharedProcessorEnvironment : ::testing::Environment
{
    void TearDown() override
    {
        if (auto& shared = sharedSlot())
        {
            shared->processor.reset();
            shared->juce.reset();
            shared.reset();
        }
    }
};

inline ::testing::Environment* const sharedProcessorEnvironment =
    ::testing::AddGlobalTestEnvironment (new SharedProcessorEnvironment);

inline SharedProcessor& sharedProcessor()
{
    auto& shared = sharedSlot();
    if (shared == nullptr)
        shared = std::make_unique<SharedProcessor>();
    return *shared;
}

/** Puts the bank list back as the processor's constructor leaves it: the banks folder scanned again and upgraded. */
struct BankListGuard
{
    explicit BankListGuard (TessivarAudioProcessor& processorToGuard) : processor (processorToGuard) {}
    ~BankListGuard()
    {
        processor.scanProgramBanks (processor_test::processBanksFolder());
        processor.updateProgramBanksToLatestVersion();
    }
    TessivarAudioProcessor& processor;
};

/** A GUI test on the shared processor, set back to its saved state; makeEditor builds a fresh editor. */
struct EditorTest : tessivar::test::GuiTest
{
    /** Two inputs and two outputs, as an audio device of two channels gives it (a processor no device has prepared
        has none). */
    EditorTest()
    {
        // The application's look and feel, as the processor's constructor installed it: tests of other suites in this
        // process install their own default and leave JUCE's behind.
        juce::LookAndFeel::setDefaultLookAndFeel (&Vantor::Singleton<RigloftLookAndFeel>::getInstance());
        processor.setPlayConfigDetails (2, 2, 48000.0, 128);
        processor.setStateInformation (shared.initialState.getData(), (int) shared.initialState.getSize());
    }

    ~EditorTest() override
    {
        host.reset();
        editor.reset();
        processor.setPlayHead (nullptr);
    }

    /** A new editor from createEditor, shown on the test display when asked. */
    TessivarAudioProcessorEditor& makeEditor (bool show = true)
    {
        host.reset();
        editor.reset (dynamic_cast<TessivarAudioProcessorEditor*> (processor.createEditor()));
        if (show)
            host = std::make_unique<tessivar::test::DesktopHost> (*editor);
        return *editor;
    }

    /** Runs idle passes until the condition holds. */
    bool idleUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000)
    {
        return pumpUntil (
            [&]
            {
                editor->idle (true);
                return condition();
            },
            timeoutMilliseconds);
    }

    SharedProcessor& shared = sharedProcessor();
    TessivarAudioProcessor& processor = *shared.processor;
    std::unique_ptr<TessivarAudioProcessorEditor> editor;
    std::unique_ptr<tessivar::test::DesktopHost> host;
};

} // namespace editor_test
