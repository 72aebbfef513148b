/*
 * Checks how one line of session text is written to an encrypted file, read back, and kept intact
 * through failed and killed writes. Each test gets its own temporary HOME and works on a hidden
 * file in the service folder. A Python script that calls openssl serves as a second
 * implementation: it decrypts what the tested code wrote and encrypts a file for it to read, so an
 * error made alike in writing and reading still shows. The remaining tests look at file modes, at
 * files that hold no session, and at a child process killed while it saves.
 */
#include "usage_reporting/SessionFile.h"
#include "utils/ByteFileUtils.h"
#include "utils/SwapfieldServiceFolder.h"
#include "vantor_core/crypto/AES128Encryptor.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace SessionFileTestFile
{
using tessivar::test::TemporaryHome;

// Gives the permission bits together with setuid, setgid and sticky, so a stray special bit also
// fails a comparison with 0600. A path that stat cannot read gives 0.
mode_t modeOf (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Makes one shell word of the text. A single quote inside it closes the word, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''").toStdString() + "'";
}

/** session_file.py: the key of `written` and its content decrypted by openssl; `text` encrypted by openssl under the
    key of `made`, written there. */
juce::var checkWithOpenssl (const juce::File& written, const juce::File& made, const juce::String& text)
{
    const auto result = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " -B "
                                                    + quoted (TESSIVAR_TEST_DATA_DIR "/session_file.py") + " check "
                                                    + quoted (written.getFullPathName()) + " "
                                                    + quoted (made.getFullPathName()) + " " + quoted (text));
    // EXPECT rather than ASSERT, because a fatal check can only stand in a function that returns
    // void. After a failed script the caller therefore goes on with whatever the output parses to.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return juce::JSON::parse (juce::String (result.output));
}

// Group size 0 puts no blanks between the bytes, which lets the text be compared with the script's
// hex string.
std::string hexOf (const Vantor::HeapBlock<unsigned char>& block)
{
    return juce::String::toHexString (block.getData(), static_cast<int> (block.getSize()), 0).toStdString();
}

/** Kills the child process at the latest when it goes out of scope, so that a failed check leaves none behind. */
struct ChildKiller
{
    pid_t pid;

    /** Kills and reaps the child; its wait status. */
    int kill()
    {
        // Stays 0 when there was no child to kill, and WIFSIGNALED is false for 0, so the caller's
        // check fails then.
        int status = 0;
        if (pid > 0 && ::kill (pid, SIGKILL) == 0)
            ::waitpid (pid, &status, 0);
        // Makes a second call do nothing. Without it the destructor would signal a pid that has
        // already been reaped and may belong to another process by then.
        pid = -1;
        return status;
    }

    ~ChildKiller() { kill(); }
};

// Members are initialised in the order they stand, so home has to come first: the temporary HOME
// is in place before the folder's location is worked out.
struct SessionFileTest : ::testing::Test
{
    TemporaryHome home;
    juce::File folder = SwapfieldServiceFolder::location();
    juce::File sf = folder.getChildFile (".sf");
};

TEST_F (SessionFileTest, KeyAndCipherMatchHashlibAndOpenssl)
{
    // Seven bytes, which padding fills up to a single 16-byte AES block; hence the file size of 16
    // below.
    const juce::String line ("T|E|V|U");
    ASSERT_TRUE (SessionFile::writeLine (sf, line).wasOk());
    EXPECT_EQ (modeOf (sf), 0600u);
    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_EQ (sf.getSize(), 16);

    const juce::File made = folder.getChildFile ("made by openssl");
    // Longer than one block and not pure ASCII, so chaining of blocks and the text encoding are
    // both covered. The blank in the file name above also passes through quoted.
    const juce::String longLine = juce::String ("t\xc3\xa9st|a@b.example|2.0.0|") + juce::String::repeatedString ("u", 40);
    const juce::var answer = checkWithOpenssl (sf, made, longLine);

    Vantor::HeapBlock<unsigned char> key;
    SessionFile::makeKey (sf, key);
    ASSERT_EQ (key.getSize(), 16);
    EXPECT_EQ (hexOf (key), answer["key"].toString().toStdString());
    EXPECT_EQ (answer["plainHex"].toString().toStdString(), "547c457c567c55"); // exactly T|E|V|U, nothing more

    // The opposite direction: openssl encrypted this file under the key of its own path, which
    // differs from the key of sf.
    EXPECT_EQ (SessionFile::readLine (made), std::optional<juce::String> (longLine));
    EXPECT_EQ (SessionFile::readLine (sf), std::optional<juce::String> (line));
}

