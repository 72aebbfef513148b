/*
 * Checks how the usage report handler turns playback records into rows of a stored table: the
 * conversion of samples to microseconds, the merge rule, when a row is opened, written and closed,
 * how instance ids are drawn, and what still works when reporting is disabled. The fixture's tests
 * hand over one record, wait until the insert thread has processed it, and then read the rows
 * through a second connection. Time is a manual clock, so a merged total stays in memory until a
 * merge 300 seconds on writes it, the row closes or the handler stops.
 */
#include "usage_reporting/ReportHandler.h"

#include "ReportHandlerTestSupport.h"

#include "utils/SwapfieldServiceFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ReportHandlerTestFile
{
using namespace report_handler_test;
using std::chrono::seconds;

// The highest total a 32-bit microsecond count can hold, 4,294,967,295, a little under 72 minutes.
// Longer times stop here instead of wrapping round to a small value.
constexpr std::uint32_t MAX_USEC = std::numeric_limits<std::uint32_t>::max();

// 512 samples at 44,100 Hz last 11,609.98 us and are cut to 11,609, not rounded up. At 1 Hz, 4,294
// samples give 4,294,000,000, which still fits, while 4,295 would give 4,295,000,000 and so become
// MAX_USEC. A rate of zero gives zero time whatever the sample count.
TEST (ReportHandlerUsec, SamplesOverRateInDoubleTruncatedWithRateZeroAndSaturation)
{
    struct Case
    {
        std::uint32_t samples, rate, usec;
    };
    const Case cases[] = {
        { 512, 44100, 11609 },
        { 1024, 44100, 23219 },
        { 0, 44100, 0 },
        { 48000, 48000, 1000000 },
        { 512, 0, 0 },
        { MAX_USEC, 0, 0 },
        { 4294, 1, 4294000000u },
        { 4295, 1, MAX_USEC },
        { 1u << 31, 1, MAX_USEC },
        { MAX_USEC, 1, MAX_USEC },
        { 1500000000u, 1000000, 1500000000u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReportHandler::usecOf (c.samples, c.rate), c.usec) << c.samples << " at " << c.rate;
}

// Starts from a row that matches the record and then varies one field at a time, so each refusal
// can be put down to that field. The sample count, time stamps and entry state differ even in the
// accepted case.
TEST (ReportHandlerMerge, RuleComparesTextsRateAndInstanceOnly)
{
    LocalDbReport row;
    row.mUserEmail = std::string (EMAIL_A);
    row.mPackName = std::string (PACK);
    row.mSamplerate = 44100;
    row.mPluginInstanceId = 7;
    row.mTotalNumSamples = 99;
    // State 2 is that of a closed row, yet the rule below still answers true. It does not look at
    // the state, so a caller cannot rely on it to keep records out of closed rows.
    row.mEntryState = 2;
    // Same visible text with a null character at the end, 21 characters against 20. A comparison
    // that stopped at the null would take the two for equal.
    const std::string longer = std::string (EMAIL_A) + '\0';
    // The opposite case: the record's text is only the beginning of the row's, so comparing just
    // the record's length would wrongly match.
    const std::string_view prefix = EMAIL_A.substr (0, EMAIL_A.size() - 1);

    EXPECT_TRUE (row.canAccumulateFromProcReport (record (7, 1, 5)));
    EXPECT_FALSE (row.canAccumulateFromProcReport (record (8, 1)));
    EXPECT_FALSE (row.canAccumulateFromProcReport (record (7, 1, 5, 48000)));
    EXPECT_FALSE (row.canAccumulateFromProcReport (record (7, 1, 5, 44100, EMAIL_B)));
    EXPECT_FALSE (row.canAccumulateFromProcReport (record (7, 1, 5, 44100, longer)));
    EXPECT_FALSE (row.canAccumulateFromProcReport (record (7, 1, 5, 44100, prefix)));
    EXPECT_FALSE (row.canAccumulateFromProcReport (record (7, 1, 5, 44100, "")));
    // Only the case of the first letter differs from PACK, so the texts are compared
    // case-sensitively.
    EXPECT_FALSE (row.canAccumulateFromProcReport (record (7, 1, 5, 44100, EMAIL_A, "brannoch")));
}

/** A handler on the manual clock whose instance A the tests feed record by record. */
struct ReportHandlerTest : ::testing::Test
{
    // The id is drawn from the handler the records later go to. The raw pointer stays valid only
    // while the environment keeps its share, so a test must not use it after release().
    void SetUp() override
    {
        handler = environment.makeHandler().get();
        ASSERT_TRUE (handler->isReportingEnabled());
        instance = handler->getAnotherPluginInstanceId();
    }

    // Returns once the insert thread has processed the record, so a following rows() sees whatever
    // that record caused to be written. A failed wait leaves only this method, and the calling
    // test goes on.
    void feed (const PluginProcReport& report)
    {
        handler->handlePluginProcReport (report);
        ASSERT_TRUE (environment.waitProcessed (++fed));
    }

    std::vector<LocalDbReport> rows() { return environment.rows(); }

    HandlerEnvironment environment;
    ReportHandler* handler = nullptr; // the environment holds the share
    std::uint32_t instance = 0;
    // The handler's processed count runs over its whole life, so this has to be a running total
    // too. A record handed over without feed() would make later waits return too early.
    std::uint64_t fed = 0;
};

// The second record falls due for the periodic write, which is why its merge can be seen in the
// table. The initial stamp stays that of the first record, and only the last-call stamp moves.
TEST_F (ReportHandlerTest, FirstRecordInsertsAnOpenRowAndASecondMergesIntoIt)
{
    feed (record (instance, 512, 1000));
    auto table = rows();
    ASSERT_EQ (table.size(), 1u);
    EXPECT_EQ (table[0].mEntryState, 1);
    EXPECT_EQ (table[0].mTotalNumSamples, 512u);
    EXPECT_EQ (table[0].mTotalUsec, 11609u);
    EXPECT_EQ (table[0].mUserEmail, EMAIL_A);
    EXPECT_EQ (table[0].mPackName, PACK);
    EXPECT_EQ (table[0].mSamplerate, 44100u);
    EXPECT_EQ (table[0].mPluginInstanceId, instance);
    EXPECT_EQ (table[0].mInitialTstamp, 1000);
    EXPECT_EQ (table[0].mLastCallTstamp, 1000);

    // The periodic write makes the merged row visible.
    environment.clock->advance (seconds (300));
    feed (record (instance, 512, 2000));
    table = rows();
    ASSERT_EQ (table.size(), 1u);
    EXPECT_EQ (table[0].mEntryState, 1);
    EXPECT_EQ (table[0].mTotalNumSamples, 1024u);
    // Worked out from the 1,024 samples in total. Adding the two truncated times would give 11,609
    // + 11,609 = 23,218, so the rounding loss does not pile up with each merge.
    EXPECT_EQ (table[0].mTotalUsec, 23219u);
    EXPECT_EQ (table[0].mInitialTstamp, 1000);
    EXPECT_EQ (table[0].mLastCallTstamp, 2000);
}

// Each change keeps the values of the one before it and alters a single field, starting from
// 44,100 Hz, EMAIL_A and PACK. Each step must therefore close exactly one row and open exactly
// one.
TEST_F (ReportHandlerTest, AnotherRateEmailOrPackClosesTheRowBeforeTheNewOneIsInserted)
{
    struct Change
    {
        const char* what;
        std::uint32_t rate;
        std::string_view email, pack;
    };
    // The changes hold views, so this string has to outlive the array and the loop.
    const std::string longEmail (300, 'x');
    const Change changes[] = {
        { "rate", 48000, EMAIL_A, PACK },
        { "e-mail", 48000, EMAIL_B, PACK },
        { "pack", 48000, EMAIL_B, "Other" },
        { "empty e-mail", 48000, "", "Other" },
        { "long e-mail", 48000, longEmail, "Other" },
    };

    feed (record (instance, 512, 1000));
    // Merged in memory only, as the clock has not moved. The table still says 512 until the first
    // change closes the row.
    feed (record (instance, 512, 1500));
    std::int64_t stamp = 2000;
    std::uint32_t samplesBefore = 1024;
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        const auto before = rows();
        feed (record (instance, 256, stamp, change.rate, change.email, change.pack));
        const auto table = rows();
        ASSERT_EQ (table.size(), before.size() + 1);
        const LocalDbReport& closed = table[table.size() - 2];
        EXPECT_EQ (closed.mPrimaryId, before.back().mPrimaryId);
        EXPECT_EQ (closed.mEntryState, 2);
        // Closing writes the pending total: 1,024 for the first row although 512 was last stored,
        // then 256 for each later row, which took a single record.
        EXPECT_EQ (closed.mTotalNumSamples, samplesBefore);
        EXPECT_EQ (closed.mTotalUsec, ReportHandler::usecOf (samplesBefore, closed.mSamplerate));
        const LocalDbReport& opened = table.back();
        EXPECT_GT (opened.mPrimaryId, closed.mPrimaryId);
        EXPECT_EQ (opened.mEntryState, 1);
        EXPECT_EQ (opened.mSamplerate, change.rate);
        EXPECT_EQ (opened.mUserEmail, change.email);
        EXPECT_EQ (opened.mPackName, change.pack);
        EXPECT_EQ (opened.mTotalNumSamples, 256u);
        // 256 samples at 48,000 Hz last 5,333.33 us, cut to 5,333.
        EXPECT_EQ (opened.mTotalUsec, 5333u);
        EXPECT_EQ (opened.mInitialTstamp, stamp);
        EXPECT_EQ (opened.mLastCallTstamp, stamp);
        stamp += 100;
        samplesBefore = 256;
    }
}

// At 1,000,000 Hz one sample lasts one microsecond, so sample counts read directly as time. Three
// blocks of 500,000,000 reach the limit of 1,500,000,000 us exactly, and the limit itself still
// counts as open.
TEST_F (ReportHandlerTest, ARowPastTheLengthLimitClosesAndTheNextRecordOpensANewOne)
{
    for (int i = 0; i < 3; ++i)
        feed (record (instance, 500000000u, 1000 + i, 1000000));
    environment.clock->advance (seconds (300));
    // A record without samples adds no time but is still a merge, so it sets off the periodic
    // write that is now due and makes the total visible.
    feed (record (instance, 0, 1003, 1000000));
    auto table = rows();
    ASSERT_EQ (table.size(), 1u);
    EXPECT_EQ (table[0].mTotalUsec, 1500000000u);
    EXPECT_EQ (table[0].mEntryState, 1) << "exactly 1,500,000,000 us stays open";

    // One microsecond past the limit closes the row. The clock has not moved since the last write,
    // so the new total can be read only because closing writes at once.
    feed (record (instance, 1, 1004, 1000000));
    table = rows();
    ASSERT_EQ (table.size(), 1u);
    EXPECT_EQ (table[0].mEntryState, 2);
    EXPECT_EQ (table[0].mTotalNumSamples, 1500000001u);
    EXPECT_EQ (table[0].mTotalUsec, 1500000001u);
    EXPECT_EQ (table[0].mLastCallTstamp, 1004);

    // Instance, rate and texts still match the closed row, but a closed row takes no more records,
    // so a second one is opened.
    feed (record (instance, 512, 1005, 1000000));
    table = rows();
    ASSERT_EQ (table.size(), 2u);
    EXPECT_EQ (table[1].mEntryState, 1);
    EXPECT_EQ (table[1].mTotalNumSamples, 512u);
    EXPECT_EQ (table[1].mInitialTstamp, 1005);
}

// The 2^31 samples at 1 Hz saturate to MAX_USEC, which is past the length limit, so that row is
// closed by its very first record. The row at rate zero gains no time and stays open until the
// handler stops.
TEST_F (ReportHandlerTest, RateZeroCountsNoTimeAndAHugeBlockAtOneHertzSaturatesAndCloses)
{
    const std::uint32_t other = handler->getAnotherPluginInstanceId();
    feed (record (instance, 512, 1000, 0));
    feed (record (instance, 0, 1001, 0));
    feed (record (other, 1u << 31, 1000, 1));
    auto table = rows();
    ASSERT_EQ (table.size(), 2u);
    EXPECT_EQ (table[0].mTotalUsec, 0u);
    EXPECT_EQ (table[0].mEntryState, 1);
    EXPECT_EQ (table[1].mTotalNumSamples, 1u << 31);
    EXPECT_EQ (table[1].mTotalUsec, MAX_USEC);
    EXPECT_EQ (table[1].mEntryState, 2);

    // Drops the last shares, which stops the handler and closes the open row. The table can still
    // be read, because the reading connection belongs to the environment.
    environment.release();
    table = rows();
    ASSERT_EQ (table.size(), 2u);
    EXPECT_EQ (table[0].mTotalNumSamples, 512u);
    EXPECT_EQ (table[0].mTotalUsec, 0u);
    EXPECT_EQ (table[0].mEntryState, 2);
}

// Both instances merge throughout, but each window of 300 seconds brings one write, of the row
// whose merge comes first once it is due. The other row's total waits in memory: it reaches 1,536
// samples at 300 s and 2,048 at 599 s before 2,560 is written at 600 s.
TEST_F (ReportHandlerTest, OnePeriodicWriteEveryThreeHundredSecondsForTheWholeHandler)
{
    const std::uint32_t other = handler->getAnotherPluginInstanceId();
    feed (record (instance, 512, 1000));
    feed (record (other, 512, 1000));
    environment.clock->advance (seconds (300) - std::chrono::nanoseconds (1));
    feed (record (instance, 512, 1100));
    feed (record (other, 512, 1100));
    auto table = rows();
    ASSERT_EQ (table.size(), 2u);
    EXPECT_EQ (table[0].mTotalNumSamples, 512u) << "no write before 300 s";
    EXPECT_EQ (table[1].mTotalNumSamples, 512u);

    // Completes the 300 seconds to the nanosecond, so the limit itself already counts as due.
    environment.clock->advance (std::chrono::nanoseconds (1));
    feed (record (instance, 512, 1200));
    feed (record (other, 512, 1200));
    table = rows();
    EXPECT_EQ (table[0].mTotalNumSamples, 1536u) << "the first merge at 300 s writes its own row";
    EXPECT_EQ (table[0].mLastCallTstamp, 1200);
    EXPECT_EQ (table[1].mTotalNumSamples, 512u) << "and only that one";

    environment.clock->advance (seconds (299));
    feed (record (other, 512, 1300));
    EXPECT_EQ (rows()[1].mTotalNumSamples, 512u);
    environment.clock->advance (seconds (1));
    feed (record (other, 512, 1400));
    table = rows();
    EXPECT_EQ (table[0].mTotalNumSamples, 1536u);
    EXPECT_EQ (table[1].mTotalNumSamples, 2560u) << "the other row wins the next window";
    EXPECT_EQ (table[1].mEntryState, 1);
}

// The manager lives through all the rounds and only the handler is replaced. Each stop closes that
// round's row, so round n finds n closed rows and adds one open row of its own.
TEST (ReportHandlerIds, ConsecutiveFromARandomStartAndAFreshHandlerStartsAfresh)
{
    HandlerEnvironment environment;
    std::vector<std::uint32_t> starts;
    for (std::size_t round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto handler = environment.makeHandler();
        const std::uint32_t first = handler->getAnotherPluginInstanceId();
        const std::uint32_t second = handler->getAnotherPluginInstanceId();
        EXPECT_GE (first, 100u);
        EXPECT_LE (first, 999999u);
        EXPECT_EQ (second, first + 1);
        EXPECT_EQ (ReportHandler::getInstance (environment.manager), handler) << "one handler while one lives";
        starts.push_back (first);

        // A connection of its own on the same file, and an empty map: its first record opens a new row.
        handler->handlePluginProcReport (record (first, 512, 1000));
        // The processed count starts again from zero with each handler, so one record is enough
        // here in every round.
        ASSERT_TRUE (environment.waitProcessed (1));
        const auto table = environment.rows();
        ASSERT_EQ (table.size(), round + 1);
        EXPECT_EQ (table.back().mPluginInstanceId, first);
        EXPECT_EQ (table.back().mTotalNumSamples, 512u);
        EXPECT_EQ (table.back().mEntryState, 1);
        for (std::size_t i = 0; i < round; ++i)
            EXPECT_EQ (table[i].mEntryState, 2) << "closed by the stop of an earlier handler";

        // Both shares have to go. With one left, the next makeHandler() would return this same
        // handler and the ids would simply run on.
        handler.reset();
        environment.handler.reset(); // the last share: the handler is gone
    }
    // Two equal draws are allowed, since random starts may collide; only three equal ones fail.
    EXPECT_FALSE (starts[0] == starts[1] && starts[1] == starts[2]) << "each handler draws its own start";
}

// Each case spoils one thing the handler needs, checks the disabled handler, then mends it in the
// same environment and expects a fresh handler to work.
TEST (ReportHandlerDisabled, WithoutFolderStoreOrKeyIdsGoOnAndRecordsAreDiscarded)
{
    struct Case
    {
        const char* what;
        // Runs before the first handler is made, as the handler finds out when it is created
        // whether it can report.
        std::function<void (HandlerEnvironment&)> breakIt;
        std::function<void (HandlerEnvironment&)> mendIt;
    };
    // Looked up at each call and not once in advance, because every case has an environment with a
    // HOME of its own.
    const auto folder = [] { return SwapfieldServiceFolder::location(); };
    const Case cases[] = {
        { "a regular file where the service folder should be",
          [&] (HandlerEnvironment&)
          {
              ASSERT_TRUE (folder().getParentDirectory().createDirectory());
              ASSERT_TRUE (folder().replaceWithText ("not a folder"));
          },
          [&] (HandlerEnvironment&) { ASSERT_TRUE (folder().deleteFile()); } },
        { "a folder at the database's path",
          [&] (HandlerEnvironment& environment)
          { ASSERT_TRUE (juce::File (environment.databasePath()).createDirectory()); },
          [&] (HandlerEnvironment& environment)
          { ASSERT_TRUE (juce::File (environment.databasePath()).deleteRecursively()); } },
        { "no usage-database key anywhere",
          [&] (HandlerEnvironment&)
          {
              ::unsetenv ("TESSIVAR_USAGE_DB_KEY");
              // An empty list leaves no default file to take a key from, so with the variable
              // unset no source remains. Passing nullopt further down brings the usual files back.
              ReportHandler::setKeyDefaultFilesForTesting (std::vector<juce::File>{});
          },
          [&] (HandlerEnvironment&) { ::setenv ("TESSIVAR_USAGE_DB_KEY", usage_store_test::TEST_KEY.c_str(), 1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HandlerEnvironment environment;
        c.breakIt (environment);
        std::shared_ptr<ReportHandler> handler;
        std::string errors, output;
        {
            // The captures last only while the handler is made. The texts are copied out first,
            // because the destructors give the streams back and the capture files go with them.
            const StreamCapture capturedOutput (1);
            const StreamCapture capturedErrors (2);
            handler = environment.makeHandler();
            errors = capturedErrors.text();
            output = capturedOutput.text();
            EXPECT_EQ (capturedErrors.linesStartingWith ("Usage reporting disabled: ").size(), 1u) << errors;
        }
        // The reason for disabling belongs on the error stream alone.
        EXPECT_EQ (output.find ("Usage reporting disabled"), std::string::npos) << output;
        EXPECT_EQ (errors.find (usage_store_test::TEST_KEY), std::string::npos) << "no key text";
        EXPECT_FALSE (handler->isReportingEnabled());

        const std::uint32_t first = handler->getAnotherPluginInstanceId();
        EXPECT_EQ (handler->getAnotherPluginInstanceId(), first + 1);
        for (int i = 0; i < 100; ++i)
            handler->handlePluginProcReport (record (first, 512, i));
        EXPECT_EQ (handler->getDroppedRecordCount(), 0u) << "discarded, not counted as dropped";

        // Real time is measured here, since the manual clock would show no delay at all.
        const auto stopStart = std::chrono::steady_clock::now();
        handler.reset();
        environment.handler.reset();
        EXPECT_LT (std::chrono::steady_clock::now() - stopStart, std::chrono::milliseconds (100));

        c.mendIt (environment);
        ReportHandler::setKeyDefaultFilesForTesting (std::nullopt);
        handler = environment.makeHandler();
        EXPECT_TRUE (handler->isReportingEnabled()) << "the next fresh handler tries again";
        handler.reset();
    }
}

} // namespace ReportHandlerTestFile
