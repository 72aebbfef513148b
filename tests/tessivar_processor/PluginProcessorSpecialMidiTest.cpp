// The tuner toggle and tap tempo of the special MIDI bindings: what the audio side queues for each special id, and
// what the message thread makes of it when the queue is drained by the bridge's timer (a pumped message loop).

#include "ProcessorTestSupport.h"

#include "AllocationCounter.h"
#include "PluginEditor/PluginEditor.h"
#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_core/json/JSONParser.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace PluginProcessorSpecialMidiTestFile
{
using namespace processor_test;
using Vantor::MidiBinding;
using Vantor::juce_ext::AudioThreadEvent;
using M = TessivarMetadata;

/** CCs 40-44 drive the five special functions, in id order. */
constexpr int firstSpecialController = 40;
const char* const specialBindings = "{ \"CC\" : [ "
                                    "{ \"40\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }, "
                                    "{ \"41\" : \"Preset - Previous\", \"Min\" : 0, \"Max\" : 1 }, "
                                    "{ \"42\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1 }, "
                                    "{ \"43\" : \"Tuner - Show/Hide\", \"Min\" : 0, \"Max\" : 1 }, "
                                    "{ \"44\" : \"Tap Tempo\", \"Min\" : 0, \"Max\" : 1 } ] }";

int controllerFor (int specialId)
{
    return firstSpecialController + (specialId - MidiBinding::presetNext);
}

void importSpecialBindings (TessivarAudioProcessor& p)
{
    Vantor::Variant json;
    ASSERT_TRUE (Vantor::JSONParser::parse (specialBindings, json).isOk());
    ASSERT_TRUE (p.getMidiLearnHandler()->importBindingsFromJSON (json, true).isOk());
}

/** One block carrying a controller change (value 127) for each number, in order. */
void processControllers (TessivarAudioProcessor& p, std::initializer_list<int> controllers)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (int controller : controllers)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 127), position++ % 64);
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    p.processBlock (buffer, midi);
}

/** The queued events, taken out of the queue (they will not run). */
std::vector<AudioThreadEvent> takeQueued (TessivarAudioProcessor& p)
{
    std::vector<AudioThreadEvent> events (Vantor::juce_ext::AudioThreadEventQueue::capacity);
    auto& queue = const_cast<Vantor::juce_ext::AudioThreadEventQueue&> (p.getAudioThreadEvents());
    events.resize (static_cast<size_t> (queue.take (events.data(), static_cast<int> (events.size()))));
    return events;
}

/** Runs the message loop until the processor's timer has run what the audio side queued (at most two seconds). */
void settle (const TessivarAudioProcessor& p)
{
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 2000;
    do
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    while (p.getAudioThreadEvents().getNumQueued() > 0 && juce::Time::getMillisecondCounter() < deadline);
}

/** Tap times chosen by the tests. The special taps share one calculator for the process, so every series starts well
    after any tap before it (the test clock's or the monotonic clock's), which also keeps it far from 0. */
class TestTapClock
{
public:
    /** Longer than the calculator's longest interval: no series reaches back to an earlier one. */
    static constexpr long long pauseMs = 10000;

    TestTapClock() : now (std::max (latest(), Vantor::MonotonicClock::getMilliseconds()) + pauseMs) { latest() = now; }

    long long advance (long long milliseconds)
    {
        now += milliseconds;
        latest() = now;
        return now;
    }

    long long time() const noexcept { return now; }

private:
    static long long& latest()
    {
        static long long last = 0;
        return last;
    }

    long long now;
};

void postTap (TessivarAudioProcessor& p, long long timeMs)
{
    AudioThreadEvent event;
    event.kind = TessivarAudioProcessor::tapTempoEvent;
    event.target = MidiBinding::tapTempo;
    event.tapTimeMs = timeMs;
    ASSERT_TRUE (p.postToMessageThread (event));
}

/** The program's "Preset BPM" when it is a double; NaN otherwise. */
double presetTempo (TessivarAudioProcessor& p)
{
    const Vantor::Variant value = p.getMetadataValue (M::PresetBPM);
    return value.getType() == Vantor::Variant::Type::Double ? value.doubleValue() : std::nan ("");
}

/** A processor made as inside the standalone application, with the special bindings. */
struct SpecialMidi : ProcessorTest
{
    SpecialMidi()
    {
        importSpecialBindings (*processor);
        processor->setPlayConfigDetails (1, 1, 48000.0, 64);
        processor->prepareToPlay (48000.0, 64);
    }

