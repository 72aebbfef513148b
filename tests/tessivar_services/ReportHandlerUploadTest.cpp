/*
 * Runs a usage-report handler against a local stub server on a clock the tests move by hand, and
 * checks when closed rows are posted, in what batches, and which answers remove them from the
 * database. A test seeds rows through the scene's storage, starts the scene, advances time in
 * exact steps, then compares the requests the stub received with the rows still stored. Upload
 * behaviour depends on elapsed time and row count together, so the seconds and the seeded counts
 * in each test belong to one calculation.
 */
#include "UploadTestSupport.h"

#include <gtest/gtest.h>

namespace ReportHandlerUploadTestFile
{
using namespace std::chrono_literals;
using namespace upload_test;
using tessivar::test::AccountOutputCapture;
using tessivar::test::ServiceStub;
using tessivar::test::TemporaryHome;

// The stub is shared by the whole suite, while gtest builds a new fixture object, and with it a
// new home and output capture, for each test. SetUp therefore has to reset the stub, or requests
// and scripted answers of one test would show up in the next.
struct ReportHandlerUploadTest : ::testing::Test
{
    static void SetUpTestSuite() { stub = std::make_unique<ServiceStub>(); }
    static void TearDownTestSuite() { stub.reset(); }

    void SetUp() override { stub->reset(); }

    inline static std::unique_ptr<ServiceStub> stub;
    TemporaryHome home;
    AccountOutputCapture capture{ { emailE.toStdString(), emailF.toStdString(), usage_store_test::TEST_KEY } };
};

// Nine rows stay below the size at which an upload starts; the tests below show that ten are sent.
// The first count falls at 360 s. It finds too little, so the next follows 15 s later: still one
// count at 374 s, two at 375 s.
TEST_F (ReportHandlerUploadTest, NineRowsAreCountedEveryFifteenSecondsAndNeverSent)
{
    UploadScene scene (*stub);
    seedClosedRows (scene.storage(), emailE.toStdString(), 9);
    scene.start();

    scene.advance (360s);
    EXPECT_EQ (scene.handler->getUploadCountCountForTesting(), 1u);
    scene.advance (14s);
    EXPECT_EQ (scene.handler->getUploadCountCountForTesting(), 1u);
    scene.advance (1s);
    EXPECT_EQ (scene.handler->getUploadCountCountForTesting(), 2u);
    EXPECT_TRUE (scene.posts().empty());
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 9u);
    EXPECT_TRUE (scene.exclusiveAtOnce());
}

// E's 120 rows leave as 50, 50 and 20, one batch per 360 s period, while the rows of F and of the
// empty address stay where they are.
TEST_F (ReportHandlerUploadTest, OnlyTheSignedInAccountsRowsGoOutFiftyPerPeriod)
{
    UploadScene scene (*stub);
    {
        auto* storage = &scene.storage();
        seedClosedRows (*storage, emailE.toStdString(), 60);
        seedClosedRows (*storage, emailF.toStdString(), 5);
        seedClosedRows (*storage, "", 5);
        // E's second run goes in after the other accounts' rows, so E's ids are not contiguous.
        // The second batch has to take the last 10 rows of the first run and 40 of this one,
        // stepping over the ten foreign rows between them.
        seedClosedRows (*storage, emailE.toStdString(), 60, 60);
    }
    // Taken before the handler runs, this is the reference order: each body is compared with the
    // slice of it that begins at `sent`.
    const std::vector<LocalDbReport> rowsE = scene.closedRows (emailE.toStdString());
    ASSERT_EQ (rowsE.size(), 120u);
    scene.start();

    // No POST before 360 s after the handler's creation, and none sooner than 360 s after the previous one.
    const std::size_t expectedSizes[] = { 50, 50, 20 };
    std::size_t sent = 0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Advancing 359 s and then at most 1 s more pins each POST to the last second of its
        // period; an early one already fails the size check in between.
        scene.advance (359s);
        ASSERT_EQ (scene.posts().size(), i);
        ASSERT_TRUE (scene.advanceUntil (1s, [&] { return scene.posts().size() == i + 1; }));
        expectBodyIsRows (UploadScene::bodyOf (scene.posts()[i]), rowsE, sent, expectedSizes[i]);
        sent += expectedSizes[i];
        const auto left = scene.closedRows (emailE.toStdString());
        // The stored rows shrink to 70, 20 and 0. After the last batch the vector is empty, which
        // is why front() is guarded below.
        ASSERT_EQ (left.size(), 120u - sent);
        if (!left.empty())
        {
            EXPECT_EQ (left.front().mPrimaryId, rowsE[sent].mPrimaryId);
        }
        EXPECT_TRUE (scene.exclusiveAtOnce());
    }

    // A further full period passes without a fourth POST: E has nothing left, and the five rows of
    // each other address are not sent in E's place.
    scene.advance (400s);
    EXPECT_EQ (scene.posts().size(), 3u);
    EXPECT_EQ (scene.closedRows (emailF.toStdString()).size(), 5u);
    EXPECT_EQ (scene.closedRows ("").size(), 5u);
    EXPECT_EQ (scene.posts()[0].getProperty ("method", {}).toString(), "POST");
}

