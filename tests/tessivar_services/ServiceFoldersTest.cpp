/*
 * Checks how the per-user service folder and the settings file are located from HOME,
 * XDG_DATA_HOME and XDG_CONFIG_HOME, and how the service folder is created with owner-only access.
 * Every test first puts a TemporaryHome in place, which hides the caller's environment, and then
 * sets single variables for a short scope. The environment belongs to the whole process and paths
 * are worked out anew on each call, so a changed variable takes effect at once and must be taken
 * back before the next case.
 */
#include "utils/ApplicationSettingsFile.h"
#include "utils/SwapfieldServiceFolder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ServiceFoldersTestFile
{
using tessivar::test::TemporaryHome;

/** Sets an environment variable for the life of the object (TemporaryHome restores the previous value). */
struct Variable
{
    Variable (const char* name, const std::string& value) : name (name) { ::setenv (name, value.c_str(), 1); }
    // Unsetting is enough inside a TemporaryHome, where both folder variables start out absent.
    ~Variable() { ::unsetenv (name); }
    // Only the pointer is kept, so the name has to outlive the object; the callers pass string
    // literals.
    const char* name;
};

// Returns the permission bits without the file type. A path that cannot be examined gives 0, so a
// missing folder fails a comparison with 0700.
mode_t modeOf (const std::string& path)
{
    struct stat info;
    return ::stat (path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Both variables get a value first, so that hiding them and restoring them can each be observed.
// They are unset at the end, or later tests would inherit them.
TEST (ServiceFolders, TemporaryHomeHidesTheDataAndConfigurationFolders)
{
    ::setenv ("XDG_DATA_HOME", "/somewhere/data", 1);
    ::setenv ("XDG_CONFIG_HOME", "/somewhere/config", 1);
    {
        TemporaryHome home;
        EXPECT_EQ (std::getenv ("XDG_DATA_HOME"), nullptr);
        EXPECT_EQ (std::getenv ("XDG_CONFIG_HOME"), nullptr);
        EXPECT_EQ (std::string (std::getenv ("HOME")), home.path());
    }
    // EXPECT_STREQ accepts a null pointer, so a variable that was not restored is reported as a
    // failure; building a std::string from null would be undefined.
    EXPECT_STREQ (std::getenv ("XDG_DATA_HOME"), "/somewhere/data");
    EXPECT_STREQ (std::getenv ("XDG_CONFIG_HOME"), "/somewhere/config");
    ::unsetenv ("XDG_DATA_HOME");
    ::unsetenv ("XDG_CONFIG_HOME");
}

// An absolute XDG_DATA_HOME replaces ~/.local/share, while a relative one is ignored and the
// default applies.
TEST (ServiceFolders, ServiceFolderLiesInTheUsersDataFolder)
{
    TemporaryHome home;
    EXPECT_EQ (SwapfieldServiceFolder::location().getFullPathName(),
               juce::String (home.path() + "/.local/share/Zarn/Velmora/Brannoch"));
    {
        Variable data ("XDG_DATA_HOME", home.file ("data"));
        EXPECT_EQ (SwapfieldServiceFolder::location().getFullPathName(),
                   juce::String (home.path() + "/data/Zarn/Velmora/Brannoch"));
    }
    {
        Variable data ("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ (SwapfieldServiceFolder::location().getFullPathName(),
                   juce::String (home.path() + "/.local/share/Zarn/Velmora/Brannoch"));
    }
    // Asking for the location only computes a path; nothing may have been created on disk by now.
    EXPECT_FALSE (juce::File (home.file (".local")).exists());
}

TEST (ServiceFolders, EnsureExistsCreatesThePrivateChain)
{
    TemporaryHome home;
    const std::string folder = home.path() + "/.local/share/Zarn/Velmora/Brannoch";
    ASSERT_TRUE (SwapfieldServiceFolder::ensureExists().wasOk());
    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_EQ (modeOf (home.path() + "/.local/share/Zarn"), 0700u);
    // The new home has no .local, so every level below it is created by this call, and each level
    // checked must be closed to others, not just the last.
    EXPECT_EQ (modeOf (home.path() + "/.local"), 0700u);

    // An existing folder that others may read is narrowed; one that exists already is fine.
    ASSERT_EQ (::chmod (folder.c_str(), 0755), 0);
    EXPECT_TRUE (SwapfieldServiceFolder::ensureExists().wasOk());
    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_TRUE (SwapfieldServiceFolder::ensureExists().wasOk());
}

// Whatever already occupies the path and is not the user's own folder makes the call fail and
// stays untouched. The second half has to give a folder away with chown, so it runs only as root;
// otherwise the test is marked as skipped after the first half.
TEST (ServiceFolders, EnsureExistsRefusesAFileOrAForeignFolder)
{
    TemporaryHome home;
    const juce::File parent (home.file (".local/share/Zarn/Velmora"));
    ASSERT_TRUE (parent.createDirectory().wasOk());
    ASSERT_TRUE (parent.getChildFile ("Brannoch").replaceWithText ("not a folder"));
    const juce::Result file = SwapfieldServiceFolder::ensureExists();
    EXPECT_TRUE (file.failed());
    EXPECT_TRUE (parent.getChildFile ("Brannoch").existsAsFile());

    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another owner needs root";
    ASSERT_TRUE (parent.getChildFile ("Brannoch").deleteFile());
    const std::string folder = parent.getChildFile ("Brannoch").getFullPathName().toStdString();
    ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
    ASSERT_EQ (::chown (folder.c_str(), 65534, 65534), 0); // nobody
    const juce::Result foreign = SwapfieldServiceFolder::ensureExists();
    EXPECT_TRUE (foreign.failed());
    // Root could have narrowed the mode, so the unchanged 0755 shows that a refused folder is left
    // as it was.
    EXPECT_EQ (modeOf (folder), 0755u);
}

TEST (ServiceFolders, SettingsFileFollowsTheConfigurationFolder)
{
    TemporaryHome home;
    const juce::String inHome (home.path() + "/.config/Tessivar/Tessivar.settings");
    EXPECT_EQ (ApplicationSettingsFile::file().getFullPathName(), inHome);
    EXPECT_EQ (ApplicationSettingsFile::folder().getFullPathName(), juce::String (home.path() + "/.config/Tessivar"));
    {
        Variable config ("XDG_CONFIG_HOME", home.file ("conf"));
        EXPECT_EQ (ApplicationSettingsFile::file().getFullPathName(),
                   juce::String (home.path() + "/conf/Tessivar/Tessivar.settings"));
    }
    {
        // A relative value is ignored here too, and the file stays under ~/.config.
        Variable config ("XDG_CONFIG_HOME", "conf");
        EXPECT_EQ (ApplicationSettingsFile::file().getFullPathName(), inHome);
    }
    const auto options = ApplicationSettingsFile::options();
    // Name and suffix together give the file name Tessivar.settings expected above.
    EXPECT_EQ (options.applicationName, juce::String ("Tessivar"));
    EXPECT_EQ (options.filenameSuffix, juce::String (".settings"));
    EXPECT_EQ (options.osxLibrarySubFolder, juce::String ("Application Support"));
}

} // namespace ServiceFoldersTestFile
