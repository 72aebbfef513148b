/*
 * Runs File, FileIterator and the sorting comparator against real files in temporary folders.
 * Files are prepared and results checked mostly through the standard library and system calls, so
 * an error in File cannot confirm itself. Operations that change the disk return a Result, and the
 * tests look at both its state and its message, because a success can carry different messages.
 * Paths enter through fileAt, which keeps their bytes as they are.
 */
#include "FileTestSupport.h"

#include "vantor_core/containers/Array.h"
#include "vantor_core/files/CaseInsensitiveTypeAndNameComparator.h"
#include "vantor_core/files/File.h"
#include "vantor_core/files/FileIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FileSystemTestFile
{

using tessivar::test::readFileBytes;
using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;
using tessivar::test::writeFileBytes;
using Vantor::File;
using Vantor::FileIterator;
using Vantor::String;
namespace fs = std::filesystem;

namespace
{
// Passes a byte count along with the pointer, so a name that is not valid UTF-8 can be used as
// well.
File fileAt (const std::string& path)
{
    String text;
    text.parseRawData (path.data(), 0, static_cast<long long> (path.size()));
    return File (text);
}

// A null message becomes "<null>", so a failed comparison shows it apart from an empty one.
std::string messageOf (const Vantor::Result& result)
{
    return result.getMessage().isNull() ? "<null>" : result.getMessage().toStdString();
}

/** Every test here runs with HOME in a temporary folder. */
class FileSystem : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees what another left in
    // its home.
    TemporaryHome home;
};
} // namespace

TEST_F (FileSystem, DiskQueries)
{
    TemporaryFolder folder;
    writeFileBytes (folder.file ("f.txt"), "x");
    fs::create_directory (folder.file ("d"));
    // The pipe is only queried and never opened, so nothing here can wait for a writer.
    ASSERT_EQ (::mkfifo (folder.file ("p").c_str(), 0644), 0);

    struct Case
    {
        std::string path;
        bool exists, isFile, existsAsDirectory;
    };
    // For "f.txt/below" the system reports that a parent is not a folder, which is a different
    // error from a missing entry, but the answer must still be that it does not exist. The slash
    // in "d/" is dropped when the File is built.
    const std::vector<Case> cases = {
        { folder.file ("f.txt"), true, true, false },
        { folder.file ("d"), true, false, true },
        { folder.file ("d/"), true, false, true },
        { folder.file ("p"), true, true, false }, // anything but a folder counts as a file
        { folder.file ("missing"), false, false, false },
        { folder.file ("f.txt/below"), false, false, false },
        { "/", true, false, true },
    };
    for (const auto& c : cases)
    {
        const File f = fileAt (c.path);
        EXPECT_EQ (f.exists(), c.exists) << c.path;
        EXPECT_EQ (f.isFile(), c.isFile) << c.path;
        EXPECT_EQ (f.existsAsFile(), c.isFile) << c.path;
        EXPECT_EQ (f.existsAsDirectory(), c.existsAsDirectory) << c.path;
        EXPECT_EQ (f.isDirectory(), c.existsAsDirectory) << c.path;
    }
}

TEST_F (FileSystem, CreateDirectoryBuildsMissingParents)
{
    TemporaryFolder folder;
    // Neither "a" nor "a/b" exists yet, so a single call has to make three levels.
    const File deep = fileAt (folder.file ("a/b/c"));
    const auto created = deep.createDirectory();
    EXPECT_TRUE (created.isOk());
    EXPECT_EQ (messageOf (created), "OK");
    EXPECT_TRUE (fs::is_directory (folder.file ("a/b/c")));

    // A folder that is already there counts as success. Only the message tells a caller whether
    // this call made it.
    const auto again = deep.createDirectory();
    EXPECT_TRUE (again.isOk());
    EXPECT_EQ (messageOf (again), "Directory already exists");
    EXPECT_EQ (messageOf (File (String ("/")).createDirectory()), "Directory already exists");

    // A file in the way: the system's reason.
    writeFileBytes (folder.file ("plain"), "data");
    const auto blocked = fileAt (folder.file ("plain")).createDirectory();
    EXPECT_FALSE (blocked.isOk());
    EXPECT_EQ (messageOf (blocked), std::strerror (EEXIST));
    // The parent to be built lies below a plain file, so the call fails, and the file must keep
    // its content.
    const auto under = fileAt (folder.file ("plain/x/y")).createDirectory();
    EXPECT_FALSE (under.isOk());
    EXPECT_EQ (readFileBytes (folder.file ("plain")), "data");

    // The static form trims blanks only.
    EXPECT_TRUE (File::createDirectory (String ((" " + folder.file ("blank") + "  ").c_str())).isOk());
    EXPECT_TRUE (fs::is_directory (folder.file ("blank")));
    // The static form treats an existing folder as a failure, while the member form above treats
    // it as success, so the two cannot be swapped freely.
    EXPECT_FALSE (File::createDirectory (String (folder.file ("blank").c_str())).isOk());

    EXPECT_EQ (messageOf (File().createDirectory()), "Cannot create parent directory");
}

