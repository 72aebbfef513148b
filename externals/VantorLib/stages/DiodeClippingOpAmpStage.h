#pragma once

#include "VantorLib/devices/AntiparallelDiodesCurrentModel.h"

namespace VantorLib
{

/** A non-inverting op-amp clipper: an antiparallel diode pair, a resistor R and a capacitor C2 in the feedback
    path, and a resistor R2 in series with a capacitor C1 from the inverting node to ground. The capacitors are
    trapezoidal companions whose histories the owning model keeps.

    A plain record: the owning model sets every field, refreshes the derived values when fs, R, C1 or C2 change,
    and updates the states after each sample. The stage itself only solves the output node. */
struct DiodeClippingOpAmpStage
{
    using Solver = void (DiodeClippingOpAmpStage::*) (double, double, double&) const;

    const AntiparallelDiodesCurrentModel* diodeModel = nullptr;
    Solver solver = &DiodeClippingOpAmpStage::solveSymmetric;
    double diodeParameters[2] = {}; // kept for the owner; the solver does not read them

    double gainResistance = 0.0;      // R, ohms
    double gainConductance = 0.0;     // 1/R, siemens
    double groundResistance = 0.0;    // R2, ohms
    double groundConductance = 0.0;   // 1/R2, siemens
    double groundCapacitance = 0.0;   // C1, farads
    double feedbackCapacitance = 0.0; // C2, farads
    double sampleRate = 0.0;          // fs, hertz

    double groundCapacitorVoltage = 0.0;  // vC1 of the previous sample
    double previousInput = 0.0;           // u1
    double previousOutput = 0.0;          // y1
    double previousFeedbackCurrent = 0.0; // iC2 of the previous sample
    double previousGroundCurrent = 0.0;   // iC1 of the previous sample
    double outputBeforePrevious = 0.0;    // y2

    double groundLegResistance = 0.0;        // 1 / (1/R2 + 2 fs C1)
    double groundCompanionConductance = 0.0; // 2 fs C1
    double companionConductances[2] = {};    // 2 fs C2, 2 fs C1

    /** Newton on the output voltage v of
        F = I (b, v) + (v - b)/R + 2 C2 fs ((v - y1) - (b - u1)) - iC2 - (b - a)/R2,
        F' = dI/dVo + 1/R + 2 C2 fs, with the symmetric diode law I (Vi = b, Vo = v).
        a is the voltage at the far end of the ground leg (vC1), b the input sample (the inverting-input voltage);
        v holds the starting guess and receives every Newton step. Stops when a step is at most 1e-6 V, after the
        100th step, or on a step that is not a number (v is then that NaN). The stage's fields are not changed. */
    void solveSymmetric (double a, double b, double& v) const noexcept;
};

} // namespace VantorLib
