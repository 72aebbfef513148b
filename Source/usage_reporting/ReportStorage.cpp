/*
 * Reads and writes usage-report rows in one SQLite table, over a single connection that is opened
 * on first use. An operation asks prepared() for its statement, which opens the file if needed and
 * keeps the compiled statement in a slot of `statements`; it then binds, steps, and turns an
 * unexpected result into a DbError through fail(). The schema functions compare the table found in
 * the file with the defined columns and create, replace or rebuild it inside a savepoint. SQL
 * texts, column lists, bind positions and read positions depend on one another, so a change of
 * column has to be made in all of them. close() releases the statements before the connection,
 * after which the next operation opens the file again.
 */
#include "usage_reporting/ReportStorage.h"

#include "usage_reporting/ReportHandler.h"

// SQLCipher declares sqlite3_key only with the codec macro; its pkg-config flags do not define it.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// clang-format off
constexpr const char* TABLE_DEFINITION =
    "CREATE TABLE \"report\" (\"mPrimaryId\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"mUserEmail\" TEXT NOT NULL, "
    "\"mPackName\" TEXT NOT NULL, \"mTotalUsec\" INTEGER NOT NULL, \"mSamplerate\" INTEGER NOT NULL, "
    "\"mTotalNumSamples\" INTEGER NOT NULL, \"mPluginInstanceId\" INTEGER NOT NULL, \"mInitialTstamp\" INTEGER NOT NULL, "
    "\"mLastCallTstamp\" INTEGER NOT NULL, \"mEntryState\" INTEGER NOT NULL)";

// Has to match TABLE_DEFINITION in everything but the name, because rebuildKeepingRows() renames
// this table to "report".
constexpr const char* TEMPORARY_TABLE_DEFINITION =
    "CREATE TABLE \"report_tmp\" (\"mPrimaryId\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"mUserEmail\" TEXT NOT NULL, "
    "\"mPackName\" TEXT NOT NULL, \"mTotalUsec\" INTEGER NOT NULL, \"mSamplerate\" INTEGER NOT NULL, "
    "\"mTotalNumSamples\" INTEGER NOT NULL, \"mPluginInstanceId\" INTEGER NOT NULL, \"mInitialTstamp\" INTEGER NOT NULL, "
    "\"mLastCallTstamp\" INTEGER NOT NULL, \"mEntryState\" INTEGER NOT NULL)";

// getAll() reads its result by position in this list, 0 for mPrimaryId to 9 for mEntryState.
// Naming the columns also makes the copy into "report_tmp" independent of their order in the old
// table.
constexpr const char* ALL_COLUMNS =
    "\"mPrimaryId\", \"mUserEmail\", \"mPackName\", \"mTotalUsec\", \"mSamplerate\", \"mTotalNumSamples\", "
    "\"mPluginInstanceId\", \"mInitialTstamp\", \"mLastCallTstamp\", \"mEntryState\"";
// clang-format on

// The columns as defined: name, declared type and primary-key flag (every column is NOT NULL without default).
struct DefinedColumn
{
    const char* name;
    const char* type;
    bool primaryKey;
};

// syncSchema() looks these up by name, so a table with the same columns in another order is
// accepted. The number of entries serves to detect surplus columns.
constexpr DefinedColumn DEFINED_COLUMNS[] = {
    { "mPrimaryId", "INTEGER", true },
    { "mUserEmail", "TEXT", false },
    { "mPackName", "TEXT", false },
    { "mTotalUsec", "INTEGER", false },
    { "mSamplerate", "INTEGER", false },
    { "mTotalNumSamples", "INTEGER", false },
    { "mPluginInstanceId", "INTEGER", false },
    { "mInitialTstamp", "INTEGER", false },
    { "mLastCallTstamp", "INTEGER", false },
    { "mEntryState", "INTEGER", false },
};