TEST_F (FileSystem, CreateMakesAnEmptyFileOnce)
{
    TemporaryFolder folder;
    // The parents "x" and "x/y" are missing as well, and create() has to make them first.
    const File file = fileAt (folder.file ("x/y/new.bank"));
    const auto created = file.create();
    EXPECT_TRUE (created.isOk());
    EXPECT_EQ (messageOf (created), "OK");
    ASSERT_TRUE (fs::is_regular_file (folder.file ("x/y/new.bank")));
    EXPECT_EQ (fs::file_size (folder.file ("x/y/new.bank")), 0u);

    // Puts four bytes into the file, so that a second create() that emptied it would be noticed.
    writeFileBytes (folder.file ("x/y/new.bank"), "keep");
    const auto again = file.create();
    EXPECT_TRUE (again.isOk());
    EXPECT_EQ (messageOf (again), "File already exists");
    EXPECT_EQ (readFileBytes (folder.file ("x/y/new.bank")), "keep");

    // Created with mode 0644 less the creation mask.
    const mode_t mask = ::umask (022);
    ::umask (mask);
    // umask() returns the current mask only while setting a new one, which is why it is called
    // twice above: once to read it and once to put it back.
    struct stat info;
    ASSERT_EQ (::stat (folder.file ("x/y/new.bank").c_str(), &info), 0);
    // The & 0777 leaves out the file type bits. With a mask of 022 the expected mode is 0644, with
    // 077 it is 0600.
    EXPECT_EQ (info.st_mode & 0777, 0644u & ~mask);

    EXPECT_FALSE (fileAt (folder.file ("x/y/new.bank/below")).create().isOk());
    // Anything that already exists at the path counts as success with this message, even a folder
    // such as the root.
    EXPECT_EQ (messageOf (File (String ("/")).create()), "File already exists");
}

TEST_F (FileSystem, RemoveGivesTheSystemsReason)
{
    TemporaryFolder folder;
    writeFileBytes (folder.file ("f"), "x");
    fs::create_directories (folder.file ("full/inner"));
    fs::create_directory (folder.file ("empty"));

    // Removing something that is not there succeeds, and so does removing a null or empty File. An
    // "OK" therefore does not prove that anything was deleted.
    EXPECT_EQ (messageOf (fileAt (folder.file ("missing")).remove()), "OK");
    EXPECT_EQ (messageOf (File().remove()), "OK");
    EXPECT_EQ (messageOf (File (String ("")).remove()), "OK");

    EXPECT_TRUE (fileAt (folder.file ("f")).remove().isOk());
    EXPECT_FALSE (fs::exists (folder.file ("f")));
    EXPECT_TRUE (fileAt (folder.file ("empty")).remove().isOk());
    EXPECT_FALSE (fs::exists (folder.file ("empty")));

    // remove() does not descend into folders: one with content is refused and left whole. A caller
    // who wants a tree gone must empty it first.
    const auto refused = fileAt (folder.file ("full")).remove();
    EXPECT_FALSE (refused.isOk());
    EXPECT_EQ (messageOf (refused), std::strerror (ENOTEMPTY));
    EXPECT_TRUE (fs::exists (folder.file ("full/inner")));
}

