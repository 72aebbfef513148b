/*
 * Checks how File turns text into a path and how names, extensions, parents and children are then
 * read back from it, mostly by comparing text and not by looking at the disk. The tests feed
 * tables of inputs through File and compare the results as plain bytes. The pathOf and bytesOf
 * helpers turn null into a marker, so that null and empty stay two different answers. Where a
 * result depends on HOME or the working directory, the test sets these up before it builds the
 * File objects, because the expected text is made from their paths.
 */
#include "FileTestSupport.h"

#include "vantor_core/files/File.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilePathTestFile
{

using tessivar::test::TemporaryFolder;
using tessivar::test::TemporaryHome;
using tessivar::test::WorkingDirectory;
using Vantor::File;
using Vantor::String;

namespace
{
// A null File shows as "<null>", so it can never satisfy a check that expects an empty path.
std::string pathOf (const File& file)
{
    return file.isNull() ? std::string ("<null>") : file.getFullPath().toStdString();
}

// The copy is made from a C pointer and ends at the first zero byte, so text after one would not
// take part in a comparison.
std::string bytesOf (const String& text)
{
    return text.isNull() ? std::string ("<null>") : std::string (text.getCharPointer());
}
} // namespace

TEST (FilePath, PlaceholdersTildesAndAbsolutePaths)
{
    TemporaryHome home;
    TemporaryFolder work;
    // Declared after work and so destroyed before it, while the folder it was given is still
    // alive.
    WorkingDirectory cwd (work.path());
    const std::string h = home.path();
    const std::string w = work.path();

    struct Case
    {
        const char* text;
        std::string expected;
    };
    // A leading symbol is replaced as text: with a home of "/tmp/h", "${home}x" becomes "/tmp/hx".
    // Text that starts with neither a known symbol, "/" nor "~" is taken in the working directory.
    // Trailing slashes are dropped, but the root keeps its one. For "../a" with w = "/t/w", rfind
    // finds index 2, substr gives "/t" and the expected path is "/t/a". The "~root" rows rely on
    // the user database giving /root as that account's home.
    const std::vector<Case> cases = {
        { "${documents}/Zarn", h + "/Documents/Zarn" },
        { "${home}", h },
        { "${home}x", h + "x" },                             // no separator is inserted
        { "${documents/Zarn", w + "/${documents/Zarn" },     // no closing brace: ordinary text
        { "x${documents}/Zarn", w + "/x${documents}/Zarn" }, // not at the start: ordinary text
        { "${unknown}/a", w + "/${unknown}/a" },             // an unknown symbol: ordinary text
        { "~", h },
        { "~/", h },
        { "~/x/", h + "/x" },
        { "/a/b///", "/a/b" },
        { "/", "/" },
        { "//", "/" },
        { "/a//b/./c/../d", "/a//b/./c/../d" }, // nothing inside is normalised
        { "~root/x", "/root/x" },
        { "~root", "/root" },
        { "~no_such_user_tessivar/x/", "~no_such_user_tessivar/x/" }, // unknown user: unchanged
        { "a/b", w + "/a/b" },
        { "./a", w + "/a" },
        { "../a", w.substr (0, w.rfind ('/')) + "/a" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pathOf (File (String (c.text))), c.expected) << c.text;
}

TEST (FilePath, NullAndEmptyValues)
{
    const File null;
    const File empty ((String ("")));

    EXPECT_TRUE (null.isNull());
    // A null File equals nothing, not even another null one or itself, so only isNull() can test
    // for it. Two empty ones do compare equal, as checked further down.
    EXPECT_FALSE (null == File());
    EXPECT_FALSE (File::null == File::null);
    EXPECT_EQ (bytesOf (null.getFileName (true)), "<null>");
    EXPECT_FALSE (null.exists());
    EXPECT_FALSE (null.isDirectory());
    EXPECT_TRUE (null.getChildFile (String ("a")).isNull());
    EXPECT_TRUE (null.getParentDirectory().isNull());
    // The extension of a null File is empty text, while its name above is null.
    EXPECT_EQ (bytesOf (null.getFileExtension (true)), "");

    EXPECT_FALSE (empty.isNull());
    EXPECT_FALSE (empty.exists());
    EXPECT_FALSE (empty.isFile());
    EXPECT_EQ (bytesOf (empty.getFileName (true)), "");
    EXPECT_TRUE (empty == File (String ("")));
    EXPECT_FALSE (empty.create().isOk());
    // The first create() made nothing, so the second call fails in the same way and its message
    // can be read.
    EXPECT_EQ (bytesOf (empty.create().getMessage()), "Cannot create parent directory");

    // The trailing slash is gone before the comparison, so both name the same path. Letter case
    // still counts.
    EXPECT_TRUE (File (String ("/a")) == File (String ("/a/")));
    EXPECT_FALSE (File (String ("/a")) == File (String ("/A")));
    EXPECT_TRUE (File::replacePathPlaceholders (String()).isNull());
}

TEST (FilePath, ChildrenAndParents)
{
    TemporaryHome home;
    const File base (String ("/x/y"));
    // Leading "./" and "../" steps are worked off one by one against the base: "./../z" drops
    // "./", climbs from "/x/y" to "/x" and gives "/x/z". Climbing stops at the root, so
    // "../../../../q" gives "/q". A ".." after a first name stays as written, and "..foo" is a
    // name, not a step. "/abs" and "~" leave the base altogether, but "${home}" is ordinary text
    // here, unlike at the start of a File's own text.
    const std::vector<std::pair<const char*, std::string>> children = {
        { "../z", "/x/z" },     { "./z", "/x/y/z" },           { "..", "/x" },
        { "/abs", "/abs" },     { ".cache", "/x/y/.cache" },   { "a/../b", "/x/y/a/../b" },
        { "", "/x/y" },         { "..foo", "/x/y/..foo" },     { "./../z", "/x/z" },
        { "../../../..", "/" }, { "../../../../q", "/q" },     { "z/", "/x/y/z" },
        { "~", home.path() },   { "~/b", home.path() + "/b" }, { "${home}", "/x/y/${home}" },
    };
    for (const auto& [relative, expected] : children)
        EXPECT_EQ (pathOf (base.getChildFile (String (relative))), expected) << relative;

    // The root already ends in a separator, so joining must not give "//a".
    EXPECT_EQ (pathOf (File (String ("/")).getChildFile (String ("a"))), "/a");
    EXPECT_EQ (pathOf (base.getChildFile (String())), "/x/y");

    // The parent of the root is the root itself, so a loop that climbs upwards must stop there and
    // not wait for a null or empty result.
    const std::vector<std::pair<const char*, const char*>> parents = {
        { "/a", "/" }, { "/", "/" }, { "/a/b/c", "/a/b" }, { "/a/b.c/d.e", "/a/b.c" }
    };
    for (const auto& [path, expected] : parents)
        EXPECT_EQ (pathOf (File (String (path)).getParentDirectory()), expected) << path;
}

TEST (FilePath, NamesAndExtensions)
{
    struct Case
    {
        std::string path;
        std::string nameWithExtension, nameWithout, extensionWithDot, extensionWithout;
        bool hidden;
    };
    // The extension begins at the last dot of the last component, so the dot in "/d.e/file" does
    // not count. A name whose only dot comes first, such as ".profile", is its own extension and
    // yet keeps its full name when the extension is left out. In the literals, a space or dot
    // after "\xfe" or "\xa9" ends the hex escape, which would otherwise take in any hex digits
    // that follow.
    const std::vector<Case> cases = {
        { "/d/archive.tar.gz", "archive.tar.gz", "archive.tar", ".gz", "gz", false },
        { "/d.e/file", "file", "file", "", "", false },
        { "/d/.profile", ".profile", ".profile", ".profile", "profile", true },
        { "/d/a.", "a.", "a", ".", "", false },
        { "/d/Bank One.bank", "Bank One.bank", "Bank One", ".bank", "bank", false },
        { "/", "", "", "", "", false },
        { "/d/\xff\xfe name.bank", "\xff\xfe name.bank", "\xff\xfe name", ".bank", "bank", false },
        { "/d/caf\xc3\xa9.json", "caf\xc3\xa9.json", "caf\xc3\xa9", ".json", "json", false },
    };
    for (const auto& c : cases)
    {
        String text;
        // The path goes in as a pointer and a byte count. The first check below shows that bytes
        // which are not valid UTF-8 come out unchanged.
        text.parseRawData (c.path.data(), 0, static_cast<long long> (c.path.size()));
        const File f (text);
        EXPECT_EQ (pathOf (f), c.path);
        EXPECT_EQ (bytesOf (f.getFileName (true)), c.nameWithExtension) << c.path;
        EXPECT_EQ (bytesOf (f.getFileName (false)), c.nameWithout) << c.path;
        EXPECT_EQ (bytesOf (f.getFileExtension (true)), c.extensionWithDot) << c.path;
        EXPECT_EQ (bytesOf (f.getFileExtension (false)), c.extensionWithout) << c.path;
        EXPECT_EQ (f.isHidden(), c.hidden) << c.path;
    }
}

TEST (FilePath, SymbolsAndSeparators)
{
    // The index in this array is the expected number of the location, so the order matters. The
    // nullptr at index 8 stands for a value with no symbol to test and keeps the later entries in
    // place.
    const char* symbols[] = { "${home}",
                              "${documents}",
                              "${desktop}",
                              "${music}",
                              "${videos}",
                              "${pictures}",
                              "${user_application_data}",
                              "${common_application_data}",
                              nullptr,
                              "${programs}",
                              "${temp}",
                              "${current_executable_file}",
                              "${current_application_file}",
                              "${current_working_directory}",
                              "${invoked_executable_file}",
                              "${host_application_path}" };
    for (int value = 0; value < 16; ++value)
    {
        if (symbols[value] != nullptr)
        {
            EXPECT_EQ (File::SpecialLocation::fromSymbol (String (symbols[value])), value) << symbols[value];
        }
    }

    // The match is exact: letter case, both braces and the end of the text all count, and anything
    // else gives -1.
    for (const char* other : { "${Documents}", "documents", "${documents}/", "${}", "" })
        EXPECT_EQ (File::SpecialLocation::fromSymbol (String (other)), -1) << other;
    EXPECT_EQ (File::SpecialLocation::fromSymbol (String()), -1);

    EXPECT_EQ (bytesOf (File::separatorString), "/");
    EXPECT_EQ (bytesOf (File::addTrailingSeparator (String ("/a"))), "/a/");
    EXPECT_EQ (bytesOf (File::addTrailingSeparator (String ("/a/"))), "/a/");
    // Empty text becomes "/", which names the root, so a caller has to deal with an empty path
    // before adding the separator.
    EXPECT_EQ (bytesOf (File::addTrailingSeparator (String (""))), "/");
}

TEST (FilePath, CheckedChildAcceptsOnlyOneLegalComponent)
{
    const File folder (String ("/banks"));
    // 255 characters is the longest name accepted; the entry with one more, 256, is refused.
    const std::string longest (255, 'n');
    const std::vector<std::pair<std::string, bool>> names = {
        { "Rock.bank", true },
        { "Bank One", true },
        { "caf\xc3\xa9", true },
        { "a..b", true },
        { longest, true },
        { longest + "n", false },
        { "", false },
        { ".", false },
        { "..", false },
        { ".hidden", false },
        { "../escape", false },
        { "a/b", false },
        { "/etc/passwd", false },
        { "~", true }, // a plain name here, never the home folder
    };
    // Both functions have to agree: a name that checkFileName refuses gives a null child, never a
    // path outside "/banks". Callers therefore test the child with isNull().
    for (const auto& [name, legal] : names)
    {
        String text;
        text.parseRawData (name.data(), 0, static_cast<long long> (name.size()));
        EXPECT_EQ (File::checkFileName (text).isOk(), legal) << name;
        const File child = folder.getCheckedChildFile (text);
        if (legal)
            EXPECT_EQ (pathOf (child), "/banks/" + name);
        else
            EXPECT_TRUE (child.isNull()) << name;
    }
    // Null text is refused here, whereas getChildFile answers it with the base folder.
    EXPECT_TRUE (folder.getCheckedChildFile (String()).isNull());
    EXPECT_FALSE (File::checkFileName (String()).isOk());
}

} // namespace FilePathTestFile
