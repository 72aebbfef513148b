// The bridge's audio thread: every MIDI path runs there without allocating, freeing, locking or
// calling the system, and what it hands to the message thread arrives there in order, with the
// audio thread's tap times.

#include "TestApplications.h"

#include "AllocationCounter.h"
#include "TestSupport.h"
#include "vantor_audio/tempo/MonotonicClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationRealtimeTestFile
{

using namespace bridge_test;
using tessivar::test::RealtimeCounts;
using tessivar::test::RealtimeScope;
using Vantor::MidiBinding;
using Vantor::juce_ext::AudioThreadEvent;
using Vantor::juce_ext::AudioThreadEventQueue;

namespace
{
juce::MidiMessage cc (int number, int value = 127)
{
    return juce::MidiMessage::controllerEvent (1, number, value);
}

juce::MidiMessage pc (int number)
{
    return juce::MidiMessage::programChange (1, number);
}

/** Every kind of binding: a parameter on CC 20, a program-change toggle on PC 7, a tap on CC 30,
    and the five special functions. */
const char* const everyBinding = "{ \"CC\" : [ "
                                 "{ \"20\" : \"Input Level\", \"Min\" : 0.2, \"Max\" : 0.8 }, "
                                 "{ \"30\" : \"Tone\", \"Min\" : 200, \"Max\" : 2000, \"Tap\" : true }, "
                                 "{ \"21\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"22\" : \"Preset - Previous\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"23\" : \"Tuner - Show/Hide\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"24\" : \"Tap Tempo\", \"Min\" : 0, \"Max\" : 1, \"Tap\" : true } ], "
                                 "\"PC\" : [ { \"7\" : \"Tone\", \"Min\" : 0, \"Max\" : 1 }, "
                                 "{ \"1\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, "
                                 "\"Data\" : { \"Bank\" : \"Factory\", \"Preset\" : \"Crunch\" } } ] }";

/** Records, on the message thread, the programs it switches to and the events of its own kinds. */
class RecordingApplication : public MidiApplication
{
public:
    using MidiApplication::MidiApplication;

    void onCurrentProgramChange() override { programs.push_back (currentProgramName().toStdString()); }
    void onAudioThreadEvent (const AudioThreadEvent& event) override { ownEvents.push_back (event.target); }

    std::vector<std::string> programs;
    std::vector<int> ownEvents;
};

struct AudioApplicationRealtime : JuceTest
{
    tessivar::test::TemporaryFolder folder;
    RecordingApplication application{ folder.file ("GlobalMidiBindings.rlmb") };
    juce::AudioBuffer<float> buffer{ 2, 64 };

    AudioApplicationRealtime() { buffer.clear(); }

    /** Runs the blocks on a thread of its own, the audio thread, and returns what it did there. */
    RealtimeCounts onAudioThread (std::vector<juce::MidiBuffer>& blocks)
    {
        RealtimeCounts seen{ 1, 1, 1, 1 };
        std::thread audio (
            [&]
            {
                RealtimeScope scope;
                for (juce::MidiBuffer& midi : blocks)
                    application.processBlock (buffer, midi);
                seen = scope.counts();
            });
        audio.join();
        return seen;
    }
};
} // namespace

// Controller and program-change changes, taps, each special action, a learn commit and the
// selection of a program by a program change, all through processBlock.
TEST_F (AudioApplicationRealtime, EveryMidiPathRunsWithoutAllocatingLockingOrCallingTheSystem)
{
    application.bind (everyBinding, false);
    application.enableMidiLearn (1, morph, 0.0f, 1.0f, Variant(), false, std::nullopt);
    std::vector<juce::MidiBuffer> blocks = {
        MidiApplication::midiOf ({ cc (40) }), // the learn commit
        MidiApplication::midiOf ({ cc (20, 64), pc (7), cc (30), cc (24), cc (23) }),
        MidiApplication::midiOf ({ cc (21), cc (22), cc (30) }),
        MidiApplication::midiOf ({ pc (1), cc (30) }),
    };

    const RealtimeCounts seen = onAudioThread (blocks);
    EXPECT_TRUE (seen.isClean()) << seen;

    // The commit, three taps and five special actions wait for the message thread.
    EXPECT_EQ (application.getAudioThreadEvents().getNumQueued(), 9);
    settle (application);
    EXPECT_EQ (application.getAudioThreadEvents().getNumQueued(), 0);
    EXPECT_EQ (application.getAudioThreadEvents().getNumDropped(), 0);

    // The learn landed, the next, previous and chosen programs were selected in that order.
    EXPECT_TRUE (application.getMidiLearnHandler()->getBinding (1, 0, morph, 40).has_value());
    EXPECT_FLOAT_EQ (application.getProgramBanks().getProgramBank (0).getProgram (0).getParameterValue (inputLevel),
                     0.1f)
        << "the program left by \"next\" is reverted";
    EXPECT_EQ (application.programs, (std::vector<std::string>{ "Lead", "User Preset 1", "Crunch" }));
    EXPECT_EQ (application.currentBankName().toStdString(), "Factory");
}

// What the audio thread did before: posting a call to the message thread and setting a host
// parameter. The scope sees their allocations, locks and the write to the message queue.
TEST_F (AudioApplicationRealtime, TheScopeSeesPostedCallsAndHostParameterLocks)
{
    RealtimeCounts posted;
    RealtimeCounts hostSet;
    std::thread audio (
        [&]
        {
            {
                RealtimeScope scope;
                juce::MessageManager::callAsync ([] {});
                posted = scope.counts();
            }
            RealtimeScope scope;
            application.hostParameter (tone).setValueNotifyingHost (0.3f);
            hostSet = scope.counts();
        });
    audio.join();
    pumpMessages (10);

    EXPECT_GT (posted.allocations, 0u) << posted;
    if (tessivar::test::countsLocks())
    {
        EXPECT_GT (posted.locks, 0u) << posted;
        EXPECT_GT (hostSet.locks, 0u) << hostSet;
    }
    if (tessivar::test::countsSystemCalls())
    {
        EXPECT_GT (posted.systemCalls, 0u) << posted;
    }
}

// Taps travel with the audio thread's times: three taps a second apart, all taken by the message
// thread only after the last one, still give 60 BPM, within 0.1 BPM of the times around the
// blocks that carried them.
TEST_F (AudioApplicationRealtime, TapsKeepTheAudioThreadsTimes)
{
    application.bind (everyBinding, false);
    long long before[3] = {};
    long long after[3] = {};
    std::thread audio (
        [&]
        {
            juce::MidiBuffer tap = MidiApplication::midiOf ({ cc (30) });
            for (int i = 0; i < 3; ++i)
            {
                if (i > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
                before[i] = Vantor::MonotonicClock::getMilliseconds();
                application.processBlock (buffer, tap);
                after[i] = Vantor::MonotonicClock::getMilliseconds();
            }
        });
    audio.join();
    ASSERT_EQ (application.getAudioThreadEvents().getNumQueued(), 3);
    settle (application);

    // Tone maps the tap interval from 200 ms (0) to 2000 ms (1). Each tap was taken between the
    // times read around its block: the tempo lies within 0.1 BPM of what those times allow.
    const double interval = 200.0 + 1800.0 * application.hostValue (tone);
    const double bpm = 60000.0 / interval;
    const double shortest = static_cast<double> (before[2] - after[0]) / 2.0;
    const double longest = static_cast<double> (after[2] - before[0]) / 2.0;
    EXPECT_GE (bpm, 60000.0 / longest - 0.1) << "interval " << interval;
    EXPECT_LE (bpm, 60000.0 / shortest + 0.1) << "interval " << interval;
}

// A sequence of special actions in one block runs on the message thread in the order it came.
TEST_F (AudioApplicationRealtime, SpecialActionsRunInTheirOrder)
{
    application.bind (everyBinding, false);
    std::vector<juce::MidiBuffer> blocks = {
        MidiApplication::midiOf ({ cc (21), cc (21), cc (22), pc (1), cc (21) }),
    };
    EXPECT_TRUE (onAudioThread (blocks).isClean());
    EXPECT_TRUE (application.programs.empty());
    settle (application);

    // Lead, Clean, back to Lead, then Factory's Crunch; "next" in a bank of one program stays.
    EXPECT_EQ (application.programs, (std::vector<std::string>{ "Lead", "Clean", "Lead", "Crunch" }));
}

// A MIDI-driven change writes only the mirror on the audio thread; the message thread tells the
// host parameter and its listeners at the timer's next tick, so within one timer period: the tick
// that takes the write from the mirror is the one that tells the host.
TEST_F (AudioApplicationRealtime, TheHostParameterIsToldOnTheMessageThreadWithinOneTimerPeriod)
{
    struct HostListener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float newValue) override
        {
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            value = newValue;
            calls.fetch_add (1);
        }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<int> calls{ 0 };
        bool onMessageThread = false;
        float value = -1.0f;
    } listener;
    application.hostParameter (inputLevel).addListener (&listener);
    application.bind (everyBinding, false);

    std::vector<juce::MidiBuffer> blocks = { MidiApplication::midiOf ({ cc (20, 127) }) };
    const int changesBefore = application.parameterChanges.load();
    std::thread audio ([&] { application.processBlock (buffer, blocks[0]); });
    audio.join();
    EXPECT_EQ (listener.calls.load(), 0) << "the audio thread told the host itself";
    EXPECT_FLOAT_EQ (application.getStoredParameterValue (inputLevel), 0.8f);
    ASSERT_TRUE (application.hasUnflushedParameterValues());

    // Run the message loop until a timer tick has taken the write: that tick told the host.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 2000;
    while (application.hasUnflushedParameterValues() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (1);
    const int callsAtTheTick = listener.calls.load();
    application.hostParameter (inputLevel).removeListener (&listener);

    EXPECT_EQ (callsAtTheTick, 1);
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_FLOAT_EQ (listener.value, 0.8f);
    EXPECT_FLOAT_EQ (application.hostValue (inputLevel), 0.8f);
    EXPECT_FLOAT_EQ (application.current().getParameterValue (inputLevel), 0.8f);
    // The module heard the value once, on the audio thread: telling the host did not repeat it,
    // and a MIDI-driven change is not recorded for undo.
    EXPECT_EQ (application.parameterChanges.load() - changesBefore, 1);
    EXPECT_EQ (application.getUndoRedoHandler().getNumActions(), 0);
}

// The queue holds 256 events; more are dropped and counted, and what was queued runs in order.
TEST_F (AudioApplicationRealtime, AFullQueueDropsAndCountsTheRest)
{
    std::size_t freeOfFaults = 0;
    std::thread audio (
        [&]
        {
            RealtimeScope scope;
            for (int i = 0; i < AudioThreadEventQueue::capacity + 44; ++i)
            {
                AudioThreadEvent event;
                event.kind = AudioThreadEvent::firstApplicationKind + 1;
                event.target = i;
                application.postToMessageThread (event);
            }
            freeOfFaults = scope.counts().isClean() ? 1 : 0;
        });
    audio.join();
    EXPECT_EQ (freeOfFaults, 1u);
    EXPECT_EQ (application.getAudioThreadEvents().getNumQueued(), AudioThreadEventQueue::capacity);
    EXPECT_EQ (application.getAudioThreadEvents().getNumDropped(), 44);

    application.dispatchAudioThreadEvents();
    ASSERT_EQ (application.ownEvents.size(), static_cast<std::size_t> (AudioThreadEventQueue::capacity));
    for (int i = 0; i < AudioThreadEventQueue::capacity; ++i)
        EXPECT_EQ (application.ownEvents[static_cast<std::size_t> (i)], i);
}

// A handler replaced while a learn commit of the old one waits in the queue: the commit does not
// land on the new handler's learn, and the old handler is deleted once nothing uses it.
TEST_F (AudioApplicationRealtime, AReplacedHandlersCommitDoesNotReachItsSuccessor)
{
    struct CountedHandler : Vantor::MidiLearnHandler
    {
        CountedHandler (const std::string& file, std::atomic<int>& deletionsToCount)
            : MidiLearnHandler (makePrototype(), Vantor::File (file.c_str()), "MIDI Bindings"),
              deletions (deletionsToCount)
        {
        }
        ~CountedHandler() override { deletions.fetch_add (1); }
        std::atomic<int>& deletions;
    };
    std::atomic<int> deletions{ 0 };
    application.registerMidiLearnHandler (new CountedHandler (folder.file ("first.rlmb"), deletions));
    application.enableMidiLearn (0, tone, 0.0f, 1.0f, Variant(), false, std::nullopt);
    application.process ({ cc (50) }); // the commit waits in the queue
    ASSERT_EQ (application.getAudioThreadEvents().getNumQueued(), 1);

    application.registerMidiLearnHandler (new CountedHandler (folder.file ("second.rlmb"), deletions));
    application.enableMidiLearn (0, tone, 0.0f, 1.0f, Variant(), false, std::nullopt);
    settle (application);

    EXPECT_TRUE (application.isLearningMidi());
    EXPECT_FALSE (application.getMidiLearnHandler()->hasCCBinding (50));
    EXPECT_EQ (deletions.load(), 1);
}

} // namespace AudioApplicationRealtimeTestFile