TEST_F (SessionFileTest, RewritingNarrowsTheModes)
{
    // Folder and file exist beforehand with wider modes, so the write has to narrow them and
    // cannot rely on the modes given at creation.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_TRUE (sf.replaceWithText ("older, wider file"));
    ASSERT_EQ (::chmod (sf.getFullPathName().toRawUTF8(), 0644), 0);

    ASSERT_TRUE (SessionFile::writeLine (sf, "a|b|c|d").wasOk());
    EXPECT_EQ (modeOf (sf), 0600u);
    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_EQ (SessionFile::readLine (sf), std::optional<juce::String> ("a|b|c|d"));
}

TEST_F (SessionFileTest, AFailedWriteKeepsTheOldFile)
{
    // createDirectory makes the missing parents too, so the service folder exists and only the
    // last step of the write can fail.
    ASSERT_TRUE (sf.createDirectory().wasOk()); // a folder where the file belongs
    const juce::Result written = SessionFile::writeLine (sf, "a|b|c|d");
    EXPECT_TRUE (written.failed());
    EXPECT_TRUE (written.getErrorMessage().startsWith ("Error writing file: " + sf.getFullPathName()));
    EXPECT_TRUE (sf.isDirectory());

    // Something that is not a folder where the service folder belongs: refused, nothing created.
    ASSERT_TRUE (sf.deleteRecursively());
    // The path of the service folder must be free before a plain file can take its place.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("x"));
    EXPECT_TRUE (SessionFile::writeLine (sf, "a|b|c|d").failed());
    EXPECT_TRUE (folder.existsAsFile());
}

TEST_F (SessionFileTest, WhatCannotBeASessionReadsAsNone)
{
    // No write has run yet in this test, and the fixture only computes paths, so the folder must
    // be made here.
    ASSERT_TRUE (SwapfieldServiceFolder::ensureExists().wasOk());
    // The fixed seed gives the same bytes in every run.
    std::mt19937 random (7);
    const auto randomBytes = [&random] (int count)
    {
        juce::MemoryBlock bytes (static_cast<size_t> (count));
        for (int i = 0; i < count; ++i)
            bytes[i] = static_cast<char> (random());
        return bytes;
    };
    // A valid cipher text of this path's key whose plain text is not UTF-8.
    Vantor::HeapBlock<unsigned char> key;
    // The key can be made although sf does not exist yet: it depends on the path, not on the
    // content.
    SessionFile::makeKey (sf, key);
    Vantor::HeapBlock<unsigned char> plain (3);
    // 0xff occurs nowhere in UTF-8, and 0xc3 opens a two-byte character whose second byte is
    // absent. Decryption itself succeeds, so only a check of the text can reject the file.
    plain.getData()[0] = 'a';
    plain.getData()[1] = 0xff;
    plain.getData()[2] = 0xc3;
    Vantor::HeapBlock<unsigned char> notText;
    Vantor::AES128Encryptor::encryptEBC (plain, notText, key);
    // A session written at another path (another key).
    const juce::File elsewhere = folder.getChildFile (".sf-elsewhere");
    ASSERT_TRUE (SessionFile::writeLine (elsewhere, "T|E|V|U").wasOk());

    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    // 15 and 17 bytes are no whole number of blocks, but 70000 is (4375 times 16), so that case
    // needs a different reason to be refused. An ASSERT that fails inside one of these lambdas
    // leaves the lambda only, and the loop goes on.
    const std::vector<Case> cases = {
        { "missing", [] {} },
        { "empty", [&] { ASSERT_TRUE (sf.create().wasOk()); } },
        { "15 bytes", [&] { ASSERT_TRUE (sf.replaceWithData (randomBytes (15).getData(), 15)); } },
        { "17 bytes", [&] { ASSERT_TRUE (sf.replaceWithData (randomBytes (17).getData(), 17)); } },
        { "70000 bytes", [&] { ASSERT_TRUE (sf.replaceWithData (randomBytes (70000).getData(), 70000)); } },
        { "16 zero bytes", [&] { ASSERT_TRUE (sf.replaceWithData (juce::MemoryBlock (16, true).getData(), 16)); } },
        { "not UTF-8", [&] { ASSERT_TRUE (sf.replaceWithData (notText.getData(), (size_t) notText.getSize())); } },
        { "another path's key", [&] { ASSERT_TRUE (elsewhere.copyFileTo (sf)); } },
        { "a folder", [&] { ASSERT_TRUE (sf.createDirectory().wasOk()); } },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (sf.getFullPathName().toRawUTF8(), 0600), 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.make();
        EXPECT_EQ (SessionFile::readLine (sf), std::nullopt); // a FIFO without a writer must not block here
        // Clears the path for the next case; mkfifo, for one, fails on a name that is taken.
        // unlink removes a FIFO without opening it.
        ASSERT_TRUE (sf.isDirectory() ? sf.deleteRecursively() : (!sf.exists() || ::unlink (sf.getFullPathName().toRawUTF8()) == 0));
    }
    // Read at its own path the copied file is still a session, so the path alone made the copy
    // unreadable.
    EXPECT_EQ (SessionFile::readLine (elsewhere), std::optional<juce::String> ("T|E|V|U"));
}

