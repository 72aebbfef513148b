#pragma once

#include "Options.h"
#include "WavFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace probe
{

/** Splits a subcommand's arguments into its options (given to Options) and the file paths around them: an argument
    starting with "--" is an option, followed by its value unless it is one of the flags. Throws ProbeError unless
    exactly `count` paths remain. */
inline std::vector<std::string> splitPositional (const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& flagNames, size_t count,
                                                 std::vector<std::string>& optionArguments)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument.rfind ("--", 0) != 0)
        {
            paths.push_back (argument);
            continue;
        }
        optionArguments.push_back (argument);
        const bool isFlag = std::find (flagNames.begin(), flagNames.end(), argument.substr (2)) != flagNames.end();
        if (!isFlag && i + 1 < arguments.size())
            optionArguments.push_back (arguments[++i]);
    }
    if (paths.size() != count)
        throw ProbeError ("expected " + std::to_string (count) + " file paths, got " + std::to_string (paths.size()));
    return paths;
}

/** Reads a WAV file that must hold at least one frame; throws ProbeError otherwise. */
inline Audio readNonEmptyWav (const std::string& path)
{
    Audio audio;
    std::string error;
    if (!readWav (path, audio, error))
        throw ProbeError (error);
    if (audio.numChannels() < 1 || audio.numFrames() < 1)
        throw ProbeError (path + ": no samples");
    if (audio.sampleRate <= 0)
        throw ProbeError (path + ": no sample rate");
    return audio;
}

inline void writeWavOrThrow (const std::string& path, const Audio& audio)
{
    std::string error;
    if (!writeWav (path, audio, error))
        throw ProbeError (error);
}

} // namespace probe
