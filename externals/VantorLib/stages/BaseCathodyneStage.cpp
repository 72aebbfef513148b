/*
 * Finds the operating point of a triode whose grid leak returns to a junction below the cathode
 * resistor, by Newton iteration on four node voltages. The DC and AC solves share polarize and
 * differ only in the three load conductances passed to it. The constructor fills idleStatus
 * through the DC solve, and AC solves then take their load currents from the distance to that
 * point, so idleStatus must be solved before any of them runs.
 */
#include "VantorLib/stages/BaseCathodyneStage.h"

#include "VantorLib/stages/StageConstants.h"

#include "VantorLib/stages/TriodeNodeEquations.h"

namespace VantorLib
{

namespace
{
using StageConstants::dcBlockerCorner;
} // namespace

// The resistances and the extra grid-plate capacitance must be non-zero, because their reciprocals
// are taken here and used in place of divisions later.
BaseCathodyneStage::BaseCathodyneStage (const TriodeModel& triode, const CathodyneStageComponents& c,
                                        double rate) noexcept
    : BaseTableStage (triode, rate), supplyVoltage (c.supplyVoltage), inputResistance (c.inputResistance),
      inputConductance (1.0 / c.inputResistance), leakResistance (c.leakResistance),
      leakConductance (1.0 / c.leakResistance), plateResistance (c.plateResistance),
      plateConductance (1.0 / c.plateResistance), cathodeResistance (c.cathodeResistance),
      cathodeConductance (1.0 / c.cathodeResistance), junctionResistance (c.junctionResistance),
      junctionConductance (1.0 / c.junctionResistance), cathodeLoadResistance (c.cathodeLoadResistance),
      cathodeLoadConductance (1.0 / c.cathodeLoadResistance), junctionLoadResistance (c.junctionLoadResistance),
      junctionLoadConductance (1.0 / c.junctionLoadResistance), plateLoadResistance (c.plateLoadResistance),
      plateLoadConductance (1.0 / c.plateLoadResistance), extraGridPlateCapacitance (c.extraGridPlateCapacitance),
      inverseExtraGridPlateCapacitance (1.0 / c.extraGridPlateCapacitance)
{
    // The blocker keeps its 1 Hz corner while the idle point is solved.
    // Idle: input 0 V from the grid at 0 V, the plate at half the supply and the current that would leave
    // through Rp flowing through Rk and RL. With a small plate resistor the guess is far off (kilovolts at the
    // junction); the solve still converges from it.
    const double current = (supplyVoltage - supplyVoltage / 2.0) / plateResistance;
    idleStatus.vg = 0.0;
    idleStatus.vk = current * cathodeResistance;
    // With 300 V, Rp = 1 kOhm and RL = 56 kOhm the guess is 150 mA and 8.4 kV at the junction.
    idleStatus.vb = current * junctionResistance;
    idleStatus.vp = supplyVoltage / 2.0;
    polarizeDC (0.0, idleStatus);

    dcBlocker.setCornerFrequency (dcBlockerCorner);
}

void BaseCathodyneStage::resetMemory() noexcept
{
    // The blocker is reset before the hook runs, so whatever a derived stage sets in onMemoryReset
    // stays in force.
    dcBlocker.reset();
    onMemoryReset();
}

NewtonOutcome BaseCathodyneStage::polarizeDC (double input, CathodyneStageStatus& status) const noexcept
{
    return polarize (input, status, 0.0, 0.0, 0.0);
}

NewtonOutcome BaseCathodyneStage::polarizeAC (double input, CathodyneStageStatus& status) const noexcept
{
    return polarize (input, status, junctionLoadConductance, cathodeLoadConductance, plateLoadConductance);
}

NewtonOutcome BaseCathodyneStage::polarize (double input, CathodyneStageStatus& status, double junctionLoad,
                                            double cathodeLoad, double plateLoad) const noexcept
{
    // With all loads 0 (DC) the load terms add exact zeros. Unknowns: grid, cathode, junction, plate.
    const double idleVk = idleStatus.vk;
    // The idle voltages are copied before the solve because the constructor passes idleStatus
    // itself as the status, and writing the results would otherwise change the reference halfway
    // through the current formulas below.
    const double idleVb = idleStatus.vb;
    const double idleVp = idleStatus.vp;
    double x[4] = { status.vg, status.vk, status.vb, status.vp };
    const NewtonOutcome outcome =
        iterateNewton (x, newtonIterationLimit, newtonTolerance,
                       [&] (const double (&v)[4], double (&f)[4], double (&j)[4][4])
                       {
                           const TriodeCurrents t = evaluateTriode (model, v[0], v[1], v[3]);
                           // Both currents count as positive when they flow into the junction,
                           // which is why they enter its balance with a plus sign.
                           const double leak = (v[0] - v[2]) * leakConductance;
                           const double bias = (v[1] - v[2]) * cathodeConductance;

                           f[0] = (input - v[0]) * inputConductance - t.ig - leak;
                           j[0][0] = -inputConductance - t.igByVg - leakConductance;
                           j[0][1] = -t.igByVk;
                           j[0][2] = leakConductance;
                           j[0][3] = -t.igByVp;

                           // Row 1 is the junction's balance although unknown 1 is the cathode
                           // voltage, so f and j rows have to be moved together. The row is
                           // linear, and its Jacobian entries stay constant during a solve.
                           f[1] = leak + bias - v[2] * junctionConductance - (v[2] - idleVb) * junctionLoad;
                           j[1][0] = leakConductance;
                           j[1][1] = cathodeConductance;
                           j[1][2] = -leakConductance - cathodeConductance - junctionConductance - junctionLoad;
                           j[1][3] = 0.0;

                           // Here the currents leaving the cathode node are positive and the
                           // triode's are subtracted; the Jacobian row below follows the same
                           // sign.
                           f[2] = bias + (v[1] - idleVk) * cathodeLoad - t.ip - t.ig;
                           j[2][0] = -t.ipByVg - t.igByVg;
                           j[2][1] = cathodeConductance + cathodeLoad - t.ipByVk - t.igByVk;
                           j[2][2] = -cathodeConductance;
                           j[2][3] = -t.ipByVp - t.igByVp;

                           f[3] = (supplyVoltage - v[3]) * plateConductance - t.ip - (v[3] - idleVp) * plateLoad;
                           j[3][0] = -t.ipByVg;
                           j[3][1] = -t.ipByVk;
                           j[3][2] = 0.0;
                           j[3][3] = -plateConductance - t.ipByVp - plateLoad;
                       });
    status.vg = x[0];
    status.vk = x[1];
    status.vb = x[2];
    status.vp = x[3];
    // Ip comes from the plate node's balance, not from the triode model, so it matches the stored
    // voltages. With B+ = 300 V, Rp = 100 kOhm, RLp = 1 MOhm, an idle plate at 200 V and Vp = 150
    // V, it is 1.5 mA + 0.05 mA = 1.55 mA.
    status.ip = (supplyVoltage - status.vp) * plateConductance - (status.vp - idleVp) * plateLoad;
    // Needs the Ip just computed. Ig is the remainder of the cathode balance, so any error left by
    // the solve ends up in it.
    status.ig = (status.vk - idleVk) * cathodeLoad + (status.vk - status.vb) * cathodeConductance - status.ip;
    return outcome;
}

} // namespace VantorLib
