/*
 * Checks what a keyed database store makes of the file at its path, be it fresh, foreign, damaged,
 * outdated or locked, and how the retry wrapper around its operations counts, logs and fails. Many
 * tests prepare a file with the command-line tool, build the store with its standard output
 * captured, and destroy the store before the tool looks at the file again, so the result is judged
 * from outside. The printed text is part of the expected behaviour: silence means that the file
 * was accepted or quietly brought up to date. Child processes serve where a test needs another
 * user, a foreign lock or a sudden death.
 */
#include "usage_reporting/ReportHandler.h"

#include "TestSupport.h"
#include "UsageStoreTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace DbStorageTestFile
{
using namespace usage_store_test;
using tessivar::test::TemporaryFolder;

// Expected as the whole output when the first schema sync cannot read the file with the key: the
// error's own line, then the notice of the deletion. One more or one missing line fails the
// comparison.
const std::string UNUSABLE_FILE_LINES =
    "Exception in initial sync_schema: file is encrypted or is not a database\nTrying to delete file\n";

/** Builds a store on `path` with stdout captured; the output, and whether the constructor threw. */
struct Construction
{
    // Only a DbError is turned into fields; another exception passes on to the test. Each capture
    // has to be ended before the next one can start, so the output is fetched after the try block
    // whether or not a store was made.
    Construction (const std::string& path)
    {
        testing::internal::CaptureStdout();
        try
        {
            store = std::make_unique<DbStorage> (path, TEST_KEY);
        }
        catch (const DbError& e)
        {
            threw = true;
            code = e.code();
            message = e.what();
        }
        output = testing::internal::GetCapturedStdout();
    }

    // Null when the constructor threw, so tests assert on `threw` before they use it. They reset
    // it where the tool must find the file without this store on it.
    std::unique_ptr<DbStorage> store;
    std::string output;
    bool threw = false;
    // Stays 0, with an empty message, when nothing was thrown.
    int code = 0;
    std::string message;
};

/** What the tool reports of a store's file: its table's statement, row count and integrity. */
std::string describe (const std::string& path)
{
    return runTool (path, TEST_KEY,
                    "SELECT sql FROM sqlite_master WHERE name = 'report';\n"
                    "SELECT count(*) FROM report;\n"
                    "PRAGMA integrity_check;")
        .output;
}

// What describe() gives for a table without rows: the CREATE statement, a count of 0 and "ok".
// SQLite keeps the statement's text, so a table of the same columns that was declared in other
// words does not match.
const std::string EMPTY_TABLE = std::string (ReportStorage::tableDefinition()) + "\n0\nok\n";

/** Writes three rows through a store of its own and returns them as stored. */
std::vector<LocalDbReport> writeRows (const std::string& path)
{
    // The store is local to the function, so it is gone when the caller opens the file anew.
    DbStorage store (path, TEST_KEY);
    std::vector<LocalDbReport> rows;
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        rows.push_back (makeRow ("rows@x.y", 2, i));
        // The id given by the database goes into the copy too, as a test may later remove a row by
        // it.
        rows.back().mPrimaryId = store.mStorage.insert (rows.back());
    }
    return rows;
}

//==============================================================================
TEST (DbStorage, FreshFileGetsTheTableSilently)
{
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    Construction made (path);
    // This has to be an ASSERT: after a throw the store is null, and the lines below use it.
    ASSERT_FALSE (made.threw) << made.message;
    EXPECT_EQ (made.output, "");
    EXPECT_EQ (fileMode (path), 0600u);
    EXPECT_TRUE (made.store->isIntegrityCheckOk());
    // The store goes first, so that the tool reads the file as it was left behind.
    made.store.reset();

    EXPECT_EQ (describe (path), EMPTY_TABLE);
    std::string expectedColumns;
    const char* names[] = {
        "mPrimaryId",       "mUserEmail",        "mPackName",      "mTotalUsec",      "mSamplerate",
        "mTotalNumSamples", "mPluginInstanceId", "mInitialTstamp", "mLastCallTstamp", "mEntryState"
    };
    // Builds the lines of table_info: index, name, type, not-null flag, default and primary-key
    // flag. Index 0 gives "0|mPrimaryId|INTEGER|1||1" and index 1 gives "1|mUserEmail|TEXT|1||0".
    for (int i = 0; i < 10; ++i)
        expectedColumns += std::to_string (i) + "|" + names[i] + "|" + (i == 1 || i == 2 ? "TEXT" : "INTEGER") +
                           "|1||" + (i == 0 ? "1" : "0") + "\n";
    EXPECT_EQ (runTool (path, TEST_KEY, "PRAGMA table_info(\"report\");").output, expectedColumns);
}

