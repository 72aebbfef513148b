/*
 * Compares the history sum of the scalar, SSE and AVX2 implementations with a reference computed
 * in double. Kernel and history are laid out by group, then segment, then record, a record holding
 * its real parts followed by its imaginary parts. The implementations that accept a probe call are
 * collected first; each then runs on the same random data for every ring length and position of
 * the newest block.
 */
#include "vantor_dsp/convolution/SpectrumAccumulator.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SpectrumAccumulatorTestFile
{

using Vantor::SpectrumAccumulator;

namespace
{
constexpr int lanes = SpectrumAccumulator::lanes;
constexpr int record = SpectrumAccumulator::recordFloats;

// Records of random values in 64-byte aligned storage.
struct Records
{
    float* data;
    explicit Records (std::size_t count, unsigned seed)
        : data (static_cast<float*> (::operator new (count * sizeof (float), std::align_val_t{ 64 })))
    {
        // A fixed seed gives the same values on every run, so a failure can be repeated.
        std::mt19937 engine (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (std::size_t i = 0; i < count; ++i)
            data[i] = dist (engine);
    }
    // Storage from the aligned operator new has to be released with the same alignment.
    ~Records() { ::operator delete (data, std::align_val_t{ 64 }); }
    // A copy would free the same storage twice.
    Records (const Records&) = delete;
    Records& operator= (const Records&) = delete;
};
} // namespace

// Every implementation gives the history sum computed here bin by bin in double, for every place
// of the newest block in the ring (the two runs of each group), including rings of one slice.
TEST (SpectrumAccumulator, EveryImplementationSumsTheHistory)
{
    // Listed without a probe, so the test fails if the scalar implementation is refused.
    std::vector<std::string> implementations{ "scalar" };
    for (const char* name : { "sse", "avx2" })
    {
        float probe[lanes];
        Records one (record, 1);
        // Only the returned flag matters: an implementation that cannot be used returns false and
        // is left out.
        if (SpectrumAccumulator::sumHistoryWith (name, one.data, one.data, 1, 0, 1, probe, probe))
            implementations.push_back (name);
    }
    EXPECT_NE (std::string (SpectrumAccumulator::getImplementationName()), "");

    for (int segments : { 1, 2, 5, 16 })
    {
        const int groups = 3;
        const auto count = static_cast<std::size_t> (groups * segments * record);
        Records kernel (count, 2u + static_cast<unsigned> (segments));
        Records history (count, 40u + static_cast<unsigned> (segments));
        for (int newest = 0; newest < segments; ++newest)
        {
            std::vector<std::complex<double>> expected (static_cast<std::size_t> (groups * lanes));
            // The sum starts at i = 1, so the newest block itself is left out and a ring of one
            // segment gives zero.
            for (int g = 0; g < groups; ++g)
                for (int i = 1; i < segments; ++i)
                {
                    const float* k = kernel.data + (g * segments + i) * record;
                    // With 5 segments and newest 3, kernel segments 1 to 4 meet history slots 4,
                    // 0, 1 and 2: one run up to the end of the ring, one from its start.
                    const float* h = history.data + (g * segments + (newest + i) % segments) * record;
                    for (int l = 0; l < lanes; ++l)
                        expected[static_cast<std::size_t> (g * lanes + l)] +=
                            std::complex<double> (k[l], k[lanes + l]) * std::complex<double> (h[l], h[lanes + l]);
                }

            for (const auto& name : implementations)
            {
                SCOPED_TRACE (name + ", " + std::to_string (segments) + " segments, newest " + std::to_string (newest));
                // The 99s must be overwritten and not added to, even where the sum is empty.
                std::vector<float> re (static_cast<std::size_t> (groups * lanes), 99.0f);
                std::vector<float> im (re);
                ASSERT_TRUE (SpectrumAccumulator::sumHistoryWith (name.c_str(), kernel.data, history.data, segments,
                                                                  newest, groups, re.data(), im.data()));
                for (std::size_t b = 0; b < re.size(); ++b)
                {
                    ASSERT_NEAR (re[b], expected[b].real(), 1e-5) << b;
                    ASSERT_NEAR (im[b], expected[b].imag(), 1e-5) << b;
                }
            }
        }
    }
    // An unknown name must be refused before the null pointers are read.
    float out[lanes];
    EXPECT_FALSE (SpectrumAccumulator::sumHistoryWith ("neon", nullptr, nullptr, 1, 0, 1, out, out));
}

} // namespace SpectrumAccumulatorTestFile
