#pragma once

#include <type_traits>

namespace VantorLib
{

/** An operating point of a cathodyne stage: the grid, cathode, junction and plate voltages and the plate and grid
    currents. */
struct CathodyneStageStatus
{
    double vg = 0.0; // grid, volts
    double vk = 0.0; // cathode, volts
    double vb = 0.0; // junction, volts
    double vp = 0.0; // plate, volts
    double ip = 0.0; // plate current, amperes
    double ig = 0.0; // grid current, amperes
};

static_assert (std::is_standard_layout_v<CathodyneStageStatus> && sizeof (CathodyneStageStatus) == 6 * sizeof (double));

} // namespace VantorLib
