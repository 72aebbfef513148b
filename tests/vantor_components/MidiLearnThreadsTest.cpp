#include "MidiTestSupport.h"
#include "TestSupport.h"

#include "vantor_core/json/JSONParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace MidiLearnThreadsTestFile
{

using namespace midi_test;
using Vantor::File;
using Vantor::MidiBinding;
using Vantor::MidiLearnHandler;
using Vantor::Variant;

namespace
{
Variant bindingsOn (int number, int count)
{
    std::string json = "{ \"CC\" : [ ";
    const char* const names[] = { "Gain", "Bass", "Treble", "Level" };
    for (int i = 0; i < count; ++i)
        json += std::string (i > 0 ? ", " : "") + "{ \"" + std::to_string (number) + "\" : \"" + names[i % 4] +
                "\", \"Min\" : 0, \"Max\" : 1 }";
    json += " ], \"PC\" : [ { \"" + std::to_string (number) + "\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ] }";
    Variant value;
    EXPECT_TRUE (Vantor::JSONParser::parse (json.c_str(), value).isOk());
    return value;
}
} // namespace

// The audio thread keeps reading while the message thread replaces the tables over and over: every
// snapshot it sees is whole (each binding sits under its own number) and none is freed under it.
TEST (MidiLearnThreads, ReadersNeverSeeTablesBeingReplaced)
{
    tessivar::test::TemporaryFolder folder;
    const Vantor::Program prototype = makePrototype();
    MidiLearnHandler handler (prototype, File (folder.file ("global.rlmb").c_str()), "MIDI Bindings");
    WorkQueue messageThread (handler);

    const Variant documents[] = { bindingsOn (20, 4), bindingsOn (21, 2), bindingsOn (20, 1) };
    std::atomic<bool> done{ false };
    std::atomic<long> lookups{ 0 };
    std::atomic<long> faults{ 0 };

    std::thread audio (
        [&]
        {
            while (!done.load())
            {
                MidiLearnHandler::Reader reader (handler);
                for (int n = 18; n < 24; ++n)
                {
                    const auto number = static_cast<std::uint8_t> (n);
                    if (!reader.hasCCBinding (number))
                        continue;
                    for (const MidiBinding& binding : reader.getCCBindings (number))
                        if (binding.number != n || binding.target < 0 || binding.target > 3)
                            faults.fetch_add (1);
                    lookups.fetch_add (1);
                }
                // Learn commits come from this thread too.
                handler.saveCurrentLearning (cc (22), true);
            }
        });

    for (int round = 0; round < 3000; ++round)
    {
        ASSERT_TRUE (handler.importBindingsFromJSON (documents[round % 3], round % 2 == 0).isOk());
        if (round % 7 == 0)
            handler.clearPresetBindings();
        if (round % 5 == 0)
            handler.startLearningLoop (learnRequest (MidiBinding::Type::preset, round % 4));
        if (round % 11 == 0)
            handler.setPresetBindingMinValue (gain, 0.25f);
        messageThread.run();
    }
    done.store (true);
    audio.join();
    messageThread.run();

    EXPECT_EQ (faults.load(), 0);
    EXPECT_GT (lookups.load(), 0);
}

// Learns started on the message thread race with messages on the audio thread: each learn takes at
// most one message, and a commit never lands on a learn that started after it was taken.
TEST (MidiLearnThreads, EachLearnTakesOneMessage)
{
    tessivar::test::TemporaryFolder folder;
    const Vantor::Program prototype = makePrototype();
    MidiLearnHandler handler (prototype, File (folder.file ("global.rlmb").c_str()), "MIDI Bindings");
    WorkQueue messageThread (handler);
    RecordingListener listener;
    handler.attachListener (&listener);

    std::atomic<bool> done{ false };
    std::atomic<int> taken{ 0 };
    std::thread audio (
        [&]
        {
            int number = 0;
            while (!done.load())
                if (handler.isLearning() && handler.saveCurrentLearning (cc (number++ % 128), true))
                    taken.fetch_add (1);
        });

    const int learns = 500;
    int committed = 0;
    for (int i = 0; i < learns; ++i)
    {
        handler.startLearningLoop (learnRequest (MidiBinding::Type::preset, i % 4));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (200);
        while (handler.isLearning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        committed += messageThread.run();
    }
    done.store (true);
    audio.join();
    committed += messageThread.run();

    EXPECT_EQ (taken.load(), committed);
    EXPECT_LE (taken.load(), learns);
    // Every commit that arrived for its own learn was announced once.
    EXPECT_LE (static_cast<int> (listener.calls.size()), taken.load());
    EXPECT_GT (listener.calls.size(), 0u);
}

} // namespace MidiLearnThreadsTestFile
