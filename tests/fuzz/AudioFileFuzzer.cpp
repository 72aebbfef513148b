// Fuzzes the WAV/AIFF reader with raw bytes from memory: full loads, header-only loads and a
// frame window into one object, so that each load also replaces the samples of the one before.
// Every sample of every channel that a load reports is read, so an over-read shows at once.

#include "vantor_audio/files/AudioFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using Vantor::AudioFile;

namespace
{

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "audio_file_fuzzer: %s\n", what);
    std::abort();
}

/** Reads every reported sample; checks the result code and the shape. */
void check (const AudioFile& file, int code, bool headerOnly)
{
    switch (code)
    {
    case 0:
    case -1:
    case -2:
    case -6:
    case -7:
    case -10:
    case -11:
        break;
    default:
        fail ("unknown result code");
    }

    const float* first = file.GetSafePt (0, false);
    if (first == nullptr)
        return;
    if (code == 0 && headerOnly)
        fail ("a header-only load kept samples");
    if (file.GetChannels() == 0 || file.GetSize() == 0)
        fail ("samples without channels or frames");
    if (static_cast<uint64_t> (file.GetSize()) * file.GetChannels() > AudioFile::maxSampleCount)
        fail ("more samples than one load decodes");

    volatile float sink = 0.0f;
    for (unsigned c = 0; c < file.GetChannels(); ++c)
    {
        const float* samples = file.GetSafePt (c, false);
        if (samples != first + static_cast<uint64_t> (c) * file.GetSize())
            fail ("channels are not one after the other");
        for (unsigned i = 0; i < file.GetSize(); ++i)
            sink = sink + samples[i];
    }
    if (file.GetSafePt (file.GetChannels(), false) != nullptr)
        fail ("a channel beyond the count");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // An exact-size copy, so that any read past the block is caught.
    std::vector<unsigned char> block (data, data + size);
    unsigned char* bytes = block.empty() ? nullptr : block.data();
    const auto count = static_cast<unsigned> (size);

    AudioFile file;
    check (file, file.LoadFromMemory (bytes, count, 0, 0, false), false);
    check (file, file.LoadFromMemory (bytes, count, 0, 0, true), true);
    check (file, file.LoadFromMemory (bytes, count, 3, 5, false), false);
    check (file, file.LoadFromMemory (bytes, count, 0xFFFFFFF0u, 0, false), false);
    return 0;
}
