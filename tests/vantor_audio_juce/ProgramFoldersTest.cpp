/*
 * Pins down the rules by which ProgramFolders turns program names into files and reads folders
 * back. The first tests work on names and paths alone: matching an extension, making a name legal,
 * making it unique and joining it to a folder. The last two write real files below a temporary
 * home, then list the folder and parse the documents. Failures are expected as null files, empty
 * arrays or failed results, so callers have to check for these.
 */
#include "FolderFixtures.h"

#include "vantor_audio/juce_ext/ProgramFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProgramFoldersTestFile
{

using Vantor::Array;
using Vantor::File;
using Vantor::String;
using Vantor::Variant;
using Vantor::juce_ext::ProgramFolders;

namespace
{

// Shows null as a visible marker, so that a comparison can tell a null string from an empty one.
std::string text (const String& value)
{
    return value.isNull() ? std::string ("<null>") : value.toStdString();
}

TEST (ProgramFolders, ExtensionTakesTheDotOnlyWhenTheWantedExtensionHasOne)
{
    struct Case
    {
        const char* path;
        const char* wanted;
        bool matches;
    };
    // The wanted text is compared with the whole extension, with case respected. With ".json" the
    // dot takes part in the comparison, with "json" it is left out, so "..json" and "son" both
    // fail. Only the last dot of the file name counts: "A.tar.json" has the extension "json",
    // "A.json.bak" does not, and a dot in the folder's name is ignored.
    const Case cases[] = {
        { "/f/A.json", "json", true },
        { "/f/A.json", ".json", true },
        { "/f/A.json", "JSON", false },
        { "/f/A.json", "son", false },
        { "/f/A.json", "..json", false },
        { "/f/A.json", "", false },
        { "/f/A.json.bak", "json", false },
        { "/f/A.tar.json", "json", true },
        { "/f/notes.txt", "json", false },
        { "/f/A.bank", ".bank", true },
        { "/f/A.bank", "bank", true },
        { "/f/Ajson", "json", false },
        { "/f.json/A", "json", false },
        { "/f/A", "", true },
        { "/f/A", ".", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProgramFolders::hasExtension (File (String (c.path)), String (c.wanted)), c.matches)
            << c.path << " wanted '" << c.wanted << "'";

    // A null file or a null extension matches nothing, whereas the empty extension above does
    // match a file that has none.
    EXPECT_FALSE (ProgramFolders::hasExtension (File::null, String ("json")));
    EXPECT_FALSE (ProgramFolders::hasExtension (File (String ("/f/A.json")), String::null));
}

TEST (ProgramFolders, FileNamesAreLegalVisibleAndNeverEmpty)
{
    const String replacement ("User Preset 1");
    struct Case
    {
        std::string name;
        std::string fileName;
    };
    // Illegal and control characters are dropped, not replaced, while leading dots and surrounding
    // spaces are stripped. The order matters: "../../etc/passwd" without its slashes is
    // "....etcpasswd", and only then can all the leading dots go. Stripping the dots first would
    // leave "..etcpasswd", a hidden file. Dots inside or at the end of a name stay, and a name
    // with nothing left becomes the replacement.
    const Case cases[] = {
        { "Default", "User Preset 1" }, // the one exact name that is replaced
        { "default", "default" },       // other cases of it are ordinary names
        { "Clean", "Clean" },
        { ".Clean", "Clean" },
        { "...Clean", "Clean" },
        { "  Lead  ", "Lead" },
        { ". .Hidden", "Hidden" },
        { "AC/DC", "ACDC" },
        { "../../etc/passwd", "etcpasswd" },
        { "a\\b:c*d?e\"f<g>h|i#j@k,l;m^n", "abcdefghijklmn" },
        { "Line\nBreak", "LineBreak" },
        { "Tab\tStop\r", "TabStop" },
        { std::string ("Bell\x07\x7f", 6), "Bell" },
        { "Vol. 2", "Vol. 2" },
        { "Crunch.", "Crunch." },
        { "Grün Ämp", "Grün Ämp" },
        { ".", "User Preset 1" },
        { "..", "User Preset 1" },
        { "...", "User Preset 1" },
        { "/", "User Preset 1" },
        { "?*:", "User Preset 1" },
        { "", "User Preset 1" },
        { "   ", "User Preset 1" },
        { "\n\t", "User Preset 1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (ProgramFolders::toFileName (String (c.name), replacement)), c.fileName) << c.name;

    // A null name is treated like an empty one and takes the replacement.
    EXPECT_EQ (text (ProgramFolders::toFileName (String::null, replacement)), "User Preset 1");

    // Long names keep the length limit of legal file names (128 characters).
    const std::string longName (300, 'x');
    EXPECT_EQ (ProgramFolders::toFileName (String (longName), replacement).length(), 128);
}

TEST (ProgramFolders, LaterNamesAreSuffixedIgnoringCase)
{
    Array<String> taken;
    EXPECT_EQ (text (ProgramFolders::makeUnique (String ("Lead"), taken)), "Lead");

    taken.add (String ("Lead"));
    taken.add (String ("lead 2"));
    // "LEAD" collides with "Lead" and "LEAD 2" with "lead 2", so 3 is the first free number; the
    // requested spelling is kept.
    EXPECT_EQ (text (ProgramFolders::makeUnique (String ("LEAD"), taken)), "LEAD 3");
    // A number already in the name is not counted up: the suffix goes after the whole name, giving
    // "Lead 2 2" and not "Lead 3".
    EXPECT_EQ (text (ProgramFolders::makeUnique (String ("Lead 2"), taken)), "Lead 2 2");
    EXPECT_EQ (text (ProgramFolders::makeUnique (String ("Clean"), taken)), "Clean");
}

TEST (ProgramFolders, ChildFilesAddOneDot)
{
    // The test creates no such folder, so the paths have to come from joining text, not from
    // looking at the disk.
    const File folder (String ("/banks/Rock"));
    EXPECT_EQ (text (ProgramFolders::childFile (folder, String ("Clean"), String ("json")).getFullPath()),
               "/banks/Rock/Clean.json");
    EXPECT_EQ (text (ProgramFolders::childFile (folder, String ("Clean"), String (".json")).getFullPath()),
               "/banks/Rock/Clean.json");
    EXPECT_EQ (text (ProgramFolders::childFile (folder, String ("Vol. 2"), String ("json")).getFullPath()),
               "/banks/Rock/Vol. 2.json");

    // A name that is not one visible component gives no file at all.
    EXPECT_TRUE (ProgramFolders::childFile (folder, String ("a/b"), String ("json")).isNull());
    // An empty name would otherwise produce "/banks/Rock/.json", a hidden file without a name of
    // its own.
    EXPECT_TRUE (ProgramFolders::childFile (folder, String (""), String (".json")).isNull());
}

TEST (ProgramFolders, ListingsPutFoldersFirstThenNamesIgnoringCase)
{
    tessivar::test::TemporaryHome home;
    const std::string root = home.file ("Listing");
    tessivar::test::writeFile (root + "/b.json", "{}");
    tessivar::test::writeFile (root + "/A.json", "{}");
    tessivar::test::writeFile (root + "/notes.txt", "notes");
    tessivar::test::writeFile (root + "/zeta/x.json", "{}");
    tessivar::test::writeFile (root + "/Beta/x.json", "{}");
    tessivar::test::writeFile (root + "/.hidden/x.json", "{}");

    const Array<File> entries = ProgramFolders::listSorted (File (String (root)));
    std::vector<std::string> names;
    for (int i = 0; i < entries.getSize(); ++i)
        names.push_back (text (entries[i].getFileName (true)));
    // Folders come first even where their names sort later, as "zeta" does against "A.json".
    // Hidden entries and files of other types are listed too, so a caller that wants only programs
    // has to filter.
    EXPECT_EQ (names, (std::vector<std::string>{ ".hidden", "Beta", "zeta", "A.json", "b.json", "notes.txt" }));

    // A missing folder, a path that is a file and an empty folder all give an empty array, so the
    // size alone does not tell them apart.
    EXPECT_EQ (ProgramFolders::listSorted (File (String (root + "/missing"))).getSize(), 0);
    EXPECT_EQ (ProgramFolders::listSorted (File (String (root + "/A.json"))).getSize(), 0);
    std::filesystem::create_directories (root + "/empty");
    EXPECT_EQ (ProgramFolders::listSorted (File (String (root + "/empty"))).getSize(), 0);
}

TEST (ProgramFolders, ReadingRefusesWhatIsNotAParsableFile)
{
    tessivar::test::TemporaryHome home;
    tessivar::test::writeFile (home.file ("good.json"), "{ \"Name\" : \"X\" }");
    tessivar::test::writeFile (home.file ("cut.json"), "{ \"Name\" : \"X\", \"Programs\" : [ { \"Name\" : ");
    // Writing a file below it makes "folder.json" a folder, which has the right extension but
    // cannot be read as a document.
    tessivar::test::writeFile (home.file ("folder.json/inside"), "");

    // One variant serves all the reads. After a failed read only the result is checked, so these
    // tests promise nothing about what the variant then holds.
    Variant json;
    EXPECT_TRUE (ProgramFolders::readJSON (File (String (home.file ("good.json"))), json).isOk());
    EXPECT_TRUE (json.isObject());

    EXPECT_FALSE (ProgramFolders::readJSON (File (String (home.file ("cut.json"))), json).isOk());
    EXPECT_FALSE (ProgramFolders::readJSON (File (String (home.file ("folder.json"))), json).isOk());
    EXPECT_FALSE (ProgramFolders::readJSON (File (String (home.file ("missing.json"))), json).isOk());
}

} // namespace

} // namespace ProgramFoldersTestFile
