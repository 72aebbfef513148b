/*
 * Pins down how a StringBuilder grows and what its append overloads accept; the builder's length
 * counts bytes, while the String it yields counts code points.
 */
#include "vantor_core/text/StringBuilder.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace StringBuilderTestFile
{

using Vantor::String;
using Vantor::StringBuilder;

TEST (StringBuilder, CapacityGrowth)
{
    struct Case
    {
        int bytes;
        long long capacity;
    };
    // The length must stay below the capacity, and a step goes from c to 2c - 1: 128, 255, 509,
    // 1017, 2033, 4065, 8129. So 254 bytes fit in 255, 255 bytes need 509, and 5000 bytes are too
    // many for 4065.
    const Case cases[] = { { 0, 128 },   { 127, 128 },  { 128, 255 },   { 200, 255 },  { 254, 255 },
                           { 255, 509 }, { 600, 1017 }, { 1000, 1017 }, { 5000, 8129 } };
    for (const auto& c : cases)
    {
        StringBuilder builder;
        builder.append (std::string (static_cast<size_t> (c.bytes), 'x').c_str(), 0);
        EXPECT_EQ (builder.getCapacity(), c.capacity) << c.bytes;
        EXPECT_EQ (builder.getLength(), c.bytes);
    }

    // One byte at a time gives the same steps.
    StringBuilder builder;
    std::string expected;
    long long lastCapacity = builder.getCapacity();
    std::vector<long long> capacities;
    for (int i = 0; i < 1100; ++i)
    {
        builder.append ("y");
        expected += 'y';
        if (builder.getCapacity() != lastCapacity)
            capacities.push_back (lastCapacity = builder.getCapacity());
    }
    EXPECT_EQ (capacities, (std::vector<long long>{ 255, 509, 1017, 2033 }));
    EXPECT_EQ (builder.toString().toStdString(), expected);
}

TEST (StringBuilder, AppendsAndChains)
{
    StringBuilder builder;
    // The second argument is the index where copying starts, so "xyz!" from 3 adds just the
    // exclamation mark. The total is 3 + 3 + 1 = 7 bytes, as the accented letter takes two.
    builder.append (String ("h\xC3\xA9"), 0).append ("llo", 0).append (String(), 0).append ("", 0).append ("xyz!", 3);
    EXPECT_EQ (builder.getLength(), 7);
    const String text = builder.toString();
    EXPECT_STREQ (text.getCharPointer(), "h\xC3\xA9llo!");
    EXPECT_EQ (text.length(), 6);

    // A start at or past the end adds nothing, and neither does a null pointer.
    builder.append ("abc", 3).append ("abc", 10).append ((const char*)nullptr);
    EXPECT_EQ (builder.getLength(), 7);

    StringBuilder empty;
    EXPECT_TRUE (empty.toString().isEmpty());
    EXPECT_FALSE (empty.toString().isNull());
}

} // namespace StringBuilderTestFile
