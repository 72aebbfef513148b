/*
 * Checks when a block holds memory and what survives a resize, reading the content through
 * getData() and the length through getSize().
 */
#include "vantor_core/memory/HeapBlock.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace HeapBlockTestFile
{

using Vantor::HeapBlock;

TEST (HeapBlock, ConstructionAllocatesOnlyForPositiveSizes)
{
    HeapBlock<unsigned char> none;
    EXPECT_EQ (none.getData(), nullptr);
    EXPECT_EQ (none.getSize(), 0);

    // The requested size is reported back even when nothing is allocated: a block of -1 has null
    // data while getSize() still gives -1.
    for (long long size : { 0LL, -1LL })
    {
        HeapBlock<unsigned char> block (size);
        EXPECT_EQ (block.getData(), nullptr) << size;
        EXPECT_EQ (block.getSize(), size);
    }

    HeapBlock<int> ints (100);
    ASSERT_NE (ints.getData(), nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (ints.getData()[i], 0);
}

TEST (HeapBlock, ResizeKeepsLeadingBytesAndZeroFillsGrowth)
{
    HeapBlock<unsigned char> block (8);
    for (int i = 0; i < 8; ++i)
        block.getData()[i] = static_cast<unsigned char> (0xa0 + i);

    const unsigned char* before = block.getData();
    block.resize (8);
    EXPECT_EQ (block.getData(), before);

    // Shrinking to 4 must forget bytes 4 to 7, which held 0xa4 to 0xa7: once the block has grown
    // again they have to read as zero, not as their old values.
    block.resize (4);
    block.resize (4000);
    ASSERT_EQ (block.getSize(), 4000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (block.getData()[i], 0xa0 + i);
    for (int i = 4; i < 4000; ++i)
        ASSERT_EQ (block.getData()[i], 0) << i;

    block.resize (6000, false);
    EXPECT_EQ (block.getSize(), 6000);

    block.resize (0);
    EXPECT_EQ (block.getData(), nullptr);
    EXPECT_EQ (block.getSize(), 0);

    block.resize (3);
    ASSERT_NE (block.getData(), nullptr);
    EXPECT_EQ (block.getData()[2], 0);
}

} // namespace HeapBlockTestFile
