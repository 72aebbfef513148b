/*
 * Checks a file input stream against real files: text and raw reads, line splitting, position
 * handling, the UTF-8 check and paths that cannot be opened. The tests open their paths through
 * fileAt and compare text as plain bytes through bytesOf. Much depends on the read position, which
 * reads advance and the validity check must leave alone.
 */
#include "FileTestSupport.h"

#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/files/File.h"
#include "vantor_core/streams/FileInputStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace StreamFileInputTestFile
{

using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;
using tessivar::test::writeFileBytes;
using Vantor::File;
using Vantor::FileInputStream;
using Vantor::String;

namespace
{
File fileAt (const std::string& path)
{
    String text;
    // The bytes go over with an explicit length, so a path such as \xff\xfe.bank, which is not
    // UTF-8, arrives unchanged.
    text.parseRawData (path.data(), 0, static_cast<long long> (path.size()));
    return File (text);
}

std::string bytesOf (const String& text)
{
    // A null text shows up as a marker word, so an expected empty string also proves that the text
    // is not null.
    return text.isNull() ? "<null>"
                         : std::string (text.getCharPointer(), static_cast<size_t> (text.getSizeInBytes (false)));
}

class StreamFileInput : public ::testing::Test
{
protected:
    TemporaryHome home;
    TemporaryFolder folder;
};
} // namespace

TEST_F (StreamFileInput, WholeFileAsText)
{
    writeFileBytes (folder.file ("text.json"), "{ \"a\": \"caf\xc3\xa9\" }\r\n");
    FileInputStream stream (fileAt (folder.file ("text.json")));
    EXPECT_TRUE (stream.isOpen());
    // The two bytes of the accented letter and the CRLF count separately, which gives 18; the text
    // read keeps the CRLF as it is.
    EXPECT_EQ (stream.getTotalLength(), 18);
    EXPECT_EQ (bytesOf (stream.readEntireStreamAsString()), "{ \"a\": \"caf\xc3\xa9\" }\r\n");
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_EQ (bytesOf (stream.readEntireStreamAsString()), "");

    writeFileBytes (folder.file ("nul.bin"), std::string ("ab\0cd", 5));
    FileInputStream withNul (fileAt (folder.file ("nul.bin")));
    // Text ends at the first NUL, so 2 of the 5 bytes come back.
    EXPECT_EQ (bytesOf (withNul.readEntireStreamAsString()), "ab");

    // A name that is not UTF-8 is opened by its bytes.
    writeFileBytes (folder.file ("\xff\xfe.bank"), "odd");
    FileInputStream oddName (fileAt (folder.file ("\xff\xfe.bank")));
    EXPECT_EQ (bytesOf (oddName.readEntireStreamAsString()), "odd");

    FileInputStream closedEarly (fileAt (folder.file ("text.json")));
    closedEarly.close();
    EXPECT_FALSE (closedEarly.isOpen());
    char c = 0;
    EXPECT_EQ (closedEarly.read (&c, 1), 0);
}

TEST_F (StreamFileInput, WhatCannotBeReadGivesTheEmptyText)
{
    struct Case
    {
        std::string path;
        std::string reason;
    };
    // Nobody writes to this FIFO, so a blocking open for reading would hang the test.
    ASSERT_EQ (::mkfifo (folder.file ("bank.fifo").c_str(), 0644), 0);
    const std::vector<Case> cases = {
        { folder.file ("missing.bank"), std::strerror (ENOENT) },
        { folder.path(), std::strerror (EISDIR) },
        { folder.file ("bank.fifo"), "Not a regular file" }, // opened without blocking, then refused
        { "/dev/null", "Not a regular file" },
    };
    for (const auto& c : cases)
    {
        FileInputStream stream (fileAt (c.path));
        EXPECT_FALSE (stream.isOpen()) << c.path;
        EXPECT_EQ (stream.getStatus().getMessage().toStdString(), c.reason) << c.path;
        EXPECT_EQ (bytesOf (stream.readEntireStreamAsString()), "") << c.path;
        char buffer[8];
        EXPECT_EQ (stream.read (buffer, 8), 0);
        Vantor::HeapBlock<unsigned char> block;
        stream.readEntireStreamIntoBuffer (block, 4);
        EXPECT_EQ (block.getSize(), 0);
    }
    // The extra parentheses make File() an argument; without them the line would declare a
    // function.
    FileInputStream null ((File()));
    EXPECT_FALSE (null.isOpen());
    EXPECT_EQ (bytesOf (null.readEntireStreamAsString()), "");
}

TEST_F (StreamFileInput, PositionsAreClamped)
{
    writeFileBytes (folder.file ("ten.bin"), "0123456789");
    FileInputStream stream (fileAt (folder.file ("ten.bin")));

    // Positions past either end are accepted and clamped: in this file of 10 bytes, 25 becomes 10
    // and -4 becomes 0.
    EXPECT_TRUE (stream.setPosition (25));
    EXPECT_EQ (stream.getPosition(), 10);
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_TRUE (stream.setPosition (-4));
    EXPECT_EQ (stream.getPosition(), 0);

    EXPECT_TRUE (stream.setPosition (6));
    char buffer[16] = {};
    // From 6 only 4 bytes are left, so the count returned is smaller than the 16 asked for.
    EXPECT_EQ (stream.read (buffer, 16), 4);
    EXPECT_EQ (std::string (buffer, 4), "6789");
    EXPECT_TRUE (stream.setPosition (2));
    EXPECT_EQ (bytesOf (stream.readAsString (3)), "234");
    EXPECT_EQ (bytesOf (stream.readAsString (-1)), "");
    EXPECT_EQ (bytesOf (stream.readAsString (0)), "");

    Vantor::HeapBlock<unsigned char> block;
    EXPECT_TRUE (stream.setPosition (1));
    // The call with 0 is refused and consumes nothing: the next one still starts at 1 and gets 10
    // - 1 = 9 bytes.
    EXPECT_FALSE (stream.readEntireStreamIntoBuffer (block, 0));
    EXPECT_TRUE (stream.readEntireStreamIntoBuffer (block, 4));
    ASSERT_EQ (block.getSize(), 9);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (block.getData()), 9), "123456789");
}

