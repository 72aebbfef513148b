#pragma once

#include <string>
#include <vector>

namespace probe
{

/** De-interleaved audio: samples[channel][frame], full scale +-1. */
struct Audio
{
    int sampleRate = 0;
    std::vector<std::vector<double>> samples;

    int numChannels() const { return static_cast<int> (samples.size()); }
    int numFrames() const { return samples.empty() ? 0 : static_cast<int> (samples.front().size()); }
};

/** Reads a RIFF/WAVE file: PCM of 8, 16, 24 or 32 bits, or IEEE float of 32 or 64 bits (also in the extensible
    format). Every size in the file is checked against the bytes present; a malformed or truncated file gives false
    and a message, never a partial read. */
bool readWav (const std::string& path, Audio& audio, std::string& error);

/** Writes 32-bit float WAVE. The file is written beside the target under a temporary name and renamed over it
    only when complete, so an existing file is never left half-written. */
bool writeWav (const std::string& path, const Audio& audio, std::string& error);

} // namespace probe
