#include "vantor_core/json/JSONSerializer.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONUtils.h"

#include "JSONTestTrees.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace JSONSerializerTestFile
{

using tessivar::test::describe;
using tessivar::test::raw;
using Vantor::Array;
using Vantor::JSONParser;
using Vantor::JSONSerializer;
using Vantor::JSONUtils;
using Vantor::NamedVariantSet;
using Vantor::String;
using Vantor::Variant;

namespace
{

std::string written (const Variant& v)
{
    const String text = JSONSerializer::serialize (v);
    return text.isNull() ? "<null>" : text.getCharPointer();
}

Variant arrayOf (std::initializer_list<Variant> elements)
{
    Variant array (Variant::Type::Array);
    for (const Variant& element : elements)
        array.arrayValue().add (element);
    return array;
}

} // namespace

TEST (JSONSerializer, Scalars)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        Variant value;
        std::string text;
    };
    const Case cases[] = {
        { Variant(), "null" },
        { Variant (true), "true" },
        { Variant (false), "false" },
        { Variant (-7), "-7" },
        { Variant (2147483647), "2147483647" },
        { Variant (0.25), "0.250000" },
        { Variant (-0.0), "0" },
        { Variant (0.0), "0" },
        { Variant (1e-7), "0.000000" },
        { Variant (-2.5), "-2.500000" },
        { Variant (1e20), "100000000000000000000.000000" },
        { Variant (std::nan ("")), "null" }, // non-finite numbers would make the document unreadable
        { Variant (infinity), "null" },
        { Variant (-infinity), "null" },
        { Variant ("a\"b\\c"), "\"a\\\"b\\\\c\"" },
        { Variant (""), "\"\"" },
        { Variant ("line\nbreak\t\x01"), "\"line\nbreak\t\x01\"" }, // written as they are
        { Variant ("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB8"), "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB8\"" },
        { Variant (String()), "null" },
        { Variant (Variant::Type::String), "null" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (written (c.value), c.text) << describe (c.value);
}

TEST (JSONSerializer, Layout)
{
    EXPECT_EQ (written (Variant (Variant::Type::Object)), "{  }");
    EXPECT_EQ (written (Variant (Variant::Type::Array)), "[  ]");

    NamedVariantSet members;
    members.set ("Volume", 0.5);
    members.set ("Tags", arrayOf ({ Variant (1), Variant (2) }));
    EXPECT_EQ (written (Variant (members)), "{ \"Volume\" : 0.500000, \"Tags\" : [ 1, 2 ] }");

    NamedVariantSet nested;
    nested.set ("z", Variant (Variant::Type::Object));
    nested.set ("a", arrayOf ({ Variant (Variant::Type::Array), Variant(), Variant ("s") }));
    nested.set ("m", members);
    EXPECT_EQ (
        written (Variant (nested)),
        "{ \"z\" : {  }, \"a\" : [ [  ], null, \"s\" ], \"m\" : { \"Volume\" : 0.500000, \"Tags\" : [ 1, 2 ] } }");
    EXPECT_EQ (JSONSerializer::serializeJSONObject (Variant (members)).toStdString(), written (Variant (members)));
    EXPECT_EQ (JSONSerializer::serializeJSONArray (arrayOf ({ Variant (true) })).toStdString(), "[ true ]");

    // Names are written as stored, without escapes.
    NamedVariantSet backslash;
    backslash.set ("a\\b", 1);
    EXPECT_EQ (written (Variant (backslash)), "{ \"a\\b\" : 1 }");
}

TEST (JSONSerializer, Escape)
{
    EXPECT_EQ (JSONUtils::escape ("a\"b\\c").toStdString(), "a\\\"b\\\\c");
    EXPECT_EQ (JSONUtils::escape ("\\\"").toStdString(), "\\\\\\\"");
    EXPECT_EQ (JSONUtils::escape ("plain/\n").toStdString(), "plain/\n");
    EXPECT_TRUE (JSONUtils::escape (String()).isNull());
}

TEST (JSONSerializer, ReadsBackToAnEqualTree)
{
    NamedVariantSet program;
    program.set ("Name", "Lead \"Cr\xC3\xA9me\" \\ 2");
    program.set ("Version", 3);
    program.set ("Gain", 0.123456);
    program.set ("Negative", -1234.5);
    program.set ("Flags", arrayOf ({ Variant (true), Variant (false) }));
    NamedVariantSet parameter;
    parameter.set ("Name", "Bass");
    parameter.set ("Value", 0.75);
    program.set ("Parameters", arrayOf ({ Variant (parameter), Variant (parameter) }));
    program.set ("Metadata", Variant (Variant::Type::Object));
    program.set ("Empty", Variant (Variant::Type::Array));
    program.set ("\xE4\xB8\xAD\\", "\xF0\x9F\x8E\xB8");
    const Variant original (program);

    Variant back;
    ASSERT_TRUE (JSONParser::parse (JSONSerializer::serialize (original), back).isOk());
    EXPECT_TRUE (back == original) << describe (back);
    EXPECT_EQ (written (back), written (original));

    // What does not survive: a double zero comes back as the int 0, six decimals are kept, a
    // null String and a non-finite number come back null.
    NamedVariantSet lossy;
    lossy.set ("zero", 0.0);
    lossy.set ("fine", 0.1234567);
    lossy.set ("tiny", 4e-7);
    lossy.set ("nullString", String());
    lossy.set ("nan", std::nan (""));
    ASSERT_TRUE (JSONParser::parse (JSONSerializer::serialize (Variant (lossy)), back).isOk());
    EXPECT_EQ (describe (back), "{zero:0,fine:0.123457d,tiny:0d,nullString:null,nan:null}");
}

TEST (JSONSerializer, MalformedTextCannotBreakTheDocument)
{
    // Strings made from raw bytes (file lines, archive names) may end in a cut-off sequence or
    // hold an overlong zero or quote. Each is normalised on its own before it is written, so the
    // closing quote and the rest of the document survive.
    const std::string malformed[] = {
        "ab\xE2",       // cut off before the closing quote
        "ab\xF0\x9F",   // the same with four bytes
        "a\xC0\x80z",   // an overlong zero would end the whole text
        "q\xC0\xA2q",   // an overlong double quote
        "s\xC1\x9C",    // an overlong backslash
        "\xFF\xFE\xFD", // bytes that start no character
        "\x80 stray",   // a stray continuation byte
    };
    for (const std::string& bytes : malformed)
    {
        NamedVariantSet members;
        members.set ("before", 1);
        members.set ("text", raw (bytes));
        members.set ("list", arrayOf ({ Variant (raw (bytes)), Variant (2) }));
        members.set (raw ("name" + bytes), 3);
        members.set ("after", 4);

        const String text = JSONSerializer::serialize (Variant (members));
        Variant back;
        const auto result = JSONParser::parse (text, back);
        ASSERT_TRUE (result.isOk()) << text.toStdString() << ": " << result.getMessage().toStdString();
        ASSERT_TRUE (back.isObject());
        const NamedVariantSet& read = back.objectValue();
        EXPECT_EQ (read.size(), 5) << text.toStdString();
        EXPECT_EQ (read.get ("before").intValue(), 1);
        EXPECT_TRUE (read.get ("text").isString());
        EXPECT_EQ (read.get ("list").arrayValue().getSize(), 2);
        EXPECT_EQ (read.getVariantAt (3).intValue(), 3);
        EXPECT_EQ (read.get ("after").intValue(), 4);

        // What was read is written and read again unchanged.
        Variant again;
        ASSERT_TRUE (JSONParser::parse (JSONSerializer::serialize (back), again).isOk());
        EXPECT_EQ (describe (again), describe (back));
    }
}

TEST (JSONSerializer, MembersAndElementsAreWrittenAsOnTheirOwn)
{
    // An object or array is its members or elements, each written by serialize() on its own, in
    // the layout, and the whole made a String (which normalises it). Malformed names and strings
    // included.
    static const char* const pieces[] = { "a",        "\\",   "\"",       "\xC3\xA9",         "\xC3",        "\x80",
                                          "\xE2\x82", "\xF8", "\xC0\x80", "\xF4\x90\x80\x80", "\xED\xA0\x80" };
    std::mt19937 random (2121);
    const auto pick = [&] (int high) { return std::uniform_int_distribution<int> (0, high) (random); };
    const auto text = [&] { return raw (tessivar::test::randomPieces (random, pieces, 6)); };
    const auto value = [&]() -> Variant
    {
        switch (pick (6))
        {
        case 0:
            return Variant (pick (2000) - 1000);
        case 1:
            return Variant (pick (2000) / 8.0 - 100.0);
        case 2:
            return Variant (String());
        case 3:
            return Variant (pick (1) == 1);
        case 4:
            return Variant();
        case 5:
            return arrayOf ({ Variant (text()), Variant (7) });
        default:
            return Variant (text());
        }
    };

    for (int i = 0; i < 2000; ++i)
    {
        NamedVariantSet members;
        Variant elements (Variant::Type::Array);
        std::string objectPieces = "{ ";
        std::string arrayPieces = "[ ";
        const int count = pick (4);
        for (int m = 0; m < count; ++m)
        {
            const String name = text();
            const Variant member = value();
            members.getProperties().add (Vantor::NamedVariant (name, member));
            elements.arrayValue().add (member);
            objectPieces += std::string (m > 0 ? ", \"" : "\"") + String (name.getCharPointer()).getCharPointer() +
                            "\" : " + written (member);
            arrayPieces += (m > 0 ? ", " : "") + written (member);
        }
        objectPieces += " }";
        arrayPieces += " ]";
        ASSERT_EQ (written (Variant (members)), String (objectPieces).toStdString()) << objectPieces;
        ASSERT_EQ (written (elements), String (arrayPieces).toStdString()) << arrayPieces;
    }
}

} // namespace JSONSerializerTestFile