// The question marks are bound by position from 1, left to right, so reordering columns here means
// reordering the bind calls. numStatements is the slot count and has no text.
std::string statementText (ReportStorage::Statement statement)
{
    using S = ReportStorage::Statement;
    const std::string all = ALL_COLUMNS;
    switch (statement)
    {
    case S::insert:
        return "INSERT INTO \"report\" (\"mUserEmail\", \"mPackName\", \"mTotalUsec\", \"mSamplerate\", "
               "\"mTotalNumSamples\", \"mPluginInstanceId\", \"mInitialTstamp\", \"mLastCallTstamp\", \"mEntryState\") "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The first nine parameters stand in the same order as in the insert, so bindRowValues()
    // serves both; the id follows as the tenth.
    case S::update:
        return "UPDATE \"report\" SET \"mUserEmail\" = ?, \"mPackName\" = ?, \"mTotalUsec\" = ?, \"mSamplerate\" = ?, "
               "\"mTotalNumSamples\" = ?, \"mPluginInstanceId\" = ?, \"mInitialTstamp\" = ?, \"mLastCallTstamp\" = ?, "
               "\"mEntryState\" = ? WHERE \"mPrimaryId\" = ?";
    case S::remove:
        return "DELETE FROM \"report\" WHERE \"mPrimaryId\" = ?";
    case S::count:
        return "SELECT COUNT(*) FROM \"report\" WHERE (\"mEntryState\" = ?) AND (\"mUserEmail\" = ?)";
    // Without ORDER BY, SQLite is free to choose which matching rows fall within the limit and in
    // what order they come.
    case S::getAll:
        return "SELECT " + all + " FROM \"report\" WHERE (\"mEntryState\" = ?) AND (\"mUserEmail\" = ?) LIMIT ?";
    // EXCLUSIVE takes the file lock here instead of at the first write, so another connection's
    // lock shows up before any work has been done.
    case S::beginExclusive:
        return "BEGIN EXCLUSIVE TRANSACTION";
    case S::commit:
        return "COMMIT";
    case S::rollback:
        return "ROLLBACK";
    case S::integrityCheck:
        return "PRAGMA integrity_check";
    case S::vacuum:
        return "VACUUM";
    case S::tableInfo:
        return "PRAGMA table_info(\"report\")";
    case S::createTable:
        return TABLE_DEFINITION;
    case S::createTemporaryTable:
        return TEMPORARY_TABLE_DEFINITION;
    case S::copyIntoTemporaryTable:
        return "INSERT INTO \"report_tmp\" (" + all + ") SELECT " + all + " FROM \"report\"";
    case S::dropTable:
        return "DROP TABLE \"report\"";
    // IF EXISTS lets a rebuild start whether or not a "report_tmp" is already there.
    case S::dropTemporaryTable:
        return "DROP TABLE IF EXISTS \"report_tmp\"";
    case S::renameTemporaryTable:
        return "ALTER TABLE \"report_tmp\" RENAME TO \"report\"";
    case S::readSequence:
        return "SELECT \"seq\" FROM \"sqlite_sequence\" WHERE \"name\" = 'report'";
    case S::deleteSequence:
        return "DELETE FROM \"sqlite_sequence\" WHERE \"name\" = 'report'";
    case S::writeSequence:
        return "INSERT INTO \"sqlite_sequence\" (\"name\", \"seq\") VALUES ('report', ?)";
    case S::savepoint:
        return "SAVEPOINT \"sync_schema\"";
    case S::release:
        return "RELEASE \"sync_schema\"";
    case S::rollbackToSavepoint:
        return "ROLLBACK TO \"sync_schema\"";
    case S::numStatements:
        break;
    }
    return {};
}

// Resets a statement and clears its bindings when the scope ends, also on the exception paths, so that no statement
// stays active (an active statement blocks COMMIT and VACUUM).
class StatementUse
{
public:
    explicit StatementUse (sqlite3_stmt* s) noexcept : statement (s) {}
    ~StatementUse()
    {
        // Reset returns the error of a failed step once more; it can be ignored, since fail() has
        // copied code and message into the exception before unwinding gets here.
        sqlite3_reset (statement);
        sqlite3_clear_bindings (statement);
    }
    StatementUse (const StatementUse&) = delete;
    StatementUse& operator= (const StatementUse&) = delete;

private:
    // Not owned: the slot in `statements` keeps it for the next use.
    sqlite3_stmt* statement;
};

