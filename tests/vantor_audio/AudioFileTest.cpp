// Hand-built WAV and AIFF images: sample values at the edges of each encoding, the frame window,
// the result codes of malformed headers, and what a failed load leaves behind.

#include "vantor_audio/files/AudioFile.h"
#include "AllocationCounter.h"
#include "AudioFileBuilders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioFileTestFile
{

using namespace tessivar::test;
using Vantor::AudioFile;

namespace
{

/** Loads from a block without copying it (the reader only reads the block). */
int loadFromMemory (AudioFile& file, const Bytes& bytes, unsigned startFrame = 0, unsigned maxFrames = 0,
                    bool headerOnly = false)
{
    // The block comes from a const vector, and the cast only satisfies the parameter type of
    // LoadFromMemory. A reader that wrote into its input would change images that several tests
    // load more than once. The defaults ask for the whole file: start at frame 0, with a maxFrames
    // of 0 meaning no limit.
    return file.LoadFromMemory (const_cast<unsigned char*> (bytes.data()), static_cast<unsigned> (bytes.size()),
                                startFrame, maxFrames, headerOnly);
}

// Copies one channel out of the file, so the result can still be compared after a later load has
// replaced or released the samples. An object without samples gives an empty vector instead of a
// null pointer, and the length comes from GetSize because each channel holds one float per frame.
std::vector<float> channel (const AudioFile& file, unsigned c)
{
    const float* p = file.GetSafePt (c, false);
    return p == nullptr ? std::vector<float>() : std::vector<float> (p, p + file.GetSize());
}

/** 16-bit stereo frames: left = 16·i, right = −16·i − 1 (every frame distinct). */
Bytes stereo16 (unsigned frames)
{
    Bytes b;
    for (unsigned i = 0; i < frames; ++i)
    {
        // Left values are multiples of 16 and right values are odd, so a swapped channel can never
        // match. Frame 3 gives 48 and −49. From i = 2048 on, 16·i no longer fits 16 bits and
        // wraps: 32768 is stored as −32768.
        putLE16 (b, static_cast<uint16_t> (16 * i));
        putLE16 (b, static_cast<uint16_t> (-16 * static_cast<int> (i) - 1));
    }
    return b;
}

// The float expected for the left sample of stereo16 at frame i. It goes through the same 16-bit
// wrap as the builder, and the division by a power of two is exact, so tests can compare with
// EXPECT_EQ: frame 999 gives 15984 / 32768 = 0.48779296875.
float left16 (unsigned i)
{
    return static_cast<float> (static_cast<int16_t> (16 * i)) / 32768.0f;
}

/** A valid 16-bit stereo WAV of the given frames. */
Bytes wave16 (unsigned frames, uint32_t rate = 44100)
{
    WaveLayout s;
    s.rate = rate;
    s.data = stereo16 (frames);
    return makeWave (s);
}

// Stores the bit pattern of each float rather than its value, so NaN payloads and the sign of zero
// reach the image intact.
Bytes floatBytesLE (const std::vector<float>& values)
{
    Bytes b;
    for (float v : values)
        putLE32 (b, std::bit_cast<uint32_t> (v));
    return b;
}

} // namespace

//==============================================================================
TEST (AudioFile, NewObjectIsEmpty)
{
    // A null pointer from GetSafePt is also how the later tests recognise an object that holds no
    // samples.
    AudioFile file;
    EXPECT_EQ (file.GetSize(), 0u);
    EXPECT_EQ (file.GetRate(), 0u);
    EXPECT_EQ (file.GetChannels(), 0u);
    EXPECT_EQ (file.GetSafePt (0, false), nullptr);
}

// Checks the layout in memory: the file interleaves left and right, while the object keeps one
// block with the 1000 left samples first and the right samples directly behind them.
TEST (AudioFile, Stereo16ChannelAfterChannel)
{
    WaveLayout s;
    s.data = stereo16 (1000);
    // WAV samples are little-endian, so the low byte comes first. 0x4000 is 16384 / 32768 = 0.5
    // and 0x8000 is −32768 / 32768 = −1, the lowest value the scale can give.
    s.data[0] = 0x00; // frame 0: left 0x4000, right 0x8000
    s.data[1] = 0x40;
    s.data[2] = 0x00;
    s.data[3] = 0x80;
    AudioFile file;
    ASSERT_EQ (loadFromMemory (file, makeWave (s)), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 1000u);
    EXPECT_EQ (file.GetChannels(), 2u);
    EXPECT_EQ (file.GetRate(), 44100u);
    const float* left = file.GetSafePt (0, false);
    ASSERT_NE (left, nullptr);
    // This pointer relation is what allows the indexing below: left[1000] is the first right
    // sample and left[1999] the last one.
    EXPECT_EQ (file.GetSafePt (1, false), left + 1000);
    EXPECT_EQ (left[0], 0.5f);
    EXPECT_EQ (left[1000], -1.0f);
    EXPECT_EQ (left[999], left16 (999));
    EXPECT_EQ (left[1000 + 999], static_cast<float> (-16 * 999 - 1) / 32768.0f);
}

// The frame count of a window is what remains after the start, limited by max unless max is 0. A
// start at or beyond the end is a successful load of no frames, not an error.
TEST (AudioFile, FrameWindow)
{
    struct Case
    {
        unsigned start, max, frames;
    };
    // With 1000 frames in the file, start 990 and max 50 leave only 10 frames, while start 10 and
    // max 20 give the full 20. Start 999 reads just the last frame, 1000 is exactly at the end and
    // 5000 is past it.
    const Case cases[] = { { 0, 0, 1000 }, { 990, 50, 10 }, { 10, 20, 20 },
                           { 999, 0, 1 },  { 1000, 0, 0 },  { 5000, 3, 0 } };
    const Bytes wave = wave16 (1000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "start " << c.start << ", max " << c.max);
        AudioFile file;
        ASSERT_EQ (loadFromMemory (file, wave, c.start, c.max), AudioFile::success);
        ASSERT_EQ (file.GetSize(), c.frames);
        // Without frames there is no sample block, and channel() would return an empty vector on
        // which front() and back() are undefined, so the loop must go on to the next case here.
        if (c.frames == 0)
        {
            EXPECT_EQ (file.GetSafePt (0, false), nullptr);
            continue;
        }
        const auto left = channel (file, 0);
        // Checking both ends of the window catches a wrong start as well as a wrong length. For
        // start 990 the values must be those of frames 990 and 999.
        EXPECT_EQ (left.front(), left16 (c.start));
        EXPECT_EQ (left.back(), left16 (c.start + c.frames - 1));
        EXPECT_EQ (channel (file, 1).front(), static_cast<float> (-16 * static_cast<int> (c.start) - 1) / 32768.0f);
    }
}

