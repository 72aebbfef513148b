#pragma once

#include <type_traits>

namespace VantorLib
{

/** The component values of a gain triode DC-coupled to a cathode follower: twenty doubles, ten per triode, each
    half in the order of TriodeStageComponents followed by one more value. The gain triode's tenth value is its
    cathode bypass capacitor (read by the bypassed pair only); the follower's sixth is the AC load on its cathode,
    which is the stage's output. The follower's plate sits on its supply. The stages read B+1, Rg1, Rp1, Rk1, Cx1,
    Ck1, B+2, Rk2, RLout and Cx2; the rest is carried for the owning models. */
struct CoupledStagesComponents
{
    double supplyVoltage1 = 0.0;             // B+1, volts
    double gridResistance1 = 0.0;            // Rg1, ohms: source impedance of the driving stage plus the stopper
    double plateResistance1 = 0.0;           // Rp1, ohms
    double cathodeResistance1 = 0.0;         // Rk1, ohms
    double plateLoadResistance1 = 0.0;       // ohms, not read (the plate drives the follower's grid directly)
    double cathodeLoadResistance1 = 0.0;     // ohms, not read
    double extraGridPlateCapacitance1 = 0.0; // Cx1, farads
    double capacitance1 = 0.0;               // farads, not read
    double spare1 = 0.0;                     // not read
    double cathodeCapacitance1 = 0.0;        // Ck1, farads: the gain triode's cathode bypass capacitor

    double supplyVoltage2 = 0.0;             // B+2, volts: the follower's plate voltage
    double gridResistance2 = 0.0;            // ohms, not read
    double plateResistance2 = 0.0;           // ohms, not read
    double cathodeResistance2 = 0.0;         // Rk2, ohms
    double plateLoadResistance2 = 0.0;       // ohms, not read
    double outputLoadResistance = 0.0;       // RLout, ohms: the AC load on the follower's cathode
    double extraGridPlateCapacitance2 = 0.0; // Cx2, farads
    double capacitance2 = 0.0;               // farads, not read
    double spare2 = 0.0;                     // not read
    double spare3 = 0.0;                     // not read
};

static_assert (std::is_standard_layout_v<CoupledStagesComponents> &&
               sizeof (CoupledStagesComponents) == 20 * sizeof (double));

} // namespace VantorLib
