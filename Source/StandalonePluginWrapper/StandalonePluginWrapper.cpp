#include "StandalonePluginWrapper/StandalonePluginWrapper.h"

#include "utils/ApplicationSettingsFile.h"

#include <cmath>

std::function<void (StandalonePluginWrapper::PromptAnswer)> StandalonePluginWrapper::quitPromptHandler;

StandalonePluginWrapper::StandalonePluginWrapper()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    appProperties.setStorageParameters (settingsFileOptions());
}

StandalonePluginWrapper::~StandalonePluginWrapper() = default;

juce::PropertiesFile::Options StandalonePluginWrapper::settingsFileOptions()
{
    // One rule for the settings file, the usage-database key's second source and the account file.
    return ApplicationSettingsFile::options();
}

const juce::String StandalonePluginWrapper::getApplicationName()
{
    return "Tessivar";
}

const juce::String StandalonePluginWrapper::getApplicationVersion()
{
    return "2.0.2";
}

bool StandalonePluginWrapper::moreThanOneInstanceAllowed()
{
    return false;
}

void StandalonePluginWrapper::anotherInstanceStarted (const juce::String&) {}

StandalonePluginEditor* StandalonePluginWrapper::createWindow()
{
    return new StandalonePluginEditor (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), StandalonePluginHolder::applicationChannelConfigurations());
}

void StandalonePluginWrapper::initialise (const juce::String&)
{
    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);
}

void StandalonePluginWrapper::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

// JUCE's timer thread counts the time it already slept against a timer started while it sleeps, so a single
// callAfterDelay can fire well before its delay; the quit request re-arms until the moment has really come.
static void callQuitAgainAt (double dueMs)
{
    const double leftMs = dueMs - juce::Time::getMillisecondCounterHiRes();
    if (leftMs > 0.0)
    {
        juce::Timer::callAfterDelay (juce::jmax (1, static_cast<int> (std::ceil (leftMs))),
                                     [dueMs] { callQuitAgainAt (dueMs); });
        return;
    }
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void StandalonePluginWrapper::systemRequestedQuit()
{
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The prompt waits until the dialogs have closed.
        callQuitAgainAt (juce::Time::getMillisecondCounterHiRes() + 100.0);
        return;
    }

    // The result arrives on the message thread; the application may be gone by then only if the loop ended.
    auto answer = [] (int result)
    {
        if (auto* app = dynamic_cast<StandalonePluginWrapper*> (juce::JUCEApplicationBase::getInstance()))
            app->handleQuitPromptResult (result);
    };

    if (quitPromptHandler)
    {
        quitPromptHandler (answer);
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (TRANS ("Do you want to save the current settings?"))
                                      .withMessage (TRANS ("Your changes will be lost if you don't save them."))
                                      .withButton (TRANS ("Save"))
                                      .withButton (TRANS ("Don't Save"))
                                      .withButton (TRANS ("Cancel")),
                                  answer);
}

void StandalonePluginWrapper::handleQuitPromptResult (int result)
{
    if (result == 1)
    {
        if (mainWindow != nullptr)
            if (StandalonePluginHolder* holder = mainWindow->getPluginHolder())
                holder->savePluginState();
        quit();
    }
    else if (result == 2)
    {
        quit();
    }
}
