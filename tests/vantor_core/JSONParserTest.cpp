/*
 * Feeds texts to JSONParser::parse() and compares the Variant tree, printed by describe(), and the
 * Result message with exact expected strings. Tables cover accepted and refused documents, and
 * further tests check repeated names, the output left by a failure and the nesting limit. Damaged
 * and cut-off copies of sampleDocument have no single predictable message, so a failure there must
 * carry one that isKnownFailure() accepts. The last two tests turn to JSONUtils and compare
 * unescapeUnicode() with the same result built token by token.
 */
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"
#include "vantor_core/json/JSONUtils.h"
#include "vantor_core/text/StringBuilder.h"
#include "vantor_core/text/StringTokenizer.h"

#include "JSONTestTrees.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace JSONParserTestFile
{

using tessivar::test::describe;
using tessivar::test::raw;
using tessivar::test::sampleDocument;
using Vantor::JSONParser;
using Vantor::JSONUtils;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;

namespace
{

// A null message is shown as "<null>" because building a std::string from a null pointer is
// undefined.
std::string message (const Result& result)
{
    return result.getMessage().isNull() ? "<null>" : result.getMessage().getCharPointer();
}

const std::string depthMessage = JSONParser::depthExceededMessage;

/** Every failure text the reader has. */
bool isKnownFailure (const std::string& text)
{
    // Matching is exact, so the two end-of-input texts are separate entries: "{" fails without the
    // final full stop and "[" fails with it. A reworded or new message has to be added here as
    // well as in the FailureTexts table.
    static const std::set<std::string> known = {
        "Not a valid JSON root.",
        "Unexpected end-of-input in object declaration",
        "Unexpected end-of-input in object declaration.",
        "Expected terminating \" char.",
        "Expected object member declaration.",
        "Expected ':' char.",
        "Expected end of array character ']'.",
        "Unexpected value.",
        "Expected end of string character '\"'.",
        "Invalid character escaping sequence.",
        depthMessage,
    };
    // Number failures end with the offending characters, so only their beginning can be compared;
    // rfind with position 0 matches at the very start and nowhere else.
    return known.count (text) > 0 || text.rfind ("Number format not valid: ", 0) == 0;
}

} // namespace

TEST (JSONParser, AcceptedDocuments)
{
    struct Case
    {
        std::string text;
        std::string tree;
    };
    // The trees pin lenient behaviour that callers may meet: a blank text gives null, one trailing
    // comma is allowed, and reading stops at the end of the root, so "[1] ]" gives [1]. Integers
    // outside the int range are clamped, as 3000000000 becomes 2147483647, while a decimal point
    // or an exponent makes a double, shown with a d.
    const Case cases[] = {
        { "", "null" },
        { "  \t\r\n ", "null" },
        { "\n{}", "{}" },
        { "{  }", "{}" },
        { "[]", "[]" },
        { "[ ]", "[]" },
        { "{\"a\":1,}", "{a:1}" },
        { "[1,]", "[1]" },
        { "{\"a\":1,\"b\":2,\"a\":3}", "{a:3,b:2}" },
        { "{\"a\" x :1}", "{a:1}" },  // bytes between a name and its colon are skipped
        { "{\"a\\\":1}", "{a\\:1}" }, // names are raw: a backslash is a byte
        { "{\"\xC3\xA9\":\"\xE4\xB8\xAD\"}", "{\xC3\xA9:\"\xE4\xB8\xAD\"}" },
        { "[1, 1.0, 1e2, 1E2, -0, -0.0, +5, 007, 1.]", "[1,1d,100d,100d,0,-0d,5,7,1d]" },
        { "[3000000000, -3000000000, 2147483647]", "[2147483647,-2147483648,2147483647]" },
        { "[1e-400, 5e-324]", "[0d,4.9406564584124654e-324d]" },
        { "[\"a\\\"b\\\\c\"]", "[\"a\"b\\c\"]" },
        { "[\"\\\\u0041\"]", "[\"\\u0041\"]" },
        { "[\"line\nbreak\ttab\x01\"]", "[\"line\nbreak\ttab\x01\"]" }, // control characters as they are
        { "[\"\"]", "[\"\"]" },
        { "[true,false,null]", "[true,false,null]" },
        { "[ true , false ,null ]", "[true,false,null]" },
        { "{\"a\":{\"b\":[{},[]]}}", "{a:{b:[{},[]]}}" },
        { "{} trailing text", "{}" },
        { "[1] ]", "[1]" },
        { "{\"a\":1}{", "{a:1}" },
    };
    for (const Case& c : cases)
    {
        // The output starts as 7, so a parse that reported success without writing anything would
        // print 7 instead of the expected null for an empty text.
        Variant output (7);
        const Result result = JSONParser::parse (raw (c.text), output);
        EXPECT_TRUE (result.isOk()) << c.text << ": " << message (result);
        EXPECT_EQ (message (result), "OK") << c.text;
        // The code is 0 here and in FailureTexts too, so it cannot tell success from failure; only
        // isOk() and the message can.
        EXPECT_EQ (result.getCode(), 0);
        EXPECT_EQ (describe (output), c.tree) << c.text;
    }
}

TEST (JSONParser, RepeatedNamesKeepTheFirstPositionAndTheLastValue)
{
    struct Case
    {
        std::string text;
        std::string tree;
    };
    // Names are compared byte for byte, so "a", "a " and "A" are three members. In the first case
    // the third and fourth members overwrite the value of a in place: it goes from 1 to 3 to 4 and
    // stays ahead of b.
    const Case cases[] = {
        { "{\"a\":1,\"b\":2,\"a\":3,\"a\":4}", "{a:4,b:2}" },
        { "{\"a\":{\"x\":1,\"x\":2},\"b\":[1],\"a\":\"s\",\"b\":{\"y\":[]}}", "{a:\"s\",b:{y:[]}}" },
        { "{\"a\":1,\"a \":2,\"ab\":3,\"A\":4,\"a\":5,\"ab\":null}", "{a:5,a :2,ab:null,A:4}" },
        { "{\"\x80\":1,\"\x80\x80\":2,\"\x80\":3}", "{\x80:3,\x80\x80:2}" },
        { "{\"k\\\\\":1,\"k\\\":2,\"k\\\\\":3}", "{k\\\\:3,k\\:2}" },
        { "[{\"a\":1,\"a\":2},{\"a\":3}]", "[{a:2},{a:3}]" },
    };
    for (const Case& c : cases)
    {
        Variant output;
        EXPECT_TRUE (JSONParser::parse (raw (c.text), output).isOk()) << c.text;
        EXPECT_EQ (describe (output), c.tree) << c.text;
    }

    // Many members, most of them repeats: names in the order of their first appearance, each
    // with the value it was given last.
    std::mt19937 random (2119);
    std::string text = "{";
    std::vector<std::pair<std::string, int>> expected;
    for (int i = 0; i < 6000; ++i)
    {
        const int pick = std::uniform_int_distribution<int> (0, 999) (random);
        // About 70% of the picks share 350 "n" names and the rest get a name unique to their
        // index. A pick of 420 gives n70, as does a pick of 70, while a pick of 800 at index 12
        // gives u12.
        const std::string name = pick < 700 ? "n" + std::to_string (pick % 350) : "u" + std::to_string (i);
        text += (i > 0 ? ", \"" : "\"") + name + "\" : " + std::to_string (i);
        // A plain linear search keeps the expected list in order of first appearance, so it serves
        // as a simple model to hold the reader's own handling of repeats against.
        auto it = std::find_if (expected.begin(), expected.end(), [&] (const auto& m) { return m.first == name; });
        if (it == expected.end())
            expected.emplace_back (name, i);
        else
            it->second = i;
    }
    text += "}";
    std::string tree = "{";
    for (const auto& [name, value] : expected)
        tree += (tree.size() > 1 ? "," : "") + name + ":" + std::to_string (value);
    tree += "}";

    Variant output;
    ASSERT_TRUE (JSONParser::parse (raw (text), output).isOk());
    EXPECT_EQ (describe (output), tree);
}

// A stray byte 0xF8-0xFF is stepped over alone: the closing quote after it is found and nothing
// that follows it is lost.
TEST (JSONParser, AStrayFiveByteLeadKeepsTheRestOfTheString)
{
    // Level comes after the damaged string, so reading it back as 2 shows that the closing quote
    // was not swallowed, and the Name check shows that the stray byte itself was kept.
    for (const char* stray : { "\xF8", "\xFC", "\xFF" })
    {
        const std::string text = std::string ("{\"Name\":\"Lead") + stray + " One\",\"Level\":2}";
        Variant output;
        ASSERT_TRUE (JSONParser::parse (raw (text), output).isOk()) << testing::PrintToString (text);
        ASSERT_TRUE (output.isObject());
        EXPECT_EQ (describe (output.objectValue().get ("Level")), "2");
        EXPECT_EQ (std::string (output.objectValue().get ("Name").stringValue().getCharPointer()),
                   std::string ("Lead") + stray + " One");
    }
}

TEST (JSONParser, FailureTexts)
{
    struct Case
    {
        std::string text;
        std::string failure;
    };
    // The message depends on where the reader stops, not on what a person would call the mistake.
    // A misspelt literal is reported by the container around it, so "[tru]" gives the missing ']'
    // text, while "[,]" gives "Unexpected value.". A number failure quotes the characters taken as
    // the number, which can include a quote, as in 1"x".
    const Case cases[] = {
        { "5", "Not a valid JSON root." },
        { "\"text\"", "Not a valid JSON root." },
        { " true", "Not a valid JSON root." },
        { "{", "Unexpected end-of-input in object declaration" },
        { "{\"a\":1,", "Unexpected end-of-input in object declaration" },
        { "[", "Unexpected end-of-input in object declaration." },
        { "[1,", "Unexpected end-of-input in object declaration." },
        { "{\"ab", "Expected terminating \" char." },
        { "{,}", "Expected object member declaration." },
        { "{a:1}", "Expected object member declaration." },
        { "{\"\":1}", "Expected object member declaration." },
        { "{\"a\":1 \"b\":2}", "Expected object member declaration." },
        { "{\"a\":1", "Expected object member declaration." },
        { "{\"a\":truex}", "Expected object member declaration." },
        { "{\"a\":tru}", "Expected object member declaration." },
        { "{\"a\"", "Expected ':' char." },
        { "{\"a\" 1}", "Expected ':' char." },
        { "[1 2]", "Expected end of array character ']'." },
        { "[1", "Expected end of array character ']'." },
        { "[tru]", "Expected end of array character ']'." },
        { "[nul", "Expected end of array character ']'." },
        { "[truex]", "Expected end of array character ']'." },
        { "[,]", "Unexpected value." },
        { "[.5]", "Unexpected value." },
        { "{\"a\":}", "Unexpected value." },
        { "{\"a\":", "Unexpected value." },
        { "{\"a\":[1,}", "Unexpected value." },
        { "[\"abc", "Expected end of string character '\"'." },
        { "[\"abc\\\"]", "Expected end of string character '\"'." },
        { "[\"a\\nb\"]", "Invalid character escaping sequence." },
        { "[\"\\u0041\"]", "Invalid character escaping sequence." },
        { "[\"\\/\"]", "Invalid character escaping sequence." },
        { "[1.2.3]", "Number format not valid: 1.2.3" },
        { "[-]", "Number format not valid: -" },
        { "[1e999]", "Number format not valid: 1e999" },
        { "[12abc]", "Number format not valid: 12abc" },
        { "[0x10]", "Number format not valid: 0x10" },
        { "[1\"x\"]", "Number format not valid: 1\"x\"" },
        { "{\"a\":-inf}", "Number format not valid: -inf" },
        { "[+nan]", "Number format not valid: +nan" },
        // A truncated UTF-8 sequence steps over the closing quote (and what follows) like every
        // walk over text does, and stops at the end of the text.
        { "[\"ab\xE2\"]", "Expected end of string character '\"'." },
        { "{\"a\xF0\":1}", "Expected terminating \" char." },
    };
    for (const Case& c : cases)
    {
        Variant output;
        const Result result = JSONParser::parse (raw (c.text), output);
        EXPECT_FALSE (result.isOk()) << c.text;
        EXPECT_EQ (message (result), c.failure) << c.text;
        EXPECT_EQ (result.getCode(), 0) << c.text;
    }
}

TEST (JSONParser, OutputAfterFailure)
{
    // A refused root leaves the output as it was.
    Variant output ("before");
    // The same output is passed to every parse in this test, so each expectation also shows what
    // replaced the value left by the call before it.
    EXPECT_FALSE (JSONParser::parse ("42", output).isOk());
    EXPECT_EQ (describe (output), "\"before\"");

    // Otherwise the containers keep what was completed; the one being read becomes null.
    EXPECT_FALSE (JSONParser::parse ("{\"a\":1,\"b\":[1,x],\"c\":2}", output).isOk());
    // The inner array [1,x] was being read when x was refused, so b is never added; a was already
    // complete and stays, and c is never reached.
    EXPECT_EQ (describe (output), "{a:1}");
    EXPECT_FALSE (JSONParser::parse ("[1,2,{]", output).isOk());
    EXPECT_EQ (describe (output), "[1,2]");
    EXPECT_FALSE (JSONParser::parse ("[1,2", output).isOk());
    // Here the root itself is the container being read when the text ends, so the finished
    // elements 1 and 2 are lost with it.
    EXPECT_EQ (describe (output), "null");

    // A successful parse replaces whatever the output held.
    EXPECT_TRUE (JSONParser::parse ("[]", output).isOk());
    EXPECT_EQ (describe (output), "[]");
    EXPECT_TRUE (JSONParser::parse ("", output).isOk());
    EXPECT_TRUE (output.isNull());
    EXPECT_TRUE (JSONParser::parse (String(), output).isOk()); // a null text reads as empty
}

TEST (JSONParser, NestingIsLimited)
{
    const int limit = JSONParser::maximumDepth;
    // Pinning the number makes a change of the limit a deliberate one, since it decides which
    // documents can be loaded.
    ASSERT_EQ (limit, 512);

    // Both builders return a text with exactly the given number of containers open at its deepest
    // point, for example [[[]]] for arrays (3).
    const auto arrays = [] (int depth)
    { return std::string (size_t (depth), '[') + std::string (size_t (depth), ']'); };
    const auto objects = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "{\"a\":";
        text += "1";
        for (int i = 0; i < depth; ++i)
            text += "}";
        return text;
    };

    Variant output;
    // A depth of exactly 512 passes and 513 fails. The number inside the innermost object does not
    // count as a level, otherwise objects (limit) would be refused.
    EXPECT_TRUE (JSONParser::parse (raw (arrays (limit)), output).isOk());
    EXPECT_TRUE (JSONParser::parse (raw (objects (limit)), output).isOk());
    EXPECT_EQ (message (JSONParser::parse (raw (arrays (limit + 1)), output)), depthMessage);
    EXPECT_EQ (message (JSONParser::parse (raw (objects (limit + 1)), output)), depthMessage);

    // A bank file of nothing but opening brackets fails cleanly instead of exhausting the stack.
    EXPECT_EQ (message (JSONParser::parse (raw (std::string (1000000, '[')), output)), depthMessage);
    // The brackets start inside a member value here, so the limit must also hold when arrays are
    // reached through an object.
    EXPECT_EQ (message (JSONParser::parse (raw ("{\"a\":" + std::string (200000, '[')), output)), depthMessage);

    // Depth is counted per branch: many siblings at the limit are fine.
    std::string wide = "[";
    // Each sibling is 511 deep and the outer array adds one, which makes 512. A counter that was
    // not lowered on leaving a branch would refuse the second sibling.
    for (int i = 0; i < 4; ++i)
        wide += (i > 0 ? "," : "") + arrays (limit - 1);
    wide += "]";
    EXPECT_TRUE (JSONParser::parse (raw (wide), output).isOk());
}

