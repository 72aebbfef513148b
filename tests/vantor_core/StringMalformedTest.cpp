#include "vantor_core/text/CharPointerFactory.h"
#include "vantor_core/text/Encoding.h"
#include "vantor_core/text/String.h"
#include "vantor_core/text/StringBuilder.h"
#include "vantor_core/text/StringTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace StringMalformedTestFile
{

using Vantor::String;

namespace
{

using namespace std::string_literals;

/** Malformed UTF-8 of every kind, most of it at the very end of the text. */
const std::string malformed[] = {
    "a\xC3"s,
    "\xE2\x82"s,
    "xy\xF0\x9F\x8E"s,
    "\xF8"s,
    "\xF8\x88\x80\x80"s,
    "\xFB\x80\x80\x80\x80\x80"s,
    "\xFC"s,
    "ab\xFD\x80"s,
    "\xFF\xFF"s,
    "\x80"s,
    "\xBF\xBF\xBF"s,
    "\xC0\x80"s,
    "\xC1\xBF"s,
    "\xE0\x80\x80"s,
    "\xED\xA0\x80"s,
    "\xF4\x90\x80\x80"s,
    "\xC3"
    "A"s,
    "\xE2"
    "ab"s,
    "-\xC3"s,
    "\xC3-"s,
    ",\xF8,"s,
};

/** A copy of the bytes in a heap block of exactly their size (no terminator), so that the
    sanitizer build reports any read past them. */
std::unique_ptr<char[]> exactCopy (const std::string& bytes)
{
    auto copy = std::make_unique<char[]> (bytes.size());
    std::memcpy (copy.get(), bytes.data(), bytes.size());
    return copy;
}

/** Runs the operations that walk the text; none may read outside the buffer. */
void exercise (const String& s)
{
    const long long length = s.length();
    for (long long i = -1; i <= length + 1; ++i)
        (void)s.charAt (i);
    for (long long i = 0; i <= length; ++i)
    {
        (void)s.substring (i);
        (void)s.substring (0, i);
        (void)s.startsWith ("\xC3", i);
        (void)s.compareTo ("a", i);
        (void)s.indexOf ("\xC3\xA9", i);
    }
    (void)s.hashCode();
    (void)s.toLowerCase();
    (void)s.equalsIgnoreCase ("A");
    (void)s.endsWith ("\xE2\x82\xAC");
    (void)s.endsWithChar (0xE9);
    (void)s.startsWithChar (0x20AC);
    (void)s.trim ('-');
    (void)s.trim (String (","));
    (void)s.trim (s);
    (void)s.replaceAll ("a", "bb");
    (void)s.replaceAll (s, "z");
    (void)s.contains (s);
    (void)(s + s);
    (void)s.toInteger();
    (void)s.toDouble();

    Vantor::StringTokenizer tokens (s, ',', false);
    for (int guard = 0; tokens.hasMoreTokens() && guard < 50; ++guard)
        (void)tokens.nextToken();

    Vantor::StringBuilder builder;
    builder.append (s, 0).append (s, 1);
    (void)builder.toString();

    std::unique_ptr<Vantor::UTF8CharPointer> buffer (
        Vantor::CharPointerFactory::createFromBytes (s.getCharPointer(), s.getSizeInBytes (false)));
    (void)buffer->lastIndexOf (*buffer);
    (void)buffer->indexOfLastChar();
}

} // namespace

TEST (StringMalformed, WalksStayInsideTheBuffer)
{
    for (const auto& bytes : malformed)
    {
        SCOPED_TRACE (testing::PrintToString (bytes));

        String raw;
        auto block = exactCopy (bytes);
        raw.parseRawData (block.get(), 0, static_cast<long long> (bytes.size()));
        EXPECT_EQ (raw.getSizeInBytes (false), static_cast<long long> (bytes.size()));
        exercise (raw);

        auto terminated = exactCopy (bytes + '\0');
        const String normalised (terminated.get());
        exercise (normalised);
        // Normalised text is well-formed apart from what the decoder lets through by design.
        EXPECT_TRUE (Vantor::UTF8Encoding::isValid (normalised.getCharPointer(),
                                                    static_cast<int> (normalised.getSizeInBytes (false)), false));
    }
}

TEST (StringMalformed, LengthsOfRawBytes)
{
    struct Case
    {
        std::string bytes;
        long long length;
        std::vector<wchar_t> characters;
    };
    const Case cases[] = {
        { "a\xC3"s, 2, { 'a', 0x03 } }, // truncated: steps to the terminator, not past it
        { "xy\xF0\x9F\x8E"s, 3, { 'x', 'y', 0x7CE } },
        { "\xF8\x88\x80\x80\x80z"s, 6, { 0, -120, -128, -128, -128, 'z' } },   // 0xF8: one byte, no code point
        { "Lead\xF8 One"s, 9, { 'L', 'e', 'a', 'd', 0, ' ', 'O', 'n', 'e' } }, // nothing after it is lost
        { "\xFC"s, 1, { 0 } },
        { "\x80\xBF"s, 2, { -128, -65 } }, // stray bytes: sign-extended by charAt
        { "\xC3"
          "A!"s,
          2,
          { 0x03, '!' } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.bytes));
        auto block = exactCopy (c.bytes);
        String s;
        s.parseRawData (block.get(), 0, static_cast<long long> (c.bytes.size()));
        EXPECT_EQ (s.length(), c.length);
        for (size_t i = 0; i < c.characters.size(); ++i)
            EXPECT_EQ (s.charAt (static_cast<long long> (i)), c.characters[i]) << i;
        EXPECT_EQ (s.charAt (c.length), 0);
    }
}

