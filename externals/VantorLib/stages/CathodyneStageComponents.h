#pragma once

#include <type_traits>

namespace VantorLib
{

/** The component values of a cathodyne (split-load) stage, thirteen doubles in this order. The grid leak returns
    to the junction between the cathode resistor and the resistor to ground. The last three values are carried for
    the owning models and read by no stage operation. */
struct CathodyneStageComponents
{
    double supplyVoltage = 0.0;             // B+, volts
    double inputResistance = 0.0;           // Rin, ohms: from the input to the grid
    double leakResistance = 0.0;            // Rleak, ohms: grid leak, from the grid to the junction
    double plateResistance = 0.0;           // Rp, ohms
    double cathodeResistance = 0.0;         // Rk, ohms: from the cathode to the junction
    double junctionResistance = 0.0;        // RL, ohms: from the junction to ground
    double cathodeLoadResistance = 0.0;     // RLk, ohms: AC load on the cathode
    double junctionLoadResistance = 0.0;    // RLb, ohms: AC load on the junction
    double plateLoadResistance = 0.0;       // RLp, ohms: AC load on the plate
    double extraGridPlateCapacitance = 0.0; // Cx, farads: added to the tube's own in the Miller capacitance
    double spare1 = 0.0;                    // not read
    double spare2 = 0.0;                    // not read
    double spare3 = 0.0;                    // not read
};

static_assert (std::is_standard_layout_v<CathodyneStageComponents> &&
               sizeof (CathodyneStageComponents) == 13 * sizeof (double));

} // namespace VantorLib
