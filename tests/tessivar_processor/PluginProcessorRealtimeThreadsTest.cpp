// The whole processor on an audio thread of its own, as the player calls it, while the message thread sweeps every
// parameter: no allocation, free, lock or system call (no wake-up of another thread, no sleep) inside processBlock.
// A ThreadSanitizer suite: whatever the message thread hands the audio thread goes through atomics.

#include "ProcessorTestSupport.h"

#include "AllocationCounter.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_core/json/JSONParser.h"

#include <atomic>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace PluginProcessorRealtimeThreadsTestFile
{
using namespace processor_test;
using tessivar::test::RealtimeScope;
using P = TessivarParameter;

struct PluginProcessorRealtimeThreads : ReportingProcessorTest
{
};

/** CCs 20-24 drive the amp A model, the mixer level, the delay status, the output level and the microphone of chain
    A's cabinet (which posts a render request to the cabinet engines from the audio thread). */
const char* const bindings = "{ \"CC\" : [ "
                             "{ \"20\" : \"Amp A Model\", \"Min\" : 0, \"Max\" : 1 }, "
                             "{ \"21\" : \"Mixer Level\", \"Min\" : 0, \"Max\" : 1 }, "
                             "{ \"22\" : \"Delay Status\", \"Min\" : 0, \"Max\" : 1 }, "
                             "{ \"23\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1 }, "
                             "{ \"24\" : \"Cab A Mic X\", \"Min\" : 0, \"Max\" : 1 } ] }";

/** The player's loop with a sine in both channels and the CCs of the bindings above in every block. */
AudioThreadReport runAudioThread (TessivarAudioProcessor& p, int numBlocks, int blockSize, std::atomic<bool>& done)
{
    std::vector<juce::MidiBuffer> midi (8);
    for (size_t k = 0; k < midi.size(); ++k)
        for (int cc = 20; cc < 25; ++cc)
            midi[k].addEvent (juce::MidiMessage::controllerEvent (1, cc, static_cast<int> ((k * 37 + cc * 11) % 128)),
                              static_cast<int> ((k * 13 + cc) % static_cast<size_t> (blockSize)));
    return processor_test::runAudioThread (
        p, blockSize, [numBlocks] (int block) { return block < numBlocks; },
        [blockSize] (juce::AudioBuffer<float>& buffer, int block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (block * blockSize + i)));
        },
        [&midi] (int block) -> juce::MidiBuffer& { return midi[static_cast<size_t> (block) % midi.size()]; }, done);
}

TEST_F (PluginProcessorRealtimeThreads, ProcessBlockNeitherAllocatesLocksNorCallsTheSystemWhileParametersMove)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::Variant json;
    ASSERT_TRUE (Vantor::JSONParser::parse (bindings, json).isOk());
    ASSERT_TRUE (p.getMidiLearnHandler()->importBindingsFromJSON (json, true).isOk());

    std::mt19937 random (45);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    constexpr int blockSize = 256;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int routing : { 0, 1, 2 })
            for (float mixer : { 0.0f, 1.0f })
            {
                p.setPlayConfigDetails (2, 2, rate, blockSize);
                p.prepareToPlay (rate, blockSize);
                p.routingMode.store (routing);
                p.getParameters()[P::mixerMode]->setValueNotifyingHost (mixer);

                std::atomic<bool> done{ false };
                AudioThreadReport report;
                std::thread audio ([&] { report = runAudioThread (p, 120, blockSize, done); });
                // The message thread meanwhile: every parameter moves, the mirror flushes, the queued events run.
                while (!done.load())
                {
                    for (int index = 0; index < P::count && !done.load(); ++index)
                    {
                        if (index == P::mixerMode || index == P::routing)
                            continue;
                        p.getParameters()[index]->setValueNotifyingHost (unit (random));
                        if (index % 16 == 0)
                        {
                            p.flushParameterMirror();
                            p.dispatchAudioThreadEvents();
                            p.refreshAmpCabinetLocks();
                            p.applyPendingCabinetFollow();
                        }
                    }
                }
                audio.join();
                EXPECT_GT (report.blocks, 0);
                EXPECT_TRUE (report.firstFault.empty())
                    << rate << " Hz, routing " << routing << ", mixer " << mixer << ": " << report.firstFault;
            }
}

