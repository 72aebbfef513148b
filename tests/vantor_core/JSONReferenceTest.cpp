// The JSON reader and writer checked against Python's json module, in both directions, within
// the documents both accept: valid UTF-8, member names that are not empty and hold no backslash
// or double quote, and (for documents Python writes) strings without control characters.

#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include "JSONTestTrees.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace JSONReferenceTestFile
{

using tessivar::test::canonical;
using Vantor::JSONParser;
using Vantor::JSONSerializer;
using Vantor::NamedVariantSet;
using Vantor::String;
using Vantor::Variant;

namespace
{

// The script answers three commands here: dump prints the trees of given files, generate writes a
// number of small documents, and large writes one big one.
const std::string script = std::string (TESSIVAR_TEST_DATA_DIR) + "/json_reference.py";

// A final line feed adds no empty entry, so the number of lines can be compared directly with the
// number of documents. This relies on each tree being printed on a single line.
std::vector<std::string> lines (const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream (text);
    for (std::string line; std::getline (stream, line);)
        result.push_back (line);
    return result;
}

// Binary mode keeps line endings as they are, which matters because strings may hold carriage
// returns and line feeds. A file that cannot be opened reads as an empty string.
std::string readFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
}

/** Random trees for the writer, within the documents Python reads the same way. */
class TreeMaker
{
public:
    // All choices come from this one generator, so adding or removing a single draw changes every
    // tree made after it.
    explicit TreeMaker (unsigned seed) : random (seed) {}

    Variant container (int depth)
    {
        // A count of 0 is possible, so empty arrays and objects are written too.
        const int count = pick (0, 6);
        if (pick (0, 1) == 0)
        {
            Variant array (Variant::Type::Array);
            for (int i = 0; i < count; ++i)
                array.arrayValue().add (value (depth + 1));
            return array;
        }
        NamedVariantSet members;
        for (int i = 0; i < count; ++i)
            members.set (text (true), value (depth + 1));
        return Variant (members);
    }

private:
    int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }

    Variant value (int depth)
    {
        // Results 8 to 10 make a container, which is 3 in 11. From depth 5 on only 0 to 7 can come
        // up, so the recursion ends: the root is at depth 0 and the deepest container at depth 4,
        // five levels in all.
        switch (pick (0, depth < 5 ? 10 : 7))
        {
        case 0:
            return Variant();
        case 1:
            return Variant (pick (0, 1) == 1);
        case 2:
        {
            // One int in four comes from this list, because a draw over the whole int range would
            // hardly ever hit zero or the two limits.
            const int extremes[] = { 0, -1, 1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };
            return pick (0, 3) == 0 ? Variant (extremes[pick (0, 4)])
                                    : Variant (std::uniform_int_distribution<int> (
                                          std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) (random));
        }
        case 3:
            return Variant (number());
        case 4:
            // One time in six the String is null, which the writer turns into a JSON null and not
            // into an empty string.
            return pick (0, 5) == 0 ? Variant (String()) : Variant (text (false));
        case 5:
        case 6:
        case 7:
            return Variant (text (false));
        default:
            return container (depth);
        }
    }

    double number()
    {
        // Cases 3 to 6 share the default, so four numbers in seven lie between -1 and 1, where the
        // writer's six decimals lose the most.
        switch (pick (0, 6))
        {
        case 0:
        {
            // The draw below must cover exactly these 11 entries. NaN and infinity are written as
            // null, and 1e-7 and 4e-7 round to zero at six decimals.
            const double specials[] = { 0.0,
                                        -0.0,
                                        0.5,
                                        1e-7,
                                        4e-7,
                                        1e300,
                                        -1e300,
                                        1e16,
                                        0.1234565,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity() };
            return specials[pick (0, 10)];
        }
        case 1:
            return std::uniform_real_distribution<double> (-1e6, 1e6) (random);
        case 2:
            // The exponent is drawn evenly, not the value, so small and huge magnitudes are
            // equally likely; an even draw up to 1e300 would give almost nothing but huge numbers.
            return std::pow (10.0, std::uniform_real_distribution<double> (-10.0, 300.0) (random)) *
                   (pick (0, 1) == 0 ? -1.0 : 1.0);
        default:
            return std::uniform_real_distribution<double> (-1.0, 1.0) (random);
        }
    }

    /** Names: not empty, no backslash or double quote. Strings may hold anything but NUL. */
    String text (bool isName)
    {
        static const char* const wide[] = { "\xC3\xA9",         "\xD0\x96",     "\xE4\xB8\xAD", "\xE2\x82\xAC",
                                            "\xED\x9F\xBF",     "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x9F\x8E\xB8",
                                            "\xF4\x8F\xBF\xBF", "\xE2\x80\xA8", "\xC2\xA0" };
        std::string bytes;
        const int length = pick (isName ? 1 : 0, 10);
        for (int i = 0; i < length; ++i)
        {
            const int kind = pick (0, 9);
            if (kind < 3)
            {
                // A multi-byte character is added whole, so the text stays valid UTF-8; length
                // therefore counts characters and not bytes.
                bytes += wide[pick (0, 10)];
                continue;
            }
            // Control characters start at 1, since a NUL would end the text early, and they are
            // kept out of names.
            char c = static_cast<char> (kind == 3 && !isName ? pick (1, 0x1F) : pick (0x20, 0x7F));
            // Names are written and read without escapes, so a quote would end the name early and
            // a backslash would mean something else to Python.
            if (isName && (c == '\\' || c == '"'))
                c = '_';
            if (!isName && kind == 4)
                c = "\"\\/{}[],:"[pick (0, 8)];
            bytes += c;
        }
        return String (bytes);
    }

    std::mt19937 random;
};

} // namespace

