#pragma once

// Helpers of the amp models' tests: the model's output for an input in blocks, bitwise comparison of renders, and
// the empty-block and in-place checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessivar::test
{

/** The model's output for the input in blocks of the given size (separate output buffer). */
template <typename Model>
std::vector<double> renderInBlocks (Model& model, const std::vector<double>& input, int block = 512)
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
    const std::vector<double> reference = renderInBlocks (b, input);
    double sentinel[2] = { 123.0, 456.0 };
    a.processMono (sentinel, sentinel, 0);
    a.processMono (sentinel, sentinel, -5);
    EXPECT_EQ (sentinel[0], 123.0);
    EXPECT_EQ (sentinel[1], 456.0);
    EXPECT_TRUE (identicalSamples (renderInBlocks (a, input), reference));

    std::vector<double> inPlace (input);
    for (size_t p = 0; p < inPlace.size(); p += 512)
        c.processMono (inPlace.data() + p, inPlace.data() + p,
                       static_cast<int> (std::min<size_t> (512, inPlace.size() - p)));
    EXPECT_TRUE (identicalSamples (inPlace, reference));
}

} // namespace tessivar::test
