/*
 * Checks two ways of using memory as a stream: an output stream that grows a block owned by the
 * caller, and a C stream over a fixed range of bytes. The C stream's callbacks are first called
 * directly on a MemoryFileState, whose position carries over from call to call. The same limits
 * are then expected through stdio, where buffering lies between a call and the memory.
 */
#include "vantor_core/streams/CFileUtils.h"
#include "vantor_core/streams/LegacyPortings.h"
#include "vantor_core/streams/MemoryOutputStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace StreamMemoryTestFile
{

using Vantor::HeapBlock;
using Vantor::LegacyPortings;
using Vantor::MemoryFileState;
using Vantor::MemoryOutputStream;

namespace
{
// Takes the length from the block's size, not from a terminator, so zero bytes inside the block
// and surplus bytes at its end show up in a comparison.
std::string contentOf (const HeapBlock<unsigned char>& block)
{
    return std::string (reinterpret_cast<const char*> (block.getData()), static_cast<size_t> (block.getSize()));
}
} // namespace

TEST (StreamMemory, GrowsTheCallersBlock)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream (block);
    EXPECT_TRUE (stream.write ("abc", 3));
    EXPECT_TRUE (stream.write ("defg", 4));
    EXPECT_EQ (contentOf (block), "abcdefg");
    EXPECT_EQ (stream.getPosition(), 7);

    // Position 10 lies three past the 7 bytes written. The next write fills that gap with zeros,
    // so the block ends at 10 + 2 = 12 bytes.
    EXPECT_TRUE (stream.setPosition (10));
    EXPECT_TRUE (stream.write ("hi", 2));
    EXPECT_EQ (contentOf (block), std::string ("abcdefg\0\0\0hi", 12));

    EXPECT_FALSE (stream.setPosition (-1));
    EXPECT_EQ (stream.getPosition(), 12);
    EXPECT_TRUE (stream.write ("", 0));
    EXPECT_TRUE (stream.flush());
    EXPECT_TRUE (stream.close());
    EXPECT_TRUE (stream.getStatus().isOk());

    // Text takes the newline rule; a C string goes out unchanged.
    HeapBlock<unsigned char> text;
    MemoryOutputStream textStream (text);
    textStream << Vantor::String ("a\nb") << 3;
    textStream.write ("\n");
    EXPECT_EQ (contentOf (text), "a\r\nb3\n");
}

TEST (StreamMemory, OverwritesFromTheStartWithoutShrinking)
{
    HeapBlock<unsigned char> block (6);
    std::memcpy (block.getData(), "zzzzzz", 6);
    MemoryOutputStream stream (block);
    EXPECT_TRUE (stream.write ("ab", 2));
    EXPECT_EQ (contentOf (block), "abzzzz");
}

TEST (StreamMemory, CStreamCallbacksStayInsideTheBlock)
{
    unsigned char data[10];
    std::memcpy (data, "0123456789", 10);
    MemoryFileState state{ 0, 10, data };

    struct Seek
    {
        int64_t from, offset;
        int whence;
        int64_t expected; // -1: refused
    };
    // A target before the start is clamped to 0, one past the size is refused, and the size itself
    // is a legal position: from 4, an offset of 6 reaches 10 and 7 is refused. The INT64 extremes
    // must follow the same rule although a plain sum could overflow.
    const Seek seeks[] = {
        { 0, 10, SEEK_SET, 10 },       { 0, 11, SEEK_SET, -1 }, { 3, -5, SEEK_SET, 0 }, { 4, -20, SEEK_CUR, 0 },
        { 4, 6, SEEK_CUR, 10 },        { 4, 7, SEEK_CUR, -1 },  { 4, 0, SEEK_END, 10 }, { 4, -3, SEEK_END, 7 },
        { 4, -20, SEEK_END, 0 },       { 4, 1, SEEK_END, -1 },  { 4, 0, 42, -1 },       { 4, INT64_MAX, SEEK_CUR, -1 },
        { 4, INT64_MIN, SEEK_END, 0 },
    };
    for (const auto& s : seeks)
    {
        state.position = static_cast<uint64_t> (s.from);
        // Carries the request in and the new position out, so each row needs a fresh copy.
        off64_t offset = s.offset;
        const int answer = LegacyPortings::seekfn (&state, &offset, s.whence);
        if (s.expected < 0)
        {
            EXPECT_EQ (answer, -1) << s.offset << " " << s.whence;
            EXPECT_EQ (state.position, static_cast<uint64_t> (s.from));
        }
        else
        {
            EXPECT_EQ (answer, 0) << s.offset << " " << s.whence;
            EXPECT_EQ (offset, s.expected);
            EXPECT_EQ (state.position, static_cast<uint64_t> (s.expected));
        }
    }

    char buffer[16] = {};
    state.position = 6;
    EXPECT_EQ (LegacyPortings::readfn (&state, buffer, 16), 4);
    EXPECT_EQ (std::string (buffer, 4), "6789");
    EXPECT_EQ (LegacyPortings::readfn (&state, buffer, 16), 0);

    state.position = 8;
    // Two bytes fit between 8 and 10, so the write is cut short; at the end a further write stores
    // nothing and returns 0.
    EXPECT_EQ (LegacyPortings::writefn (&state, "ABCD", 4), 2);
    EXPECT_EQ (std::string (reinterpret_cast<char*> (data), 10), "01234567AB");
    EXPECT_EQ (LegacyPortings::writefn (&state, "EF", 2), 0);
}

TEST (StreamMemory, CStreamOverMemory)
{
    char data[10];
    std::memcpy (data, "0123456789", 10);
    FILE* stream = Vantor::CFileUtils::openFileInMemory (data, 10);
    ASSERT_NE (stream, nullptr);

    EXPECT_EQ (std::fseek (stream, 0, SEEK_END), 0);
    EXPECT_EQ (std::ftell (stream), 10);
    EXPECT_NE (std::fseek (stream, 11, SEEK_SET), 0);
    EXPECT_EQ (std::fseek (stream, -20, SEEK_END), 0);
    EXPECT_EQ (std::ftell (stream), 0);

    EXPECT_EQ (std::fseek (stream, 6, SEEK_SET), 0);
    char buffer[16] = {};
    EXPECT_EQ (std::fread (buffer, 1, 16, stream), 4u);
    EXPECT_EQ (std::string (buffer, 4), "6789");

    // C wants a positioning call between reading and writing on one stream unless the read met the
    // end; this one also picks byte 1 as the place to write.
    EXPECT_EQ (std::fseek (stream, 1, SEEK_SET), 0);
    EXPECT_EQ (std::fwrite ("xy", 1, 2, stream), 2u);
    // stdio may hold the two bytes in its own buffer, so data is compared after the flush.
    EXPECT_EQ (std::fflush (stream), 0);
    EXPECT_EQ (std::string (data, 10), "0xy3456789");
    EXPECT_EQ (std::fclose (stream), 0); // frees the state (the leak checker watches)

    FILE* empty = Vantor::CFileUtils::openFileInMemory (nullptr, 0);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (std::fread (buffer, 1, 1, empty), 0u);
    std::fclose (empty);
}

} // namespace StreamMemoryTestFile
