#pragma once

// What the usage-report handler's tests share: a HOME of their own with the test key in the environment, the
// service pointed at a closed loopback port, the manual clock, a handler made from an auto-login manager without an
// account, records, waits with a time limit, the table read through a second connection and a capture of one of
// the process's output streams.

#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/ReportHandler.h"

#include "AccountTestSupport.h"
#include "ServiceStub.h"
#include "TestSupport.h"
#include "UsageStoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace report_handler_test
{

inline constexpr std::string_view PACK = "Brannoch";
inline constexpr std::string_view EMAIL_A = "a-player@example.com";
inline constexpr std::string_view EMAIL_B = "b-player@example.com";

inline PluginProcReport record (std::uint32_t instance, std::uint32_t numSamples, std::int64_t timestampMs = 1000,
                                std::uint32_t sampleRate = 44100, std::string_view email = EMAIL_A,
                                std::string_view pack = PACK)
{
    PluginProcReport report;
    report.userEmail = email;
    report.packName = pack;
    report.sampleRate = sampleRate;
    report.numSamples = numSamples;
    report.pluginInstanceId = instance;
    report.timestampMs = timestampMs;
    return report;
}

/** Sets or unsets an environment variable for the life of the object. */
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* previous = std::getenv (name))
            saved = previous;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }
    ~ScopedVariable()
    {
        if (saved)
            ::setenv (name, saved->c_str(), 1);
        else
            ::unsetenv (name);
    }
    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};