TEST_F (StreamFileInput, Lines)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string longLine (200, 'l');
    // CRLF, lone CR, LF and NUL each end a line. A terminator at the very end adds no empty line,
    // so "a\n\nb\n" gives three lines, and a last line without one is still returned.
    const std::vector<Case> cases = {
        { "a\r\nb", { "a", "b" } },
        { "a\rb", { "a", "b" } },
        { "a\n\nb\n", { "a", "", "b" } },
        { "a\r", { "a" } },
        { std::string ("a\0b", 3), { "a", "b" } },
        { longLine + "\n\xff\xfe", { longLine, "\xff\xfe" } },
    };
    for (const auto& c : cases)
    {
        writeFileBytes (folder.file ("lines.txt"), c.bytes);
        FileInputStream stream (fileAt (folder.file ("lines.txt")));
        std::vector<std::string> lines;
        // isExhausted has to end the loop, since an empty string is also a valid line.
        while (!stream.isExhausted())
            lines.push_back (bytesOf (stream.readNextLineAsString()));
        EXPECT_EQ (lines, c.lines);
    }
}

TEST_F (StreamFileInput, ValidityCheckKeepsThePosition)
{
    writeFileBytes (folder.file ("good.txt"), "xx caf\xc3\xa9");
    writeFileBytes (folder.file ("bad.txt"), "xx caf\xff");
    FileInputStream good (fileAt (folder.file ("good.txt")));
    FileInputStream bad (fileAt (folder.file ("bad.txt")));
    good.setPosition (3);
    bad.setPosition (3);
    EXPECT_TRUE (good.isEntireStreamAValidString());
    EXPECT_FALSE (bad.isEntireStreamAValidString());
    EXPECT_EQ (good.getPosition(), 3);
    // Reading on from 3 gives caf and the accented letter, so the check moved neither the reported
    // position nor the one that reads use.
    EXPECT_EQ (bytesOf (good.readEntireStreamAsString()), "caf\xc3\xa9");
}

// A NUL byte ends the stream test wherever it stands: the bytes before it decide.
TEST_F (StreamFileInput, ValidityCheckStopsAtTheFirstNul)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        { std::string ("ab\0cd", 5), true },
        { std::string ("ab\0\xff", 4), true },
        { std::string ("\0", 1), true },
        { std::string ("a\xff\0", 3), false },
    };
    for (const auto& c : cases)
    {
        writeFileBytes (folder.file ("nul.txt"), c.bytes);
        FileInputStream stream (fileAt (folder.file ("nul.txt")));
        EXPECT_EQ (stream.isEntireStreamAValidString(), c.valid) << testing::PrintToString (c.bytes);
    }
}

TEST_F (StreamFileInput, AReaderKeepsReadingTheFileItOpened)
{
    const std::string path = folder.file ("replaced.bank");
    writeFileBytes (path, "the old content, which is long");
    FileInputStream stream (fileAt (path));
    // The name now leads to the new text while the open stream still delivers the 30 old bytes.
    // That holds when the replacement puts another file under the name instead of rewriting the
    // opened one.
    ASSERT_TRUE (Vantor::AtomicFileWriter::replaceWithText (fileAt (path), String ("new")).isOk());
    EXPECT_EQ (bytesOf (stream.readEntireStreamAsString()), "the old content, which is long");
}

} // namespace StreamFileInputTestFile
