// soak_guitar_di OUT.wav RATE SECONDS: the synthetic guitar DI of the tests (seed 1, peak 0.5) as a mono 32-bit float
// WAV file, for the real-time soak to play.

#include "SyntheticGuitarDI.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Shifts the value out least significant byte first, so the file gets RIFF's little-endian order
// whatever the host's own order: 0x01020304 goes out as 04 03 02 01.
void put32 (std::FILE* file, std::uint32_t value)
{
    const unsigned char bytes[4] = { static_cast<unsigned char> (value), static_cast<unsigned char> (value >> 8),
                                     static_cast<unsigned char> (value >> 16),
                                     static_cast<unsigned char> (value >> 24) };
    std::fwrite (bytes, 1, 4, file);
}

void put16 (std::FILE* file, std::uint16_t value)
{
    const unsigned char bytes[2] = { static_cast<unsigned char> (value), static_cast<unsigned char> (value >> 8) };
    std::fwrite (bytes, 1, 2, file);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: soak_guitar_di OUT.wav RATE SECONDS\n");
        return 2;
    }
    const double rate = std::atof (argv[2]);
    const double seconds = std::atof (argv[3]);
    // The ranges are tested in the positive and then negated so that NaN, which fails every
    // comparison, is refused too. Text that atof cannot read gives 0 and is refused here as well.
    if (!(rate >= 8000.0 && rate <= 384000.0) || !(seconds > 0.0 && seconds <= 3600.0))
    {
        std::fprintf (stderr, "soak_guitar_di: rate 8000 .. 384000 Hz, 0 .. 3600 s\n");
        return 2;
    }
    tessivar::test::SyntheticGuitarDISettings settings;
    settings.sampleRate = rate;
    settings.seconds = seconds;
    const std::vector<double> di = tessivar::test::syntheticGuitarDI (settings);

    std::FILE* file = std::fopen (argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf (stderr, "soak_guitar_di: cannot write %s\n", argv[1]);
        return 1;
    }
    const auto dataBytes = static_cast<std::uint32_t> (di.size() * 4);
    std::fwrite ("RIFF", 1, 4, file);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    put32 (file, 36 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, file);
    put32 (file, 16);
    put16 (file, 3); // IEEE float
    put16 (file, 1);
    put32 (file, static_cast<std::uint32_t> (rate));
    // Bytes per second, at 4 bytes a mono frame: 48000 Hz gives 192000.
    put32 (file, static_cast<std::uint32_t> (rate) * 4);
    put16 (file, 4);
    put16 (file, 32);
    std::fwrite ("data", 1, 4, file);
    put32 (file, dataBytes);
    for (double sample : di)
    {
        const float value = static_cast<float> (sample);
        std::uint32_t bits;
        // Copies the bit pattern, where a cast would convert the number: 0.5 becomes 0x3F000000.
        std::memcpy (&bits, &value, 4);
        put32 (file, bits);
    }
    // Closing flushes what is still buffered, so a write error can first show here.
    const bool written = std::fclose (file) == 0;
    if (!written)
        std::fprintf (stderr, "soak_guitar_di: cannot write %s\n", argv[1]);
    return written ? 0 : 1;
}
