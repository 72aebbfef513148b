#include "vantor_core/memory/PublishedPointer.h"

#include "AllocationCounter.h"
#include "Counted.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Everything below is local to this file (the test executables are built in batches).
namespace PublishedPointerTestFile
{

using tessivar::test::Counted;
using Vantor::PublishedPointer;

namespace
{
struct PublishedPointerTest : ::testing::Test
{
    PublishedPointerTest() { Counted::reset(); }
    ~PublishedPointerTest() override { Counted::reset(); }
};
} // namespace

// A reader keeps the object it took, however often the writer publishes and collects; the object
// goes only once no reader holds it.
TEST_F (PublishedPointerTest, AReaderKeepsItsObjectUntilItEnds)
{
    PublishedPointer<const Counted> published (std::make_unique<const Counted> (1));
    std::optional<PublishedPointer<const Counted>::Reader> reader;
    reader.emplace (published);
    EXPECT_EQ ((*reader)->id, 1);

    published.publish (std::make_unique<const Counted> (2));
    for (int i = 0; i < 5; ++i)
        published.collectRetired();
    EXPECT_EQ ((*reader)->id, 1);
    EXPECT_EQ (published.get()->id, 2);
    EXPECT_EQ (published.getNumRetired(), 1);
    EXPECT_EQ (Counted::live.size(), 2u);

    // A reader made now sees the new object and does not hold up the old one.
    const PublishedPointer<const Counted>::Reader later (published);
    EXPECT_EQ (later->id, 2);
    reader.reset();
    published.collectRetired();
    published.collectRetired();
    EXPECT_EQ (published.getNumRetired(), 0);
    EXPECT_EQ (Counted::live.size(), 1u);
    EXPECT_EQ (Counted::destroyedTwice, 0);
}

TEST_F (PublishedPointerTest, NullPublicationsAndClear)
{
    PublishedPointer<Counted> published;
    EXPECT_TRUE (published.isEmpty());
    {
        const PublishedPointer<Counted>::Reader reader (published);
        EXPECT_FALSE (reader);
    }

    published.publish (std::make_unique<Counted> (3));
    EXPECT_FALSE (published.isEmpty());
    published.publish (nullptr);
    EXPECT_TRUE (published.isEmpty());
    published.publish (std::make_unique<Counted> (4));
    EXPECT_EQ (Counted::live.size(), 1u); // no reader held 3: collected on the way

    published.clear();
    EXPECT_TRUE (published.isEmpty());
    EXPECT_EQ (published.getNumRetired(), 0);
    EXPECT_TRUE (Counted::live.empty());
}

TEST_F (PublishedPointerTest, ReadingAllocatesNothing)
{
    PublishedPointer<const Counted> published (std::make_unique<const Counted> (5));
    int sum = 0;
    tessivar::test::RealtimeScope scope;
    for (int i = 0; i < 100; ++i)
    {
        const PublishedPointer<const Counted>::Reader reader (published);
        sum += reader->id;
    }
    const auto counts = scope.counts();
    EXPECT_TRUE (counts.isClean()) << counts;
    EXPECT_EQ (sum, 500);
}

} // namespace PublishedPointerTestFile
