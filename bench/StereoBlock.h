#pragma once

// The block the stereo benchmarks run: uniform noise in -0.5 .. 0.5 from a seed on both inputs, and the outputs.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace tessivar::bench
{

struct StereoBlock
{
    std::vector<double> left, right, outLeft, outRight;

    StereoBlock (int size, unsigned seed)
        : left (static_cast<size_t> (size)), right (left.size()), outLeft (left.size()), outRight (left.size())
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> uniform (-0.5, 0.5);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = uniform (generator);
            right[i] = uniform (generator);
        }
    }

    /** The block through the processor's stereo entry, the outputs kept from the optimiser. */
    template <typename Processor>
    void process (Processor& processor)
    {
        processor.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(),
                                 static_cast<int> (left.size()));
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
    }
};

} // namespace tessivar::bench