// A CC bound to "Amp A Model" switches the amp slot within the block; with the lock on, chain A's cabinets follow at
// the next message-thread apply.
TEST_F (PluginProcessorRealtimeThreads, BoundAmpModelSwitchesInTheBlockAndTheCabinetFollowsLater)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::Variant json;
    ASSERT_TRUE (Vantor::JSONParser::parse (bindings, json).isOk());
    ASSERT_TRUE (p.getMidiLearnHandler()->importBindingsFromJSON (json, true).isOk());
    p.setPlayConfigDetails (1, 1, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    p.refreshAmpCabinetLocks();
    const auto slot = [&p]
    { return static_cast<AmpSimulator&> (*p.ampChainA.getHostedProcessors()[0]).getCurrentAmpSlot(); };

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 3); // 64 / 127 -> amp 4
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (1, 64);
            buffer.clear();
            p.processBlock (buffer, midi);
        });
    audio.join();
    EXPECT_EQ (slot(), 3);
    EXPECT_EQ (p.cabSimA.getMetadataValue (CabSimulator::Metadata::InternalCabinet).stringValue(),
               Vantor::String ("Cab 1"));
    p.applyPendingCabinetFollow();
    EXPECT_EQ (p.cabSimA.getMetadataValue (CabSimulator::Metadata::InternalCabinet).stringValue(),
               Vantor::String ("Cab 4"));
    EXPECT_EQ (p.cabSimA.getMetadataValue (CabSimulator::Metadata::InternalCabinet2).stringValue(),
               Vantor::String ("Cab 4"));
}

// CCs bound to the five special functions and to a "Tap" binding, every block, on an audio thread of its own while the
// message thread runs what they queue (program switches, tuner toggles, tempo taps): the audio side only posts.
struct SpecialBindingsRealtimeThreads : ReportingProcessorTest
{
    /** "Tap Tempo" posts its tap as in the standalone application. */
    StandaloneApplicationScope standalone;
};

TEST_F (SpecialBindingsRealtimeThreads, SpecialAndTapBindingsNeitherAllocateNorLockOnTheAudioThread)
{
    TessivarAudioProcessor& p = *processor;
    const char* const specialBindings =
        "{ \"CC\" : [ "
        "{ \"40\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }, "
        "{ \"41\" : \"Preset - Previous\", \"Min\" : 0, \"Max\" : 1 }, "
        "{ \"42\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, "
        "\"Data\" : { \"Bank\" : \"01 Brannoch Guitar Tones\", \"Preset\" : \"Triple Tight\" } }, "
        "{ \"43\" : \"Tuner - Show/Hide\", \"Min\" : 0, \"Max\" : 1 }, "
        "{ \"44\" : \"Tap Tempo\", \"Min\" : 0, \"Max\" : 1 }, "
        "{ \"45\" : \"Delay Delay Time\", \"Min\" : 100, \"Max\" : 1000, \"Tap\" : true } ] }";
    Vantor::Variant json;
    ASSERT_TRUE (Vantor::JSONParser::parse (specialBindings, json).isOk());
    ASSERT_TRUE (p.getMidiLearnHandler()->importBindingsFromJSON (json, true).isOk());
    for (std::uint8_t controller = 40; controller <= 45; ++controller)
        ASSERT_EQ (p.getMidiLearnHandler()->getCCBindings (controller).getSize(), 1) << int (controller);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());

    constexpr int blockSize = 128;
    p.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> done{ false };
    std::string firstFault;
    int blocks = 0;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int controller = 40; controller <= 45; ++controller)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 127), controller - 40);
            while (blocks < 200)
            {
                buffer.clear();
                const juce::ScopedLock lock (p.getCallbackLock());
                if (p.isSuspended())
                {
                    std::this_thread::yield();
                    continue;
                }
                RealtimeScope scope;
                p.processBlock (buffer, midi);
                tessivar::test::RealtimeCounts counts = scope.counts();
                if (!counts.isClean() && firstFault.empty())
                {
                    std::ostringstream text;
                    text << "block " << blocks << ": " << counts;
                    firstFault = text.str();
                }
                ++blocks;
            }
            done.store (true);
        });
    while (!done.load())
    {
        p.flushParameterMirror();
        p.dispatchAudioThreadEvents();
        p.refreshAmpCabinetLocks();
        p.applyPendingCabinetFollow();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    audio.join();
    p.dispatchAudioThreadEvents();
    EXPECT_EQ (blocks, 200);
    EXPECT_TRUE (firstFault.empty()) << firstFault;
}

} // namespace PluginProcessorRealtimeThreadsTestFile
