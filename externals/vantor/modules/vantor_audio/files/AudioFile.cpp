/*
 * Turns RIFF/WAVE or AIFF/AIFC data into one block of floats held by the object. Both entry points
 * open a stdio stream and hand it to loadFromStream, which picks a parser from the first four
 * bytes. The parser describes the sample data in a Layout, and readSamples checks that against the
 * stream size, reads and decodes the bytes, and publishes the block. The stream, its size and
 * headerCutShort are shared by these steps and belong to the load in progress. The object's
 * samples stay in place until the raw data has been read, and their release waits for a reader
 * that holds them.
 */
#include "vantor_audio/files/AudioFile.h"

#include "vantor_core/streams/CFileUtils.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor
{
namespace
{

// A Layout starts as unsupported and keeps that value when no case of a parser matches.
// readSamples refuses it only when there are samples to decode, so a header-only load can still
// report such a file.
enum class Encoding
{
    unsupported,
    float32LE,
    unsigned8,
    signed16LE,
    signed24LE,
    signed32LE,
    float32BE,
    signed8,
    signed16BE,
    signed24BE,
    signed32BE
};

// The factors are powers of two, so for 8, 16 and 24 bits the scaled value is exact. The lowest
// integer gives -1 and the highest stays just under 1: 32767 / 32768 is about 0.99997.
constexpr float scale8 = 1.0f / 128.0f;
constexpr float scale16 = 1.0f / 32768.0f;
constexpr float scale24 = 1.0f / 8388608.0f;    // 2^-23
// A float keeps 24 significant bits, so 32-bit samples are rounded in the cast before scaling:
// 2147483647 becomes 2^31 and decodes to exactly 1.
constexpr float scale32 = 1.0f / 2147483648.0f; // 2^-31

// Built byte by byte, so the result depends neither on the host's byte order nor on the alignment
// of p. The bytes are widened to unsigned first because a shift by 24 could otherwise reach the
// sign bit of an int.
uint32_t littleEndian32 (const unsigned char* p) noexcept
{
    return uint32_t{ p[0] } | (uint32_t{ p[1] } << 8) | (uint32_t{ p[2] } << 16) | (uint32_t{ p[3] } << 24);
}

uint32_t bigEndian32 (const unsigned char* p) noexcept
{
    return (uint32_t{ p[0] } << 24) | (uint32_t{ p[1] } << 16) | (uint32_t{ p[2] } << 8) | uint32_t{ p[3] };
}

// One decoder per encoding: the bytes of one sample in the file, and its value.
struct Unsigned8
{
    static constexpr size_t width = 1;
    // The midpoint 128 is silence: 0 gives -1, 128 gives 0 and 255 gives 127 / 128.
    float operator() (const unsigned char* p) const noexcept { return static_cast<float> (int{ p[0] } - 128) * scale8; }
};

struct Signed8
{
    static constexpr size_t width = 1;
    float operator() (const unsigned char* p) const noexcept
    {
        return static_cast<float> (static_cast<int8_t> (p[0])) * scale8;
    }
};

struct Signed16LE
{
    static constexpr size_t width = 2;
    float operator() (const unsigned char* p) const noexcept
    {
        // The cast to 16 bits brings the sign in: the bytes 00 80 form 0x8000, which reads as
        // -32768 and decodes to -1.
        return static_cast<float> (static_cast<int16_t> (p[0] | (p[1] << 8))) * scale16;
    }
};

struct Signed16BE
{
    static constexpr size_t width = 2;
    float operator() (const unsigned char* p) const noexcept
    {
        return static_cast<float> (static_cast<int16_t> ((p[0] << 8) | p[1])) * scale16;
    }
};

struct Signed24LE
{
    static constexpr size_t width = 3;
    float operator() (const unsigned char* p) const noexcept
    {
        // The sample sits in the top three bytes, so its sign bit is also that of the 32-bit
        // integer and the shift back by 8 extends it. FF FF FF becomes 0xFFFFFF00, which is -256,
        // and then -1.
        const auto high = (uint32_t{ p[0] } << 8) | (uint32_t{ p[1] } << 16) | (uint32_t{ p[2] } << 24);
        return static_cast<float> (static_cast<int32_t> (high) >> 8) * scale24;
    }
};

struct Signed24BE
{
    static constexpr size_t width = 3;
    float operator() (const unsigned char* p) const noexcept
    {
        const auto high = (uint32_t{ p[0] } << 24) | (uint32_t{ p[1] } << 16) | (uint32_t{ p[2] } << 8);
        return static_cast<float> (static_cast<int32_t> (high) >> 8) * scale24;
    }
};

struct Signed32LE
{
    static constexpr size_t width = 4;
    float operator() (const unsigned char* p) const noexcept
    {
        return static_cast<float> (static_cast<int32_t> (littleEndian32 (p))) * scale32;
    }
};

struct Signed32BE
{
    static constexpr size_t width = 4;
    float operator() (const unsigned char* p) const noexcept
    {
        return static_cast<float> (static_cast<int32_t> (bigEndian32 (p))) * scale32;
    }
};

struct Float32LE
{
    static constexpr size_t width = 4;
    // The bits are taken over unchanged, with no scaling or clamping, so values beyond ±1 and NaN
    // pass through to the samples.
    float operator() (const unsigned char* p) const noexcept { return std::bit_cast<float> (littleEndian32 (p)); }
};

struct Float32BE
{
    static constexpr size_t width = 4;
    float operator() (const unsigned char* p) const noexcept { return std::bit_cast<float> (bigEndian32 (p)); }
};

/** Decodes interleaved frames into channel-major floats: sample i of channel c (file position
    i × channels + c) goes to c × frames + i. Mono and stereo get loops of their own. */
template <typename Decoder>
void deinterleave (const unsigned char* raw, float* out, uint64_t frames, unsigned channels) noexcept
{
    constexpr size_t width = Decoder::width;
    const Decoder decode;

    if (channels == 1)
    {
        for (uint64_t i = 0; i < frames; ++i)
            out[i] = decode (raw + i * width);
        return;
    }

    // One walk over the raw bytes fills both halves of the block.
    if (channels == 2)
    {
        float* left = out;
        float* right = out + frames;
        for (uint64_t i = 0; i < frames; ++i)
        {
            left[i] = decode (raw + 2 * i * width);
            right[i] = decode (raw + (2 * i + 1) * width);
        }
        return;
    }

    // Here the raw bytes are walked once per channel. With three channels of 16 bits the stride is
    // 6 bytes, and channel 2 starts at byte 4.
    const size_t stride = channels * width;
    for (unsigned c = 0; c < channels; ++c)
    {
        const unsigned char* source = raw + c * width;
        float* destination = out + c * frames;
        for (uint64_t i = 0; i < frames; ++i)
            destination[i] = decode (source + i * stride);
    }
}

// The encoding is examined once per call, outside the sample loops, so each case runs a loop
// compiled for its own decoder. A new encoding needs a decoder, a case here and a choice in a
// parser.
void decode (Encoding encoding, const unsigned char* raw, float* out, uint64_t frames, unsigned channels) noexcept
{
    switch (encoding)
    {
    case Encoding::float32LE:
        deinterleave<Float32LE> (raw, out, frames, channels);
        break;
    case Encoding::unsigned8:
        deinterleave<Unsigned8> (raw, out, frames, channels);
        break;
    case Encoding::signed16LE:
        deinterleave<Signed16LE> (raw, out, frames, channels);
        break;
    case Encoding::signed24LE:
        deinterleave<Signed24LE> (raw, out, frames, channels);
        break;
    case Encoding::signed32LE:
        deinterleave<Signed32LE> (raw, out, frames, channels);
        break;
    case Encoding::float32BE:
        deinterleave<Float32BE> (raw, out, frames, channels);
        break;
    case Encoding::signed8:
        deinterleave<Signed8> (raw, out, frames, channels);
        break;
    case Encoding::signed16BE:
        deinterleave<Signed16BE> (raw, out, frames, channels);
        break;
    case Encoding::signed24BE:
        deinterleave<Signed24BE> (raw, out, frames, channels);
        break;
    case Encoding::signed32BE:
        deinterleave<Signed32BE> (raw, out, frames, channels);
        break;
    // The output stays unwritten; readSamples returns before it gets here with this value.
    case Encoding::unsupported:
        break;
    }
}

bool isSupportedRate (uint32_t rate) noexcept
{
    return rate >= AudioFile::minSampleRate && rate <= AudioFile::maxSampleRate;
}

} // namespace

struct AudioFile::Layout
{
    Encoding encoding = Encoding::unsupported;
    uint32_t frames = 0; // frames to read
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint32_t rate = 0;
    uint32_t channelMask = 0;
    unsigned bytesPerValue = 0; // bytes of one sample in the file
    int64_t dataStart = 0;      // stream offset of the first frame to read

    /** Frames to read of framesInFile, skipping startFrame and keeping at most maxFrames (0: all);
        the skip moves the data start by frameBytes per frame. */
    void selectFrames (uint64_t framesInFile, unsigned startFrame, unsigned maxFrames, uint64_t frameBytes) noexcept
    {
        // Stays 0 when startFrame lies at or past the end, which makes the load succeed with no
        // frames rather than fail.
        uint64_t available = 0;
        if (framesInFile > startFrame)
        {
            available = framesInFile - startFrame;
            dataStart += static_cast<int64_t> (uint64_t{ startFrame } * frameBytes);
        }
        // With 1000 frames in the file, a start of 900 and a maximum of 200, 100 are available and
        // 100 are read. Both parsers derive framesInFile from a 32-bit field, so the cast loses
        // nothing.
        frames = static_cast<uint32_t> (maxFrames == 0 ? available : std::min<uint64_t> (maxFrames, available));
    }
};

// Unlike releaseSamples this does not wait for a hold, so the reader must be done before the
// object goes.
AudioFile::~AudioFile()
{
    delete[] samples.load();
}

//==============================================================================
int AudioFile::Load (const char* path, unsigned startFrame, unsigned maxFrames, bool headerOnly)
{
    if (path == nullptr || path[0] == 0)
        return cannotOpen;

    // Paths come from shared presets: a FIFO or a device must neither block nor be read.
    int fd = -1;
    // A signal can interrupt open before it has a result; only that case is tried again.
    do
        fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return cannotOpen;

    // The check is made on the open descriptor, not on the path, so what is examined is what will
    // be read.
    struct stat info;
    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
    {
        ::close (fd);
        return cannotOpen;
    }

    // Once this succeeds the stream owns the descriptor and fclose closes both; until then each
    // exit has to close it by hand.
    file = ::fdopen (fd, "rb");
    if (file == nullptr)
    {
        ::close (fd);
        return cannotOpen;
    }

    const int code = loadFromStream (static_cast<uint64_t> (info.st_size), startFrame, maxFrames, headerOnly);
    // The parsers return from many places without closing anything, so the stream is closed here
    // for success and failure alike.
    std::fclose (file);
    file = nullptr;
    return code;
}

int AudioFile::LoadFromMemory (unsigned char* data, unsigned dataSize, unsigned startFrame, unsigned maxFrames,
                               bool headerOnly)
{
    // An empty block has no first byte to look at.
    if (data == nullptr || dataSize == 0 || data[0] == 0)
        return cannotOpen;

    // The stream reads from the caller's block, which has to stay in place until this call
    // returns.
    file = CFileUtils::openFileInMemory (data, dataSize);
    if (file == nullptr)
        return cannotOpen;

    const int code = loadFromStream (dataSize, startFrame, maxFrames, headerOnly);
    std::fclose (file);
    file = nullptr;
    return code;
}

int AudioFile::loadFromStream (uint64_t byteCount, unsigned startFrame, unsigned maxFrames, bool headerOnly)
{
    // readSamples later bounds the sample data by this size, not by the sizes the headers state.
    streamSize = byteCount;
    // The flag is only ever set by readBytes, so without this reset one truncated file would make
    // the next load fail as well.
    headerCutShort = false;

    char type[4];
    if (!readBytes (type, 4))
        return unknownFileType;
    if (std::memcmp (type, "FORM", 4) == 0)
        return LoadAiff (startFrame, maxFrames, headerOnly);
    if (std::memcmp (type, "RIFF", 4) == 0)
        return LoadWave (startFrame, maxFrames, headerOnly);
    return unknownFileType;
}

//==============================================================================
int AudioFile::LoadWave (unsigned startFrame, unsigned maxFrames, bool headerOnly)
{
    // The stated size is passed over and not used.
    read32 (false); // RIFF size
    char form[4];
    // The result needs no check: a short read leaves zeros in form, and the comparison then fails.
    readBytes (form, 4);
    if (std::memcmp (form, "WAVE", 4) != 0)
        return unknownFileType;

    // On success the stream stands just behind the tag, at the chunk's size field.
    if (scanForChunk ("fmt ", false) != success)
        return truncatedData;

    Layout layout;
    read32 (false); // chunk size
    uint16_t formatTag = read16 (false);
    layout.channels = read16 (false);
    layout.rate = read32 (false);
    read32 (false); // byte rate
    const uint16_t blockAlign = read16 (false);
    layout.bitsPerSample = read16 (false);

    if (formatTag == 0xFFFE) // WAVE_FORMAT_EXTENSIBLE
    {
        read32 (false); // extension size and valid bits
        layout.channelMask = read32 (false);
        // In the sub-format identifier these bits carry the same codes as the plain format tag, so
        // the test below serves both header forms.
        formatTag = read16 (false); // the first 16 bits of the sub-format identifier
    }
    // One check covers all the field reads above, because a failed read delivers zeros and leaves
    // the flag set.
    if (headerCutShort)
        return truncatedData;

    if (formatTag != 1 && formatTag != 3)
        return unsupportedFormat;
    // Has to precede the arithmetic below: 0 bits would wrap around in the subtraction, and 0
    // channels would later be a division by zero.
    if (layout.bitsPerSample == 0 || layout.channels == 0)
        return truncatedData;

    // Rounds the bits up to whole bytes: 8 gives 7 / 8 + 1 = 1, 12 gives 11 / 8 + 1 = 2, and 24
    // gives 3.
    const unsigned bytesPerSample = (layout.bitsPerSample - 1u) / 8u + 1u;
    // Only tightly packed frames are accepted. Stereo with 24 bits needs a block of 6 bytes; the
    // same samples padded to 8 bytes are refused.
    if (bytesPerSample * layout.channels != blockAlign)
        return unsupportedFormat;
    if (!isSupportedRate (layout.rate))
        return unsupportedFormat;

    // Float comes first, since by width alone it would be taken for 32-bit integers. Widths above
    // 4 bytes match no branch and stay unsupported.
    if (formatTag == 3 && bytesPerSample == 4)
        layout.encoding = Encoding::float32LE;
    else if (layout.bitsPerSample <= 8)
        layout.encoding = Encoding::unsigned8;
    else if (bytesPerSample == 3)
        layout.encoding = Encoding::signed24LE;
    else if (bytesPerSample == 2)
        layout.encoding = Encoding::signed16LE;
    else if (bytesPerSample == 4)
        layout.encoding = Encoding::signed32LE;
    layout.bytesPerValue = bytesPerSample;

    // The search starts again at byte 12, the first chunk after the form type, so the order of the
    // two chunks does not matter.
    if (::fseeko (file, 12, SEEK_SET) != 0 || scanForChunk ("data", false) != success)
        return truncatedData;
    const uint32_t dataSize = read32 (false);
    layout.dataStart = tell();
    if (headerCutShort || layout.dataStart < 0)
        return truncatedData;

    // The divisions drop an incomplete last frame: 10 bytes of 16-bit stereo give 10 / 2 / 2 = 2
    // frames.
    layout.selectFrames (dataSize / bytesPerSample / layout.channels, startFrame, maxFrames, blockAlign);
    return readSamples (layout, headerOnly);
}

// Follows the same steps as LoadWave with big-endian fields, but takes the frame count from the
// COMM chunk instead of deriving it from the size of the sample data.
int AudioFile::LoadAiff (unsigned startFrame, unsigned maxFrames, bool headerOnly)
{
    read32 (true); // FORM size
    char form[4];
    readBytes (form, 4);
    const bool isAifc = std::memcmp (form, "AIFC", 4) == 0;
    if (!isAifc && std::memcmp (form, "AIFF", 4) != 0)
        return unknownFileType;

    if (scanForChunk ("COMM", true) != success)
        return truncatedData;

    Layout layout;
    read32 (true); // chunk size
    layout.channels = read16 (true);
    const uint32_t framesInFile = read32 (true);
    layout.bitsPerSample = read16 (true);
    const double statedRate = ReadExtFloat();

    bool isFloat = false;
    // Only the AIFC form has a compression code after the rate; plain AIFF data is taken as
    // integer PCM.
    if (isAifc)
    {
        char compression[4];
        if (!readBytes (compression, 4))
            return truncatedData;
        if (std::memcmp (compression, "FL32", 4) == 0 || std::memcmp (compression, "fl32", 4) == 0)
            isFloat = true;
        else if (std::memcmp (compression, "NONE", 4) != 0)
            return unsupportedFormat;
    }
    if (headerCutShort)
        return truncatedData;

    if (layout.bitsPerSample == 0 || layout.channels == 0)
        return truncatedData;

    // The rate is rounded to whole hertz; NaN and infinity fail the comparison.
    const double roundedRate = statedRate + 0.5;
    // The range is tested on the double, before the conversion to an integer, which is undefined
    // for values that do not fit. A rate of 44099.6 becomes 44100.1 and then 44100.
    if (!(roundedRate >= minSampleRate && roundedRate < maxSampleRate + 1.0))
        return unsupportedFormat;
    layout.rate = static_cast<uint32_t> (roundedRate);

    // Float data is always 4 bytes per sample, whatever the stated sample size.
    const unsigned bytesPerSample = isFloat ? 4u : (layout.bitsPerSample - 1u) / 8u + 1u;
    if (isFloat)
        layout.encoding = Encoding::float32BE;
    else if (layout.bitsPerSample <= 8)
        layout.encoding = Encoding::signed8;
    else if (bytesPerSample == 3)
        layout.encoding = Encoding::signed24BE;
    else if (bytesPerSample == 4)
        layout.encoding = Encoding::signed32BE;
    else if (bytesPerSample == 2)
        layout.encoding = Encoding::signed16BE;
    layout.bytesPerValue = bytesPerSample;

    // A file without frames may lack the SSND chunk. The data start then stays 0, which does no
    // harm because readSamples returns before using it.
    if (framesInFile != 0)
    {
        if (::fseeko (file, 12, SEEK_SET) != 0 || scanForChunk ("SSND", true) != success)
            return truncatedData;
        read32 (true); // chunk size
        const uint32_t offset = read32 (true);
        const int64_t position = tell();
        if (headerCutShort || position < 0)
            return truncatedData;
        // The block-size field, then offset bytes before the first frame.
        layout.dataStart = position + 4 + int64_t{ offset };
    }

    // Has to follow the assignment of dataStart, since skipped frames are added to it.
    layout.selectFrames (framesInFile, startFrame, maxFrames, uint64_t{ layout.channels } * bytesPerSample);
    return readSamples (layout, headerOnly);
}

// Reads an 80-bit big-endian extended float: a sign bit, 15 exponent bits with a bias of 16383,
// and a 64-bit mantissa with an explicit integer bit, scaled in two halves. For 44100 the exponent
// field is 0x400E, so e is 15, and the upper half 0xAC440000 times 2^-16 gives 44100.
double AudioFile::ReadExtFloat()
{
    unsigned char bytes[10];
    readBytes (bytes, 10);

    const unsigned exponent = ((bytes[0] & 0x7Fu) << 8) | bytes[1];
    const bool negative = (bytes[0] & 0x80u) != 0;
    const uint32_t upper = bigEndian32 (bytes + 2);
    const uint32_t lower = bigEndian32 (bytes + 6);

    // The highest exponent codes infinity and NaN. Both become infinity here, which the rate check
    // in LoadAiff refuses.
    double value = HUGE_VAL;
    if (exponent != 0x7FFF)
    {
        const int e = static_cast<int> (exponent) - 16383;
        value = std::ldexp (static_cast<double> (upper), e - 31) + std::ldexp (static_cast<double> (lower), e - 63);
    }
    return negative ? -value : value;
}

//==============================================================================
int AudioFile::readSamples (const Layout& layout, bool headerOnly)
{
    const uint64_t count = uint64_t{ layout.frames } * layout.channels;
    // An empty or header-only load still replaces what was held: valid stays false, so GetSafePt
    // returns null while the getters report the new header.
    if (count == 0 || headerOnly)
    {
        releaseSamples();
        storeFields (layout);
        return success;
    }

    if (layout.encoding == Encoding::unsupported)
        return unsupportedFormat;

    // Everything to read must lie inside the stream; this also bounds the buffer by the file.
    const uint64_t rawBytes = count * layout.bytesPerValue;
    const auto start = static_cast<uint64_t> (layout.dataStart);
    // Written as a subtraction so that a large start plus a large length cannot wrap around. In a
    // stream of 1000 bytes, data starting at 44 may have up to 956 bytes.
    if (start > streamSize || rawBytes > streamSize - start)
        return truncatedData;
    if (count > maxSampleCount)
        return cannotAllocateData;
    if (::fseeko (file, static_cast<off_t> (start), SEEK_SET) != 0)
        return truncatedData;

    std::unique_ptr<unsigned char[]> raw;
    try
    {
        raw.reset (new unsigned char[rawBytes]);
    }
    catch (const std::bad_alloc&)
    {
        return cannotAllocateData;
    }
    // The whole raw block is read before anything is released, so a failure up to this point
    // leaves the previous samples usable.
    if (std::fread (raw.get(), 1, rawBytes, file) != rawBytes)
        return truncatedData;

    // The old block goes before the new one is allocated, so the two never exist together. The
    // price is that a failed allocation below leaves the object without samples.
    releaseSamples();
    float* block = nullptr;
    try
    {
        block = new float[count];
    }
    catch (const std::bad_alloc&)
    {
        size.store (0);
        return cannotAllocateSamples;
    }
    decode (layout.encoding, raw.get(), block, layout.frames, layout.channels);

    // The block comes first, then its shape, and valid last, so a reader that sees valid set also
    // finds the block and shape belonging to it.
    samples.store (block);
    storeFields (layout);
    valid.store (true);
    return success;
}

void AudioFile::releaseSamples()
{
    // Clearing valid before looking at inUse means a reader that takes the samples after this
    // look finds them invalid (both flags are sequentially consistent).
    valid.store (false);
    // Waits without a time limit, so a thread must let go of its own hold before it loads.
    while (inUse.load())
        ::sched_yield();
    delete[] samples.exchange (nullptr);
}

// Both calls come after releaseSamples, while valid is false, so the shape does not change under
// samples marked as valid.
void AudioFile::storeFields (const Layout& layout)
{
    size.store (layout.frames);
    bitsPerSample = layout.bitsPerSample;
    channels.store (layout.channels);
    rate = layout.rate;
    channelMask = layout.channelMask;
}

float* AudioFile::GetSafePt (unsigned channel, bool hold) const
{
    // An unknown channel also ends an existing hold, even when hold is true.
    if (channel >= channels.load())
    {
        inUse.store (false);
        return nullptr;
    }

    // A caller that holds the samples already keeps them; anyone else takes or lets go of them.
    if (!(hold && inUse.load()))
    {
        // inUse is written before valid is read, the mirror image of releaseSamples. Whichever
        // thread comes second sees the other's flag: either the load waits, or the reader gets
        // null.
        inUse.store (hold);
        if (!valid.load())
        {
            inUse.store (false);
            return nullptr;
        }
    }

    // The block and its shape are read only now: a load that ran between the first look at the
    // channel count and the hold may have changed them.
    float* block = samples.load();
    if (block == nullptr || channel >= channels.load())
    {
        inUse.store (false);
        return nullptr;
    }
    // Channels lie one after the other, so with 1000 frames channel 1 starts at sample 1000.
    return block + uint64_t{ channel } * size.load();
}

//==============================================================================
int AudioFile::scanForChunk (const char* tag, bool bigEndian)
{
    // The stream must stand at a chunk's tag on entry. On success it is left right after the
    // matching tag, with the size still to be read by the caller.
    char id[4];
    if (!readBytes (id, 4))
        return truncatedData;

    while (std::memcmp (id, tag, 4) != 0)
    {
        // Held in 64 bits so that padding an odd size of 0xFFFFFFFF does not wrap to 0.
        uint64_t chunkSize = read32 (bigEndian);
        if (headerCutShort)
            return truncatedData;
        chunkSize += chunkSize & 1; // chunks are padded to even lengths
        // Seeking past the end can succeed, so it is the read of the next tag that notices the end
        // of the stream. Each pass moves at least 8 bytes forward, which bounds the loop.
        if (::fseeko (file, static_cast<off_t> (chunkSize), SEEK_CUR) != 0 || !readBytes (id, 4))
            return truncatedData;
    }
    return success;
}

// A short read clears the whole destination, so callers go on with defined bytes and may check
// headerCutShort once after a group of reads.
bool AudioFile::readBytes (void* destination, size_t count)
{
    if (std::fread (destination, 1, count, file) == count)
        return true;
    std::memset (destination, 0, count);
    headerCutShort = true;
    return false;
}

uint16_t AudioFile::read16 (bool bigEndian)
{
    unsigned char b[2];
    readBytes (b, 2);
    return static_cast<uint16_t> (bigEndian ? (b[0] << 8) | b[1] : b[0] | (b[1] << 8));
}

uint32_t AudioFile::read32 (bool bigEndian)
{
    unsigned char b[4];
    readBytes (b, 4);
    return bigEndian ? bigEndian32 (b) : littleEndian32 (b);
}

// A failing ftello gives -1, which the parsers catch as a negative position.
int64_t AudioFile::tell() const
{
    return static_cast<int64_t> (::ftello (file));
}

} // namespace Vantor
