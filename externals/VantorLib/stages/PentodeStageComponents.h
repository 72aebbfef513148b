#pragma once

#include <type_traits>

namespace VantorLib
{

/** The component values of one pentode stage, eleven doubles in this order. The last two are carried for the
    owning models and read by no stage operation. */
struct PentodeStageComponents
{
    double plateSupplyVoltage = 0.0;        // B+, volts
    double screenSupplyVoltage = 0.0;       // Vss, volts
    double gridResistance = 0.0;            // Rg, ohms: grid stopper plus the source impedance before it
    double screenResistance = 0.0;          // Rs, ohms
    double plateResistance = 0.0;           // Rp, ohms: the plate circuit's DC resistance
    double cathodeResistance = 0.0;         // Rk, ohms
    double plateLoadResistance = 0.0;       // RLp, ohms: the plate's AC load
    double cathodeLoadResistance = 0.0;     // RLk, ohms: the cathode's AC load
    double extraGridPlateCapacitance = 0.0; // Cx, farads: added to the tube's own in the Miller capacitance
    double spare = 0.0;                     // not read
    double spare2 = 0.0;                    // not read
};

static_assert (std::is_standard_layout_v<PentodeStageComponents> &&
               sizeof (PentodeStageComponents) == 11 * sizeof (double));

/** The components of a push-pull pair: the push stage's eleven values, then the pull stage's eleven. */
struct PushPullPentodeCoupledStagesComponents
{
    PentodeStageComponents push;
    PentodeStageComponents pull;
};

static_assert (std::is_standard_layout_v<PushPullPentodeCoupledStagesComponents> &&
               sizeof (PushPullPentodeCoupledStagesComponents) == 22 * sizeof (double));

} // namespace VantorLib