TEST (AudioFile, HeaderOnlyReportsWithoutSamples)
{
    TemporaryFolder folder;
    const std::string path = folder.file ("long.wav");
    writeBytes (path, wave16 (48000, 48000));

    AudioFile file;
    // A header-only load still applies the frame window: the file holds 48000 frames, but the
    // reported size is the limit of 20000.
    ASSERT_EQ (file.Load (path.c_str(), 0, 20000, true), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 20000u);
    EXPECT_EQ (file.GetChannels(), 2u);
    EXPECT_EQ (file.GetRate(), 48000u);
    EXPECT_EQ (file.GetSafePt (0, false), nullptr);
}

// Each image is mono, so the expected vector lists the decoded samples in file order. The values
// are the extremes and a few simple fractions of each integer width, where a wrong sign, byte
// order or scale shows at once.
TEST (AudioFile, EdgeValuesOfEachEncoding)
{
    struct Case
    {
        const char* name;
        Bytes image;
        std::vector<float> expected; // mono
    };

    // A tag of 3 normally marks float data. One case combines it with 24 bits to show that the
    // samples are then still decoded as integers.
    auto wave = [] (uint16_t bits, Bytes data, uint16_t tag = 1)
    {
        WaveLayout s;
        s.channels = 1;
        s.bits = bits;
        s.formatTag = tag;
        s.data = std::move (data);
        return makeWave (s);
    };
    auto aiff = [] (uint16_t bits, Bytes data)
    {
        AiffLayout s;
        s.channels = 1;
        s.bits = bits;
        s.data = std::move (data);
        return makeAiff (s);
    };

    // 8-bit WAV is unsigned around 128, so 192 gives (192 − 128) / 128 = 0.5, whereas 8-bit AIFF
    // is signed and 0x40 gives the same 0.5. Odd widths fill whole bytes and are scaled by the
    // container: the 20-bit sample 00 00 C0 is read as 0xC00000, or −4194304 / 8388608 = −0.5, and
    // the 4-bit samples are read as full bytes.
    const Case cases[] = {
        { "wav 8-bit unsigned", wave (8, { 128, 0, 255, 192 }), { 0.0f, -1.0f, 127.0f / 128.0f, 0.5f } },
        { "wav 4-bit in bytes", wave (4, { 128, 0 }), { 0.0f, -1.0f } },
        { "wav 16-bit",
          wave (16, { 0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF }),
          { 0.5f, -1.0f, 32767.0f / 32768.0f, -1.0f / 32768.0f } },
        { "wav 24-bit",
          wave (24, { 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF }),
          { -1.0f, 8388607.0f / 8388608.0f, 0.5f, -1.0f / 8388608.0f } },
        { "wav 20-bit in 3 bytes", wave (20, { 0x00, 0x00, 0xC0 }), { -0.5f } },
        { "wav 32-bit", wave (32, { 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40 }), { -1.0f, 0.5f } },
        { "wav float tag, 24 bits: integers", wave (24, { 0x00, 0x00, 0x80 }, 3), { -1.0f } },
        { "aiff 8-bit signed", aiff (8, { 0x80, 0x00, 0x7F, 0x40 }), { -1.0f, 0.0f, 127.0f / 128.0f, 0.5f } },
        { "aiff 16-bit", aiff (16, { 0x40, 0x00, 0x80, 0x00 }), { 0.5f, -1.0f } },
        { "aiff 24-bit",
          aiff (24, { 0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }),
          { -1.0f, 8388607.0f / 8388608.0f, -1.0f / 8388608.0f } },
        { "aiff 32-bit", aiff (32, { 0x80, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00 }), { -1.0f, -0.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioFile file;
        ASSERT_EQ (loadFromMemory (file, c.image), AudioFile::success);
        // The comparison is exact and includes the length, so a wrong frame count fails here too.
        EXPECT_EQ (channel (file, 0), c.expected);
    }
}

TEST (AudioFile, FloatDataPassesUnchanged)
{
    // These values would not survive clipping, flushing of denormals or arithmetic on the samples:
    // −3.5 lies outside ±1, and the NaN carries a payload in its low bits.
    const std::vector<float> values = { 0.25f,
                                        -3.5f,
                                        std::numeric_limits<float>::denorm_min(),
                                        -0.0f,
                                        std::numeric_limits<float>::infinity(),
                                        std::bit_cast<float> (0x7FC01234u) };
    // Compares bit patterns because float comparison would fail for the equal NaNs and would
    // accept +0 in place of −0.
    auto sameBits = [&] (const std::vector<float>& got)
    {
        // Guards the indexing below. In a lambda this ASSERT leaves only the lambda, so the test
        // itself goes on to the next format.
        ASSERT_EQ (got.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (std::bit_cast<uint32_t> (got[i]), std::bit_cast<uint32_t> (values[i])) << i;
    };

    WaveLayout w;
    w.formatTag = 3;
    w.channels = 1;
    w.bits = 32;
    w.data = floatBytesLE (values);
    AudioFile wave;
    ASSERT_EQ (loadFromMemory (wave, makeWave (w)), AudioFile::success);
    sameBits (channel (wave, 0));

    // With the extensible header makeWave writes 0xFFFE as the format tag and ignores formatTag,
    // so the float format is now announced by subFormat alone. The load reuses the same object and
    // replaces its earlier samples.
    w.extensible = true;
    w.subFormat = 3;
    ASSERT_EQ (loadFromMemory (wave, makeWave (w)), AudioFile::success);
    sameBits (channel (wave, 0));

    // Both spellings of the compression tag must be accepted. The samples are written big-endian
    // here, so the reader has to swap them on a little-endian machine without changing a bit.
    for (const char* compression : { "fl32", "FL32" })
    {
        SCOPED_TRACE (compression);
        AiffLayout a;
        a.aifc = true;
        a.compression = compression;
        a.channels = 1;
        a.bits = 32;
        for (float v : values)
            putBE32 (a.data, std::bit_cast<uint32_t> (v));
        AudioFile aifc;
        ASSERT_EQ (loadFromMemory (aifc, makeAiff (a)), AudioFile::success);
        sameBits (channel (aifc, 0));
    }
}

TEST (AudioFile, ChunksAreSkippedWithTheirPadding)
{
    WaveLayout s;
    // The chunk takes 8 + 7 + 1 = 16 bytes although its size field says 7. A reader that went by
    // the size alone would look for the next tag one byte too early and miss "fmt ".
    s.before = chunk ("LIST", Bytes (7, 'x'), false); // odd size: one pad byte follows
    s.between = chunk ("junk", Bytes (3, 0xAB), false);
    s.data = stereo16 (4);
    AudioFile file;
    ASSERT_EQ (loadFromMemory (file, makeWave (s)), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 4u);
    EXPECT_EQ (channel (file, 0)[3], left16 (3));

    // "data" before "fmt ": the data is looked for from the start again.
    WaveLayout dataFirst;
    // Turns off both chunks that makeWave would write in its fixed order, so that the hand-made
    // pair placed in the before field is the whole content of the file.
    dataFirst.withFmt = false;
    dataFirst.withData = false;
    {
        Bytes dataChunk;
        putTag (dataChunk, "data");
        // Two stereo frames of 16 bits: 2 × 4 = 8 bytes, an even size that needs no pad byte.
        putLE32 (dataChunk, 8);
        append (dataChunk, stereo16 (2));
        Bytes fmt;
        // The sixteen bytes of a plain format chunk: tag 1, 2 channels, rate, bytes per second, 4
        // bytes per frame and 16 bits. The fields must agree with each other, since a block align
        // that disagrees is refused.
        putLE16 (fmt, 1);
        putLE16 (fmt, 2);
        putLE32 (fmt, 22050);
        putLE32 (fmt, 22050 * 4);
        putLE16 (fmt, 4);
        putLE16 (fmt, 16);
        dataFirst.before = dataChunk;
        append (dataFirst.before, chunk ("fmt ", fmt, false));
    }
    ASSERT_EQ (loadFromMemory (file, makeWave (dataFirst)), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 2u);
    EXPECT_EQ (file.GetRate(), 22050u);

    // AIFF: a comment chunk of odd size before COMM, and an SSND offset before the first frame.
    AiffLayout a;
    // The body of 5 bytes is followed by one pad byte, so COMM starts 14 bytes after this chunk
    // does.
    a.before = chunk ("ANNO", Bytes (5, 'a'), true);
    // makeAiff puts six filler bytes of 0xEE between the SSND fields and the samples. Decoding
    // them by mistake would give values that are not in the expected list.
    a.offset = 6;
    a.channels = 1;
    // Three mono frames, big-endian: 0x4000 = 0.5, 0xC000 = −0.5 and 0x2000 = 0.25. The load below
    // starts at frame 1, so the offset and the window must add up: the first byte read lies 6 + 2
    // = 8 bytes into the sample area, and 0.5 is skipped.
    a.data = { 0x40, 0x00, 0xC0, 0x00, 0x20, 0x00 };
    ASSERT_EQ (loadFromMemory (file, makeAiff (a), 1, 0), AudioFile::success);
    EXPECT_EQ (channel (file, 0), (std::vector<float>{ -0.5f, 0.25f }));
}

TEST (AudioFile, ExtensibleHeader)
{
    WaveLayout s;
    s.extensible = true;
    s.channels = 4;
    s.bits = 24;
    // One bit is set for each of the four channels. The channels must still come out in file
    // order.
    s.channelMask = 0x33;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
        {
            // Channel c gets (c + 1) / 8 of full scale, with the sign flipped in odd frames, so
            // each channel and neighbouring frames differ. Channel 2 in frame 1 is −0x300000,
            // which decodes to −3145728 / 8388608 = −0.375.
            const int v = (c + 1) * 0x100000 * (i % 2 == 0 ? 1 : -1);
            s.data.push_back (static_cast<unsigned char> (v));
            s.data.push_back (static_cast<unsigned char> (v >> 8));
            s.data.push_back (static_cast<unsigned char> (v >> 16));
        }
    AudioFile file;
    ASSERT_EQ (loadFromMemory (file, makeWave (s)), AudioFile::success);
    ASSERT_EQ (file.GetChannels(), 4u);
    ASSERT_EQ (file.GetSize(), 3u);
    for (unsigned c = 0; c < 4; ++c)
        EXPECT_EQ (channel (file, c), (std::vector<float>{ (c + 1) / 8.0f, -(c + 1.0f) / 8.0f, (c + 1) / 8.0f }));
}

TEST (AudioFile, AiffRateFromExtendedFloat)
{
    struct Case
    {
        Bytes extended;
        uint32_t rate;
    };
    // The first two bytes hold sign and exponent, the next eight the mantissa with its leading
    // one. 0x400E is 16398, and 16398 − 16383 = 15, so the upper 32 mantissa bits are shifted
    // right by 31 − 15 = 16: 0xAC440000 becomes 0xAC44 = 44100. A following byte of 0x80 is the
    // half that decides the rounding. In the last case the exponent is 14 and 0xFA000000 >> 17
    // gives 32000.
    const Case cases[] = {
        { { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }, 44100 },
        { extendedRate (48000), 48000 },
        { extendedRate (1), 1 },
        { extendedRate (1000000), 1000000 },
        { { 0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0 }, 44101 },          // 44100.5 rounds up
        { { 0x40, 0x0E, 0xAC, 0x44, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0 }, 44100 }, // just below 44100.5
        { { 0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0x01 }, 32000 },          // lower word reaches nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        AiffLayout s;
        s.rate = c.extended;
        // Two silent stereo frames: only the rate matters here.
        s.data = Bytes (8, 0);
        AudioFile file;
        ASSERT_EQ (loadFromMemory (file, makeAiff (s)), AudioFile::success);
        EXPECT_EQ (file.GetRate(), c.rate);
    }
}

//==============================================================================
TEST (AudioFile, ResultCodesOfMalformedImages)
{
    struct Case
    {
        const char* name;
        Bytes image;
        int code;
    };

    // Starts from a valid image of 8 stereo frames and lets the case alter the layout before the
    // bytes are built, so sizes that makeWave derives stay consistent unless the case sets them
    // itself.
    auto wave = [] (auto edit)
    {
        WaveLayout s;
        s.data = stereo16 (8);
        edit (s);
        return makeWave (s);
    };
    auto aiff = [] (auto edit)
    {
        AiffLayout s;
        // 32 bytes are 8 frames of 16-bit stereo, so a case that announces 9 frames needs 36 bytes
        // and comes up short.
        s.data = Bytes (32, 0x11);
        edit (s);
        return makeAiff (s);
    };
    // Shortens the finished image while its size fields still announce the original length, as in
    // a file whose copy was interrupted.
    auto cut = [] (Bytes b, size_t keep)
    {
        b.resize (keep);
        return b;
    };
    // Overwrites four bytes in place, so the length and the positions of the chunks stay as they
    // were. Offset 0 is the container tag, 8 the form type and 12 the tag of the first chunk,
    // which is COMM in goodAiff.
    auto replace = [] (Bytes b, size_t at, const char* tag)
    {
        std::memcpy (b.data() + at, tag, 4);
        return b;
    };
    // In this image the format chunk covers bytes 12 to 35 and the data tag bytes 36 to 39, which
    // is why the cuts at 28 and 38 fall inside them. The samples start at 44 and the whole image
    // has 76 bytes.
    const Bytes goodWave = wave ([] (WaveLayout&) {});
    const Bytes goodAiff = aiff ([] (AiffLayout&) {});
    const std::string text = "Just some text, not audio.\n";

    // The codes follow a pattern: an unrecognised container is unknownFileType; missing or short
    // chunks, and zero channels or bits, are truncatedData; a complete header with an encoding,
    // block align or rate the reader does not take is unsupportedFormat. The AIFF cases with zero
    // channels or bits set the frame count to 8 explicitly, because makeAiff would otherwise
    // derive it with one byte per sample or frame.
    const Case cases[] = {
        { "text", Bytes (text.begin(), text.end()), AudioFile::unknownFileType },
        { "RIFF only", Bytes{ 'R', 'I', 'F', 'F' }, AudioFile::unknownFileType },
        { "RIFF but not WAVE", replace (goodWave, 8, "AVI "), AudioFile::unknownFileType },
        { "FORM but not AIFF", replace (goodAiff, 8, "8SVX"), AudioFile::unknownFileType },
        { "lower-case riff", replace (goodWave, 0, "riff"), AudioFile::unknownFileType },
        { "no fmt chunk", wave ([] (WaveLayout& s) { s.withFmt = false; }), AudioFile::truncatedData },
        { "no data chunk", wave ([] (WaveLayout& s) { s.withData = false; }), AudioFile::truncatedData },
        { "cut inside fmt", cut (goodWave, 28), AudioFile::truncatedData },
        { "cut inside the data tag", cut (goodWave, 38), AudioFile::truncatedData },
        { "data shorter than announced", cut (goodWave, goodWave.size() - 1), AudioFile::truncatedData },
        { "data size beyond the file", wave ([] (WaveLayout& s) { s.dataSize = 0x7FFFFFF0; }),
          AudioFile::truncatedData },
        { "no channels", wave ([] (WaveLayout& s) { s.channels = 0, s.blockAlign = 0; }), AudioFile::truncatedData },
        { "no bits", wave ([] (WaveLayout& s) { s.bits = 0, s.blockAlign = 0; }), AudioFile::truncatedData },
        { "ADPCM", wave ([] (WaveLayout& s) { s.formatTag = 2; }), AudioFile::unsupportedFormat },
        { "extensible ADPCM",
          wave (
              [] (WaveLayout& s)
              {
                  // The outer tag only says that the header is extensible, so the refusal has to
                  // come from the sub-format.
                  s.extensible = true;
                  s.subFormat = 2;
              }),
          AudioFile::unsupportedFormat },
        { "64-bit float",
          wave (
              [] (WaveLayout& s)
              {
                  // makeWave derives a block align of 16 from these bits, so the header agrees
                  // with itself and the width of the float is the only obstacle.
                  s.formatTag = 3;
                  s.bits = 64;
              }),
          AudioFile::unsupportedFormat },
        { "block align disagrees", wave ([] (WaveLayout& s) { s.blockAlign = 2; }), AudioFile::unsupportedFormat },
        { "rate 0", wave ([] (WaveLayout& s) { s.rate = 0; }), AudioFile::unsupportedFormat },
        { "rate above 1 MHz", wave ([] (WaveLayout& s) { s.rate = 1000001; }), AudioFile::unsupportedFormat },
        { "aiff no COMM", replace (goodAiff, 12, "COMX"), AudioFile::truncatedData },
        { "aiff no SSND", aiff ([] (AiffLayout& s) { s.withSsnd = false; }), AudioFile::truncatedData },
        { "aiff no channels", aiff ([] (AiffLayout& s) { s.channels = 0, s.frames = 8; }), AudioFile::truncatedData },
        { "aiff no bits", aiff ([] (AiffLayout& s) { s.bits = 0, s.frames = 8; }), AudioFile::truncatedData },
        { "aiff data shorter than announced", aiff ([] (AiffLayout& s) { s.frames = 9; }), AudioFile::truncatedData },
        { "aiff 40-bit", aiff ([] (AiffLayout& s) { s.bits = 40; }), AudioFile::unsupportedFormat },
        { "aiff infinite rate", aiff ([] (AiffLayout& s) { s.rate = { 0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0 }; }),
          AudioFile::unsupportedFormat },
        { "aiff rate 0", aiff ([] (AiffLayout& s) { s.rate = extendedRate (0); }), AudioFile::unsupportedFormat },
        { "aiff negative rate", aiff ([] (AiffLayout& s) { s.rate = { 0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }; }),
          AudioFile::unsupportedFormat },
        { "aiff rate above 1 MHz", aiff ([] (AiffLayout& s) { s.rate = extendedRate (1000001); }),
          AudioFile::unsupportedFormat },
        { "aifc little-endian",
          aiff (
              [] (AiffLayout& s)
              {
                  // The compression tag is written only when aifc is set; without it the image
                  // would be a plain, valid AIFF.
                  s.aifc = true;
                  s.compression = "sowt";
              }),
          AudioFile::unsupportedFormat },
        { "aifc mu-law",
          aiff (
              [] (AiffLayout& s)
              {
                  s.aifc = true;
                  s.compression = "ulaw";
              }),
          AudioFile::unsupportedFormat },
        { "aifc 64-bit float",
          aiff (
              [] (AiffLayout& s)
              {
                  s.aifc = true;
                  s.compression = "fl64";
              }),
          AudioFile::unsupportedFormat },
    };

    TemporaryFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case uses new objects for memory and disk, so no samples of an earlier load can be
        // present when the pointer is checked.
        AudioFile fromMemory;
        EXPECT_EQ (loadFromMemory (fromMemory, c.image), c.code);
        // One path serves each case in turn. Opening it for writing truncates it, so a short image
        // leaves no tail of a longer one behind.
        const std::string path = folder.file ("case");
        writeBytes (path, c.image);
        AudioFile fromDisk;
        EXPECT_EQ (fromDisk.Load (path.c_str(), 0, 0, false), c.code);
        EXPECT_EQ (fromDisk.GetSafePt (0, false), nullptr);
    }
}

TEST (AudioFile, EmptyFilesLoadWithNoFrames)
{
    // A data chunk of size 0, and an AIFF with 0 frames and no SSND chunk at all.
    Bytes images[] = { makeWave (WaveLayout{}), makeAiff (
                                                    []
                                                    {
                                                        AiffLayout s;
                                                        s.frames = 0;
                                                        // With zero frames there is nothing to find in SSND,
                                                        // so its absence is accepted here, while the same
                                                        // omission with 8 frames gives truncatedData.
                                                        s.withSsnd = false;
                                                        return s;
                                                    }()) };
    for (Bytes& image : images)
    {
        AudioFile file;
        // Both modes must succeed on an empty file: the header alone, and the full load that finds
        // no samples to allocate or read.
        ASSERT_EQ (loadFromMemory (file, image, 0, 0, true), AudioFile::success);
        EXPECT_EQ (file.GetSize(), 0u);
        EXPECT_EQ (file.GetChannels(), 2u);
        ASSERT_EQ (loadFromMemory (file, image), AudioFile::success);
        EXPECT_EQ (file.GetSafePt (0, false), nullptr);
    }
}

TEST (AudioFile, PathsThatAreNotAudioFiles)
{
    TemporaryFolder folder;
    const std::string text = folder.file ("notes.wav");
    writeBytes (text, Bytes{ 'h', 'e', 'l', 'l', 'o' });
    const std::string fifo = folder.file ("pipe.wav");
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and
    // nothing in this test does.
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    const std::string empty = folder.file ("empty.wav");
    writeBytes (empty, Bytes());

    AudioFile file;
    EXPECT_EQ (file.Load (nullptr, 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ (file.Load ("", 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ (file.Load (folder.file ("missing.wav").c_str(), 0, 0, false), AudioFile::cannotOpen);
    // The path of a directory exists, but it is not a regular file, and neither are the FIFO and
    // the endless device below. These give cannotOpen, whereas regular files with the wrong
    // content, even empty ones, give unknownFileType.
    EXPECT_EQ (file.Load (folder.path().c_str(), 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ (file.Load (fifo.c_str(), 0, 0, true), AudioFile::cannotOpen); // must not wait for a writer
    EXPECT_EQ (file.Load ("/dev/zero", 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ (file.Load (text.c_str(), 0, 0, false), AudioFile::unknownFileType);
    EXPECT_EQ (file.Load (empty.c_str(), 0, 0, false), AudioFile::unknownFileType);

    // No descriptor is left open by any of them.
    const int probe = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (probe, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (file.Load (text.c_str(), 0, 0, false), AudioFile::unknownFileType);
    // open returns the lowest free descriptor, so a load between the two opens that kept its own
    // would occupy probe + 1 and push this one higher.
    const int next = ::open ("/dev/null", O_RDONLY);
    EXPECT_EQ (next, probe + 1);
    ::close (next);
    ::close (probe);
}

TEST (AudioFile, MemoryBlocksThatAreNotAudioFiles)
{
    AudioFile file;
    Bytes wave = wave16 (4);
    EXPECT_EQ (file.LoadFromMemory (nullptr, 100, 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ (file.LoadFromMemory (wave.data(), 0, 0, 0, false), AudioFile::cannotOpen);
    // Works on a copy because the loop below still needs the intact image. A block whose first
    // byte is zero counts as one that cannot be opened, not as an unknown type.
    Bytes zeroFirst = wave;
    zeroFirst[0] = 0;
    EXPECT_EQ (loadFromMemory (file, zeroFirst), AudioFile::cannotOpen);

    // A block that ends early reads as a file that does: nothing beyond its size is looked at.
    for (size_t keep : { size_t{ 3 }, size_t{ 4 }, size_t{ 11 }, size_t{ 30 }, wave.size() - 1 })
    {
        SCOPED_TRACE (keep);
        // Copying the part into its own vector means that the rest of the valid image does not
        // follow it in memory, so a read past the end could not quietly succeed. The sizes cut
        // inside the container tag, right after it, one byte before the end of the 12-byte head,
        // inside the format chunk and one byte before the end.
        Bytes part (wave.begin(), wave.begin() + static_cast<long> (keep));
        // The code depends on where the block ends, so only the sign is checked: the error codes
        // are negative.
        EXPECT_LT (loadFromMemory (file, part), 0);
    }
}

//==============================================================================
TEST (AudioFile, FailedLoadsKeepThePreviousSamples)
{
    // The rate of 22050 and the 100 frames differ from those of the failing ADPCM image (44100 Hz,
    // 8 frames), so fields taken over too early from a rejected header would show.
    const Bytes good = wave16 (100, 22050);
    Bytes failing[] = {
        Bytes{ 'J', 'U', 'N', 'K' }, // -6
        makeWave (
            []
            {
                WaveLayout s;
                s.formatTag = 2;
                s.data = stereo16 (8);
                return s;
            }()),                             // -7
        Bytes (good.begin(), good.end() - 2), // -2
    };

    AudioFile file;
    ASSERT_EQ (loadFromMemory (file, good), AudioFile::success);
    // A copy, not a pointer: the comparison must not depend on the block whose survival is being
    // tested.
    const auto before = channel (file, 1);
    // The three images fail at successive stages: container type, format, then sample data that
    // lacks the last right sample. The same object goes through them one after another, so each
    // failure must leave it as it was.
    for (Bytes& image : failing)
    {
        EXPECT_LT (loadFromMemory (file, image), 0);
        EXPECT_EQ (file.GetSize(), 100u);
        EXPECT_EQ (file.GetRate(), 22050u);
        EXPECT_EQ (file.GetChannels(), 2u);
        EXPECT_EQ (channel (file, 1), before);
    }
    EXPECT_EQ (file.Load ("/nonexistent/file.wav", 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ (channel (file, 1), before);
}

TEST (AudioFile, HeaderOnlyAndEmptyLoadsReleaseTheSamples)
{
    AudioFile file;
    ASSERT_EQ (loadFromMemory (file, wave16 (100)), AudioFile::success);
    ASSERT_NE (file.GetSafePt (0, false), nullptr);
    // The new header replaces size and rate, so the old samples have to go: 100 frames of
    // 22-bit-free old data would no longer match a reported size of 50.
    ASSERT_EQ (loadFromMemory (file, wave16 (50, 8000), 0, 0, true), AudioFile::success);
    EXPECT_EQ (file.GetSafePt (0, false), nullptr);
    EXPECT_EQ (file.GetSize(), 50u);
    EXPECT_EQ (file.GetRate(), 8000u);

    ASSERT_EQ (loadFromMemory (file, wave16 (100)), AudioFile::success);
    ASSERT_EQ (loadFromMemory (file, wave16 (100), 100, 0), AudioFile::success); // nothing left to read
    EXPECT_EQ (file.GetSafePt (0, false), nullptr);
    EXPECT_EQ (file.GetSize(), 0u);
}

TEST (AudioFile, AllocationFailures)
{
    AudioFile file;
    ASSERT_EQ (loadFromMemory (file, wave16 (100, 22050)), AudioFile::success);
    const auto before = channel (file, 0);
    // Built before the failure scopes begin, because the allocations of its own vectors would
    // otherwise be counted and fail in place of those of the load.
    Bytes other = wave16 (40, 96000);

    {
        // The first allocation of a load is the buffer for the raw data: the old samples stay.
        AllocationFailureScope failRawBuffer (1);
        EXPECT_EQ (loadFromMemory (file, other), AudioFile::cannotAllocateData);
        // Confirms that the planned failure really happened, so the error code above cannot have
        // come from another cause.
        EXPECT_TRUE (failRawBuffer.hasFailed());
    }
    EXPECT_EQ (file.GetSize(), 100u);
    EXPECT_EQ (channel (file, 0), before);

    {
        // The second is the sample block, allocated after the old one is released.
        AllocationFailureScope failSampleBlock (2);
        EXPECT_EQ (loadFromMemory (file, other), AudioFile::cannotAllocateSamples);
        EXPECT_TRUE (failSampleBlock.hasFailed());
    }
    // The old samples were already released when the second allocation failed, so the size has to
    // drop to 0 to match the null pointer.
    EXPECT_EQ (file.GetSize(), 0u);
    EXPECT_EQ (file.GetSafePt (0, false), nullptr);
    EXPECT_EQ (file.GetRate(), 22050u); // the other fields are those of the previous load

    // The object stays usable after a failed allocation: the same image now loads completely.
    ASSERT_EQ (loadFromMemory (file, other), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 40u);
}

TEST (AudioFile, HugeSizesAreBoundedByTheFile)
{
    TemporaryFolder folder;

    // AIFF: 2^32 − 1 frames of 65535 channels of 32 bits overflow any 32-bit product; the file
    // holds 32 bytes of data.
    AiffLayout a;
    // A frame takes 65535 × 4 = 262140 bytes, so the announced data comes to about 1.1 × 10^15
    // bytes and needs 64-bit arithmetic throughout.
    a.channels = 65535;
    a.frames = 0xFFFFFFFF;
    a.bits = 32;
    a.data = Bytes (32, 1);
    AudioFile file;
    EXPECT_EQ (loadFromMemory (file, makeAiff (a)), AudioFile::truncatedData);
    // Only 15 frames remain after this start, about 3.9 MB, so the size of the window looks
    // harmless. It must be refused because its position lies far beyond the 32 bytes that exist.
    EXPECT_EQ (loadFromMemory (file, makeAiff (a), 0xFFFFFFF0u, 0), AudioFile::truncatedData);
    // A header-only load reports the announced counts without checking that the samples are there.
    ASSERT_EQ (loadFromMemory (file, makeAiff (a), 0, 0, true), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 0xFFFFFFFFu);
    EXPECT_EQ (file.GetChannels(), 65535u);

    // A sparse file that really holds 4 GiB of 32-bit samples: more than one load decodes.
    WaveLayout w;
    w.channels = 1;
    w.bits = 32;
    // The largest multiple of 4 that fits the 32-bit size field. Divided by 4 bytes per frame it
    // gives the 0x3FFFFFFF frames expected below.
    w.dataSize = 0xFFFFFFFC;
    const Bytes header = makeWave (w);
    const std::string path = folder.file ("huge.wav");
    writeBytes (path, header);
    // Extends the file without writing data; the added range reads as zeros, which is why the
    // window below expects silence. The ll suffix makes the sum 64 bits wide.
    ASSERT_EQ (::truncate (path.c_str(), static_cast<off_t> (header.size()) + 0xFFFFFFFCll), 0);
    EXPECT_EQ (file.Load (path.c_str(), 0, 0, false), AudioFile::cannotAllocateData);
    ASSERT_EQ (file.Load (path.c_str(), 0, 0, true), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 0x3FFFFFFFu);
    // A window of it loads.
    ASSERT_EQ (file.Load (path.c_str(), 0x30000000, 1000, false), AudioFile::success);
    EXPECT_EQ (channel (file, 0), std::vector<float> (1000, 0.0f));
}

TEST (AudioFile, ChannelBeyondTheCountLetsGo)
{
    AudioFile file;
    ASSERT_EQ (loadFromMemory (file, wave16 (10)), AudioFile::success);
    // Passing true keeps a hold on the samples, and a load has to wait until it is released.
    ASSERT_NE (file.GetSafePt (0, true), nullptr);
    // A stereo file has channels 0 and 1, so 2 is the first index beyond the count. The call
    // returns null and also gives up the hold taken above.
    EXPECT_EQ (file.GetSafePt (2, false), nullptr);
    // Had the hold been kept, this load would wait for ever.
    EXPECT_EQ (loadFromMemory (file, wave16 (20)), AudioFile::success);
    EXPECT_EQ (file.GetSize(), 20u);
}

} // namespace AudioFileTestFile
