/*
 * Usage records from the audio threads are queued without blocking, merged by an insert thread
 * into one open row per plug-in instance in an encrypted SQLite file, and sent to the online
 * service by an upload thread. A row starts in state 1 while it still grows and moves to state 2
 * when it is closed; uploads take state 2 rows of the session's e-mail and delete them once
 * accepted. Both threads share the database under mDbMutex, and the upload thread keeps that lock
 * through its network request while new records wait in the queue. Opening the store comes first:
 * without a folder, a well-formed key or a usable database, no thread starts and records are
 * ignored.
 */
#include "usage_reporting/ReportHandler.h"

#include "utils/ApplicationSettingsFile.h"
#include "utils/OutsideText.h"
#include "utils/SwapfieldServiceFolder.h"
#include "vantor_core/files/File.h"

#ifndef SQLITE_HAS_CODEC
// The header declares sqlite3_key only when this is defined, so it has to come before the include.
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace
{

// With 3 passes, an unusable file is reset after passes 1 and 2; a failure in pass 3 goes to the
// caller.
constexpr int REPAIR_PASSES = 3;
// 1000 tries with 5 ms between them give another process about 5 seconds to release its lock on
// the file.
constexpr int BEGIN_TRIES = 1000;
constexpr int BEGIN_DELAY_MS = 5;

// Whether a failure says the file is no usable database (to be deleted or emptied), as opposed to a file that is
// busy, locked, full, read-only or cannot be opened, which is never deleted or emptied.
bool meansUnusableFile (const std::exception& e)
{
    // An exception of any other type counts as "usable", so an unexpected error never leads to a
    // deletion.
    const auto* dbError = dynamic_cast<const DbError*> (&e);
    return dbError != nullptr && dbError->meansUnusableFile();
}

} // namespace

//==============================================================================
DbStorage::DbStorage (std::string path, std::string key) : mStorage (std::move (path)), mKey (std::move (key))
{
    mDbHandle = nullptr;

    // A first, unkeyed connection: reports a file that cannot be opened before anything else happens.
    mStorage.open();
    mStorage.close();

    // Set after the first open and close, so that connection stayed unkeyed. The key has to be
    // given before any other statement touches the file, which is why it is done in the open hook.
    mStorage.onOpen = [this] (sqlite3* db)
    {
        mDbHandle = db;
        // A connection that could not be keyed would go on with a plain, unciphered file.
        const int result = sqlite3_key (db, mKey.data(), static_cast<int> (mKey.size()));
        if (result != SQLITE_OK)
            throw DbError (result, "unable to key the database connection");
    };

    try
    {
        mStorage.syncSchema();
    }
    catch (const std::exception& e)
    {
        std::cout << "Exception in initial sync_schema: " << e.what() << std::endl;
        // Only a file that is no database under our key goes; a busy one belongs to another copy of the program.
        if (meansUnusableFile (e))
        {
            std::cout << "Trying to delete file" << std::endl;
            // The connection is closed before the file is removed, and the handle is cleared so
            // that tryToResetDatabase cannot use a closed connection. The next open stores a new
            // handle and creates an empty file.
            mStorage.close();
            mDbHandle = nullptr;
            if (std::remove (mStorage.path().c_str()) != 0)
                std::cout << "Failed to remove db file: " << mStorage.path() << std::endl;
        }
    }

    // Runs whether or not the first synchronisation succeeded. What it throws leaves the
    // constructor, and openStore turns that into disabled reporting.
    tryToMakeConsistent();
}

DbStorage::~DbStorage() = default;

