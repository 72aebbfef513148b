#pragma once

// What the amp models' own tests share: the synthetic DI at the models' native rate, a render in blocks into a
// separate buffer, an exact comparison, and the empty-block and in-place checks.

#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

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

/** Three fresh models a, b, c: a block of 0 (or fewer) samples on a writes nothing and changes no state, and c
    processing in place renders what b renders into a separate buffer. */
template <typename Model>
void checkEmptyBlocksAndInPlace (Model& a, Model& b, Model& c, const std::vector<double>& input)
{
    const std::vector<double> reference = renderAmpModel (b, input);
    double sentinel[2] = { 123.0, 456.0 };
    a.processMono (sentinel, sentinel, 0);
    a.processMono (sentinel, sentinel, -5);
    EXPECT_EQ (sentinel[0], 123.0);
    EXPECT_EQ (sentinel[1], 456.0);
    EXPECT_TRUE (identicalSamples (renderAmpModel (a, input), reference));

    std::vector<double> inPlace (input);
    for (size_t p = 0; p < inPlace.size(); p += 512)
        c.processMono (inPlace.data() + p, inPlace.data() + p,
                       static_cast<int> (std::min<size_t> (512, inPlace.size() - p)));
    EXPECT_TRUE (identicalSamples (inPlace, reference));
}

} // namespace tessivar::test