// The HTTP status alone decides: a 201 with an unparsable body still deletes the rows, while 404,
// 422 and 500 keep them whatever the body holds. The offline line carries just the status, so the
// address inside the 422 detail must not appear in it.
TEST_F (ReportHandlerUploadTest, AcceptedAnswersDeleteTheRowsAndRejectedOnesKeepThem)
{
    struct Case
    {
        const char* step;        // the stub's answer to the POST; empty: the server is gone
        bool deleted;            // the rows are gone afterwards
        const char* offlineLine; // the one line written, if any
    };
    const Case cases[] = {
        { R"({"status":204})", true, nullptr },
        { R"({"status":201,"body":"{not json","content_type":"application/json"})", true, nullptr },
        { R"({"status":500,"json":{"detail":"broken"}})", false,
          "Online services offline: usage upload failed (HTTP 500)" },
        { R"({"status":404,"body":"<html><body>missing</body></html>","content_type":"text/html"})", false,
          "Online services offline: usage upload failed (HTTP 404)" },
        { R"({"status":422,"json":{"detail":[{"msg":"e-person@example.com is wrong"}]}})", false,
          "Online services offline: usage upload failed (HTTP 422)" },
        { "", false, "Online services offline: usage upload failed (no connection)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        const bool serverGone = std::string (c.step).empty();
        // A home per iteration, nested in the fixture's, keeps the files of one case away from the
        // next.
        TemporaryHome caseHome;
        // The refused connection needs a server that is gone after the login: a stub of its own.
        auto own = serverGone ? std::make_unique<ServiceStub>() : nullptr;
        const ServiceStub& server = own != nullptr ? *own : *stub;
        server.reset();
        UploadScene scene (server);
        seedClosedRows (scene.storage(), emailE.toStdString(), 10);
        scene.start();
        if (serverGone)
            own.reset();
        else
            server.addSteps ("/v1/usage_reports", std::string ("[") + c.step + "]");

        // The capture lives as long as the fixture and so spans all cases; comparing with the
        // earlier count shows that this case added exactly one line.
        const int linesBefore = c.offlineLine != nullptr ? capture.countLine (c.offlineLine) : 0;
        // Once `own` is reset, `server` refers to a destroyed object. This branch therefore
        // advances the whole 360 s without watching for posts, and the retry check further down
        // leaves the case out as well.
        if (serverGone)
            scene.advance (360s);
        else
            ASSERT_TRUE (scene.advanceUntil (360s, [&] { return scene.posts().size() == 1; }));

        EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), c.deleted ? 0u : 10u);
        EXPECT_TRUE (scene.exclusiveAtOnce());
        if (c.offlineLine != nullptr)
        {
            EXPECT_EQ (capture.countLine (c.offlineLine), linesBefore + 1);
        }

        if (!c.deleted && !serverGone)
        {
            // The next POST comes no sooner than 360 s after the failed one; the default answer takes the rows.
            scene.advance (359s);
            EXPECT_EQ (scene.posts().size(), 1u);
            ASSERT_TRUE (scene.advanceUntil (1s, [&] { return scene.posts().size() == 2; }));
            EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 0u);
            EXPECT_TRUE (scene.exclusiveAtOnce());
        }
    }
}

