/*
 * Checks the tokenizer in two ways: against short token lists written by hand, and against
 * tokensStepwise, a slow reference that searches again from the start of the text for every token.
 * Both sides end up as vectors of byte strings, so a comparison covers the content, number and
 * order of the tokens. The random test reaches malformed text and empty delimiters that the
 * hand-written cases barely touch.
 */
#include "vantor_core/text/StringTokenizer.h"

#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace StringTokenizerTestFile
{

using tessivar::test::bytesOf;
using tessivar::test::randomPieces;
using tessivar::test::raw;
using Vantor::String;
using Vantor::StringTokenizer;

namespace
{

/** The tokens as character-indexed searches give them: each token found by a walk from the start
    of the text, cut with substring, repeated delimiters skipped with startsWith. */
std::vector<std::string> tokensStepwise (String text, const String& delimiter, bool returnDelimiters)
{
    // Without this, a delimiter at the front would be found at position 0 and give an empty token.
    // ",a,b," becomes "a,b", and ",,," becomes empty, so the loop never runs.
    if (!returnDelimiters)
        text = text.trim (delimiter);
    std::vector<std::string> tokens;
    // Positions and step count characters, not bytes, as substring and startsWith expect here.
    const long long end = text.length();
    const long long step = delimiter.length();
    for (long long position = 0; position < end;)
    {
        const long long start = position;
        // An empty delimiter gives -1, so the whole text becomes one token and a step of 0 is
        // never used to advance.
        const long long found =
            tessivar::test::indexOfByWalkingFromTheStart (text.getCharPointer(), delimiter.getCharPointer(), start);
        if (returnDelimiters && found == start)
        {
            position = start + step;
            tokens.push_back (bytesOf (delimiter));
        }
        else if (returnDelimiters || found < 0)
        {
            // Stops on the delimiter, not after it, so that the next pass returns it as its own
            // token: "a,,b" gives "a", ",", ",", "b".
            position = found < 0 ? end : found;
            tokens.push_back (bytesOf (text.substring (start, position)));
        }
        else
        {
            position = found + step;
            // Jumps over a run of delimiters so that no empty token appears between them: in
            // "a,,b" the search finds 1, position goes from 2 to 3, and the token is still
            // characters 0 to 1.
            while (position < end && text.startsWith (delimiter, position))
                position += step;
            tokens.push_back (bytesOf (text.substring (start, found)));
        }
    }
    return tokens;
}

const char* const textPieces[] = { "a", ",", "\\", "\xC3\xA9", "\xC3", "\x80", "\xE2\x82", "\xF8", "\xFF" };

std::vector<std::string> tokensOf (StringTokenizer tokenizer)
{
    std::vector<std::string> tokens;
    // The limit turns a tokenizer that never finishes into a failed comparison instead of a hang.
    while (tokenizer.hasMoreTokens() && tokens.size() < 100)
        tokens.push_back (tokenizer.nextToken().toStdString());
    return tokens;
}

using Tokens = std::vector<std::string>;

} // namespace

TEST (StringTokenizer, SplitsAtAStringDelimiter)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
        bool returnDelimiters;
        Tokens tokens;
    };
    // The literals with \xA9 are split because b and c are hex digits and would otherwise be read
    // as part of the escape. In the last row an empty delimiter matches nowhere, so the text comes
    // back whole.
    const Case cases[] = {
        { "a,,b", ",", false, { "a", "b" } },
        { "a,,b", ",", true, { "a", ",", ",", "b" } },
        { ",a,b,", ",", false, { "a", "b" } },
        { ",a", ",", true, { ",", "a" } },
        { "one::two::::three", "::", false, { "one", "two", "three" } },
        { "one::two", "::", true, { "one", "::", "two" } },
        { "abc", ",", false, { "abc" } },
        { "", ",", false, {} },
        { ",,,", ",", false, {} },
        { "a\xC3\xA9"
          "b\xC3\xA9"
          "c",
          "\xC3\xA9",
          false,
          { "a", "b", "c" } },
        { "x y", "", false, { "x y" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tokensOf (StringTokenizer (c.text, String (c.delimiter), c.returnDelimiters)), c.tokens)
            << c.text << " / " << c.delimiter << " / " << c.returnDelimiters;
}

TEST (StringTokenizer, SplitsAtACharacter)
{
    EXPECT_EQ (tokensOf (StringTokenizer ("1.2.3", '.', false)), (Tokens{ "1", "2", "3" }));
    EXPECT_EQ (tokensOf (StringTokenizer (".1..2.", '.', false)), (Tokens{ "1", "2" }));
    EXPECT_EQ (tokensOf (StringTokenizer (".1..2.", '.', true)), (Tokens{ ".", "1", ".", ".", "2", "." }));
    // A byte above 0x7F stands for the code point of the same value.
    EXPECT_EQ (tokensOf (StringTokenizer ("a\xC3\xA9"
                                          "b",
                                          '\xE9', false)),
               (Tokens{ "a", "b" }));
}

TEST (StringTokenizer, TokensAreThoseOfCharacterIndexedSearches)
{
    // Malformed text included: a truncated sequence before a delimiter swallows part of it.
    std::mt19937 random (2118);
    for (int i = 0; i < 20000; ++i)
    {
        const String text = raw (randomPieces (random, textPieces, 12));
        // Zero to two pieces, so the empty delimiter is drawn as well.
        const String delimiter = raw (randomPieces (random, textPieces, 2));
        const bool returnDelimiters = i % 2 == 0;
        std::vector<std::string> tokens;
        StringTokenizer tokenizer (text, delimiter, returnDelimiters);
        // Twelve pieces of at most two bytes stay far below 100 tokens, so the limit does not cut
        // a correct result short.
        while (tokenizer.hasMoreTokens() && tokens.size() < 100)
            tokens.push_back (bytesOf (tokenizer.nextToken()));
        ASSERT_EQ (tokens, tokensStepwise (text, delimiter, returnDelimiters))
            << testing::PrintToString (bytesOf (text)) << " / " << testing::PrintToString (bytesOf (delimiter)) << " / "
            << returnDelimiters;
    }
}

TEST (StringTokenizer, NullTextGivesNoTokens)
{
    StringTokenizer byString (String(), String (","), false);
    EXPECT_FALSE (byString.hasMoreTokens());
    StringTokenizer byChar (String(), ',', true);
    EXPECT_FALSE (byChar.hasMoreTokens());

    // Asking again after the last token gives an empty string and leaves the tokenizer finished.
    StringTokenizer done ("a", ',', false);
    EXPECT_EQ (done.nextToken().toStdString(), "a");
    EXPECT_FALSE (done.hasMoreTokens());
    EXPECT_TRUE (done.nextToken().isEmpty());
    EXPECT_FALSE (done.hasMoreTokens());
}

} // namespace StringTokenizerTestFile