// SQLite integers have 64 bits, and a plain cast would wrap. For std::uint32_t a stored 4294967296
// becomes 4294967295 instead of 0, and -1 becomes 0. Integer's limits must themselves fit in
// std::int64_t.
template <typename Integer>
Integer clampedColumn (sqlite3_stmt* statement, int column)
{
    const std::int64_t value = sqlite3_column_int64 (statement, column);
    if (value < static_cast<std::int64_t> (std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    if (value > static_cast<std::int64_t> (std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer> (value);
}

// The text is fetched before its size because sqlite3_column_text may convert the value, and the
// byte count must be that of the converted form. The result is a copy, as SQLite's pointer dies
// with the next step or reset; NULL gives an empty string.
std::string textColumn (sqlite3_stmt* statement, int column)
{
    const auto* text = sqlite3_column_text (statement, column);
    const int bytes = sqlite3_column_bytes (statement, column);
    if (text == nullptr || bytes <= 0)
        return {};
    return std::string (reinterpret_cast<const char*> (text), static_cast<std::size_t> (bytes));
}

// Folds A-Z alone and ignores the locale: "integer" equals "INTEGER", while "INT" already fails on
// its length.
bool equalsIgnoringCase (const std::string& a, const char* b)
{
    const std::size_t length = std::strlen (b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
        if (lower (a[i]) != lower (b[i]))
            return false;
    }
    return true;
}

} // namespace

//==============================================================================
DbError::DbError (int code, const std::string& message) : std::runtime_error (message), extendedCode (code) {}

// SQLCipher also answers SQLITE_NOTADB when the key does not fit the file, so true does not prove
// that the file is damaged.
bool DbError::meansUnusableFile() const noexcept
{
    return primaryCode() == SQLITE_NOTADB || primaryCode() == SQLITE_CORRUPT;
}

//==============================================================================
struct ReportStorage::Column
{
    std::string name;
    std::string type;
    bool notNull = false;
    bool hasDefault = false;
    bool primaryKey = false;
};

// Leaves the file untouched, so onOpen can still be set before the first connection is made.
ReportStorage::ReportStorage (std::string path) : filePath (std::move (path)) {}

ReportStorage::~ReportStorage()
{
    close();
}

const char* ReportStorage::tableDefinition() noexcept
{
    return TABLE_DEFINITION;
}

// Does nothing when a connection exists. After a failure `db` is still null, so a later call makes
// a fresh attempt.
void ReportStorage::open()
{
    if (db != nullptr)
        return;

    // Refuse what is not a regular file before SQLite opens it, and create a missing file ourselves so that it is
    // private from the start (SQLite would create it 0644, and gives its journal the database file's mode).
    for (int attempt = 0;; ++attempt)
    {
        struct stat info
        {
        };
        // stat follows symbolic links, so a link to a regular file is accepted.
        if (::stat (filePath.c_str(), &info) == 0)
        {
            if (!S_ISREG (info.st_mode))
                throw DbError (SQLITE_CANTOPEN, "unable to open database file: not a regular file");
            break;
        }
        // A missing file leads to at most two attempts to create it; if the third look still finds
        // nothing, the error goes to the caller. A link whose target is missing ends here: stat
        // reports ENOENT and the exclusive create EEXIST, each time round.
        if (errno != ENOENT || attempt >= 2)
            throw DbError (SQLITE_CANTOPEN, std::string ("unable to open database file: ") + std::strerror (errno));

        // O_EXCL makes the call fail if the file has appeared since stat, so a file made by
        // someone else goes through the regular-file test in the next round.
        const int fd = ::open (filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close (fd);
            // SQLite takes an empty file for a new, empty database.
            break;
        }
        // EEXIST means that something now has this name: look again.
        if (errno != EEXIST)
            throw DbError (SQLITE_CANTOPEN, std::string ("unable to open database file: ") + std::strerror (errno));
    }

    sqlite3* connection = nullptr;
    const int result =
        sqlite3_open_v2 (filePath.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK)
    {
        // A failed open normally still yields a handle, which holds the error and has to be
        // closed; it is null when SQLite could not allocate one. Message and code are therefore
        // read before the close.
        const std::string message = connection != nullptr ? sqlite3_errmsg (connection) : sqlite3_errstr (result);
        const int code = connection != nullptr ? sqlite3_extended_errcode (connection) : result;
        sqlite3_close_v2 (connection);
        throw DbError (code, message);
    }
    sqlite3_extended_result_codes (connection, 1);
    db = connection;

    // Runs before this class prepares a statement on the connection; SQLCipher needs its key
    // before the first access to the database content.
    if (onOpen)
    {
        try
        {
            onOpen (db);
        }
        catch (...)
        {
            // Without this, `db` would stay set and the next open() would return at once with a
            // connection whose set-up had failed.
            close();
            throw;
        }
    }
}

// May be called repeatedly, and with slots never used, since finalising a null statement has no
// effect. A transaction still open is rolled back by SQLite when the connection goes.
void ReportStorage::close() noexcept
{
    for (auto& statement : statements)
    {
        // Statements go first: sqlite3_close_v2 keeps a connection alive behind the scenes until
        // its last statement is finalised.
        sqlite3_finalize (statement);
        statement = nullptr;
    }
    if (db != nullptr)
    {
        sqlite3_close_v2 (db);
        db = nullptr;
    }
}

// Must come directly after the failed call, because another SQLite call on the connection may
// replace the stored error. Needs an open connection.
void ReportStorage::fail()
{
    throw DbError (sqlite3_extended_errcode (db), sqlite3_errmsg (db));
}

// The pointer still belongs to the slot, so callers reset it and do not finalise it. Statements
// kept here survive syncSchema() replacing the table, because those made with sqlite3_prepare_v2
// are recompiled by SQLite after a schema change.
sqlite3_stmt* ReportStorage::prepared (Statement statement)
{
    open();
    auto& slot = statements[static_cast<std::size_t> (statement)];
    if (slot == nullptr)
    {
        const std::string text = statementText (statement);
        if (sqlite3_prepare_v2 (db, text.c_str(), static_cast<int> (text.size() + 1), &slot, nullptr) != SQLITE_OK)
        {
            // A null slot makes the next call compile the text again.
            slot = nullptr;
            fail();
        }
    }
    return slot;
}

// For statements without parameters whose rows do not matter. It steps to the end because a
// statement that has returned a row is not yet complete.
void ReportStorage::run (Statement statement)
{
    sqlite3_stmt* s = prepared (statement);
    StatementUse use (s);
    int result;
    while ((result = sqlite3_step (s)) == SQLITE_ROW)
    {
    }
    if (result != SQLITE_DONE)
        fail();
}

namespace
{

// Positions 1 to 9 follow the insert and update texts. SQLITE_TRANSIENT makes SQLite copy the
// strings, so the row need not outlive the call. An empty string is bound as empty text, not NULL,
// and so satisfies NOT NULL.
void bindRowValues (sqlite3_stmt* s, const LocalDbReport& row)
{
    sqlite3_bind_text (s, 1, row.mUserEmail.data(), static_cast<int> (row.mUserEmail.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text (s, 2, row.mPackName.data(), static_cast<int> (row.mPackName.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64 (s, 3, static_cast<sqlite3_int64> (row.mTotalUsec));
    sqlite3_bind_int64 (s, 4, static_cast<sqlite3_int64> (row.mSamplerate));
    sqlite3_bind_int64 (s, 5, static_cast<sqlite3_int64> (row.mTotalNumSamples));
    sqlite3_bind_int64 (s, 6, static_cast<sqlite3_int64> (row.mPluginInstanceId));
    sqlite3_bind_int64 (s, 7, row.mInitialTstamp);
    sqlite3_bind_int64 (s, 8, row.mLastCallTstamp);
    sqlite3_bind_int64 (s, 9, row.mEntryState);
}

} // namespace

// Ignores row.mPrimaryId and returns the id SQLite assigned; the caller has to store it in the row
// before a later update() can find it.
std::int64_t ReportStorage::insert (const LocalDbReport& row)
{
    sqlite3_stmt* s = prepared (Statement::insert);
    StatementUse use (s);
    bindRowValues (s, row);
    if (sqlite3_step (s) != SQLITE_DONE)
        fail();
    return sqlite3_last_insert_rowid (db);
}

// An id that is not in the table changes nothing and raises no error; that includes the -1 of a
// row never stored.
void ReportStorage::update (const LocalDbReport& row)
{
    sqlite3_stmt* s = prepared (Statement::update);
    StatementUse use (s);
    bindRowValues (s, row);
    sqlite3_bind_int64 (s, 10, row.mPrimaryId);
    if (sqlite3_step (s) != SQLITE_DONE)
        fail();
}

// As with update(), an unknown id is not an error.
void ReportStorage::remove (std::int64_t primaryId)
{
    sqlite3_stmt* s = prepared (Statement::remove);
    StatementUse use (s);
    sqlite3_bind_int64 (s, 1, primaryId);
    if (sqlite3_step (s) != SQLITE_DONE)
        fail();
}

// The e-mail is compared byte for byte, so case matters.
std::int64_t ReportStorage::count (std::int32_t entryState, const std::string& userEmail)
{
    sqlite3_stmt* s = prepared (Statement::count);
    StatementUse use (s);
    sqlite3_bind_int64 (s, 1, entryState);
    sqlite3_bind_text (s, 2, userEmail.data(), static_cast<int> (userEmail.size()), SQLITE_TRANSIENT);
    // COUNT(*) gives one row even when nothing matches (value 0), so any other result is a
    // failure.
    if (sqlite3_step (s) != SQLITE_ROW)
        fail();
    return sqlite3_column_int64 (s, 0);
}

std::vector<LocalDbReport> ReportStorage::getAll (std::int32_t entryState, const std::string& userEmail,
                                                  std::int64_t limit)
{
    sqlite3_stmt* s = prepared (Statement::getAll);
    StatementUse use (s);
    sqlite3_bind_int64 (s, 1, entryState);
    sqlite3_bind_text (s, 2, userEmail.data(), static_cast<int> (userEmail.size()), SQLITE_TRANSIENT);
    // SQLite reads a negative limit as no limit.
    sqlite3_bind_int64 (s, 3, limit);

    std::vector<LocalDbReport> rows;
    int result;
    while ((result = sqlite3_step (s)) == SQLITE_ROW)
    {
        LocalDbReport row;
        row.mPrimaryId = sqlite3_column_int64 (s, 0);
        row.mUserEmail = textColumn (s, 1);
        row.mPackName = textColumn (s, 2);
        row.mTotalUsec = clampedColumn<std::uint32_t> (s, 3);
        row.mSamplerate = clampedColumn<std::uint32_t> (s, 4);
        row.mTotalNumSamples = clampedColumn<std::uint32_t> (s, 5);
        row.mPluginInstanceId = clampedColumn<std::uint32_t> (s, 6);
        row.mInitialTstamp = sqlite3_column_int64 (s, 7);
        row.mLastCallTstamp = sqlite3_column_int64 (s, 8);
        row.mEntryState = clampedColumn<std::int32_t> (s, 9);
        rows.push_back (std::move (row));
    }
    // An error half-way throws, and the rows read so far are discarded.
    if (result != SQLITE_DONE)
        fail();
    return rows;
}

// Fails if a transaction is already open, as SQLite does not nest BEGIN.
void ReportStorage::beginExclusiveTransaction()
{
    run (Statement::beginExclusive);
}

// When SQLite reports busy here, the transaction stays open and the commit can be tried again.
void ReportStorage::commit()
{
    run (Statement::commit);
}

// Throws when no transaction is open, which can happen after SQLite has rolled back by itself on a
// serious error; getAutocommit() tells.
void ReportStorage::rollback()
{
    run (Statement::rollback);
}

// True means that no transaction is open, which also holds without a connection. An open savepoint
// counts as a transaction.
bool ReportStorage::getAutocommit() const noexcept
{
    return db == nullptr || sqlite3_get_autocommit (db) != 0;
}

// A sound database gives the single value "ok"; otherwise the values are descriptions of the
// problems found.
std::vector<std::string> ReportStorage::integrityCheck()
{
    sqlite3_stmt* s = prepared (Statement::integrityCheck);
    StatementUse use (s);
    std::vector<std::string> values;
    int result;
    while ((result = sqlite3_step (s)) == SQLITE_ROW)
        for (int column = 0; column < sqlite3_column_count (s); ++column)
            values.push_back (textColumn (s, column));
    if (result != SQLITE_DONE)
        fail();
    return values;
}

// SQLite refuses this inside a transaction, so commit or roll back first.
void ReportStorage::vacuum()
{
    run (Statement::vacuum);
}

//==============================================================================
std::vector<ReportStorage::Column> ReportStorage::tableColumns()
{
    // The pragma's rows are compiled into the statement when it is prepared: prepare it afresh for every query.
    struct Finalise
    {
        sqlite3_stmt*& slot;
        ~Finalise()
        {
            sqlite3_finalize (slot);
            slot = nullptr;
        }
    };
    sqlite3_stmt* s = prepared (Statement::tableInfo);
    Finalise finalise{ statements[static_cast<std::size_t> (Statement::tableInfo)] };
    std::vector<Column> columns;
    int result;
    // Rows: cid, name, type, notnull, dflt_value, pk.
    while ((result = sqlite3_step (s)) == SQLITE_ROW)
    {
        Column column;
        column.name = textColumn (s, 1);
        column.type = textColumn (s, 2);
        column.notNull = sqlite3_column_int64 (s, 3) != 0;
        column.hasDefault = sqlite3_column_type (s, 4) != SQLITE_NULL;
        column.primaryKey = sqlite3_column_int64 (s, 5) != 0;
        columns.push_back (std::move (column));
    }
    if (result != SQLITE_DONE)
        fail();
    return columns;
}

// Leaves a matching table alone, creates a missing one, replaces one whose defined columns differ,
// and rebuilds one that merely has extra columns. Replacing loses the stored rows; rebuilding
// keeps them.
void ReportStorage::syncSchema()
{
    const std::vector<Column> columns = tableColumns();
    if (columns.empty())
    {
        run (Statement::createTable);
        return;
    }

    for (const auto& defined : DEFINED_COLUMNS)
    {
        const auto found =
            std::find_if (columns.begin(), columns.end(), [&] (const Column& c) { return c.name == defined.name; });
        // Names must match exactly, types apart from case. One deviation is enough: a table
        // without mEntryState, or with a default on mTotalUsec, is dropped with its rows.
        if (found == columns.end() || !equalsIgnoringCase (found->type, defined.type) || !found->notNull ||
            found->hasDefault || found->primaryKey != defined.primaryKey)
        {
            dropAndCreate();
            return;
        }
    }

    // All ten defined columns were found and fit, so an eleventh must be a surplus one. Such a
    // column could make inserts fail, for instance if it is NOT NULL without a default; its values
    // are not carried over.
    if (columns.size() > std::size (DEFINED_COLUMNS))
        rebuildKeepingRows();
}

// Runs the steps inside a savepoint: all of them or none, inside a transaction that is open or on their own.
void ReportStorage::withinSavepoint (const std::function<void()>& steps)
{
    // Outside the try block, because if the savepoint cannot be set there is nothing to undo.
    run (Statement::savepoint);
    try
    {
        steps();
        // With no transaction around it, releasing the savepoint commits the steps; inside one,
        // they wait for the outer commit.
        run (Statement::release);
    }
    catch (...)
    {
        // Errors while undoing are swallowed so that the caller gets the one that caused the
        // undoing.
        try
        {
            run (Statement::rollbackToSavepoint);
            // ROLLBACK TO undoes the changes but leaves the savepoint in place; without the
            // release a transaction would remain open.
            run (Statement::release);
        }
        catch (...)
        {
        }
        throw;
    }
}

void ReportStorage::dropAndCreate()
{
    withinSavepoint (
        [this]
        {
            // SQLite drops the table's entry in sqlite_sequence too, so ids start from 1 again.
            run (Statement::dropTable);
            run (Statement::createTable);
        });
}

void ReportStorage::rebuildKeepingRows()
{
    withinSavepoint (
        [this]
        {
            run (Statement::dropTemporaryTable);
            // Comes before the sequence is read: creating an AUTOINCREMENT table ensures that
            // sqlite_sequence exists, even if the old table was made without AUTOINCREMENT.
            run (Statement::createTemporaryTable);

            // The copy lowers the sequence to the highest copied id: keep the old value, so no id is handed out again.
            std::optional<std::int64_t> oldSequence;
            {
                // The inner scope resets this query before the old table is dropped; a SELECT
                // still active on the connection would block the drop.
                sqlite3_stmt* s = prepared (Statement::readSequence);
                StatementUse use (s);
                const int result = sqlite3_step (s);
                if (result == SQLITE_ROW)
                    oldSequence = sqlite3_column_int64 (s, 0);
                else if (result != SQLITE_DONE)
                    fail();
            }

            run (Statement::copyIntoTemporaryTable);
            run (Statement::dropTable);
            // SQLite renames the table's entry in sqlite_sequence along with it.
            run (Statement::renameTemporaryTable);

            // Empty when the old table had no sequence entry, for instance because it never held a
            // row.
            if (oldSequence)
            {
                // sqlite_sequence has no unique constraint, so the entry left by the copy is
                // removed before the old one is written. If ids up to 40 were given out and the
                // highest remaining row is 25, the copy leaves 25, this restores 40, and the next
                // insert gets 41.
                run (Statement::deleteSequence);
                sqlite3_stmt* s = prepared (Statement::writeSequence);
                StatementUse use (s);
                sqlite3_bind_int64 (s, 1, *oldSequence);
                if (sqlite3_step (s) != SQLITE_DONE)
                    fail();
            }
        });
}
