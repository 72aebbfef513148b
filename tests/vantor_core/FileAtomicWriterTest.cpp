/*
 * Saves files through the atomic writer and checks what is on disk afterwards: content, mode,
 * links and the full list of names in the folder. A save writes a hidden temporary file beside its
 * target and then puts it in the target's place, so a stray temporary file shows up as an extra
 * name. The first tests cover plain saves, permissions and symbolic links. The later ones fork
 * other processes, to kill a save midway, to hold a temporary file locked or to save at the same
 * time, and the last ones make saves fail.
 */
#include "FileTestSupport.h"

#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/files/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FileAtomicWriterTestFile
{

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

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Hidden names are included, which is what makes leftover temporary files visible.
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
    // The empty braces zero the structure, so a failed lstat returns zeros and not random memory.
    // lstat describes a link itself and not the file it leads to.
    struct stat info
    {
    };
    EXPECT_EQ (::lstat (path.c_str(), &info), 0) << path;
    return info;
}

/** The names in the folder that begin with the prefix. */
std::vector<std::string> namesStartingWith (const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    // A search from position 0 backwards can match at the start alone, so this is a prefix test.
    for (const auto& name : namesIn (folder))
        if (name.rfind (prefix, 0) == 0)
            names.push_back (name);
    return names;
}

// The test framework builds a new fixture object for each test, so each one works with its own
// folder object.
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
    // The text mixes a bare line feed, an existing CR LF pair, a lone carriage return and
    // multi-byte characters, the places where line-end conversions tend to differ.
    const std::string text = "{\n  \"Name\": \"Caf\xc3\xa9 \xe2\x82\xac\",\r\n  \"Lone\": \"\r\"\n}\n";
    writeFileBytes (folder.file ("unix.txt"), text);
    // The -n option writes the result to the second name and leaves the input alone; -f converts
    // even if the content looks binary.
    ASSERT_EQ (runCommand ("unix2dos -f -n " + shellQuote (folder.file ("unix.txt")) + " " +
                           shellQuote (folder.file ("dos.txt")) + " 2>/dev/null")
                   .exitCode,
               0);

    const auto saved = AtomicFileWriter::replaceWithText (fileAt (folder.file ("new.bank")), String (text.c_str()));
    EXPECT_TRUE (saved.isOk());
    EXPECT_EQ (saved.getMessage().toStdString(), "OK");
    EXPECT_EQ (readFileBytes (folder.file ("new.bank")), readFileBytes (folder.file ("dos.txt")));
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "dos.txt", "new.bank", "unix.txt" }));

    // The mask can be read only by setting it, so it is set and at once put back. The expected
    // mode follows from it: a mask of 022 leaves 0644, a mask of 077 leaves 0600.
    const mode_t mask = ::umask (022);
    ::umask (mask);
    EXPECT_EQ (statOf (folder.file ("new.bank")).st_mode & 07777, 0644u & ~mask);
}

TEST_F (FileAtomicWriter, ReplacesByRenameAndKeepsTheMode)
{
    const std::string path = folder.file ("user.bank");
    writeFileBytes (path, "old content, longer than the new one");
    ASSERT_EQ (::chmod (path.c_str(), 0600), 0);
    // The inode number identifies the file itself. Writing into the old file would keep it, so a
    // changed number shows that the file was replaced.
    const ino_t before = statOf (path).st_ino;

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "new", 3).isOk());
    EXPECT_EQ (readFileBytes (path), "new");
    EXPECT_EQ (statOf (path).st_mode & 07777, 0600u);
    EXPECT_NE (statOf (path).st_ino, before); // a new file took the old one's place

    // A null pointer is accepted together with size 0 and leaves an empty file.
    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), nullptr, 0).isOk());
    EXPECT_EQ (fs::file_size (path), 0u);
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "user.bank" }));

    // A file name as long as the system allows still gets a temporary companion.
    const std::string longName = folder.file (std::string (250, 'n') + ".bank");
    // The name has 250 + 5 = 255 characters, the usual limit, so a temporary name made by adding
    // to it in full would be refused by the system.
    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (longName), "x", 1).isOk());
    EXPECT_EQ (readFileBytes (longName), "x");
}