    StandaloneApplicationScope standalone;
    std::unique_ptr<TessivarAudioProcessor> processor = std::make_unique<TessivarAudioProcessor>();
};

TEST_F (SpecialMidi, TapSeriesSetThePresetTempo)
{
    constexpr double none = 0.0;
    constexpr double sentinel = 77.0;
    struct Case
    {
        const char* name;
        std::vector<long long> gapsMs; ///< before each tap after the first
        std::vector<double> tempos;    ///< after each tap; none: "Preset BPM" unchanged
    };
    const Case cases[] = {
        { "500 ms, then 400 ms", { 500, 500, 400 }, { none, none, 120.0, 60000.0 / 450.0 } },
        { "3500 ms pauses, then three taps in a row",
          { 3500, 3500, 3500, 500, 500 },
          { none, none, none, none, none, 120.0 } },
        { "10 ms clamps to 960 BPM", { 10, 10 }, { none, none, 960.0 } },
        { "3000 ms is still a series", { 3000, 3000 }, { none, none, 20.0 } },
    };

    TessivarAudioProcessor& p = *processor;
    for (const Case& c : cases)
    {
        ASSERT_TRUE (p.setMetadataValue (M::PresetBPM, Vantor::Variant (sentinel)).isOk());
        TestTapClock clock;
        double expected = sentinel;
        for (size_t tap = 0; tap < c.tempos.size(); ++tap)
        {
            postTap (p, tap == 0 ? clock.time() : clock.advance (c.gapsMs[tap - 1]));
            settle (p);
            if (c.tempos[tap] != none)
                expected = c.tempos[tap];
            EXPECT_DOUBLE_EQ (presetTempo (p), expected) << c.name << ", tap " << tap + 1;
        }
    }
}

TEST_F (SpecialMidi, EachSpecialIdQueuesTheBaseActionAndOnlyItsOwnCall)
{
    TessivarAudioProcessor& p = *processor;
    struct Case
    {
        int id;
        std::vector<std::int32_t> kinds;
    };
    const Case cases[] = {
        { MidiBinding::presetNext, { AudioThreadEvent::specialAction } },
        { MidiBinding::presetPrevious, { AudioThreadEvent::specialAction } },
        { MidiBinding::presetUserSelected, { AudioThreadEvent::specialAction } },
        { MidiBinding::tunerShowHide, { AudioThreadEvent::specialAction, TessivarAudioProcessor::tunerToggleEvent } },
        { MidiBinding::tapTempo, { AudioThreadEvent::specialAction, TessivarAudioProcessor::tapTempoEvent } },
    };
    for (const Case& c : cases)
    {
        const long long before = Vantor::MonotonicClock::getMilliseconds();
        processControllers (p, { controllerFor (c.id) });
        const long long after = Vantor::MonotonicClock::getMilliseconds();
        const std::vector<AudioThreadEvent> events = takeQueued (p);
        ASSERT_EQ (events.size(), c.kinds.size()) << c.id;
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ (events[i].kind, c.kinds[i]) << c.id << ", event " << i;
            EXPECT_EQ (events[i].target, c.id);
            EXPECT_EQ (events[i].message.type, Vantor::MidiMessageType::controllerChange);
            EXPECT_EQ (events[i].message.number, controllerFor (c.id));
        }
        if (c.id == MidiBinding::tapTempo)
        {
            // The audio side's monotonic time, not the time the message thread runs it.
            EXPECT_GE (events[1].tapTimeMs, before);
            EXPECT_LE (events[1].tapTimeMs, after);
        }
    }

    // The base's action for the tuner and the tap ids does nothing: the program stays.
    const Vantor::String program = p.findCurrentProgram()->getName();
    ASSERT_TRUE (p.setMetadataValue (M::PresetBPM, Vantor::Variant (77.0)).isOk());
    processControllers (p, { controllerFor (MidiBinding::tunerShowHide), controllerFor (MidiBinding::tapTempo) });
    settle (p);
    EXPECT_EQ (p.findCurrentProgram()->getName(), program);
    EXPECT_EQ (presetTempo (p), 77.0); // one tap is no series
}

