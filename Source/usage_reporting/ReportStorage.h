#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct LocalDbReport;

/** A failed database call: SQLite's extended result code, with SQLite's message as the text. */
class DbError : public std::runtime_error
{
public:
    DbError (int extendedCode, const std::string& message);

    /** The extended result code (0 when the failure came from no SQLite call). */
    int code() const noexcept { return extendedCode; }
    /** The primary result code (the low eight bits of the extended one). */
    int primaryCode() const noexcept { return extendedCode & 0xff; }

    /** True for the codes that say the file is no usable database under the store's key (SQLITE_NOTADB,
        SQLITE_CORRUPT); false for a busy, locked, full, read-only or unopenable file. */
    bool meansUnusableFile() const noexcept;

private:
    int extendedCode;
};

/** The mapped storage of the usage-report table "report": one SQLite (SQLCipher) connection on one file, opened
    on first use and kept until close() or destruction, and the statements the store and the pipeline run on it.
    Every statement is prepared once per connection from a fixed text; values are always bound, never put into the
    text. Every failure is thrown as DbError. Not safe for concurrent use. */
class ReportStorage
{
public:
    /** Remembers the path; opens nothing. */
    explicit ReportStorage (std::string path);
    /** Finalises every statement and closes the connection. */
    ~ReportStorage();

    ReportStorage (const ReportStorage&) = delete;
    ReportStorage& operator= (const ReportStorage&) = delete;

    /** Runs on every new connection before any statement on it; an exception it throws fails the open (the
        connection is closed again and the exception passes on). */
    std::function<void (sqlite3*)> onOpen;

    const std::string& path() const noexcept { return filePath; }

    /** Opens the connection when none is open. A path that exists and is not a regular file is refused before
        SQLite sees it (a FIFO would block the first read); a missing file is created empty with mode 0600. */
    void open();
    /** Finalises the statements and closes the connection, if one is open. */
    void close() noexcept;
    bool isOpen() const noexcept { return db != nullptr; }

    /** Inserts every column but "mPrimaryId"; returns the id SQLite gave the row. */
    std::int64_t insert (const LocalDbReport& row);
    /** Sets every column but "mPrimaryId" on the row with row.mPrimaryId. */
    void update (const LocalDbReport& row);
    /** Deletes the row with this id. */
    void remove (std::int64_t primaryId);
    /** The number of rows with this state and exactly this e-mail. */
    std::int64_t count (std::int32_t entryState, const std::string& userEmail);
    /** At most `limit` rows with this state and exactly this e-mail, in the table's natural order. */
    std::vector<LocalDbReport> getAll (std::int32_t entryState, const std::string& userEmail, std::int64_t limit);

    void beginExclusiveTransaction();
    void commit();
    void rollback();
    /** True when no transaction is open on the connection (also when no connection is open). */
    bool getAutocommit() const noexcept;

    /** Every value of every row of SQLite's integrity check, as text, in order. */
    std::vector<std::string> integrityCheck();
    void vacuum();

    /** Brings the file's table "report" into line with its definition: creates it when missing; rebuilds it
        without the file's extra columns, keeping the rows and the id sequence, when every defined column is there
        as defined; drops and creates it (rows lost) when a defined column is missing or different. Other tables
        are left alone. */
    void syncSchema();

    /** The CREATE TABLE statement of "report". */
    static const char* tableDefinition() noexcept;

    /** Statement texts, in the order of the statement cache. */
    enum class Statement
    {
        insert,
        update,
        remove,
        count,
        getAll,
        beginExclusive,
        commit,
        rollback,
        integrityCheck,
        vacuum,
        tableInfo,
        createTable,
        createTemporaryTable,
        copyIntoTemporaryTable,
        dropTable,
        dropTemporaryTable,
        renameTemporaryTable,
        readSequence,
        deleteSequence,
        writeSequence,
        savepoint,
        release,
        rollbackToSavepoint,
        numStatements
    };

private:
    struct Column;

    sqlite3_stmt* prepared (Statement statement);
    [[noreturn]] void fail();
    void run (Statement statement);
    std::vector<Column> tableColumns();
    void rebuildKeepingRows();
    void withinSavepoint (const std::function<void()>& steps);
    void dropAndCreate();

    std::string filePath;
    sqlite3* db = nullptr;
    std::array<sqlite3_stmt*, static_cast<std::size_t> (Statement::numStatements)> statements{};
};