TEST_F (FileAtomicWriter, GivenPermissionsReplaceTheOldModeAndTheMask)
{
    const std::string path = folder.file ("private");
    const mode_t mask = ::umask (0); // the bits must not depend on the process's mask
    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "one", 3, 0600).isOk());
    EXPECT_EQ (statOf (path).st_mode & 07777, 0600u);

    // The old mode is 0644 and the mask 0077, which would cut 0640 down to 0600. Finding 0640
    // afterwards shows that neither had a part in it.
    ASSERT_EQ (::chmod (path.c_str(), 0644), 0);
    ::umask (0077);
    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "two", 3, 0640).isOk());
    ::umask (mask);
    EXPECT_EQ (statOf (path).st_mode & 07777, 0640u);
    EXPECT_EQ (readFileBytes (path), "two");
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "private" }));

    // A refused save keeps the old file and its mode.
    ASSERT_EQ (::mkdir (folder.file ("folder").c_str(), 0755), 0);
    // The target is a folder here, so the save must be refused even though a mode is given.
    EXPECT_FALSE (AtomicFileWriter::replaceWithData (fileAt (folder.file ("folder")), "x", 1, 0600).isOk());
}

TEST_F (FileAtomicWriter, FollowsSymbolicLinks)
{
    fs::create_directory (folder.file ("real"));
    writeFileBytes (folder.file ("real/target.bank"), "old");
    fs::create_symlink (folder.file ("real/target.bank"), folder.file ("link.bank"));

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (folder.file ("link.bank")), "new", 3).isOk());
    // A rename onto the link's own path would turn the link into a regular file and leave the real
    // target old.
    EXPECT_TRUE (fs::is_symlink (folder.file ("link.bank")));
    EXPECT_EQ (readFileBytes (folder.file ("real/target.bank")), "new");
    EXPECT_EQ (namesIn (folder.file ("real")), (std::vector<std::string>{ "target.bank" }));
}

TEST_F (FileAtomicWriter, SavesThroughALinkWhoseTargetIsMissing)
{
    fs::create_directory (folder.file ("real"));
    fs::create_symlink (folder.file ("real/absolute.bank"), folder.file ("absolute.bank"));
    fs::create_symlink ("real/relative.bank", folder.file ("relative.bank"));
    fs::create_symlink ("second.bank", folder.file ("first.bank"));
    // A relative link is resolved from the folder that holds it. Here first.bank leads to
    // second.bank, which leads through "real/.." back into real, so the save has to follow two
    // links to create chained.bank.
    fs::create_symlink ("real/../real/chained.bank", folder.file ("second.bank"));

    struct Case
    {
        std::string link;
        std::string createdFile;
    };
    const Case cases[] = {
        { "absolute.bank", "real/absolute.bank" },
        { "relative.bank", "real/relative.bank" },
        { "first.bank", "real/chained.bank" },
    };
    for (const auto& c : cases)
    {
        // The link text is noted before the save, to show afterwards that the link was not
        // rewritten.
        const std::string pointsTo = fs::read_symlink (folder.file (c.link)).string();
        const auto saved = AtomicFileWriter::replaceWithText (fileAt (folder.file (c.link)), String ("new"));
        EXPECT_TRUE (saved.isOk()) << c.link << ": " << saved.getMessage().toStdString();
        EXPECT_TRUE (fs::is_symlink (folder.file (c.link))) << c.link;
        EXPECT_EQ (fs::read_symlink (folder.file (c.link)).string(), pointsTo);
        EXPECT_EQ (readFileBytes (folder.file (c.createdFile)), "new") << c.link;
    }
    EXPECT_EQ (namesIn (folder.file ("real")),
               (std::vector<std::string>{ "absolute.bank", "chained.bank", "relative.bank" }));

    // A second save replaces the file the link now leads to.
    EXPECT_TRUE (AtomicFileWriter::replaceWithText (fileAt (folder.file ("first.bank")), String ("newer")).isOk());
    EXPECT_EQ (readFileBytes (folder.file ("real/chained.bank")), "newer");
    EXPECT_TRUE (fs::is_symlink (folder.file ("first.bank")));
}

TEST_F (FileAtomicWriter, ALinkThatCannotBeFollowedIsLeftAsItWas)
{
    // Here the folder of the target does not exist either, unlike in the test before, where a
    // missing file in an existing folder is created.
    fs::create_symlink (folder.file ("missing/lost.bank"), folder.file ("lost.bank"));
    // These two links lead to each other, so following them has to end with an error instead of
    // going round forever.
    fs::create_symlink ("loopB.bank", folder.file ("loopA.bank"));
    fs::create_symlink ("loopA.bank", folder.file ("loopB.bank"));
    writeFileBytes (folder.file ("file"), "a file, not a folder");
    fs::create_symlink ("file/below.bank", folder.file ("below.bank"));

    struct Case
    {
        std::string link;
        std::string reason;
    };
    const Case cases[] = {
        { "lost.bank", std::strerror (ENOENT) },
        { "loopA.bank", std::strerror (ELOOP) },
        { "below.bank", std::strerror (ENOTDIR) },
    };
    for (const auto& c : cases)
    {
        const std::string pointsTo = fs::read_symlink (folder.file (c.link)).string();
        const auto saved = AtomicFileWriter::replaceWithText (fileAt (folder.file (c.link)), String ("new"));
        EXPECT_FALSE (saved.isOk()) << c.link;
        EXPECT_EQ (saved.getMessage().toStdString(), c.reason) << c.link;
        EXPECT_TRUE (fs::is_symlink (folder.file (c.link))) << c.link;
        EXPECT_EQ (fs::read_symlink (folder.file (c.link)).string(), pointsTo);
    }
    // The failed saves must leave neither a temporary file nor a newly made folder behind.
    EXPECT_EQ (namesIn (folder.path()),
               (std::vector<std::string>{ "below.bank", "file", "loopA.bank", "loopB.bank", "lost.bank" }));
}

