/*
 * Checks the encrypted SQLite store of usage rows: ids, selection by state and address,
 * transactions, clamping of odd values, and what the file gives away without its key. Each test
 * opens a FreshStore on a new file and works through its mStorage. Where an outside program takes
 * part, the storage is closed first, the program works on the same file, and the next call on the
 * storage opens it again. Rows in state 2 are the closed ones and rows in state 1 the open ones.
 */
#include "usage_reporting/ReportHandler.h"

#include "TestSupport.h"
#include "UsageStoreTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace ReportStorageTestFile
{
using namespace usage_store_test;
using tessivar::test::TemporaryFolder;

/** A fresh store on a new file; what its construction printed. */
struct FreshStore
{
    FreshStore()
    {
        // Standard output is captured around the construction alone, so `output` holds what
        // opening a new database prints; a later test expects that to be nothing.
        testing::internal::CaptureStdout();
        store = std::make_unique<DbStorage> (path, TEST_KEY);
        output = testing::internal::GetCapturedStdout();
    }

    // The member order matters: `path` is built from `folder`, and on destruction the store goes
    // before the folder that contains its file.
    TemporaryFolder folder;
    std::string path = folder.file (".dbsf");
    std::unique_ptr<DbStorage> store;
    std::string output;
};

// Rows 1 to 3 are removed, which empties the table, and the next insert must still get 4. A plain
// SQLite rowid table would start again at 1, and an id remembered from a deleted row could then
// hit a new one.
TEST (ReportStorage, IdsAreNeverHandedOutTwice)
{
    FreshStore fresh;
    auto& storage = fresh.store->mStorage;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back (storage.insert (makeRow ("ids@x.y", 1)));
    EXPECT_EQ (ids, (std::vector<std::int64_t>{ 1, 2, 3 }));
    for (const auto id : ids)
        storage.remove (id);
    EXPECT_EQ (storage.count (1, "ids@x.y"), 0);
    EXPECT_EQ (storage.insert (makeRow ("ids@x.y", 1)), 4);
}

TEST (ReportStorage, CountAndGetAllMatchStateAndEmailExactly)
{
    FreshStore fresh;
    auto& storage = fresh.store->mStorage;

    // Hostile and unusual addresses are stored, counted and selected exactly; the table survives them.
    const std::vector<std::string> emails = {
        "a@x.y",
        "o'neil@x.y",
        "\"; DROP TABLE report;--@x.y",
        std::string (290, 'l') + "@example.x",
        "jürgen.müller@exämple.de",
        std::string ("nul\0inside@x.y", 14),
        "nul",
        "",
    };
    storage.beginExclusiveTransaction();
    for (std::size_t i = 0; i < emails.size(); ++i)
    {
        // Two closed rows and one open row each, and the same address in upper case (except where there is none).
        for (int n = 0; n < 2; ++n)
            storage.insert (makeRow (emails[i], 2, static_cast<std::uint32_t> (i)));
        // The index i is stored as the plugin instance id, which ties each row to the address it
        // was written for.
        storage.insert (makeRow (emails[i], 1, static_cast<std::uint32_t> (i)));
        std::string upper = emails[i];
        // The cast to unsigned char is needed because the bytes of the umlauts may be negative as
        // char, and std::toupper is undefined for such values.
        for (auto& c : upper)
            c = static_cast<char> (std::toupper (static_cast<unsigned char> (c)));
        // The empty address has no upper-case form. Without this check it would get a third closed
        // row and break the count of 2 expected below.
        if (upper != emails[i])
            storage.insert (makeRow (upper, 2, static_cast<std::uint32_t> (i)));
    }
    storage.commit();

    for (std::size_t i = 0; i < emails.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Two and not three: the closed row under the upper-case spelling must not be counted.
        EXPECT_EQ (storage.count (2, emails[i]), 2);
        EXPECT_EQ (storage.count (1, emails[i]), 1);
        EXPECT_EQ (storage.count (3, emails[i]), 0);
        const auto rows = storage.getAll (2, emails[i], 50);
        ASSERT_EQ (rows.size(), 2u);
        for (const auto& row : rows)
        {
            // The expected row is rebuilt with the same index, so a row that belongs to another
            // address differs in its instance id. Only the primary id is copied over, as the
            // database assigned it.
            auto expected = makeRow (emails[i], 2, static_cast<std::uint32_t> (i));
            expected.mPrimaryId = row.mPrimaryId;
            EXPECT_TRUE (sameRow (row, expected));
        }
    }
    EXPECT_EQ (storage.count (2, "A@X.Y"), 1);
    EXPECT_EQ (storage.count (2, "nobody@x.y"), 0);
}

TEST (ReportStorage, GetAllReturnsAtMostTheLimit)
{
    FreshStore fresh;
    auto& storage = fresh.store->mStorage;
    storage.beginExclusiveTransaction();
    for (int i = 0; i < 60; ++i)
        storage.insert (makeRow ("many@x.y", 2));
    storage.insert (makeRow ("many@x.y", 1));
    storage.commit();
    EXPECT_EQ (storage.count (2, "many@x.y"), 60);
    EXPECT_EQ (storage.getAll (2, "many@x.y", 50).size(), 50u);
    EXPECT_EQ (storage.getAll (2, "many@x.y", 100).size(), 60u);
    // A limit of 0 yields no rows; it does not mean "no limit".
    EXPECT_EQ (storage.getAll (2, "many@x.y", 0).size(), 0u);
}

// Writes the extremes of each numeric field and reads them back. The unsigned fields are the
// delicate ones: 4294967295 must come back as it is and not as -1. One row is closed and the other
// open, so each query returns exactly one of them.
TEST (ReportStorage, ValuesRoundTripAndUpdateRewritesEveryColumn)
{
    FreshStore fresh;
    auto& storage = fresh.store->mStorage;
    const std::uint32_t maxU32 = std::numeric_limits<std::uint32_t>::max();

    LocalDbReport low = makeRow ("round@x.y", 2, 0);
    low.mTotalUsec = 0;
    low.mSamplerate = 0;
    low.mTotalNumSamples = 0;
    low.mInitialTstamp = std::numeric_limits<std::int64_t>::min();
    low.mLastCallTstamp = -1;
    // The id returned by insert is stored in the local copy, since sameRow compares ids too and
    // update() uses it to find the row.
    low.mPrimaryId = storage.insert (low);

    LocalDbReport high = makeRow ("round@x.y", 1, maxU32);
    high.mTotalUsec = maxU32;
    high.mSamplerate = maxU32;
    high.mTotalNumSamples = maxU32;
    high.mInitialTstamp = std::numeric_limits<std::int64_t>::max();
    high.mLastCallTstamp = 1765432109876;
    high.mPrimaryId = storage.insert (high);

    auto rows = storage.getAll (2, "round@x.y", 50);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_TRUE (sameRow (rows[0], low));
    rows = storage.getAll (1, "round@x.y", 50);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_TRUE (sameRow (rows[0], high));

    // update: every column but the id, on that row only.
    LocalDbReport changed = high;
    changed.mUserEmail = "other@x.y";
    changed.mPackName = "Pack";
    changed.mTotalUsec = 1;
    changed.mSamplerate = 48000;
    changed.mTotalNumSamples = 2;
    changed.mPluginInstanceId = 3;
    changed.mInitialTstamp = 4;
    changed.mLastCallTstamp = 5;
    changed.mEntryState = 2;
    storage.update (changed);
    rows = storage.getAll (2, "other@x.y", 50);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_TRUE (sameRow (rows[0], changed));
    // The untouched row must still be there unchanged; an update that ignored the id would have
    // rewritten it as well.
    rows = storage.getAll (2, "round@x.y", 50);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_TRUE (sameRow (rows[0], low));
}

TEST (ReportStorage, AutocommitFollowsTheTransactions)
{
    FreshStore fresh;
    auto& storage = fresh.store->mStorage;
    EXPECT_TRUE (storage.getAutocommit());
    storage.beginExclusiveTransaction();
    EXPECT_FALSE (storage.getAutocommit());
    storage.insert (makeRow ("tx@x.y", 2));
    storage.commit();
    EXPECT_TRUE (storage.getAutocommit());

    storage.beginExclusiveTransaction();
    EXPECT_FALSE (storage.getAutocommit());
    storage.insert (makeRow ("tx@x.y", 2));
    storage.rollback();
    EXPECT_TRUE (storage.getAutocommit());
    // Only the committed insert counts; the second one went with the rollback.
    EXPECT_EQ (storage.count (2, "tx@x.y"), 1);

    // A statement that fails leaves no transaction behind; COMMIT without one is an error of SQLite's.
    EXPECT_THROW (storage.commit(), DbError);
    EXPECT_TRUE (storage.getAutocommit());
}

// The unsigned fields are clamped to 0..4294967295 on reading: -5 becomes 0, 99999999999 and 1e300
// become 4294967295, and the text 'abc' reads as 0. The two timestamps already lie at the ends of
// the signed 64-bit range and come back unchanged.
TEST (ReportStorage, ValuesOutsideTheFieldsAreClampedOnReading)
{
    FreshStore fresh;
    fresh.store->mStorage.close();
    // Rows tampered with by the tool: negative and huge integers, a real, text in an integer column, a BLOB in a
    // text column (with a NUL inside).
    const auto tool = runTool (
        fresh.path, TEST_KEY,
        "INSERT INTO report (mUserEmail, mPackName, mTotalUsec, mSamplerate, mTotalNumSamples, mPluginInstanceId, "
        "mInitialTstamp, mLastCallTstamp, mEntryState) VALUES "
        "('t@x.y', x'41004243', -5, 99999999999, 1e300, 'abc', 9223372036854775807, -9223372036854775808, 2);");
    ASSERT_EQ (tool.exitCode, 0) << tool.output;

    const auto rows = fresh.store->mStorage.getAll (2, "t@x.y", 50);
    ASSERT_EQ (rows.size(), 1u);
    // The explicit length of 4 keeps the bytes after the NUL; built from the bare literal, the
    // expected string would be just "A".
    EXPECT_EQ (rows[0].mPackName, std::string ("A\0BC", 4));
    EXPECT_EQ (rows[0].mTotalUsec, 0u);
    EXPECT_EQ (rows[0].mSamplerate, 4294967295u);
    EXPECT_EQ (rows[0].mTotalNumSamples, 4294967295u);
    EXPECT_EQ (rows[0].mPluginInstanceId, 0u);
    EXPECT_EQ (rows[0].mInitialTstamp, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (rows[0].mLastCallTstamp, std::numeric_limits<std::int64_t>::min());
}

TEST (ReportStorage, AnIndependentReaderNeedsTheKey)
{
    FreshStore fresh;
    auto& storage = fresh.store->mStorage;
    EXPECT_EQ (fresh.output, "");
    EXPECT_EQ (fileMode (fresh.path), 0600u);

    LocalDbReport first = makeRow ("reader@x.y", 2, 11);
    first.mPrimaryId = storage.insert (first);
    LocalDbReport second = makeRow ("reader@x.y", 1, 12);
    second.mTotalNumSamples = 4294967295u;
    second.mPrimaryId = storage.insert (second);

    // The journal of a write transaction is as private as the file.
    storage.beginExclusiveTransaction();
    storage.insert (makeRow ("journal@x.y", 2));
    // SQLite creates the rollback journal when a transaction first writes, so the insert has to
    // come before this check.
    EXPECT_TRUE (exists (fresh.path + "-journal"));
    EXPECT_EQ (fileMode (fresh.path + "-journal"), 0600u);
    storage.rollback();
    storage.close();

    // The tool reads our rows with the key and finds the file sound.
    auto tool = runTool (fresh.path, TEST_KEY,
                         "SELECT mPrimaryId, mUserEmail, mPackName, mTotalUsec, mSamplerate, mTotalNumSamples, "
                         "mPluginInstanceId, mInitialTstamp, mLastCallTstamp, mEntryState FROM report ORDER BY 1;\n"
                         "PRAGMA integrity_check;\n"
                         "INSERT INTO report (mUserEmail, mPackName, mTotalUsec, mSamplerate, mTotalNumSamples, "
                         "mPluginInstanceId, mInitialTstamp, mLastCallTstamp, mEntryState) VALUES "
                         "('tool@x.y', 'Tool', 1, 2, 3, 4, 5, 6, 2);");
    EXPECT_EQ (tool.exitCode, 0);
    // The two rows come from the SELECT and "ok" from the integrity check; the INSERT prints
    // nothing. The 4294967295 shows that large unsigned values are stored as positive integers,
    // readable by other programs too.
    EXPECT_EQ (tool.output, "1|reader@x.y|Brannoch|11609|44100|512|11|1765000000000|1765000000123|2\n"
                            "2|reader@x.y|Brannoch|11609|44100|4294967295|12|1765000000000|1765000000123|1\n"
                            "ok\n");

    // And we read the row the tool wrote.
    const auto rows = storage.getAll (2, "tool@x.y", 50);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].mPrimaryId, 3); // the rolled-back insert took no id
    storage.close();

    // Without the key, or with another, nothing is readable.
    EXPECT_NE (runTool (fresh.path, OTHER_KEY, "SELECT count(*) FROM report;")
                   .output.find ("file is encrypted or is not a database"),
               std::string::npos);
    const auto python =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() +
                                    " -c \"import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute('SELECT * FROM "
                                    "sqlite_master').fetchall()\" '" +
                                    fresh.path + "' 2>&1");
    // Python's own sqlite3 module knows nothing of the key and has to fail. Its traceback goes to
    // stderr, which the command redirects into the output searched below.
    EXPECT_NE (python.exitCode, 0);
    EXPECT_NE (python.output.find ("file is not a database"), std::string::npos) << python.output;

    const std::string bytes = fileBytes (fresh.path);
    // With fewer than 16 bytes the header comparison below would pass without proving anything.
    ASSERT_GE (bytes.size(), 16u);
    // An unencrypted SQLite file begins with exactly these 16 bytes, the closing NUL included,
    // hence the explicit length.
    EXPECT_NE (bytes.substr (0, 16), std::string ("SQLite format 3\0", 16));
    // SQLite stores text as it is, so in an unencrypted file these strings would be found among
    // the raw bytes.
    EXPECT_EQ (bytes.find ("reader@x.y"), std::string::npos);
    EXPECT_EQ (bytes.find ("tool@x.y"), std::string::npos);
    EXPECT_EQ (bytes.find ("Brannoch"), std::string::npos);
}

} // namespace ReportStorageTestFile
