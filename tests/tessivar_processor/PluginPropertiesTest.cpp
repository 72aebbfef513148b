/*
 * Checks the plug-in's fixed descriptor values and the folders it derives from HOME and from the
 * program's own location. Path checks run in child processes: PrintPaths writes NAME=path lines,
 * the parent captures them and valueOf picks out one value. A new process is needed for each setup
 * because the descriptor's folders are built once per process. PrintPaths skips itself unless the
 * child variable is set, so a normal run never prints the real user's paths.
 */
#include "ProcessorTestSupport.h"

#include "PluginProperties/PluginProperties.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace PluginPropertiesTestFile
{
using namespace processor_test;

std::string text (const Vantor::String& value)
{
    // Building a std::string from a null pointer is undefined, so a null string is read as empty.
    return value.getCharPointer() != nullptr ? value.getCharPointer() : "";
}

const PluginProperties& properties()
{
    return Vantor::Singleton<PluginProperties const>::getInstance();
}

TEST (PluginProperties, DescribesTheProduct)
{
    const PluginProperties& p = properties();
    EXPECT_EQ (text (p.getName()), "Tessivar");
    EXPECT_EQ (text (p.getDescription()), "Tessivar");
    EXPECT_EQ (text (p.getVendor()), "Zarn Tones");
    EXPECT_EQ (p.getVersion(), 2020);
    EXPECT_EQ (text (p.getVersionAsString (false)), "2.0.2");
    EXPECT_EQ (text (p.getVersionAsString (true)), "2.0.2.0");
    EXPECT_EQ (p.getNumInputChannels(), 2);
    EXPECT_EQ (p.getNumOutputChannels(), 2);
    EXPECT_FALSE (p.isDoublePrecision());
    EXPECT_EQ (p.getNumParameters(), 287);
    // The bank-file extension is the framework's own.
    EXPECT_EQ (text (p.getProgramBanksExtension()),
               text (Vantor::AudioApplicationDescriptor (false).getProgramBanksExtension()));
    EXPECT_EQ (text (p.getBinaryResourcesExtension()), "rsc");
    EXPECT_EQ (text (p.getGlobalMidiBindingsFileExtension()), "rlmb");
    EXPECT_EQ (&p, &properties());
}

TEST (PluginProperties, FileGettersReturnTheSameObjectEveryCall)
{
    const PluginProperties& p = properties();
    // These three compare addresses, so the getters must hand out references to stored objects;
    // the banks folder is compared by its path text only.
    EXPECT_EQ (&p.getApplicationManualFile(), &p.getApplicationManualFile());
    EXPECT_EQ (&p.getBinaryResourcesFolder(), &p.getBinaryResourcesFolder());
    EXPECT_EQ (&p.getGlobalMidiBindingsFile(), &p.getGlobalMidiBindingsFile());
    EXPECT_EQ (text (p.getProgramBanksFolder().getFullPath()), text (p.getProgramBanksFolder().getFullPath()));
}

// Run in a child process with HOME at a prepared folder: prints the four paths.
TEST (PluginPropertiesChild, PrintPaths)
{
    if (!isChild())
        GTEST_SKIP() << "runs in a child process";
    const PluginProperties& p = properties();
    // The labels are a contract with the parents' valueOf calls, and each path must stay on its
    // own line.
    std::printf ("BANKS=%s\n", text (p.getProgramBanksFolder().getFullPath()).c_str());
    std::printf ("MANUAL=%s\n", text (p.getApplicationManualFile().getFullPath()).c_str());
    std::printf ("RESOURCES=%s\n", text (p.getBinaryResourcesFolder().getFullPath()).c_str());
    std::printf ("BINDINGS=%s\n", text (p.getGlobalMidiBindingsFile().getFullPath()).c_str());
    // The parent uses this as the expected root when no resources folder lies beside the program.
    std::printf (
        "COMMON=%s\n",
        text (Vantor::File::getSpecialLocation (Vantor::File::SpecialLocation::commonApplicationData).getFullPath())
            .c_str());
}

/** The value of "NAME=" in the child's output. */
std::string valueOf (const std::string& output, const std::string& name)
{
    std::istringstream lines (output);
    // Only a match at position 0 counts, so gtest's own output is passed over; for "BANKS", the
    // line "BANKS=/x" gives "/x".
    for (std::string line; std::getline (lines, line);)
        if (line.rfind (name + "=", 0) == 0)
            return line.substr (name.size() + 1);
    // A marker instead of an empty string makes a failed comparison say which line was absent.
    return "<missing " + name + ">";
}

std::set<std::string> entriesBelow (const std::string& folder)
{
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (folder))
        entries.insert (entry.path().string());
    return entries;
}

