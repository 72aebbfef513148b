/*
 * Runs the installer against real temporary folders and judges it by what ends up on disk: names,
 * bytes, modification times and kinds of entry. The helpers list, read and write files with plain
 * system and stream calls, so the checks do not lean on the installer's own file code. The tests
 * go from a fresh folder to a second run over existing files, a folder that cannot be made, single
 * entries of various kinds, and a write that fails midway. The last test swaps in its own writer
 * function, whose call counter is a global that has to be set before each run.
 */
#include "FactoryBanks/PluginInitializer.h"

#include "FactoryBanks/FactoryBanks.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PluginInitializerTestFile
{

using tessivar::test::TemporaryFolder;

// Sorted because readdir promises no order. Names starting with a dot are kept, so a hidden
// leftover would show up in a comparison. A folder that cannot be opened gives an empty list, just
// like an empty one.
std::vector<std::string> entriesOf (const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = ::opendir (folder.c_str()))
    {
        while (const dirent* entry = ::readdir (listing))
            if (std::string (entry->d_name) != "." && std::string (entry->d_name) != "..")
                names.push_back (entry->d_name);
        ::closedir (listing);
    }
    std::sort (names.begin(), names.end());
    return names;
}

// Binary mode keeps the bytes as stored. A path that cannot be opened gives an empty string.
std::string contentOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

void writeText (const std::string& path, const std::string& text)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller goes on. Existing content is truncated.
    std::ofstream (path, std::ios::binary) << text;
}

// Takes the length from the table rather than from a terminator. The index must lie in 0 to
// numBanks - 1.
std::string bankText (int index)
{
    const FactoryBanks::Bank& bank = FactoryBanks::banks[index];
    return std::string (bank.data, static_cast<size_t> (bank.size));
}

// The number prefixes make the sorted order equal the order of the bank table. One list therefore
// serves both as the expected result of entriesOf and as the name of bank i.
const std::vector<std::string> factoryFileNames = { "01 Brannoch Guitar Tones.bank", "02 Brannoch Bass Tones.bank",
                                                    "03 Album Guitar Tones.bank",    "04 Album Bass Tones.bank",
                                                    "05 Additional Bass Tones.bank", "06 Zarn Tones.bank" };

TEST (PluginInitializer, WritesTheSixBanksIntoAFreshFolderThatPythonReads)
{
    TemporaryFolder home;
    const std::string folder = home.file ("Zarn/Velmora/Brannoch/Banks");
    PluginInitializer installer{ Vantor::File (folder) };
    // The test creates none of the four nested folders, so initialize has to make the whole chain.
    ASSERT_TRUE (installer.initialize());

    // Exactly the six files under their names, each the compiled-in text (no temporary file left).
    ASSERT_EQ (entriesOf (folder), factoryFileNames);
    for (int i = 0; i < FactoryBanks::numBanks; ++i)
        EXPECT_EQ (contentOf (folder + "/" + factoryFileNames[static_cast<size_t> (i)]), bankText (i)) << i;

    // Another reader: Python's json module, reading the files as ASCII.
    const std::string script = "import json, os, sys\n"
                               "folder = sys.argv[1]\n"
                               "for name in sorted(os.listdir(folder)):\n"
                               "    text = open(os.path.join(folder, name), encoding='ascii').read()\n"
                               "    bank = json.loads(text)\n"
                               "    programs = bank['Programs']\n"
                               "    sizes = {len(p['Parameters']) for p in programs}\n"
                               "    print('%s|%s|%d|%s|%d' % (name, bank['Name'], len(programs), sorted(sizes),\n"
                               "          text.count('\\n')))\n";
    // The script goes beside the bank folders, not into them, or it would be listed as a seventh
    // bank.
    writeText (home.file ("read_banks.py"), script);
    const auto result = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" +
                                                    home.file ("read_banks.py") + "' '" + folder + "'");
    ASSERT_EQ (result.exitCode, 0);
    // The fields are file name, bank name, number of programs, the distinct parameter counts and
    // the number of line breaks. A lone [191] means that every program of the bank has 191
    // parameters, and 0 means the text is a single line. A non-ASCII byte or invalid JSON would
    // raise an exception and fail the exit code check first.
    EXPECT_EQ (result.output, "01 Brannoch Guitar Tones.bank|01 Brannoch Guitar Tones|36|[191]|0\n"
                              "02 Brannoch Bass Tones.bank|02 Brannoch Bass Tones|10|[191]|0\n"
                              "03 Album Guitar Tones.bank|03 Album Guitar Tones|50|[191]|0\n"
                              "04 Album Bass Tones.bank|04 Album Bass Tones|20|[191]|0\n"
                              "05 Additional Bass Tones.bank|05 Additional Bass Tones|30|[191]|0\n"
                              "06 Zarn Tones.bank|06 Zarn Tones|10|[191]|0\n");
}

