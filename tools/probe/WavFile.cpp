/*
 * Converts between WAVE bytes in memory and de-interleaved double samples, with one function for
 * each direction. Reading loads the whole file, walks its chunks while noting the format and where
 * the data lies, and decodes only after the walk. Writing checks the audio, builds the complete
 * file image in a vector and then puts it on disk. Both report failure through the return value
 * and the error text, which is left alone on success. Multi-byte values are assembled and split
 * byte by byte in little-endian order, whatever the host's order.
 */
#include "WavFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace probe
{
namespace
{
constexpr std::uint64_t maximumFileBytes = 1ull << 30;

std::uint32_t read16 (const unsigned char* p)
{
    return static_cast<std::uint32_t> (p[0] | (p[1] << 8));
}

std::uint32_t read32 (const unsigned char* p)
{
    // Each byte is widened before its shift: a p[3] of 0x80 or more, shifted as an int, would run
    // into the sign bit.
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
           (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

void put16 (std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back (static_cast<unsigned char> (v & 0xff));
    out.push_back (static_cast<unsigned char> ((v >> 8) & 0xff));
}

void put32 (std::vector<unsigned char>& out, std::uint32_t v)
{
    put16 (out, v & 0xffff);
    put16 (out, v >> 16);
}

void putTag (std::vector<unsigned char>& out, const char* tag)
{
    out.insert (out.end(), tag, tag + 4);
}

// Integer formats are divided by their negative full scale, so they cover -1 up to just below 1;
// float values pass through unscaled. The caller has already limited bytes to 4 or 8 for float and
// to 1 to 4 for integers.
double decodeSample (const unsigned char* p, bool isFloat, int bytes)
{
    if (isFloat)
    {
        if (bytes == 4)
        {
            const std::uint32_t bits = read32 (p);
            float f;
            std::memcpy (&f, &bits, 4);
            return f;
        }
        const std::uint64_t bits = read32 (p) | (static_cast<std::uint64_t> (read32 (p + 4)) << 32);
        double d;
        std::memcpy (&d, &bits, 8);
        return d;
    }

    switch (bytes)
    {
    case 1:
        // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
        return (static_cast<int> (p[0]) - 128) / 128.0;
    case 2:
        return static_cast<std::int16_t> (read16 (p)) / 32768.0;
    case 3:
    {
        // Sign extension by hand: bytes FF FF FF make 16777215, bit 23 is set, and subtracting
        // 16777216 leaves -1.
        std::int32_t v = static_cast<std::int32_t> (p[0] | (p[1] << 8) | (p[2] << 16));
        if (v & 0x800000)
            v -= 0x1000000;
        return v / 8388608.0;
    }
    default:
        return static_cast<std::int32_t> (read32 (p)) / 2147483648.0;
    }
}
} // namespace

bool readWav (const std::string& path, Audio& audio, std::string& error)
{
    std::ifstream stream (path, std::ios::binary);
    if (!stream)
    {
        error = "cannot open '" + path + "'";
        return false;
    }
    stream.seekg (0, std::ios::end);
    const std::streamoff length = stream.tellg();
    // tellg gives -1 on failure, which has to be caught before the length becomes a vector size.
    if (length < 0 || static_cast<std::uint64_t> (length) > maximumFileBytes)
    {
        error = "'" + path + "' is too large or unreadable";
        return false;
    }
    stream.seekg (0, std::ios::beg);
    std::vector<unsigned char> bytes (static_cast<size_t> (length));
    if (length > 0 && !stream.read (reinterpret_cast<char*> (bytes.data()), length))
    {
        error = "cannot read '" + path + "'";
        return false;
    }

    const size_t size = bytes.size();
    if (size < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = "'" + path + "' is not a RIFF/WAVE file";
        return false;
    }

    bool haveFormat = false, isFloat = false;
    int channels = 0, bytesPerSample = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataBytes = 0;

    size_t position = 12;
    while (position + 8 <= size)
    {
        const unsigned char* chunk = bytes.data() + position;
        const std::uint64_t chunkSize = read32 (chunk + 4);
        // The loop condition guarantees position + 8 <= size, so the right side cannot wrap
        // around.
        if (chunkSize > size - position - 8)
        {
            error =
                "chunk '" + std::string (reinterpret_cast<const char*> (chunk), 4) + "' of '" + path + "' is truncated";
            return false;
        }
        const unsigned char* body = chunk + 8;

        if (std::memcmp (chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16)
            {
                error = "format chunk of '" + path + "' is too short";
                return false;
            }
            std::uint32_t tag = read16 (body);
            channels = static_cast<int> (read16 (body + 2));
            rate = read32 (body + 4);
            const std::uint32_t blockAlign = read16 (body + 12);
            const std::uint32_t bits = read16 (body + 14);
            if (tag == 0xFFFE)
            {
                if (chunkSize < 40)
                {
                    error = "extensible format chunk of '" + path + "' is too short";
                    return false;
                }
                // In the extensible form the real tag is in the first two bytes of the sub-format
                // identifier, at offset 24.
                tag = read16 (body + 24);
            }
            if (tag != 1 && tag != 3)
            {
                error = "'" + path + "' holds neither PCM nor float samples";
                return false;
            }
            isFloat = tag == 3;
            const bool bitsOk =
                isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            // The block size must match exactly: 2 channels of 24 bits need 6, so samples padded
            // to 4 bytes are refused. Together with the bounds on channels and bits this also
            // keeps frameBytes above zero.
            if (!bitsOk || channels < 1 || channels > 64 || rate == 0 ||
                blockAlign != static_cast<std::uint32_t> (channels) * (bits / 8))
            {
                error = "unsupported sample layout in '" + path + "'";
                return false;
            }
            bytesPerSample = static_cast<int> (bits / 8);
            haveFormat = true;
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            // Only the place is noted, so a data chunk ahead of the format chunk works too; if
            // there are several, the last one counts.
            data = body;
            dataBytes = static_cast<size_t> (chunkSize);
        }

        // Chunks are padded to even length: a size of 5 advances by 8 + 5 + 1 = 14.
        position += 8 + static_cast<size_t> (chunkSize) + (chunkSize & 1);
    }

    if (!haveFormat || data == nullptr)
    {
        error = "'" + path + "' has no " + std::string (haveFormat ? "data" : "format") + " chunk";
        return false;
    }
    if (rate > 0x7fffffffu)
    {
        error = "sample rate of '" + path + "' is out of range";
        return false;
    }

    const size_t frameBytes = static_cast<size_t> (channels) * static_cast<size_t> (bytesPerSample);
    // Bytes of an incomplete last frame are dropped: 10 bytes at 4 per frame give 2 frames.
    const size_t frames = dataBytes / frameBytes;
    // audio is first touched here, after the last check, so a rejected file leaves the caller's
    // object as it was.
    audio.sampleRate = static_cast<int> (rate);
    audio.samples.assign (static_cast<size_t> (channels), std::vector<double> (frames));
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            audio.samples[static_cast<size_t> (c)][f] = decodeSample (
                data + f * frameBytes + static_cast<size_t> (c * bytesPerSample), isFloat, bytesPerSample);
    return true;
}

bool writeWav (const std::string& path, const Audio& audio, std::string& error)
{
    const int channels = audio.numChannels();
    const int frames = audio.numFrames();
    if (channels < 1 || channels > 64 || audio.sampleRate <= 0)
    {
        error = "nothing valid to write to '" + path + "'";
        return false;
    }
    // numFrames() looks at the first channel only, and the write loop indexes every channel up to
    // that count.
    for (const auto& channel : audio.samples)
        if (static_cast<int> (channel.size()) != frames)
        {
            error = "channels of unequal length for '" + path + "'";
            return false;
        }

    const std::uint64_t dataBytes = static_cast<std::uint64_t> (frames) * static_cast<std::uint64_t> (channels) * 4u;
    // The RIFF size field is 32 bits wide and holds 36 + dataBytes.
    if (dataBytes > 0xFFFFFFFFull - 36u)
    {
        error = "too much audio for one WAVE file: '" + path + "'";
        return false;
    }

    std::vector<unsigned char> out;
    out.reserve (static_cast<size_t> (44 + dataBytes));
    putTag (out, "RIFF");
    // 36 covers what follows this field ahead of the samples: 4 for WAVE, 24 for the format chunk,
    // 8 for the data header.
    put32 (out, static_cast<std::uint32_t> (36 + dataBytes));
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    put32 (out, 16);
    put16 (out, 3);
    put16 (out, static_cast<std::uint32_t> (channels));
    put32 (out, static_cast<std::uint32_t> (audio.sampleRate));
    put32 (out, static_cast<std::uint32_t> (audio.sampleRate) * static_cast<std::uint32_t> (channels) * 4u);
    put16 (out, static_cast<std::uint32_t> (channels) * 4u);
    put16 (out, 32);
    putTag (out, "data");
    put32 (out, static_cast<std::uint32_t> (dataBytes));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const float value = static_cast<float> (audio.samples[static_cast<size_t> (c)][static_cast<size_t> (f)]);
            std::uint32_t bits;
            std::memcpy (&bits, &value, 4);
            put32 (out, bits);
        }

    const std::string temporary = path + ".probe-partial";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream stream (temporary, std::ios::binary | std::ios::trunc);
        if (!stream ||
            !stream.write (reinterpret_cast<const char*> (out.data()), static_cast<std::streamsize> (out.size())) ||
            !stream.flush())
        {
            stream.close();
            std::remove (temporary.c_str());
            error = "cannot write '" + path + "'";
            return false;
        }
    }
    if (std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        std::remove (temporary.c_str());
        error = "cannot replace '" + path + "'";
        return false;
    }
    return true;
}

} // namespace probe