// Synchronises the schema and checks the file inside one exclusive transaction, so no other
// process can write between the two steps. A failure that means an unusable file empties the
// database and starts another pass; other failures are passed on with the contents untouched.
void DbStorage::tryToMakeConsistent()
{
    for (int pass = 1;; ++pass)
    {
        try
        {
            runWithRetriesAndExceptionHandling ([this] { mStorage.beginExclusiveTransaction(); }, BEGIN_TRIES,
                                                BEGIN_DELAY_MS, "tryToMakeConsistent-begin_exclusive_transaction");
            mStorage.syncSchema();
            if (!isIntegrityCheckOk())
                throw DbError (SQLITE_CORRUPT, "Integrity check failed");
            mStorage.commit();
            break;
        }
        catch (const std::exception& e)
        {
            if (!meansUnusableFile (e) || pass >= REPAIR_PASSES)
            {
                // Busy, full, read-only and the like: the file is left as it is, and so are its rows.
                if (!mStorage.getAutocommit())
                {
                    // An error of the rollback is swallowed here, so the throw below still passes
                    // on the failure that ended the pass.
                    try
                    {
                        mStorage.rollback();
                    }
                    catch (const std::exception&)
                    {
                    }
                }
                throw;
            }
        }
        // Reached only after an unusable-file failure with passes left. The transaction may still
        // be open, and the reset relies on finding it that way.
        tryToResetDatabase();
    }
    closeTransactionIfOpen();
}

bool DbStorage::isIntegrityCheckOk()
{
    // SQLite answers a sound database with the single row "ok"; any other number of rows or text
    // lists problems.
    const std::vector<std::string> results = mStorage.integrityCheck();
    if (results.size() == 1 && results.front() == "ok")
        return true;

    std::cout << "Integrity check results: " << results.size() << std::endl;
    for (const auto& value : results)
        std::cout << value << std::endl;
    return false;
}

void DbStorage::tryToResetDatabase()
{
    // Inside the failed pass's transaction the deletion belongs to it; the commit below makes it stick. The
    // connection keeps its cached schema until the VACUUM reloads it, so nothing may ask about the schema between.
    if (mDbHandle != nullptr)
        sqlite3_exec (mDbHandle, "PRAGMA writable_schema = 1; DELETE FROM sqlite_master; PRAGMA writable_schema = 0",
                      nullptr, nullptr, nullptr);
    // VACUUM cannot run inside a transaction, so the deletion is committed first.
    closeTransactionIfOpen();
    mStorage.vacuum();
}

void DbStorage::closeTransactionIfOpen()
{
    // Autocommit is off exactly while a transaction is open, so this does nothing when there is
    // none. A failed commit is printed and not passed on.
    try
    {
        if (!mStorage.getAutocommit())
            mStorage.commit();
    }
    catch (const std::exception& e)
    {
        std::cout << "Exception in closeTransactionIfOpen: " << e.what() << std::endl;
    }
}

//==============================================================================
namespace
{

constexpr const char* KEY_VARIABLE = "TESSIVAR_USAGE_DB_KEY";
constexpr const char* KEY_PROPERTY = "usageDatabaseKey";

// The failure text names where the key came from but never contains the key itself, because it
// ends up on standard error.
UsageDatabaseKey::Loaded checked (std::string key, const std::string& source)
{
    if (!UsageDatabaseKey::isWellFormed (key))
        return { {}, "the usage-database key of " + source + " is not 64 hexadecimal characters" };
    return { std::move (key), {} };
}

} // namespace

