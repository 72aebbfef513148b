#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include "JSONTestTrees.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace JSONThreadsTestFile
{

using tessivar::test::describe;
using tessivar::test::raw;
using tessivar::test::sampleDocument;
using Vantor::JSONParser;
using Vantor::String;
using Vantor::Variant;

TEST (JSONThreads, ReadAndWriteOnManyThreads)
{
    // The reader and the writer keep no state: each thread reads and writes its own documents.
    const String text = raw (sampleDocument);
    Variant reference;
    ASSERT_TRUE (JSONParser::parse (text, reference).isOk());
    const std::string expected = Vantor::JSONSerializer::serialize (reference).toStdString();

    std::atomic<int> failures{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                for (int round = 0; round < 100; ++round)
                {
                    Variant tree;
                    if (!JSONParser::parse (text, tree).isOk() ||
                        Vantor::JSONSerializer::serialize (tree).toStdString() != expected)
                        ++failures;
                    Variant escaped; // the unescaping runs on every thread too
                    if (!JSONParser::parse ("[\"x\\\\u0041\"]", escaped).isOk() ||
                        describe (escaped) != "[\"x\\u0041\"]")
                        ++failures;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (failures.load(), 0);
}

} // namespace JSONThreadsTestFile
