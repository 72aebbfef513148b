#pragma once

#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/IPluginProcReportHandler.h"
#include "usage_reporting/PluginProcReport.h"
#include "usage_reporting/ReportHandlerClock.h"
#include "usage_reporting/ReportStorage.h"

#include <juce_core/juce_core.h>

#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

/** One row of the usage-report table "report": the audio one plug-in instance processed for one signed-in user,
    one pack and one sample rate. The fields are the table's columns, in order. */
struct LocalDbReport
{
    std::int64_t mPrimaryId = -1;  // given by SQLite on insert; -1 while the row is not stored
    std::string mUserEmail;        // UTF-8
    std::string mPackName;         // UTF-8
    std::uint32_t mTotalUsec = 0;  // audio time of the row, microseconds
    std::uint32_t mSamplerate = 0; // Hz
    std::uint32_t mTotalNumSamples = 0;
    std::uint32_t mPluginInstanceId = 0;
    std::int64_t mInitialTstamp = 0;  // ms since 1970-01-01 UTC, first record merged
    std::int64_t mLastCallTstamp = 0; // ms since 1970-01-01 UTC, last record merged
    std::int32_t mEntryState = 0;     // 1 open, 2 closed

    /** True when the record belongs in this row: the same e-mail and pack (length and bytes), sample rate and
        plug-in instance. Totals, time stamps and state play no part. */
    bool canAccumulateFromProcReport (const PluginProcReport& report) const noexcept
    {
        return mUserEmail == report.userEmail && mPackName == report.packName && mSamplerate == report.sampleRate &&
               mPluginInstanceId == report.pluginInstanceId;
    }
};

/** The final failure of runWithRetriesAndExceptionHandling: "runWithRetriesAndExceptionHandling (<label>) failed",
    with the result code of the last attempt's DbError (0 when there was no attempt or it threw something else),
    so that a caller can tell a busy database from a broken one. */
class RetriesFailed : public DbError
{
public:
    RetriesFailed (const std::string& label, int lastCode)
        : DbError (lastCode, "runWithRetriesAndExceptionHandling (" + label + ") failed")
    {
    }
};

/** Calls `operation` until it returns, at most `maxTries` times (-1: without limit; any other value of 0 or less:
    never). A std::exception from an attempt is written as one line on standard output and followed by a sleep of
    `delayMs` milliseconds (when positive), the last attempt's included; anything else passes at once. When no
    attempt succeeded, throws RetriesFailed. */
