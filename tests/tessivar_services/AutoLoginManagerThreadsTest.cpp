/*
 * Exercises the AutoLoginManager and the account service's listener list from several threads:
 * changes of account under parallel checks and reads, managers destroyed or waited on during a
 * slow login, and a listener destroyed inside its callback. Overlap is forced by a stub that
 * delays its answer or a callback that blocks; the test waits for a sign that the other thread has
 * got there before it acts. Manager, readers and tests share one static session, so it is read
 * under its lock and emptied around each test.
 */
#include "usage_reporting/AutoLoginManager.h"

#include "AccountTestSupport.h"
#include "ServiceStub.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace AutoLoginManagerThreadsTestFile
{
using namespace tessivar::test;

const juce::String flapE ("flap-e@example.com");
const juce::String flapF ("flap-f@example.com");

// Gives "" for a missing or unreadable file, so a poll that meets one simply tries again.
std::string sessionLine()
{
    return SessionFile::readLine (makeSwapfieldClientConfig().mSessionFile).value_or ("").toStdString();
}

struct SessionView
{
    std::string token, email;
};

SessionView sessionNow()
{
    auto& session = SwapfieldClient::sSessionAnon;
    // Token and e-mail are copied under one lock, so no write can come between the two.
    const juce::ScopedLock lock (session.mLock);
    return { session.mToken.toStdString(), session.mEmail.toStdString() };
}

// Counts by path, so other requests in the log do not matter. The count starts at the last reset
// of the stub.
std::size_t loginCount (const ServiceStub& stub)
{
    std::size_t count = 0;
    for (auto& request : stub.requests())
        count += request.getProperty ("path", {}).toString() == "/v1/login_v2" ? 1 : 0;
    return count;
}

/** One stub for the suite; each test in a HOME of its own pointed at it, with an empty session. */
struct AutoLoginManagerThreads : ::testing::Test
{
    static void SetUpTestSuite() { stub = std::make_unique<ServiceStub>(); }
    static void TearDownTestSuite() { stub.reset(); }

    void SetUp() override
    {
        stub->reset();
        stub->writeOverride();
        SwapfieldClient::sSessionAnon.invalidate();
    }

    void TearDown() override
    {
        // Read before invalidate, which would empty it.
        const std::string token = sessionNow().token;
        if (!token.empty())
            mintedSecrets().push_back (token);
        SwapfieldClient::sSessionAnon.invalidate();
    }

    inline static std::unique_ptr<ServiceStub> stub;
    TemporaryHome home;
    AccountOutputCapture capture{ { flapE.toStdString(), flapF.toStdString() } };
};

TEST_F (AutoLoginManagerThreads, AnAccountFlappingUnderChecksAndReadersEndsInStep)
{
    const juce::String tokenE = mintToken ("acct-flap-e", secondsFromNow (3600));
    const juce::String tokenF = mintToken ("acct-flap-f", secondsFromNow (3600));
    writeAccount (flapE, tokenE);
    AccountTestPluginInterface plugin;
    {
        // The first check is deliberately not awaited, so the changes below can overlap with it.
        auto manager = AutoLoginManager::getInstance (plugin);

        std::atomic<bool> running{ true };
        std::thread checker (
            [&]
            {
                while (running)
                    manager->updateSessionIfNeeded (false);
            });
        std::thread reader (
            [&]
            {
                std::size_t seen = 0;
                while (running)
                    seen += AutoLoginManager::getUserEmail().size();
            });

        // 100 changes a second for 2 s.
        bool onF = false;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= 200; ++i)
        {
            onF = !onF;
            writeAccount (onF ? flapF : flapE, onF ? tokenF : tokenE);
            // Change i is due 10 * i ms after the start, so time spent writing does not add up:
            // the 200th is due at 2000 ms.
            std::this_thread::sleep_until (start + std::chrono::milliseconds (10 * i));
        }
        // After an even number of flips onF is false again, so the run ends on the account it
        // started with.
        const juce::String last = onF ? flapF : flapE;

        // Both threads use the manager, so they have to be stopped and joined before its scope
        // ends.
        running = false;
        checker.join();
        reader.join();
        manager->waitForFirstCheck();

        // The last change may still be on its way through the watcher and a login. Memory and file
        // have to settle on the same token for the last account.
        EXPECT_TRUE (waitUntil (
            [&]
            {
                const SessionView now = sessionNow();
                return now.email == last.toStdString() && !now.token.empty() &&
                       sessionLine() == now.token + "|" + last.toStdString() + "|2.0.0|tester";
            },
            std::chrono::seconds (10)));
        // Only a lower bound, since how many of the quick changes are noticed depends on timing.
        EXPECT_GE (loginCount (*stub), 2u);
    }
    EXPECT_EQ (plugin.service->getListenerCountForTesting(), 0);
}

