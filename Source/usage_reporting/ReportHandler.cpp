#include "usage_reporting/ReportHandler.h"

#include "utils/ApplicationSettingsFile.h"
#include "utils/OutsideText.h"
#include "vantor_core/files/File.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <juce_data_structures/juce_data_structures.h>

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr int REPAIR_PASSES = 3;
constexpr int BEGIN_TRIES = 1000;
constexpr int BEGIN_DELAY_MS = 5;

// Whether a failure says the file is no usable database (to be deleted or emptied), as opposed to a file that is
// busy, locked, full, read-only or cannot be opened, which is never deleted or emptied.
bool meansUnusableFile (const std::exception& e)
{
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
            mStorage.close();
            mDbHandle = nullptr;
            if (std::remove (mStorage.path().c_str()) != 0)
                std::cout << "Failed to remove db file: " << mStorage.path() << std::endl;
        }
    }

    tryToMakeConsistent();
}

DbStorage::~DbStorage() = default;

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
        tryToResetDatabase();
    }
    closeTransactionIfOpen();
}

bool DbStorage::isIntegrityCheckOk()
{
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
    closeTransactionIfOpen();
    mStorage.vacuum();
}

void DbStorage::closeTransactionIfOpen()
{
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

UsageDatabaseKey::Loaded checked (std::string key, const std::string& source)
{
    if (!UsageDatabaseKey::isWellFormed (key))
        return { {}, "the usage-database key of " + source + " is not 64 hexadecimal characters" };
    return { std::move (key), {} };
}

} // namespace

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

UsageDatabaseKey::Loaded UsageDatabaseKey::load (const juce::File& settingsFile,
                                                 const std::vector<juce::File>& defaultFiles)
{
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
        if (!value->isString())
            return { {}, "the usage-database key of " + source + " is not 64 hexadecimal characters" };
        return checked (value->toString().toStdString(), source);
    }

    return { {}, "no usage-database key configured" };
}