TEST_F (SessionFileTest, AKilledWriteNeverLeavesAHalfWrittenFile)
{
    // The two lines differ in content and greatly in length, so a cut or mixed file equals
    // neither.
    const juce::String lines[] = { "first-token|first@example.com|2.0.0|first",
                                   juce::String::repeatedString ("second-token.", 40) + "|second@example.com|2.0.0|s" };
    ASSERT_TRUE (SessionFile::writeLine (sf, lines[0]).wasOk());

    // Seeded differently in each run, so that over time the kills hit different moments of a
    // write.
    std::mt19937 random (std::random_device{}());
    std::uniform_int_distribution<int> delayUs (1000, 20000);
    for (int round = 0; round < 20; ++round)
    {
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            // The child never leaves this loop, so it cannot return into the test runner or run
            // the fixture's destructors on the shared folder.
            for (int i = 0;; ++i)
                (void) SessionFile::writeLine (sf, lines[i % 2]);
        }
        ChildKiller killer{ child };
        std::this_thread::sleep_for (std::chrono::microseconds (delayUs (random))); // when the kill lands
        // True only if the signal ended the child, which proves it was still writing.
        ASSERT_TRUE (WIFSIGNALED (killer.kill()));

        const auto read = SessionFile::readLine (sf);
        // A whole file was saved before the first round, so at every moment one of the two lines
        // must be readable.
        ASSERT_TRUE (read.has_value()) << "round " << round;
        EXPECT_TRUE (*read == lines[0] || *read == lines[1]) << "round " << round;
        EXPECT_EQ (modeOf (sf), 0600u);
    }

    const juce::var answer = checkWithOpenssl (sf, folder.getChildFile ("unused"), "x");
    const juce::String plain = answer["plain"].toString();
    EXPECT_TRUE (plain == lines[0] || plain == lines[1]) << plain;

    // The next save removes what the killed ones left behind.
    ASSERT_TRUE (folder.getChildFile ("unused").deleteFile());
    // The helper's file had to go first, or the counts below would include it.
    ASSERT_TRUE (SessionFile::writeLine (sf, lines[0]).wasOk());
    // No visible entry may remain. The next count includes hidden names, and its single entry is
    // the session file itself.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

} // namespace SessionFileTestFile
