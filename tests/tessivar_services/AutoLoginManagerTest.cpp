/*
 * Runs a real AutoLoginManager against a local HTTP stub and checks that the session in memory,
 * the encrypted session file and the signed-in account stay in step. A test writes its account and
 * session files first, then creates the plugin interface, then the manager, whose first check runs
 * on another thread and has to be waited for. Results are read back from the shared
 * SwapfieldClient::sSessionAnon, from the decrypted file and from the requests the stub has
 * logged. That session is static and outlives a manager, so tests and table rows clear it before
 * they start.
 */
#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/ServiceClock.h"

#include "AccountTestSupport.h"
#include "ServiceStub.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace AutoLoginManagerTestFile
{
using namespace tessivar::test;
using Kind = AccountIdentityService::Message::Kind;

const juce::String emailE ("e-person@example.com");
const juce::String emailF ("f-person@example.com");

// Asked of the client config on every call instead of being kept in a constant, because tests and
// table rows each run under a new TemporaryHome.
juce::File sessionFile()
{
    return makeSwapfieldClientConfig().mSessionFile;
}

// Joins the fields in file order, unescaped, so a | inside one would shift those after it.
// ASSERT_TRUE needs a void function and leaves only this helper; the calling test goes on after a
// failure.
void writeSession (const juce::String& token, const juce::String& email, const juce::String& version,
                   const juce::String& username)
{
    ASSERT_TRUE (SessionFile::writeLine (sessionFile(), token + "|" + email + "|" + version + "|" + username).wasOk());
}

/** The decrypted session file, or "" when there is none. */
std::string storedSession()
{
    // A missing file and one that cannot be read both give "", so tests that need the file gone
    // check exists() as well.
    return SessionFile::readLine (sessionFile()).value_or ("").toStdString();
}

// Plain copies, so that expectations compare and print the fields without holding the session's
// lock.
struct SessionCopy
{
    std::string token, subject, email, username, version;
};

SessionCopy currentSession()
{
    auto& session = SwapfieldClient::sSessionAnon;
    // One lock spans all five copies, so no write by the manager's threads can come between them.
    // It is released on return, before the caller compares anything.
    const juce::ScopedLock lock (session.mLock);
    return { session.mToken.toStdString(), session.mSubject.toStdString(), session.mEmail.toStdString(),
             session.mUsername.toStdString(), session.mProductVersion.toStdString() };
}

// Quotes for the shell: an inner ' closes the quoting, adds an escaped quote and opens it again,
// so it's becomes 'it'\''s'.
std::string quotedArgument (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''").toStdString() + "'";
}

/** session_file.py: `made` written by openssl with `text`; the decryption of `written` by openssl ("" when it has
    none). */
std::string opensslSession (const juce::File& written, const juce::File& made, const juce::String& text)
{
    // The script works in both directions in one run, so callers interested in only one of them
    // still have to pass the other's arguments. -B keeps Python from leaving bytecode files beside
    // the script.
    const auto result =
        runCommand (pythonExecutable() + " -B " + quotedArgument (TESSIVAR_TEST_DATA_DIR "/session_file.py") +
                    " check " + quotedArgument (written.getFullPathName()) + " " +
                    quotedArgument (made.getFullPathName()) + " " + quotedArgument (text));
    // ASSERT_ is not possible in a function that returns a value, so a failing script is recorded
    // here and the parse still runs.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    const juce::var parsed = juce::JSON::parse (juce::String (result.output));
    return parsed.getProperty ("plain", {}).toString().toStdString();
}

/** The service stub of this suite, the test's own HOME pointed at it, an empty session, and the captured output. */
struct AutoLoginManagerTest : ::testing::Test
{
    // One stub serves the whole suite; SetUp resets it, which is what lets tests count logins from
    // zero.
    static void SetUpTestSuite() { stub = std::make_unique<ServiceStub>(); }
    static void TearDownTestSuite() { stub.reset(); }

    void SetUp() override
    {
        stub->reset();
        // The home member is built before SetUp runs, so the override lands in this test's HOME
        // and not in the user's.
        stub->writeOverride();
        SwapfieldClient::sSessionAnon.invalidate();
    }

    void TearDown() override
    {
        // The test clock is static, so a time set by one test would carry over into the next.
        ServiceClock::setNowForTesting (0);
        // Has to come before invalidate, which empties the token it reads.
        rememberSessionToken();
        SwapfieldClient::sSessionAnon.invalidate();
    }

    /** The service token in the session, searched for in the captured output as the minted ones are. */
    static void rememberSessionToken()
    {
        // The stub issues these tokens, so the test cannot list them in advance. Call this while
        // the session still holds the token, before a login replaces it or the session is cleared.
        const std::string token = currentSession().token;
        if (!token.empty())
            mintedSecrets().push_back (token);
    }

    // Filters the stub's log by path and keeps its order, so logins()[1] is the second login since
    // the last reset of the stub.
    std::vector<juce::var> logins() const
    {
        std::vector<juce::var> found;
        for (auto& request : stub->requests())
        {
            if (request.getProperty ("path", {}).toString() == "/v1/login_v2")
                found.push_back (request);
        }
        return found;
    }

    // A missing header gives "" through the empty defaults, so the comparison fails with a
    // readable message.
    static std::string bearerOf (const juce::var& request)
    {
        return request.getProperty ("headers", {}).getProperty ("authorization", {}).toString().toStdString();
    }

    /** A manager, after its first check. */
    std::shared_ptr<AutoLoginManager> makeManager()
    {
        // Needs makePlugin first, since it dereferences plugin. Without the wait for the first
        // check, expectations about logins and session would race with the thread that runs it.
        auto manager = AutoLoginManager::getInstance (*plugin);
        manager->waitForFirstCheck();
        return manager;
    }

    // Left to the tests and not done in SetUp, because the account file has to be in place before
    // the service starts looking at it.
    void makePlugin() { plugin = std::make_unique<AccountTestPluginInterface>(); }

    inline static std::unique_ptr<ServiceStub> stub;
    // Declared before capture and plugin and so destroyed after them: the account service is gone
    // before its HOME is.
    TemporaryHome home;
    // Lists the addresses the suite signs in with. A test that signs in with another one should
    // add it here.
    AccountOutputCapture capture{ { emailE.toStdString(), emailF.toStdString(), "g-person@example.com" } };
    std::unique_ptr<AccountTestPluginInterface> plugin;
};

// Each row gets its own home, plugin and manager. Files and clock are prepared before the manager
// exists, and the login count then tells whether the stored session was accepted (0) or had to be
// replaced (1); the rows that end signed out also expect 0, with the session emptied.
TEST_F (AutoLoginManagerTest, KeepsTheSessionInStepWithTheAccount)
{
    struct Row
    {
        const char* what;
        std::function<void()> start;                                        // account file, session file, now
        std::function<void (AutoLoginManagerTest&, AutoLoginManager&)> act; // after the first check
        std::function<void (AutoLoginManagerTest&)> check;
    };
    // For rows whose outcome is settled by the first check alone.
    const auto nothing = [] (AutoLoginManagerTest&, AutoLoginManager&) {};
    const auto checkNow = [] (AutoLoginManagerTest&, AutoLoginManager& manager)
    { manager.updateSessionIfNeeded (false); };
    // Cut to whole seconds because token expiries are in seconds: 5000123 becomes 5000000, so nowS
    // * 1000 equals nowMs and the 180 s row falls exactly on its limit.
    const std::int64_t nowMs = juce::Time::currentTimeMillis() / 1000 * 1000;
    const std::int64_t nowS = nowMs / 1000;
    // An hour ahead is beyond both the three-minute limit for the session and the five-minute
    // limit for the account token, so rows using these two tokens test something other than
    // expiry.
    const juce::String accountToken = mintToken ("acct-e", nowS + 3600);
    const juce::String serviceToken = mintToken ("svc-e", nowS + 3600);

    const Row rows[] = {
        { "no account, a session file with an e-mail", [&] { writeSession (serviceToken, emailE, "2.0.0", "tester"); },
          nothing,
          [&] (AutoLoginManagerTest& t)
          {
              // The stored token is still valid, but with nobody signed in it belongs to no
              // account: the file goes and the server is not asked.
              EXPECT_EQ (currentSession().email, "");
              EXPECT_FALSE (sessionFile().exists());
              EXPECT_EQ (t.logins().size(), 0u);
          } },
        { "no account, no session file", [] {}, nothing,
          [&] (AutoLoginManagerTest& t)
          {
              EXPECT_EQ (currentSession().email, "");
              EXPECT_FALSE (sessionFile().exists());
              EXPECT_EQ (t.logins().size(), 0u);
          } },
        { "the account's session with an expired token: kept until a check that looks at the expiry",
          [&]
          {
              writeAccount (emailE, accountToken);
              writeSession (mintToken ("svc-expired", nowS - 100), emailE, "2.0.0", "tester");
          },
          [&] (AutoLoginManagerTest& t, AutoLoginManager& manager)
          {
              // The first check accepts a matching session without looking at its expiry, here 100
              // s in the past. Only the explicit updateSessionIfNeeded call below finds it expired
              // and logs in.
              EXPECT_EQ (t.logins().size(), 0u);
              EXPECT_EQ (currentSession().email, emailE.toStdString());
              manager.updateSessionIfNeeded (false);
          },
          [&] (AutoLoginManagerTest& t)
          {
              ASSERT_EQ (t.logins().size(), 1u);
              EXPECT_EQ (bearerOf (t.logins()[0]), "Bearer " + accountToken.toStdString());
              EXPECT_EQ (currentSession().subject, "u-1");
          } },
        { "the session's e-mail differs in letter case",
          [&]
          {
              writeAccount (emailE, accountToken);
              writeSession (serviceToken, emailE.toUpperCase(), "2.0.0", "tester");
          },
          nothing,
          [&] (AutoLoginManagerTest& t)
          {
              EXPECT_EQ (t.logins().size(), 1u);
              EXPECT_EQ (currentSession().email, emailE.toStdString());
          } },
        { "the session's version differs",
          [&]
          {
              writeAccount (emailE, accountToken);
              // The client's version in these tests is 2.0.0, so a session saved under 1.9.0 is
              // replaced although its token and e-mail are good. The file is rewritten along with
              // the session in memory.
              writeSession (serviceToken, emailE, "1.9.0", "tester");
          },
          nothing,
          [&] (AutoLoginManagerTest& t)
          {
              EXPECT_EQ (t.logins().size(), 1u);
              EXPECT_EQ (currentSession().version, "2.0.0");
              EXPECT_EQ (storedSession(), currentSession().token + "|" + emailE.toStdString() + "|2.0.0|tester");
          } },
        { "the session expires exactly 180000 ms ahead",
          [&]
          {
              // The clock is pinned so that time spent in the test cannot move the limit: exactly
              // 180000 ms left already counts as due, and the check logs in.
              ServiceClock::setNowForTesting (nowMs);
              writeAccount (emailE, accountToken);
              writeSession (mintToken ("svc-180", nowS + 180), emailE, "2.0.0", "tester");
          },
          checkNow, [&] (AutoLoginManagerTest& t) { EXPECT_EQ (t.logins().size(), 1u); } },
        { "the session expires 181 s ahead",
          [&]
          {
              // 181000 ms left is just above the limit and the session is kept. Together with the
              // row before, this fixes the limit from both sides.
              ServiceClock::setNowForTesting (nowMs);
              writeAccount (emailE, accountToken);
              writeSession (mintToken ("svc-181", nowS + 181), emailE, "2.0.0", "tester");
          },
          checkNow, [&] (AutoLoginManagerTest& t) { EXPECT_EQ (t.logins().size(), 0u); } },
        { "a session without a user name",
          [&]
          {
              writeAccount (emailE, accountToken);
              // Token, e-mail and version all match here; the empty user name alone makes the
              // stored session unusable.
              writeSession (serviceToken, emailE, "2.0.0", "");
          },
          nothing, [&] (AutoLoginManagerTest& t) { EXPECT_EQ (t.logins().size(), 1u); } },
        { "a folder where the session file belongs: the write is dropped, the session stays",
          [&]
          {
              writeAccount (emailE, accountToken);
              // A folder can be neither read nor replaced as a session file, so the manager finds
              // no stored session, logs in and then cannot save. The session in memory must be
              // filled all the same.
              ASSERT_TRUE (sessionFile().createDirectory());
          },
          nothing,
          [&] (AutoLoginManagerTest& t)
          {
              EXPECT_EQ (t.logins().size(), 1u);
              EXPECT_EQ (currentSession().email, emailE.toStdString());
              EXPECT_TRUE (sessionFile().isDirectory());
          } },
        { "an account file others may read: signed out",
          [&]
          {
              // 0644 lets group and others read the file. It is then treated as if there were no
              // account, so even the matching, unexpired session is removed.
              writeAccount (emailE, accountToken, 0644);
              writeSession (serviceToken, emailE, "2.0.0", "tester");
          },
          nothing,
          [&] (AutoLoginManagerTest& t)
          {
              EXPECT_EQ (t.logins().size(), 0u);
              EXPECT_EQ (currentSession().email, "");
              EXPECT_FALSE (sessionFile().exists());
              // The capture spans the whole table, so a count of 1 also shows that no earlier row
              // printed this line.
              EXPECT_EQ (t.capture.countLine ("Account file ignored: not private to this user"), 1);
          } },
        { "the account token cannot be renewed",
          [&]
          {
              ServiceClock::setNowForTesting (nowMs);
              // 240 s left is inside the five-minute window, so a renewal is tried, and no hook
              // supplies a new token. The 1.9.0 session makes a login necessary; the manager gives
              // up before calling the server and clears both session and file.
              writeAccount (emailE, mintToken ("acct-short", nowS + 240));
              writeSession (serviceToken, emailE, "1.9.0", "tester");
          },
          nothing,
          [&] (AutoLoginManagerTest& t)
          {
              EXPECT_EQ (t.logins().size(), 0u);
              EXPECT_EQ (t.plugin->service->getRenewalCountForTesting(), 1);
              EXPECT_EQ (currentSession().email, "");
              EXPECT_EQ (currentSession().version, "");
              EXPECT_FALSE (sessionFile().exists());
              EXPECT_EQ (t.capture.countLine ("Online services offline: account token could not be renewed"), 1);
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Takes over from the fixture's home for this row, so it has to exist before writeOverride
        // and row.start create their files.
        TemporaryHome rowHome;
        stub->reset();
        stub->writeOverride();
        SwapfieldClient::sSessionAnon.invalidate();
        // Undoes the clock pinned by an earlier row; row.start may pin it again, so this has to
        // come first.
        ServiceClock::setNowForTesting (0);
        row.start();
        makePlugin();
        {
            // The inner scope ends the manager before plugin.reset(), so it does not outlive the
            // interface it was created with.
            auto manager = makeManager();
            row.act (*this, *manager);
            row.check (*this);
        }
        plugin.reset();
        // The session is static and still holds its token after the manager is gone; the next
        // row's invalidate would lose it.
        rememberSessionToken();
    }
}

TEST_F (AutoLoginManagerTest, TheAccountTokenIsRenewedFirstWhenItExpiresWithinFiveMinutes)
{
    const std::int64_t nowMs = juce::Time::currentTimeMillis() / 1000 * 1000;
    const std::int64_t nowS = nowMs / 1000;
    struct Row
    {
        const char* what;
        std::optional<std::int64_t> exp;
        int renewals;
    };
    // The limit is inclusive: 360 s left uses the token as it is, while 300 s already asks for a
    // new one. A token without an expiry is treated as expiring.
    const Row rows[] = {
        { "6 minutes left", nowS + 360, 0 },
        { "exactly 5 minutes left", nowS + 300, 1 },
        { "4 minutes left", nowS + 240, 1 },
        { "no exp", std::nullopt, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        TemporaryHome rowHome;
        stub->reset();
        stub->writeOverride();
        SwapfieldClient::sSessionAnon.invalidate();
        // Pinned to the same nowMs the rows were computed from, or the row with exactly 300 s left
        // would drift below its limit.
        ServiceClock::setNowForTesting (nowMs);
        const juce::String renewed = mintToken ("acct-renewed", nowS + 3600);
        writeAccount (emailE, mintToken ("acct-expiring", row.exp));
        makePlugin();
        // The account's sign-in has a fresh token to give by the time the manager asks for one.
        plugin->service->setGetAccountTokenHookForTesting ([&] { writeAccount (emailE, renewed); });
        {
            auto manager = makeManager();
            EXPECT_EQ (plugin->service->getRenewalCountForTesting(), row.renewals);
            ASSERT_EQ (logins().size(), 1u);
            if (row.renewals > 0)
            {
                // The login must carry the token obtained by the renewal, not the expiring one the
                // manager started from.
                EXPECT_EQ (bearerOf (logins()[0]), "Bearer " + renewed.toStdString());
            }
            EXPECT_EQ (currentSession().email, emailE.toStdString());
        }
        plugin.reset();
        rememberSessionToken();
    }
}

// One manager lives through three changes of the account file: a new token for the same e-mail,
// another e-mail, and deletion. Each is awaited before the next, so the n-th message belongs to
// the n-th change. Only the new e-mail causes a login.
TEST_F (AutoLoginManagerTest, NotificationsClearRenewOrLeaveTheSession)
{
    const juce::String tokenE = mintToken ("acct-e-notify", secondsFromNow (3600));
    const juce::String tokenF = mintToken ("acct-f-notify", secondsFromNow (3600));
    writeAccount (emailE, tokenE);
    makePlugin();
    auto manager = makeManager();
    ASSERT_EQ (logins().size(), 1u);
    const std::string firstToken = currentSession().token;
    // Heard after the manager's own callback has returned: listeners are called in order.
    RecordingAccountListener heard;
    plugin->service->addListener (&heard);

    writeAccount (emailE, mintToken ("acct-e-renewed", secondsFromNow (7200)));
    ASSERT_TRUE (heard.waitFor (1));
    EXPECT_EQ (heard.received().back(), Kind::tokenRenewed);
    // A fresh account token for the same user leaves the service session valid, so there is no
    // second login and the service token stays as it was.
    EXPECT_EQ (logins().size(), 1u);
    EXPECT_EQ (currentSession().token, firstToken);

    writeAccount (emailF, tokenF);
    ASSERT_TRUE (heard.waitFor (2));
    EXPECT_EQ (heard.received().back(), Kind::accountUpdated);
    ASSERT_EQ (logins().size(), 2u);
    EXPECT_EQ (bearerOf (logins()[1]), "Bearer " + tokenF.toStdString());
    EXPECT_EQ (currentSession().email, emailF.toStdString());
    EXPECT_EQ (storedSession(), currentSession().token + "|" + emailF.toStdString() + "|2.0.0|tester");
    // Noted now, because the sign-out below empties the session.
    rememberSessionToken();

    ASSERT_TRUE (accountFile().deleteFile());
    ASSERT_TRUE (heard.waitFor (3));
    EXPECT_EQ (heard.received().back(), Kind::signedOut);
    EXPECT_EQ (currentSession().email, "");
    EXPECT_FALSE (sessionFile().exists());
    // Signing out clears the session and deletes the file locally, with no further login.
    EXPECT_EQ (logins().size(), 2u);
    heard.stopListening();
}

/** Holds every notification, and so the listeners after it, until the test lets them through. */
struct GateListener : RecordingAccountListener
{
    void onAccountMessage (const AccountIdentityService* service,
                           const AccountIdentityService::Message& message) override
    {
        // Recorded before the wait, so that waitFor in the test returns while the notification is
        // still being held.
        RecordingAccountListener::onAccountMessage (service, message);
        while (!open)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Atomic, as the test's thread sets it while the notifying thread polls it.
    std::atomic<bool> open{ false };
};

// Covers a check that began for E and ends with F signed in. The gate keeps the manager from
// hearing of the change, so the state left by the interrupted check can be examined before the
// notification repairs it.
TEST_F (AutoLoginManagerTest, AnAccountChangeDuringTheLoginStoresNothingUntilItsNotification)
{
    const std::int64_t nowMs = juce::Time::currentTimeMillis();
    // Four hours outlast the jump below: two hours are then still left, far above the five-minute
    // limit, so no token is renewed for its age.
    const juce::String tokenE = mintToken ("acct-e-switch", nowMs / 1000 + 4 * 3600);
    const juce::String tokenF = mintToken ("acct-f-switch", nowMs / 1000 + 4 * 3600);
    writeAccount (emailE, tokenE);
    makePlugin();
    GateListener gate; // before the manager, so the manager hears a notification only once the gate opens
    plugin->service->addListener (&gate);
    auto manager = makeManager();
    ASSERT_EQ (logins().size(), 1u);
    ASSERT_EQ (currentSession().email, emailE.toStdString());

    // Two hours on, E's session has expired; the account becomes F while the manager reads the token for E's login.
    ServiceClock::setNowForTesting (nowMs + 2 * 3600 * 1000);
    auto* service = plugin->service.get();
    service->setGetAccountTokenHookForTesting (
        [&]
        {
            // Runs in the middle of the check, after it has settled on E. refreshForTesting makes
            // the service notice the new file now and not at a later poll, so the login goes out
            // with F's token.
            writeAccount (emailF, tokenF);
            service->refreshForTesting();
        });
    manager->updateSessionIfNeeded (false);
    ASSERT_EQ (logins().size(), 2u);
    EXPECT_EQ (bearerOf (logins()[1]), "Bearer " + tokenF.toStdString());
    EXPECT_EQ (currentSession().email, ""); // F's token is not stored under E
    EXPECT_EQ (currentSession().token, "");
    EXPECT_FALSE (sessionFile().exists());

    // The change's own notification logs F in.
    ASSERT_TRUE (gate.waitFor (1));
    EXPECT_EQ (gate.received()[0], Kind::accountUpdated);
    gate.open = true;
    // The manager comes after the gate in the listener order, so its login starts some time after
    // the gate opens and has to be polled for.
    ASSERT_TRUE (waitUntil ([&] { return logins().size() == 3u; }));
    EXPECT_EQ (bearerOf (logins()[2]), "Bearer " + tokenF.toStdString());
    // The stub logs a request before it answers, so a third login does not yet mean that session
    // and file are filled. The poll ends once both hold the same token for F.
    EXPECT_TRUE (waitUntil (
        [&]
        {
            const SessionCopy now = currentSession();
            return now.email == emailF.toStdString() &&
                   storedSession() == now.token + "|" + emailF.toStdString() + "|2.0.0|tester";
        }));
    gate.stopListening();
}

TEST_F (AutoLoginManagerTest, ARefusedLoginEmptiesTheSessionAndSaysSoOnce)
{
    struct Row
    {
        const char* what;
        std::string steps; // "": no server at all
        const char* line;
    };
    // The last row shows that a 201 is not enough: without an acceptable Authorization header the
    // login counts as failed and is reported with its status.
    const Row rows[] = {
        { "401", R"([{"status": 401, "json": {"detail": "no"}}])", "service login failed (HTTP 401)" },
        { "500", R"([{"status": 500}])", "service login failed (HTTP 500)" },
        { "connection refused", "", "service login failed (no connection)" },
        { "201 with a lower-case bearer", R"([{"status": 201, "headers": {"Authorization": "bearer x"}}])",
          "service login failed (HTTP 201)" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        TemporaryHome rowHome;
        stub->reset();
        // Nothing listens on the closed port, so the connection is refused instead of being
        // answered with an error status.
        if (row.steps.empty())
            writeServiceOverride ("http://127.0.0.1:" + std::to_string (closedLoopbackPort()));
        else
        {
            stub->writeOverride();
            // Steps are added after the reset, which drops those left from the row before.
            stub->addSteps ("/v1/login_v2", row.steps);
        }
        SwapfieldClient::sSessionAnon.invalidate();
        writeAccount (emailE, mintToken ("acct-refused", secondsFromNow (3600)));
        // The old version makes a login necessary while the token would still run for an hour.
        // When that login fails, the old session must be dropped, not used further.
        writeSession (mintToken ("svc-refused", secondsFromNow (3600)), emailE, "1.9.0", "tester");
        makePlugin();
        const std::string line = std::string ("Online services offline: ") + row.line;
        // The capture runs through all rows, so the line is counted as a difference, starting
        // before the manager can print it.
        const int before = capture.countLine (line);
        {
            auto manager = makeManager();
            EXPECT_EQ (currentSession().email, "");
            EXPECT_EQ (currentSession().token, "");
            EXPECT_FALSE (sessionFile().exists());
            EXPECT_EQ (capture.countLine (line), before + 1);
        }
        plugin.reset();
    }
}

// Reads the file with openssl, so the format is checked against a second implementation and not
// just against the codec that wrote it.
TEST_F (AutoLoginManagerTest, TheSessionFileIsTheEncryptedLineAndReadsBack)
{
    writeAccount (emailE, mintToken ("acct-e-file", secondsFromNow (3600)));
    makePlugin();
    std::string token;
    {
        auto manager = makeManager();
        ASSERT_EQ (logins().size(), 1u);
        token = currentSession().token;
        ASSERT_FALSE (token.empty());
        mintedSecrets().push_back (token);
        const std::string line = token + "|" + emailE.toStdString() + "|2.0.0|tester";
        // Only the decryption matters here; unused.sf and "x" merely fill the arguments of the
        // script's other direction.
        EXPECT_EQ (opensslSession (sessionFile(), juce::File (home.file ("unused.sf")), "x"), line);
    }

    // Empties memory but not the file, so whatever the second manager shows must come from the
    // file. The stub is not reset: the login count of 1 is still the first manager's.
    SwapfieldClient::sSessionAnon.invalidate();
    {
        auto manager = makeManager();
        EXPECT_EQ (logins().size(), 1u);
        const SessionCopy read = currentSession();
        EXPECT_EQ (read.token, token);
        EXPECT_EQ (read.email, emailE.toStdString());
        EXPECT_EQ (read.version, "2.0.0");
        EXPECT_EQ (read.username, "tester");
    }
}

TEST_F (AutoLoginManagerTest, LoadingSplitsTheLineIntoFieldsAsWritten)
{
    const juce::String token = mintToken ("svc-fields", secondsFromNow (3600));
    // Each row is written to this same path and loaded from it, since the key depends on the path.
    const juce::File made (home.file ("fields.sf"));
    const juce::File dummy (home.file ("dummy"));
    // Only fills the script's argument for the file to decrypt; the result is ignored in this
    // test.
    ASSERT_TRUE (dummy.replaceWithText ("0123456789abcdef"));

    struct Row
    {
        const char* what;
        juce::String line;
        std::string email, version, username;
        bool tokenTaken;
    };
    const Row rows[] = {
        { "five fields", token + "|" + emailE + "|1.2.3|tester|fifth", emailE.toStdString(), "1.2.3", "tester", true },
        { "four fields", token + "|" + emailE + "|1.2.4|user", emailE.toStdString(), "1.2.4", "user", true },
        { "three fields", token + "|" + emailE + "|1.2.5", emailE.toStdString(), "1.2.5", "", true },
        { "two fields", token + "|" + emailE, emailE.toStdString(), "untouched", "", true },
        { "empty fields", token + "||||", "", "", "", true },
        { "no |", token, "", "untouched", "", false },
        { "a refused token", "not-a-token|" + emailE + "|1.2.6|user", "", "1.2.6", "", false },
        { "an e-mail holding |", token + "|a|b@example.com|2.0.0|user", "a", "b@example.com", "2.0.0", true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        SwapfieldClient::sSessionAnon.invalidate();
        {
            // The marker tells a version the loader left alone from one it set to "". It is put in
            // after invalidate and before the load.
            const juce::ScopedLock lock (SwapfieldClient::sSessionAnon.mLock);
            SwapfieldClient::sSessionAnon.mProductVersion = "untouched";
        }
        opensslSession (dummy, made, row.line);
        // Loads straight into the static session, so this test needs no account, plugin or
        // manager.
        AutoLoginManager::loadSFFileForTesting (made);
        const SessionCopy read = currentSession();
        EXPECT_EQ (read.email, row.email);
        EXPECT_EQ (read.version, row.version);
        EXPECT_EQ (read.username, row.username);
        EXPECT_EQ (read.token, row.tokenTaken ? token.toStdString() : "");
    }

    // Files the codec refuses leave the session alone: another path's key, 0 and 17 bytes, a folder.
    SwapfieldClient::sSessionAnon.invalidate();
    // This line loads when read from made, so the copy at moved.sf can fail only because of its
    // different path.
    opensslSession (dummy, made, token + "|" + emailE + "|1.2.3|tester");
    const juce::File moved (home.file ("moved.sf"));
    ASSERT_TRUE (made.copyFileTo (moved));
    const juce::File empty (home.file ("empty.sf"));
    ASSERT_TRUE (empty.replaceWithText (""));
    const juce::File seventeen (home.file ("seventeen.sf"));
    ASSERT_TRUE (seventeen.replaceWithText ("0123456789abcdefg"));
    const juce::File folder (home.file ("folder.sf"));
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& file : { moved, empty, seventeen, folder })
    {
        AutoLoginManager::loadSFFileForTesting (file);
        EXPECT_EQ (currentSession().email, "") << file.getFullPathName();
    }
}

// The stored session fits the account, so neither manager needs a login and the whole test runs
// without one.
TEST_F (AutoLoginManagerTest, OneManagerWhileHeldAndANewOneReadsTheFileAgain)
{
    EXPECT_EQ (AutoLoginManager::getUserEmail(), "");
    writeAccount (emailE, mintToken ("acct-e-one", secondsFromNow (3600)));
    writeSession (mintToken ("svc-e-one", secondsFromNow (3600)), emailE, "2.0.0", "tester");
    makePlugin();
    {
        auto one = makeManager();
        // The second pointer shares the manager that already did its first check. That manager
        // ends only when both pointers have left this scope.
        auto two = AutoLoginManager::getInstance (*plugin);
        EXPECT_EQ (one, two);
        EXPECT_EQ (AutoLoginManager::getUserEmail(), emailE.toStdString());
    }
    // With memory emptied, the e-mail seen below can only have been read from the file by the new
    // manager.
    SwapfieldClient::sSessionAnon.invalidate();
    EXPECT_EQ (AutoLoginManager::getUserEmail(), "");
    {
        auto fresh = makeManager();
        EXPECT_EQ (AutoLoginManager::getUserEmail(), emailE.toStdString());
        EXPECT_EQ (logins().size(), 0u);
    }
}

TEST_F (AutoLoginManagerTest, TheCreatingThreadNeverWaitsOnTheNetwork)
{
    const juce::String tokenF = mintToken ("acct-f-slow", secondsFromNow (3600));
    const juce::String tokenG = mintToken ("acct-g-slow", secondsFromNow (3600));
    writeAccount (emailE, mintToken ("acct-e-slow", secondsFromNow (3600)));
    // 120 s is far beyond the time limits below, so they cannot be met by the answer simply
    // arriving in time.
    stub->addSteps ("/v1/login_v2", R"([{"delay_s": 120, "status": 201}])");
    makePlugin();

    auto started = std::chrono::steady_clock::now();
    auto manager = AutoLoginManager::getInstance (*plugin);
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (200));
    // Makes sure the login is really under way before the manager is destroyed; otherwise there
    // might be nothing to interrupt.
    ASSERT_TRUE (stub->waitForLogLines (1));

    started = std::chrono::steady_clock::now();
    // Destruction has to break off the held request instead of waiting out its delay. The
    // expectations after it show that the listener is gone and that the interrupted login is not
    // reported as a failure.
    manager.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));
    EXPECT_EQ (plugin->service->getListenerCountForTesting(), 0);
    EXPECT_EQ (capture.countLine ("Online services offline: service login failed (no connection)"), 0);

    // A change now reaches nobody (under AddressSanitizer a call into the destroyed manager would show).
    RecordingAccountListener heard;
    plugin->service->addListener (&heard);
    writeAccount (emailF, tokenF);
    ASSERT_TRUE (heard.waitFor (1));
    // The one login is still the held one; heard proves that the change itself was delivered.
    EXPECT_EQ (logins().size(), 1u);

    // A manager built afterwards works normally, its first check and a notification alike.
    stub->reset();
    manager = makeManager();
    EXPECT_EQ (logins().size(), 1u);
    EXPECT_EQ (currentSession().email, emailF.toStdString());
    writeAccount ("g-person@example.com", tokenG);
    ASSERT_TRUE (heard.waitFor (2));
    // heard was added before this manager, so its callback returns before the manager has reacted;
    // the session has to be polled for.
    ASSERT_TRUE (waitUntil ([&] { return currentSession().email == "g-person@example.com"; }));
    ASSERT_EQ (logins().size(), 2u);
    EXPECT_EQ (bearerOf (logins()[1]), "Bearer " + tokenG.toStdString());
    heard.stopListening();
    manager.reset();
}

} // namespace AutoLoginManagerTestFile
