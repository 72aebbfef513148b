/*
 * Tests where UsageDatabaseKey::load() finds the database key: the environment variable, then the
 * settings file, then the default files in the order given. The first source present decides, so a
 * malformed value there is a failure and not a reason to try the next. Most tests lay out the
 * sources in a temporary folder with the variable taken away, then compare the key or the failure
 * text. The last one encrypts a database with the key and reads it back through a separate tool to
 * show how the key is applied.
 */
#include "usage_reporting/ReportHandler.h"
#include "utils/ApplicationSettingsFile.h"

#include "TestSupport.h"
#include "UsageStoreTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace UsageDatabaseKeyTestFile
{
using namespace usage_store_test;
using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;

constexpr const char* VARIABLE = "TESSIVAR_USAGE_DB_KEY";

// Each source has a key of its own, so the loaded value tells which source was taken.
const std::string SETTINGS_KEY = "5e771095e771095e771095e771095e771095e771095e771095e771095e7710a0";
const std::string DEFAULT_KEY = "defa017defa017defa017defa017defa017defa017defa017defa017defa0170";
const std::string SECOND_DEFAULT_KEY = "5ec0ddefa0175ec0ddefa0175ec0ddefa0175ec0ddefa0175ec0ddefa0175ec0";

/** Takes the key variable away for the life of the object, and gives back what it held. */
struct NoKeyVariable
{
    NoKeyVariable()
    {
        // Copied into a string before unsetenv(), since the pointer from getenv() need not stay
        // valid once the environment changes.
        if (const char* value = std::getenv (VARIABLE))
            saved = value;
        ::unsetenv (VARIABLE);
    }
    ~NoKeyVariable()
    {
        // A variable that was absent is removed again rather than set to "", because load() treats
        // an empty variable as a present but malformed source.
        if (saved)
            ::setenv (VARIABLE, saved->c_str(), 1);
        else
            ::unsetenv (VARIABLE);
    }
    std::optional<std::string> saved;
};

void writeSettings (const juce::File& file, const std::string& key)
{
    juce::PropertiesFile settings (file, ApplicationSettingsFile::options());
    settings.setValue ("usageDatabaseKey", juce::String (key));
    // An unrelated entry, so that the key has to be picked out by its name.
    settings.setValue ("windowX", 10);
    // PropertiesFile keeps changes in memory until it is saved, and load() needs them on disk.
    ASSERT_TRUE (settings.saveIfNeeded());
}

void writeDefault (const std::string& path, const std::string& key)
{
    // The key goes into the JSON without escaping, so it must hold no quote or backslash; the keys
    // and malformed values used here have none.
    writeFile (path, "{\"usageDatabaseKey\": \"" + key + "\"}\n");
}

TEST (UsageDatabaseKey, TheFirstSourcePresentIsTaken)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> variable;
        std::optional<std::string> settings;
        bool firstDefault;
        bool secondDefault;
        std::string expected; // the key, or "" for the failure below
    };
    const Case cases[] = {
        { "variable over everything", TEST_KEY, SETTINGS_KEY, true, true, TEST_KEY },
        { "settings over the default file", std::nullopt, SETTINGS_KEY, true, true, SETTINGS_KEY },
        { "first default file", std::nullopt, std::nullopt, true, true, DEFAULT_KEY },
        { "second default file when the first is missing", std::nullopt, std::nullopt, false, true,
          SECOND_DEFAULT_KEY },
        { "nothing", std::nullopt, std::nullopt, false, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Must come before the setenv() below: it clears the variable for the case, and its
        // destructor also undoes what the case sets.
        NoKeyVariable noVariable;
        TemporaryFolder folder;
        const juce::File settingsFile (folder.file ("Tessivar.settings"));
        if (c.variable)
            ::setenv (VARIABLE, c.variable->c_str(), 1);
        if (c.settings)
            writeSettings (settingsFile, *c.settings);
        if (c.firstDefault)
            writeDefault (folder.file ("first.json"), DEFAULT_KEY);
        if (c.secondDefault)
            writeDefault (folder.file ("second.json"), SECOND_DEFAULT_KEY);
        // Taken after the test's own writes, so that a difference later can come only from load().
        const std::string settingsBefore = fileBytes (folder.file ("Tessivar.settings"));

        // The order of the list is the order of preference. A missing file is passed over: without
        // first.json, the key comes from second.json.
        const auto loaded = UsageDatabaseKey::load (
            settingsFile, { juce::File (folder.file ("first.json")), juce::File (folder.file ("second.json")) });
        if (c.expected.empty())
        {
            EXPECT_FALSE (loaded.ok());
            EXPECT_EQ (loaded.failure, "no usage-database key configured");
        }
        else
        {
            EXPECT_TRUE (loaded.ok()) << loaded.failure;
            EXPECT_EQ (loaded.key, c.expected);
        }
        // The settings file is only read.
        EXPECT_EQ (fileBytes (folder.file ("Tessivar.settings")), settingsBefore);
    }
}

