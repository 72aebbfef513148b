#pragma once

#include <type_traits>

namespace VantorLib
{

/** An operating point of a pentode stage: the input voltage, the four node voltages and the three currents. */
struct PentodeStageStatus
{
    double input = 0.0; // volts, before the grid resistance
    double vg = 0.0;    // grid, volts
    double vk = 0.0;    // cathode, volts
    double vs = 0.0;    // screen, volts
    double vp = 0.0;    // plate, volts
    double is = 0.0;    // screen current, amperes
    double ip = 0.0;    // plate current, amperes
    double ig = 0.0;    // grid current, amperes
};

static_assert (std::is_standard_layout_v<PentodeStageStatus> && sizeof (PentodeStageStatus) == 8 * sizeof (double));

} // namespace VantorLib
