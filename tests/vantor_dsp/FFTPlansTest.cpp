#include "vantor_dsp/fft/FFTPlans.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace FFTPlansTestFile
{

using Vantor::FFTPlans;

TEST (FFTPlans, OnlyPowersOfTwoFromTwoTo65536HavePlans)
{
    for (unsigned long n = 2; n <= 65536; n *= 2)
    {
        EXPECT_TRUE (FFTPlans::isSupportedSize (n)) << n;
        EXPECT_NE (FFTPlans::find (n), nullptr) << n;
    }
    for (unsigned long n : { 0ul, 1ul, 3ul, 24ul, 65534ul, 131072ul, 1ul << 40 })
    {
        EXPECT_FALSE (FFTPlans::isSupportedSize (n)) << n;
        EXPECT_EQ (FFTPlans::find (n), nullptr) << n;
    }
}

} // namespace FFTPlansTestFile
