/*
 * Checks the configuration that makeSwapfieldClientConfig() builds and the default bodies of
 * SwapfieldPluginInterface. The configuration tests work in a temporary HOME, compare file paths
 * and endpoint URLs, and vary the override file that decides the base address. They end by
 * counting what lies in the HOME, which shows that asking for a configuration creates no files or
 * folders. The interface test uses a plugin that overrides just what it must, so the calls made on
 * it run the inherited bodies.
 */
#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"

#include "SwapfieldServiceAddresses.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace SwapfieldPluginImplTestFile
{
using tessivar::test::TemporaryHome;

const juce::String defaultBase (SwapfieldServiceAddresses::base);
const juce::String alternativeBase (SwapfieldServiceAddresses::alternative);

/** Every endpoint URL starts with the base and is the base followed by its path. */
void expectBase (const SwapfieldClient::Config& config, const juce::String& base)
{
    const juce::String* first = &config.mRegisterUrl;
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (first[i].startsWith (base)) << first[i];
    EXPECT_EQ (config.mRegisterUrl, base + "/v1/register");
    EXPECT_EQ (config.mSearchUserUrl, base + "/v1/search_user");
}

TEST (SwapfieldPluginImpl, ConfigurationValues)
{
    TemporaryHome home;
    const auto config = makeSwapfieldClientConfig();
    EXPECT_EQ (config.mProductType, "velmora_brannoch");
    EXPECT_EQ (config.mProductName, "Tessivar");
    EXPECT_EQ (config.mProductVersion, "2.0.0");
    EXPECT_EQ (config.mPresetApiVersion, "2.0.0");
    EXPECT_EQ (config.mTimeoutMs, 10000);
    // The folder expected when XDG_DATA_HOME is not set: the data folder is then .local/share
    // under HOME.
    const juce::String folder (home.path() + "/.local/share/Zarn/Velmora/Brannoch");
    EXPECT_EQ (config.mSessionFile.getFullPathName(), folder + "/.sf");
    EXPECT_EQ (config.mUsageDatabaseFile.getFullPathName(), folder + "/.dbsf");
    EXPECT_EQ (config.mImageCacheFolder.getFullPathName(), folder + "/img_cache");
    expectBase (config, defaultBase);
    EXPECT_TRUE (defaultBase.startsWith ("https://") && alternativeBase.startsWith ("https://"));
    // The override cases tell "no file" from "file refused" by these two addresses, which works
    // only while they differ.
    EXPECT_NE (defaultBase, alternativeBase);

    ::setenv ("XDG_DATA_HOME", home.file ("data").c_str(), 1);
    // XDG_DATA_HOME takes the place of HOME/.local/share, and the rest of the path stays the same.
    // The variable belongs to the whole process, so it is removed again before later tests build
    // their paths.
    EXPECT_EQ (makeSwapfieldClientConfig().mSessionFile.getFullPathName(),
               juce::String (home.path() + "/data/Zarn/Velmora/Brannoch/.sf"));
    ::unsetenv ("XDG_DATA_HOME");
    // Neither .local nor data may have appeared: the configuration names its files without making
    // their folders.
    EXPECT_EQ (juce::File (home.path()).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (SwapfieldPluginImpl, OverrideFileChoosesTheBase)
{
    TemporaryHome home;
    const juce::File documents (home.file ("Documents"));
    const juce::File overrideFile = documents.getChildFile ("Zarn/Velmora/Brannoch/swapfield_service_url.txt");

    struct Case
    {
        const char* name;
        // Absent and empty are different cases: no file gives the default base, an empty file the
        // alternative one.
        std::optional<std::string> text; // none: no file
        juce::String base;
    };
    const std::vector<Case> cases = {
        { "no file", std::nullopt, defaultBase },
        { "empty", "", alternativeBase },
        { "https", "https://a.example", "https://a.example" },
        { "HTTPS", "HTTPS://a.example", "HTTPS://a.example" },
        { "http to 127.0.0.1", "http://127.0.0.1:8080", "http://127.0.0.1:8080" },
        { "http to localhost", "http://localhost:8080", "http://localhost:8080" },
        { "http elsewhere", "http://a.example", alternativeBase },
        { "http to localhost as a user name", "http://localhost@a.example", alternativeBase },
        { "http to localhost with a word for a port", "http://localhost:x", alternativeBase },
        { "ftp", "ftp://x", alternativeBase },
        { "a bare name", "x.com", alternativeBase },
        { "not a web address", "swapfield", alternativeBase },
        { "a final line break", "https://a.example\n", "https://a.example\n" },
        { "CRLF", "https://a.example\r\n", "https://a.example\r\n" },
        { "not UTF-8", "https://a.example\xf0", alternativeBase },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts without a file, so its result does not depend on the case before it.
        overrideFile.deleteFile();
        if (c.text)
        {
            ASSERT_TRUE (overrideFile.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (overrideFile.create().wasOk()); // replaceWithData deletes the file for no bytes
            if (!c.text->empty())
            {
                // Written as raw bytes, so that the CRLF and the lone 0xf0 byte reach the file
                // unchanged.
                ASSERT_TRUE (overrideFile.replaceWithData (c.text->data(), c.text->size()));
            }
        }
        expectBase (makeSwapfieldClientConfig(), c.base);
    }

    // A folder at the override path is no override file.
    ASSERT_TRUE (overrideFile.deleteFile());
    ASSERT_TRUE (overrideFile.createDirectory().wasOk());
    expectBase (makeSwapfieldClientConfig(), defaultBase);
    // The folder has to go before the same path can hold a file again in the steps below.
    ASSERT_TRUE (overrideFile.deleteRecursively());

    // A file that cannot be read reads as empty text.
    if (::geteuid() != 0)
    {
        ASSERT_TRUE (overrideFile.replaceWithText ("https://a.example"));
        ASSERT_EQ (::chmod (overrideFile.getFullPathName().toRawUTF8(), 0), 0);
        expectBase (makeSwapfieldClientConfig(), alternativeBase);
        // Deleting takes write permission on the folder, not on the file, so mode 0 does not
        // prevent it.
        ASSERT_TRUE (overrideFile.deleteFile());
    }

    // Read afresh on every call.
    ASSERT_TRUE (overrideFile.replaceWithText ("https://first.example"));
    expectBase (makeSwapfieldClientConfig(), "https://first.example");
    ASSERT_TRUE (overrideFile.replaceWithText ("https://second.example"));
    // The second address differs from the first, so a base remembered from the earlier call would
    // fail here.
    expectBase (makeSwapfieldClientConfig(), "https://second.example");

    // Nothing was created but the test's own files.
    EXPECT_FALSE (juce::File (home.file (".local")).exists());
    // The one entry is the Documents folder, made by the test to hold the override file.
    EXPECT_EQ (juce::File (home.path()).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

/** Only the operations without a body in the interface. */
struct MinimalPlugin : SwapfieldPluginInterface
{
    SwapfieldClient::Config getSwapfieldClientConfig() const override { return makeSwapfieldClientConfig(); }
    AccountIdentityService* getAccountIdentityService() override { return nullptr; }
    std::optional<std::uint8_t> getEntityType (const ProgramInterface&) const override { return std::nullopt; }
    std::string getPresetName (const ProgramInterface&) const override { return {}; }
    // A DynamicObject is reference-counted and starts with a count of zero, so a caller has to put
    // it into a var or a ReferenceCountedObjectPtr for it to be freed.
    juce::DynamicObject* getPresetMetadata (const ProgramInterface&) const override { return new juce::DynamicObject(); }
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface&) const override { return {}; }
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock&, std::string) override
    {
        return nullptr;
    }
    juce::Result saveProgramIntoFolder (const ProgramInterface&, std::string, std::string, std::string) override
    {
        return juce::Result::fail ("NOT SUPPORTED!");
    }
    juce::Result canSaveProgramIntoFolder (std::string, std::string, std::string) override
    {
        return juce::Result::fail ("NOT SUPPORTED!");
    }
    std::vector<std::string> getExistingFolderChoices (std::string) const override { return {}; }
    std::string getMetadataText (const juce::var&, std::string) const override { return {}; }
    bool isViewInListMode() const override { return false; }
    void setViewInListMode (bool) override {}
};

TEST (SwapfieldPluginImpl, InterfaceDefaults)
{
    // Held through the interface type, as a caller would hold it. None of the four operations
    // called below is overridden in MinimalPlugin.
    std::unique_ptr<SwapfieldPluginInterface> plugin = std::make_unique<MinimalPlugin>();
    const auto program = std::make_shared<SwapfieldPluginInterface::ProgramInterface>();
    EXPECT_TRUE (plugin->canUploadProgram (*program).wasOk());
    EXPECT_EQ (plugin->getConfirmationMessage (*program), std::nullopt);
    EXPECT_TRUE (plugin->getEntityFilterOptions().empty());

    // A second owner to give away: program keeps the object alive, so its address can still be
    // compared after given has been moved from.
    auto given = program;
    ASSERT_EQ (program.use_count(), 2);
    // The count is 2 before the call, for program and given, and 2 after it, for program and
    // returned. A copy kept inside would make it 3.
    const auto returned = plugin->transformProgramForSF (std::move (given));
    EXPECT_EQ (returned.get(), program.get());
    EXPECT_EQ (given, nullptr);
    EXPECT_EQ (program.use_count(), 2); // the one moved in came back out: no copy was kept or lost
}

} // namespace SwapfieldPluginImplTestFile
