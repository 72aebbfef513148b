/*
 * Builds the settings file's location in one place: options() picks the folder by platform and
 * environment, file() resolves it through JUCE, and folder() takes the parent of that.
 */
#include "utils/ApplicationSettingsFile.h"

#include <cstdlib>

juce::PropertiesFile::Options ApplicationSettingsFile::options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tessivar";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    // JUCE would use ~/.Tessivar; the file belongs in the XDG configuration folder.
    const char* configHome = std::getenv ("XDG_CONFIG_HOME");
    // An unset, empty or relative variable falls back to ~/.config; "/data/cfg" gives
    // /data/cfg/Tessivar/Tessivar.settings.
    const juce::String base = configHome != nullptr && juce::File::isAbsolutePath (configHome)
                                  ? juce::String (configHome)
                                  : juce::String ("~/.config");
    // JUCE resolves folderName against the home folder, but an absolute path replaces that base.
    options.folderName = base + "/Tessivar";
#else
    options.folderName = "";
#endif
    return options;
}

juce::File ApplicationSettingsFile::file()
{
    return options().getDefaultFile();
}

juce::File ApplicationSettingsFile::folder()
{
    return file().getParentDirectory();
}
