#include "vantor_dsp/convolution/AlignedComplexVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

// Everything below is local to this file (the test executables are built in batches).
namespace AlignedComplexVectorTestFile
{

using Vector = Vantor::AlignedComplexVector<float, 16>;

namespace
{
bool aligned (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p) % 16 == 0;
}
} // namespace

// Growing keeps the bins and zero-fills the new ones; shrinking keeps the first bins; the arrays
// stay 16-byte aligned and are padded to whole groups of four floats.
TEST (AlignedComplexVector, ResizeKeepsTheFirstBinsAndZeroFillsTheRest)
{
    Vector v (3);
    ASSERT_EQ (v.getSize(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (v.real()[i], 0.0f);
        v.real()[i] = float (i + 1);
        v.imaginary()[i] = -float (i + 1);
    }

    v.resize (9);
    ASSERT_EQ (v.getSize(), 9);
    EXPECT_TRUE (aligned (v.real()) && aligned (v.imaginary()));
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (v.real()[i], i < 3 ? float (i + 1) : 0.0f) << i;
        EXPECT_EQ (v.imaginary()[i], i < 3 ? -float (i + 1) : 0.0f) << i;
    }
    for (int i = 9; i < 12; ++i) // the padding up to the next group of four
        EXPECT_EQ (v.real()[i], 0.0f) << i;

    v.resize (2);
    EXPECT_EQ (v.real()[1], 2.0f);
    EXPECT_EQ (v.imaginary()[1], -2.0f);

    v.clear();
    EXPECT_EQ (v.real()[0], 0.0f);
    EXPECT_EQ (v.imaginary()[1], 0.0f);

    Vector moved (std::move (v));
    EXPECT_EQ (moved.getSize(), 2);
    EXPECT_EQ (v.getSize(), 0);

    for (int size : { 0, -4 })
    {
        moved.resize (size);
        EXPECT_EQ (moved.getSize(), 0);
        EXPECT_EQ (moved.real(), nullptr);
        EXPECT_EQ (moved.imaginary(), nullptr);
    }
    EXPECT_EQ (Vector::paddedBytes (5), 32u);
}

} // namespace AlignedComplexVectorTestFile
