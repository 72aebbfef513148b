/*
 * Pins down the text class from its byte storage up to number formatting and searching. Input
 * bytes are decoded into characters and stored again as UTF-8 in a reference-counted buffer; the
 * tests compare those stored bytes, the character count and the buffer's address or count.
 * Expected text goes through one helper that turns a string into a std::string and gives a string
 * without a buffer a visible marker. The cases share no state except the process locale, which one
 * test changes and sets back before it checks its results.
 */
#include "VantorLib/core/String.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace StringTestFile
{

using VantorLib::String;

namespace
{
// A std::string must not be built from a null pointer, so a missing buffer becomes "<no buffer>",
// which also keeps it distinct from an empty string in a failed comparison.
std::string bytesOf (const String& s)
{
    return s.toUTF8() != nullptr ? std::string (s.toUTF8()) : std::string ("<no buffer>");
}
} // namespace

//==============================================================================
struct ConstructionCase
{
    const char* name;
    const char* input;
    // Expected UTF-8 after decoding, without the terminator; it differs from the input where that
    // is malformed.
    const char* storedBytes;
    // Counted in characters: "x\xE2\x82\xACy" has 5 bytes but length 3.
    long long length;
};

// Malformed input is repaired or cut short by fixed rules, never turned into a null string. In C3
// 61 62 the lead keeps its low five bits (03) and the 61 that breaks the sequence is swallowed
// with it, leaving 03 62. F4 90 80 80 decodes to 0x110000, one past the largest code point, and is
// dropped. C0 80 decodes to 0, which ends the text before the z.
TEST (VantorLibString, ConstructionDecodesAndReencodes)
{
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\xF8cd" would be one oversized escape, not three characters.
    const ConstructionCase cases[] = {
        { "empty text", "", "", 0 },
        { "ascii", "abc", "abc", 3 },
        { "stray continuation byte becomes its code point", "\x80", "\xC2\x80", 1 },
        { "stray 0xBF", "a\xBF", "a\xC2\xBF", 2 },
        { "two-byte character kept", "\xC3\xA9", "\xC3\xA9", 1 },
        { "three-byte character kept", "x\xE2\x82\xACy", "x\xE2\x82\xACy", 3 },
        { "four-byte character kept", "\xF0\x9F\x8E\xB8", "\xF0\x9F\x8E\xB8", 1 },
        { "lead 0xF8 ends the text",
          "ab\xF8"
          "cd",
          "ab", 2 },
        { "lead 0xFF ends the text",
          "\xFF"
          "abc",
          "", 0 },
        { "sequence cut by an ordinary byte keeps the masked lead", "\xC3\x61\x62",
          "\x03"
          "b",
          2 },
        { "sequence cut by the terminator is dropped", "a\xC3", "a", 1 },
        { "three-byte sequence cut by the terminator", "a\xE2\x82", "a", 1 },
        { "terminator inside the span of a broken sequence", "a\xE2\x61", "a", 1 },
        { "code point above U+10FFFF is left out", "\xF4\x90\x80\x80z", "z", 1 },
        { "lead F7 with a too large value is left out", "\xF7\xBF\xBF\xBFz", "z", 1 },
        { "largest code point kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", 1 },
        { "overlong zero ends the text", "\xC0\x80z", "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const String s (c.input);
        ASSERT_FALSE (s.isNull());
        EXPECT_EQ (bytesOf (s), std::string (c.storedBytes));
        EXPECT_EQ (s.length(), c.length);
        // size (false) leaves out the terminator, so it matches the std::string size.
        EXPECT_EQ (s.getBuffer()->size (false), static_cast<long long> (std::string (c.storedBytes).size()));
    }
}

TEST (VantorLibString, NullAndEmptyDiffer)
{
    const String fromEmptyText ("");
    EXPECT_FALSE (fromEmptyText.isNull());
    EXPECT_TRUE (fromEmptyText.isEmpty());
    EXPECT_EQ (fromEmptyText.length(), 0);
    EXPECT_TRUE (fromEmptyText == String::empty);
    EXPECT_FALSE (fromEmptyText == String::null);

    EXPECT_TRUE (String::null.isNull());
    EXPECT_FALSE (String::null.isEmpty());
    // Null equals nothing, itself included, so == cannot detect it; isNull() must be used.
    EXPECT_FALSE (String::null == String::null);
    EXPECT_FALSE (String() == String());
    EXPECT_TRUE (String (static_cast<const char*> (nullptr)).isNull());

    EXPECT_TRUE (String ("abc") == String ("abc"));
    // A prefix is unequal whichever side is the shorter one.
    EXPECT_FALSE (String ("abc") == String ("ab"));
    EXPECT_FALSE (String ("ab") == String ("abc"));
}

TEST (VantorLibString, CopiesShareTheBufferAndCountReferences)
{
    const String a ("shared");
    EXPECT_EQ (a.getBuffer()->getReferenceCount(), 1);
    {
        const String b (a);
        String c;
        c = b;
        EXPECT_EQ (b.getBuffer(), a.getBuffer());
        EXPECT_EQ (c.getBuffer(), a.getBuffer());
        // One reference each for a, b and c.
        EXPECT_EQ (a.getBuffer()->getReferenceCount(), 3);

        c = c; // self-assignment keeps the buffer alive
        EXPECT_EQ (a.getBuffer()->getReferenceCount(), 3);
        c = String::null;
        EXPECT_EQ (a.getBuffer()->getReferenceCount(), 2);
    }
    EXPECT_EQ (a.getBuffer()->getReferenceCount(), 1);
}

// The two ways of joining differ for a null argument: + writes it as "<null>", concat adds
// nothing.
TEST (VantorLibString, ConcatAndPlus)
{
    const String a ("a");

    EXPECT_EQ (bytesOf (a + String::null), "a<null>");
    EXPECT_EQ (bytesOf (a.concat (String::null)), "a");
    EXPECT_EQ (bytesOf (a + String ("bc")), "abc");
    EXPECT_EQ (bytesOf (a.concat ("\xC3\xA9")), "a\xC3\xA9");
    EXPECT_EQ ((a + String ("\xC3\xA9")).length(), 2);

    // An argument without characters shares the receiver's buffer; nothing is allocated.
    EXPECT_EQ (a.concat (String::empty).getBuffer(), a.getBuffer());
    EXPECT_EQ (a.concat (String::null).getBuffer(), a.getBuffer());
    EXPECT_EQ ((a + String::empty).getBuffer(), a.getBuffer());

    // A null receiver contributes no bytes.
    EXPECT_EQ (bytesOf (String::null.concat ("x")), "x");
    // With no characters to add the receiver's state is kept, so the result is null and not empty.
    EXPECT_TRUE (String::null.concat (String::empty).isNull());
    // Only the right operand is spelled out; a null left operand adds nothing, hence one "<null>"
    // and not two.
    EXPECT_EQ (bytesOf (String::null + String::null), "<null>");
    EXPECT_EQ (bytesOf (String::empty + String::null), "<null>");
}

// An exact zero of either sign gives a bare "0" whatever the format. 1.0e-7 is not zero, so it
// goes through "%f" and comes out as "0.000000".
TEST (VantorLibString, ValueOf)
{
    struct DoubleCase
    {
        double value;
        const char* text;
    };
    const DoubleCase doubles[] = {
        { 0.0, "0" },
        { -0.0, "0" },
        { 1.5, "1.500000" },
        { -2.25, "-2.250000" },
        { 1.0e-7, "0.000000" },
        { 123456.0, "123456.000000" },
        { std::numeric_limits<double>::infinity(), "inf" },
        { -std::numeric_limits<double>::infinity(), "-inf" },
    };
    for (const auto& c : doubles)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (bytesOf (String::valueOf (c.value, "%f")), c.text);
    }

    EXPECT_EQ (bytesOf (String::valueOf (7, "%d")), "7");
    EXPECT_EQ (bytesOf (String::valueOf (-42, "%d")), "-42");
    EXPECT_EQ (bytesOf (String::valueOf (0, "%d")), "0");
    EXPECT_EQ (String::valueOf (-42, "%d").length(), 3);

    // NaN is printed, not refused.
    const String nan = String::valueOf (std::nan (""), "%f");
    // Whether a NaN prints with a sign depends on the C library and the sign bit, so both
    // spellings pass.
    EXPECT_TRUE (bytesOf (nan) == "nan" || bytesOf (nan) == "-nan") << bytesOf (nan);
}

TEST (VantorLibString, ValueOfIgnoresTheProcessLocale)
{
    const char* installed = tessivar::test::commaDecimalLocale();
    if (installed == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // setlocale acts on the whole process, so the locale is held just long enough to produce the
    // two texts.
    std::setlocale (LC_NUMERIC, installed);

    char printed[32];
    // The control: plain snprintf must show the comma, or the test would prove nothing.
    std::snprintf (printed, sizeof (printed), "%f", 1.5);
    const String text = String::valueOf (1.5, "%f");

    std::setlocale (LC_NUMERIC, "C");

    EXPECT_EQ (std::string (printed), "1,500000"); // the locale really was in force
    EXPECT_EQ (bytesOf (text), "1.500000");
}

// An empty needle is not found (-1), unlike std::string::rfind, which returns the length.
// Overlapping matches count: "aa" in "aaa" is found at 1. In the accented text the match is
// character 6 but byte 7, as the first accented letter takes two bytes.
TEST (VantorLibString, LastIndexOf)
{
    struct Case
    {
        const char* text;
        const char* needle;
        long long index;
    };
    const Case cases[] = {
        { "xabyab", "ab", 4 },
        { "xabyab", "", -1 },
        { "", "a", -1 },
        { "ab", "abc", -1 },
        { "abc", "abc", 0 },
        { "aaa", "aa", 1 },
        { "abc", "x", -1 },
        { "abcab", "abd", -1 },
        { "h\xC3\xA9llo \xC3\xA9t\xC3\xA9", "\xC3\xA9t", 6 }, // indices count characters, not bytes
        { "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.text) + " / " + c.needle);
        EXPECT_EQ (String (c.text).lastIndexOf (String (c.needle)), c.index);
    }

    EXPECT_EQ (String ("abc").lastIndexOf (String::null), -1);
    EXPECT_EQ (String::null.lastIndexOf (String ("a")), -1);
}

TEST (VantorLibString, BufferWalksCharacters)
{
    // Characters of 1, 2, 3 and 4 bytes, so they start at 0, 1, 3 and 6 and the terminator is at
    // 10.
    const String s ("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8");
    const auto& buffer = *s.getBuffer();
    const char* start = buffer.getData();

    EXPECT_EQ (s.length(), 4);
    EXPECT_EQ (buffer.indexOfLastChar(), 3);
    EXPECT_EQ (buffer.size (false), 10);
    EXPECT_EQ (buffer.size (true), 11);

    const long long offsets[] = { 0, 1, 3, 6, 10 };
    for (int i = 0; i <= 4; ++i)
    {
        EXPECT_EQ (buffer[i], start + offsets[i]);
        // The int and long long indices must agree.
        EXPECT_EQ (buffer[static_cast<long long> (i)], start + offsets[i]);
    }
    // Indices below zero are clamped to the first character.
    EXPECT_EQ (buffer[-3], start);
    EXPECT_EQ (buffer[99], start + 10); // past the end: the terminator

    EXPECT_EQ (buffer.charAt (0), L'a');
    EXPECT_EQ (buffer.charAt (1), static_cast<wchar_t> (0xE9));
    EXPECT_EQ (buffer.charAt (2), static_cast<wchar_t> (0x20AC));
    // The cast mirrors the width of wchar_t: where it has 16 bits, both sides are compared in that
    // width.
    EXPECT_EQ (buffer.charAt (3), static_cast<wchar_t> (0x1F3B8));
    EXPECT_EQ (buffer.charAt (4), 0);
    EXPECT_EQ (s.charAt (-1), L'a');
    EXPECT_EQ (String::null.charAt (0), 0);

    const String twoBytes ("\xC3\xA9");
    EXPECT_EQ (twoBytes.length(), 1);
    EXPECT_EQ (twoBytes.getBuffer()->size (false), 2);
    EXPECT_EQ (twoBytes.getBuffer()->size (true), 3);
    EXPECT_EQ (String::empty.getBuffer()->indexOfLastChar(), -1);
}

// On buffers == asks whether both are the same object, while equals compares contents; on strings
// == compares contents.
TEST (VantorLibString, BufferEqualityIsIdentityButEqualsComparesBytes)
{
    const String a ("same");
    const String b ("same");
    const String c (a);

    EXPECT_FALSE (*a.getBuffer() == *b.getBuffer());
    EXPECT_TRUE (a.getBuffer()->equals (*b.getBuffer()));
    EXPECT_TRUE (*a.getBuffer() == *c.getBuffer());
    // The temporary string lives to the end of the full expression, so its buffer is still valid
    // during the comparison.
    EXPECT_FALSE (a.getBuffer()->equals (*String ("sam").getBuffer()));
    EXPECT_FALSE (a.getBuffer()->equals (*String ("samex").getBuffer()));
}

TEST (VantorLibString, SharingAllocatesNothing)
{
    // Built before the counting starts, since creating the buffer does allocate.
    const String a ("Preset BPM");
    tessivar::test::AllocationScope scope;
    {
        // The inner block ends before the count is read, so releasing the copies is covered as
        // well.
        const String copy (a);
        String assigned;
        assigned = copy;
        const String joined = a.concat (String::empty);
        const String plus = a + String::empty;
        EXPECT_TRUE (joined == plus);
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace StringTestFile
