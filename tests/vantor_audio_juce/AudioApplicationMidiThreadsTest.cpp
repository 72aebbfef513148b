// The MIDI learn handler is replaced on the message thread while the audio thread runs MIDI through
// it: each block finishes with the handler it took, and every replaced handler is deleted on the
// message thread once no block holds it.

#include "TestApplications.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationMidiThreadsTestFile
{

using namespace bridge_test;

namespace
{
/** A handler that counts its deletions and carries global bindings of every kind. */
class CountedHandler : public Vantor::MidiLearnHandler
{
public:
    CountedHandler (const std::string& file, std::atomic<int>& deletionsToCount)
        : MidiLearnHandler (makePrototype(), Vantor::File (file.c_str()), "MIDI Bindings"), deletions (deletionsToCount)
    {
        Variant bindings;
        Vantor::JSONParser::parse ("{ \"CC\" : [ { \"20\" : \"Input Level\", \"Min\" : 0, \"Max\" : 1 }, "
                                   "{ \"30\" : \"Tone\", \"Min\" : 200, \"Max\" : 2000, \"Tap\" : true }, "
                                   "{ \"23\" : \"Tuner - Show/Hide\", \"Min\" : 0, \"Max\" : 1 } ], "
                                   "\"PC\" : [ { \"7\" : \"Morph\", \"Min\" : 0, \"Max\" : 1 } ] }",
                                   bindings);
        importBindingsFromJSON (bindings, false);
    }

    ~CountedHandler() override { deletions.fetch_add (1); }

private:
    std::atomic<int>& deletions;
};

using AudioApplicationMidiThreads = JuceTest;
} // namespace

TEST_F (AudioApplicationMidiThreads, HandlersAreReplacedWhileAudioRuns)
{
    tessivar::test::TemporaryFolder folder;
    MidiApplication application (folder.file ("GlobalMidiBindings.rlmb"));
    std::atomic<int> deletions{ 0 };
    int registered = 0;
    const auto registerHandler = [&]
    {
        application.registerMidiLearnHandler (
            new CountedHandler (folder.file ("handler" + std::to_string (registered % 2) + ".rlmb"), deletions));
        ++registered;
    };
    registerHandler();

    std::atomic<bool> done{ false };
    std::atomic<int> blocks{ 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 32);
            buffer.clear();
            juce::MidiBuffer midi = MidiApplication::midiOf (
                { juce::MidiMessage::controllerEvent (1, 20, 64), juce::MidiMessage::programChange (1, 7),
                  juce::MidiMessage::controllerEvent (1, 30, 127), juce::MidiMessage::controllerEvent (1, 23, 127),
                  juce::MidiMessage::controllerEvent (1, 40, 1) });
            while (!done.load())
            {
                application.processBlock (buffer, midi);
                blocks.fetch_add (1);
            }
        });

    for (int round = 0; round < 200; ++round)
    {
        registerHandler();
        if (round % 4 == 0)
            application.enableMidiLearn (1, tone, 0.0f, 1.0f, Variant(), false, std::nullopt);
        if (round % 10 == 0)
            pumpMessages (1);
        else
            application.dispatchAudioThreadEvents();
    }
    while (blocks.load() < 100)
        std::this_thread::yield();
    done = true;
    audio.join();
    settle (application);

    // Once no block runs, the timer deletes every replaced handler within two of its periods.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 2000;
    while (deletions.load() < registered - 1 && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (5);
    EXPECT_EQ (deletions.load(), registered - 1); // all but the handler in use
    EXPECT_EQ (application.getAudioThreadEvents().getNumQueued(), 0);
}

} // namespace AudioApplicationMidiThreadsTestFile
