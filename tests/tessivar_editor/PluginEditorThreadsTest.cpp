// The editor open on a processor that a player-style thread drives: MIDI controllers bound to "Mixer Mode" and to the
// tuner toggle arrive on the audio thread while the message thread runs idle passes, clicks the mixer-mode button,
// resizes and finally closes the editor. Under ThreadSanitizer nothing may race.
#include "GuiTestSupport.h"
#include "PluginEditor/PluginEditor.h"
#include "ProcessorTestSupport.h"

#include "vantor_core/json/JSONParser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace PluginEditorThreadsTestFile
{

struct PluginEditorThreads : tessivar::test::GuiTest
{
    PluginEditorThreads() { processor_test::processBanksFolder(); }
};

TEST_F (PluginEditorThreads, MixerModeAndTunerBindingsWhileTheEditorIdlesAndCloses)
{
    auto p = std::make_unique<TessivarAudioProcessor>();
    const char* const bindings = "{ \"CC\" : [ "
                                 "{ \"43\" : \"Tuner - Show/Hide\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"46\" : \"Mixer Mode\", \"Min\" : 0, \"Max\" : 1 } ] }";
    Vantor::Variant json;
    ASSERT_TRUE (Vantor::JSONParser::parse (bindings, json).isOk());
    ASSERT_TRUE (p->getMidiLearnHandler()->importBindingsFromJSON (json, true).isOk());

    constexpr int blockSize = 128;
    constexpr int totalBlocks = 300;
    p->setPlayConfigDetails (2, 2, 48000.0, blockSize);
    p->prepareToPlay (48000.0, blockSize);
    std::unique_ptr<TessivarAudioProcessorEditor> editor (dynamic_cast<TessivarAudioProcessorEditor*> (p->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);

    std::atomic<int> blocks{ 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int block = 0; block < totalBlocks; ++block)
            {
                juce::MidiBuffer midi;
                // Controller 46 goes out on every twentieth block with alternating values: block 0
                // sends 127, block 20 sends 0, block 40 sends 127 again. Controller 43 goes out at
                // blocks 25, 75 and so on up to 275, six times, with 127 each time.
                if (block % 20 == 0)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 46, (block / 20) % 2 == 0 ? 127 : 0), 0);
                if (block % 50 == 25)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 43, 127), 1);
                buffer.clear();
                {
                    // The lock covers one block at a time and is released before the count and the
                    // yield, so a message thread that wants it can get in between blocks.
                    const juce::ScopedLock lock (p->getCallbackLock());
                    p->processBlock (buffer, midi);
                }
                // Stored after processBlock has returned, so a reading of totalBlocks tells the
                // message loop that the last block is done.
                blocks.store (block + 1);
                std::this_thread::yield();
            }
        });

    int pass = 0;
    while (blocks.load() < totalBlocks)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        editor->idle (true);
        if (++pass % 10 == 0)
            editor->mixerModeButton.onClick();
        if (pass % 25 == 0)
            editor->resizeButton.onClick();
    }
    // The thread captures the processor and the counter by reference, so it has to end before
    // either goes away. The longer dispatch run after it lets messages that are still queued
    // arrive while the editor exists.
    audio.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    editor->idle (true);

    // Switched on by hand first, so that the zero read below must come from closing the editor.
    // The editor also goes before the processor that created it.
    p->tuner.setParameterValue (Vantor::GuitarTuner::Parameters::Status, 1.0f);
    editor.reset();
    EXPECT_EQ (p->tuner.getParameterValue (Vantor::GuitarTuner::Parameters::Status), 0.0f);
    EXPECT_EQ (blocks.load(), totalBlocks);
    p->releaseResources();
    p.reset();
}

} // namespace PluginEditorThreadsTestFile
