#pragma once

// What the amp models' own tests share: the synthetic DI at the models' native rate, a render in blocks into a
// separate buffer, and an exact comparison.

#include "SyntheticGuitarDI.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessivar::test
{

constexpr float ampNativeRate = 176400.0f;

inline std::vector<double> ampGuitar (double seconds, double peak = 0.5, std::uint64_t seed = 1)
{
    return syntheticGuitarDI ({ ampNativeRate, seconds, seed, peak });
}

/** The model's output for the input in blocks of the given size (separate output buffer). */
template <typename Model>
std::vector<double> renderAmpModel (Model& model, const std::vector<double>& input, int block = 512)
{
    std::vector<double> in (input), out (input.size());
    for (size_t p = 0; p < in.size(); p += static_cast<size_t> (block))
    {
        const int n = static_cast<int> (std::min (in.size() - p, static_cast<size_t> (block)));
        model.processMono (in.data() + p, out.data() + p, n);
    }
    return out;
}

inline bool identicalSamples (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

} // namespace tessivar::test
