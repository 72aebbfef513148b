// The tuner views read the tuner while an audio thread feeds it through the processor, and write the tuner's session
// values meanwhile. A ThreadSanitizer suite: the views take no lock, so whatever they read must be atomic.
#include "EditorTestSupport.h"

#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace TunerViewsThreadsTestFile
{
using Session = TessivarAudioProcessor::Metadata::Session;
using P = TessivarAudioProcessor::Parameter;

// The test body plays the message thread and the std::thread below plays the audio thread. They
// pace each other through two atomics: blocksStarted lets the tick loop wait for audio, and
// messageThreadDone tells the audio run to stop.
TEST (TunerViewsThreads, ViewsTickWhileTheAudioThreadFeedsTheTuner)
{
    auto& shared = editor_test::sharedProcessor();
    TessivarAudioProcessor& p = *shared.processor;
    // The processor is shared, so its initial state is restored first and nothing set on it
    // earlier leaks into this run.
    p.setStateInformation (shared.initialState.getData(), (int)shared.initialState.getSize());
    p.setPlayConfigDetails (2, 2, 44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    for (int index : { (int)P::ampAStatus, (int)P::ampBStatus, (int)P::cabAStatus, (int)P::cabBStatus })
        p.getParameters()[index]->setValueNotifyingHost (0.0f);
    p.flushParameterMirror();
    p.tuner.setParameterValue (Vantor::GuitarTuner::Parameters::Status, 1.0f);

    {
        // Both views live in this inner scope, so they are destroyed after the audio thread is
        // joined and before the tuner is switched off and the resources are released.
        TunerComponent popup (p);
        TunerMiniComponent mini (p);

        std::atomic<bool> messageThreadDone{ false };
        std::atomic<bool> audioDone{ false };
        std::atomic<int> blocksStarted{ 0 };
        juce::MidiBuffer midi;
        processor_test::AudioThreadReport report;
        std::thread audio (
            [&]
            {
                // The report is a plain object: the audio thread writes it, and it may be read
                // here only after join().
                report = processor_test::runAudioThread (
                    p, 512,
                    [&] (int block)
                    {
                        blocksStarted.store (block + 1);
                        return !messageThreadDone.load();
                    },
                    [] (juce::AudioBuffer<float>& buffer, int block)
                    {
                        // 440 Hz and 466 Hz alternating every eight blocks.
                        const double hz = (block / 8) % 2 == 0 ? 440.0 : 466.16;
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                        {
                            // Time counts from the first block, so the sine runs on without a
                            // break between blocks of one pitch: block 3 starts at sample 1536,
                            // about 34.8 ms.
                            const double t = (double)(block * buffer.getNumSamples() + i) / 44100.0;
                            const auto v = (float)(0.5 * std::sin (2.0 * std::numbers::pi * hz * t));
                            buffer.setSample (0, i, v);
                            buffer.setSample (1, i, v);
                        }
                    },
                    [&midi] (int) -> juce::MidiBuffer& { return midi; }, audioDone);
            });

        for (int tick = 0; tick < 50; ++tick)
        {
            // A block for every tick at least, however loaded the machine: the two threads overlap.
            while (blocksStarted.load() <= tick)
                std::this_thread::yield();
            popup.idle (true);
            mini.idle (true);
            // Both values differ from those of the previous tick: the frequency steps through 430
            // to 449 and the sensitivity through 0.0 to 0.9.
            p.setSessionMetadataValue (Session::TunerFrequency, Vantor::Variant (430.0 + (tick % 20)));
            p.setSessionMetadataValue (Session::TunerSensitivity, Vantor::Variant ((tick % 10) / 10.0));
            p.dispatchAudioThreadEvents();
        }
        // The flag must be set before the join, since the block callback keeps asking for more
        // audio until it sees it.
        messageThreadDone.store (true);
        audio.join();
        EXPECT_GT (report.blocks, 0);
        EXPECT_TRUE (report.firstFault.empty()) << report.firstFault;
    }
    p.tuner.setParameterValue (Vantor::GuitarTuner::Parameters::Status, 0.0f);
    p.releaseResources();
}

} // namespace TunerViewsThreadsTestFile