TEST (PluginInitializer, LeavesAChangedFileAloneAndWritesADeletedOneAgain)
{
    TemporaryFolder folder;
    PluginInitializer installer{ Vantor::File (folder.path()) };
    ASSERT_TRUE (installer.initialize());

    const std::string changed = folder.file (factoryFileNames[0]);
    const std::string deleted = folder.file (factoryFileNames[3]);
    writeText (changed, "my own edit");
    // A time far in the past exposes a rewrite even if it stored the same text. It has to be set
    // after writeText, which updates the time itself.
    const timeval past[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ASSERT_EQ (::utimes (changed.c_str(), past), 0);
    ASSERT_EQ (::unlink (deleted.c_str()), 0);

    EXPECT_TRUE (installer.initialize());
    EXPECT_EQ (contentOf (changed), "my own edit");
    struct stat info;
    ASSERT_EQ (::stat (changed.c_str(), &info), 0);
    EXPECT_EQ (info.st_mtime, 1000000000);
    // Index 3 is the file unlinked above, so its text must be that of bank 3 again.
    EXPECT_EQ (contentOf (deleted), bankText (3));
    EXPECT_EQ (entriesOf (folder.path()), factoryFileNames);
}

TEST (PluginInitializer, FailsWhenTheFolderCannotBeMade)
{
    TemporaryFolder home;
    writeText (home.file ("Banks"), "a file, not a folder");
    EXPECT_FALSE (PluginInitializer (Vantor::File (home.file ("Banks"))).initialize());
    EXPECT_EQ (contentOf (home.file ("Banks")), "a file, not a folder");
    // A regular file where a folder above it should be.
    EXPECT_FALSE (PluginInitializer (Vantor::File (home.file ("Banks/Inner"))).initialize());
    // A default-constructed File names no folder and must be refused as well.
    EXPECT_FALSE (PluginInitializer (Vantor::File()).initialize());
    // None of the three attempts may leave anything beside the original file.
    EXPECT_EQ (entriesOf (home.path()), std::vector<std::string>{ "Banks" });
}

TEST (PluginInitializer, WriteBankFileTakesAnyRegularFileAndRefusesOtherEntries)
{
    TemporaryFolder folder;
    PluginInitializer installer{ Vantor::File (folder.path()) };
    const Vantor::String text ("{ \"Name\" : \"x\" }");

    // Existing is enough: an empty file counts as present, so the call succeeds without filling
    // it.
    writeText (folder.file ("empty.bank"), "");
    EXPECT_TRUE (installer.writeBankFile (Vantor::File (folder.file ("empty.bank")), text));
    EXPECT_EQ (contentOf (folder.file ("empty.bank")), "");

    // The relative target is resolved from the link's own folder, so it points to empty.bank. A
    // write through the link would show up there.
    ASSERT_EQ (::symlink ("empty.bank", folder.file ("link.bank").c_str()), 0);
    EXPECT_TRUE (installer.writeBankFile (Vantor::File (folder.file ("link.bank")), text));
    EXPECT_EQ (contentOf (folder.file ("empty.bank")), "");

    ASSERT_EQ (::mkdir (folder.file ("folder.bank").c_str(), 0755), 0);
    EXPECT_FALSE (installer.writeBankFile (Vantor::File (folder.file ("folder.bank")), text));
    EXPECT_TRUE (entriesOf (folder.file ("folder.bank")).empty());

    // A FIFO is neither opened (which would wait for a writer) nor replaced.
    ASSERT_EQ (::mkfifo (folder.file ("fifo.bank").c_str(), 0600), 0);
    EXPECT_FALSE (installer.writeBankFile (Vantor::File (folder.file ("fifo.bank")), text));
    struct stat info;
    // lstat reports on the entry itself without opening it, so the check cannot block on the FIFO.
    ASSERT_EQ (::lstat (folder.file ("fifo.bank").c_str(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));

    // The only name here that does not exist yet, and so the only call that writes the text.
    EXPECT_TRUE (installer.writeBankFile (Vantor::File (folder.file ("new.bank")), text));
    EXPECT_EQ (contentOf (folder.file ("new.bank")), "{ \"Name\" : \"x\" }");
    EXPECT_FALSE (installer.writeBankFile (Vantor::File(), text));
}

// A writer that fails at its third call, as a full disk would, writing nothing.
int writerCalls = 0;

Vantor::Result failingThirdWrite (const Vantor::File& target, const void* data, int64_t numBytes)
{
    // The failing call is counted too. Only a count of exactly 3 fails, so a run that starts above
    // it always succeeds.
    if (++writerCalls == 3)
        return Vantor::Result::failure ("No space left on device");
    std::ofstream (target.getFullPath().toStdString(), std::ios::binary)
        .write (static_cast<const char*> (data), static_cast<std::streamsize> (numBytes));
    return Vantor::Result::success();
}

TEST (PluginInitializer, StopsAtTheFirstFailedWriteAndReportsIt)
{
    TemporaryFolder folder;
    writerCalls = 0;
    PluginInitializer installer (Vantor::File (folder.path()), &failingThirdWrite);
    EXPECT_FALSE (installer.initialize());
    // Two files were written and the third call failed. A count of 3 shows that banks four to six
    // were not tried.
    EXPECT_EQ (writerCalls, 3);
    EXPECT_EQ (entriesOf (folder.path()), (std::vector<std::string>{ factoryFileNames[0], factoryFileNames[1] }));

    // The next start writes only what is missing.
    writerCalls = 10;
    EXPECT_TRUE (installer.initialize());
    // Starting at 10 keeps the counter clear of the failing value. Four missing banks bring it to
    // 14, whereas writing all six would give 16.
    EXPECT_EQ (writerCalls, 14);
    EXPECT_EQ (entriesOf (folder.path()), factoryFileNames);
}

} // namespace PluginInitializerTestFile