TEST (JSONParser, EveryTruncationFailsCleanly)
{
    Variant full;
    // The intact sample must parse first, otherwise the failures expected below would prove
    // nothing about cutting it short.
    ASSERT_TRUE (JSONParser::parse (raw (sampleDocument), full).isOk());
    ASSERT_EQ (full.objectValue().size(), 7);
    EXPECT_EQ (describe (full.objectValue().get ("Name")), "\"Cr\xC3\xA9me \"br\xC3\xBBl\xC3\xA9\" \\ 1\"");
    EXPECT_EQ (describe (full.objectValue().get ("Parameters")), "[{Volume:-1500d,On:true},{Off:false,None:null}]");

    // Each prefix lives in a buffer of exactly its size, so an over-read shows under ASan.
    for (size_t length = 1; length < sampleDocument.size(); ++length)
    {
        Variant output;
        const Result result = JSONParser::parse (raw (sampleDocument.substr (0, length)), output);
        EXPECT_FALSE (result.isOk()) << length;
        EXPECT_TRUE (isKnownFailure (message (result))) << length << ": " << message (result);
    }
}

TEST (JSONParser, InvalidUTF8AnywhereNeverBreaksTheReader)
{
    // None of these bytes is ASCII, so one written over a quote, brace, colon or digit removes
    // that piece of syntax, while one inside a string only damages the text.
    const unsigned char badBytes[] = { 0x80, 0xBF, 0xC0, 0xC3, 0xE2, 0xED, 0xF0, 0xF4, 0xF8, 0xFC, 0xFF };
    int accepted = 0;
    for (size_t position = 0; position < sampleDocument.size(); ++position)
    {
        for (unsigned char bad : badBytes)
        {
            std::string text = sampleDocument;
            // One byte is replaced in a fresh copy each time, so the length stays the same and
            // damage never adds up between rounds.
            text[position] = static_cast<char> (bad);
            Variant output;
            const Result result = JSONParser::parse (raw (text), output);
            if (result.isOk())
                ++accepted;
            else
                EXPECT_TRUE (isKnownFailure (message (result))) << position << ": " << message (result);
        }
    }
    // Without this the test would still pass if the reader refused every damaged copy, including
    // those where only the content of a string changed.
    EXPECT_GT (accepted, 0); // bytes inside strings are taken as they are
}

