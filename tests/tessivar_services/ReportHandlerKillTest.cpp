/*
 * Kills a process while it writes the usage database, five times over, and checks after each kill
 * that the file is intact and its rows consistent. The child test feeds a report handler without
 * end; the parent starts it, waits for the word "feeding" in its output, kills it after a random
 * delay or during a held upload, and then queries the file from outside. All rounds share one home
 * and one stub, so requests and rows carry over from round to round.
 */
#include "UploadTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>

namespace ReportHandlerKillTestFile
{
using namespace std::chrono_literals;
using namespace upload_test;
using tessivar::test::ServiceStub;
using tessivar::test::TemporaryHome;

constexpr const char* CHILD_VARIABLE = "TESSIVAR_SERVICES_CHILD";

// In a child process only: a handler fed from a thread while the manual clock forces a periodic write on nearly every
// record and an upload pass every few steps, until the parent kills the process.
TEST (ReportHandlerKilledRunChild, FeedsTheHandlerUntilKilled)
{
    // In an ordinary run the variable is not set and the test is skipped; otherwise its endless
    // loop would hang the run.
    if (!tessivar::test::isChild (CHILD_VARIABLE))
        GTEST_SKIP() << "runs inside ReportHandlerKilledRuns";

    auto clock = ReportHandlerClock::makeManual();
    // Installed before the handler is first obtained, so that it works on the manual clock from
    // the start.
    ReportHandler::setClockForTesting (clock);
    tessivar::test::AccountTestPluginInterface plugin;
    auto autoLogin = AutoLoginManager::getInstance (plugin);
    autoLogin->waitForFirstCheck();
    auto handler = ReportHandler::getInstance (autoLogin);
    ASSERT_TRUE (handler->isReportingEnabled());
    const std::uint32_t id = handler->getAnotherPluginInstanceId();

    // Never joined: the loop below does not end, so the locals captured by reference stay valid
    // until the kill.
    std::thread feeder (
        [&]
        {
            PluginProcReport record;
            record.userEmail = "e-person@example.com";
            record.packName = "Brannoch";
            record.sampleRate = 44100;
            record.numSamples = 512;
            record.pluginInstanceId = id;
            // Blocks 0 to 63 carry 44100, 64 to 127 carry 48000, and 128 goes back to 44100.
            for (std::uint32_t block = 0;; ++block)
            {
                // Every 64th block at another rate: rows close and new ones open.
                record.sampleRate = (block / 64) % 2 == 0 ? 44100 : 48000;
                record.timestampMs = juce::Time::currentTimeMillis();
                handler->handlePluginProcReport (record);
                std::this_thread::sleep_for (1ms);
            }
        });
    // The flush by endl matters, as the parent waits for this word in the output file and a kill
    // would discard buffered text.
    std::cout << "feeding" << std::endl;
    for (;;)
    {
        // Ten turns move the handler's clock by 610 seconds in roughly 20 real milliseconds.
        clock->advance (61s);
        std::this_thread::sleep_for (2ms);
    }
}

struct ReportHandlerKilledRuns : ::testing::Test
{
    static std::string tool (const std::string& sql)
    {
        const auto result = usage_store_test::runTool (databasePath(), usage_store_test::TEST_KEY, sql);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return result.output;
    }

