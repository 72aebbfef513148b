/*
 * Checks the UTF-8 code from single lead bytes up to whole texts: validation, encoding from wide
 * characters, decoding back, and counting. Malformed input is a large part of the tables, because
 * decoding and counting accept it and must still stop at the terminator. The texts are mostly
 * copied into blocks of their exact size, so that a step too far leaves the allocation. The last
 * test sends the code points through encoder and decoder and compares the bytes with Python's.
 */
#include "vantor_core/text/Encoding.h"
#include "vantor_core/text/EncodingConverter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace EncodingTestFile
{

using Vantor::UTF8Converter;
using Vantor::UTF8Encoding;
using Vantor::WideCharConverter;

namespace
{

/** The bytes in a heap block of exactly their size, so that the sanitizer build catches any
    read past them. */
std::unique_ptr<char[]> exactCopy (const std::string& bytes)
{
    // No terminator is added here; callers that need one append it to the string first.
    auto copy = std::make_unique<char[]> (bytes.size());
    std::memcpy (copy.get(), bytes.data(), bytes.size());
    return copy;
}

} // namespace

TEST (Encoding, LeadByteTable)
{
    struct Row
    {
        int first, last, trailing;
    };
    const Row rows[] = { { 0x00, 0xBF, 0 }, { 0xC0, 0xDF, 1 }, { 0xE0, 0xEF, 2 },
                         { 0xF0, 0xF7, 3 }, { 0xF8, 0xFB, 4 }, { 0xFC, 0xFF, 5 } };
    // The rows hold 192, 32, 16, 8, 4 and 4 bytes, which add up to the 256 possible values.
    // Continuation bytes, 0x80 to 0xBF, fall in the first row and count as having no trailing
    // bytes.
    int covered = 0;
    for (const auto& row : rows)
        for (int b = row.first; b <= row.last; ++b, ++covered)
            EXPECT_EQ (UTF8Encoding::getNumTrailingBytes (static_cast<unsigned char> (b)), row.trailing) << b;
    EXPECT_EQ (covered, 256);
}

TEST (Encoding, IsValid)
{
    struct Case
    {
        std::string bytes;
        bool nulOnlyAtEnd;
        bool valid;
    };
    using namespace std::string_literals;
    // With nulOnlyAtEnd set, a zero byte passes as the last byte but not before it. The upper
    // limit is exact: F4 90 80 80 decodes to 4 * 0x40000 + 0x10 * 0x1000 = 0x110000, one past the
    // last code point, and is refused.
    const Case cases[] = {
        { "ab\0"s, true, true },
        { "ab\0"s, false, true },
        { "a\0b"s, true, false },
        { "a\0b"s, false, true },
        { "abc"s, true, true }, // no zero byte at all
        { "\xC3\xA9"s, true, true },
        { "\xE2\x82\xAC"s, true, true },
        { "\xF0\x9F\x8E\xB8"s, true, true },
        { "\xF4\x8F\xBF\xBF"s, true, true },  // U+10FFFF
        { "\xF4\x90\x80\x80"s, true, false }, // U+110000
        { "\xF7\xBF\xBF\xBF"s, true, false },
        { "\xF8\x88\x80\x80\x80"s, true, true }, // five-byte form: structure only
        { "\xFC\x84\x80\x80\x80\x80"s, true, false },
        { "\xFF"s, true, false },
        { "\x80"s, true, true }, // stray continuation byte taken as a character
        { "a\xBF"s
          "b"s,
          true, true },
        { "\xC0\x80"s, true, true },     // overlong
        { "\xED\xA0\x80"s, true, true }, // surrogate
        { "\xC3"s, true, false },        // truncated at the end of the size
        { "\xE2\x82"s, false, false },
        { "\xC3"
          "A"s,
          true, false }, // continuation byte of the wrong form
        { "\xC3\0"s, false, false },
    };
    for (const auto& c : cases)
    {
        auto bytes = exactCopy (c.bytes);
        EXPECT_EQ (UTF8Encoding::isValid (bytes.get(), static_cast<int> (c.bytes.size()), c.nulOnlyAtEnd), c.valid)
            << testing::PrintToString (c.bytes) << " nulOnlyAtEnd " << c.nulOnlyAtEnd;
    }

    // A size of zero or less is valid without a look at the bytes: 0xFF passes here with size -1,
    // though it fails in the table with size 1.
    EXPECT_TRUE (UTF8Encoding::isValid (nullptr, 0, true));
    EXPECT_TRUE (UTF8Encoding::isValid ("\xFF", -1, true));

    // The size bounds the walk even when the bytes go on.
    EXPECT_FALSE (UTF8Encoding::isValid ("\xE2\x82\xAC", 2, false));
    EXPECT_TRUE (UTF8Encoding::isValid ("ab\xFF", 2, false));
}

TEST (Encoding, WideToUtf8)
{
    // The values lie on both sides of each change in length, so the output takes 1, 1, 2, 2, 3, 3,
    // 4 and 4 bytes, 20 in all.
    const wchar_t wide[] = { 0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, 0 };
    UTF8Converter converter;
    const char* block = converter.convert (wide);
    const std::string expected = "\x41\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    ASSERT_EQ (converter.getSize(), static_cast<long long> (expected.size()));
    EXPECT_EQ (std::string (block, expected.size()), expected);
    // Two zero bytes follow the text, and getSize counts neither.
    EXPECT_EQ (block[expected.size()], 0);
    EXPECT_EQ (block[expected.size() + 1], 0);

    const wchar_t emptyText[] = { 0 };
    ASSERT_NE (converter.convert (emptyText), nullptr);
    EXPECT_EQ (converter.getSize(), 0);

    // With true as second argument, a value above 0x10FFFF gives a null pointer instead of a
    // block.
    EXPECT_EQ (converter.convertSingleChar (0x110000, true), nullptr);
    ASSERT_NE (converter.convertSingleChar (0xE9, false), nullptr);
    EXPECT_EQ (converter.getSize(), 2);
    EXPECT_EQ (std::string (converter.getData(), 2), "\xC3\xA9");

    // Negative values take one byte.
    ASSERT_NE (converter.convertSingleChar (-1, true), nullptr);
    EXPECT_STREQ (converter.getData(), "\xFF");

    // After release the block belongs to the caller, who frees it with free; the converter no
    // longer points to it.
    char* released = converter.release();
    EXPECT_EQ (converter.getData(), nullptr);
    std::free (released);
}

TEST (Encoding, Utf8ToWide)
{
    struct Case
    {
        const char* text;
        std::vector<wchar_t> codePoints;
    };
    // A sequence cut short yields the bits gathered so far. For E2 82 before the terminator these
    // are 2 * 64 + 2 = 0x82; for C3 followed by 'A' they are 0x03, and the 'A' is skipped with its
    // lead byte. Leads from 0xF8 up yield nothing, and decoding resumes at the next byte.
    const Case cases[] = {
        { "", {} },
        { "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8", { 0x41, 0xE9, 0x20AC, 0x1F3B8 } },
        { "\x80z\xBF", { 0x80, 'z', 0xBF } }, // stray bytes taken whole
        { "\xC1\x81", { 0x41 } },             // overlong decoded
        { "\xC3"
          "A!",
          { 0x03, '!' } },                                            // early stop, full step
        { "a\xE2\x82", { 'a', 0x82 } },                               // truncated at the terminator
        { "\xF8\x88\x80\x80\x80z", { 0x88, 0x80, 0x80, 0x80, 'z' } }, // no character, one byte stepped
        { "a\xFB\x80", { 'a', 0x80 } },
        { "\xFC"
          "abcdefg",
          { 'a', 'b', 'c', 'd', 'e', 'f', 'g' } },
        { "x\xFF", { 'x' } },
        { "Lead\xF8 One", { 'L', 'e', 'a', 'd', ' ', 'O', 'n', 'e' } },
    };
    for (const auto& c : cases)
    {
        auto bytes = exactCopy (std::string (c.text) + '\0');
        WideCharConverter converter;
        const wchar_t* wide = converter.convert (bytes.get());
        std::vector<wchar_t> decoded;
        // The result carries no length, so the zero at its end bounds the walk.
        for (const wchar_t* w = wide; *w != 0; ++w)
            decoded.push_back (*w);
        EXPECT_EQ (decoded, c.codePoints) << testing::PrintToString (std::string (c.text));
    }
}

TEST (Encoding, CountingStepsNeverPassTheTerminator)
{
    struct Case
    {
        const char* text;
        long long characters;
    };
    // The count can exceed what decoding yields: "Lead\xF8 One" counts 9, as the 0xF8 takes one
    // step of its own, while the decoder drops it and gives 8 characters.
    const Case cases[] = {
        { "", 0 },
        { "abc", 3 },
        { "\xC3\xA9", 1 },
        { "a\xC3", 2 },
        { "a\xF0\x9F", 2 },
        { "\xFC\x80", 2 },
        { "\xF8\x80\x80\x80\x80\x80", 6 },
        { "Lead\xF8 One", 9 },
        { "\xFF\xFE", 2 },
        { "\x80\x80", 2 },
        { "\xE2\x82\xAC"
          "a",
          2 },
    };
    for (const auto& c : cases)
    {
        auto bytes = exactCopy (std::string (c.text) + '\0');
        EXPECT_EQ (UTF8Encoding::countCharacters (bytes.get()), c.characters)
            << testing::PrintToString (std::string (c.text));
    }
}

// Every code point of Unicode through our encoder and decoder, compared with Python's codec.
TEST (Encoding, AgreesWithPythonOnEveryCodePoint)
{
    tessivar::test::TemporaryFolder folder;
    const std::string path = folder.file ("ours.bin");
    {
        std::ofstream out (path, std::ios::binary);
        std::vector<wchar_t> wide;
        // Zero is left out because it would end the text, and the surrogates because Python's
        // codec refuses to encode them.
        for (wchar_t c = 1; c <= 0x10FFFF; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                wide.push_back (c);
        wide.push_back (0);

        UTF8Converter encoder;
        encoder.convert (wide.data());
        out.write (encoder.getData(), encoder.getSize());

        WideCharConverter decoder;
        const wchar_t* decoded = decoder.convert (encoder.getData());
        // The comparison includes the closing zero, so a decoded text that runs on too long fails
        // as well.
        ASSERT_EQ (std::memcmp (decoded, wide.data(), wide.size() * sizeof (wchar_t)), 0);
    }

    // Python builds the same sequence by itself, leaving out zero and the surrogates, so the two
    // files can be compared byte for byte.
    const std::string script =
        "import sys\n"
        "expected = ''.join(chr(c) for c in range(1, 0x110000) if not 0xD800 <= c <= 0xDFFF).encode('utf-8')\n"
        "print('same' if open(sys.argv[1], 'rb').read() == expected else 'different')\n";
    const std::string scriptPath = folder.file ("check.py");
    std::ofstream (scriptPath) << script;
    const auto result = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " " + scriptPath + " " + path);
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output, "same\n");
}

} // namespace EncodingTestFile