TEST_F (FileSystem, IteratorListsEverythingOnce)
{
    TemporaryFolder folder;
    writeFileBytes (folder.file ("b.bank"), "");
    writeFileBytes (folder.file (".hidden"), "");
    writeFileBytes (folder.file ("\xff\xfe.bank"), ""); // not UTF-8: the bytes survive
    fs::create_directory (folder.file ("Sub"));

    // The entries "." and ".." are part of the listing, so code that walks down into subfolders
    // has to skip them or it will never end.
    const std::set<std::string> expected = { folder.file ("."),
                                             folder.file (".."),
                                             folder.file ("b.bank"),
                                             folder.file (".hidden"),
                                             folder.file ("\xff\xfe.bank"),
                                             folder.file ("Sub") };

    // A start that names a file lists the folder which holds that file, so all three starts must
    // give the same entries.
    for (const std::string& start : { folder.path(), folder.path() + "/", folder.file ("b.bank") })
    {
        // A multiset keeps repeated entries. Turning it into a set below checks which names came
        // up, and comparing the sizes then shows that none came up twice.
        std::multiset<std::string> listed;
        FileIterator entries = fileAt (start).iterator();
        EXPECT_EQ (entries.getDirectory().getFullPath().toStdString(), folder.path());
        while (entries.hasNext())
            listed.insert (entries.next().getFullPath().toStdString());
        EXPECT_EQ (std::set<std::string> (listed.begin(), listed.end()), expected) << start;
        EXPECT_EQ (listed.size(), expected.size());
        // Reading past the end gives a null File and leaves the iterator at its end.
        EXPECT_TRUE (entries.next().isNull());
        EXPECT_FALSE (entries.hasNext());
    }

    // With no folder to open, the iterator starts out finished; it reports no error of its own.
    for (const File& nothing : { File(), File (String ("")), fileAt (folder.file ("missing/deeper")) })
    {
        FileIterator entries (nothing);
        EXPECT_FALSE (entries.hasNext());
        EXPECT_TRUE (entries.next().isNull());
    }
}

TEST_F (FileSystem, ComparatorSortsFoldersFirstThenNamesIgnoringCase)
{
    TemporaryFolder folder;
    // The entries have to exist on disk before the sort, because the comparator must find out
    // which of them are folders.
    fs::create_directory (folder.file ("A"));
    fs::create_directory (folder.file ("z"));
    writeFileBytes (folder.file ("b.bank"), "");
    writeFileBytes (folder.file ("a.bank"), "");
    writeFileBytes (folder.file ("C.bank"), "");

    Vantor::Array<File> entries;
    for (const char* name : { "b.bank", "z", "C.bank", "A", "a.bank" })
        entries.add (fileAt (folder.file (name)));

    const auto& comparator = File::CaseInsensitiveTypeAndNameComparator::getInstance();
    // Both bounds are inclusive: with five entries the range is 0 to 4.
    entries.sort (comparator, 0, entries.getSize() - 1, true);

    std::vector<std::string> names;
    for (const File& f : entries)
        names.push_back (f.getFileName (true).toStdString());
    // The order shows both rules at work. By name alone "z" would come last, and if letter case
    // counted, "C.bank" would come before "a.bank".
    EXPECT_EQ (names, (std::vector<std::string>{ "A", "z", "a.bank", "b.bank", "C.bank" }));

    const File fileA = fileAt (folder.file ("a.bank"));
    const File folderA = fileAt (folder.file ("A"));
    // The type decides before the name: "A" is a folder and comes first, and swapping the
    // arguments turns the sign round.
    EXPECT_GT (comparator.compare (fileA, folderA), 0);
    EXPECT_LT (comparator.compare (folderA, fileA), 0);
    EXPECT_FALSE (comparator.equals (fileA, folderA));
    // Neither path exists, so both count as the same type, and the differing parent folders play
    // no part: only the last component is compared.
    EXPECT_TRUE (comparator.equals (fileAt ("/nowhere/X.BANK"), fileAt ("/elsewhere/x.bank")));
    EXPECT_EQ (comparator.compare (fileAt ("/nowhere/b"), fileAt ("/nowhere/A")), 1);
    // The same object is returned each time, so the reference can be kept and reused.
    EXPECT_EQ (&comparator, &File::CaseInsensitiveTypeAndNameComparator::getInstance());
}

} // namespace FileSystemTestFile