/** Sends one of the process's output streams (1 or 2) into a file while it lives, then gives the text back to it. */
class StreamCapture
{
public:
    explicit StreamCapture (int stream) : fd (stream)
    {
        flushAll();
        saved = ::dup (fd);
        const int file = ::open (folder.file ("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2 (file, fd);
        ::close (file);
    }
    ~StreamCapture()
    {
        const std::string captured = text();
        ::dup2 (saved, fd);
        ::close (saved);
        (fd == 2 ? std::cerr : std::cout) << captured << std::flush;
    }
    StreamCapture (const StreamCapture&) = delete;
    StreamCapture& operator= (const StreamCapture&) = delete;

    std::string text() const
    {
        flushAll();
        return usage_store_test::fileBytes (folder.file ("output"));
    }

    /** The lines that start with the prefix. */
    std::vector<std::string> linesStartingWith (const std::string& prefix) const
    {
        std::vector<std::string> found;
        const std::string all = text();
        for (std::size_t start = 0; start < all.size();)
        {
            const std::size_t end = all.find ('\n', start);
            const std::string line = all.substr (start, end == std::string::npos ? std::string::npos : end - start);
            if (line.rfind (prefix, 0) == 0)
                found.push_back (line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return found;
    }

private:
    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush (nullptr);
    }

    tessivar::test::TemporaryFolder folder;
    int fd;
    int saved = -1;
};

/** Every row of the table "report", by id, read through the connection (keyed with the test key). */
inline std::vector<LocalDbReport> readRows (usage_store_test::RawConnection& connection)
{
    std::vector<LocalDbReport> rows;
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2 (
        connection.handle(),
        "SELECT mPrimaryId, mUserEmail, mPackName, mTotalUsec, mSamplerate, mTotalNumSamples, mPluginInstanceId, "
        "mInitialTstamp, mLastCallTstamp, mEntryState FROM report ORDER BY mPrimaryId",
        -1, &statement, nullptr);
    EXPECT_EQ (prepared, SQLITE_OK) << sqlite3_errmsg (connection.handle());
    while (prepared == SQLITE_OK && sqlite3_step (statement) == SQLITE_ROW)
    {
        LocalDbReport row;
        row.mPrimaryId = sqlite3_column_int64 (statement, 0);
        row.mUserEmail = reinterpret_cast<const char*> (sqlite3_column_text (statement, 1));
        row.mPackName = reinterpret_cast<const char*> (sqlite3_column_text (statement, 2));
        row.mTotalUsec = static_cast<std::uint32_t> (sqlite3_column_int64 (statement, 3));
        row.mSamplerate = static_cast<std::uint32_t> (sqlite3_column_int64 (statement, 4));
        row.mTotalNumSamples = static_cast<std::uint32_t> (sqlite3_column_int64 (statement, 5));
        row.mPluginInstanceId = static_cast<std::uint32_t> (sqlite3_column_int64 (statement, 6));
        row.mInitialTstamp = sqlite3_column_int64 (statement, 7);
        row.mLastCallTstamp = sqlite3_column_int64 (statement, 8);
        row.mEntryState = static_cast<std::int32_t> (sqlite3_column_int64 (statement, 9));
        rows.push_back (row);
    }
    sqlite3_finalize (statement);
    return rows;
}

/** Polls the condition until it holds; false when the time ran out first. */
template <typename Condition>
bool eventually (Condition condition, std::chrono::milliseconds limit = std::chrono::seconds (10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** A HOME of its own with the test key in the environment and the service pointed at a closed loopback port; the
    handlers made here run on the manual clock unless steady is asked for. Members go in reverse order: the handler
    and the manager before the HOME. */
class HandlerEnvironment
{
public:
    explicit HandlerEnvironment (bool steadyClock = false)
        : clock (steadyClock ? nullptr : ReportHandlerClock::makeManual())
    {
        tessivar::test::writeServiceOverride ("http://127.0.0.1:" +
                                              std::to_string (tessivar::test::closedLoopbackPort()));
        ReportHandler::setClockForTesting (clock);
    }

    ~HandlerEnvironment()
    {
        reader.reset();
        handler.reset();
        manager.reset();
        plugin.reset();
        ReportHandler::setClockForTesting (nullptr);
        ReportHandler::setKeyDefaultFilesForTesting (std::nullopt);
    }

    HandlerEnvironment (const HandlerEnvironment&) = delete;
    HandlerEnvironment& operator= (const HandlerEnvironment&) = delete;

    /** A handler from a manager without an account (so nothing goes to the network). */
    std::shared_ptr<ReportHandler> makeHandler()
    {
        if (plugin == nullptr)
            plugin = std::make_unique<tessivar::test::AccountTestPluginInterface>();
        if (manager == nullptr)
        {
            manager = AutoLoginManager::getInstance (*plugin);
            manager->waitForFirstCheck();
        }
        handler = ReportHandler::getInstance (manager);
        return handler;
    }

    /** Drops the test's shares of the handler and the manager: the last share stops the handler. */
    void release()
    {
        handler.reset();
        manager.reset();
    }

    std::string databasePath() const
    {
        return makeSwapfieldClientConfig().mUsageDatabaseFile.getFullPathName().toStdString();
    }

    /** The rows of the table, read through a second connection that stays open (a keyed open is slow). */
    std::vector<LocalDbReport> rows()
    {
        if (reader == nullptr)
            reader = std::make_unique<usage_store_test::RawConnection> (databasePath(), usage_store_test::TEST_KEY);
        return readRows (*reader);
    }

    /** Wakes the insert thread until it has written `count` records in all; false when the time ran out first. */
    bool waitProcessed (std::uint64_t count, std::chrono::milliseconds limit = std::chrono::seconds (10))
    {
        return eventually (
            [&]
            {
                if (clock != nullptr)
                    clock->advance (std::chrono::seconds (0));
                return handler->getProcessedRecordCountForTesting() >= count;
            },
            limit);
    }

    /** Waits until a new handler's insert thread, on the manual clock, has found the queue empty: it then sleeps
        until the clock is advanced or the handler stops, whatever is queued meanwhile. */
    bool waitFirstIdle()
    {
        return eventually ([&] { return handler->getIdleLookCountForTesting() >= 1; });
    }

    tessivar::test::TemporaryHome home;
    ScopedVariable key{ "TESSIVAR_USAGE_DB_KEY", usage_store_test::TEST_KEY.c_str() };
    const std::shared_ptr<ReportHandlerClock> clock;
    std::unique_ptr<tessivar::test::AccountTestPluginInterface> plugin;
    std::shared_ptr<AutoLoginManager> manager;
    std::shared_ptr<ReportHandler> handler;
    std::unique_ptr<usage_store_test::RawConnection> reader;
};

} // namespace report_handler_test