TEST_F (AutoLoginManagerThreads, DestroyedWhileANotificationsLoginWaitsOnASlowServer)
{
    writeAccount (flapE, mintToken ("acct-slow-e", secondsFromNow (3600)));
    AccountTestPluginInterface plugin;
    auto manager = AutoLoginManager::getInstance (plugin);
    manager->waitForFirstCheck();
    ASSERT_EQ (sessionNow().email, flapE.toStdString());
    // The notification's login may replace this token, so it is noted first.
    mintedSecrets().push_back (sessionNow().token);

    // Clears the first login from the log, so the wait and the count below refer only to the
    // notification's login.
    stub->reset();
    stub->addSteps ("/v1/login_v2", R"([{"delay_s": 120, "status": 201}])");
    writeAccount (flapF, mintToken ("acct-slow-f", secondsFromNow (3600)));
    ASSERT_TRUE (stub->waitForLogLines (1)); // the notification's login is on its way

    const auto started = std::chrono::steady_clock::now();
    // The login runs on behalf of a notification, so removing the listener has to interrupt it and
    // not wait 120 s for the callback.
    manager.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));
    EXPECT_EQ (plugin.service->getListenerCountForTesting(), 0);

    // Later changes reach no manager.
    RecordingAccountListener heard;
    plugin.service->addListener (&heard);
    writeAccount (flapE, mintToken ("acct-slow-e2", secondsFromNow (3600)));
    EXPECT_TRUE (heard.waitFor (1));
    // Still the one interrupted login: the change that heard received caused no other.
    EXPECT_EQ (loginCount (*stub), 1u);
    heard.stopListening();
}

TEST_F (AutoLoginManagerThreads, AWaitForTheSessionBehindAHeldLoginEndsWhenItsTokenIsCancelled)
{
    stub->addSteps ("/v1/login_v2", R"([{"delay_s": 120, "status": 201}])");
    writeAccount (flapE, mintToken ("acct-held-e", secondsFromNow (3600)));
    AccountTestPluginInterface plugin;
    auto manager = AutoLoginManager::getInstance (plugin);
    ASSERT_TRUE (stub->waitForLogLines (1)); // the first check holds the session in its login

    auto token = std::make_shared<SwapfieldClient::Cancellation>();
    std::atomic<bool> returned{ false };
    std::thread waiter (
        [&]
        {
            // Opened on the waiting thread around its own call, so cancelling the token ends this
            // wait.
            const SwapfieldClient::CancellationScope scope (token);
            manager->updateSessionIfNeeded (false);
            returned = true;
        });
    // Gives the waiter time to reach the session held by the first check.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (returned); // still waiting behind the login

    const auto started = std::chrono::steady_clock::now();
    token->cancel();
    // Polls with a limit, so a wait that does not end is reported here before join is reached; the
    // tighter bound of 200 ms is checked separately.
    EXPECT_TRUE (waitUntil ([&] { return returned.load(); }, std::chrono::milliseconds (1000)));
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (200));
    waiter.join();
    // The cancelled check gave up without sending a login of its own.
    EXPECT_EQ (loginCount (*stub), 1u);
    manager.reset();
}

/** A listener whose callback stays until the test lets it go; its flags outlive it. */
struct HoldingListener : AccountIdentityService::Listener
{
    struct Flags
    {
        std::atomic<bool> entered{ false };
        std::atomic<bool> release{ false };
        std::atomic<bool> finished{ false };
    };

    explicit HoldingListener (Flags& f) : flags (f) {}
    // Stops here and not in a base destructor, while this class's callback and its flags reference
    // are still valid for a call in progress.
    ~HoldingListener() override { stopListening(); }

    void onAccountMessage (const AccountIdentityService*, const AccountIdentityService::Message&) override
    {
        flags.entered = true;
        while (!flags.release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Set last, so true means the callback has run to its end.
        flags.finished = true;
    }

    Flags& flags;
};

TEST (AccountIdentityServiceThreads, DestroyingAListenerWaitsForItsCallbackOnTheWatcher)
{
    TemporaryHome home;
    AccountOutputCapture capture ({ "held@example.com", "held2@example.com" });
    writeAccount ("held@example.com", mintToken ("acct-held", secondsFromNow (3600)));
    auto service = LocalAccountIdentityService::getInstance();
    // A short poll period lets the watcher notice the second account quickly.
    service->setPollPeriodForTesting (std::chrono::milliseconds (20));

    HoldingListener::Flags flags;
    auto listener = std::make_unique<HoldingListener> (flags);
    service->addListener (listener.get());
    writeAccount ("held2@example.com", mintToken ("acct-held2", secondsFromNow (3600)));
    ASSERT_TRUE (waitUntil ([&] { return flags.entered.load(); }));

    std::atomic<bool> destroyed{ false };
    // Need not be atomic: it is written by the destroyer thread and read only after join.
    bool finishedWhenDestroyed = false;
    std::thread destroyer (
        [&]
        {
            listener.reset();
            // Read right after reset returns, so it is true only if the destructor waited for the
            // callback.
            finishedWhenDestroyed = flags.finished;
            destroyed = true;
        });
    ASSERT_TRUE (waitUntil ([&] { return service->getListenerCountForTesting() == 0; })); // off the list at once
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (destroyed); // but waits for the callback
    // Must precede join: the destroyer waits for the callback, and the callback waits for this
    // flag.
    flags.release = true;
    destroyer.join();
    EXPECT_TRUE (finishedWhenDestroyed);
}

} // namespace AutoLoginManagerThreadsTestFile