template <typename Operation>
void runWithRetriesAndExceptionHandling (Operation&& operation, int maxTries, int delayMs, const std::string& label)
{
    int lastCode = 0;
    if (maxTries == -1 || maxTries > 0)
    {
        for (long long attempts = 1;; ++attempts)
        {
            try
            {
                operation();
                return;
            }
            catch (const std::exception& e)
            {
                const auto* dbError = dynamic_cast<const DbError*> (&e);
                lastCode = dbError != nullptr ? dbError->code() : 0;
                std::cout << "Exception in runWithRetriesAndExceptionHandling (" << label << "): " << e.what()
                          << std::endl;
                if (delayMs > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
                if (maxTries != -1 && attempts >= maxTries)
                    break;
            }
        }
    }
    throw RetriesFailed (label, lastCode);
}

/** The local store of usage-report rows: one enciphered SQLite file with the table "report", opened, checked and
    repaired by the constructor. Not safe for concurrent use: its owner serialises every call. */
class DbStorage
{
public:
    /** Opens the store on the file at `path` (UTF-8), keyed with `key` (64 hexadecimal characters, a passphrase),
        and brings the file into a usable state. Throws DbError when the file cannot be opened, is busy beyond the
        repair pass's retries, or cannot be repaired. */
    DbStorage (std::string path, std::string key);
    ~DbStorage();

    DbStorage (const DbStorage&) = delete;
    DbStorage& operator= (const DbStorage&) = delete;

    /** The repair pass: an exclusive transaction, the schema brought into line, the integrity check; a file found
        unusable is emptied and checked again (three passes at most). Called by the constructor. */
    void tryToMakeConsistent();
    /** True when SQLite's integrity check reports exactly "ok"; otherwise writes what it reported. */
    bool isIntegrityCheckOk();
    /** Empties the database: every schema entry deleted, the open transaction committed, the file vacuumed. */
    void tryToResetDatabase();
    /** Commits the connection's open transaction, if any; a failure is written, never thrown. */
    void closeTransactionIfOpen();

    ReportStorage mStorage;
    /** The connection the storage opened last (not owned). */
    sqlite3* mDbHandle = nullptr;

private:
    std::string mKey;
};

/** Where the key of the usage database comes from, at run time. The first source present is taken:
    the environment variable "TESSIVAR_USAGE_DB_KEY"; the value "usageDatabaseKey" of the application's settings
    file; the value "usageDatabaseKey" of the default configuration file "services.json" (beside the executable in
    "../share/tessivar", then in the installed data folder). The value must be exactly 64 characters 0-9, a-f, A-F.
    A failure names the source, never the value. */
class UsageDatabaseKey
{
public:
    struct Loaded
    {
        std::string key;     // the key text when loaded
        std::string failure; // why not, when not
        bool ok() const noexcept { return failure.empty(); }
    };

    static Loaded load();
    /** The same with the settings file and the candidate default files given (the first that exists is read). */
    static Loaded load (const juce::File& settingsFile, const std::vector<juce::File>& defaultFiles);

    /** The candidate default files, in the order they are tried. */
    static std::vector<juce::File> defaultFiles();
    /** Exactly 64 characters 0-9, a-f, A-F. */
    static bool isWellFormed (const std::string& key) noexcept;
};

/** The usage-report pipeline: takes one record per audio block from every processor, merges the records of each
    plug-in instance into one open row of the store for as long as its account, pack and sample rate stay the same,
    and closes the row when one of them changes, past 1,500,000,000 us, or at stop.

    One handler per process while anything holds a share of it (getInstance). The audio threads only hand records
    over: each plug-in instance id comes with a producer token of the queue, and a record goes into the queue's
    pre-allocated room through its token or is dropped and counted; nothing on that path allocates, frees, locks or
    calls the system. The insert thread merges the records, the upload thread talks to the service.

    When the service folder, the usage-database key or the store cannot be had, the handler says so in one line on
    standard error, keeps no store and runs no thread: ids are still handed out and records are discarded. */
class ReportHandler : public IPluginProcReportHandler
{
public:
    /** The living handler, or a new one (which opens the store and starts the threads); the argument is not used
        while a handler lives. */
    static std::shared_ptr<ReportHandler> getInstance (std::shared_ptr<AutoLoginManager> autoLoginManager);

    /** Stops the threads: the insert thread merges every queued record and closes the open rows first. */
    ~ReportHandler() override;

    ReportHandler (const ReportHandler&) = delete;
    ReportHandler& operator= (const ReportHandler&) = delete;

    /** Audio thread: puts the record into the queue through its instance's token, or drops and counts it. */
    void handlePluginProcReport (const PluginProcReport& report) override;

    /** Message thread: the next id, with the producer token its records will use (made before the id is returned). */
    std::uint32_t getAnotherPluginInstanceId() override;

    /** Records the queue holds at most. */
    static constexpr std::size_t queueCapacity = 65536;
    /** Instances per handler whose records are taken; the records of later ones are dropped. */
    static constexpr std::uint32_t maxReportingInstances = 256;
    /** A row closes when its time passes this many microseconds. */
    static constexpr std::uint32_t maxReportUsec = 1500000000u;
    /** An open row is written at most this often while it grows. */
    static constexpr std::chrono::seconds dbUpdatePeriod{ 300 };
    /** The idle threads look for work this often. */
    static constexpr std::chrono::milliseconds idleWait{ 100 };
    /** A failed pass of the insert thread waits this long, doubling after each failure up to maxFailureWait. */
    static constexpr std::chrono::seconds firstFailureWait{ 1 };
    static constexpr std::chrono::seconds maxFailureWait{ 60 };

    /** mTotalUsec of a row: samples x 1,000,000 / rate in double precision, truncated; 0 for rate 0, and at most
        4294967295. */
    static std::uint32_t usecOf (std::uint32_t numSamples, std::uint32_t sampleRate) noexcept;

    /** Records dropped on the audio side so far (no room in the queue, or an id without a token). */
    std::uint64_t getDroppedRecordCount() const noexcept { return mDroppedRecords.load (std::memory_order_relaxed); }

    /** False when the handler runs without a store. */
    bool isReportingEnabled() const noexcept { return mReportingEnabled; }

    /** For tests: the clock of the handlers created from now on (null: the steady clock). */
    static void setClockForTesting (std::shared_ptr<ReportHandlerClock> clock);
    /** For tests: the default configuration files the handlers created from now on look in for the usage-database
        key (none: the installed ones). */
    static void setKeyDefaultFilesForTesting (std::optional<std::vector<juce::File>> files);
    /** For tests: how often the insert thread has found the queue empty. */
    std::uint64_t getIdleLookCountForTesting() const noexcept { return mIdleLooks.load(); }
    /** For tests: records the insert thread has taken and written to the end. */
    std::uint64_t getProcessedRecordCountForTesting() const noexcept { return mProcessedRecords.load(); }
    /** For tests: passes of the insert thread that ended in an error. */
    std::uint64_t getFailedPassCountForTesting() const noexcept { return mFailedPasses.load(); }
    /** For tests: passes of the upload thread begun, and of those the ones that counted the account's closed rows. */
    std::uint64_t getUploadPassCountForTesting() const noexcept { return mUploadPasses.load(); }
    std::uint64_t getUploadCountCountForTesting() const noexcept { return mUploadCounts.load(); }
    /** For tests: times the upload thread asked the auto-login manager to log the signed-in account in again. */
    std::uint64_t getSessionResumeCountForTesting() const noexcept { return mSessionResumes.load(); }
    /** For tests: passes of the upload thread that ended in an error. */
    std::uint64_t getFailedUploadPassCountForTesting() const noexcept { return mFailedUploadPasses.load(); }
    /** For tests: calls of getInstance in this process so far. */
    static std::uint64_t getInstanceCallCountForTesting() noexcept { return sGetInstanceCalls.load(); }

    /** The upload thread waits this long between uploads, and between counts of the account's rows. */
    static constexpr std::chrono::seconds uploadPeriod{ 360 };
    static constexpr std::chrono::seconds uploadAttemptPeriod{ 15 };
    /** Closed rows of the account needed for an upload, and the most one upload takes. */
    static constexpr std::int64_t minRowsToUpload = 10;
    static constexpr std::int64_t maxRowsPerUpload = 50;

protected:
    explicit ReportHandler (std::shared_ptr<AutoLoginManager> autoLoginManager);

private:
    void threadFuncInsertLocalDb();
    void threadFuncUploadToSF();
    /** One pass of the upload thread; false when it found nothing to do and the thread should idle. */
    bool runUploadPass();
    void resumeSessionIfSignedIn (std::chrono::steady_clock::time_point now);
    bool tryProcessSingleEntry (std::chrono::steady_clock::time_point now);

    bool openStore();
    void mergeIntoOpenReports (const PluginProcReport& record, std::chrono::steady_clock::time_point now);
    void closeIfPastLengthLimit (std::uint32_t pluginInstanceId);
    void closeOpenReports();
    void reportDropsIfGrown();
    void waitFor (std::chrono::steady_clock::duration duration);

    std::shared_ptr<AutoLoginManager> mAutoLoginManager;
    std::string mDbFilePath;
    std::uint32_t mNextPluginInstanceId = 0;
    moodycamel::ConcurrentQueue<PluginProcReport> mProcReportQueue;
    std::atomic<bool> mShouldStopThreads{ false };
    std::thread mInsertThread;
    std::thread mUploadThread;
    std::mutex mDbMutex;
    std::unique_ptr<DbStorage> mDbStorage;
    std::unordered_map<std::uint32_t, LocalDbReport> mOpenReports;
    std::chrono::steady_clock::time_point mLastDbUpdateTime;
    std::chrono::steady_clock::time_point mLastUploadTime;
    std::chrono::steady_clock::time_point mLastUploadAttemptTime;
    /** When the upload thread last asked the auto-login manager to log the signed-in account in again. */
    std::chrono::steady_clock::time_point mLastSessionResumeTime;
    /** In force on the upload thread; cancelled by the destructor, which ends a request or a wait for the session. */
    const std::shared_ptr<SwapfieldClient::Cancellation> mCancellation =
        std::make_shared<SwapfieldClient::Cancellation>();

    const std::shared_ptr<ReportHandlerClock> mClock;
    bool mReportingEnabled = false;
    std::uint32_t mFirstPluginInstanceId = 0;
    /** The producer token of each instance id, at id - mFirstPluginInstanceId; made and deleted on the message
        thread, read by the audio threads. */
    std::array<std::atomic<moodycamel::ProducerToken*>, maxReportingInstances> mProducerTokens{};
    std::atomic<std::uint64_t> mDroppedRecords{ 0 };
    std::uint64_t mDroppedRecordsReported = 0; // insert thread

    /** The record the insert thread has taken and not yet written to the end (insert thread only): kept across a
        failed pass and written again before any other record is taken. */
    std::optional<PluginProcReport> mPendingRecord;
    bool mPendingRecordMerged = false; // its samples are in mOpenReports; only the length limit is left
    std::atomic<std::uint64_t> mProcessedRecords{ 0 };
    std::atomic<std::uint64_t> mFailedPasses{ 0 };
    std::atomic<std::uint64_t> mIdleLooks{ 0 };
    std::atomic<std::uint64_t> mUploadPasses{ 0 };
    std::atomic<std::uint64_t> mUploadCounts{ 0 };
    std::atomic<std::uint64_t> mFailedUploadPasses{ 0 };
    std::atomic<std::uint64_t> mSessionResumes{ 0 };
    inline static std::atomic<std::uint64_t> sGetInstanceCalls{ 0 };

    inline static std::weak_ptr<ReportHandler> mInstance;
    inline static std::mutex mInstanceCreationMutex;
    inline static std::shared_ptr<ReportHandlerClock> sClockForTesting;
    inline static std::optional<std::vector<juce::File>> sKeyDefaultFilesForTesting;
};

/** Only getInstance creates handlers, through this. */
class ReportHandlerMakeSharedEnabler : public ReportHandler
{
public:
    explicit ReportHandlerMakeSharedEnabler (std::shared_ptr<AutoLoginManager> autoLoginManager)
        : ReportHandler (std::move (autoLoginManager))
    {
    }
};