TEST (JSONUtils, Unescape)
{
    struct Case
    {
        std::string escaped;
        std::string plain;
    };
    const Case cases[] = {
        { "a\\\"b", "a\"b" },
        { "a\\\\b", "a\\b" },
        { "\\\\\\\"", "\\\"" },
        { "\\u0041\\u00e9", "A\xC3\xA9" },
        { "\\u4E2D", "\xE4\xB8\xAD" },
        { "\\\\u0041", "\\u0041" },             // an escaped backslash never starts a \u sequence
        { "x\\u0041y\\u0041", "xAyA" },         // every occurrence of the sequence
        { "\\u00", "\\u00" },                   // cut short
        { "\\u00G1\\u0041", "\\u00G1\\u0041" }, // not hexadecimal: this and later ones stay
        { "\\ud83c", "\xED\xA0\xBC" },          // a surrogate on its own, three bytes
        { "plain", "plain" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (std::string (JSONUtils::unescape (raw (c.escaped)).getCharPointer()), c.plain) << c.escaped;

    // A null String stays null and does not turn into an empty one.
    EXPECT_TRUE (JSONUtils::unescape (String()).isNull());
    EXPECT_STREQ (JSONUtils::parseCodepoint (0x1F3B8).getCharPointer(), "\xF0\x9F\x8E\xB8");
    // 0x110000 is one past the last Unicode code point, 0x10FFFF, and gives a question mark. The
    // next two values are the largest that fit in one and in two UTF-8 bytes.
    EXPECT_STREQ (JSONUtils::parseCodepoint (0x110000).getCharPointer(), "?");
    EXPECT_STREQ (JSONUtils::parseCodepoint (0x7F).getCharPointer(), "\x7F");
    EXPECT_STREQ (JSONUtils::parseCodepoint (0x7FF).getCharPointer(), "\xDF\xBF");
}

TEST (JSONUtils, UnescapeUnicodeIsTheJoinedTokens)
{
    // The text split at each escaped backslash, every token unescaped on its own and the tokens
    // joined by a builder; with and without \u sequences, malformed text included.
    static const char* const pieces[] = {
        "\\", "u", "0", "4", "1", "e", "a", "\"", "\xC3", "\x80", "\xC3\xA9", "\xF0"
    };
    // The fixed seed makes a failing round repeat on the same standard library, and the printed
    // bytes let it be turned into a case of its own.
    std::mt19937 random (2122);
    for (int i = 0; i < 20000; ++i)
    {
        const std::string bytes = tessivar::test::randomPieces (random, pieces, 14);
        const String text = raw (bytes);

        // The literal holds two backslash characters, so the text is split at the escaped
        // backslash and not at single ones. No token can then join the second half of such a pair
        // with a following u0041.
        Vantor::StringTokenizer tokens (text, String ("\\\\"), true);
        Vantor::StringBuilder joined;
        while (tokens.hasMoreTokens())
            joined.append (JSONUtils::unescapeInternal (tokens.nextToken()));
        ASSERT_EQ (std::string (JSONUtils::unescapeUnicode (text).getCharPointer()),
                   std::string (joined.toString().getCharPointer()))
            << testing::PrintToString (bytes);
    }
}

} // namespace JSONParserTestFile
