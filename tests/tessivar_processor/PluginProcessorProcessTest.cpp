/*
 * Guards two process-wide effects of the processor: constructing it prepares the FFT plans ahead
 * of the first FFT object, and destroying it gives back its threads. The plan state belongs to the
 * whole process, so one test starts a child process and the other does its checks only there.
 */
#include "ProcessorTestSupport.h"

#include "vantor_dsp/fft/FFTPlans.h"

#include <filesystem>

namespace PluginProcessorProcessTestFile
{
using namespace processor_test;

int threadCount()
{
    int count = 0;
    // Linux lists one entry here per thread of the calling process.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        ++count;
    return count;
}

// Run in a fresh child process, where no FFT object exists yet.
TEST (PluginProcessorChild, MakesTheFFTPlansBeforeAnyFFTObject)
{
    if (!isChild())
        GTEST_SKIP() << "runs in a child process";
    ASSERT_FALSE (Vantor::FFTPlans::wasPreparedBeforeFirstObject());
    juce::ScopedJuceInitialiser_GUI juce;
    TessivarAudioProcessor processor;
    EXPECT_TRUE (Vantor::FFTPlans::wasPreparedBeforeFirstObject());
}

TEST (PluginProcessorProcess, MakesTheFFTPlansBeforeAnyFFTObject)
{
    const tessivar::test::TemporaryFolder home;
    const tessivar::test::CommandResult child = runChild ("PluginProcessorChild.*", home.path());
    EXPECT_EQ (child.exitCode, 0) << child.output;
    // A skipped test also exits with 0, so this line proves that the child's checks ran.
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

TEST_F (ProcessorTest, ThreeProcessorsComeAndGoWithoutLeavingThreads)
{
    const int before = threadCount();
    {
        TessivarAudioProcessor a, b, c;
        for (TessivarAudioProcessor* processor : { &a, &b, &c })
            processor->prepareToPlay (48000.0, 128);
        EXPECT_NE (a.instanceId, b.instanceId);
        EXPECT_NE (b.instanceId, c.instanceId);
    }
    EXPECT_EQ (threadCount(), before);
}

} // namespace PluginProcessorProcessTestFile