// Both letter cases are accepted, but the characters reach sqlite3_key unchanged: the same digits
// in another case are a different key and will not open an existing database.
bool UsageDatabaseKey::isWellFormed (const std::string& key) noexcept
{
    if (key.size() != 64)
        return false;
    for (const char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::vector<juce::File> UsageDatabaseKey::defaultFiles()
{
    // For a program at /opt/app/bin/tool the first candidate is
    // /opt/app/share/tessivar/services.json. The installed folder's file follows when that folder
    // is known.
    const auto executableFolder =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto installedFolder =
        Vantor::File::getSpecialLocation (Vantor::File::SpecialLocation::commonApplicationData);
    std::vector<juce::File> files{ executableFolder.getSiblingFile ("share").getChildFile ("tessivar/services.json") };
    if (!installedFolder.isNull())
        files.emplace_back (juce::String::fromUTF8 (installedFolder.getFullPath().toStdString().c_str()) +
                            "/services.json");
    return files;
}

UsageDatabaseKey::Loaded UsageDatabaseKey::load()
{
    return load (ApplicationSettingsFile::file(), defaultFiles());
}

// The first source that exists decides: environment variable, settings file property, then the
// first default file found. A malformed key there is a failure and not a reason to look further,
// so a typing error cannot silently select another key.
UsageDatabaseKey::Loaded UsageDatabaseKey::load (const juce::File& settingsFile,
                                                 const std::vector<juce::File>& defaultFiles)
{
    // A variable that is set but empty is not null, so it ends the search as a malformed key.
    if (const char* value = std::getenv (KEY_VARIABLE))
        return checked (value, std::string (KEY_VARIABLE));

    // Only read: the application writes this file, and a value put there survives its saves.
    if (settingsFile.existsAsFile())
    {
        const juce::PropertiesFile settings (settingsFile, ApplicationSettingsFile::options());
        if (settings.containsKey (KEY_PROPERTY))
            return checked (settings.getValue (KEY_PROPERTY).toStdString(),
                            "the settings file " + settingsFile.getFullPathName().toStdString());
    }

    for (const auto& file : defaultFiles)
    {
        if (!file.existsAsFile())
            continue;
        const std::string source = "the default file " + file.getFullPathName().toStdString();
        juce::MemoryBlock bytes;
        // Stays void when the file cannot be read or is not valid UTF-8, so those cases end in the
        // "holds no usage-database key" failure below, as does JSON whose root is not an object.
        juce::var root;
        if (file.loadFileAsData (bytes) &&
            OutsideText::isValidUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize()))
            root = OutsideText::parseJson (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                                                   static_cast<int> (bytes.getSize())));
        const juce::var* value = root.getDynamicObject() != nullptr
                                     ? root.getDynamicObject()->getProperties().getVarPointer (KEY_PROPERTY)
                                     : nullptr;
        if (value == nullptr)
            return { {}, source + " holds no usage-database key" };
        // Checked before toString, which would turn a number into text.
        if (!value->isString())
            return { {}, "the usage-database key of " + source + " is not 64 hexadecimal characters" };
        return checked (value->toString().toStdString(), source);
    }

    return { {}, "no usage-database key configured" };
}

//==============================================================================
namespace
{

// About half a second of retries for one statement. The insert thread holds mDbMutex during them,
// so a much larger value would also hold up the upload thread.
constexpr int STATEMENT_TRIES = 100;
constexpr int STATEMENT_DELAY_MS = 5;

} // namespace

// Creation happens under the mutex, so two callers at once get the same instance. While one is
// alive, the manager passed in is not used. mInstance does not keep the object alive: after the
// last share goes, the next call builds a new one.
std::shared_ptr<ReportHandler> ReportHandler::getInstance (std::shared_ptr<AutoLoginManager> autoLoginManager)
{
    ++sGetInstanceCalls;
    const std::lock_guard<std::mutex> lock (mInstanceCreationMutex);
    if (auto living = mInstance.lock())
        return living;
    std::shared_ptr<ReportHandler> created =
        std::make_shared<ReportHandlerMakeSharedEnabler> (std::move (autoLoginManager));
    mInstance = created;
    return created;
}

// The constructor reads this value, so it affects the next instance created, not a living one. The
// mutex is the one getInstance holds while constructing.
void ReportHandler::setClockForTesting (std::shared_ptr<ReportHandlerClock> clock)
{
    const std::lock_guard<std::mutex> lock (mInstanceCreationMutex);
    sClockForTesting = std::move (clock);
}

void ReportHandler::setKeyDefaultFilesForTesting (std::optional<std::vector<juce::File>> files)
{
    const std::lock_guard<std::mutex> lock (mInstanceCreationMutex);
    sKeyDefaultFilesForTesting = std::move (files);
}

// The manager must not be null. The file path is taken from the member because the parameter has
// been moved from by then, so mAutoLoginManager has to stay declared before mDbFilePath.
ReportHandler::ReportHandler (std::shared_ptr<AutoLoginManager> autoLoginManager)
    : mAutoLoginManager (std::move (autoLoginManager)),
      mDbFilePath (mAutoLoginManager->mClient.mConfig.mUsageDatabaseFile.getFullPathName().toStdString()),
      mProcReportQueue (queueCapacity),
      mClock (sClockForTesting != nullptr ? sClockForTesting : ReportHandlerClock::makeSteady())
{
    mReportingEnabled = openStore();

    // All periods count from construction, so the first periodic row update, upload and session
    // resume wait a full period.
    mLastDbUpdateTime = mClock->now();
    mLastUploadTime = mClock->now();
    mLastUploadAttemptTime = mClock->now();
    mLastSessionResumeTime = mClock->now();

    std::random_device device ("/dev/urandom");
    std::mt19937 generator (static_cast<std::mt19937::result_type> (device()));
    std::uniform_int_distribution<std::uint32_t> firstId (100, 999999);
    // Slots in mProducerTokens count from this first id: with a first id of 5000, instance 5003
    // uses slot 3.
    mNextPluginInstanceId = firstId (generator);
    mFirstPluginInstanceId = mNextPluginInstanceId;

    // The threads start last because they use the members set above. A disabled handler has
    // neither, and the destructor's joinable tests allow for that.
    if (mReportingEnabled)
    {
        mInsertThread = std::thread ([this] { threadFuncInsertLocalDb(); });
        mUploadThread = std::thread ([this] { threadFuncUploadToSF(); });
    }
}

