#pragma once

#include "vantor_core/memory/Uncopyable.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace Vantor
{

/** An uncompressed audio file (RIFF/WAVE or AIFF/AIFC) read from a path or from a memory block
    into one block of 32-bit float samples, channel after channel: channel c occupies positions
    c × GetSize() to c × GetSize() + GetSize() − 1.

    Accepted encodings: WAVE PCM of 1 to 32 bits (8 bits and less unsigned), WAVE 32-bit IEEE
    float, both also inside a WAVE_FORMAT_EXTENSIBLE header; AIFF PCM of 1 to 32 bits (signed),
    AIFC "NONE" and 32-bit float ("fl32"/"FL32"). Sample rates from 1 Hz to 1 MHz.

    Loads return 0 for success and a negative code for failure (see ResultCode). A header-only
    load reports the header (rate, channels, frames) and releases any samples held before; a
    header-only load that returns 0 with no channels or no frames is an empty file.

    Hold protocol: one reader thread may keep a channel pointer over time while another thread
    loads into the same object. The reader calls GetSafePt (channel, true) to take the samples
    and GetSafePt (channel, false) to let them go; a load that replaces or releases the samples
    waits, yielding the processor, until they are let go. Without a hold the caller must not read
    the samples while another thread loads into the object. */
class AudioFile : public Uncopyable
{
public:
    /** The results of the loads. */
    enum ResultCode : int
    {
        success = 0,
        /** A null or empty path, a path that cannot be opened or is not a regular file; from
            memory a null or empty block, or one whose first byte is 0. */
        cannotOpen = -1,
        /** A chunk that cannot be reached, a header cut short, a channel count or sample width
            of 0, or sample data shorter than announced. */
        truncatedData = -2,
        /** Neither a RIFF/WAVE nor a FORM/AIFF or FORM/AIFC file. */
        unknownFileType = -6,
        /** An encoding or sample rate that is not supported. */
        unsupportedFormat = -7,
        /** The buffer for the raw sample data cannot be allocated (or the data is too large). */
        cannotAllocateData = -10,
        /** The sample block cannot be allocated. */
        cannotAllocateSamples = -11
    };

    /** The most samples (frames × channels) one load decodes: 2^28, a block of 1 GiB. */
    static constexpr uint64_t maxSampleCount = uint64_t{ 1 } << 28;

    /** The sample rates a file may state, in Hz. */
    static constexpr uint32_t minSampleRate = 1;
    static constexpr uint32_t maxSampleRate = 1000000;

    /** An empty object: no samples, every field zero. */
    AudioFile() = default;
    ~AudioFile();

    /** Loads the file at a path. startFrame frames are skipped at the start of the sample data,
        at most maxFrames are read after them (0: all); headerOnly reads the header alone. The
        file is opened without blocking and only a regular file is read. */
    int Load (const char* path, unsigned startFrame, unsigned maxFrames, bool headerOnly);

    /** The same over a memory block of dataSize bytes, which is only read. */
    int LoadFromMemory (unsigned char* data, unsigned dataSize, unsigned startFrame, unsigned maxFrames,
                        bool headerOnly);

    /** The first sample of a channel, or null for a channel beyond the channel count or when no
        complete load is held. hold true takes the samples (see the hold protocol), hold false
        lets them go; a channel beyond the count also lets them go. */
    float* GetSafePt (unsigned channel, bool hold) const;

    /** Frames (samples per channel) of the last load. */
    unsigned GetSize() const noexcept { return size.load(); }

    /** Sample rate of the last load in Hz. */
    unsigned GetRate() const noexcept { return rate; }

    /** Channel count of the last load. */
    uint16_t GetChannels() const noexcept { return channels.load(); }

private:
    /** What a header says about the sample data, before anything of the object is replaced. */
    struct Layout;

    int loadFromStream (uint64_t streamSize, unsigned startFrame, unsigned maxFrames, bool headerOnly);
    int LoadWave (unsigned startFrame, unsigned maxFrames, bool headerOnly);
    int LoadAiff (unsigned startFrame, unsigned maxFrames, bool headerOnly);
    double ReadExtFloat();

    int scanForChunk (const char* tag, bool bigEndian);
    bool readBytes (void* destination, size_t count);
    uint16_t read16 (bool bigEndian);
    uint32_t read32 (bool bigEndian);
    int64_t tell() const;

    int readSamples (const Layout& layout, bool headerOnly);
    void releaseSamples();
    void storeFields (const Layout& layout);

    FILE* file = nullptr; // the stream being read, during a load only
    std::atomic<float*> samples{ nullptr };
    std::atomic<bool> valid{ false };
    mutable std::atomic<bool> inUse{ false };
    std::atomic<uint32_t> size{ 0 };
    uint32_t rate = 0;
    uint32_t channelMask = 0;
    uint16_t bitsPerSample = 0;
    std::atomic<uint16_t> channels{ 0 };

    uint64_t streamSize = 0;     // bytes of the stream being read
    bool headerCutShort = false; // a header read of the current load came up short
};

} // namespace Vantor