TEST_F (FileAtomicWriter, TheNextSaveRemovesWhatKilledSavesLeft)
{
    const std::string path = folder.file ("large.bank");
    // 4 << 20 is 4 MiB, large enough that writing it takes a while and a kill can land in the
    // middle.
    const std::string old (4 << 20, 'o');
    const std::string replacement (4 << 20, 'n');
    writeFileBytes (path, old);
    writeFileBytes (folder.file ("other.bank"), "other");

    // The fixed seed repeats the same sequence of delays in each run; the moment of the kill still
    // depends on the machine.
    std::mt19937 random (2120);
    int killsThatLeftAFile = 0;
    for (int round = 0; round < 12; ++round)
    {
        // The child saves in an endless loop until it is killed, so it never goes on into the rest
        // of the test.
        const pid_t child = ::fork();
        if (child == 0)
            for (;;)
                (void)AtomicFileWriter::replaceWithData (fileAt (path), replacement.data(), 4 << 20);
        // Kill the child while one of its saves is under way: wait until its temporary file shows (a loaded
        // machine may take long to start it), then a little longer, at random.
        const std::string childPrefix = ".large.bank.tmp-" + std::to_string (child) + "-";
        // The process id in the name tells this child's file from one left by an earlier round.
        // The wait is bounded: 100000 sleeps of at least 100 microseconds, so about 10 seconds or
        // more before it gives up.
        for (int wait = 0; wait < 100000 && namesStartingWith (folder.path(), childPrefix).empty(); ++wait)
            ::usleep (100);
        ::usleep (std::uniform_int_distribution<useconds_t> (0, 3000) (random));
        ::kill (child, SIGKILL);
        // Waiting for the child makes sure it is gone before the folder is examined.
        int status = 0;
        ::waitpid (child, &status, 0);

        // Each save removed what the one killed before it had left.
        const auto leftovers = namesStartingWith (folder.path(), ".large.bank.tmp-");
        EXPECT_LE (leftovers.size(), 1u) << round;
        killsThatLeftAFile += leftovers.empty() ? 0 : 1;
        // The target holds the old or the new content in full, never a mixture or a part, wherever
        // the kill fell.
        const std::string content = readFileBytes (path);
        EXPECT_TRUE (content == old || content == replacement) << round;
    }
    EXPECT_GT (killsThatLeftAFile, 0); // otherwise no save was killed in the middle

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "final", 5).isOk());
    EXPECT_EQ (readFileBytes (path), "final");
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "large.bank", "other.bank" }));
}

TEST_F (FileAtomicWriter, RemovesOnlyLeftoversOfItsOwnTarget)
{
    const std::string path = folder.file ("user.bank");
    writeFileBytes (path, "old");
    fs::create_directory (folder.file ("outside"));
    writeFileBytes (folder.file ("outside/kept"), "kept");

    // Left by killed saves of this target: removed.
    writeFileBytes (folder.file (".user.bank.tmp-123-4-abc"), "partial");
    // Both names have the target's prefix and three parts after it, the last in lower-case
    // hexadecimal digits.
    writeFileBytes (folder.file (".user.bank.tmp-9-0-0"), "");
    // Named otherwise, or not regular files: kept, and no link is followed.
    const std::vector<std::string> kept = { ".other.bank.tmp-1-2-3", ".user.bank.tmp-1-2-ABC", ".user.bank.tmp-1-2",
                                            ".user.bank.tmp-1-2-3x", "user.bank.tmp-1-2-3",    ".user.bank.tmp-1-2-4",
                                            ".user.bank.tmp-1-2-5",  ".user.bank.tmp-1-2-6" };
    // The first five are regular files whose names miss the pattern: another target, upper-case
    // digits, a part too few, a trailing 'x', and no leading dot.
    for (size_t i = 0; i < 5; ++i)
        writeFileBytes (folder.file (kept[i]), "not ours");
    // The last three have fitting names but are a folder, a pipe and a link. A plain open of the
    // pipe could wait for its other end, so the save must also get past it without hanging.
    fs::create_directory (folder.file (kept[5]));
    ASSERT_EQ (::mkfifo (folder.file (kept[6]).c_str(), 0644), 0);
    fs::create_symlink (folder.file ("outside/kept"), folder.file (kept[7]));

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "new", 3).isOk());
    std::vector<std::string> expected = kept;
    expected.push_back ("outside");
    expected.push_back ("user.bank");
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (namesIn (folder.path()), expected);
    // The file behind the link must survive as well as the link.
    EXPECT_EQ (readFileBytes (folder.file ("outside/kept")), "kept");
    EXPECT_EQ (readFileBytes (path), "new");
}

