#pragma once

namespace VantorLib
{

/** A complex value: the real part, then the imaginary part; 0 + 0i by default.

    A plain value with no operations and no virtual functions, so that arrays of it have the layout of pairs of T.
    The code that uses it writes its arithmetic out on the two parts. */
template <typename T>
struct ComplexNumber
{
    T re = 0;
    T im = 0;
};

static_assert (sizeof (ComplexNumber<double>) == 2 * sizeof (double), "an array of roots is an array of value pairs");

} // namespace VantorLib
