/*
 * Checks which paths File::getSpecialLocation gives for the user's folders, the fixed system
 * folders, the running program and the temporary folder. A test first arranges a temporary HOME,
 * and where needed a .config/user-dirs.dirs file and the folders it names, and then asks for
 * locations. The order matters because the answers follow the environment and the disk as they are
 * at the time of the call. HOME and the working directory belong to the whole process, so these
 * tests cannot share it with others running at the same time in other threads.
 */
#include "FileTestSupport.h"

#include "vantor_core/files/File.h"
#include "vantor_core/files/LinuxFileHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FileSpecialLocationTestFile
{

using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;
using tessivar::test::WorkingDirectory;
using tessivar::test::writeFileBytes;
using Vantor::File;
using Vantor::String;
using Location = File::SpecialLocation;

namespace
{
// The marker for null does not start with "/", so it cannot be taken for an absolute path.
std::string pathOf (const File& file)
{
    return file.isNull() ? std::string ("<null>") : file.getFullPath().toStdString();
}

std::string locationPath (Location::Value value)
{
    return pathOf (File::getSpecialLocation (value));
}

// The kernel keeps this link to the running program, which gives the tests an expected value that
// does not come from File.
std::string executablePath()
{
    return std::filesystem::read_symlink ("/proc/self/exe").string();
}
} // namespace

// The expected folders were checked against what JUCE 7's File::getSpecialLocation answers on
// Linux for the same HOME and ~/.config/user-dirs.dirs, so that both name the same folders.
TEST (FileSpecialLocation, UserFoldersFollowUserDirsLikeJuce)
{
    struct Case
    {
        const char* configuration; // nullptr: no file
        std::vector<std::string> folders;
        // documents, desktop, music, videos, pictures, user application data; relative to HOME
        std::vector<std::string> expected;
    };
    // Each row gives the configuration text, the folders to create and the six answers. Quotes may
    // be single, double, absent or left open, and blanks around "=" , a carriage return and a
    // leading byte order mark do no harm. The key is matched by its beginning, so
    // XDG_DOCUMENTS_DIR_OLD sets the documents folder too. When an entry names a missing folder, a
    // later one can still answer: "Gone" is passed over and "Pics" is used. The path is tidied, so
    // "a/../b//c/./" becomes "/b/c". An expected "" means HOME itself.
    const std::vector<Case> cases = {
        { nullptr, {}, { "/Documents", "/Desktop", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
          { "Docs" },
          { "/Docs", "/Desktop", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
          {}, // a folder that does not exist is passed over
          { "/Documents", "/Desktop", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "  XDG_MUSIC_DIR='$HOME/My Music'\r\nXDG_VIDEOS_DIR=$HOME/Vids\r",
          { "My Music", "Vids" },
          { "/Documents", "/Desktop", "/My Music", "/Vids", "/Pictures", "/.config" } },
        { "XDG_PICTURES_DIR=\"$HOME/Gone\"\nXDG_PICTURES_DIR=\"$HOME/Pics/\"\n",
          { "Pics" },
          { "/Documents", "/Desktop", "/Music", "/Videos", "/Pics", "/.config" } },
        { "XDG_DESKTOP_DIR=\"$HOME/a/../b//c/./\"\n",
          { "a", "b/c" },
          { "/Documents", "/b/c", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "# XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR\nXDG_DESKTOP_DIR=\"$HOME/Desk\n",
          { "a", "Desk" },
          { "/Documents", "/Desk", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"\nXDG_CONFIG_HOME=\"$HOME/conf\"\n",
          { "Old", "conf" },
          { "/Old", "/Desktop", "/Music", "/Videos", "/Pictures", "/conf" } },
        { "\xef\xbb\xbfXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
          { "Docs" },
          { "/Docs", "/Desktop", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "XDG_DOCUMENTS_DIR = \"$HOME/Docs\" \n",
          { "Docs" },
          { "/Docs", "/Desktop", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "XDG_DOCUMENTS_DIR=\"~/Docs\"\n",
          { "Docs" },
          { "/Docs", "/Desktop", "/Music", "/Videos", "/Pictures", "/.config" } },
        { "XDG_MUSIC_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=\"$HOME/../elsewhere\"\n",
          {},
          { "/Documents", "/Desktop", "", "/Videos", "/Pictures", "/.config" } },
    };

    // The order has to match the columns of Case::expected, because k indexes both below.
    const Location::Value locations[] = { Location::documents, Location::desktop,  Location::music,
                                          Location::videos,    Location::pictures, Location::userApplicationData };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // A new home for each row, so a folder made for one row cannot make an entry of another
        // row valid.
        TemporaryHome home;
        std::filesystem::create_directories (home.file (".config"));
        if (cases[i].configuration != nullptr)
            writeFileBytes (home.file (".config/user-dirs.dirs"), cases[i].configuration);
        // These must exist before the first question, since an entry for a missing folder gives
        // way to the default name.
        for (const auto& folder : cases[i].folders)
            std::filesystem::create_directories (home.file (folder));

        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ (locationPath (locations[k]), home.path() + cases[i].expected[k])
                << "case " << i << ", location " << k;
    }
}

TEST (FileSpecialLocation, RelativeUserDirsEntryIsTakenInTheWorkingDirectory)
{
    TemporaryHome home;
    TemporaryFolder work;
    WorkingDirectory cwd (work.path());
    std::filesystem::create_directories (home.file (".config"));
    // Without this folder the entry would be passed over, and the answer would be Documents under
    // HOME.
    std::filesystem::create_directories (work.file ("relative"));
    writeFileBytes (home.file (".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"relative\"\n");
    EXPECT_EQ (locationPath (Location::documents), work.path() + "/relative");
}

TEST (FileSpecialLocation, UnreadableUserDirsFallsBack)
{
    TemporaryHome home;
    std::filesystem::create_directories (home.file (".config/user-dirs.dirs")); // a folder, not a file
    EXPECT_EQ (locationPath (Location::documents), home.path() + "/Documents");

    // This removes a single empty folder and frees the name for the pipe made next.
    std::filesystem::remove (home.file (".config/user-dirs.dirs"));
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test. The result is asserted because with no pipe at all the default
    // folder would come back anyway and the last check would prove nothing.
    ASSERT_EQ (::mkfifo (home.file (".config/user-dirs.dirs").c_str(), 0644), 0); // must not block
    EXPECT_EQ (locationPath (Location::documents), home.path() + "/Documents");
}

TEST (FileSpecialLocation, HomeComesFromTheEnvironmentOnEveryCall)
{
    TemporaryHome home;
    EXPECT_EQ (locationPath (Location::home), home.path());
    // The placeholder in a File's text follows the same HOME as getSpecialLocation.
    EXPECT_EQ (pathOf (File (String ("${documents}/Zarn/Velmora"))), home.path() + "/Documents/Zarn/Velmora");

    // HOME is set below with two slashes at its end. They must neither show in the home path nor
    // double the separator before "Documents".
    TemporaryFolder other;
    ::setenv ("HOME", (other.path() + "//").c_str(), 1);
    EXPECT_EQ (locationPath (Location::home), other.path());
    EXPECT_EQ (locationPath (Location::documents), other.path() + "/Documents");

    // Without a usable HOME the user database answers.
    passwd* entry = ::getpwuid (::getuid());
    // The loop reads entry->pw_dir, so the test cannot go on without an entry. The record belongs
    // to the C library and is not freed here.
    ASSERT_NE (entry, nullptr);
    // An empty or relative HOME counts as no HOME at all, just like the unset one after the loop.
    // The expected folder goes through File as well, so a trailing slash in the database would be
    // dropped on both sides.
    for (const char* unusable : { "", "relative/home" })
    {
        ::setenv ("HOME", unusable, 1);
        EXPECT_EQ (locationPath (Location::home), File (String (entry->pw_dir)).getFullPath().toStdString());
    }
    ::unsetenv ("HOME");
    EXPECT_EQ (locationPath (Location::home), File (String (entry->pw_dir)).getFullPath().toStdString());
}

TEST (FileSpecialLocation, FixedFoldersAndTheProcess)
{
    TemporaryHome home;
    TemporaryFolder work;
    WorkingDirectory cwd (work.path());
    const std::string executable = executablePath();

    // Compared with the helper's answer and not with a literal path. The check on the first
    // character then makes sure that it is absolute, which the "<null>" marker would fail.
    const std::string common = locationPath (Location::commonApplicationData);
    EXPECT_EQ (common, Vantor::LinuxFileHelper::getCommonApplicationDataText().toStdString());
    EXPECT_EQ (common.front(), '/');
    // This location has no folder on Linux and gives a null File, so callers have to check for
    // that.
    EXPECT_TRUE (File::getSpecialLocation (Location::sharedUsers).isNull());
    EXPECT_EQ (locationPath (Location::programs), "/usr");

    EXPECT_EQ (locationPath (Location::currentExecutableFile), executable);
    EXPECT_EQ (locationPath (Location::invokedExecutableFile), executable);
    EXPECT_EQ (locationPath (Location::hostApplicationPath), executable);
    EXPECT_EQ (locationPath (Location::currentApplicationFile), executable); // not inside a bundle
    EXPECT_EQ (locationPath (Location::currentWorkingDirectory), work.path());
    EXPECT_EQ (pathOf (File::getCurrentWorkingDirectory()), work.path());

    // -1 and 16 lie just outside the valid values 0 to 15. A number out of range gives null, not
    // some default folder.
    for (int unknown : { -1, 16, 1000 })
        EXPECT_TRUE (File::getSpecialLocation (static_cast<Location::Value> (unknown)).isNull()) << unknown;
}

TEST (FileSpecialLocation, TempFolderIsCreatedUnderTheCache)
{
    TemporaryHome home;
    // stem() drops the last extension of the program's name: for "/build/tests.bin" the folder
    // would be "/.cache/tests" under HOME.
    const std::string expected = home.path() + "/.cache/" + std::filesystem::path (executablePath()).stem().string();
    // The folder must be absent at this point, or finding it later would not show that the request
    // created it.
    ASSERT_FALSE (std::filesystem::exists (expected));

    // Asking for this location changes the disk: the folder and its missing parents exist
    // afterwards.
    EXPECT_EQ (locationPath (Location::temp), expected);
    EXPECT_TRUE (std::filesystem::is_directory (expected));
    EXPECT_EQ (pathOf (File (String ("${temp}/x.wav"))), expected + "/x.wav");

    // Nothing else is created by asking.
    EXPECT_EQ (locationPath (Location::documents), home.path() + "/Documents");
    EXPECT_FALSE (std::filesystem::exists (home.file ("Documents")));
}

} // namespace FileSpecialLocationTestFile