TEST (JSONReference, PythonReadsWhatWeWrite)
{
    ASSERT_TRUE (tessivar::test::hasProgram (tessivar::test::pythonExecutable()));
    tessivar::test::TemporaryFolder folder;
    TreeMaker maker (20240611);

    const int count = 300;
    std::vector<std::string> expected;
    std::string paths;
    for (int i = 0; i < count; ++i)
    {
        const String text = JSONSerializer::serialize (maker.container (0));
        Variant readBack;
        const auto result = JSONParser::parse (text, readBack);
        ASSERT_TRUE (result.isOk()) << text.toStdString() << ": " << result.getMessage().toStdString();
        // The expectation is taken from what our reader made of the text, not from the generated
        // tree, because writing already rounds doubles and turns NaN into null. Python has to
        // agree with our reader about the same bytes.
        expected.push_back (canonical (readBack));

        const std::string path = folder.file (std::to_string (i) + ".json");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before Python opens it.
        std::ofstream (path, std::ios::binary) << text.getCharPointer();
        paths += " '" + path + "'";
    }

    const auto python =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + script + "' dump" + paths);
    ASSERT_EQ (python.exitCode, 0);
    const auto actual = lines (python.output);
    // This has to stop the test on a mismatch, because the loop below indexes actual by document
    // number.
    ASSERT_EQ (actual.size(), expected.size());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (actual[size_t (i)], expected[size_t (i)]) << readFile (folder.file (std::to_string (i) + ".json"));
}

TEST (JSONReference, WeReadWhatPythonWrites)
{
    tessivar::test::TemporaryFolder folder;
    const int count = 300;
    const auto python =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + script + "' generate '" +
                                    folder.path() + "' " + std::to_string (count) + " 7");
    ASSERT_EQ (python.exitCode, 0);
    const auto expected = lines (python.output);
    ASSERT_EQ (expected.size(), size_t (count));

    for (int i = 0; i < count; ++i)
    {
        // The script must name its files 0.json, 1.json and so on, in the order of the lines it
        // prints.
        const std::string bytes = readFile (folder.file (std::to_string (i) + ".json"));
        String text;
        // The length is passed along with the bytes, so the whole file content is handed over.
        text.parseRawData (bytes.data(), 0, static_cast<long long> (bytes.size()));
        Variant tree;
        const auto result = JSONParser::parse (text, tree);
        ASSERT_TRUE (result.isOk()) << bytes << ": " << result.getMessage().toStdString();
        EXPECT_EQ (canonical (tree), expected[size_t (i)]) << bytes;
    }
}

TEST (JSONReference, LargeDocumentsBothWays)
{
    // A string value of about 256 KB that is mostly escapes and an object of 20 000 members with
    // repeated names, as Python writes them: we read what Python reads, and Python reads back
    // the same tree from what we write of it.
    tessivar::test::TemporaryFolder folder;
    const std::string theirs = folder.file ("theirs.json");
    const auto python =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + script + "' large '" + theirs + "' 21");
    ASSERT_EQ (python.exitCode, 0);
    const auto expected = lines (python.output);
    ASSERT_EQ (expected.size(), 1u);

    const std::string bytes = readFile (theirs);
    String text;
    text.parseRawData (bytes.data(), 0, static_cast<long long> (bytes.size()));
    Variant tree;
    const auto result = JSONParser::parse (text, tree);
    ASSERT_TRUE (result.isOk()) << result.getMessage().toStdString();
    ASSERT_EQ (tree.objectValue().get ("members").objectValue().size(), 20000);
    // The size is checked as well as the tree, so the test cannot quietly shrink to a small string
    // if the script changes.
    EXPECT_GT (tree.objectValue().get ("escapes").stringValue().getSizeInBytes (false), 150000);
    EXPECT_TRUE (canonical (tree) == expected[0]); // not printed: a megabyte

    const std::string ours = folder.file ("ours.json");
    std::ofstream (ours, std::ios::binary) << JSONSerializer::serialize (tree).getCharPointer();
    const auto readBack =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + script + "' dump '" + ours + "'");
    ASSERT_EQ (readBack.exitCode, 0);
    // The lines Python printed for its own file serve twice: first against our reading of it, and
    // here against its reading of what we wrote from that tree.
    EXPECT_TRUE (lines (readBack.output) == expected);
}

} // namespace JSONReferenceTestFile
