#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where the application's settings file lives: "Tessivar.settings" in $XDG_CONFIG_HOME/Tessivar when that variable
    is an absolute path, else in ~/.config/Tessivar. Computed on every call. */
class ApplicationSettingsFile
{
public:
    ApplicationSettingsFile() = delete;

    /** The options that name the settings file (application name, suffix, folder). */
    static juce::PropertiesFile::Options options();

    /** The settings file those options name. */
    static juce::File file();

    /** The folder that holds it. */
    static juce::File folder();
};
