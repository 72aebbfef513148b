#include "graphics/resources/BinaryResources.h"

#include "GuiTestSupport.h"
#include "ProcessorTestSupport.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace BinaryResourcesTestFile
{
using tessivar::test::GuiTest;

const juce::Colour red (255, 0, 0), green (0, 255, 0), blue (0, 0, 255), white (255, 255, 255);

/** The archives of tests/tessivar_editor/make_archives.py (Python's zipfile), written once for the suite. Each case
    reads them through a loader of its own; the loaders live until the test ends, when JUCE's shut-down empties the
    image cache (which keys images by the address of their bytes). */
struct BinaryResourcesLoader : GuiTest
{
    static inline std::unique_ptr<tessivar::test::TemporaryFolder> archives;

    static void SetUpTestSuite()
    {
        archives = std::make_unique<tessivar::test::TemporaryFolder>();
        const tessivar::test::CommandResult made = tessivar::test::runCommand (
            tessivar::test::pythonExecutable() + " -B '" TESSIVAR_TEST_DATA_DIR "/make_archives.py' '" +
            archives->path() + "' 2>&1");
        ASSERT_EQ (made.exitCode, 0) << made.output;
    }

    static void TearDownTestSuite() { archives.reset(); }

    PluginResourceLoader& loaderOn (const std::string& folder)
    {
        loaders.push_back (std::make_unique<PluginResourceLoader> (juce::File (folder)));
        return *loaders.back();
    }

    std::vector<std::unique_ptr<PluginResourceLoader>> loaders;
};

/** Empty for a null image, else the colour of its middle pixel. */
std::optional<juce::Colour> colourOf (const juce::Image& image)
{
    if (image.isNull())
        return std::nullopt;
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}

std::string describe (const std::optional<juce::Colour>& colour)
{
    return colour ? colour->toDisplayString (true).toStdString() : "an empty image";
}

TEST_F (BinaryResourcesLoader, AnswersEachEntryAndOpensEachFolderOnce)
{
    struct Case
    {
        const char* folder;
        const char* entry;
        std::optional<juce::Colour> expected; // nullopt: an empty image
    };
    const Case cases[] = {
        { "Commons", "Red.png", red },              // deflated
        { "Commons", "Green.png", green },          // stored
        { "Commons", "White.png", white },          // loads although entries before it were skipped
        { "Commons", "Twice.png", blue },           // two entries of one name: the later
        { "Commons", "Empty.png", std::nullopt },   // zero-length entry
        { "Commons", "Text.png", std::nullopt },    // not an image
        { "Commons", "Big.png", std::nullopt },     // 64 MiB + 1 byte, deflated: skipped
        { "Commons", "Huge.png", std::nullopt },    // declares about 4 GiB
        { "Commons", "../Escape.png", blue },       // a plain key, never a path
        { "Commons", "sub/Nested.png", green },     // a plain key
        { "Commons", "Missing.png", std::nullopt }, // no such entry
        { "Commons", "red.png", std::nullopt },     // entry names are exact
        { "EQ", "Colour.png", red },
        { "eq", "Colour.png", green },          // another archive, eq.rsc
        { "Amp 1", "Colour.png", blue },        // a folder name with a space
        { "Nowhere", "Red.png", std::nullopt }, // no archive
        { "Empty", "Red.png", std::nullopt },   // a file of 0 bytes
        { "NotZip", "Red.png", std::nullopt },
        { "Truncated", "Red.png", std::nullopt }, // the first half of a good archive
        { "Small", "Blue.png", blue },
    };

    PluginResourceLoader& loader = loaderOn (archives->path());
    std::set<std::string> folders;
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
        {
            SCOPED_TRACE (std::string (c.folder) + "/" + c.entry);
            folders.insert (c.folder);
            const std::optional<juce::Colour> seen = colourOf (loader.getImage (c.folder, c.entry));
            EXPECT_EQ (describe (seen), describe (c.expected));
        }
    // One archive per distinct folder, whatever the number of requests.
    EXPECT_EQ (loader.getNumArchives(), int (folders.size()));

    // The names that look like paths wrote nothing anywhere.
    EXPECT_FALSE (std::filesystem::exists (std::filesystem::path (archives->path()).parent_path() / "Escape.png"));
    EXPECT_FALSE (std::filesystem::exists (std::filesystem::path (archives->path()) / "sub"));
}

TEST_F (BinaryResourcesLoader, DamagedArchivesGiveWhatTheyStillHoldOrNothing)
{
    PluginResourceLoader& loader = loaderOn (archives->path());
    for (const char* folder : { "TruncatedTail", "Flipped0", "Flipped1", "Flipped2", "Flipped3", "Flipped4", "Flipped5",
                                "Flipped6", "Flipped7" })
        for (const char* entry : { "Red.png", "Green.png", "Blue.png" })
        {
            SCOPED_TRACE (std::string (folder) + "/" + entry);
            const juce::Image image = loader.getImage (folder, entry);
            if (image.isValid())
            {
                EXPECT_GT (image.getWidth() * image.getHeight(), 0);
            }
        }
    EXPECT_EQ (loader.getNumArchives(), 9);
}

TEST_F (BinaryResourcesLoader, AMissingArchiveStaysMissingForTheLoadersLife)
{
    tessivar::test::TemporaryFolder folder;
    PluginResourceLoader& loader = loaderOn (folder.path());
    EXPECT_TRUE (loader.getImage ("Small", "Red.png").isNull());
    std::filesystem::copy_file (archives->file ("Small.rsc"), folder.file ("Small.rsc"));
    EXPECT_TRUE (loader.getImage ("Small", "Red.png").isNull());
    EXPECT_EQ (loader.getNumArchives(), 1);
    // A loader built now finds it.
    EXPECT_EQ (describe (colourOf (loaderOn (folder.path()).getImage ("Small", "Red.png"))), describe (red));
}

TEST_F (BinaryResourcesLoader, AFolderOrAFifoAtTheArchivePathIsAnEmptyArchiveAtOnce)
{
    tessivar::test::TemporaryFolder withFolder;
    std::filesystem::create_directory (withFolder.file ("Commons.rsc"));
    EXPECT_TRUE (loaderOn (withFolder.path()).getImage ("Commons", "Red.png").isNull());

    tessivar::test::TemporaryFolder withFifo;
    const std::string fifo = withFifo.file ("Commons.rsc");
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    PluginResourceLoader& loader = loaderOn (withFifo.path());
    std::packaged_task<bool()> request ([&loader] { return loader.getImage ("Commons", "Red.png").isNull(); });
    std::future<bool> answer = request.get_future();
    std::thread helper (std::move (request));
    if (answer.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the request blocked on the FIFO";
        // Let the blocked reader finish: open and close the write end.
        const int writer = ::open (fifo.c_str(), O_WRONLY);
        if (writer >= 0)
            ::close (writer);
    }
    helper.join();
    EXPECT_TRUE (answer.get());
    EXPECT_EQ (loader.getNumArchives(), 1);
}

TEST_F (BinaryResourcesLoader, TheProcessLoaderReadsTheCheckerSkinsBesideTheTestExecutable)
{
    // The GUI test executables lie in tests/checker/bin/, so the product's resources folder is the checker set.
    const juce::Image byName = BinaryResources::getImage ("IconClose.png");
    const juce::Image byFolder = BinaryResources::getImage ("Commons", "IconClose.png");
    ASSERT_TRUE (byName.isValid());
    EXPECT_TRUE (byName == byFolder);
    EXPECT_EQ (describe (colourOf (byName)), describe (tessivar::test::checkerColour ("Commons", "IconClose.png")));
    EXPECT_EQ (byName.getWidth(), 56);

    // The process has asked for an image: the test hook changes nothing now.
    EXPECT_FALSE (PluginResourceLoader::useFolderForTests (juce::File (archives->path())));
    EXPECT_EQ (describe (colourOf (BinaryResources::getImage ("Commons", "IconGear.png"))),
               describe (tessivar::test::checkerColour ("Commons", "IconGear.png")));
    EXPECT_TRUE (BinaryResources::getImage ("Commons", "Red.png").isNull());
}

constexpr const char* folderVariable = "TESSIVAR_LOADER_TEST_FOLDER";

// Run in a child process: the test hook, called before any image request, points the process loader elsewhere.
TEST (BinaryResourcesChild, UseFolderForTestsBeforeTheFirstRequest)
{
    if (!processor_test::isChild())
        GTEST_SKIP() << "runs in a child process";
    juce::ScopedJuceInitialiser_GUI juce;
    ASSERT_NE (std::getenv (folderVariable), nullptr);
    EXPECT_TRUE (PluginResourceLoader::useFolderForTests (juce::File (std::getenv (folderVariable))));
    EXPECT_EQ (describe (colourOf (BinaryResources::getImage ("Commons", "Red.png"))), describe (red));
    EXPECT_EQ (describe (colourOf (BinaryResources::getImage ("Twice.png"))), describe (blue));
    EXPECT_TRUE (BinaryResources::getImage ("IconClose.png").isNull());
    EXPECT_FALSE (PluginResourceLoader::useFolderForTests (juce::File (std::getenv (folderVariable))));
}

TEST_F (BinaryResourcesLoader, UseFolderForTestsWorksOnlyBeforeTheFirstRequest)
{
    ::setenv (folderVariable, archives->path().c_str(), 1);
    const tessivar::test::CommandResult child =
        processor_test::runChild ("BinaryResourcesChild.UseFolderForTestsBeforeTheFirstRequest", home.path());
    ::unsetenv (folderVariable);
    EXPECT_EQ (child.exitCode, 0) << child.output;
    EXPECT_NE (child.output.find ("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

TEST (BinaryResources, ImageTransformIsOneSharedHalfScale)
{
    const juce::AffineTransform& transform = BinaryResources::getImageTransform();
    EXPECT_EQ (&transform, &BinaryResources::getImageTransform());
    float x = 2.0f, y = 4.0f;
    transform.transformPoint (x, y);
    EXPECT_EQ (x, 1.0f);
    EXPECT_EQ (y, 2.0f);
}

} // namespace BinaryResourcesTestFile
