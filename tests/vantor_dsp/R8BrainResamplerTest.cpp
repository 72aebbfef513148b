#include "vantor_dsp/ir/R8BrainResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace R8BrainResamplerTestFile
{

using Vantor::R8BrainResampler;

namespace
{
bool resampleFloats (const float* input, int inputLength, float* output, int outputLength, float from, float to)
{
    return R8BrainResampler::resample<float, float> (input, inputLength, output, outputLength, from, to);
}

// A smooth pulse centred at `centre` seconds, sampled at `rate`: its spectrum lies far inside the
// pass band, so a conversion without delay and with unit gain reproduces it at the new rate.
std::vector<float> pulse (int length, double rate, double centre, double width)
{
    std::vector<float> x (static_cast<std::size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        const double t = (i / rate - centre) / width;
        x[static_cast<std::size_t> (i)] = static_cast<float> (std::exp (-0.5 * t * t));
    }
    return x;
}

std::vector<float> sine (int length, double rate, double frequency)
{
    std::vector<float> x (static_cast<std::size_t> (length));
    for (int i = 0; i < length; ++i)
        x[static_cast<std::size_t> (i)] = static_cast<float> (std::sin (2 * std::numbers::pi * frequency * i / rate));
    return x;
}
} // namespace

// 2048 samples from 44100 to 48000 Hz into the 2229 + 1 samples asked for: the pulse stays where it
// was in time and keeps its height, a 1 kHz sine its amplitude and phase; nothing is written
// beyond the requested length.
TEST (R8BrainResampler, ConvertsWithUnitGainAndNoDelay)
{
    const int outputLength = 2229 + 1;
    const double centre = 1000.0 / 44100.0, width = 0.0002;
    const auto input = pulse (2048, 44100.0, centre, width);
    std::vector<float> output (outputLength + 1, 7.0f);
    ASSERT_TRUE (resampleFloats (input.data(), 2048, output.data(), outputLength, 44100.0f, 48000.0f));
    EXPECT_EQ (output[outputLength], 7.0f);
    const auto expected = pulse (outputLength, 48000.0, centre, width);
    for (int j = 0; j < outputLength; ++j)
        ASSERT_NEAR (output[static_cast<std::size_t> (j)], expected[static_cast<std::size_t> (j)], 1e-5) << j;

    const auto tone = sine (2048, 44100.0, 1000.0);
    ASSERT_TRUE (resampleFloats (tone.data(), 2048, output.data(), outputLength, 44100.0f, 48000.0f));
    const auto expectedTone = sine (outputLength, 48000.0, 1000.0);
    for (int j = 400; j < outputLength - 400; ++j) // away from the edges of the finite signal
        ASSERT_NEAR (output[static_cast<std::size_t> (j)], expectedTone[static_cast<std::size_t> (j)], 1e-4) << j;
}

// The extreme ratios of the system's rates, both ways.
TEST (R8BrainResampler, HandlesExtremeRatios)
{
    struct Case
    {
        float from, to;
        int inputLength;
    };
    for (const Case& c : { Case{ 8000.0f, 192000.0f, 512 }, Case{ 192000.0f, 8000.0f, 20000 } })
    {
        const int outputLength = static_cast<int> (c.inputLength * (c.to / c.from)) + 1;
        const double centre = 0.5 * c.inputLength / c.from, width = 0.003;
        const auto input = pulse (c.inputLength, c.from, centre, width);
        std::vector<float> output (static_cast<std::size_t> (outputLength));
        ASSERT_TRUE (resampleFloats (input.data(), c.inputLength, output.data(), outputLength, c.from, c.to))
            << c.from << " to " << c.to;
        const auto expected = pulse (outputLength, c.to, centre, width);
        for (int j = 0; j < outputLength; ++j)
            ASSERT_NEAR (output[static_cast<std::size_t> (j)], expected[static_cast<std::size_t> (j)], 1e-4)
                << c.from << " to " << c.to << ", sample " << j;
    }
}

TEST (R8BrainResampler, RefusesUnusableArguments)
{
    const auto input = sine (256, 44100.0, 1000.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        const float* input;
        int inputLength;
        float from, to;
    };
    const Case cases[] = {
        { "null input", nullptr, 256, 44100.0f, 48000.0f },
        { "empty input", input.data(), 0, 44100.0f, 48000.0f },
        { "negative length", input.data(), -3, 44100.0f, 48000.0f },
        { "zero rate", input.data(), 256, 0.0f, 48000.0f },
        { "negative rate", input.data(), 256, 44100.0f, -48000.0f },
        { "NaN rate", input.data(), 256, nan, 48000.0f },
        { "infinite rate", input.data(), 256, 44100.0f, inf },
    };
    for (const auto& c : cases)
    {
        std::vector<float> output (300, 7.0f);
        EXPECT_FALSE (resampleFloats (c.input, c.inputLength, output.data(), 279, c.from, c.to)) << c.name;
        for (int j = 0; j < 279; ++j)
            ASSERT_EQ (output[static_cast<std::size_t> (j)], 0.0f) << c.name;
        EXPECT_EQ (output[279], 7.0f) << c.name;
    }

    std::vector<float> output (4, 7.0f);
    EXPECT_FALSE (resampleFloats (input.data(), 256, output.data(), 0, 44100.0f, 48000.0f));
    EXPECT_FALSE (resampleFloats (input.data(), 256, nullptr, 10, 44100.0f, 48000.0f));
    EXPECT_EQ (output, std::vector<float> (4, 7.0f));
}

} // namespace R8BrainResamplerTestFile
