#pragma once

#include <type_traits>

namespace VantorLib
{

/** The component values of a common-cathode triode stage, nine doubles in this order. The last two are carried
    for the owning models and read by no stage operation. */
struct TriodeStageComponents
{
    double supplyVoltage = 0.0;             // B+, volts
    double gridResistance = 0.0;            // Rg, ohms: source impedance of the driving stage plus the grid stopper
    double plateResistance = 0.0;           // Rp, ohms
    double cathodeResistance = 0.0;         // Rk, ohms
    double plateLoadResistance = 0.0;       // RLp, ohms: what the plate drives through its coupling capacitor
    double cathodeLoadResistance = 0.0;     // RLk, ohms: what the cathode drives through a capacitor
    double extraGridPlateCapacitance = 0.0; // Cx, farads: added to the tube's own in the Miller capacitance
    double outputCouplingCapacitance = 0.0; // farads, not read
    double spare = 0.0;                     // not read
};

static_assert (std::is_standard_layout_v<TriodeStageComponents> &&
               sizeof (TriodeStageComponents) == 9 * sizeof (double));

} // namespace VantorLib
