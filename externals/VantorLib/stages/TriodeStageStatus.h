#pragma once

#include <type_traits>

namespace VantorLib
{

/** An operating point of a triode stage: the three node voltages and the plate and grid currents. The sixth value
    is carried and not used. */
struct TriodeStageStatus
{
    double vg = 0.0; // grid, volts
    double vk = 0.0; // cathode, volts
    double vp = 0.0; // plate, volts
    double ip = 0.0; // plate current, amperes
    double ig = 0.0; // grid current, amperes
    double spare = 0.0;
};

static_assert (std::is_standard_layout_v<TriodeStageStatus> && sizeof (TriodeStageStatus) == 6 * sizeof (double));

} // namespace VantorLib
