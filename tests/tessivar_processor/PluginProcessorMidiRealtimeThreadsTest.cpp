// The block's MIDI on an audio thread of its own, as the player delivers it: SysEx and other system messages, storms
// of MIDI-bound knob events, and the non-finite guard's memory reset, each inside the real-time scope (no
// allocation, free, lock or system call but the semaphore post that wakes the cabinets' render thread). And the
// coalescing of a block's changes: each parameter takes its last value, in the order of the last events.
// A ThreadSanitizer suite.

#include "ProcessorTestSupport.h"

#include "AllocationCounter.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpReactive.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_core/json/JSONParser.h"

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace PluginProcessorMidiRealtimeThreadsTestFile
{
using namespace processor_test;
using tessivar::test::RealtimeCounts;
using tessivar::test::RealtimeScope;
using P = TessivarParameter;

/** CC 30-33 drive the Purple Nightmare's four power-amp knobs of chain A, CC 34 the output level, CC 20 the amp A
    model; program change 5 toggles the delay. */
const char* const midiBindings = "{ \"CC\" : [ "
                                 "{ \"30\" : \"Amp 6A Master\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"31\" : \"Amp 6A Presence\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"32\" : \"Amp 6A Depth\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"33\" : \"Amp 6A Feedback\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"34\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"20\" : \"Amp A Model\", \"Min\" : 0, \"Max\" : 1 } ], "
                                 "\"PC\" : [ { \"5\" : \"Delay Status\", \"Min\" : 0, \"Max\" : 1 } ] }";

struct PluginProcessorMidiThreads : ConstructedProcessorTest
{
    static constexpr int blockSize = 128;

    PluginProcessorMidiThreads()
    {
        Vantor::Variant json;
        EXPECT_TRUE (Vantor::JSONParser::parse (midiBindings, json).isOk());
        EXPECT_TRUE (processor->getMidiLearnHandler()->importBindingsFromJSON (json, true).isOk());
        processor->getParameters()[P::ampAModel]->setValueNotifyingHost (0.99f); // the Purple Nightmare
        processor->setPlayConfigDetails (2, 2, 48000.0, blockSize);
        processor->prepareToPlay (48000.0, blockSize);
        processor->routingMode.store (2);
    }

    /** One block on a thread of its own inside the real-time scope: what it did. */
    RealtimeCounts processOnAudioThread (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        RealtimeCounts counts;
        std::thread audio (
            [&]
            {
                using Reactive = VantorLib::BrannochReravuZoduzirirPowerAmpReactive;
                const int evaluationsBefore = Reactive::getTapEvaluationsOnThisThread();
                RealtimeScope scope;
                processor->processBlock (buffer, midi);
                counts = scope.counts();
                tapEvaluations = Reactive::getTapEvaluationsOnThisThread() - evaluationsBefore;
            });
        audio.join();
        return counts;
    }

    /** The power-amp tap evaluations the last block ran. */
    int tapEvaluations = 0;

    /** A block of a quiet sine on both channels. */
    static juce::AudioBuffer<float> sineBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.2f * std::sin (0.05f * static_cast<float> (i)));
        return buffer;
    }

    float stored (int index) const { return processor->getStoredParameterValue (index); }
};

// SysEx of every length (identity replies, editor dumps), clock and active sensing, a truncated controller and a
// stray data byte around one bound controller: nothing allocates, the controller still sets its parameter.
TEST_F (PluginProcessorMidiThreads, SysExBurstNeitherAllocatesNorHidesTheBoundController)
{
    juce::MidiBuffer midi;
    std::vector<juce::uint8> sysex (600);
    for (int k = 0; k < 40; ++k)
    {
        const int length = 2 + 15 * k;
        sysex[0] = 0xf0;
        for (int i = 1; i < length - 1; ++i)
            sysex[static_cast<std::size_t> (i)] = static_cast<juce::uint8> ((i * 7 + k) & 0x7f);
        sysex[static_cast<std::size_t> (length - 1)] = 0xf7;
        midi.addEvent (sysex.data(), length, k);
        const juce::uint8 clock = 0xf8, sensing = 0xfe;
        midi.addEvent (&clock, 1, k);
        midi.addEvent (&sensing, 1, k);
    }
    const juce::uint8 truncated[] = { 0xb0, 34 };
    midi.addEvent (truncated, 2, 50);
    const juce::uint8 stray[] = { 0x22, 0x40 };
    midi.addEvent (stray, 2, 51);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 34, 127), 60);
    for (int k = 0; k < 20; ++k)
    {
        sysex[0] = 0xf0;
        sysex[499] = 0xf7;
        midi.addEvent (sysex.data(), 500, 61 + k);
    }

    juce::AudioBuffer<float> buffer = sineBlock();
    const RealtimeCounts counts = processOnAudioThread (buffer, midi);
    EXPECT_TRUE (counts.isClean()) << counts;
    EXPECT_EQ (stored (P::outputLevel), 1.0f);
    EXPECT_EQ (processor->outputGain.load(), 2.0f);
}

