#pragma once

// What the upload tests of the usage-report handler share: a HOME with an account file, the test key, the manual
// clock, closed rows seeded through ReportStorage, the auto-login manager and the handler made on them, passes of
// the upload thread run to their end, and the requests the service stub received.

#include "AccountTestSupport.h"
#include "ServiceStub.h"
#include "UsageStoreTestSupport.h"

#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/ReportHandler.h"
#include "utils/SwapfieldServiceFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace upload_test
{

inline const juce::String emailE ("e-person@example.com");
inline const juce::String emailF ("f-person@example.com");

/** The usage database of the current HOME. */
inline std::string databasePath()
{
    return makeSwapfieldClientConfig().mUsageDatabaseFile.getFullPathName().toStdString();
}

/** A keyed store on the database of the current HOME, for seeding and reading rows. */
inline std::unique_ptr<ReportStorage> openStorage()
{
    EXPECT_TRUE (SwapfieldServiceFolder::ensureExists().wasOk());
    auto storage = std::make_unique<ReportStorage> (databasePath());
    storage->onOpen = [] (sqlite3* db)
    { sqlite3_key (db, usage_store_test::TEST_KEY.data(), static_cast<int> (usage_store_test::TEST_KEY.size())); };
    storage->syncSchema();
    return storage;
}

/** Inserts `count` closed rows of the e-mail, each with its own time stamps and length. */
inline void seedClosedRows (ReportStorage& storage, const std::string& email, int count, int first = 0)
{
    for (int i = first; i < first + count; ++i)
    {
        LocalDbReport row = usage_store_test::makeRow (email, 2, 7);
        row.mTotalNumSamples = 512u * static_cast<std::uint32_t> (i + 1);
        row.mTotalUsec = ReportHandler::usecOf (row.mTotalNumSamples, row.mSamplerate);
        row.mInitialTstamp = 1765000000000 + i * 1000;
        row.mLastCallTstamp = row.mInitialTstamp + 500;
        storage.insert (row);
    }
}

/** A HOME with account E signed in (its file written before the account service is made), the test key, a manual
    clock for the handlers made from now on, and the service address override at the stub given. */
class UploadScene
{
public:
    explicit UploadScene (const tessivar::test::ServiceStub& stub) : stubInUse (&stub)
    {
        stub.writeOverride();
        tessivar::test::writeAccount (emailE,
                                      tessivar::test::mintToken ("account-e", tessivar::test::secondsFromNow (3600)));
        ReportHandler::setClockForTesting (clock);
        SwapfieldClient::sSessionAnon.invalidate();
    }

    ~UploadScene()
    {
        reader.reset();
        handler.reset();
        autoLogin.reset();
        plugin.reset();
        ReportHandler::setClockForTesting (nullptr);
        rememberSessionToken();
        SwapfieldClient::sSessionAnon.invalidate();
    }

    UploadScene (const UploadScene&) = delete;
    UploadScene& operator= (const UploadScene&) = delete;

    /** The account service, the auto-login manager after its first check, then the handler. */
    void start()
    {
        plugin = std::make_unique<tessivar::test::AccountTestPluginInterface>();
        autoLogin = AutoLoginManager::getInstance (*plugin);
        autoLogin->waitForFirstCheck();
        rememberSessionToken();
        handler = ReportHandler::getInstance (autoLogin);
        ASSERT_TRUE (handler->isReportingEnabled());
    }

    /** Moves the clock on, then runs the upload thread until the pass under way when `done` holds has ended. */
    bool advanceUntil (std::chrono::steady_clock::duration step, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds (10))
    {
        clock->advance (step);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            clock->advance (std::chrono::seconds (0));
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        finishPass();
        return true;
    }

    /** Moves the clock on and lets the upload thread run until it idles again. */
    void advance (std::chrono::steady_clock::duration step)
    {
        clock->advance (step);
        finishPass();
    }

    /** Waits until the pass under way (or the idle wait) has ended and the thread has gone round once more. */
    void finishPass()
    {
        for (int round = 0; round < 2; ++round)
        {
            const auto seen = handler->getUploadPassCountForTesting();
            ASSERT_TRUE (tessivar::test::waitUntil (
                [&]
                {
                    clock->advance (std::chrono::seconds (0));
                    return handler->getUploadPassCountForTesting() > seen;
                },
                std::chrono::seconds (10)));
        }
    }

    /** The kept connection the test reads and seeds the table through (a keyed open is slow). */
    ReportStorage& storage()
    {
        if (reader == nullptr)
            reader = openStorage();
        return *reader;
    }

    /** All closed rows of the e-mail, in the table's order. */
    std::vector<LocalDbReport> closedRows (const std::string& email) { return storage().getAll (2, email, 100000); }

    /** True when a second connection (the kept one, which has no busy timeout) gets an exclusive transaction at
        once. */
    bool exclusiveAtOnce()
    {
        try
        {
            storage().beginExclusiveTransaction();
        }
        catch (const DbError&)
        {
            return false;
        }
        storage().rollback();
        return true;
    }

    std::vector<juce::var> requestsTo (const std::string& path) const
    {
        std::vector<juce::var> found;
        for (auto& request : stubInUse->requests())
            if (request.getProperty ("path", {}).toString().toStdString() == path)
                found.push_back (request);
        return found;
    }

    std::vector<juce::var> posts() const { return requestsTo ("/v1/usage_reports"); }
    std::vector<juce::var> logins() const { return requestsTo ("/v1/login_v2"); }

    static juce::var bodyOf (const juce::var& request)
    {
        return juce::JSON::parse (request.getProperty ("body", {}).toString());
    }

    static void rememberSessionToken()
    {
        const juce::ScopedLock lock (SwapfieldClient::sSessionAnon.mLock);
        if (SwapfieldClient::sSessionAnon.mToken.isNotEmpty())
            tessivar::test::mintedSecrets().push_back (SwapfieldClient::sSessionAnon.mToken.toStdString());
    }

    static std::string sessionEmail()
    {
        const juce::ScopedLock lock (SwapfieldClient::sSessionAnon.mLock);
        return SwapfieldClient::sSessionAnon.mEmail.toStdString();
    }

    const tessivar::test::ServiceStub* stubInUse;
    tessivar::test::ScopedEnvironmentVariable key{ "TESSIVAR_USAGE_DB_KEY", usage_store_test::TEST_KEY };
    std::shared_ptr<ReportHandlerClock> clock = ReportHandlerClock::makeManual();
    std::unique_ptr<tessivar::test::AccountTestPluginInterface> plugin;
    std::shared_ptr<AutoLoginManager> autoLogin;
    std::shared_ptr<ReportHandler> handler;
    std::unique_ptr<ReportStorage> reader;
};

/** The entries of a posted body equal the rows, in order. */
inline void expectBodyIsRows (const juce::var& body, const std::vector<LocalDbReport>& rows, std::size_t first,
                              std::size_t count)
{
    ASSERT_TRUE (body.isArray());
    ASSERT_EQ (static_cast<std::size_t> (body.size()), count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const LocalDbReport& row = rows[first + i];
        const juce::var& entry = body[static_cast<int> (i)];
        EXPECT_EQ (entry.getProperty ("pack_name", {}).toString().toStdString(), row.mPackName);
        EXPECT_EQ (static_cast<juce::int64> (entry.getProperty ("total_usec", {})), row.mTotalUsec);
        EXPECT_EQ (static_cast<juce::int64> (entry.getProperty ("initial_tstamp", {})), row.mInitialTstamp);
        EXPECT_EQ (static_cast<juce::int64> (entry.getProperty ("last_call_tstamp", {})), row.mLastCallTstamp);
    }
}

} // namespace upload_test
