#pragma once

// Hand-built WAV and AIFF images for the reader's tests: every header field is set explicitly, so
// a test can break exactly one of them.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessivar::test
{

using Bytes = std::vector<unsigned char>;

inline void putTag (Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back (static_cast<unsigned char> (tag[i]));
}

inline void putLE16 (Bytes& b, uint32_t v)
{
    b.push_back (static_cast<unsigned char> (v));
    b.push_back (static_cast<unsigned char> (v >> 8));
}

inline void putLE32 (Bytes& b, uint32_t v)
{
    putLE16 (b, v & 0xFFFF);
    putLE16 (b, v >> 16);
}

inline void putBE16 (Bytes& b, uint32_t v)
{
    b.push_back (static_cast<unsigned char> (v >> 8));
    b.push_back (static_cast<unsigned char> (v));
}

inline void putBE32 (Bytes& b, uint32_t v)
{
    putBE16 (b, v >> 16);
    putBE16 (b, v & 0xFFFF);
}

inline void append (Bytes& b, const Bytes& more)
{
    b.insert (b.end(), more.begin(), more.end());
}

/** A chunk: tag, little- or big-endian size, body, and the pad byte of an odd body. */
inline Bytes chunk (const char* tag, const Bytes& body, bool bigEndian, bool pad = true)
{
    Bytes b;
    putTag (b, tag);
    bigEndian ? putBE32 (b, static_cast<uint32_t> (body.size())) : putLE32 (b, static_cast<uint32_t> (body.size()));
    append (b, body);
    if (pad && body.size() % 2 != 0)
        b.push_back (0);
    return b;
}

/** The fields of a WAVE file; the defaults make a valid 16-bit stereo file at 44100 Hz. */
struct WaveLayout
{
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    int blockAlign = -1; // -1: channels × bytes per sample
    uint16_t bits = 16;
    bool extensible = false;
    uint16_t subFormat = 1; // first 16 bits of the sub-format identifier
    uint32_t channelMask = 0x3;
    Bytes data;            // interleaved sample bytes
    int64_t dataSize = -1; // -1: the size of data
    Bytes before;          // chunks before "fmt "
    Bytes between;         // chunks between "fmt " and "data"
    bool withFmt = true;
    bool withData = true;
};

inline Bytes makeWave (const WaveLayout& s)
{
    Bytes fmt;
    putLE16 (fmt, s.extensible ? 0xFFFE : s.formatTag);
    putLE16 (fmt, s.channels);
    putLE32 (fmt, s.rate);
    const uint32_t bytesPerSample = s.bits == 0 ? 0 : (s.bits - 1u) / 8u + 1u;
    const uint32_t align = s.blockAlign >= 0 ? static_cast<uint32_t> (s.blockAlign) : bytesPerSample * s.channels;
    putLE32 (fmt, s.rate * align);
    putLE16 (fmt, align);
    putLE16 (fmt, s.bits);
    if (s.extensible)
    {
        putLE16 (fmt, 22);
        putLE16 (fmt, s.bits);
        putLE32 (fmt, s.channelMask);
        putLE16 (fmt, s.subFormat);
        const unsigned char guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        fmt.insert (fmt.end(), guidTail, guidTail + 14);
    }

    Bytes body;
    putTag (body, "WAVE");
    append (body, s.before);
    if (s.withFmt)
        append (body, chunk ("fmt ", fmt, false));
    append (body, s.between);
    if (s.withData)
    {
        putTag (body, "data");
        putLE32 (body, s.dataSize >= 0 ? static_cast<uint32_t> (s.dataSize) : static_cast<uint32_t> (s.data.size()));
        append (body, s.data);
        if (s.data.size() % 2 != 0)
            body.push_back (0);
    }

    Bytes file;
    putTag (file, "RIFF");
    putLE32 (file, static_cast<uint32_t> (body.size()));
    append (file, body);
    return file;
}

/** 80-bit extended bytes of a whole number of hertz (0 gives the zero encoding). */
inline Bytes extendedRate (uint32_t hz)
{
    Bytes b;
    if (hz == 0)
        return Bytes (10, 0);
    int shift = 31;
    while ((hz >> shift) == 0)
        --shift;
    putBE16 (b, static_cast<uint32_t> (16383 + shift));
    putBE32 (b, hz << (31 - shift));
    putBE32 (b, 0);
    return b;
}

/** The fields of an AIFF or AIFC file; the defaults make a valid 16-bit stereo AIFF at 44100 Hz. */
struct AiffLayout
{
    bool aifc = false;
    const char* compression = "NONE";
    uint16_t channels = 2;
    int64_t frames = -1; // -1: derived from data
    uint16_t bits = 16;
    Bytes rate = extendedRate (44100);
    Bytes data;          // interleaved big-endian sample bytes
    uint32_t offset = 0; // bytes of the SSND chunk before the first frame
    Bytes before;        // chunks before "COMM"
    bool withSsnd = true;
};

inline Bytes makeAiff (const AiffLayout& s)
{
    const uint32_t bytesPerSample = s.bits == 0 ? 1 : (s.bits - 1u) / 8u + 1u;
    const uint32_t frameBytes = s.channels == 0 ? 1 : bytesPerSample * s.channels;
    Bytes comm;
    putBE16 (comm, s.channels);
    putBE32 (comm,
             s.frames >= 0 ? static_cast<uint32_t> (s.frames) : static_cast<uint32_t> (s.data.size() / frameBytes));
    putBE16 (comm, s.bits);
    append (comm, s.rate);
    if (s.aifc)
    {
        putTag (comm, s.compression);
        comm.push_back (0); // empty Pascal-string name, padded
        comm.push_back (0);
    }

    Bytes ssnd;
    putBE32 (ssnd, s.offset);
    putBE32 (ssnd, 0);
    ssnd.insert (ssnd.end(), s.offset, 0xEE);
    append (ssnd, s.data);

    Bytes body;
    putTag (body, s.aifc ? "AIFC" : "AIFF");
    append (body, s.before);
    append (body, chunk ("COMM", comm, true));
    if (s.withSsnd)
        append (body, chunk ("SSND", ssnd, true));

    Bytes file;
    putTag (file, "FORM");
    putBE32 (file, static_cast<uint32_t> (body.size()));
    append (file, body);
    return file;
}

inline void writeBytes (const std::string& path, const Bytes& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

inline Bytes readBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

} // namespace tessivar::test
