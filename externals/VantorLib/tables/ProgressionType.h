#pragma once

namespace VantorLib
{

/** How the abscissae of an interpolator are spaced. */
struct ProgressionType
{
    enum Value : int
    {
        arithmetic = 2 ///< uniformly spaced: the step is taken from the first two abscissae, no other is consulted
    };
};

} // namespace VantorLib
