#pragma once

#include <type_traits>

namespace VantorLib
{

/** An operating point of a gain triode DC-coupled to a cathode follower: node voltages and currents of both
    triodes. The follower's grid is the gain triode's plate (vg2 = vp1) and its plate the follower's supply. */
struct CoupledStagesStatus
{
    double vg1 = 0.0; // gain triode: grid, volts
    double vk1 = 0.0; // cathode, volts
    double vp1 = 0.0; // plate, volts
    double ip1 = 0.0; // plate current, amperes
    double ig1 = 0.0; // grid current, amperes
    double vg2 = 0.0; // follower: grid, volts
    double vk2 = 0.0; // cathode (the output), volts
    double vp2 = 0.0; // plate, volts
    double ip2 = 0.0; // plate current, amperes
    double ig2 = 0.0; // grid current, amperes
};

static_assert (std::is_standard_layout_v<CoupledStagesStatus> && sizeof (CoupledStagesStatus) == 10 * sizeof (double));

} // namespace VantorLib
