// Every factory program selected on the message thread while the audio thread processes: nothing allocated, freed,
// locked or asked of the system on the audio thread. A ThreadSanitizer suite: the program's values reach the audio
// thread through atomics.

#include "ProcessorTestSupport.h"

#include "AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace PluginProcessorBanksRealtimeThreadsTestFile
{
using namespace processor_test;

struct PluginProcessorBanksRealtimeThreads : ProcessorTest
{
    UsageReportingOn reporting;
};

// The audio thread runs blocks while the message thread steps through every program of every bank, as the editor's
// bank and preset selection does: nothing on the audio thread allocates or frees.
TEST_F (PluginProcessorBanksRealtimeThreads, SteppingThroughEveryFactoryProgramLeavesTheAudioThreadRealtimeSafe)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        TessivarAudioProcessor p;
        ASSERT_TRUE (reportsIntoTheQueue (p));
        Vantor::ProgramBankAggregator& banks = p.getProgramBanks();
        ASSERT_GE (banks.size(), 6);
        constexpr int blockSize = 256;
        p.prepareToPlay (rate, blockSize);

        std::atomic<bool> done{ false };
        tessivar::test::RealtimeCounts counts;
        bool finite = true;
        int blocks = 0;
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                while (!done.load() || blocks < 4)
                {
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (channel, i, 0.25f * std::sin (0.05f * static_cast<float> (i)));
                    tessivar::test::RealtimeScope scope;
                    p.processBlock (buffer, midi);
                    counts += scope.counts();
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < blockSize; ++i)
                            finite = finite && std::isfinite (buffer.getSample (channel, i));
                    ++blocks;
                }
            });

        int programs = 0;
        for (int b = 0; b < banks.size(); ++b)
        {
            p.setCurrentBank (b);
            for (int k = 0; k < banks.getProgramBank (b).size(); ++k, ++programs)
                p.setCurrentProgram (k, true);
        }
        done = true;
        audio.join();

        EXPECT_GE (programs, 156) << rate;
        EXPECT_EQ (counts.allocations, 0u) << rate << ": " << counts;
        EXPECT_EQ (counts.frees, 0u) << rate << ": " << counts;
        EXPECT_EQ (counts.locks, 0u) << rate << ": " << counts;
        EXPECT_EQ (counts.systemCalls, 0u) << rate << ": " << counts;
        EXPECT_TRUE (finite) << rate;
    }
}

} // namespace PluginProcessorBanksRealtimeThreadsTestFile
