#pragma once

// Helpers of the usage-report store's tests: the tests' own keys, the sqlcipher command-line tool as an independent
// reader and writer, a second keyed connection in the test process, and file queries.

#include "usage_reporting/ReportHandler.h"

#include "TestSupport.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace usage_store_test
{

// Keys of the tests only (the program's default key lives in config/services.json and nowhere else).
inline const std::string TEST_KEY = "0123456789abcdefFEDCBA98765432100123456789ABCDEFfedcba9876543210";
inline const std::string OTHER_KEY = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90";

/** Runs the sqlcipher tool on `database` with `sql` after "PRAGMA key = '<key>';" (no key pragma for an empty key):
    standard output and error together, and the exit code. */
inline tessivar::test::CommandResult runTool (const std::string& database, const std::string& key,
                                              const std::string& sql)
{
    const std::string script = database + ".tool.sql";
    {
        std::ofstream out (script, std::ios::binary | std::ios::trunc);
        if (!key.empty())
            out << "PRAGMA key = '" << key << "';\n";
        out << sql << "\n";
    }
    auto result = tessivar::test::runCommand ("sqlcipher -batch '" + database + "' < '" + script + "' 2>&1");
    std::remove (script.c_str());
    return result;
}

/** Starts the sqlcipher tool on `database` with a script (after the key pragma) in a process of its own, its output
    discarded; waitForTool waits for it. No stdio stream of the test process is involved (GoogleTest's output capture
    flushes every stream, and would wait for a pipe being read). */
inline pid_t startTool (const std::string& database, const std::string& key, const std::string& sql)
{
    const std::string script = database + ".background.sql";
    {
        std::ofstream out (script, std::ios::binary | std::ios::trunc);
        out << "PRAGMA key = '" << key << "';\n" << sql << "\n";
    }
    const std::string command = "sqlcipher -batch '" + database + "' < '" + script + "' >/dev/null 2>&1";
    const char* arguments[] = { "sh", "-c", command.c_str(), nullptr };
    pid_t child = -1;
    if (::posix_spawn (&child, "/bin/sh", nullptr, nullptr, const_cast<char* const*> (arguments), environ) != 0)
        throw std::runtime_error ("cannot start the sqlcipher tool");
    return child;
}

inline int waitForTool (pid_t child)
{
    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** A second keyed connection to a database, in the test process. */
class RawConnection
{
public:
    RawConnection (const std::string& path, const std::string& key)
    {
        if (sqlite3_open_v2 (path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
            sqlite3_key (db, key.data(), static_cast<int> (key.size())) != SQLITE_OK)
            throw std::runtime_error ("cannot open the test connection");
    }
    ~RawConnection() { sqlite3_close_v2 (db); }
    RawConnection (const RawConnection&) = delete;
    RawConnection& operator= (const RawConnection&) = delete;

    /** Runs SQL; the result code. */
    int exec (const std::string& sql) { return sqlite3_exec (db, sql.c_str(), nullptr, nullptr, nullptr); }

    sqlite3* handle() const noexcept { return db; }

private:
    sqlite3* db = nullptr;
};

inline LocalDbReport makeRow (const std::string& email, std::int32_t state, std::uint32_t instance = 7)
{
    LocalDbReport row;
    row.mUserEmail = email;
    row.mPackName = "Brannoch";
    row.mTotalUsec = 11609;
    row.mSamplerate = 44100;
    row.mTotalNumSamples = 512;
    row.mPluginInstanceId = instance;
    row.mInitialTstamp = 1765000000000;
    row.mLastCallTstamp = 1765000000123;
    row.mEntryState = state;
    return row;
}

inline bool sameRow (const LocalDbReport& a, const LocalDbReport& b)
{
    return a.mPrimaryId == b.mPrimaryId && a.mUserEmail == b.mUserEmail && a.mPackName == b.mPackName &&
           a.mTotalUsec == b.mTotalUsec && a.mSamplerate == b.mSamplerate && a.mTotalNumSamples == b.mTotalNumSamples &&
           a.mPluginInstanceId == b.mPluginInstanceId && a.mInitialTstamp == b.mInitialTstamp &&
           a.mLastCallTstamp == b.mLastCallTstamp && a.mEntryState == b.mEntryState;
}

inline std::string fileBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeFile (const std::string& path, const std::string& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline mode_t fileMode (const std::string& path)
{
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

inline bool exists (const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat (path.c_str(), &info) == 0;
}

} // namespace usage_store_test
