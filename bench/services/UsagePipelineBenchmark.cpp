// The usage-report hand-over and its insert thread: handlePluginProcReport through a producer token with room in
// the queue and with the queue full (the drop path), and the insert thread draining a full backlog of 65,536
// records with no database write due. The handler runs in a temporary HOME of its own with a benchmark key, from an
// auto-login manager without an account (no network), on a manual clock that only the benchmark moves.

#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/LocalAccountIdentityService.h"
#include "usage_reporting/ReportHandler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{

/** The plug-in side: the service configuration of the current HOME and the platform's account service. */
class BenchPluginInterface : public SwapfieldPluginInterface
{
public:
    SwapfieldClient::Config getSwapfieldClientConfig() const override { return makeSwapfieldClientConfig(); }
    AccountIdentityService* getAccountIdentityService() override { return service.get(); }
    std::optional<std::uint8_t> getEntityType (const ProgramInterface&) const override { return {}; }
    std::string getPresetName (const ProgramInterface&) const override { return {}; }
    juce::DynamicObject* getPresetMetadata (const ProgramInterface&) const override
    {
        return new juce::DynamicObject();
    }
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface&) const override { return {}; }
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock&, std::string) override
    {
        return {};
    }
    juce::Result saveProgramIntoFolder (const ProgramInterface&, std::string, std::string, std::string) override
    {
        return juce::Result::fail ("not supported");
    }
    juce::Result canSaveProgramIntoFolder (std::string, std::string, std::string) override
    {
        return juce::Result::fail ("not supported");
    }
    std::vector<std::string> getExistingFolderChoices (std::string) const override { return {}; }
    std::string getMetadataText (const juce::var&, std::string) const override { return {}; }
    bool isViewInListMode() const override { return false; }
    void setViewInListMode (bool) override {}

    std::shared_ptr<LocalAccountIdentityService> service = LocalAccountIdentityService::getInstance();
};

/** A handler in a temporary HOME, removed afterwards. */
class BenchHandler
{
public:
    BenchHandler()
    {
        char folder[] = "/tmp/tessivar-bench-XXXXXX";
        if (::mkdtemp (folder) == nullptr)
            throw std::runtime_error ("no temporary folder");
        home = juce::File (folder);
        ::setenv ("HOME", folder, 1);
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");
        ::setenv ("TESSIVAR_USAGE_DB_KEY", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 1);
        // Nothing may leave the machine: the service address is a closed port on the loopback interface.
        const juce::File overrideFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                            .getChildFile ("Zarn/Velmora/Brannoch/swapfield_service_url.txt");
        overrideFile.getParentDirectory().createDirectory();
        overrideFile.replaceWithText ("http://127.0.0.1:9");

        ReportHandler::setClockForTesting (clock);
        plugin = std::make_unique<BenchPluginInterface>();
        manager = AutoLoginManager::getInstance (*plugin);
        manager->waitForFirstCheck();
        handler = ReportHandler::getInstance (manager);
        if (!handler->isReportingEnabled())
            throw std::runtime_error ("the handler has no store");
        instance = handler->getAnotherPluginInstanceId();
        report.userEmail = "";
        report.packName = "Brannoch";
        report.sampleRate = 48000;
        report.numSamples = 128;
        report.pluginInstanceId = instance;
        report.timestampMs = 1765000000000;

        // The instance's row exists: later merges write nothing until the clock moves 300 s.
        handler->handlePluginProcReport (report);
        waitProcessed (1);
    }

    ~BenchHandler()
    {
        handler.reset();
        manager.reset();
        plugin.reset();
        ReportHandler::setClockForTesting (nullptr);
        home.deleteRecursively();
    }

    /** Wakes the insert thread until it has written `count` records in all. */
    void waitProcessed (std::uint64_t count)
    {
        while (handler->getProcessedRecordCountForTesting() < count)
            clock->advance (std::chrono::seconds (0));
    }

    /** Waits until the insert thread has found the queue empty, after which it sleeps until the clock moves. */
    void waitAsleep()
    {
        const auto looks = handler->getIdleLookCountForTesting();
        clock->advance (std::chrono::seconds (0));
        while (handler->getIdleLookCountForTesting() == looks)
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    juce::File home;
    const std::shared_ptr<ReportHandlerClock> clock = ReportHandlerClock::makeManual();
    std::unique_ptr<BenchPluginInterface> plugin;
    std::shared_ptr<AutoLoginManager> manager;
    std::shared_ptr<ReportHandler> handler;
    std::uint32_t instance = 0;
    PluginProcReport report;
};

void BM_HandOverWithRoom (benchmark::State& state)
{
    BenchHandler bench;
    std::uint64_t handed = 1;
    std::size_t inQueue = 0;
    bench.waitAsleep();
    for (auto _ : state)
    {
        if (inQueue == ReportHandler::queueCapacity - 64)
        {
            state.PauseTiming();
            bench.waitProcessed (handed);
            bench.waitAsleep();
            inQueue = 0;
            state.ResumeTiming();
        }
        bench.handler->handlePluginProcReport (bench.report);
        ++handed;
        ++inQueue;
    }
    if (bench.handler->getDroppedRecordCount() != 0)
        state.SkipWithError ("records were dropped");
}

void BM_HandOverQueueFull (benchmark::State& state)
{
    BenchHandler bench;
    bench.waitAsleep();
    for (std::size_t i = 0; i < ReportHandler::queueCapacity + 1; ++i)
        bench.handler->handlePluginProcReport (bench.report);
    const std::uint64_t droppedBefore = bench.handler->getDroppedRecordCount();
    for (auto _ : state)
        bench.handler->handlePluginProcReport (bench.report);
    if (bench.handler->getDroppedRecordCount() - droppedBefore != static_cast<std::uint64_t> (state.iterations()))
        state.SkipWithError ("a record found room");
}

void BM_DrainFullBacklog (benchmark::State& state)
{
    BenchHandler bench;
    std::uint64_t handed = 1;
    for (auto _ : state)
    {
        bench.waitAsleep();
        // A full backlog: the whole room but what the last drain left of its block (at most 32 slots).
        constexpr std::size_t backlog = ReportHandler::queueCapacity - 32;
        for (std::size_t i = 0; i < backlog; ++i)
            bench.handler->handlePluginProcReport (bench.report);
        handed += backlog;
        const auto start = std::chrono::steady_clock::now();
        bench.waitProcessed (handed);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    if (bench.handler->getDroppedRecordCount() != 0)
        state.SkipWithError ("records were dropped");
}

} // namespace

BENCHMARK (BM_HandOverWithRoom);
BENCHMARK (BM_HandOverQueueFull);
BENCHMARK (BM_DrainFullBacklog)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