TEST (PluginProperties, PathsFollowTheDocumentsFolderAndCreateNothing)
{
    // In the second case BANKS must be HOME + "/Papers/Zarn/Velmora/Brannoch/Banks"; in the third,
    // Papers' counterpart Gone does not exist, so the path falls back to /Documents, which itself
    // need not exist.
    struct Case
    {
        const char* name;
        const char* userDirs;   // content of ~/.config/user-dirs.dirs, or null for none
        const char* makeFolder; // a folder made below HOME first, or null
        const char* documents;  // the documents folder expected, below HOME
    };
    const Case cases[] = {
        { "no user-dirs file", nullptr, nullptr, "/Documents" },
        { "documents entry", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers", "/Papers" },
        { "entry naming a missing folder", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", nullptr, "/Documents" },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        tessivar::test::TemporaryFolder home;
        if (c.userDirs != nullptr)
        {
            std::filesystem::create_directories (home.path() + "/.config");
            std::ofstream (home.path() + "/.config/user-dirs.dirs") << c.userDirs;
        }
        if (c.makeFolder != nullptr)
            std::filesystem::create_directories (home.path() + "/" + c.makeFolder);
        // Taken after the setup, so that only entries the child adds or removes make a difference;
        // file contents are not compared.
        const std::set<std::string> before = entriesBelow (home.path());

        const tessivar::test::CommandResult child = runChild ("PluginPropertiesChild.PrintPaths", home.path());
        ASSERT_EQ (child.exitCode, 0) << child.output;

        const std::string product = home.path() + c.documents + "/Zarn/Velmora/Brannoch";
        EXPECT_EQ (valueOf (child.output, "BANKS"), product + "/Banks");
        EXPECT_EQ (valueOf (child.output, "MANUAL"), product + "/Manual/Tessivar - User Manual.pdf");
        EXPECT_EQ (valueOf (child.output, "BINDINGS"), product + "/GlobalMidiBindings.rlmb");
        // The resources are the installation's, the same for every user (where exactly: the next test).
        EXPECT_EQ (valueOf (child.output, "RESOURCES").rfind (home.path(), 0), std::string::npos);

        EXPECT_EQ (entriesBelow (home.path()), before);
    }
}

/** A prefix folder beside this executable (same file system, so a hard link works) with bin/ holding a link to it,
    removed with the object. */
struct LinkedPrefix
{
    LinkedPrefix()
    {
        // Linux resolves this link to the real file, so a symbolic link in bin/ would lead back to
        // the original folder; hence a hard link or a copy.
        const std::filesystem::path executable = std::filesystem::read_symlink ("/proc/self/exe");
        std::string pattern = (executable.parent_path() / "prefix-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a prefix folder");
        root = pattern;
        std::filesystem::create_directories (root / "bin");
        program = root / "bin" / executable.filename();
        // With an error code the failed link does not throw, and the copy gets its turn; a failing
        // copy does throw.
        std::error_code linkFailed;
        std::filesystem::create_hard_link (executable, program, linkFailed);
        if (linkFailed)
            std::filesystem::copy_file (executable, program);
    }
    ~LinkedPrefix()
    {
        // Removal errors are dropped because a destructor must not throw.
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    std::filesystem::path root, program;
};

TEST (PluginProperties, ResourcesFolderIsBesideTheProgramWhenThereElseTheDataFolder)
{
    LinkedPrefix prefix;
    tessivar::test::TemporaryFolder home;
    const std::string beside = (prefix.root / "share/tessivar/Zarn/Velmora/Brannoch/Resources").string();

    // Both rounds share one prefix and program; the second removes the share folder made by the
    // first.
    for (const bool withSkins : { true, false })
    {
        SCOPED_TRACE (withSkins ? "with <prefix>/share/..." : "without");
        if (withSkins)
            std::filesystem::create_directories (beside);
        else
            std::filesystem::remove_all (prefix.root / "share");

        // Runs the linked program rather than this executable, hence no runChild. Inherited shard
        // settings are cleared, or a sharded parent run could make the child leave out the one
        // test it is asked for. The quotes keep paths with spaces whole.
        const tessivar::test::CommandResult child = tessivar::test::runCommand (
            "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE HOME='" + home.path() + "' " +
            childVariable + "=1 '" + prefix.program.string() +
            "' --gtest_filter=PluginPropertiesChild.PrintPaths 2>&1");
        ASSERT_EQ (child.exitCode, 0) << child.output;
        EXPECT_EQ (valueOf (child.output, "RESOURCES"),
                   withSkins ? beside : valueOf (child.output, "COMMON") + "/Zarn/Velmora/Brannoch/Resources");
    }
}

} // namespace PluginPropertiesTestFile
