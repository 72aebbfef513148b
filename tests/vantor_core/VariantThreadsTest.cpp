#include "vantor_core/variant/Variant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace VariantThreadsTestFile
{

using Vantor::NamedVariantSet;
using Vantor::String;
using Vantor::Variant;

TEST (VariantThreads, CopiesOfOneTreeLiveOnManyThreads)
{
    // Copies share only String buffers, whose counts are atomic: copies made from one tree may be
    // changed and destroyed on other threads at the same time.
    NamedVariantSet members;
    members.set ("name", "shared text");
    Variant list (Variant::Type::Array);
    for (int i = 0; i < 50; ++i)
        list.arrayValue().add (Variant (String ("element ") + i));
    members.set ("list", list);
    const Variant source (members);

    std::vector<std::thread> threads;
    std::atomic<int> mismatches{ 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&source, &mismatches, t]
            {
                for (int round = 0; round < 200; ++round)
                {
                    Variant copy (source);
                    if (!(copy == source))
                        ++mismatches;
                    copy.objectValue().set ("name", t);
                    Variant handedOver;
                    handedOver = copy.objectValue().get ("list");
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (source.objectValue().get ("name").stringValue().toStdString(), "shared text");
}

} // namespace VariantThreadsTestFile