TEST (UsageDatabaseKey, MalformedValuesFailNamingTheSourceOnly)
{
    // One digit short of 64, one too many, the right length with a "g" that is no hex digit, and
    // empty.
    const std::string values[] = {
        std::string (63, 'a'),
        std::string (65, 'b'),
        std::string (63, 'c') + "g",
        "",
    };
    // The order matters: it follows the precedence of the sources, the comparison with settings
    // below relies on it, and the values index the names array.
    enum Source
    {
        variable,
        settings,
        defaultFile
    };
    for (const Source source : { variable, settings, defaultFile })
    {
        for (const auto& value : values)
        {
            SCOPED_TRACE (std::to_string (source) + " " + std::to_string (value.size()));
            NoKeyVariable noVariable;
            TemporaryFolder folder;
            const juce::File settingsFile (folder.file ("Tessivar.settings"));
            // Each source present holds the bad value; the ones after it hold good keys that must not be taken.
            if (source == variable)
                ::setenv (VARIABLE, value.c_str(), 1);
            // For variable, the settings file gets a good key that must be ignored; for settings,
            // it gets the bad value. For defaultFile it is not written at all, since a good key
            // there would be taken before the default file was looked at.
            if (source <= settings)
                writeSettings (settingsFile, source == settings ? value : SETTINGS_KEY);
            writeDefault (folder.file ("services.json"), source == defaultFile ? value : DEFAULT_KEY);

            const auto loaded = UsageDatabaseKey::load (settingsFile, { juce::File (folder.file ("services.json")) });
            EXPECT_FALSE (loaded.ok());
            EXPECT_EQ (loaded.key, "");
            const char* names[] = { "TESSIVAR_USAGE_DB_KEY", "the settings file", "the default file" };
            EXPECT_NE (loaded.failure.find (names[source]), std::string::npos) << loaded.failure;
            // The message must not reveal the key, so its first 16 characters are searched for.
            // The empty value is left out because find("") matches at position 0 in every string,
            // which would fail the check.
            if (!value.empty())
            {
                EXPECT_EQ (loaded.failure.find (value.substr (0, 16)), std::string::npos) << loaded.failure;
            }
        }
    }
}

TEST (UsageDatabaseKey, DefaultFilesThatAreNoKeyFile)
{
    // Unlike a missing file, a file that exists but gives no key ends the search, so the good key
    // in later.json must not be used. The contents include a key given as a number instead of a
    // string, once with 24 digits, which is more than a 64-bit integer can hold.
    const std::string contents[] = { "not json",
                                     "[]",
                                     "{\"other\": 1}",
                                     "{\"usageDatabaseKey\": 12}",
                                     "{\"usageDatabaseKey\": 123456789012345678901234}",
                                     "{\"usage\xff\": 1}",
                                     "" };
    for (const auto& text : contents)
    {
        SCOPED_TRACE (text);
        NoKeyVariable noVariable;
        TemporaryFolder folder;
        writeFile (folder.file ("services.json"), text);
        writeDefault (folder.file ("later.json"), DEFAULT_KEY);
        const auto loaded = UsageDatabaseKey::load (
            juce::File (folder.file ("none.settings")),
            { juce::File (folder.file ("services.json")), juce::File (folder.file ("later.json")) });
        EXPECT_FALSE (loaded.ok());
        // The message has to give the path of the file that failed, so that it can be told from
        // the other default file.
        EXPECT_NE (loaded.failure.find ("the default file " + folder.file ("services.json")), std::string::npos)
            << loaded.failure;
    }
}

TEST (UsageDatabaseKey, PublicLookupReadsTheApplicationSettingsFile)
{
    NoKeyVariable noVariable;
    TemporaryHome home;
    const juce::File settingsFile (home.path() + "/.config/Tessivar/Tessivar.settings");
    // Checked before anything is written, so the test stops if the settings path does not lie in
    // the temporary HOME.
    ASSERT_EQ (ApplicationSettingsFile::file(), settingsFile);
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    writeSettings (settingsFile, SETTINGS_KEY);
    auto loaded = UsageDatabaseKey::load();
    EXPECT_TRUE (loaded.ok()) << loaded.failure;
    EXPECT_EQ (loaded.key, SETTINGS_KEY);

    ::setenv (VARIABLE, TEST_KEY.c_str(), 1);
    // The settings file still holds its key, so this shows the variable winning in the public
    // lookup too.
    loaded = UsageDatabaseKey::load();
    EXPECT_EQ (loaded.key, TEST_KEY);

    // The default file beside the executable first, then in the installed data folder.
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto files = UsageDatabaseKey::defaultFiles();
    ASSERT_EQ (files.size(), 2u);
    // Two levels up from the executable, then into share: a program at /opt/t/bin/app would look
    // in /opt/t/share/tessivar/services.json.
    EXPECT_EQ (files[0],
               executable.getParentDirectory().getParentDirectory().getChildFile ("share/tessivar/services.json"));
    EXPECT_EQ (files[1], juce::File ("/usr/share/tessivar/services.json"));
}

TEST (UsageDatabaseKey, TheKeyIsAPassphraseTakenAsItIs)
{
    // Keys differing only in case are different keys.
    TemporaryFolder folder;
    const std::string path = folder.file (".dbsf");
    // TEST_KEY needs at least one lower-case letter, or this copy would equal it and the case
    // check would prove nothing.
    std::string upper = TEST_KEY;
    for (auto& c : upper)
        c = static_cast<char> (std::toupper (static_cast<unsigned char> (c)));
    {
        // The inner scope closes the store before the tool opens the same file.
        DbStorage store (path, TEST_KEY);
        store.mStorage.insert (makeRow ("case@x.y", 2));
    }
    EXPECT_EQ (runTool (path, TEST_KEY, "SELECT count(*) FROM report;").output, "1\n");
    // A wrong key shows up as "not a database" when the file is first read, not when the key is
    // set, so both checks run a query. The x'...' form hands the digits over as a raw key without
    // deriving one from a passphrase; its failure shows that the store went through that
    // derivation.
    EXPECT_NE (runTool (path, upper, "SELECT count(*) FROM report;").output.find ("not a database"), std::string::npos);
    // Not a raw key either.
    EXPECT_NE (runTool (path, "", "PRAGMA key = \"x'" + TEST_KEY + "'\";\nSELECT count(*) FROM report;")
                   .output.find ("not a database"),
               std::string::npos);
}

} // namespace UsageDatabaseKeyTestFile
