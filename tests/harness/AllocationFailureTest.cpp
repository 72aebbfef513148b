#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

// Everything below is local to this file (the test executables are built in batches).
namespace AllocationFailureTestFile
{

using tessivar::test::AllocationFailureScope;

TEST (AllocationFailure, FailsExactlyTheChosenOperatorNew)
{
    std::unique_ptr<int> first, third;
    int* second = nullptr;
    bool threw = false;
    {
        AllocationFailureScope failSecond (2);
        first = std::make_unique<int> (1);
        EXPECT_FALSE (failSecond.hasFailed());
        try
        {
            second = new int (2);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        third = std::make_unique<int> (3);
        EXPECT_TRUE (failSecond.hasFailed());
    }
    EXPECT_TRUE (threw);
    EXPECT_EQ (second, nullptr);
    EXPECT_NE (first, nullptr);
    EXPECT_NE (third, nullptr);

    auto after = std::make_unique<int> (4); // the scope is closed: nothing fails any more
    EXPECT_NE (after, nullptr);
}

TEST (AllocationFailure, TheNothrowFormReturnsNull)
{
    AllocationFailureScope failFirst (1);
    float* block = new (std::nothrow) float[16];
    EXPECT_EQ (block, nullptr);
    EXPECT_TRUE (failFirst.hasFailed());
    delete[] block;
}

} // namespace AllocationFailureTestFile
