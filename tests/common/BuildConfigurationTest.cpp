// Compiled into every test executable: the tests mean nothing if the code under test was built
// without its assertions.

#include <gtest/gtest.h>

#include <cassert>

TEST (BuildConfiguration, AssertionsAreCompiledIn)
{
#ifdef NDEBUG
    FAIL() << "NDEBUG is defined: assertions are compiled out of this test executable";
#endif
    int evaluated = 0;
    assert (++evaluated == 1);
    EXPECT_EQ (evaluated, 1) << "assert() does not evaluate its condition";
}
