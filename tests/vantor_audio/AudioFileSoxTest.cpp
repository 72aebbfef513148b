// Files written by sox, decoded by the reader and compared with sox's own decoding of them.

#include "AudioFileBuilders.h"
#include "TestSupport.h"
#include "vantor_audio/files/AudioFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioFileSoxTestFile
{

using tessivar::test::Bytes;
using tessivar::test::runCommand;
using tessivar::test::TemporaryFolder;
using Vantor::AudioFile;

namespace
{

struct SoxCase
{
    const char* name;    // file name; its extension picks the container
    const char* options; // sox output options
    unsigned channels;
    bool exact;            // bit-exact against sox (PCM); float data passes through sox's 32-bit integers
    bool exactAsSoxFloats; // sox's own 32-bit float output is exact too (up to 24 bits)
};

// Stereo and quad signals get a different tone per channel, so a swapped channel shows.
const SoxCase soxCases[] = {
    { "pcm8.wav", "-c 2 -b 8", 2, true, true },
    { "pcm16.wav", "-c 2 -b 16", 2, true, true },
    { "pcm24.wav", "-c 2 -b 24", 2, true, true },
    { "pcm32.wav", "-c 2 -b 32", 2, true, false },
    { "mono16.wav", "-c 1 -b 16", 1, true, true },
    { "float.wav", "-c 2 -e floating-point -b 32", 2, false, false },
    { "quad16.wav", "-c 4 -b 16", 4, true, true }, // WAVE_FORMAT_EXTENSIBLE
    { "pcm8.aiff", "-c 2 -b 8", 2, true, true },
    { "pcm16.aiff", "-c 2 -b 16", 2, true, true },
    { "pcm24.aiff", "-c 2 -b 24", 2, true, true },
    { "pcm32.aiff", "-c 2 -b 32", 2, true, false },
    { "float.aifc", "-c 2 -e floating-point -b 32", 2, false, false },
};

std::string tones (unsigned channels)
{
    const char* perChannel[] = { " sine 440", " sine 1000", " sine 2500", " square 300" };
    std::string s;
    for (unsigned c = 0; c < channels; ++c)
        s += perChannel[c];
    return s;
}

struct SoxInfo
{
    unsigned rate = 0, channels = 0, frames = 0;
};

SoxInfo soxInfo (const std::string& path)
{
    auto number = [&] (const char* option)
    {
        return static_cast<unsigned> (
            std::stoul (runCommand ("sox --i " + std::string (option) + " '" + path + "'").output));
    };
    return { number ("-r"), number ("-c"), number ("-s") };
}

/** sox's decoding as raw samples of type T ("f32" or "f64"), interleaved. */
template <typename T>
std::vector<T> soxSamples (const std::string& path, const char* type)
{
    const auto result = runCommand ("sox -D '" + path + "' -t " + type + " -");
    EXPECT_EQ (result.exitCode, 0);
    std::vector<T> v (result.output.size() / sizeof (T));
    std::memcpy (v.data(), result.output.data(), v.size() * sizeof (T));
    return v;
}

/** The reference samples: sox's decoding in double precision (exact for every integer width),
    rounded once to float. sox's own float writer is exact up to 24 bits but a few units in the
    last place off for 32-bit integers, so it serves as a second reference for the narrower ones. */
std::vector<float> referenceSamples (const std::string& path)
{
    const auto exact = soxSamples<double> (path, "f64");
    return std::vector<float> (exact.begin(), exact.end());
}

class AudioFileSox : public ::testing::TestWithParam<SoxCase>
{
protected:
    void SetUp() override
    {
        if (!tessivar::test::hasProgram ("sox"))
            GTEST_SKIP() << "sox is not installed";
        path = folder.file (GetParam().name);
        const std::string command = "sox -D -V1 -n -r 48000 " + std::string (GetParam().options) + " '" + path +
                                    "' synth 0.1" + tones (GetParam().channels) + " vol 0.9";
        ASSERT_EQ (runCommand (command).exitCode, 0) << command;
    }

    TemporaryFolder folder;
    std::string path;
};

void expectSameAsSox (const AudioFile& file, const std::vector<float>& reference, bool exact)
{
    const unsigned channels = file.GetChannels();
    const unsigned frames = file.GetSize();
    ASSERT_EQ (reference.size(), size_t{ channels } * frames);
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* samples = file.GetSafePt (c, false);
        ASSERT_NE (samples, nullptr);
        for (unsigned i = 0; i < frames; ++i)
        {
            const float expected = reference[size_t{ i } * channels + c];
            if (exact)
                ASSERT_EQ (samples[i], expected) << "channel " << c << ", frame " << i;
            else
                ASSERT_NEAR (samples[i], expected, 1.0e-9) << "channel " << c << ", frame " << i;
        }
    }
}

} // namespace

TEST_P (AudioFileSox, DecodesAsSoxDoes)
{
    const SoxInfo info = soxInfo (path);
    ASSERT_EQ (info.rate, 48000u);
    ASSERT_EQ (info.channels, GetParam().channels);
    ASSERT_EQ (info.frames, 4800u);

    AudioFile file;
    ASSERT_EQ (file.Load (path.c_str(), 0, 0, false), AudioFile::success);
    EXPECT_EQ (file.GetRate(), info.rate);
    EXPECT_EQ (file.GetChannels(), info.channels);
    EXPECT_EQ (file.GetSize(), info.frames);
    const auto reference = referenceSamples (path);
    expectSameAsSox (file, reference, GetParam().exact);
    if (GetParam().exactAsSoxFloats)
        expectSameAsSox (file, soxSamples<float> (path, "f32"), true);

    // The same bytes from memory decode the same.
    Bytes bytes = tessivar::test::readBytes (path);
    AudioFile fromMemory;
    ASSERT_EQ (fromMemory.LoadFromMemory (bytes.data(), static_cast<unsigned> (bytes.size()), 0, 0, false),
               AudioFile::success);
    expectSameAsSox (fromMemory, reference, GetParam().exact);

    // A window of frames is the matching slice of the whole.
    AudioFile window;
    ASSERT_EQ (window.Load (path.c_str(), 1000, 300, false), AudioFile::success);
    ASSERT_EQ (window.GetSize(), 300u);
    for (unsigned c = 0; c < info.channels; ++c)
        EXPECT_EQ (std::memcmp (window.GetSafePt (c, false), file.GetSafePt (c, false) + 1000, 300 * sizeof (float)),
                   0);
}

TEST_P (AudioFileSox, HeaderOnlyMatchesSoxInfo)
{
    const SoxInfo info = soxInfo (path);
    AudioFile file;
    ASSERT_EQ (file.Load (path.c_str(), 0, 0, true), AudioFile::success);
    EXPECT_EQ (file.GetRate(), info.rate);
    EXPECT_EQ (file.GetChannels(), info.channels);
    EXPECT_EQ (file.GetSize(), info.frames);
    EXPECT_EQ (file.GetSafePt (0, false), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Formats, AudioFileSox, ::testing::ValuesIn (soxCases),
                          [] (const ::testing::TestParamInfo<SoxCase>& info)
                          {
                              std::string name = info.param.name;
                              for (char& ch : name)
                                  if (ch == '.')
                                      ch = '_';
                              return name;
                          });

} // namespace AudioFileSoxTestFile
