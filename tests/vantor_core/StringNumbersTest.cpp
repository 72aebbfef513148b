#include "vantor_core/text/CharactersConversion.h"
#include "vantor_core/text/String.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace StringNumbersTestFile
{

using Vantor::String;
using Vantor::Characters::Conversion;

TEST (StringNumbers, Formatting)
{
    struct DoubleCase
    {
        double value;
        const char* format;
        const char* text;
    };
    // Zero of either sign prints as a bare 0 whatever the format asks for; other values follow the
    // format. -2.25 is an exact tie in binary, and rounding to even gives -2.2.
    const DoubleCase doubles[] = {
        { 0.0, "%f", "0" },        { -0.0, "%f", "0" },       { 0.0, "%.3e", "0" },           { 0.5, "%f", "0.500000" },
        { -2.25, "%.1f", "-2.2" }, { 1.0e21, "%g", "1e+21" }, { std::nan (""), "%f", "nan" },
    };
    for (const auto& c : doubles)
        EXPECT_STREQ (String (c.value, c.format).getCharPointer(), c.text) << c.value;

    EXPECT_STREQ (String (42, "%i").getCharPointer(), "42");
    EXPECT_STREQ (String (INT_MIN, "%i").getCharPointer(), "-2147483648");
    EXPECT_STREQ (String::valueOf (-7, "%d").getCharPointer(), "-7");
    // The value is above INT_MAX, so it would come out negative if it passed through a signed int.
    EXPECT_STREQ (String::valueOf (4000000000u, "%u").getCharPointer(), "4000000000");
    EXPECT_STREQ (String::valueOf (0.0f, "%.2f").getCharPointer(), "0");
    EXPECT_STREQ (String::valueOf (-0.0f, "%.2f").getCharPointer(), "0");
    EXPECT_STREQ (String::valueOf (1.5f, "%.2f").getCharPointer(), "1.50");

    EXPECT_STREQ (String (true, false).getCharPointer(), "1");
    EXPECT_STREQ (String (false, false).getCharPointer(), "0");
    EXPECT_STREQ (String (true, true).getCharPointer(), "true");
    EXPECT_STREQ (String (false, true).getCharPointer(), "false");
}

TEST (StringNumbers, IsNumber)
{
    struct Case
    {
        const char* text;
        bool number;
    };
    // The whole text has to be a number: leading space and a sign are accepted, but trailing
    // space, trailing letters and text without digits are not.
    const Case cases[] = { { "1e5", true },    { " 2", true },    { "2 ", false },  { "", false },
                           { "1.2.3", false }, { "-0.25", true }, { "abc", false }, { "12abc", false },
                           { ".5", true },     { "+3", true },    { " ", false } };
    for (const auto& c : cases)
        EXPECT_EQ (Conversion::isNumber (c.text), c.number) << '"' << c.text << '"';

    // The second argument limits how many characters are looked at: 2 leaves "12", 3 leaves "12a",
    // and 0 leaves nothing, which is not a number.
    EXPECT_TRUE (Conversion::isNumber ("12ab", 2));
    EXPECT_FALSE (Conversion::isNumber ("12ab", 3));
    EXPECT_FALSE (Conversion::isNumber ("12", 0));
    EXPECT_TRUE (Conversion::isNumber ("12", 40)); // stops at the terminator
}

TEST (StringNumbers, ToNumber)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Reads the longest numeric start and ignores the rest, gives 0 when there is none, and
    // saturates at the limits of int. "0x1F" yields 0 because decimal reading stops at the x.
    const Case cases[] = { { "12abc", 12 },
                           { "3000000000", INT_MAX },
                           { "-3000000000", INT_MIN },
                           { "", 0 },
                           { "abc", 0 },
                           { " -17", -17 },
                           { "0x1F", 0 },
                           { "2147483647", INT_MAX } };
    for (const auto& c : cases)
        EXPECT_EQ (Conversion::toNumber<int> (c.text), c.value) << c.text;

    // The limit cuts the text to "07", and the leading zero does not hide the 7. Below, "1.25" cut
    // to three characters reads as 1.2.
    EXPECT_EQ (Conversion::toNumber<int> ("0712", 2), 7);
    EXPECT_EQ (Conversion::toNumber<int> ("4", 2), 4);
    EXPECT_EQ (Conversion::toNumber<int> ("123", 0), 0);
    EXPECT_FLOAT_EQ (Conversion::toNumber<float> ("2.5dB"), 2.5f);
    EXPECT_FLOAT_EQ (Conversion::toNumber<float> ("x"), 0.0f);
    EXPECT_FLOAT_EQ (Conversion::toNumber<float> ("1.25", 3), 1.2f);

    EXPECT_EQ (String ("12abc").toInteger(), 12);
    EXPECT_EQ (String ("3000000000").toInteger(), INT_MAX);
    EXPECT_DOUBLE_EQ (String ("0.125").toDouble(), 0.125);
    EXPECT_DOUBLE_EQ (String ("  -4e-3 m").toDouble(), -0.004);
    EXPECT_DOUBLE_EQ (String ("none").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ (String ("").toDouble(), 0.0);
}

namespace
{

/** A C++ locale whose decimal point is a comma, like many European locales. */
struct CommaDecimal : std::numpunct<char>
{
    // With this facet in use, "0,5" would read as one half and "1.234" as 1234, the two mistakes
    // that expectDotDecimals looks for.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

/** Restores the global C and C++ locales when it goes. */
class LocaleRestorer
{
public:
    // A null argument queries the C locale without changing it. The answer is copied into a string
    // because a later setlocale may overwrite the returned storage; the default-constructed
    // std::locale is a copy of the current global one.
    LocaleRestorer() : cLocale (std::setlocale (LC_ALL, nullptr)), cppLocale() {}
    ~LocaleRestorer()
    {
        std::setlocale (LC_ALL, cLocale.c_str());
        std::locale::global (cppLocale);
    }

private:
    std::string cLocale;
    std::locale cppLocale;
};

// Call this with the foreign locale already in force; it covers writing, reading and a round trip
// of 0.5 through text.
void expectDotDecimals()
{
    EXPECT_STREQ (String (0.5, "%f").getCharPointer(), "0.500000");
    EXPECT_STREQ (String::valueOf (1.25f, "%.2f").getCharPointer(), "1.25");
    EXPECT_DOUBLE_EQ (String ("0.500000").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ (String (String (0.5, "%f")).toDouble(), 0.5);
    EXPECT_TRUE (Conversion::isNumber ("0.5"));
    EXPECT_FALSE (Conversion::isNumber ("0,5"));
    EXPECT_FLOAT_EQ (Conversion::toNumber<float> ("0.75"), 0.75f);
    EXPECT_EQ (Conversion::toNumber<int> ("1.234"), 1);
}

} // namespace

// Readers imbue the classic locale, whatever global C++ locale the process sets.
TEST (StringNumbers, ReadersIgnoreTheGlobalCppLocale)
{
    LocaleRestorer restorer;
    // The new locale owns the facet and deletes it with its last reference, so there is no delete
    // here.
    std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    expectDotDecimals();
}

// Writers and readers ignore a C locale with a decimal comma (scripts/install-deps installs one).
TEST (StringNumbers, IgnoresACommaLocale)
{
    // Built before the skip below, so that an early return restores the locales as well.
    LocaleRestorer restorer;
    const char* installed = tessivar::test::commaDecimalLocale();
    if (installed == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    // Making a named C++ locale global also sets the C locale, so this one call switches both.
    std::locale::global (std::locale (installed));
    expectDotDecimals();
}

} // namespace StringNumbersTestFile
