#pragma once

// Raw sample files for the numpy references of the DSP tests: little-endian float32 out, float64 in.

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tessivar::test
{

inline void writeFloats (const std::string& path, const std::vector<float>& values)
{
    std::ofstream file (path, std::ios::binary);
    file.write (reinterpret_cast<const char*> (values.data()),
                static_cast<std::streamsize> (values.size() * sizeof (float)));
}

inline std::vector<double> readDoubles (const std::string& path)
{
    std::ifstream file (path, std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<std::size_t> (file.tellg());
    std::vector<double> values (bytes / sizeof (double));
    file.seekg (0);
    file.read (reinterpret_cast<char*> (values.data()), static_cast<std::streamsize> (values.size() * sizeof (double)));
    return values;
}

/** Runs one of the reference scripts next to the tests with the given arguments; true on success. */
inline bool runReferenceScript (const std::string& script, const std::vector<std::string>& arguments)
{
    std::string command = pythonExecutable() + " '" + std::string (TESSIVAR_TEST_DATA_DIR) + "/" + script + "'";
    for (const auto& argument : arguments)
        command += " '" + argument + "'";
    return runCommand (command).exitCode == 0;
}

/** Uniform noise in [-1, 1), the same for the same seed. */
inline std::vector<float> noise (std::size_t n, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (n);
    for (auto& v : x)
        v = dist (engine);
    return x;
}

/** The largest magnitude of a signal. */
template <typename T>
double peakOf (const std::vector<T>& x)
{
    double peak = 0;
    for (T v : x)
        peak = std::max (peak, std::abs (static_cast<double> (v)));
    return peak;
}

/** The largest difference between a signal and its reference over the reference's length; infinite
    when a sample is NaN. */
template <typename A, typename B>
double largestDifference (const std::vector<A>& actual, const std::vector<B>& expected)
{
    double error = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        error = std::max (error, std::abs (static_cast<double> (actual[i]) - static_cast<double> (expected[i])));
    return std::isnan (error) ? std::numeric_limits<double>::infinity() : error;
}

} // namespace tessivar::test
