#include "UploadTestSupport.h"

#include <gtest/gtest.h>

namespace ReportHandlerUploadThreadsTestFile
{
using namespace std::chrono_literals;
using namespace upload_test;
using tessivar::test::AccountOutputCapture;
using tessivar::test::ServiceStub;
using tessivar::test::TemporaryHome;

struct ReportHandlerUploadThreads : ::testing::Test
{
    static void SetUpTestSuite() { stub = std::make_unique<ServiceStub>(); }
    static void TearDownTestSuite() { stub.reset(); }

    void SetUp() override { stub->reset(); }

    inline static std::unique_ptr<ServiceStub> stub;
    TemporaryHome home;
    AccountOutputCapture capture{ { emailE.toStdString(), emailF.toStdString(), usage_store_test::TEST_KEY } };
};

// A 401 ends the session; the pass logs the signed-in account in again by itself, and a later pass sends the rows.
TEST_F (ReportHandlerUploadThreads, AfterA401TheSignedInAccountIsLoggedInAgainAndTheRowsGoOut)
{
    UploadScene scene (*stub);
    seedClosedRows (scene.storage(), emailE.toStdString(), 10);
    scene.start();
    ASSERT_EQ (scene.logins().size(), 1u);
    stub->addSteps ("/v1/usage_reports", R"([{"status":401,"json":{"detail":"expired"}}])");

    // The pass after the 401 finds the session emptied and logs the account in again.
    ASSERT_TRUE (scene.advanceUntil (360s, [&] { return scene.logins().size() == 2; }));
    EXPECT_EQ (scene.posts().size(), 1u);
    EXPECT_EQ (scene.handler->getSessionResumeCountForTesting(), 1u);
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 10u);
    EXPECT_EQ (capture.countLine ("Online services offline: usage upload failed (HTTP 401)"), 1);
    EXPECT_TRUE (scene.exclusiveAtOnce());

    ASSERT_TRUE (scene.advanceUntil (360s, [&] { return scene.posts().size() == 2; }));
    UploadScene::rememberSessionToken();
    EXPECT_EQ (scene.logins().size(), 2u);
    EXPECT_TRUE (UploadScene::sessionEmail() == emailE.toStdString());
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 0u);
    EXPECT_TRUE (scene.exclusiveAtOnce());
}

// The pass has chosen E's rows by e-mail when the account switches to F and the notification's login (held by the
// server for a second) replaces the session: the renewal inside the pass waits for it, and E's rows never go out
// under F's token.
TEST_F (ReportHandlerUploadThreads, RowsOfOneAccountNeverGoOutUnderAnothersToken)
{
    UploadScene scene (*stub);
    seedClosedRows (scene.storage(), emailE.toStdString(), 10);
    scene.start();
    ASSERT_EQ (UploadScene::sessionEmail(), emailE.toStdString());

    // A second connection keeps the pass retrying its first count, after it has read the session's e-mail.
    usage_store_test::RawConnection blocker (databasePath(), usage_store_test::TEST_KEY);
    ASSERT_EQ (blocker.exec ("BEGIN EXCLUSIVE"), SQLITE_OK);
    scene.clock->advance (360s);
    ASSERT_TRUE (tessivar::test::waitUntil ([&] { return scene.handler->getUploadCountCountForTesting() == 1; }, 10s));

    const juce::String serviceTokenF = tessivar::test::mintToken ("service-f", tessivar::test::secondsFromNow (3600));
    stub->addSteps ("/v1/login_v2", R"([{"status":201,"delay_s":1,"headers":{"Authorization":"Bearer )" +
                                        serviceTokenF.toStdString() + R"("},"json":{"username":"tester"}}])");
    tessivar::test::writeAccount (emailF,
                                  tessivar::test::mintToken ("account-f", tessivar::test::secondsFromNow (3600)));
    ASSERT_TRUE (tessivar::test::waitUntil ([&] { return scene.logins().size() == 2; }, 10s));
    ASSERT_EQ (blocker.exec ("ROLLBACK"), SQLITE_OK);

    ASSERT_TRUE (tessivar::test::waitUntil ([] { return UploadScene::sessionEmail() == emailF.toStdString(); }, 10s));
    scene.finishPass();
    EXPECT_EQ (scene.logins().size(), 2u);
    EXPECT_TRUE (scene.posts().empty());
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 10u);
    EXPECT_TRUE (scene.exclusiveAtOnce());
}

} // namespace ReportHandlerUploadThreadsTestFile
