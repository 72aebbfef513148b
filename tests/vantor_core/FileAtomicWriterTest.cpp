#include "FileTestSupport.h"

#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/files/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using tessivar::test::readFileBytes;
using tessivar::test::runCommand;
using tessivar::test::runWithFileSizeLimit;
using tessivar::test::shellQuote;
using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;
using tessivar::test::writeFileBytes;
using Vantor::AtomicFileWriter;
using Vantor::File;
using Vantor::String;
namespace fs = std::filesystem;

namespace
{
File fileAt (const std::string& path)
{
    return File (String (path.c_str()));
}

std::vector<std::string> namesIn (const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

struct stat statOf (const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ (::lstat (path.c_str(), &info), 0) << path;
    return info;
}

class FileAtomicWriter : public ::testing::Test
{
protected:
    TemporaryHome home;
    TemporaryFolder folder;
};
} // namespace

TEST_F (FileAtomicWriter, WritesTextAsUnix2dosWouldAndLeavesNothingElse)
{
    ASSERT_TRUE (tessivar::test::hasProgram ("unix2dos"));
    const std::string text = "{\n  \"Name\": \"Caf\xc3\xa9 \xe2\x82\xac\",\r\n  \"Lone\": \"\r\"\n}\n";
    writeFileBytes (folder.file ("unix.txt"), text);
    ASSERT_EQ (runCommand ("unix2dos -f -n " + shellQuote (folder.file ("unix.txt")) + " " +
                           shellQuote (folder.file ("dos.txt")) + " 2>/dev/null")
                   .exitCode,
               0);

    const auto saved = AtomicFileWriter::replaceWithText (fileAt (folder.file ("new.bank")), String (text.c_str()));
    EXPECT_TRUE (saved.isOk());
    EXPECT_EQ (saved.getMessage().toStdString(), "OK");
    EXPECT_EQ (readFileBytes (folder.file ("new.bank")), readFileBytes (folder.file ("dos.txt")));
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "dos.txt", "new.bank", "unix.txt" }));

    const mode_t mask = ::umask (022);
    ::umask (mask);
    EXPECT_EQ (statOf (folder.file ("new.bank")).st_mode & 07777, 0644u & ~mask);
}

TEST_F (FileAtomicWriter, ReplacesByRenameAndKeepsTheMode)
{
    const std::string path = folder.file ("user.bank");
    writeFileBytes (path, "old content, longer than the new one");
    ASSERT_EQ (::chmod (path.c_str(), 0600), 0);
    const ino_t before = statOf (path).st_ino;

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "new", 3).isOk());
    EXPECT_EQ (readFileBytes (path), "new");
    EXPECT_EQ (statOf (path).st_mode & 07777, 0600u);
    EXPECT_NE (statOf (path).st_ino, before); // a new file took the old one's place

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), nullptr, 0).isOk());
    EXPECT_EQ (fs::file_size (path), 0u);
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "user.bank" }));

    // A file name as long as the system allows still gets a temporary companion.
    const std::string longName = folder.file (std::string (250, 'n') + ".bank");
    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (longName), "x", 1).isOk());
    EXPECT_EQ (readFileBytes (longName), "x");
}

TEST_F (FileAtomicWriter, FollowsSymbolicLinks)
{
    fs::create_directory (folder.file ("real"));
    writeFileBytes (folder.file ("real/target.bank"), "old");
    fs::create_symlink (folder.file ("real/target.bank"), folder.file ("link.bank"));

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (folder.file ("link.bank")), "new", 3).isOk());
    EXPECT_TRUE (fs::is_symlink (folder.file ("link.bank")));
    EXPECT_EQ (readFileBytes (folder.file ("real/target.bank")), "new");
    EXPECT_EQ (namesIn (folder.file ("real")), (std::vector<std::string>{ "target.bank" }));
}

TEST_F (FileAtomicWriter, RefusesWhatIsNotAFile)
{
    fs::create_directory (folder.file ("folder.bank"));
    ASSERT_EQ (::mkfifo (folder.file ("pipe.bank").c_str(), 0644), 0);

    struct Case
    {
        File target;
        std::string reason;
    };
    const std::vector<Case> cases = {
        { fileAt (folder.file ("folder.bank")), std::strerror (EISDIR) },
        { fileAt (folder.file ("pipe.bank")), "Not a regular file" },
        { fileAt (folder.file ("missing/x.bank")), std::strerror (ENOENT) },
        { File(), "No file to write" },
    };
    for (const auto& c : cases)
    {
        const auto result = AtomicFileWriter::replaceWithText (c.target, String ("data"));
        EXPECT_FALSE (result.isOk());
        EXPECT_EQ (result.getMessage().toStdString(), c.reason);
    }
    EXPECT_TRUE (fs::is_fifo (folder.file ("pipe.bank")));
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "folder.bank", "pipe.bank" }));
}

TEST_F (FileAtomicWriter, AFailedSaveKeepsTheOldFile)
{
    const std::string path = folder.file ("precious.bank");
    const std::string old = "{ \"Bank\": \"everything the user made\" }";
    writeFileBytes (path, old);

    // The disk "fills up" after 4096 bytes of the new file.
    const std::string answer = runWithFileSizeLimit (
        4096,
        [&]
        {
            const std::string large (100000, 'x');
            const auto result = AtomicFileWriter::replaceWithData (fileAt (path), large.data(), 100000);
            return std::string (result.isOk() ? "saved" : "failed") + "|" + result.getMessage().toStdString();
        });
    EXPECT_EQ (answer, std::string ("failed|") + std::strerror (EFBIG));
    EXPECT_EQ (readFileBytes (path), old);
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "precious.bank" }));
}
