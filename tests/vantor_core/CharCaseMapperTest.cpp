/*
 * Checks the mapping of single characters to lower case in three ways: by the number of characters
 * that change, by chosen rows, and against Python. The last test writes the mapped pairs to a
 * temporary file and has a Python script print the code points that disagree. The count matters to
 * that comparison, because a mapper that changed nothing would leave no pair to disagree.
 */
#include "vantor_core/text/CharCaseMapper.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace CharCaseMapperTestFile
{

using Vantor::CharCaseMapper;

TEST (CharCaseMapper, MapsExactly669CodePointsOfTheBasicPlane)
{
    int mapped = 0;
    // The walk goes on past 0xFFFF to show that nothing above the basic plane is mapped. It needs
    // a wchar_t wider than 16 bits, since a narrower one could never exceed the limit.
    for (wchar_t c = 0; c <= 0x10FFFF; ++c)
    {
        if (CharCaseMapper::toLowerCase (c) != c)
        {
            ++mapped;
            EXPECT_LT (c, 0x10000);
        }
    }
    EXPECT_EQ (mapped, 669);
    EXPECT_EQ (CharCaseMapper::toLowerCase (-1), -1);
}

TEST (CharCaseMapper, TableRows)
{
    struct Case
    {
        wchar_t from, to;
    };
    // Many rows sit at the ends of a mapped range or just beside one: 0xDE goes to 0xFE, while
    // 0xDF stays. The distance varies too: 0x1F08 goes down by 8 to 0x1F00, and both 0x1C4 and
    // 0x1C5 go to 0x1C6.
    const Case cases[] = {
        { 'A', 'a' },       { 'Z', 'z' },       { 0xC0, 0xE0 },     { 0xC9, 0xE9 },       { 0xCE, 0xEE },
        { 0xD7, 0xD7 },     { 0xDE, 0xFE },     { 0xDF, 0xDF },     { 0x100, 0x101 },     { 0x12E, 0x12F },
        { 0x130, 'i' },     { 0x131, 0x131 },   { 0x139, 0x13A },   { 0x147, 0x148 },     { 0x148, 0x148 },
        { 0x178, 0xFF },    { 0x17D, 0x17E },   { 0x181, 0x253 },   { 0x189, 0x189 },     { 0x18E, 0x258 },
        { 0x1BC, 0x1BD },   { 0x1C4, 0x1C6 },   { 0x1C5, 0x1C6 },   { 0x1C7, 0x1C9 },     { 0x1CA, 0x1CC },
        { 0x1CB, 0x1CC },   { 0x1DB, 0x1DC },   { 0x1EE, 0x1EF },   { 0x1F1, 0x1F3 },     { 0x1F2, 0x1F2 },
        { 0x1F4, 0x1F5 },   { 0x216, 0x217 },   { 0x218, 0x218 },   { 0x233, 0x233 },     { 0x386, 0x3AC },
        { 0x38A, 0x3AF },   { 0x38C, 0x3CC },   { 0x38F, 0x3CE },   { 0x3A2, 0x3A2 },     { 0x3AB, 0x3CB },
        { 0x3EE, 0x3EF },   { 0x400, 0x400 },   { 0x401, 0x451 },   { 0x40D, 0x40D },     { 0x40F, 0x45F },
        { 0x42F, 0x44F },   { 0x480, 0x481 },   { 0x4C1, 0x4C2 },   { 0x4C5, 0x4C5 },     { 0x4CB, 0x4CC },
        { 0x4F8, 0x4F9 },   { 0x531, 0x561 },   { 0x556, 0x586 },   { 0x10A0, 0x10D0 },   { 0x10C5, 0x10F5 },
        { 0x1E94, 0x1E95 }, { 0x1E9E, 0x1E9E }, { 0x1EF8, 0x1EF9 }, { 0x1F08, 0x1F00 },   { 0x1F5F, 0x1F57 },
        { 0x1F5A, 0x1F5A }, { 0x1FE9, 0x1FE1 }, { 0x24B6, 0x24D0 }, { 0x24CF, 0x24E9 },   { 0x2C00, 0x2C00 },
        { 0x2C2F, 0x2C2F }, { 0xFF21, 0xFF41 }, { 0xFF3A, 0xFF5A }, { 0x1D400, 0x1D400 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CharCaseMapper::toLowerCase (c.from), c.to) << std::hex << int (c.from);
}

// Every mapping agrees with Unicode's simple lower case as Python knows it, except the places where
// the table keeps an older form: U+0130 goes to plain 'i', U+018E to U+0258 (not U+01DD), and the
// Georgian capitals go to the Mkhedruli letters U+10D0-U+10F5.
TEST (CharCaseMapper, AgreesWithUnicodeWhereItMaps)
{
    tessivar::test::TemporaryFolder folder;
    const std::string path = folder.file ("mapping.txt");
    {
        // The inner block closes the stream, so the pairs are flushed to disk before Python reads
        // them.
        std::ofstream out (path);
        for (wchar_t c = 0; c < 0x10000; ++c)
            if (CharCaseMapper::toLowerCase (c) != c)
                out << int (c) << ' ' << int (CharCaseMapper::toLowerCase (c)) << '\n';
    }
    const std::string script = folder.file ("check.py");
    // This unnamed stream is closed at the end of the statement, so the script is complete before
    // it is run.
    std::ofstream (script) << "import sys\n"
                              "bad = []\n"
                              "for line in open(sys.argv[1]):\n"
                              "    c, low = map(int, line.split())\n"
                              "    if c in (0x130, 0x18E) or 0x10A0 <= c <= 0x10C5:\n"
                              "        continue\n"
                              "    if chr(c).lower() != chr(low):\n"
                              "        bad.append(hex(c))\n"
                              "print(' '.join(bad) if bad else 'none')\n";
    const auto result = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " " + script + " " + path);
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output, "none\n");
}

} // namespace CharCaseMapperTestFile
