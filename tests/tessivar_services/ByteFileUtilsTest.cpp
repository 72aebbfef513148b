/*
 * Writes blocks of bytes to files, reads them back and converts them to and from text, all in
 * temporary folders. Contents are compared as strings, so one helper fills a block from a string
 * and another turns a block back into one. The first two tests compare exact bytes. The last one
 * reads a file while a thread grows and empties it, and checks only the size of what was read,
 * because the content depends on timing.
 */
#include "utils/ByteFileUtils.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

namespace ByteFileUtilsTestFile
{
using tessivar::test::TemporaryFolder;
using Block = Vantor::HeapBlock<unsigned char>;

// An empty block gives an empty string without a look at its data pointer, which can be null: the
// read of a missing file below expects just that.
std::string bytesOf (const Block& block)
{
    return block.getSize() == 0 ? std::string() : std::string (reinterpret_cast<const char*> (block.getData()),
                                                               static_cast<size_t> (block.getSize()));
}

void fill (Block& block, const std::string& bytes)
{
    block.resize (static_cast<std::int64_t> (bytes.size()));
    // An emptied block may have no storage, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!bytes.empty())
        std::memcpy (block.getData(), bytes.data(), bytes.size());
}

// The sequence repeats only after 251 bytes, which does not fit evenly into power-of-two buffers,
// so a chunk written twice or left out shows up in the comparison. Seed 2 gives 2, 33, 64 and so
// on.
std::string pattern (size_t count, int seed)
{
    std::string bytes (count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char> ((i * 31 + static_cast<size_t> (seed)) % 251);
    return bytes;
}

TEST (ByteFileUtils, WritesAsTheCasesSay)
{
    TemporaryFolder folder;
    const std::string old = pattern (100, 1);
    const std::string ten = pattern (10, 2);
    const std::string large = pattern (20000, 3); // more than the 16384-byte buffer

    struct Case
    {
        const char* name;
        std::optional<std::string> before; // the file's content beforehand, none for a missing file
        std::string block;
        bool truncate;
        std::string after;
    };
    const std::vector<Case> cases = {
        { "truncated to the block", old, ten, true, ten },
        { "appended after the old content", old, ten, false, old + ten },
        { "an empty block truncates to nothing", old, "", true, "" },
        { "a block larger than the buffer", std::nullopt, large, true, large },
        { "a block larger than the buffer, appended", old, large, false, old + large },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::File file (folder.file ("bytes"));
        // The cases share one path, so the file of the case before has to go first.
        file.deleteFile();
        if (c.before)
        {
            ASSERT_TRUE (file.replaceWithData (c.before->data(), c.before->size()));
        }
        Block block;
        fill (block, c.block);
        EXPECT_TRUE (ByteFileUtils::writeToFile (file, block, c.truncate).wasOk());
        juce::MemoryBlock content;
        ASSERT_TRUE (file.loadFileAsData (content));
        EXPECT_EQ (std::string (static_cast<const char*> (content.getData()), content.getSize()), c.after);
    }

    // A missing folder: no file, no folder, and the message names the file.
    const juce::File missing (folder.file ("missing/bytes"));
    Block block;
    fill (block, ten);
    const juce::Result appended = ByteFileUtils::writeToFile (missing, block, false);
    EXPECT_EQ (appended.getErrorMessage(), "Error writing file: " + missing.getFullPathName());
    EXPECT_TRUE (ByteFileUtils::writeToFile (missing, block, true).failed());
    EXPECT_FALSE (missing.getParentDirectory().exists());
}

TEST (ByteFileUtils, ReadsAndConvertsAsTheCasesSay)
{
    TemporaryFolder folder;
    // The block starts with 8 bytes, so the checks show that a failed read empties it.
    Block block (8);
    ByteFileUtils::readFromFile (juce::File (folder.file ("missing")), block);
    EXPECT_EQ (block.getSize(), 0);
    EXPECT_EQ (block.getData(), nullptr);

    const std::string bytes = pattern (37, 4);
    const juce::File file (folder.file ("thirty-seven"));
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    Block read;
    ByteFileUtils::readFromFile (file, read);
    EXPECT_EQ (bytesOf (read), bytes);

    Block text;
    // One character becomes two bytes, and no terminating zero is counted.
    ByteFileUtils::copyIntoByteBlock (juce::String::fromUTF8 ("\xc3\xa9"), text);
    EXPECT_EQ (bytesOf (text), "\xc3\xa9");
    ByteFileUtils::copyIntoByteBlock ({}, text);
    EXPECT_EQ (text.getSize(), 0);

    fill (text, std::string ("a|b", 3));
    EXPECT_EQ (ByteFileUtils::parseByteBlock (text), "a|b");
    // The length 3 keeps the zero byte in the string; the text then ends at it and the b is
    // dropped.
    fill (text, std::string ("a\0b", 3));
    EXPECT_EQ (ByteFileUtils::parseByteBlock (text), "a");
    EXPECT_EQ (ByteFileUtils::parseByteBlock (Block()), "");
    // Bytes that are no UTF-8 character read as U+FFFD, also a character cut off at the end of the block.
    const std::pair<std::string, const char*> broken[] = {
        { "a\xf0", "a\xef\xbf\xbd" },
        { "\xc3", "\xef\xbf\xbd" },
        { "\xff\xfe|\xc3\xa9", "\xef\xbf\xbd\xef\xbf\xbd|\xc3\xa9" },
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
    };
    // ED A0 80 would encode a surrogate, which UTF-8 forbids, so each of its three bytes is
    // replaced.
    for (const auto& [bytes, expected] : broken)
    {
        fill (text, bytes);
        EXPECT_EQ (ByteFileUtils::parseByteBlock (text), juce::String::fromUTF8 (expected)) << bytes;
    }

    // The string holds characters of one, two, three and four bytes.
    const juce::String round = juce::String::fromUTF8 ("t\xc3\xa9st|\xe2\x82\xac|\xf0\x9f\x8e\xb8");
    ByteFileUtils::copyIntoByteBlock (round, text);
    EXPECT_EQ (ByteFileUtils::parseByteBlock (text), round);
}

TEST (ByteFileUtils, ReadingAGrowingFileStaysInsideTheBlock)
{
    TemporaryFolder folder;
    const juce::File file (folder.file ("growing"));
    const std::string chunk = pattern (4096, 5);
    ASSERT_TRUE (file.replaceWithData (chunk.data(), chunk.size()));

    constexpr std::int64_t maximumSize = 256 * 1024; // then cut back to nothing and grown again
    std::atomic<bool> stop{ false };
    std::thread writer ([&]
    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::app);
        while (!stop.load())
        {
            out.write (chunk.data(), static_cast<std::streamsize> (chunk.size()));
            out.flush();
            // 64 chunks are exactly 262144 bytes, which is not above the maximum, so a 65th is
            // written before the file is cut. That is why the check below allows 4096 bytes more.
            if (out.tellp() > maximumSize)
            {
                out.close();
                out.open (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
            }
        }
    });
    for (int i = 0; i < 1000; ++i)
    {
        Block block;
        ByteFileUtils::readFromFile (file, block);
        ASSERT_LE (block.getSize(), maximumSize + 4096);
    }
    stop = true;
    writer.join();
}

} // namespace ByteFileUtilsTestFile