bool ReportHandler::openStore()
{
    std::string reason;
    try
    {
        // No installer makes the service folder on this platform.
        if (const juce::Result folder = SwapfieldServiceFolder::ensureExists(); folder.failed())
            reason = folder.getErrorMessage().toStdString();
        else if (const UsageDatabaseKey::Loaded key =
                     sKeyDefaultFilesForTesting
                         ? UsageDatabaseKey::load (ApplicationSettingsFile::file(), *sKeyDefaultFilesForTesting)
                         : UsageDatabaseKey::load();
                 !key.ok())
            reason = key.failure;
        else
            mDbStorage = std::make_unique<DbStorage> (mDbFilePath, key.key);
    }
    catch (const std::exception& e)
    {
        reason = e.what();
        mDbStorage.reset();
    }
    if (mDbStorage != nullptr)
        return true;

    // On standard error: standard output may carry a tool's results.
    std::cerr << "Usage reporting disabled: " << reason << std::endl;
    return false;
}

ReportHandler::~ReportHandler()
{
    // The flag is set before the cancel and the wake-up, so a thread that wakes sees it and does
    // not wait again. Both come before the joins: the insert thread needs mDbMutex to empty the
    // queue, and the upload thread may be holding it during a request.
    mShouldStopThreads.store (true);
    // Ends a request of the upload thread, or its wait for the session, at once: no destructor waits on the network.
    mCancellation->cancel();
    mClock->wakeAll();
    if (mInsertThread.joinable())
        mInsertThread.join();
    if (mUploadThread.joinable())
        mUploadThread.join();

    // The tokens belong to the queue's producers and go before the queue.
    for (auto& slot : mProducerTokens)
        delete slot.exchange (nullptr, std::memory_order_acq_rel);
}

// Called on the audio thread, so it takes no lock and does not allocate: try_enqueue fails when
// the queue has no room, and the record is then counted as dropped. With reporting disabled
// nothing is counted.
void ReportHandler::handlePluginProcReport (const PluginProcReport& report)
{
    if (!mReportingEnabled)
        return;
    // Unsigned subtraction also rejects ids below the first one: with a first id of 5000, id 4999
    // becomes 4294967295 and fails the slot test.
    const std::uint32_t slot = report.pluginInstanceId - mFirstPluginInstanceId;
    moodycamel::ProducerToken* const token =
        slot < maxReportingInstances ? mProducerTokens[slot].load (std::memory_order_acquire) : nullptr;
    if (token == nullptr || !mProcReportQueue.try_enqueue (*token, report))
        mDroppedRecords.fetch_add (1, std::memory_order_relaxed);
}

// An id is handed out even when reporting is off or the slots are used up. An instance without a
// token can still call handlePluginProcReport; with reporting on, its records are counted as
// dropped.
std::uint32_t ReportHandler::getAnotherPluginInstanceId()
{
    const std::uint32_t id = mNextPluginInstanceId++;
    const std::uint32_t slot = id - mFirstPluginInstanceId;
    if (mReportingEnabled && slot < maxReportingInstances)
    {
        auto token = std::make_unique<moodycamel::ProducerToken> (mProcReportQueue);
        // The release store pairs with the acquire load in handlePluginProcReport, so the audio
        // thread sees a fully built token. An invalid token is destroyed here and the slot stays
        // null.
        if (token->valid())
            mProducerTokens[slot].store (token.release(), std::memory_order_release);
    }
    return id;
}

