/*
 * Runs the application object inside the test process and follows it through a quit. A quit
 * request reaches the static prompt handler, which keeps the answer function, and the test later
 * calls it with 1 to save, 2 to quit without saving the state or 0 to cancel. The results are read
 * back from the settings file in the fixture's fresh home folder. The handler is set before the
 * application exists and cleared after it is gone.
 */
#include "StandaloneTestSupport.h"

#include <fstream>

namespace StandalonePluginWrapperTestFile
{
using standalone_test::StandaloneTest;

/** The application object with its window, the quit prompt answered by the test. */
struct WrapperTest : StandaloneTest
{
    // The answer functions are kept, not called, so a test decides when and how each prompt is
    // answered.
    std::vector<StandalonePluginWrapper::PromptAnswer> prompts;
    std::unique_ptr<StandalonePluginWrapper> app;

    WrapperTest()
    {
        StandalonePluginWrapper::quitPromptHandler = [this] (StandalonePluginWrapper::PromptAnswer answer)
        { prompts.push_back (std::move (answer)); };
    }

    ~WrapperTest() override
    {
        // Covers tests that leave the application running, such as after a cancel. After a
        // completed quit the pointer is already null, so shutdown is not run twice.
        if (app != nullptr)
            app->shutdown();
        app = nullptr;
        // The handler is static and captures this fixture, so it must not outlive it.
        StandalonePluginWrapper::quitPromptHandler = nullptr;
    }

    juce::File settingsFile() const { return juce::File (home.file (".config/Tessivar/Tessivar.settings")); }

    // Belongs before start(), so that the application finds the value when it reads its settings.
    void seed (const juce::String& key, const juce::String& value)
    {
        juce::PropertiesFile file (StandalonePluginWrapper::settingsFileOptions());
        file.setValue (key, value);
        ASSERT_TRUE (file.save());
    }

    void start()
    {
        app = std::make_unique<StandalonePluginWrapper>();
        app->initialise ({});
        pump();
    }

    /** Quits through the prompt with the given answer and shuts down when the application quit. */
    bool quitAnswering (int result)
    {
        app->systemRequestedQuit();
        // The list is not emptied afterwards, so this works once per test. The plain return
        // replaces ASSERT_EQ, which cannot be used in a function that returns a value.
        EXPECT_EQ (prompts.size(), 1u);
        if (prompts.size() != 1)
            return false;
        prompts[0](result);
        // Quitting only posts a stop message. No application loop runs here to act on it, so the
        // shutdown is done by hand.
        const bool quitting = juce::MessageManager::getInstance()->hasStopMessageBeenSent();
        if (quitting)
        {
            app->shutdown();
            app = nullptr;
        }
        return quitting;
    }

    std::unique_ptr<juce::PropertiesFile> stored() const
    {
        // A new object reads the file from disk, so it shows only what was really saved.
        return std::make_unique<juce::PropertiesFile> (StandalonePluginWrapper::settingsFileOptions());
    }
};

TEST_F (WrapperTest, SettingsFileLiesInTheConfigurationFolder)
{
    EXPECT_EQ (StandalonePluginWrapper::settingsFileOptions().getDefaultFile(), settingsFile());
    StandalonePluginWrapper wrapper;
    EXPECT_EQ (wrapper.getApplicationName(), juce::String ("Tessivar"));
    EXPECT_EQ (wrapper.getApplicationVersion(), juce::String ("2.0.2"));
    EXPECT_FALSE (wrapper.moreThanOneInstanceAllowed());
    EXPECT_EQ (juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (wrapper.appProperties.getUserSettings()->getFile(), settingsFile());
}

TEST_F (WrapperTest, SaveStoresTheProcessorStateAndQuits)
{
    start();
    ASSERT_TRUE (quitAnswering (1));
    auto file = stored();
    for (const char* key : { "filterState", "windowX", "windowY", "audioSetup", "shouldMuteInput" })
        EXPECT_TRUE (file->containsKey (key)) << key;

    // Decoded independently: the state's JSON and its closing NUL.
    const std::string script = "import sys, json; sys.path.insert(0, '" TESSIVAR_SOURCE_DIR "/tests/common'); "
                               "import juce_base64; d = juce_base64.decode(sys.stdin.read()); "
                               "assert d.endswith(b'\\0'); print('Session Metadata' in json.loads(d[:-1]))";
    const std::string path = home.file ("state.txt");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool reads it.
    std::ofstream (path) << file->getValue ("filterState");
    const auto result =
        tessivar::test::runCommand (std::string (TESSIVAR_PYTHON) + " -c \"" + script + "\" < '" + path + "' 2>&1");
    EXPECT_EQ (result.output, "True\n");
}

TEST_F (WrapperTest, DontSaveKeepsTheOldStateButStoresTheRest)
{
    // Three bytes encode to four characters, so no save could produce this text; finding it
    // unchanged shows that the state was not written.
    seed ("filterState", "3.old");
    start();
    ASSERT_TRUE (quitAnswering (2));
    auto file = stored();
    EXPECT_EQ (file->getValue ("filterState"), juce::String ("3.old"));
    for (const char* key : { "windowX", "windowY", "audioSetup", "shouldMuteInput" })
        EXPECT_TRUE (file->containsKey (key)) << key;
}

TEST_F (WrapperTest, CancelStoresNothingAndKeepsRunning)
{
    start();
    EXPECT_FALSE (quitAnswering (0));
    // The home folder is new, so after a cancel not even an empty file may exist.
    EXPECT_FALSE (settingsFile().exists());
    ASSERT_NE (app->mainWindow, nullptr);
    EXPECT_TRUE (app->mainWindow->isVisible());
}

TEST_F (WrapperTest, QuitWithTheSettingsDialogOpenClosesItAndAsksAfterwards)
{
    start();
    app->mainWindow->getPluginHolder()->showAudioSettingsDialog();
    pump();
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    const auto asked = juce::Time::getMillisecondCounterHiRes();
    app->systemRequestedQuit();
    // The request must return without asking, as the dialog is still open.
    EXPECT_TRUE (prompts.empty());
    double answered = 0.0;
    // A bounded wait: a prompt that never comes fails the check below instead of hanging the test.
    for (int i = 0; i < 100 && prompts.empty(); ++i)
    {
        pump (5);
        answered = juce::Time::getMillisecondCounterHiRes();
    }
    ASSERT_EQ (prompts.size(), 1u);
    // The prompt has to come after a real delay, not with the next message; 95 leaves some room
    // for timer rounding.
    EXPECT_GE (answered - asked, 95.0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // Answered with cancel, so the application keeps running until the fixture shuts it down.
    prompts[0](0);
}

} // namespace StandalonePluginWrapperTestFile
