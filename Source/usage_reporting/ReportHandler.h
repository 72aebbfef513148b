#pragma once

#include "usage_reporting/ReportStorage.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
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
