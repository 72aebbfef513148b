#pragma once

namespace VantorLib::StageConstants
{

/** The corner of every stage's output DC blocker once its operating points are solved, hertz. */
inline constexpr double dcBlockerCorner = 10.0;

/** The grid input at which a triode stage is solved at cut-off, volts. */
inline constexpr double cutOffInput = -1.0e6;

} // namespace VantorLib::StageConstants
