#pragma once

#include "AllocationCounter.h"
#include "PluginProcessor/PluginProcessor.h"
#include "TestSupport.h"
#include "usage_reporting/ReportHandler.h"
#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace processor_test
{

/** The banks folder is resolved once per process, under the HOME of that moment: here under a folder that lives as
    long as the process, so that the factory banks the processors install never land in a test's removed HOME. Called
    before the first processor is built. */
inline const Vantor::File& processBanksFolder()
{
    static const Vantor::File& folder = []() -> const Vantor::File&
    {
        static tessivar::test::TemporaryFolder processHome;
        const char* previous = std::getenv ("HOME");
        const std::string saved = previous != nullptr ? previous : "";
        ::setenv ("HOME", processHome.path().c_str(), 1);
        const Vantor::File& banks = TessivarAudioProcessor::getProgramBanksFolder();
        ::setenv ("HOME", saved.c_str(), 1);
        return banks;
    }();
    return folder;
}

/** JUCE's message manager on the test thread, HOME at a fresh temporary folder, and no usable usage-database key
    (the default file beside the build tree's executables would give one): the processors' handlers discard their
    records and open no store. */
struct ProcessorTest : ::testing::Test
{
    ProcessorTest() { processBanksFolder(); }

    tessivar::test::TemporaryHome home;
    tessivar::test::ScopedEnvironmentVariable noUsageKey{ "TESSIVAR_USAGE_DB_KEY", "" };
    juce::ScopedJuceInitialiser_GUI juce;
};

/** The same with one processor, built after both. */
struct ConstructedProcessorTest : ProcessorTest
{
    std::unique_ptr<TessivarAudioProcessor> processor = std::make_unique<TessivarAudioProcessor>();
};

/** A key of the tests for the usage database (never the program's default key). */
inline const std::string usageTestKey = "0123456789abcdefFEDCBA98765432100123456789ABCDEFfedcba9876543210";

/** Usage reporting on for the processors built while it lives: the test key in TESSIVAR_USAGE_DB_KEY. */
struct UsageReportingOn
{
    tessivar::test::ScopedEnvironmentVariable key{ "TESSIVAR_USAGE_DB_KEY", usageTestKey };
};

/** True when the processor's usage records go into the real handler's queue. */
inline bool reportsIntoTheQueue (TessivarAudioProcessor& p)
{
    const auto* handler = dynamic_cast<const ReportHandler*> (&p.reporter.getHandler());
    return handler != nullptr && handler->isReportingEnabled();
}

/** One processor built with usage reporting on, so that its audio thread hands every record to the real queue. */
struct ReportingProcessorTest : ProcessorTest
{
    ReportingProcessorTest() { EXPECT_TRUE (reportsIntoTheQueue (*processor)); }

    UsageReportingOn reporting;
    std::unique_ptr<TessivarAudioProcessor> processor = std::make_unique<TessivarAudioProcessor>();
};

/** JUCE's application factory registered for the scope, as inside the standalone application (build the processor
    after it). The process's one standalone play head gets its tempo back at the end. */
struct StandaloneApplicationScope
{
    StandaloneApplicationScope()
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }
    ~StandaloneApplicationScope()
    {
        juce::JUCEApplicationBase::createInstance = nullptr;
        playHead.tempoBpm.store (tempo);
    }

    Vantor::juce_ext::StandaloneBasicAudioPlayHead& playHead =
        Vantor::Singleton<Vantor::juce_ext::StandaloneBasicAudioPlayHead>::getInstance();
    const double tempo = playHead.tempoBpm.load();
};

/** The environment variable that makes the child-process tests run (they skip in a normal run). */
inline constexpr const char* childVariable = "TESSIVAR_PROCESSOR_CHILD";

/** True inside a child process started by runChild. */
inline bool isChild()
{
    return tessivar::test::isChild (childVariable);
}

/** Runs the tests matching the filter in a fresh process of this executable, HOME at the folder given, and
    returns what they printed and how they ended. Properties built once per process (the descriptor's folders, the
    FFT plans) are seen fresh there. */
inline tessivar::test::CommandResult runChild (const std::string& filter, const std::string& homeFolder)
{
    return tessivar::test::runChild (filter, homeFolder, childVariable);
}

/** What an audio thread saw: the number of blocks it ran and the first block that was not clean. */
struct AudioThreadReport
{
    int blocks = 0;
    std::string firstFault;
};

/** An audio thread's loop as the player runs it: each block under the processor's callback lock, a suspended block
    skipped (the player outputs silence) and played again once resumed, each processBlock inside the real-time scope.
    Runs block 0, 1, ... while more (block) holds; fill writes block k's input into the two-channel buffer and midi
    gives its MIDI. Sets done at the end. */
inline AudioThreadReport runAudioThread (TessivarAudioProcessor& p, int blockSize,
                                         const std::function<bool (int)>& more,
                                         const std::function<void (juce::AudioBuffer<float>&, int)>& fill,
                                         const std::function<juce::MidiBuffer&(int)>& midi, std::atomic<bool>& done)
{
    AudioThreadReport report;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; more (block); ++block)
    {
        fill (buffer, block);
        tessivar::test::RealtimeCounts counts;
        {
            const juce::ScopedLock lock (p.getCallbackLock());
            if (p.isSuspended())
            {
                --block;
                std::this_thread::yield();
                continue;
            }
            tessivar::test::RealtimeScope scope;
            p.processBlock (buffer, midi (block));
            counts = scope.counts();
        }
        ++report.blocks;
        if (!counts.isClean() && report.firstFault.empty())
        {
            std::ostringstream text;
            text << "block " << block << ": " << counts;
            report.firstFault = text.str();
        }
    }
    done.store (true);
    return report;
}

} // namespace processor_test