// 64 events of each heavy knob in one block, and of all four interleaved: nothing allocates, locks or calls the
// system, and each knob ends on its last event's value.
TEST_F (PluginProcessorMidiThreads, KnobStormsRunInTheScopeAndEndOnTheLastValues)
{
    // Each knob alone, then the four interleaved.
    for (const auto [first, last] :
         { std::pair{ 30, 30 }, std::pair{ 31, 31 }, std::pair{ 32, 32 }, std::pair{ 33, 33 }, std::pair{ 30, 33 } })
    {
        SCOPED_TRACE (testing::Message() << first << " .. " << last);
        juce::MidiBuffer midi;
        for (int k = 0; k < 64; ++k)
            for (int c = first; c <= last; ++c)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, c, (k * 13 + c) % 128), k);
        juce::AudioBuffer<float> buffer = sineBlock();
        const RealtimeCounts counts = processOnAudioThread (buffer, midi);
        EXPECT_TRUE (counts.isClean()) << counts;
        for (int c = first; c <= last; ++c)
            EXPECT_EQ (stored (P::amp6AMaster + (c - 30)), static_cast<float> ((63 * 13 + c) % 128) / 127.0f) << c;
        // Each knob reaches the models once, and each tap is evaluated once for the chain's two instances.
        if (first == 30 && last == 30)
            EXPECT_EQ (tapEvaluations, 2);
        EXPECT_LE (tapEvaluations, 2);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
}

// A sample that is not a number: the guard zeroes it and resets the memory of every module on the audio thread,
// within the scope (the radial cabinets only post their renderings).
TEST_F (PluginProcessorMidiThreads, NonFiniteGuardResetsTheMemoryWithinTheScope)
{
    juce::MidiBuffer midi;
    for (int warm = 0; warm < 4; ++warm)
    {
        juce::AudioBuffer<float> buffer = sineBlock();
        processOnAudioThread (buffer, midi);
    }
    ASSERT_GT (processor->inputPeakHolder.getValue(), 0.0f);

    juce::AudioBuffer<float> buffer = sineBlock();
    buffer.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 90, std::numeric_limits<float>::infinity());
    const RealtimeCounts counts = processOnAudioThread (buffer, midi);
    EXPECT_TRUE (counts.isClean()) << counts;
    EXPECT_EQ (processor->inputPeakHolder.getValue(), 0.0f); // the reset ran
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << " " << i;
}

// Coalescing: two toggles of one program change cancel; the amp model's last value decides the cabinet the lock
// follows with; a knob changed and changed back within the block ends where it began.
TEST_F (PluginProcessorMidiThreads, ABlocksChangesTakeEachParametersLastValue)
{
    const float delayBefore = stored (P::delayStatus);
    juce::MidiBuffer toggles;
    toggles.addEvent (juce::MidiMessage::programChange (1, 5), 1);
    toggles.addEvent (juce::MidiMessage::programChange (1, 5), 2);
    juce::AudioBuffer<float> buffer = sineBlock();
    processOnAudioThread (buffer, toggles);
    EXPECT_EQ (stored (P::delayStatus), delayBefore);

    juce::MidiBuffer once;
    once.addEvent (juce::MidiMessage::programChange (1, 5), 3);
    processOnAudioThread (buffer, once);
    EXPECT_NE (stored (P::delayStatus), delayBefore);

    // Amp 4, then amp 2, under the amp-cabinet lock of chain A: the cabinet follows amp 2.
    ASSERT_TRUE (
        processor->setMetadataValue (Vantor::String (TessivarMetadata::AmpCabinetALocked), Vantor::Variant (true))
            .isOk());
    processor->refreshAmpCabinetLocks();
    juce::MidiBuffer models;
    models.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);  // 64 / 127 -> amp 4
    models.addEvent (juce::MidiMessage::controllerEvent (1, 30, 10), 1);  // a knob of amp 6 between them
    models.addEvent (juce::MidiMessage::controllerEvent (1, 20, 30), 2);  // 30 / 127 -> amp 2
    models.addEvent (juce::MidiMessage::controllerEvent (1, 30, 100), 3); // and back up
    models.addEvent (juce::MidiMessage::controllerEvent (1, 30, 10), 4);  // and down again
    processOnAudioThread (buffer, models);
    processor->applyPendingCabinetFollow();
    EXPECT_EQ (stored (P::ampAModel), 30.0f / 127.0f);
    EXPECT_EQ (stored (P::amp6AMaster), 10.0f / 127.0f);
    EXPECT_EQ (processor->cabSimA.getMetadataValue (CabSimulator::Metadata::InternalCabinet).stringValue(),
               Vantor::String ("Cab 2"));

    const float master = stored (P::amp6AMaster);
    juce::MidiBuffer back;
    back.addEvent (juce::MidiMessage::controllerEvent (1, 30, 90), 0);
    back.addEvent (juce::MidiMessage::controllerEvent (1, 30, 10), 1);
    processOnAudioThread (buffer, back);
    EXPECT_EQ (stored (P::amp6AMaster), master);
}

} // namespace PluginProcessorMidiRealtimeThreadsTestFile
