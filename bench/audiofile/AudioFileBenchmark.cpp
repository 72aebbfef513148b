// Decoding time of a 10 s stereo 24-bit 48 kHz WAV (960000 samples, 2.9 MB of sample data).

#include "vantor_audio/files/AudioFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr uint32_t rate = 48000;
constexpr uint32_t frames = 10 * rate;
constexpr uint16_t channels = 2;

// Appends the low byte first, as RIFF requires: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void put16 (std::vector<unsigned char>& b, uint32_t v)
{
    b.push_back (static_cast<unsigned char> (v));
    b.push_back (static_cast<unsigned char> (v >> 8));
}

void put32 (std::vector<unsigned char>& b, uint32_t v)
{
    put16 (b, v & 0xFFFF);
    put16 (b, v >> 16);
}

// Copies exactly four characters without a terminator, so the tag must have at least four; "fmt "
// needs its trailing space.
void putTag (std::vector<unsigned char>& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back (static_cast<unsigned char> (tag[i]));
}

/** The WAV image, with deterministic pseudo-random samples. */
std::vector<unsigned char> makeImage()
{
    const uint32_t dataSize = frames * channels * 3;
    std::vector<unsigned char> b;
    putTag (b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    put32 (b, 36 + dataSize);
    putTag (b, "WAVE");
    putTag (b, "fmt ");
    put32 (b, 16);
    // Format 1 is integer PCM, whose format chunk body is the 16 bytes announced above.
    put16 (b, 1);
    put16 (b, channels);
    put32 (b, rate);
    // Bytes per second, 48000 * 2 * 3 = 288000; the next field is the 6 bytes of one stereo frame.
    put32 (b, rate * channels * 3);
    put16 (b, channels * 3);
    put16 (b, 24);
    putTag (b, "data");
    put32 (b, dataSize);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < frames * channels * 3; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The top byte is taken because the
        // low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        b.push_back (static_cast<unsigned char> (state >> 24));
    }
    return b;
}

const std::vector<unsigned char>& image()
{
    // Built on the first call and then shared, so both benchmarks decode identical bytes.
    static const std::vector<unsigned char> bytes = makeImage();
    return bytes;
}

void decodeFromMemory (benchmark::State& state)
{
    std::vector<unsigned char> bytes = image();
    Vantor::AudioFile file;
    for (auto _ : state)
    {
        const int code = file.LoadFromMemory (bytes.data(), static_cast<unsigned> (bytes.size()), 0, 0, false);
        if (code != 0)
            state.SkipWithError ("load failed");
        benchmark::DoNotOptimize (file.GetSafePt (1, false));
    }
    // Counts the whole image, the 44 header bytes included.
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (bytes.size()));
}

void decodeFromFile (benchmark::State& state)
{
    char path[] = "/tmp/tessivar-bench-XXXXXX";
    const int fd = ::mkstemp (path);
    // Fetching the image here also keeps its construction out of the timed loop. A short write
    // counts as failure, since a truncated file would falsify the timing.
    if (fd < 0 || ::write (fd, image().data(), image().size()) != static_cast<ssize_t> (image().size()))
    {
        state.SkipWithError ("cannot write the temporary file");
        return;
    }
    ::close (fd);

    Vantor::AudioFile file;
    for (auto _ : state)
    {
        if (file.Load (path, 0, 0, false) != 0)
            state.SkipWithError ("load failed");
        benchmark::DoNotOptimize (file.GetSafePt (1, false));
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (image().size()));
    ::unlink (path);
}

} // namespace

BENCHMARK (decodeFromMemory)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeFromFile)->Unit (benchmark::kMillisecond);
