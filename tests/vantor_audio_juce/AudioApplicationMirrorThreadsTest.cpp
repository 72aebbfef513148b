#include "MirrorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationMirrorThreadsTestFile
{

using namespace bridge_test;

using AudioApplicationMirrorThreads = AudioApplicationMirror;

TEST_F (AudioApplicationMirrorThreads, AudioThreadWritesWhileTheMessageThreadSwitchesPrograms)
{
    application.logParameterChanges = false; // the log is not shared between threads
    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                application.hostParameter (i % 5).setValueNotifyingHost (0.5f + 0.00001f * (i % 1000));
                (void)application.getStoredParameterValue ((i + 2) % 5);
            }
            done.store (true);
        });
    for (int round = 0; !done.load(); ++round)
    {
        application.setCurrentProgram (round % 3, false);
        if (round % 5 == 0)
            application.setCurrentBank ((round / 5) % 2, true);
        if (round % 3 == 0)
            pumpMessages (1);
    }
    audio.join();
    pumpMessages (100);

    // Every program holds its own values or values the audio thread wrote.
    for (int b = 0; b < application.getProgramBanks().size(); ++b)
    {
        const ProgramBank& bank = application.getProgramBanks().getProgramBank (b);
        for (int p = 0; p < bank.size(); ++p)
        {
            const float level = bank.getProgram (p).getParameterValue (inputLevel);
            EXPECT_TRUE (level >= 0.5f || level == bank.getProgram (p).getParameter (inputLevel).getDefaultValue())
                << level;
        }
    }
}

} // namespace AudioApplicationMirrorThreadsTestFile
