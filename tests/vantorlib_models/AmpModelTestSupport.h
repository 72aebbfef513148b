#pragma once

// Helpers of the amp models' tests: the model's output for an input in blocks, and bitwise comparison of renders.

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

} // namespace tessivar::test