TEST (StringMalformed, HugeAndNegativeCounts)
{
    const String text ("abc");
    EXPECT_EQ (text.charAt (1LL << 40), 0);
    EXPECT_EQ (text.indexOf ("a", 1LL << 40), -1);
    EXPECT_STREQ (text.substring (-(1LL << 40), 1LL << 40).getCharPointer(), "abc");
    EXPECT_STREQ (text.substring (1LL << 40).getCharPointer(), "");
    EXPECT_STREQ (text.substring (2, 1).getCharPointer(), "");
    EXPECT_FALSE (text.startsWith ("a", 1LL << 40));
    EXPECT_EQ (text.compareTo ("", 1LL << 40), 0);

    String raw;
    raw.parseRawData ("abc", 2, 1);
    EXPECT_TRUE (raw.isEmpty());
    raw.parseRawData ("abc", -1, 2);
    EXPECT_TRUE (raw.isEmpty());
    EXPECT_FALSE (raw.isNull());
}

// Operations on a null receiver are outside the contract, but they read nothing and crash nowhere.
TEST (StringMalformed, NullReceiverReadsNothing)
{
    const String null;
    EXPECT_EQ (null.charAt (0), 0);
    EXPECT_EQ (null.hashCode(), 0);
    EXPECT_EQ (null.indexOf ("a"), -1);
    EXPECT_EQ (null.getSizeInBytes (true), 0);
    EXPECT_TRUE (null.substring (0, 3).isNull());
    EXPECT_TRUE (null.trim ('x').isNull());
    EXPECT_TRUE (null.trim (String ("x")).isNull());
    EXPECT_TRUE (null.toLowerCase().isNull());
    EXPECT_TRUE (null.replaceAll ("a", "b").isNull());
    EXPECT_EQ (null.toStdString(), "");
    EXPECT_EQ (null.toInteger(), 0);
    EXPECT_FALSE (null.endsWith ("a"));
    EXPECT_STREQ ((null + "x").getCharPointer(), "x");
    EXPECT_TRUE (String ("abc").startsWith (null, 0)); // a null prefix reads as empty
    EXPECT_EQ (String ("abc").replaceAll (null, "x").toStdString(), "abc");
}

} // namespace StringMalformedTestFile