    TemporaryHome home;
    ServiceStub stub;
};

TEST_F (ReportHandlerKilledRuns, EveryKillLeavesAReadableDatabaseAndAHeldUploadKeepsItsRows)
{
    tessivar::test::ScopedEnvironmentVariable key ("TESSIVAR_USAGE_DB_KEY", usage_store_test::TEST_KEY);
    stub.writeOverride();
    tessivar::test::writeAccount (emailE,
                                  tessivar::test::mintToken ("account-e", tessivar::test::secondsFromNow (3600)));
    const unsigned seed = std::random_device{}();
    // Puts the seed into failure messages, so the same kill delays can be drawn again.
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 random (seed);

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const bool heldUpload = round == 2;
        if (heldUpload)
        {
            // Ten closed rows that the child's first upload takes into a POST the server holds.
            seedClosedRows (*openStorage(), emailE.toStdString(), 10, 1000);
            // The delay far exceeds the 20 seconds the parent waits for the POST, so the child is
            // killed before any answer arrives.
            stub.addSteps ("/v1/usage_reports", R"([{"status":201,"delay_s":120}])");
        }
        const auto posts = [&]
        {
            std::size_t count = 0;
            for (auto& request : stub.requests())
                count += request.getProperty ("path", {}).toString() == "/v1/usage_reports" ? 1 : 0;
            return count;
        };
        // The stub still lists the requests of earlier rounds, so only a count above this one
        // shows a POST from the new child.
        const std::size_t postsBefore = posts();

        const std::string output = home.file ("child-" + std::to_string (round) + ".out");
        const pid_t child =
            tessivar::test::startChild ("ReportHandlerKilledRunChild.*", home.path(), CHILD_VARIABLE, output);
        ASSERT_GT (child, 0);
        // A timeout is only remembered here and asserted after the kill and waitpid, so that no
        // child is left running.
        const bool fed = tessivar::test::waitUntil (
            [&] { return usage_store_test::fileBytes (output).find ("feeding") != std::string::npos; }, 60s);
        if (heldUpload && fed)
        {
            // The upload's exclusive transaction is open while the server holds its POST.
            EXPECT_TRUE (tessivar::test::waitUntil ([&] { return posts() > postsBefore; }, 20s));
        }
        else if (fed)
        {
            std::this_thread::sleep_for (
                std::chrono::milliseconds (std::uniform_int_distribution<int> (20, 300) (random)));
        }
        ::kill (child, SIGKILL);
        int status = 0;
        ::waitpid (child, &status, 0);
        const std::string childOutput = usage_store_test::fileBytes (output);
        ASSERT_TRUE (fed) << childOutput;
        // A child that failed an assertion would have exited by itself instead of dying from the
        // signal.
        EXPECT_TRUE (WIFSIGNALED (status)) << childOutput;

        // The next handler opens the file as it stands: no repair, no reset.
        EXPECT_EQ (childOutput.find ("Integrity check results"), std::string::npos) << childOutput;
        // This output shows how the child opened the file left by the round before; the state
        // after the last kill is covered by the queries alone.
        EXPECT_EQ (childOutput.find ("Trying to delete file"), std::string::npos) << childOutput;
        EXPECT_EQ (childOutput.find ("Exception in initial sync_schema"), std::string::npos) << childOutput;

        EXPECT_EQ (tool ("PRAGMA integrity_check;"), "ok\n");
        // One block of 512 samples at 44100 gives 11609 microseconds, the fraction cut off. The
        // zero rate is tested separately because SQLite's division by zero yields NULL, which
        // would not count as a mismatch.
        EXPECT_EQ (tool ("SELECT count(*) FROM report WHERE mEntryState NOT IN (1, 2) OR mSamplerate = 0 OR "
                         "mTotalUsec != CAST(mTotalNumSamples * 1000000 / mSamplerate AS INTEGER);"),
                   "0\n");
        if (heldUpload)
        {
            // Fed records carry the current time, so this fixed window singles out the seeded
            // rows; all ten must survive the unanswered upload.
            EXPECT_EQ (tool ("SELECT count(*) FROM report WHERE mEntryState = 2 AND mInitialTstamp >= 1765001000000 "
                             "AND mInitialTstamp < 1765001010000;"),
                       "10\n");
        }
    }

    // The killed runs wrote their rows: the open ones stay open.
    EXPECT_NE (tool ("SELECT count(*) FROM report WHERE mEntryState = 1;"), "0\n");
}

} // namespace ReportHandlerKillTestFile