TEST (DbStorage, FilesFoundAtThePath)
{
    enum class Expect
    {
        table,           // a keyed database with the empty table, nothing printed
        deletedAndFresh, // the two lines, then a fresh, empty, keyed file
        refused          // the constructor throws at the first open; nothing deleted
    };
    struct Case
    {
        const char* name;
        // Puts something at the path before the store is built, or leaves the path empty.
        std::function<void (const std::string&)> place;
        Expect expect;
    };
    const std::vector<Case> cases = {
        { "none", [] (const std::string&) {}, Expect::table },
        { "zero bytes", [] (const std::string& path) { writeFile (path, ""); }, Expect::table },
        { "another key",
          [] (const std::string& path)
          { runTool (path, OTHER_KEY, "CREATE TABLE t(a); INSERT INTO t VALUES ('secret');"); },
          Expect::deletedAndFresh },
        { "plain SQLite",
          [] (const std::string& path) { runTool (path, "", "CREATE TABLE t(a); INSERT INTO t VALUES (1);"); },
          Expect::deletedAndFresh },
        { "junk",
          [] (const std::string& path)
          {
              std::string junk;
              // The bytes run 11, 48, 85 and so on, the same in each run, so a failure can be
              // repeated.
              for (int i = 0; i < 100; ++i)
                  junk += static_cast<char> ((i * 37 + 11) & 0xff);
              writeFile (path, junk);
          },
          Expect::deletedAndFresh },
        { "folder", [] (const std::string& path) { ::mkdir (path.c_str(), 0700); }, Expect::refused },
        { "FIFO", [] (const std::string& path) { ::mkfifo (path.c_str(), 0600); }, Expect::refused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryFolder folder;
        const std::string path = folder.file (".dbsf");
        c.place (path);
        Construction made (path);
        switch (c.expect)
        {
        case Expect::table:
            ASSERT_FALSE (made.threw) << made.message;
            EXPECT_EQ (made.output, "");
            made.store.reset();
            EXPECT_EQ (describe (path), EMPTY_TABLE);
            break;
        case Expect::deletedAndFresh:
            ASSERT_FALSE (made.threw) << made.message;
            EXPECT_EQ (made.output, UNUSABLE_FILE_LINES);
            made.store.reset();
            EXPECT_EQ (describe (path), EMPTY_TABLE);
            EXPECT_EQ (fileMode (path), 0600u);
            break;
        // A folder or a FIFO fails at the open itself. That must not be taken for a broken
        // database, so nothing is printed and the entry is still there afterwards.
        case Expect::refused:
            EXPECT_TRUE (made.threw);
            EXPECT_EQ (made.code, 14); // SQLITE_CANTOPEN
            EXPECT_EQ (made.output, "");
            EXPECT_TRUE (exists (path));
            break;
        }
    }
}

TEST (DbStorage, MissingFolderIsAnOpenError)
{
    TemporaryFolder folder;
    const std::string path = folder.file ("missing/.dbsf");
    Construction made (path);
    EXPECT_TRUE (made.threw);
    EXPECT_EQ (made.output, "");
    // A failed open must not create the folder on the way to the file.
    EXPECT_FALSE (exists (folder.file ("missing")));
}

TEST (DbStorage, ReadOnlyFolderIsAnOpenError)
{
    // As root the folder's mode does not stop us: the store is then made by a child running as "nobody".
    TemporaryFolder folder;
    // Other users need to pass through the outer folder, so that the child is stopped by the
    // read-only folder and not on the way to it.
    ASSERT_EQ (::chmod (folder.path().c_str(), 0755), 0);
    const std::string readOnly = folder.file ("ro");
    ASSERT_EQ (::mkdir (readOnly.c_str(), 0555), 0);
    const std::string path = readOnly + "/.dbsf";

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    // The child reports through its exit code: 0 for the expected error, 2 if the change of user
    // failed, 3 for another DbError and 4 if a store was made after all. It leaves by _exit, which
    // runs none of the exit handlers and flushes none of the buffers that fork copied from the
    // test process.
    if (child == 0)
    {
        // The group has to change first: once the user is no longer root, the process may not
        // change its group.
        if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
            ::_exit (2);
        // The child's prints go to /dev/null so that they do not mix with the output of the test
        // run.
        const int devNull = ::open ("/dev/null", O_WRONLY);
        ::dup2 (devNull, 1);
        try
        {
            DbStorage store (path, TEST_KEY);
        }
        catch (const DbError& e)
        {
            ::_exit (e.code() == 14 ? 0 : 3); // SQLITE_CANTOPEN
        }
        ::_exit (4);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    // A child ended by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_FALSE (exists (path));
}

TEST (DbStorage, ExtraColumnGoesAndRowsStay)
{
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    auto rows = writeRows (path);
    // The highest id is deleted, so the sequence (3) is above the highest row (2).
    {
        DbStorage store (path, TEST_KEY);
        store.mStorage.remove (rows[2].mPrimaryId);
    }
    rows.pop_back();
    // The listing that follows the ALTER proves that the extra column is there before the store is
    // built; without it the test could pass on an unchanged table.
    const auto added =
        runTool (path, TEST_KEY, "ALTER TABLE report ADD COLUMN extra TEXT;\nPRAGMA table_info(report);");
    ASSERT_NE (added.output.find ("|extra|TEXT|"), std::string::npos) << added.output;

    Construction made (path);
    ASSERT_FALSE (made.threw) << made.message;
    EXPECT_EQ (made.output, "");
    auto& storage = made.store->mStorage;
    const auto kept = storage.getAll (2, "rows@x.y", 50);
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_TRUE (sameRow (kept[0], rows[0]));
    EXPECT_TRUE (sameRow (kept[1], rows[1]));
    // The new id is 4 and not 3: the sequence had reached 3 before that row was removed, and
    // dropping the column must not set it back to the highest id left, which is 2.
    EXPECT_EQ (storage.insert (makeRow ("rows@x.y", 2)), 4);
    made.store.reset();
    // The statement on file must be the store's own definition again, with no trace of the added
    // column.
    EXPECT_EQ (runTool (path, TEST_KEY, "SELECT sql FROM sqlite_master WHERE name = 'report';").output,
               std::string (ReportStorage::tableDefinition()) + "\n");
}

TEST (DbStorage, MissingOrRetypedColumnGivesANewEmptyTable)
{
    // Each outdated table gets one row, so that its loss can be seen later. Two statements are
    // needed, because the first table has no mEntryState to fill while the second does not accept
    // a row without it.
    const char* insertWithoutState = "\nINSERT INTO report (mUserEmail, mPackName, mTotalUsec, mSamplerate, "
                                     "mTotalNumSamples, mPluginInstanceId, mInitialTstamp, mLastCallTstamp) "
                                     "VALUES ('a@x.y', 'p', 1, 2, 3, 4, 5, 6);";
    const char* insertWithState = "\nINSERT INTO report (mUserEmail, mPackName, mTotalUsec, mSamplerate, "
                                  "mTotalNumSamples, mPluginInstanceId, mInitialTstamp, mLastCallTstamp, mEntryState) "
                                  "VALUES ('a@x.y', 'p', 1, 2, 3, 4, 5, 6, 2);";
    const char* tables[] = {
        // no mEntryState
        "CREATE TABLE \"report\" (\"mPrimaryId\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"mUserEmail\" TEXT NOT "
        "NULL, \"mPackName\" TEXT NOT NULL, \"mTotalUsec\" INTEGER NOT NULL, \"mSamplerate\" INTEGER NOT NULL, "
        "\"mTotalNumSamples\" INTEGER NOT NULL, \"mPluginInstanceId\" INTEGER NOT NULL, \"mInitialTstamp\" INTEGER NOT "
        "NULL, \"mLastCallTstamp\" INTEGER NOT NULL);",
        // mTotalUsec as TEXT
        "CREATE TABLE \"report\" (\"mPrimaryId\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"mUserEmail\" TEXT NOT "
        "NULL, \"mPackName\" TEXT NOT NULL, \"mTotalUsec\" TEXT NOT NULL, \"mSamplerate\" INTEGER NOT NULL, "
        "\"mTotalNumSamples\" INTEGER NOT NULL, \"mPluginInstanceId\" INTEGER NOT NULL, \"mInitialTstamp\" INTEGER NOT "
        "NULL, \"mLastCallTstamp\" INTEGER NOT NULL, \"mEntryState\" INTEGER NOT NULL);",
    };
    for (const char* table : tables)
    {
        SCOPED_TRACE (table);
        TemporaryFolder folder;
        const std::string path = folder.file (".dbsf");
        // Chooses the INSERT by looking for the column's name in the CREATE text: not found in the
        // first table, found in the second.
        const bool hasState = std::string (table).find ("mEntryState") != std::string::npos;
        const auto tool =
            runTool (path, TEST_KEY, table + std::string (hasState ? insertWithState : insertWithoutState));
        ASSERT_EQ (tool.output, "");
        Construction made (path);
        ASSERT_FALSE (made.threw) << made.message;
        EXPECT_EQ (made.output, "");
        // The old row held id 1, so getting 1 again shows that both the row and the sequence are
        // gone. Had either stayed, the id would be 2. The count of 1 below is this new row alone.
        EXPECT_EQ (made.store->mStorage.insert (makeRow ("a@x.y", 2)), 1);
        made.store.reset();
        EXPECT_EQ (describe (path), std::string (ReportStorage::tableDefinition()) + "\n1\nok\n");
    }
}

TEST (DbStorage, IntegrityFailureEmptiesTheDatabase)
{
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    writeRows (path);
    // Two more tables with an index each, then the two indexes' root pages swapped.
    auto tool = runTool (path, TEST_KEY,
                         "CREATE TABLE x(a); INSERT INTO x VALUES (1); CREATE INDEX xi ON x(a);\n"
                         "CREATE TABLE y(b); INSERT INTO y VALUES (2); CREATE INDEX yi ON y(b);");
    ASSERT_EQ (tool.output, "");
    // Each index then leads to the entries of the other table, whose value differs (1 against 2),
    // so the file can still be opened but contradicts itself. The root pages are copied to a
    // temporary table first, so that the update reads the old numbers while it overwrites them.
    tool = runTool (path, TEST_KEY,
                    "CREATE TEMP TABLE roots AS SELECT name, rootpage FROM sqlite_master WHERE name IN ('xi', 'yi');\n"
                    "PRAGMA writable_schema = ON;\n"
                    "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM roots WHERE roots.name <> "
                    "sqlite_master.name) WHERE name IN ('xi', 'yi');\n"
                    "PRAGMA writable_schema = OFF;");
    ASSERT_EQ (tool.output, "");
    // The tool's own check proves that the damage is seen, and its two lines are the text that the
    // store has to print after the count.
    const std::string reported = runTool (path, TEST_KEY, "PRAGMA integrity_check;").output;
    ASSERT_NE (reported, "ok\n");
    ASSERT_EQ (std::count (reported.begin(), reported.end(), '\n'), 2) << reported;

    Construction made (path);
    ASSERT_FALSE (made.threw) << made.message;
    EXPECT_EQ (made.output, "Integrity check results: 2\n" + reported);
    auto& storage = made.store->mStorage;
    // The report rows go as well, although only the indexes of the two added tables were damaged:
    // the whole database is emptied, not the faulty part.
    EXPECT_EQ (storage.count (2, "rows@x.y"), 0);
    EXPECT_EQ (storage.insert (makeRow ("rows@x.y", 2)), 1);
    made.store.reset();
    // Both added tables and their indexes are gone. sqlite_sequence is the table that SQLite
    // itself keeps for AUTOINCREMENT.
    EXPECT_EQ (
        runTool (path, TEST_KEY, "SELECT name FROM sqlite_master ORDER BY name;\nPRAGMA integrity_check;").output,
        "report\nsqlite_sequence\nok\n");
}

TEST (DbStorage, WaitsForAnotherProcessHoldingTheFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    const auto rows = writeRows (path);
    const std::string locked = folder.file ("locked");

    // The tool holds the file in an exclusive transaction for a second, in a process of its own.
    const pid_t holder = startTool (path, TEST_KEY,
                                    "BEGIN EXCLUSIVE;\nSELECT count(*) FROM report;\n.shell touch '" + locked +
                                        "'\n.shell sleep 1\nCOMMIT;");
    // The tool touches this file after its BEGIN EXCLUSIVE, so once the file is there the database
    // is held and the store has to meet the lock.
    while (!exists (locked))
        std::this_thread::yield();

    Construction made (path);
    EXPECT_EQ (waitForTool (holder), 0);
    ASSERT_FALSE (made.threw) << made.message;
    // A locked file is neither unusable nor damaged, so neither the deletion nor the integrity
    // report may appear.
    EXPECT_EQ (made.output.find ("Trying to delete file"), std::string::npos);
    EXPECT_EQ (made.output.find ("Integrity"), std::string::npos);
    // At least one attempt must have failed on the lock, or the test would have shown no waiting
    // at all. How many failed depends on timing and is left open.
    EXPECT_NE (made.output.find ("Exception in runWithRetriesAndExceptionHandling "
                                 "(tryToMakeConsistent-begin_exclusive_transaction): database is locked\n"),
               std::string::npos)
        << made.output;
    const auto kept = made.store->mStorage.getAll (2, "rows@x.y", 50);
    ASSERT_EQ (kept.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (sameRow (kept[i], rows[i]));
}

TEST (DbStorage, BusyPastTheRetryBudgetLeavesTheFileAlone)
{
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    writeRows (path);

    RawConnection other (path, TEST_KEY);
    // The lock is held over the whole construction and released only after it, so no attempt can
    // succeed.
    ASSERT_EQ (other.exec ("BEGIN EXCLUSIVE; SELECT count(*) FROM report;"), 0);
    Construction made (path);
    ASSERT_EQ (other.exec ("COMMIT;"), 0);

    EXPECT_TRUE (made.threw);
    // The low byte holds the primary code, so an extended busy code such as 261 (256 + 5) is
    // accepted too.
    EXPECT_EQ (made.code & 0xff, 5); // SQLITE_BUSY
    EXPECT_EQ (made.message,
               "runWithRetriesAndExceptionHandling (tryToMakeConsistent-begin_exclusive_transaction) failed");
    // A search backwards from position 0 can match only at the start, so this has to be the first
    // line printed.
    EXPECT_EQ (made.output.rfind ("Exception in initial sync_schema: database is locked\n", 0), 0u);
    const std::string retryLine =
        "Exception in runWithRetriesAndExceptionHandling (tryToMakeConsistent-begin_exclusive_transaction): "
        "database is locked\n";
    std::size_t retries = 0;
    // Goes on one character after each hit, so every line is counted once. A failed attempt prints
    // one line, which makes the count the number of attempts.
    for (std::size_t at = made.output.find (retryLine); at != std::string::npos;
         at = made.output.find (retryLine, at + 1))
        ++retries;
    EXPECT_EQ (retries, 1000u);
    EXPECT_EQ (made.output.find ("Trying to delete file"), std::string::npos);
    EXPECT_EQ (made.output.find ("Integrity"), std::string::npos);
    // The three rows are still there, which shows that running out of attempts changed nothing in
    // the file.
    EXPECT_EQ (describe (path), std::string (ReportStorage::tableDefinition()) + "\n3\nok\n");
}

TEST (DbStorage, CloseTransactionIfOpenCommitsOnlyAnOpenOne)
{
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    DbStorage store (path, TEST_KEY);
    testing::internal::CaptureStdout();
    // SQLite is in autocommit mode exactly while no explicit transaction is open. With none open,
    // the call must neither print an error nor change that.
    store.closeTransactionIfOpen();
    EXPECT_TRUE (store.mStorage.getAutocommit());

    store.mStorage.beginExclusiveTransaction();
    store.mStorage.insert (makeRow ("close@x.y", 2));
    store.closeTransactionIfOpen();
    EXPECT_TRUE (store.mStorage.getAutocommit());
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    // The store is still open here, so the tool finds the row only because it was committed.
    EXPECT_EQ (runTool (path, TEST_KEY, "SELECT mUserEmail FROM report;").output, "close@x.y\n");
}

//==============================================================================
TEST (DbStorage, RetryWrapper)
{
    struct Case
    {
        const char* name;
        // -1 means no limit. With 0 or -2 the operation is not called at all, and that counts as a
        // failure, not as a success.
        int maxTries;
        int delayMs;
        int failures; // attempts that throw before one succeeds (-1: every attempt throws)
        int expectedCalls;
        bool expectFailure;
    };
    const Case cases[] = {
        { "no attempt", 0, 5, -1, 0, true },
        { "negative is no attempt", -2, 5, -1, 0, true },
        { "three failing attempts", 3, 20, -1, 3, true },
        { "unlimited until success", -1, 1, 4, 5, false },
        { "no delay", 3, 0, -1, 3, true },
        { "first attempt succeeds", 1, 5, 0, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int calls = 0;
        // Throws on the first `failures` calls: with 4, calls 1 to 4 throw and the fifth returns.
        // The call number in the text lets the output check tell the attempts apart.
        auto operation = [&]
        {
            ++calls;
            if (c.failures < 0 || calls <= c.failures)
                throw std::runtime_error ("attempt " + std::to_string (calls));
        };
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        std::string failure;
        try
        {
            runWithRetriesAndExceptionHandling (operation, c.maxTries, c.delayMs, "L");
        }
        catch (const std::runtime_error& e)
        {
            failure = e.what();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const std::string output = testing::internal::GetCapturedStdout();

        EXPECT_EQ (calls, c.expectedCalls);
        EXPECT_EQ (failure, c.expectFailure ? "runWithRetriesAndExceptionHandling (L) failed" : "");
        std::string expectedOutput;
        // With -1 each call fails, so the calls are the failures: three lines for three attempts,
        // none for no attempt. In the unlimited case it is 4 of the 5 calls.
        const int failed = c.failures < 0 ? c.expectedCalls : c.failures;
        for (int i = 1; i <= failed; ++i)
            expectedOutput +=
                "Exception in runWithRetriesAndExceptionHandling (L): attempt " + std::to_string (i) + "\n";
        EXPECT_EQ (output, expectedOutput);
        // A sleep follows every failed attempt, the last one included.
        EXPECT_GE (elapsed, std::chrono::milliseconds (failed * c.delayMs));
        if (c.delayMs == 0)
        {
            EXPECT_LT (elapsed, std::chrono::seconds (1));
        }
    }
}

TEST (DbStorage, RetryWrapperPassesOtherExceptionsAndKeepsTheLastCode)
{
    int calls = 0;
    testing::internal::CaptureStdout();
    // An int is no std::exception, so it passes through the wrapper on the first call: no second
    // attempt, and no line for "L" in the output checked at the end.
    EXPECT_THROW (runWithRetriesAndExceptionHandling (
                      [&]
                      {
                          ++calls;
                          throw 42;
                      },
                      5, 5, "L"),
                  int);
    EXPECT_EQ (calls, 1);

    try
    {
        // The wrapper's own error keeps the code of the last attempt. Through it a caller can tell
        // a file that is merely locked (5) from one that is no readable database (26), and only
        // the second may be treated as unusable.
        runWithRetriesAndExceptionHandling ([] { throw DbError (5, "database is locked"); }, 2, 0, "busy");
        ADD_FAILURE();
    }
    catch (const RetriesFailed& e)
    {
        EXPECT_EQ (e.primaryCode(), 5);
        EXPECT_FALSE (e.meansUnusableFile());
    }
    try
    {
        runWithRetriesAndExceptionHandling ([] { throw DbError (26, "file is encrypted or is not a database"); }, 1, 0,
                                            "broken");
        ADD_FAILURE();
    }
    catch (const RetriesFailed& e)
    {
        EXPECT_TRUE (e.meansUnusableFile());
    }
    EXPECT_EQ (testing::internal::GetCapturedStdout(),
               "Exception in runWithRetriesAndExceptionHandling (busy): database is locked\n"
               "Exception in runWithRetriesAndExceptionHandling (busy): database is locked\n"
               "Exception in runWithRetriesAndExceptionHandling (broken): file is encrypted or is not a database\n");
}

//==============================================================================
TEST (DbStorage, KilledWritersLeaveASoundFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    // The fixed seed gives the same series of delays in each run, up to 20 ms each.
    std::mt19937 random (97);
    std::uniform_int_distribution<int> delayUs (0, 20000);

    // All rounds use the same file, so each writer starts from what the killed one before it left,
    // and damage would carry over.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        // Carries one byte from the writer to the test, as the sign that a first row is on file.
        int started[2];
        ASSERT_EQ (::pipe (started), 0);
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            // The writer: inserts and updates rows in a loop, alone and in transactions, until it is killed.
            ::close (started[0]);
            const int devNull = ::open ("/dev/null", O_WRONLY);
            ::dup2 (devNull, 1);
            try
            {
                DbStorage store (path, TEST_KEY);
                auto& storage = store.mStorage;
                for (std::uint32_t i = 0;; ++i)
                {
                    // Rounds 0, 3, 6 and so on wrap the insert and the update in one transaction;
                    // in the others each is committed on its own. A kill between the two can then
                    // leave a row that was never updated, which is why the check below accepts
                    // state 1 beside 2.
                    const bool inTransaction = i % 3 == 0;
                    if (inTransaction)
                        storage.beginExclusiveTransaction();
                    LocalDbReport row = makeRow ("kill@x.y", 1, i);
                    row.mPrimaryId = storage.insert (row);
                    row.mEntryState = 2;
                    row.mTotalNumSamples = i;
                    storage.update (row);
                    if (inTransaction)
                        storage.commit();
                    // Sent after the commit of round 0, so at least one row is safely stored when
                    // the test reads the byte.
                    if (i == 0)
                        (void)!::write (started[1], "w", 1);
                }
            }
            catch (...)
            {
                ::_exit (3);
            }
        }
        ::close (started[1]);
        char byte = 0;
        // The test has closed its own write end, so if the writer dies early this read returns 0
        // and does not wait for ever.
        const auto got = ::read (started[0], &byte, 1);
        ::close (started[0]);
        ASSERT_EQ (got, 1) << "the writer ended before its first write";
        std::this_thread::sleep_for (std::chrono::microseconds (delayUs (random)));
        ::kill (child, SIGKILL);
        int status = 0;
        ::waitpid (child, &status, 0);
        // The writer must have died by the signal. A normal exit would mean that an exception
        // ended it.
        ASSERT_TRUE (WIFSIGNALED (status));

        // Expects a sound file, at least one row, and no row with a value that the writer never
        // stores. A half-written row would be counted by the last query.
        const auto tool =
            runTool (path, TEST_KEY,
                     "PRAGMA integrity_check;\n"
                     "SELECT count(*) > 0 FROM report;\n"
                     "SELECT count(*) FROM report WHERE mEntryState NOT IN (1, 2) OR mSamplerate <> 44100 "
                     "OR mPackName <> 'Brannoch' OR mUserEmail <> 'kill@x.y' OR mTotalNumSamples < 0 "
                     "OR mTotalNumSamples > 4294967295 OR mPluginInstanceId < 0;");
        ASSERT_EQ (tool.output, "ok\n1\n0\n");
    }
}

} // namespace DbStorageTestFile
