#include "vantor_core/containers/LinkedHashMap.h"

#include "CabinetNames.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace LinkedHashMapThreadsTestFile
{

using tessivar::test::cab;
using Vantor::LinkedHashMap;
using Vantor::String;

TEST (LinkedHashMapThreads, LookupsInInsertionOrderOnlyRead)
{
    // The built-in cabinet table is read from several threads at once; in insertion order a
    // lookup changes nothing, so concurrent readers need no lock.
    LinkedHashMap<String, int> map;
    for (int n = 1; n <= 105; ++n)
        map.put (cab (n), n);
    const LinkedHashMap<String, int>& table = map;

    std::vector<std::thread> readers;
    std::vector<int> sums (4, 0);
    for (size_t r = 0; r < sums.size(); ++r)
        readers.emplace_back (
            [&table, &sums, r]
            {
                for (int round = 0; round < 20; ++round)
                {
                    for (int n = 1; n <= 105; ++n)
                        sums[r] += table.get (cab (n)) + *table.find (cab (n)) - table.getValueAt (n - 1);
                    for (const auto& entry : table)
                        sums[r] += entry.getValue();
                }
            });
    for (auto& reader : readers)
        reader.join();
    for (int sum : sums)
        EXPECT_EQ (sum, 20 * 2 * (105 * 106 / 2));
}

} // namespace LinkedHashMapThreadsTestFile
