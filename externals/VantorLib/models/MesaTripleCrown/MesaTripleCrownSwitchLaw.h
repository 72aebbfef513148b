#pragma once

#include "VantorLib/models/common/PositionReading.h"

namespace VantorLib
{

/** The two-position switches of the Triple Crown's stage filters (bright, presence on/off): n = trunc (2 x) in single
    precision with 2 taken as 1, so x below 0.5 reads 0 and x from 0.5 to 1 reads 1. A value outside 0 .. 1 reads as
    the nearer position and NaN as 0, so the networks never see a third position (a presence branch of negative
    resistance would make the tone stack unstable). */
inline int mesaTripleCrownSwitchPosition (float x) noexcept
{
    return readClampedPosition (x, 2).value_or (0);
}

} // namespace VantorLib