// 512 samples at 48000 Hz give 10666 microseconds, the fraction cut off. The product is formed in
// double because in 32 bits it would overflow from 4295 samples on. Results past the range stop at
// 4294967295, about 71 minutes, and a zero rate gives 0.
std::uint32_t ReportHandler::usecOf (std::uint32_t numSamples, std::uint32_t sampleRate) noexcept
{
    if (sampleRate == 0)
        return 0;
    const double usec = static_cast<double> (numSamples) * 1000000.0 / static_cast<double> (sampleRate);
    constexpr double largest = static_cast<double> (std::numeric_limits<std::uint32_t>::max());
    return usec >= largest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t> (usec);
}

void ReportHandler::waitFor (std::chrono::steady_clock::duration duration)
{
    const auto until = mClock->now() + duration;
    mClock->waitUntil (until, mShouldStopThreads);
}

//==============================================================================
void ReportHandler::threadFuncInsertLocalDb()
{
    std::chrono::steady_clock::duration failureWait = firstFailureWait;
    const auto failed = [this] (const std::exception& e)
    {
        ++mFailedPasses;
        std::cerr << "Usage record not written: " << e.what() << std::endl;
    };

    while (!mShouldStopThreads.load())
    {
        try
        {
            if (tryProcessSingleEntry (mClock->now()))
            {
                // A success resets the wait and goes straight to the next record, so a backlog is
                // worked off without pauses.
                failureWait = firstFailureWait;
                continue;
            }
        }
        catch (const std::exception& e)
        {
            // The record stays pending and is written again after the wait, before any other.
            failed (e);
            const auto until = mClock->now() + failureWait;
            // The loop repeats a wait that ends before its time, unless the handler is stopping.
            // Repeated failures wait 1, 2, 4 times firstFailureWait and so on, up to
            // maxFailureWait.
            while (!mShouldStopThreads.load() && mClock->now() < until)
                mClock->waitUntil (until, mShouldStopThreads);
            failureWait = std::min<std::chrono::steady_clock::duration> (failureWait * 2, maxFailureWait);
            continue;
        }
        // Reached only when the queue was found empty, which keeps drop messages out of the busy
        // path.
        reportDropsIfGrown();
        ++mIdleLooks;
        waitFor (idleWait);
    }

    // Stopping: everything still queued is merged. A store that fails even now keeps the rest.
    for (;;)
    {
        try
        {
            if (!tryProcessSingleEntry (mClock->now()))
                break;
        }
        catch (const std::exception& e)
        {
            failed (e);
            break;
        }
    }
    reportDropsIfGrown();
    // Rows left in state 1 would never be picked by an upload, so they are closed once the queue
    // has been worked off.
    closeOpenReports();
}

void ReportHandler::threadFuncUploadToSF()
{
    // Ties the requests made on this thread to mCancellation, which the destructor cancels; it has
    // to exist before the first pass.
    const SwapfieldClient::CancellationScope cancellation (mCancellation);
    std::chrono::steady_clock::duration failureWait = firstFailureWait;
    while (!mShouldStopThreads.load())
    {
        ++mUploadPasses;
        try
        {
            // True means the pass went through its transaction, even if the service refused the
            // rows. The next pass then follows at once and is held back by the period tests in
            // runUploadPass.
            const bool worked = runUploadPass();
            failureWait = firstFailureWait;
            if (!worked)
                waitFor (idleWait);
        }
        catch (const std::exception& e)
        {
            ++mFailedUploadPasses;
            std::cerr << "Usage upload failed: " << e.what() << std::endl;
            const auto until = mClock->now() + failureWait;
            while (!mShouldStopThreads.load() && mClock->now() < until)
                mClock->waitUntil (until, mShouldStopThreads);
            failureWait = std::min<std::chrono::steady_clock::duration> (failureWait * 2, maxFailureWait);
        }
    }
}

