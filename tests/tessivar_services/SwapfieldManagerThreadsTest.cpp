/*
 * Measures how long a SwapfieldManager takes to make and to release while the stub holds logins
 * and usage-report posts for 120 s. Each test stores a session, seeds ten closed rows, makes the
 * manager and moves a manual clock 360 s so that an upload pass starts. One releases the manager
 * during a held post, the other while the pass waits behind a held login. Both then check that the
 * rows are still there and that the database can be locked.
 */
#include "SwapfieldManager/SwapfieldManager.h"

#include "UploadTestSupport.h"
#include "usage_reporting/SessionFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace SwapfieldManagerThreadsTestFile
{
using namespace std::chrono_literals;
using namespace upload_test;
using tessivar::test::AccountOutputCapture;
using tessivar::test::ServiceStub;
using tessivar::test::TemporaryHome;

/** What the processor's constructor and destructor run of the services, against a server that holds every request
    for 120 s: none of it may wait on the network. */
struct SwapfieldManagerThreads : ::testing::Test
{
    static void SetUpTestSuite() { stub = std::make_unique<ServiceStub>(); }
    static void TearDownTestSuite() { stub.reset(); }

    void SetUp() override
    {
        // The stub is shared by the whole suite and the tests wait for exact request counts, so
        // each must start without the requests of the one before.
        stub->reset();
        // The delay is far above the 2 s allowed for a release, so a destructor that waited for an
        // answer would fail the timing check.
        const std::string held =
            R"([{"status":201,"delay_s":120},{"status":201,"delay_s":120},{"status":201,"delay_s":120}])";
        stub->addSteps ("/v1/login_v2", held);
        stub->addSteps ("/v1/usage_reports", held);
    }

    /** A stored session of account E, valid for an hour: the first check needs no login. */
    static void storeSessionOfE()
    {
        ASSERT_TRUE (SwapfieldServiceFolder::ensureExists().wasOk());
        const juce::String token = tessivar::test::mintToken ("service-e", tessivar::test::secondsFromNow (3600));
        ASSERT_TRUE (
            SessionFile::writeLine (makeSwapfieldClientConfig().mSessionFile, token + "|" + emailE + "|2.0.0|tester")
                .wasOk());
    }

    std::chrono::steady_clock::duration timeToRelease (std::unique_ptr<SwapfieldManager>& manager,
                                                       std::shared_ptr<IPluginProcReportHandler>& share)
    {
        // The test's own share goes first: while it is held, the handler would outlive
        // manager.reset() and its teardown would escape the measurement.
        const auto started = std::chrono::steady_clock::now();
        share.reset();
        manager.reset();
        return std::chrono::steady_clock::now() - started;
    }

    // The members below are destroyed in reverse order, so the temporary HOME outlasts JUCE and
    // the capture.
    inline static std::unique_ptr<ServiceStub> stub;
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    AccountOutputCapture capture{ { emailE.toStdString(), emailF.toStdString(), usage_store_test::TEST_KEY } };
};

TEST_F (SwapfieldManagerThreads, MadeAtOnceAndReleasedAtOnceWhileAPostWaits)
{
    // Made before the manager, because the manual clock reaches only handlers made after it is
    // set. start() is not called, so scene.handler stays null and finishPass() and advanceUntil()
    // cannot be used here.
    UploadScene scene (*stub);
    storeSessionOfE();
    seedClosedRows (scene.storage(), emailE.toStdString(), 10);

    const auto started = std::chrono::steady_clock::now();
    auto manager = std::make_unique<SwapfieldManager> (std::make_unique<tessivar::test::AccountTestPluginInterface>());
    auto share = manager->getPluginProcReportHandler();
    EXPECT_LT (std::chrono::steady_clock::now() - started, 1s);
    manager->getAutoLoginManagerForTesting()->waitForFirstCheck();
    ASSERT_EQ (UploadScene::sessionEmail(), emailE.toStdString());

    scene.clock->advance (360s);
    ASSERT_TRUE (tessivar::test::waitUntil ([&] { return scene.posts().size() == 1; }, 10s));
    EXPECT_LT (timeToRelease (manager, share), 2s);
    // No answer to the post has come, so none of the ten rows may have been removed.
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 10u);
    EXPECT_TRUE (scene.exclusiveAtOnce());
}

TEST_F (SwapfieldManagerThreads, ReleasedAtOnceWhileThePassWaitsBehindAHeldLogin)
{
    UploadScene scene (*stub);
    storeSessionOfE();
    seedClosedRows (scene.storage(), emailE.toStdString(), 10);

    auto manager = std::make_unique<SwapfieldManager> (std::make_unique<tessivar::test::AccountTestPluginInterface>());
    auto share = manager->getPluginProcReportHandler();
    manager->getAutoLoginManagerForTesting()->waitForFirstCheck();
    // Valid only while share holds the handler; timeToRelease() drops that share, so the pointer
    // must not be used afterwards.
    const auto* handler = dynamic_cast<const ReportHandler*> (share.get());
    ASSERT_NE (handler, nullptr);

    // The account switches: the notification's login holds the session while the server holds it.
    tessivar::test::writeAccount (emailF,
                                  tessivar::test::mintToken ("account-f", tessivar::test::secondsFromNow (3600)));
    // The held login must have reached the stub before the clock moves; otherwise the pass could
    // still find E's session and post the rows.
    ASSERT_TRUE (tessivar::test::waitUntil ([&] { return scene.logins().size() == 1; }, 10s));
    scene.clock->advance (360s);
    // The login emptied the session first: the pass asks for the signed-in account's session and waits for it.
    ASSERT_TRUE (tessivar::test::waitUntil ([&] { return handler->getSessionResumeCountForTesting() == 1; }, 10s));

    EXPECT_LT (timeToRelease (manager, share), 2s);
    EXPECT_TRUE (scene.posts().empty());
    EXPECT_EQ (scene.closedRows (emailE.toStdString()).size(), 10u);
    EXPECT_TRUE (scene.exclusiveAtOnce());
}

} // namespace SwapfieldManagerThreadsTestFile
