/*
 * Pins down how the binder keeps its forward and reverse tables, for parameter indices and for
 * metadata names. Adding a binding fills both directions, but the tables are otherwise
 * independent: rebinding or removing with a mismatched partner leaves an old reverse entry behind.
 * The tests also cover the fallback results, growth and lookups without allocation.
 */
#include "vantor_components/binding/ParameterBinder.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace ParameterBinderTestFile
{

using Vantor::ParameterBinder;
using Vantor::String;

TEST (ParameterBinder, BindsBothWays)
{
    ParameterBinder binder;
    EXPECT_EQ (binder.size(), 0);
    binder.addBinding (1, 0);
    EXPECT_TRUE (binder.hasForwardBinding (1));
    EXPECT_TRUE (binder.hasReverseBinding (0));
    EXPECT_FALSE (binder.hasForwardBinding (0));
    EXPECT_EQ (binder.getForwardBinding (1), 0);
    EXPECT_EQ (binder.getReverseBinding (0), 1);
    // A missing key gives back the caller's fallback, here -1.
    EXPECT_EQ (binder.getForwardBinding (2, -1), -1);
    EXPECT_EQ (binder.getReverseBinding (7, -1), -1);
    EXPECT_EQ (binder.size(), 1);

    // Negative indices are keys like any other (hashed by their absolute value, but distinct).
    binder.addBinding (-3, 3);
    // Keys 3 and -3 have the same absolute value and so the same hash; the lookups below hold only
    // if the keys themselves are compared too.
    binder.addBinding (3, -3);
    EXPECT_EQ (binder.getForwardBinding (-3), 3);
    EXPECT_EQ (binder.getForwardBinding (3), -3);
    EXPECT_EQ (binder.getReverseBinding (-3), 3);
    EXPECT_EQ (binder.size(), 3);
}

TEST (ParameterBinder, RebindingLeavesTheOldReverseEntry)
{
    ParameterBinder binder;
    binder.addBinding (1, 0);
    binder.addBinding (1, 5);
    EXPECT_EQ (binder.getForwardBinding (1), 5);
    EXPECT_EQ (binder.getReverseBinding (0), 1);
    EXPECT_EQ (binder.getReverseBinding (5), 1);
    // The size counts forward entries: one here, although targets 0 and 5 both still lead back to
    // 1.
    EXPECT_EQ (binder.size(), 1);

    // The two removals are independent: nothing checks that 1 was bound to 7.
    ParameterBinder other;
    other.addBinding (1, 0);
    // Removes forward key 1 and reverse key 7. The latter does not exist, so the reverse entry for
    // 0 survives while the size drops to 0.
    other.removeBinding (1, 7);
    EXPECT_FALSE (other.hasForwardBinding (1));
    EXPECT_TRUE (other.hasReverseBinding (0));
    EXPECT_EQ (other.size(), 0);
}

TEST (ParameterBinder, ManyBindingsSurviveTheTablesGrowth)
{
    ParameterBinder binder;
    // Sources 0 to 299 and targets 1000 to 1299 do not overlap, so a mix-up of the two directions
    // would show.
    for (int i = 0; i < 300; ++i)
        binder.addBinding (i, 1000 + i);
    EXPECT_EQ (binder.size(), 300);
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ (binder.getForwardBinding (i), 1000 + i);
        ASSERT_EQ (binder.getReverseBinding (1000 + i), i);
    }
}

TEST (ParameterBinder, MetadataNamesCompareExactly)
{
    ParameterBinder binder;
    binder.addMetadataBinding ("Amp Model", "Model");
    EXPECT_TRUE (binder.hasMetadataForwardBinding ("Amp Model"));
    EXPECT_FALSE (binder.hasMetadataForwardBinding ("amp model"));
    EXPECT_EQ (binder.getMetadataForwardBinding ("Amp Model"), String ("Model"));
    EXPECT_EQ (binder.getMetadataReverseBinding ("Model"), String ("Amp Model"));

    const String fallback ("none");
    // Compares addresses: the fallback itself is returned by reference, not a copy, so a caller
    // must keep it alive while using the result.
    EXPECT_EQ (&binder.getMetadataForwardBinding ("Cabinet", fallback), &fallback);
    EXPECT_EQ (binder.getMetadataReverseBinding ("Model", fallback), String ("Amp Model"));
    EXPECT_EQ (binder.sizeOfMetadata(), 1);

    binder.removeMetadataBinding ("Amp Model", "Model");
    EXPECT_EQ (binder.sizeOfMetadata(), 0);
    EXPECT_FALSE (binder.hasMetadataReverseBinding ("Model"));
}

// The audio thread asks the tables while MIDI moves parameters: lookups must not allocate.
TEST (ParameterBinder, LookupsAllocateNothing)
{
    ParameterBinder binder;
    for (int i = 0; i < 40; ++i)
        binder.addBinding (i, i + 100);

    // Counting starts after the bindings are added, because filling the tables may allocate.
    tessivar::test::AllocationScope scope;
    int sum = 0;
    // The range runs past both ends of the bound keys 0 to 39, so misses are measured as well.
    // Each hit adds 3i + 200, for example 206 for key 2.
    for (int i = -5; i < 50; ++i)
        if (binder.hasForwardBinding (i))
            sum +=
                binder.getForwardBinding (i) + binder.getReverseBinding (i + 100, 0) + binder.getForwardBinding (i, -1);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_GT (sum, 0);
}

} // namespace ParameterBinderTestFile
