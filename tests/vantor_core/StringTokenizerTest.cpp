#include "vantor_core/text/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantor::String;
using Vantor::StringTokenizer;

namespace
{

std::vector<std::string> tokensOf (StringTokenizer tokenizer)
{
    std::vector<std::string> tokens;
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

TEST (StringTokenizer, NullTextGivesNoTokens)
{
    StringTokenizer byString (String(), String (","), false);
    EXPECT_FALSE (byString.hasMoreTokens());
    StringTokenizer byChar (String(), ',', true);
    EXPECT_FALSE (byChar.hasMoreTokens());

    StringTokenizer done ("a", ',', false);
    EXPECT_EQ (done.nextToken().toStdString(), "a");
    EXPECT_FALSE (done.hasMoreTokens());
    EXPECT_TRUE (done.nextToken().isEmpty());
    EXPECT_FALSE (done.hasMoreTokens());
}
