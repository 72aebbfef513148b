#pragma once

#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/stages/NewtonSolver.h"
#include "VantorLib/stages/TriodeStageStatus.h"

namespace VantorLib
{

/** The tube's plate and grid currents at (Vg, Vk, Vp) with their derivatives by each node voltage. */
struct TriodeCurrents
{
    double ip, ipByVg, ipByVk, ipByVp;
    double ig, igByVg, igByVk, igByVp;
};

inline TriodeCurrents evaluateTriode (const TriodeModel& model, double vg, double vk, double vp) noexcept
{
    TriodeCurrents t;
    model.plateCurrentModel->calculatePlateCurrentAndDerivatives (vg, vk, vp, t.ip, t.ipByVg, t.ipByVk, t.ipByVp);
    model.gridCurrentModel->calculateGridCurrentAndDerivatives (vg, vk, vp, t.ig, t.igByVg, t.igByVk, t.igByVp);
    return t;
}

/** The operating-point equations of a common-cathode triode stage in (Vg, Vk, Vp), the stage's loads given as
    conductances around the idle voltages:

        grid     (Vin - Vg) Gg - Ig - Vg Gleak + (Vp - Vp_idle) Gfb
        plate    (B+ - Vp) Gp - Ip - (Vp - Vp_idle) GLp
        cathode  Vk Gk + (Vk - Vk_idle) GLk - Ip - Ig

    Gleak leads the grid to ground and Gfb feeds the plate's swing back to it (both 0 without a feedback resistor);
    GLp and GLk are the AC loads of plate and cathode (0 with the coupling capacitors open). */
struct TriodeNodeEquations
{
    const TriodeModel& model;
    double supplyVoltage;           // B+, volts
    double gridConductance;         // 1/Rg
    double plateConductance;        // 1/Rp
    double cathodeConductance;      // 1/Rk
    double idlePlateVoltage;        // volts
    double idleCathodeVoltage;      // volts
    double plateLoadConductance;    // GLp
    double cathodeLoadConductance;  // GLk
    double gridLeakConductance;     // Gleak
    double gridFeedbackConductance; // Gfb

    /** Newton's method from and into the status (each node voltage decreases by its update; at most
        iterationLimit iterations, stop when every update is within 1e-6 V; the last iterate is kept). Afterwards
        Ip = (B+ - Vp) Gp - (Vp - Vp_idle) GLp and Ig = (Vin - Vg) Gg. No allocation. */
    NewtonOutcome solve (double input, TriodeStageStatus& status, int iterationLimit) const noexcept
    {
        double x[3] = { status.vg, status.vk, status.vp };
        const NewtonOutcome outcome = iterateNewton (
            x, iterationLimit, newtonTolerance,
            [&] (const double (&v)[3], double (&f)[3], double (&j)[3][3])
            {
                const TriodeCurrents t = evaluateTriode (model, v[0], v[1], v[2]);
                f[0] = (input - v[0]) * gridConductance - t.ig - v[0] * gridLeakConductance +
                       (v[2] - idlePlateVoltage) * gridFeedbackConductance;
                j[0][0] = -gridConductance - t.igByVg - gridLeakConductance;
                j[0][1] = -t.igByVk;
                j[0][2] = -t.igByVp + gridFeedbackConductance;
                f[1] =
                    (supplyVoltage - v[2]) * plateConductance - t.ip - (v[2] - idlePlateVoltage) * plateLoadConductance;
                j[1][0] = -t.ipByVg;
                j[1][1] = -t.ipByVk;
                j[1][2] = -plateConductance - t.ipByVp - plateLoadConductance;
                f[2] = v[1] * cathodeConductance + (v[1] - idleCathodeVoltage) * cathodeLoadConductance - t.ip - t.ig;
                j[2][0] = -t.ipByVg - t.igByVg;
                j[2][1] = cathodeConductance + cathodeLoadConductance - t.ipByVk - t.igByVk;
                j[2][2] = -t.ipByVp - t.igByVp;
            });
        status.vg = x[0];
        status.vk = x[1];
        status.vp = x[2];
        status.ip =
            (supplyVoltage - status.vp) * plateConductance - (status.vp - idlePlateVoltage) * plateLoadConductance;
        status.ig = (input - status.vg) * gridConductance;
        return outcome;
    }
};

} // namespace VantorLib