// The stub holds its answer for 120 s while the client gives up after 1 s of waiting. The pass has
// to end at that deadline with the ten rows kept, and records arriving meanwhile must be neither
// dropped nor delayed.
TEST_F (ReportHandlerUploadTest, AServerThatNeverAnswersEndsThePassAtTheDeadlineWhileRecordsFlow)
{
    // This deadline is static, shared by every client in the process, so the last line of the test
    // puts the default back for the tests that follow.
    SwapfieldClient::setRequestDeadlineForTesting (1000ms);
    UploadScene scene (*stub);
    seedClosedRows (scene.storage(), emailE.toStdString(), 10);
    scene.start();
    stub->addSteps ("/v1/usage_reports", R"([{"status":201,"delay_s":120}])");
    const std::uint32_t id = scene.handler->getAnotherPluginInstanceId();

    // The clock is moved directly here so that the test regains control while the POST is still
    // pending; finishPass() below waits for the end of the pass.
    scene.clock->advance (360s);
    ASSERT_TRUE (tessivar::test::waitUntil ([&] { return scene.posts().size() == 1; }, 10s));
    // The POST holds the database; records still go into the queue at once.
    PluginProcReport record;
    record.userEmail = "e-person@example.com";
    record.packName = "Brannoch";
    record.sampleRate = 44100;
    record.numSamples = 512;
    record.pluginInstanceId = id;
    for (int i = 0; i < 100; ++i)
        scene.handler->handlePluginProcReport (record);
    EXPECT_EQ (scene.handler->getDroppedRecordCount(), 0u);

    scene.finishPass();
    EXPECT_TRUE (tessivar::test::waitUntil (
        [&]
        {
            // An advance of 0 s lets the handler work without time passing, so no further upload
            // falls due while the 100 records are taken from the queue.
            scene.clock->advance (0s);
            return scene.handler->getProcessedRecordCountForTesting() == 100;
        },
        10s));
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 10u);
    EXPECT_TRUE (scene.exclusiveAtOnce());
    SwapfieldClient::setRequestDeadlineForTesting (SwapfieldClient::defaultRequestDeadline);
}

TEST_F (ReportHandlerUploadTest, AServiceTokenAboutToExpireIsRenewedBeforeEveryPost)
{
    ServiceStub::Options options;
    options.tokenLifetimeSeconds = 170;
    // The token lifetime is fixed when a stub is constructed, so this test cannot use the suite's
    // shared one.
    ServiceStub shortLived (options);
    UploadScene scene (shortLived);
    seedClosedRows (scene.storage(), emailE.toStdString(), 60);
    scene.start();

    for (std::size_t i = 1; i <= 2; ++i)
    {
        ASSERT_TRUE (scene.advanceUntil (360s, [&] { return scene.posts().size() == i; }));
        UploadScene::rememberSessionToken();
    }
    std::vector<std::string> paths;
    for (auto& request : shortLived.requests())
        paths.push_back (request.getProperty ("path", {}).toString().toStdString());
    // The first login comes from start(); after that each POST has a login directly before it.
    // Sixty rows make two posts, of 50 and 10. Comparing the whole list also rules out any extra
    // request.
    const std::vector<std::string> expected{ "/v1/login_v2", "/v1/login_v2", "/v1/usage_reports", "/v1/login_v2",
                                             "/v1/usage_reports" };
    EXPECT_EQ (paths, expected);
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 0u);
    EXPECT_TRUE (scene.exclusiveAtOnce());
}

TEST_F (ReportHandlerUploadTest, TotalsPastTheSignedRangeAreSentAsTheLargestSignedValue)
{
    UploadScene scene (*stub);
    {
        auto* storage = &scene.storage();
        // Nine ordinary rows bring the total to eleven, enough for an upload; the two oversized
        // rows alone would not be sent. Inserted last, they end up at indexes 9 and 10 of the
        // body.
        seedClosedRows (*storage, emailE.toStdString(), 9);
        LocalDbReport absurd = usage_store_test::makeRow (emailE.toStdString(), 2);
        absurd.mTotalUsec = 4294967295u;
        storage->insert (absurd);
        // The smallest value that no longer fits a signed 32-bit integer, one above 2147483647;
        // the row before it has the largest unsigned one.
        absurd.mTotalUsec = 2147483648u;
        storage->insert (absurd);
    }
    scene.start();
    ASSERT_TRUE (scene.advanceUntil (360s, [&] { return scene.posts().size() == 1; }));
    const juce::var body = UploadScene::bodyOf (scene.posts()[0]);
    ASSERT_EQ (body.size(), 11);
    // Read as 64 bits so that an unclamped total would show: cut to 32 bits, 4294967295 would turn
    // into -1.
    EXPECT_EQ (static_cast<juce::int64> (body[9].getProperty ("total_usec", {})), 2147483647);
    EXPECT_EQ (static_cast<juce::int64> (body[10].getProperty ("total_usec", {})), 2147483647);
}

} // namespace ReportHandlerUploadTestFile
