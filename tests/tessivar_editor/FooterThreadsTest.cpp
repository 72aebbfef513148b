// The single-amp footer ticks while an audio thread plays through the processor: it reads the four meters and the
// learn flag and writes the tuner's "Status" and "Mute" across threads. A ThreadSanitizer suite: the footer takes no
// lock, so whatever it shares with the audio thread must be atomic.
#include "EditorTestSupport.h"

#include "graphics/FooterComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace FooterThreadsTestFile
{
using Session = TessivarAudioProcessor::Metadata::Session;
using P = TessivarAudioProcessor::Parameter;
using Tuner = Vantor::GuitarTuner::Parameters;

TEST (FooterThreads, FooterTicksWhileTheAudioThreadPlays)
{
    auto& shared = editor_test::sharedProcessor();
    TessivarAudioProcessor& p = *shared.processor;
    p.setStateInformation (shared.initialState.getData(), (int)shared.initialState.getSize());
    p.setPlayConfigDetails (2, 2, 44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    for (int index : { (int)P::ampAStatus, (int)P::ampBStatus, (int)P::cabAStatus, (int)P::cabBStatus })
        p.getParameters()[index]->setValueNotifyingHost (0.0f);
    p.flushParameterMirror();
    p.setSessionMetadataValue (Session::TunerMute, Vantor::Variant (true));

    {
        // Never on the desktop: its popups do not show, so each forced tick switches "Status" and "Mute" off again.
        FooterComponent footer (p);

        std::atomic<bool> messageThreadDone{ false };
        std::atomic<bool> audioDone{ false };
        std::atomic<int> blocksStarted{ 0 };
        juce::MidiBuffer midi;
        processor_test::AudioThreadReport report;
        std::thread audio (
            [&]
            {
                report = processor_test::runAudioThread (
                    p, 512,
                    [&] (int block)
                    {
                        blocksStarted.store (block + 1);
                        return !messageThreadDone.load();
                    },
                    [] (juce::AudioBuffer<float>& buffer, int block)
                    {
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                        {
                            const double t = (double)(block * buffer.getNumSamples() + i) / 44100.0;
                            const auto v = (float)(0.5 * std::sin (2.0 * std::numbers::pi * 220.0 * t));
                            buffer.setSample (0, i, v);
                            buffer.setSample (1, i, v);
                        }
                    },
                    [&midi] (int) -> juce::MidiBuffer& { return midi; }, audioDone);
            });

        for (int tick = 0; tick < 50; ++tick)
        {
            while (blocksStarted.load() <= tick)
                std::this_thread::yield();
            if (tick == 10)
                p.enableMidiLearn (1, P::outputLevel, 0.0f, 1.0f, {}, false, std::nullopt);
            if (tick == 30)
                p.disableMidiLearn();
            p.tuner.setParameterValue (Tuner::Status, 1.0f);
            p.tuner.setParameterValue (Tuner::Mute, 1.0f);
            footer.idle (true);
            EXPECT_EQ (p.tuner.getParameterValue (Tuner::Status), 0.0f);
            EXPECT_EQ (p.tuner.getParameterValue (Tuner::Mute), 0.0f);
            p.dispatchAudioThreadEvents();
        }
        messageThreadDone.store (true);
        audio.join();
        EXPECT_GT (report.blocks, 0);
        EXPECT_TRUE (report.firstFault.empty()) << report.firstFault;
        EXPECT_GT (footer.inputMeterLeft.getLevel(), 0.0);
    }
    p.setSessionMetadataValue (Session::TunerMute, Vantor::Variant (false));
    p.releaseResources();
}

} // namespace FooterThreadsTestFile