TEST_F (FileAtomicWriter, ATemporaryFileBeingWrittenIsNotALeftover)
{
    // Another process is in the middle of a save of the same file: its temporary file is locked.
    const std::string path = folder.file ("shared.bank");
    const std::string busy = folder.file (".shared.bank.tmp-77-0-1f");
    // Two pipes keep the processes in step: the child reports through ready that it holds the
    // lock, then waits on release until the parent lets it go.
    int ready[2];
    int release[2];
    ASSERT_EQ (::pipe (ready), 0);
    ASSERT_EQ (::pipe (release), 0);
    const pid_t writer = ::fork();
    if (writer == 0)
    {
        // The lock belongs to the open descriptor, which the child keeps until it exits. It leaves
        // through _exit, so it neither returns into the test framework nor runs the fixture's
        // destructors.
        const int fd = ::open (busy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool locked = fd >= 0 && ::flock (fd, LOCK_EX) == 0;
        char signal = locked ? 'y' : 'n';
        (void)!::write (ready[1], &signal, 1);
        (void)!::read (release[0], &signal, 1);
        ::_exit (0);
    }
    char answer = 0;
    // This read blocks until the child has answered, so the lock is in place before the parent
    // saves.
    ASSERT_EQ (::read (ready[0], &answer, 1), 1);
    ASSERT_EQ (answer, 'y');

    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "mine", 4).isOk());
    EXPECT_TRUE (fs::exists (busy));

    // Once that process is gone its file is a leftover like any other.
    (void)!::write (release[1], &answer, 1);
    // The second save must come after this wait: the lock goes with the process that held it, and
    // until then its file would still count as busy.
    int status = 0;
    ::waitpid (writer, &status, 0);
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        ::close (fd);
    EXPECT_TRUE (AtomicFileWriter::replaceWithData (fileAt (path), "again", 5).isOk());
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "shared.bank" }));
}

TEST_F (FileAtomicWriter, TwoProcessesSavingOneFileBothSucceed)
{
    // Each save removes leftovers, never the temporary file of a save still under way.
    const std::string path = folder.file ("shared.bank");
    // Failures are counted and not checked with a test macro, because a failure recorded in the
    // child would not reach the parent. The child passes its result on as its exit status.
    const auto saveMany = [&] (char fill)
    {
        const std::string content (256 << 10, fill);
        int failures = 0;
        for (int i = 0; i < 40; ++i)
            failures += AtomicFileWriter::replaceWithData (fileAt (path), content.data(), 256 << 10).isOk() ? 0 : 1;
        return failures;
    };
    const pid_t other = ::fork();
    if (other == 0)
        ::_exit (saveMany ('b') == 0 ? 0 : 1);
    EXPECT_EQ (saveMany ('a'), 0);
    int status = 0;
    ::waitpid (other, &status, 0);
    // A child ended by a signal has no exit status of its own, so the test first asks whether it
    // exited normally.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    // Which letter is found depends on whose save came last; what counts is that all 256 KiB come
    // from one save.
    const std::string content = readFileBytes (path);
    EXPECT_TRUE (content == std::string (256 << 10, 'a') || content == std::string (256 << 10, 'b'));
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "shared.bank" }));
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
    // The message is the system's text where an error code fits, and the writer's own wording for
    // a pipe and for an empty File.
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
    // Replacing by rename would succeed on a pipe too, so the check that it is still one matters
    // as much as the error.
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
            // 100000 bytes are well past the 4096 allowed, so the write starts and then breaks
            // off.
            const std::string large (100000, 'x');
            const auto result = AtomicFileWriter::replaceWithData (fileAt (path), large.data(), 100000);
            // The outcome and its message are joined into one string, the form in which the result
            // comes back to the test.
            return std::string (result.isOk() ? "saved" : "failed") + "|" + result.getMessage().toStdString();
        });
    EXPECT_EQ (answer, std::string ("failed|") + std::strerror (EFBIG));
    EXPECT_EQ (readFileBytes (path), old);
    // The partly written temporary file must be gone too, not just the target unharmed.
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "precious.bank" }));
}

} // namespace FileAtomicWriterTestFile