TEST_F (ConstructedProcessorTest, OutsideTheStandaloneApplicationTapTempoQueuesOnlyTheBaseAction)
{
    TessivarAudioProcessor& p = *processor;
    importSpecialBindings (p);
    p.setPlayConfigDetails (1, 1, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    processControllers (p, { controllerFor (MidiBinding::tapTempo) });
    const std::vector<AudioThreadEvent> events = takeQueued (p);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, AudioThreadEvent::specialAction);
}

TEST_F (SpecialMidi, TunerToggleActsOnTheOpenEditorOnly)
{
    TessivarAudioProcessor& p = *processor;
    const int tuner = controllerFor (MidiBinding::tunerShowHide);

    // Without an editor nothing happens, and nothing is remembered for the editor opened later.
    processControllers (p, { tuner });
    settle (p);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto* tessivarEditor = dynamic_cast<TessivarAudioProcessorEditor*> (editor.get());
    ASSERT_NE (tessivarEditor, nullptr);
    EXPECT_FALSE (tessivarEditor->footer.isTunerVisible());

    processControllers (p, { tuner });
    settle (p);
    EXPECT_TRUE (tessivarEditor->footer.isTunerVisible());
    processControllers (p, { tuner, tuner });
    settle (p);
    EXPECT_TRUE (tessivarEditor->footer.isTunerVisible());
    processControllers (p, { tuner });
    settle (p);
    EXPECT_FALSE (tessivarEditor->footer.isTunerVisible());
}

TEST_F (SpecialMidi, EventsOfADestroyedProcessorNeverRun)
{
    TestTapClock clock;
    {
        // Two taps and a tuner toggle still queued when the processor goes.
        TessivarAudioProcessor doomed;
        postTap (doomed, clock.time());
        postTap (doomed, clock.advance (500));
        AudioThreadEvent toggle;
        toggle.kind = TessivarAudioProcessor::tunerToggleEvent;
        toggle.target = MidiBinding::tunerShowHide;
        ASSERT_TRUE (doomed.postToMessageThread (toggle));
        EXPECT_EQ (doomed.getAudioThreadEvents().getNumQueued(), 3);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // Had the two taps reached the calculator, this third one would complete a series at 120 BPM.
    TessivarAudioProcessor& p = *processor;
    ASSERT_TRUE (p.setMetadataValue (M::PresetBPM, Vantor::Variant (77.0)).isOk());
    postTap (p, clock.advance (500));
    settle (p);
    EXPECT_EQ (presetTempo (p), 77.0);
}

TEST_F (SpecialMidi, ABurstFillsTheQueueInOrderAndDropsTheRestWithoutAllocating)
{
    TessivarAudioProcessor& p = *processor;
    settle (p);
    processControllers (p, {}); // a first block outside the count

    // 60 rounds of tuner (2 events), preset next (1) and tap (2): 300 events in one block.
    const int round[] = { controllerFor (MidiBinding::tunerShowHide), controllerFor (MidiBinding::presetNext),
                          controllerFor (MidiBinding::tapTempo) };
    juce::MidiBuffer midi;
    std::vector<std::pair<std::int32_t, int>> expected; // kind and target, in posting order
    for (int r = 0; r < 60; ++r)
        for (int controller : round)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 127), r);
            const int id = MidiBinding::presetNext + controller - firstSpecialController;
            expected.emplace_back (AudioThreadEvent::specialAction, id);
            if (id == MidiBinding::tunerShowHide)
                expected.emplace_back (TessivarAudioProcessor::tunerToggleEvent, id);
            if (id == MidiBinding::tapTempo)
                expected.emplace_back (TessivarAudioProcessor::tapTempoEvent, id);
        }
    ASSERT_EQ (expected.size(), 300u);

    const int droppedBefore = p.getAudioThreadEvents().getNumDropped();
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    tessivar::test::RealtimeCounts counts;
    {
        tessivar::test::RealtimeScope scope;
        p.processBlock (buffer, midi);
        counts = scope.counts();
    }
    EXPECT_TRUE (counts.isClean()) << counts;

    const std::vector<AudioThreadEvent> events = takeQueued (p);
    ASSERT_EQ (events.size(), 256u);
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].kind, expected[i].first) << i;
        EXPECT_EQ (events[i].target, expected[i].second) << i;
    }
    EXPECT_EQ (p.getAudioThreadEvents().getNumDropped() - droppedBefore, 300 - 256);
    EXPECT_EQ (p.getAudioThreadEvents().getNumQueued(), 0);
}

} // namespace PluginProcessorSpecialMidiTestFile
