#include "VantorLib/tables/SplineTable.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SplineTableThreadsTestFile
{

using VantorLib::SplineTable;

// Models are built on whichever thread starts a processor, several at once: the first requests of the shared
// tables race, and each table must still be built once and handed out whole. Run under ThreadSanitizer by the
// test script.
TEST (SplineTableThreads, FirstRequestsFromSeveralThreadsShareOneTable)
{
    constexpr int numTables = 4;
    constexpr int numThreads = 6;
    constexpr std::int32_t n = 3000;
    static const std::array<std::vector<double>, numTables> ys = []
    {
        std::array<std::vector<double>, numTables> curves;
        for (int t = 0; t < numTables; ++t)
            for (std::int32_t i = 0; i < n; ++i)
                curves[static_cast<size_t> (t)].push_back (std::tanh (0.01 * (i - 1500)) * (t + 1));
        return curves;
    }();
    static const std::vector<double> x = []
    {
        std::vector<double> grid;
        for (std::int32_t i = 0; i < n; ++i)
            grid.push_back (-15.0 + 0.01 * i);
        return grid;
    }();

    std::atomic<bool> go{ false };
    std::array<std::array<std::shared_ptr<const SplineTable>, numTables>, numThreads> got;
    std::vector<std::thread> threads;
    for (int k = 0; k < numThreads; ++k)
        threads.emplace_back (
            [&, k]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int t = 0; t < numTables; ++t)
                {
                    // Half the threads ask in the opposite order.
                    const int table = k % 2 == 0 ? t : numTables - 1 - t;
                    got[static_cast<size_t> (k)][static_cast<size_t> (table)] = SplineTable::sharedFromStaticArrays (
                        x.data(), ys[static_cast<size_t> (table)].data(), n);
                }
            });
    go.store (true);
    for (auto& t : threads)
        t.join();

    for (int t = 0; t < numTables; ++t)
    {
        SCOPED_TRACE (t);
        const auto& first = got[0][static_cast<size_t> (t)];
        ASSERT_NE (first, nullptr);
        for (int k = 1; k < numThreads; ++k)
            EXPECT_EQ (got[static_cast<size_t> (k)][static_cast<size_t> (t)], first);
        const auto reference = SplineTable::fromBorrowedArrays (x.data(), ys[static_cast<size_t> (t)].data(), n);
        for (double q = -16.0; q < 16.0; q += 0.173)
            ASSERT_EQ (first->lookup (q), reference->lookup (q)) << q;
    }
}

} // namespace SplineTableThreadsTestFile
