/*
 * Fixes the contract of String: null against empty, lengths and indexes in code points,
 * normalisation on construction, sharing of buffers, searching, trimming, replacing, case and
 * hashing. Many tests are tables of short cases, and comparing getCharPointer shows where an
 * operation must hand back the same buffer instead of a copy. A randomised test checks searches
 * and replaceAll against slow, simple models built from the helpers at the top.
 */
#include "vantor_core/text/String.h"
#include "vantor_core/text/CharPointerFactory.h"

#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace StringTestFile
{

using tessivar::test::bytesOf;
using tessivar::test::randomPieces;
using tessivar::test::raw;
using Vantor::String;

namespace
{

// Copies the bytes up to the first terminator into a separate buffer that the caller owns and may
// change. s must not be null, since strlen needs a real pointer.
std::unique_ptr<Vantor::UTF8CharPointer> bufferOf (const String& s)
{
    return std::unique_ptr<Vantor::UTF8CharPointer> (Vantor::CharPointerFactory::createFromBytes (
        s.getCharPointer(), static_cast<long long> (std::strlen (s.getCharPointer()))));
}

/** Every occurrence replaced one at a time: a search from the start of the text for each, then
    the replacement in place, the next search starting after the inserted characters. */
std::string replaceStepwise (const String& text, const String& target, const String& replacement)
{
    // The working copy is edited in place, so the String passed in stays as it was.
    auto copy = bufferOf (text);
    const auto targetBuffer = bufferOf (target);
    const auto replacementBuffer = bufferOf (replacement);
    // Asks the copy for its data at each search, so the pointer is current after a replacement has
    // changed the buffer.
    const auto search = [&] (long long from)
    { return tessivar::test::indexOfByWalkingFromTheStart (copy->getData(), target.getCharPointer(), from); };
    // Indexes are code points. Skipping the inserted text keeps it from being matched again: for
    // "aaa" with "a" replaced by "aa", the hits are at 0, 2 and 4 and the result is six letters
    // long.
    for (long long index = search (0); index >= 0; index = search (index + replacement.length()))
        copy->replace (*targetBuffer, *replacementBuffer, index);
    return copy->getData();
}

/** Pieces of ASCII, well-formed and malformed UTF-8: stray continuation bytes, truncated
    sequences and lead bytes that swallow what follows them. */
const char* const textPieces[] = { "a",    "b",        "\\",   "\"",   "u",    "\xC3\xA9",    "\xC3",
                                   "\x80", "\xE2\x82", "\xF0", "\xF8", "\xFF", "\xE4\xB8\xAD" };

} // namespace

// A null String has no buffer, while an empty one points at a terminator. Equality is not
// reflexive for null, so code that compares a String with itself or searches for a null one cannot
// count on a match.
TEST (String, NullIsNotEmptyAndEqualsNothing)
{
    const String null;
    const String empty ("");
    EXPECT_TRUE (null.isNull());
    EXPECT_FALSE (empty.isNull());
    // Length and both emptiness tests answer alike for null and empty, which leaves isNull to tell
    // them apart.
    for (const String* s : { &null, &empty, &String::null, &String::empty })
    {
        EXPECT_EQ (s->length(), 0);
        EXPECT_TRUE (s->isEmpty());
        EXPECT_TRUE (s->isNullOrEmpty());
    }
    EXPECT_EQ (null.getCharPointer(), nullptr);
    EXPECT_STREQ (empty.getCharPointer(), "");

    EXPECT_FALSE (null.equals (empty));
    EXPECT_FALSE (empty.equals (null));
    EXPECT_FALSE (null.equals (null));
    EXPECT_FALSE (null == null);
    EXPECT_TRUE (null != null);
    EXPECT_FALSE (String::null.equals (String::null));
    EXPECT_TRUE (empty.equals (String::empty));
    EXPECT_TRUE (String::null.isNull());
    EXPECT_FALSE (String::empty.isNull());

    EXPECT_FALSE (null.equalsIgnoreCase (null));
    // The cast selects the C string constructor, which turns a null pointer into a null String and
    // not into an empty one.
    EXPECT_FALSE (String ((const char*)nullptr).equals (null));
    EXPECT_TRUE (String ((const char*)nullptr).isNull());
}

TEST (String, LengthCountsCodePoints)
{
    const String e ("\xC3\xA9");
    EXPECT_EQ (e.length(), 1);
    EXPECT_EQ (e.getSizeInBytes (false), 2);
    EXPECT_EQ (e.getSizeInBytes (true), 3);
    // The two bytes decode as 0x03 shifted left by six, plus 0x29, which is 0xE9.
    EXPECT_EQ (e.charAt (0), 0xE9);
    EXPECT_EQ (e.charAt (1), 0); // the terminator

    // The characters take 1, 2, 3, 4 and 1 bytes, so 11 bytes count as a length of 5.
    const String mixed ("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8z");
    EXPECT_EQ (mixed.length(), 5);
    // The guitar at 0x1F3B8 does not fit in 16 bits, so this table needs a wchar_t of 32 bits, as
    // on Linux.
    const wchar_t expected[] = { 'a', 0xE9, 0x20AC, 0x1F3B8, 'z' };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (mixed.charAt (i), expected[i]) << i;
    // A negative index reads as 0.
    EXPECT_EQ (mixed.charAt (-3), 'a');
}

// Construction decodes the input and encodes it again, so the stored bytes can differ from those
// passed in. Use parseRawData where bytes must be kept.
TEST (String, ConstructionNormalises)
{
    struct Case
    {
        const char* input;
        const char* stored;
    };
    // A stray 0x80 is taken as code point 0x80 and stored as two bytes. For the overlong pair C1
    // 81, the bits 1 and 000001 give 0x41, the letter A. A truncated C3 keeps its low five bits,
    // 0x03.
    const Case cases[] = {
        { "plain", "plain" },
        { "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9D\x84\x9E", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9D\x84\x9E" },
        { "\x80", "\xC2\x80" },
        { "a\xBF"
          "b",
          "a\xC2\xBF"
          "b" },
        { "\xC1\x81", "A" }, // overlong decoded
        { "ab\xC0\x80"
          "cd",
          "ab" },                                                         // an overlong NUL ends the text
        { "\xED\xA0\x80", "\xED\xA0\x80" },                               // surrogates pass
        { "a\xC3", "a\x03" },                                             // truncated: the lead byte's bits only
        { "\xF8\x88\x80\x80\x80z", "\xC2\x88\xC2\x80\xC2\x80\xC2\x80z" }, // five-byte lead: no character
        { "Lead\xF8 One", "Lead One" },                                   // nothing after it is lost
        { "\xF4\x90\x80\x80!", "!" },                                     // above U+10FFFF: not encoded
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (bytesOf (String (c.input)), c.stored) << testing::PrintToString (std::string (c.input));
        // The std::string constructor has to normalise in the same way as the one for C strings.
        EXPECT_EQ (bytesOf (String (std::string (c.input))), c.stored);
    }
}

// Equal pointers prove that copying, assigning and moving pass on the buffer without duplicating
// the text.
TEST (String, CopiesShareTheBuffer)
{
    const String a ("shared");
    String b (a);
    EXPECT_EQ (b.getCharPointer(), a.getCharPointer());
    String c;
    c = b;
    EXPECT_EQ (c.getCharPointer(), a.getCharPointer());
    // Assigning through the alias makes source and target one object; the buffer must survive
    // being released and taken by the same String.
    const String& alias = c;
    c = alias; // self-assignment
    EXPECT_EQ (c.getCharPointer(), a.getCharPointer());
    // Just the new object is checked; nothing here relies on what b holds after the move.
    String moved (std::move (b));
    EXPECT_EQ (moved.getCharPointer(), a.getCharPointer());
    EXPECT_EQ (moved.length(), 6);
}

TEST (String, AssignFromCString)
{
    String s;
    s = (const char*)nullptr;
    EXPECT_TRUE (s.isNull());

    s = "abc";
    const char* own = s.getCharPointer();
    s = own; // its own bytes: nothing happens
    EXPECT_EQ (s.getCharPointer(), own);
    EXPECT_EQ (bytesOf (s), "abc");

    // After this line own may point into a released buffer, so it is not used again.
    s = own + 1; // a part of its own bytes is read before the old buffer goes
    EXPECT_EQ (bytesOf (s), "bc");
    EXPECT_EQ (s.length(), 2);

    s = (const char*)nullptr;
    EXPECT_TRUE (s.isNull());
}

TEST (String, ParseCharAndRawData)
{
    String s;
    // parseChar replaces the content with one encoded code point: two bytes for 0xE9, four for
    // 0x1F3B8.
    s.parseChar (0xE9);
    EXPECT_EQ (bytesOf (s), "\xC3\xA9");
    EXPECT_EQ (s.length(), 1);
    s.parseChar (0x1F3B8);
    EXPECT_EQ (s.getSizeInBytes (false), 4);
    // The first value past Unicode's last code point, U+10FFFF, cannot be encoded and leaves an
    // empty String, not a null one.
    s.parseChar (0x110000);
    EXPECT_FALSE (s.isNull());
    EXPECT_TRUE (s.isEmpty());

    // The literal is split because b is a hex digit and would otherwise become part of the escape
    // before it.
    const char block[] = "xa\x80"
                         "bz";
    // The numbers are a start and an exclusive end in bytes: 1 to 4 takes three bytes and leaves
    // out the x and the z.
    s.parseRawData (block, 1, 4);
    EXPECT_EQ (bytesOf (s), "a\x80"
                            "b"); // copied unchanged
    EXPECT_EQ (s.length(), 3);
    EXPECT_EQ (s.charAt (1), -128); // a stray byte comes back sign-extended

    const unsigned char ubytes[] = { 'q', 0xC3, 0xA9 };
    s.parseRawData (ubytes, 0, 3);
    // Raw bytes are still counted as UTF-8, so q and the two-byte letter make 2.
    EXPECT_EQ (s.length(), 2);
    EXPECT_EQ (s.charAt (1), 0xE9);

    // An empty range gives an empty String that is not null.
    s.parseRawData (block, 2, 2);
    EXPECT_TRUE (s.isEmpty());
    EXPECT_FALSE (s.isNull());
}

// The plus operator writes a null operand as <null>, while concat treats it as nothing to add.
// Where nothing is added, the receiver's own buffer comes back.
TEST (String, ConcatAndPlus)
{
    const String a ("a");
    EXPECT_EQ (bytesOf (a + String()), "a<null>");
    EXPECT_EQ (bytesOf (a.concat (String())), "a");
    EXPECT_EQ (a.concat (String()).getCharPointer(), a.getCharPointer());
    EXPECT_EQ (a.concat (String::empty).getCharPointer(), a.getCharPointer());
    EXPECT_EQ (a.concat ("").getCharPointer(), a.getCharPointer());
    EXPECT_EQ ((a + "").getCharPointer(), a.getCharPointer());
    EXPECT_EQ (bytesOf (a + "b"), "ab");
    EXPECT_EQ (bytesOf (a + String ("\xC3\xA9")), "a\xC3\xA9");
    EXPECT_EQ ((a + String ("\xC3\xA9")).length(), 2);
    // The int is appended as decimal text, sign included.
    EXPECT_EQ (bytesOf (a + -42), "a-42");
    EXPECT_EQ (bytesOf (String::empty + "x"), "x");
    EXPECT_EQ (bytesOf (a), "a"); // the receiver is unchanged
}

TEST (String, IndexOfAndContains)
{
    struct Case
    {
        const char* text;
        const char* needle;
        long long from;
        long long index;
    };
    // Both from and index count code points: "llo" is found at 2 although it starts at byte 3. An
    // empty needle is not found, a start past the end gives -1, and overlapping hits count, as
    // "aa" at 1 in "aaa" shows.
    const Case cases[] = {
        { "abc", "c", 3, -1 },
        { "abc", "c", 2, 2 },
        { "abcabc", "bc", 2, 4 },
        { "abcabc", "bc", 0, 1 },
        { "abc", "", 0, -1 },
        { "abc", "abcd", 0, -1 },
        { "aaa", "aa", 1, 1 },
        { "aaa", "aa", 2, -1 },
        { "h\xC3\xA9llo", "llo", 0, 2 },
        { "\xC3\xA9\xC3\xA9", "\xC3\xA9", 1, 1 },
        { "ab", "b", 5, -1 },
        { "", "a", 0, -1 },
        { "abcab", "abd", 0, -1 },
    };
    for (const auto& c : cases)
    {
        const String text (c.text);
        EXPECT_EQ (text.indexOf (c.needle, c.from), c.index) << c.text << " / " << c.needle << " from " << c.from;
        EXPECT_EQ (text.contains (c.needle, c.from), c.index >= 0);
    }
    EXPECT_TRUE (String ("x\xC3\xA9y").contains (wchar_t (0xE9)));
    // 0xE9 and 0xEA share their first byte, C3, so a match on the lead byte alone would wrongly
    // succeed.
    EXPECT_FALSE (String ("x\xC3\xAAy").contains (wchar_t (0xE9)));
    EXPECT_EQ (String ("abc").indexOf (String()), -1);
}

TEST (String, LastIndexOfOfTheBuffer)
{
    std::unique_ptr<Vantor::UTF8CharPointer> text (Vantor::CharPointerFactory::createFromText ("abcabc"));
    std::unique_ptr<Vantor::UTF8CharPointer> bc (Vantor::CharPointerFactory::createFromText ("bc"));
    std::unique_ptr<Vantor::UTF8CharPointer> none (Vantor::CharPointerFactory::createFromText (""));
    EXPECT_EQ (text->lastIndexOf (*bc), 4);
    // The limit is the index of the last character a hit may cover. "bc" at 4 covers 4 and 5, so 5
    // admits it, while 4 falls back to the hit at 1; with a limit of 1 that hit, covering 1 and 2,
    // is out as well.
    EXPECT_EQ (text->lastIndexOf (*bc, 5), 4);
    EXPECT_EQ (text->lastIndexOf (*bc, 4), 1); // an occurrence must end at or before the limit
    EXPECT_EQ (text->lastIndexOf (*bc, 1), -1);
    EXPECT_EQ (text->lastIndexOf (*bc, 100), 4);
    EXPECT_EQ (text->lastIndexOf (*none), -1);
    EXPECT_EQ (text->indexOfLastChar(), 5);
    EXPECT_EQ (none->indexOfLastChar(), -1);
    EXPECT_TRUE (*text == *text);
    EXPECT_FALSE (*text == *bc);
}

TEST (String, StartsAndEndsWith)
{
    EXPECT_FALSE (String ("ab").startsWith ("abc"));
    EXPECT_TRUE (String ("abc").startsWith ("ab"));
    EXPECT_TRUE (String ("abc").startsWith (""));
    EXPECT_TRUE (String ("").startsWith (""));
    // The second argument is where the prefix must begin, in code points; in the next check index
    // 1 is byte 2.
    EXPECT_TRUE (String ("abcdef").startsWith ("cd", 2));
    EXPECT_TRUE (String ("\xC3\xA9"
                         "cd")
                     .startsWith ("cd", 1));
    EXPECT_FALSE (String ("\xC3\xAA").startsWithChar (0xE9)); // shares the first byte only
    EXPECT_TRUE (String ("\xC3\xAA").startsWithChar (0xEA));
    EXPECT_FALSE (String ("").startsWithChar ('a'));
    // A value that cannot be encoded matches nothing; it must not turn into an empty prefix, which
    // would match.
    EXPECT_FALSE (String ("a").startsWithChar (0x110000));

    EXPECT_TRUE (String ("abc").endsWith (""));
    EXPECT_TRUE (String ("abc").endsWith ("bc"));
    EXPECT_FALSE (String ("abc").endsWith ("xabc"));
    EXPECT_TRUE (String ("x\xC3\xA9").endsWith ("\xC3\xA9"));
    EXPECT_TRUE (String ("x\xC3\xA9").endsWithChar (0xE9));
    EXPECT_FALSE (String ("x\xC3\xA9").endsWithChar ('x'));
    EXPECT_FALSE (String ("").endsWithChar ('x'));
    // The terminator does not count as a last character.
    EXPECT_FALSE (String ("").endsWithChar (0));
}

TEST (String, Comparisons)
{
    struct Case
    {
        const char* a;
        const char* b;
        long long from;
        int result;
    };
    // from skips code points of the first text, so "abc" from 1 equals "bc". A prefix sorts before
    // the longer text. The accented letter sorts after z, which a comparison of signed bytes would
    // get the wrong way round.
    const Case cases[] = { { "a", "b", 0, -1 },   { "b", "a", 0, 1 },     { "abc", "abc", 0, 0 },
                           { "abc", "bc", 1, 0 }, { "ab", "abc", 0, -1 }, { "\xC3\xA9", "z", 0, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (String (c.a).compareTo (c.b, c.from), c.result) << c.a << " " << c.b;

    EXPECT_EQ (String ("ABC").compareToIgnoreCase ("abc"), 0);
    EXPECT_EQ (String ("ABD").compareToIgnoreCase ("abc"), 1);
    // Case is ignored beyond ASCII too: C3 89 and C3 A9 are the two cases of one letter. The
    // literals are split because C and c are hex digits.
    EXPECT_TRUE (String ("\xC3\x89"
                         "COLE")
                     .equalsIgnoreCase ("\xC3\xA9"
                                        "cole"));
    EXPECT_FALSE (String ("abc").equalsIgnoreCase ("abd"));
    EXPECT_TRUE (String ("abc") == "abc");
    EXPECT_FALSE (String ("abc") == "ab");
}

TEST (String, Substrings)
{
    const String text ("h\xC3\xA9llo");
    // Begin is included and end is not, both in code points: 1 to 3 is two characters in three
    // bytes.
    EXPECT_EQ (bytesOf (text.substring (1, 3)), "\xC3\xA9l");
    EXPECT_EQ (bytesOf (text.substring (-5, 2)), "h\xC3\xA9");
    EXPECT_EQ (bytesOf (text.substring (2, 2)), "");
    EXPECT_EQ (bytesOf (text.substring (0, 5)), "h\xC3\xA9llo");
    EXPECT_EQ (bytesOf (text.substring (2)), "llo");
    EXPECT_EQ (bytesOf (text.substring (5)), "");
    // A substring that covers the whole text from its start shares the buffer, also when a
    // negative begin is clamped to 0.
    EXPECT_EQ (text.substring (0).getCharPointer(), text.getCharPointer());
    EXPECT_EQ (text.substring (-1).getCharPointer(), text.getCharPointer());

    EXPECT_EQ (bytesOf (text.substringToFirstOccurrenceOf ("l", false)), "h\xC3\xA9");
    // The flag decides whether the occurrence found is kept; when there is none, the whole text
    // comes back unchanged.
    EXPECT_EQ (bytesOf (text.substringToFirstOccurrenceOf ("l", true)), "h\xC3\xA9l");
    EXPECT_EQ (text.substringToFirstOccurrenceOf ("z", true).getCharPointer(), text.getCharPointer());
}

TEST (String, Trim)
{
    struct Case
    {
        const char* text;
        wchar_t character;
        const char* trimmed;
    };
    // Runs of the character go from both ends and those inside stay; text made up of nothing else
    // becomes empty.
    const Case cases[] = { { "--a--", '-', "a" },   { "---", '-', "" },      { "a", '-', "a" },
                           { "", '-', "" },         { "-a-b-", '-', "a-b" }, { "\xC3\xA9x\xC3\xA9", 0xE9, "x" },
                           { "  x y ", ' ', "x y" } };
    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (String (c.text).trim (c.character)), c.trimmed) << c.text;

    struct DelimiterCase
    {
        const char* text;
        const char* delimiter;
        const char* trimmed;
    };
    // The delimiter is removed in whole units, so the three dashes at the end of "--a---" lose one
    // pair and keep one dash. An empty delimiter, or one longer than the text, removes nothing.
    const DelimiterCase delimiterCases[] = { { ",,a,b,,", ",", "a,b" },
                                             { "abab", "ab", "" },
                                             { "xyx", "", "xyx" },
                                             { "--a---", "--", "a-" },
                                             { "a", "abc", "a" },
                                             { "::x::", "::", "x" },
                                             { "\xC3\xA9"
                                               "a\xC3\xA9",
                                               "\xC3\xA9", "a" } };
    for (const auto& c : delimiterCases)
        EXPECT_EQ (bytesOf (String (c.text).trim (String (c.delimiter))), c.trimmed) << c.text << " / " << c.delimiter;
}

TEST (String, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* target;
        const char* replacement;
        const char* result;
    };
    // Matches are taken from left to right without overlap, and inserted text is not searched
    // again: "aaaa" with "aa" replaced by "a" has hits at 0 and 2 and gives "aa", not "a". An
    // empty target changes nothing.
    const Case cases[] = {
        { "aaa", "a", "aa", "aaaaaa" },
        { "a.b.c", ".", "::", "a::b::c" },
        { "h\xC3\xA9h\xC3\xA9", "\xC3\xA9", "e", "hehe" },
        { "aXbX", "X", "", "ab" },
        { "abc", "", "x", "abc" },
        { "aaaa", "aa", "a", "aa" },
        { "xyz", "xyz", "\xE2\x82\xAC", "\xE2\x82\xAC" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (String (c.text).replaceAll (c.target, c.replacement)), c.result) << c.text;

    const String text ("abc");
    EXPECT_EQ (text.replaceAll ("x", "y").getCharPointer(), text.getCharPointer());
    // Replacing a text by itself counts as no change, so the buffer is still shared.
    EXPECT_EQ (text.replaceAll ("b", "b").getCharPointer(), text.getCharPointer());
    EXPECT_EQ (bytesOf (text), "abc");
    // The length must follow the replacement: a, two accented letters and b are 4 code points in 6
    // bytes.
    EXPECT_EQ (String ("a.b").replaceAll (".", "\xC3\xA9\xC3\xA9").length(), 4);
}

TEST (String, SearchesAndReplacementsAreThoseOfWalksFromTheStart)
{
    // Searches find what a walk from the start of the text finds, and replaceAll gives the bytes
    // of replacing one occurrence at a time; malformed text included, where a lead byte at the
    // end of the replacement swallows bytes of the text after it.
    std::mt19937 random (2117);
    // The generator has a fixed seed, so a failing round comes back on the next run.
    for (int i = 0; i < 20000; ++i)
    {
        const String text = raw (randomPieces (random, textPieces, 12));
        const String target = raw (randomPieces (random, textPieces, 2));
        const String replacement = raw (randomPieces (random, textPieces, 3));
        // Goes one past the length, so that a start at the end and one beyond it are compared too.
        for (long long from = 0; from <= text.length() + 1; ++from)
            ASSERT_EQ (text.indexOf (target, from), tessivar::test::indexOfByWalkingFromTheStart (
                                                        text.getCharPointer(), target.getCharPointer(), from));

        const String replaced = text.replaceAll (target, replacement);
        ASSERT_EQ (bytesOf (replaced), replaceStepwise (text, target, replacement))
            << testing::PrintToString (bytesOf (text)) << " " << testing::PrintToString (bytesOf (target)) << " "
            << testing::PrintToString (bytesOf (replacement));
        // Compares the length that replaceAll reports with that of a String built anew from the
        // same bytes; they would differ if the lengths of the parts were just added up where a
        // lead byte joins up with the bytes after it.
        ASSERT_EQ (replaced.length(), raw (bytesOf (replaced)).length());
    }
}

TEST (String, ToLowerCase)
{
    EXPECT_EQ (bytesOf (String ("\xC3\x80\xC3\x89\xC3\x8E").toLowerCase()), "\xC3\xA0\xC3\xA9\xC3\xAE");
    // U+0130 shrinks from two bytes to one, so the lower-case text cannot be assumed to have the
    // size of the original.
    EXPECT_EQ (bytesOf (String ("\xC4\xB0").toLowerCase()), "i");
    EXPECT_EQ (bytesOf (String ("\xE1\xBA\x9E").toLowerCase()), "\xE1\xBA\x9E"); // U+1E9E is not in the table
    EXPECT_EQ (bytesOf (String ("Mixed CASE 42").toLowerCase()), "mixed case 42");
    EXPECT_EQ (String ("\xC4\xB0").toLowerCase().length(), 1);
}

TEST (String, HashCode)
{
    struct Case
    {
        const char* text;
        int32_t hash;
    };
    // Over ASCII the hash is the well-known 31-multiplier string hash ("Hello World" wraps).
    const Case cases[] = { { "", 0 },
                           { "a", 97 },
                           { "ab", 3105 },
                           { "hello", 99162322 },
                           { "Hello World", -862545276 },
                           { "\xC2\x80", -2050 } }; // bytes of 0x80 and more count as negative
    // For "ab" the sum is 97 * 31 + 98 = 3105. For C2 80 the bytes count as -62 and -128, and -62
    // * 31 - 128 = -2050.
    for (const auto& c : cases)
        EXPECT_EQ (String (c.text).hashCode(), c.hash) << c.text;
}

TEST (String, StreamOutput)
{
    std::ostringstream out;
    // Streaming writes null as <null>, like the plus operator, and an empty String as nothing.
    out << String ("x\xC3\xA9") << '|' << String() << '|' << String::empty;
    EXPECT_EQ (out.str(), "x\xC3\xA9|<null>|");
    EXPECT_EQ (String ("abc").toStdString(), "abc");
}

} // namespace StringTestFile
