#pragma once

#include <type_traits>

namespace VantorLib
{

/** The component values of the unbypassed-cathode stage with load-to-grid feedback: the triode stage's record with
    the feedback resistor inserted after the cathode resistor, ten doubles in this order. The last two are carried
    for the owning model and read by no stage operation. */
struct UnbypassedCathodeWithLoadToGridFeedbackTriodeStageComponents
{
    double supplyVoltage = 0.0;         // B+, volts
    double gridResistance = 0.0;        // Rg, ohms: source impedance of the driving stage plus the grid stopper
    double plateResistance = 0.0;       // Rp, ohms
    double cathodeResistance = 0.0;     // Rk, ohms
    double feedbackResistance = 0.0;    // Rfb, ohms: from the plate's load (behind the coupling capacitor) to the grid
    double plateLoadResistance = 0.0;   // RLp, ohms
    double cathodeLoadResistance = 0.0; // RLk, ohms
    double extraGridPlateCapacitance = 0.0; // Cx, farads: added to the tube's own in the Miller capacitance
    double outputCouplingCapacitance = 0.0; // farads, not read
    double spare = 0.0;                     // not read
};

static_assert (std::is_standard_layout_v<UnbypassedCathodeWithLoadToGridFeedbackTriodeStageComponents> &&
               sizeof (UnbypassedCathodeWithLoadToGridFeedbackTriodeStageComponents) == 10 * sizeof (double));

} // namespace VantorLib