namespace
{

constexpr int UPLOAD_TRIES = 1000;
constexpr int UPLOAD_DELAY_MS = 5;

// "total_usec" is a 32-bit integer: a value past its range is sent as its largest value, never wrapped.
std::int32_t usecForUpload (std::uint32_t usec) noexcept
{
    // 2147483647 microseconds is about 35.8 minutes; a row of 40 minutes, 2400000000, is sent as
    // that value.
    constexpr auto largest = static_cast<std::uint32_t> (std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t> (std::min (usec, largest));
}

} // namespace

void ReportHandler::resumeSessionIfSignedIn (std::chrono::steady_clock::time_point now)
{
    // After a 401 or a failed login the session stays empty until the account changes; the signed-in account is
    // logged in again here, at most once per upload period, with no pipeline lock held.
    if (now - mLastSessionResumeTime < uploadPeriod)
        return;
    const AccountIdentityService* const accounts = mAutoLoginManager->getAccountService();
    if (accounts == nullptr || accounts->getAccountEmail().isEmpty())
        return;
    // Taken before the login, so a failed one also waits a full period. The early returns above
    // leave it alone, so an account that appears later is tried on the next pass.
    mLastSessionResumeTime = now;
    ++mSessionResumes;
    mAutoLoginManager->updateSessionIfNeeded (false);
}

// Uploads the closed rows of the session's account. False means there was nothing to do yet; an
// exception makes the upload thread back off.
bool ReportHandler::runUploadPass()
{
    const std::string email = AutoLoginManager::getUserEmail();
    const auto t = mClock->now();
    if (email.empty())
    {
        resumeSessionIfSignedIn (t);
        return false;
    }
    // Two limits apply: mLastUploadTime moves when a request is about to go out,
    // mLastUploadAttemptTime whenever a pass gets as far as counting rows. Too few rows therefore
    // cost only the attempt period.
    if (t - mLastUploadTime < uploadPeriod || t - mLastUploadAttemptTime < uploadAttemptPeriod)
        return false;

    mLastUploadAttemptTime = t;
    // Held to the end of the pass, including the login and the request. The insert thread waits
    // for it in tryProcessSingleEntry, but the audio thread does not take it.
    const std::lock_guard<std::mutex> lock (mDbMutex);
    ReportStorage& storage = mDbStorage->mStorage;

    // Counted first without a transaction, so the file is not locked exclusively when there is too
    // little to send.
    std::int64_t closedRows = 0;
    ++mUploadCounts;
    runWithRetriesAndExceptionHandling ([&] { closedRows = storage.count (2, email); }, UPLOAD_TRIES, UPLOAD_DELAY_MS,
                                        "threadFuncUpload-count");
    if (closedRows < minRowsToUpload)
        return false;

    runWithRetriesAndExceptionHandling ([&] { storage.beginExclusiveTransaction(); }, UPLOAD_TRIES, UPLOAD_DELAY_MS,
                                        "threadFuncUpload-begin_exclusive_transaction");

    // From here on the transaction ends on every path: committed, or rolled back after an error.
    bool posted = false;
    std::vector<LocalDbReport> rows;
    try
    {
        // Counted again because another process may have uploaded the rows before this transaction
        // got its lock.
        if (storage.count (2, email) >= minRowsToUpload && !mShouldStopThreads.load())
        {
            mAutoLoginManager->updateSessionIfNeeded (false);

            // The renewal may have switched the session to another account after the rows were chosen by e-mail:
            // those rows never go out under that account's token.
            juce::String token;
            juce::String sessionEmail;
            {
                // Token and e-mail are copied under one lock so that they belong to the same
                // session; the lock is released before the request.
                const juce::ScopedLock sessionLock (SwapfieldClient::sSessionAnon.mLock);
                token = SwapfieldClient::sSessionAnon.mToken;
                sessionEmail = SwapfieldClient::sSessionAnon.mEmail;
            }
            const bool sameAccount = sessionEmail.isEmpty() || sessionEmail.toStdString() == email;

            if (sameAccount && !mShouldStopThreads.load())
            {
                // Rows beyond maxRowsPerUpload stay in the database for a later pass.
                rows = storage.getAll (2, email, maxRowsPerUpload);

                SwapfieldClient::PostUsageReportRequest request;
                for (const auto& row : rows)
                {
                    SwapfieldClient::UsageReportEntry entry;
                    entry.mPackName =
                        juce::String::fromUTF8 (row.mPackName.data(), static_cast<int> (row.mPackName.size()));
                    entry.mTotalUsec = usecForUpload (row.mTotalUsec);
                    entry.mInitialTstamp = row.mInitialTstamp;
                    entry.mLastCallTstamp = row.mLastCallTstamp;
                    request.mEntries.add (entry);
                }

                // Set before sending, so a refused or failed request also waits a full upload
                // period.
                mLastUploadTime = mClock->now();
                SwapfieldClient::PostUsageReportResponse response;
                const juce::Result result =
                    mAutoLoginManager->mClient.sendPostUsageReportRequest (request, response, token);
                if (result.wasOk())
                {
                    // Set before the deletions: if one of them throws, the handler below has to
                    // know that the service already has these rows.
                    posted = true;
                    for (const auto& row : rows)
                        storage.remove (row.mPrimaryId);
                }
                else if (!mShouldStopThreads.load())
                {
                    // Fixed texts and the status only: the server's own text may hold anything.
                    if (response.mStatusCode > 0)
                        std::cout << "Online services offline: usage upload failed (HTTP " << response.mStatusCode
                                  << ")" << std::endl;
                    else
                        std::cout << "Online services offline: usage upload failed (no connection)" << std::endl;
                }
            }
        }
        // Also reached when nothing was sent or the service refused; the transaction then ends
        // without changes and the rows remain.
        storage.commit();
    }
    catch (const std::exception&)
    {
        // Rows the service accepted are deleted once more before giving up; they may then be sent again, but are
        // never lost.
        bool retried = false;
        if (posted)
        {
            try
            {
                for (const auto& row : rows)
                    storage.remove (row.mPrimaryId);
                storage.commit();
                retried = true;
            }
            catch (const std::exception&)
            {
            }
        }
        // SQLite ends the transaction by itself after some errors, and a rollback would then fail,
        // so it is tried only while one is open.
        if (!retried && !storage.getAutocommit())
        {
            try
            {
                storage.rollback();
            }
            catch (const std::exception&)
            {
            }
        }
        // If the second deletion was committed, the pass counts as done and the first error is
        // dropped.
        if (!retried)
            throw;
    }
    return true;
}

// Prints the running total, not the increase: 10 drops followed by 5 more print 10 and then 15.
void ReportHandler::reportDropsIfGrown()
{
    const std::uint64_t dropped = mDroppedRecords.load (std::memory_order_relaxed);
    if (dropped == mDroppedRecordsReported)
        return;
    mDroppedRecordsReported = dropped;
    std::cerr << "Usage records dropped: " << dropped << std::endl;
}

// Takes one record through merging and the length check; false means the queue was empty. The
// record stays in mPendingRecord until both steps succeed, so an exception in either leaves it for
// the next call.
bool ReportHandler::tryProcessSingleEntry (std::chrono::steady_clock::time_point now)
{
    if (!mPendingRecord)
    {
        PluginProcReport record;
        if (!mProcReportQueue.try_dequeue (record))
            return false;
        mPendingRecord = record;
        mPendingRecordMerged = false;
    }

    const std::lock_guard<std::mutex> lock (mDbMutex);
    const PluginProcReport& record = *mPendingRecord;
    // The flag keeps a retry from counting samples twice: if the merge succeeded and closing the
    // row failed, the next call goes straight to closing.
    if (!mPendingRecordMerged)
    {
        mergeIntoOpenReports (record, now);
        mPendingRecordMerged = true;
    }
    closeIfPastLengthLimit (record.pluginInstanceId);
    mPendingRecord.reset();
    ++mProcessedRecords;
    return true;
}

namespace
{

// Builds an open row (state 1) from a single block, so both timestamps are equal. The id of -1 is
// a placeholder until the insert returns the real one.
LocalDbReport newReportFrom (const PluginProcReport& record)
{
    LocalDbReport row;
    row.mPrimaryId = -1;
    row.mUserEmail = std::string (record.userEmail);
    row.mPackName = std::string (record.packName);
    row.mSamplerate = record.sampleRate;
    row.mPluginInstanceId = record.pluginInstanceId;
    row.mTotalNumSamples = record.numSamples;
    row.mTotalUsec = ReportHandler::usecOf (record.numSamples, record.sampleRate);
    row.mInitialTstamp = record.timestampMs;
    row.mLastCallTstamp = record.timestampMs;
    row.mEntryState = 1;
    return row;
}

} // namespace

// Every statement runs on a copy; the map changes only once the statements have succeeded, so a record whose
// statements failed is merged again from the same row (an update writes the same values once more, a failed insert
// inserted nothing).
void ReportHandler::mergeIntoOpenReports (const PluginProcReport& record, std::chrono::steady_clock::time_point now)
{
    ReportStorage& storage = mDbStorage->mStorage;
    const auto found = mOpenReports.find (record.pluginInstanceId);
    if (found != mOpenReports.end())
    {
        if (found->second.canAccumulateFromProcReport (record))
        {
            LocalDbReport merged = found->second;
            merged.mTotalNumSamples += record.numSamples;
            // Computed from the summed samples so that cut-off fractions do not add up: three
            // blocks of 512 at 48000 Hz give 32000 microseconds, while adding 10666 three times
            // gives 31998.
            merged.mTotalUsec = usecOf (merged.mTotalNumSamples, merged.mSamplerate);
            merged.mLastCallTstamp = record.timestampMs;
            // One timer serves the rows of all instances, so in between the newer totals exist
            // only in mOpenReports. Closing a row writes its full totals, whatever this timer
            // says.
            if (now - mLastDbUpdateTime >= dbUpdatePeriod)
            {
                runWithRetriesAndExceptionHandling ([&] { storage.update (merged); }, STATEMENT_TRIES,
                                                    STATEMENT_DELAY_MS, "tryProcessSingleEntry-update1");
                mLastDbUpdateTime = mClock->now();
            }
            found->second = std::move (merged);
            return;
        }

        // The record does not fit the open row, so that row is closed for upload and a new one
        // takes its place under the same instance id.
        LocalDbReport closed = found->second;
        closed.mEntryState = 2;
        runWithRetriesAndExceptionHandling ([&] { storage.update (closed); }, STATEMENT_TRIES, STATEMENT_DELAY_MS,
                                            "tryProcessSingleEntry-update2");
        LocalDbReport fresh = newReportFrom (record);
        // The returned id goes into the copy before it is stored, because later updates of this
        // row need it.
        runWithRetriesAndExceptionHandling ([&] { fresh.mPrimaryId = storage.insert (fresh); }, STATEMENT_TRIES,
                                            STATEMENT_DELAY_MS, "tryProcessSingleEntry-insert1");
        found->second = std::move (fresh);
        return;
    }

    LocalDbReport fresh = newReportFrom (record);
    runWithRetriesAndExceptionHandling ([&] { fresh.mPrimaryId = storage.insert (fresh); }, STATEMENT_TRIES,
                                        STATEMENT_DELAY_MS, "tryProcessSingleEntry-insert2");
    mOpenReports.emplace (record.pluginInstanceId, std::move (fresh));
}

// A row exactly at maxReportUsec stays open; the first block past it closes the row. Erasing the
// entry makes the instance's next record start a new row.
void ReportHandler::closeIfPastLengthLimit (std::uint32_t pluginInstanceId)
{
    const auto found = mOpenReports.find (pluginInstanceId);
    if (found == mOpenReports.end() || found->second.mTotalUsec <= maxReportUsec)
        return;
    LocalDbReport closed = found->second;
    closed.mEntryState = 2;
    runWithRetriesAndExceptionHandling ([&] { mDbStorage->mStorage.update (closed); }, STATEMENT_TRIES,
                                        STATEMENT_DELAY_MS, "tryProcessSingleEntry-update3");
    mOpenReports.erase (found);
}

// Takes the lock anew for each row and carries on after a failed one, so one bad write does not
// keep the others open.
void ReportHandler::closeOpenReports()
{
    for (auto& entry : mOpenReports)
    {
        LocalDbReport& row = entry.second;
        const std::lock_guard<std::mutex> lock (mDbMutex);
        if (row.mEntryState != 1)
            continue;
        LocalDbReport closed = row;
        closed.mEntryState = 2;
        try
        {
            runWithRetriesAndExceptionHandling ([&] { mDbStorage->mStorage.update (closed); }, STATEMENT_TRIES,
                                                STATEMENT_DELAY_MS, "threadFuncInsertLocal-update");
            // Changed only after the write succeeded, so a row that failed is still marked open
            // here.
            row.mEntryState = 2;
        }
        catch (const std::exception& e)
        {
            ++mFailedPasses;
            std::cerr << "Usage record not written: " << e.what() << std::endl;
        }
    }
}
