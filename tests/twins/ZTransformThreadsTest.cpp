#include "AnalogFilters.h"
#include "DigitalFunction.h"
#include "VantorLib/filters/ZTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ZTransformThreadsTestFile
{

namespace
{
using Z = VantorLib::ZTransform<VantorLib::ZTransformMethod::bilinear>;
using tessivar::test::AnalogFunction;
using tessivar::test::DigitalFunction;

// The transform keeps no state between calls: concurrent calls give the results of single calls. Orders 8 to 11 go
// through the circuit library's capacity 16.
TEST (VantorLibZTransformThreads, ConcurrentCallsAreIndependent)
{
    constexpr int numThreads = 4;
    std::array<AnalogFunction, numThreads> analog;
    std::array<DigitalFunction, numThreads> expected;
    for (int t = 0; t < numThreads; ++t)
    {
        analog[t] = AnalogFunction::random (8 + t, 900 + t);
        Z::transform<double> (48000.0f, analog[t].denominator.data(), analog[t].numerator.data(),
                              expected[t].denominator.data(), expected[t].numerator.data(), 8 + t);
    }

    std::array<bool, numThreads> allEqual{};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                bool equal = true;
                for (int i = 0; i < 500; ++i)
                {
                    DigitalFunction d;
                    Z::transform<double> (48000.0f, analog[t].denominator.data(), analog[t].numerator.data(),
                                          d.denominator.data(), d.numerator.data(), 8 + t);
                    equal = equal && d.denominator == expected[t].denominator && d.numerator == expected[t].numerator;
                }
                allEqual[t] = equal;
            });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < numThreads; ++t)
        EXPECT_TRUE (allEqual[t]) << t;
}

} // namespace

} // namespace ZTransformThreadsTestFile
