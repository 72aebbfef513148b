// Fuzzes the cabinet pack reader over archive bytes: any block reads to a result, and a successful
// reading leaves every grid slot pointing into a decoded response of at least the stated length.

#include "vantor_core/zip/ZipFile.h"
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Vantor::ZipFile archive (data, size);
    Vantor::Rodivi4CabinetHandler reader (archive);
    if (!reader.isReady())
        return 0;
    const auto& handler = *reader.getHandler();
    float sum = 0.0f;
    for (int s = 0; s < handler.getSlotCount(); ++s)
    {
        const float* samples = handler.grid[static_cast<size_t> (s)];
        if (samples == nullptr)
        {
            std::fprintf (stderr, "cabinet_pack_fuzzer: slot %d is empty after a successful reading\n", s);
            std::abort();
        }
        // Touch the first and last sample so that the sanitizer sees a response that is too short.
        sum += samples[0] + samples[handler.irLength - 1];
    }
    return sum == 12345.0f ? 1 : 0;
}
