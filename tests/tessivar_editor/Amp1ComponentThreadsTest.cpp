// The Amp 1 panel polls while an audio thread plays a bound controller through the processor: the controller's value
// reaches the knob through the parameter mirror, the bridge's flush and the panel's poll, and the audio thread
// allocates, frees, locks and calls nothing. A ThreadSanitizer suite: the panel takes no lock and reads the processor
// only through its host parameters on the message thread.
#include "EditorTestSupport.h"

#include "graphics/amps/Amp1Component.h"
#include "vantor_components/midi/MidiLearnHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace Amp1ComponentThreadsTestFile
{
using P = TessivarAudioProcessor::Parameter;

TEST (Amp1ComponentThreads, KnobFollowsAControllerFromTheAudioThread)
{
    auto& shared = editor_test::sharedProcessor();
    TessivarAudioProcessor& p = *shared.processor;
    p.setStateInformation (shared.initialState.getData(), (int)shared.initialState.getSize());
    p.setPlayConfigDetails (2, 2, 48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    auto* handler = p.getMidiLearnHandler();
    ASSERT_NE (handler, nullptr);

    // A preset binding of CC 23 to Pre, learnt before the audio thread starts.
    p.enableMidiLearn (0, P::amp1AGain, 0.0f, 1.0f, Vantor::Variant::null, false, std::nullopt);
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer learn;
        learn.addEvent (juce::MidiMessage::controllerEvent (1, 23, 1), 0);
        p.processBlock (buffer, learn);
        p.dispatchAudioThreadEvents();
        ASSERT_TRUE (handler->getBinding (0, 0, P::amp1AGain, 23).has_value());
    }

    {
        Vantor::ParameterBinder binder;
        for (int local = 0; local < 10; ++local)
            binder.addBinding (local, P::amp1AStatus + local);
        Amp1Component panel (p, binder, "Amp1"); // never on the desktop: polled by forced idle passes

        // The two threads in step: the audio thread plays block k once the message thread has allowed it, and asks
        // for block k + 1 once block k is done.
        std::atomic<int> wanted{ 0 }, allowed{ 0 }, asked{ -1 };
        std::atomic<bool> stop{ false }, done{ false };
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        int sent = -1;
        processor_test::AudioThreadReport report;
        std::thread audio (
            [&]
            {
                report = processor_test::runAudioThread (
                    p, 256,
                    [&] (int block)
                    {
                        asked.store (block);
                        while (block >= allowed.load() && !stop.load())
                            std::this_thread::yield();
                        return !stop.load();
                    },
                    [&] (juce::AudioBuffer<float>& buffer, int)
                    {
                        buffer.clear();
                        midi.clear();
                        if (const int value = wanted.load(); value != sent)
                        {
                            midi.addEvent (juce::MidiMessage::controllerEvent (1, 23, value), 0);
                            sent = value;
                        }
                    },
                    [&] (int) -> juce::MidiBuffer& { return midi; }, done);
            });

        for (const int cc : { 127, 0, 64 })
        {
            wanted.store (cc);
            const float expected = (float)cc / 127.0f;
            bool shown = false;
            // A block, then the message thread's part of a tick: the queued events and the mirror's flush (the
            // bridge's timer), then the panel's poll. A few blocks per value, a few dozen at most.
            for (int tick = 0; tick < 50 && !shown && !done.load(); ++tick)
            {
                const int block = allowed.fetch_add (1);
                while (asked.load() <= block && !done.load())
                    std::this_thread::yield();
                p.dispatchAudioThreadEvents();
                p.flushParameterMirror();
                panel.idle (true);
                shown = std::abs ((float)panel.preKnob.getValue() - expected) < 1.0e-3f;
            }
            EXPECT_TRUE (shown) << cc;
        }
        stop.store (true);
        audio.join();
        EXPECT_GT (report.blocks, 0);
        EXPECT_TRUE (report.firstFault.empty()) << report.firstFault;
    }
    handler->clearPresetBindings();
    p.releaseResources();
}

} // namespace Amp1ComponentThreadsTestFile
