/*
 * Solves a gain triode and a directly coupled cathode follower as one Newton system, because each
 * plate or grid voltage in the chain loads the other triode. evaluateTriodes fills the residuals
 * and Jacobian that both solves share, polarize adds the input's grid node and iterates, and
 * storeSolution writes the voltages back. The idle solve has to come first: later solves measure
 * the output load's current from the idle Vk2 it leaves in idleStatus.
 */
#include "VantorLib/stages/BaseCathodeFollowerCoupledStage.h"

namespace VantorLib
{

BaseCathodeFollowerCoupledStage::BaseCathodeFollowerCoupledStage (const TriodeModel& triode,
                                                                  const CoupledStagesComponents& components,
                                                                  double rate) noexcept
    : BaseCoupledStages (triode, components, rate)
{
    // Idle: input 0 V from the grid at 0 V, the gain triode's plate (and with it the follower's grid and cathode)
    // at half its supply and its cathode where the current leaving through Rp1 would put it.
    const double halfSupply = supplyVoltage1 / 2.0;
    idleStatus.vg1 = 0.0;
    idleStatus.vp1 = idleStatus.vg2 = idleStatus.vk2 = halfSupply;
    // With a 300 V supply, Rp1 = 100 kOhm and Rk1 = 1.5 kOhm, the guess is 150 V / 100 kOhm = 1.5
    // mA, so Vk1 = 2.25 V.
    idleStatus.vk1 = (supplyVoltage1 - halfSupply) / plateResistance1 * cathodeResistance1;
    idleStatus.vp2 = supplyVoltage2;
    // The load conductance is 0 here, so the idle Vk2 that evaluateTriodes reads, still only a
    // guess, has no effect on the result.
    polarize (0.0, idleStatus, 0.0, newtonIterationLimit);

    CoupledStagesStatus& idle = idleStatus;
    // polarize stores voltages only, so the currents are worked out here. Each grid current is
    // what remains of the cathode resistor's current after Ip, which keeps the cathode balance
    // exact.
    idle.ip1 = model.plateCurrentModel->calculatePlateCurrent (idle.vg1, idle.vk1, idle.vp1);
    idle.ig1 = idle.vk1 / cathodeResistance1 - idle.ip1;
    idle.ip2 = model.plateCurrentModel->calculatePlateCurrent (idle.vp1, idle.vk2, supplyVoltage2);
    idle.ig2 = idle.vk2 / cathodeResistance2 - idle.ip2;

    currentStatus.vk1 = idle.vk1;
    dcBlocker.setState (idle.vk2, 0.0);
}

NewtonOutcome BaseCathodeFollowerCoupledStage::polarizeAC (double input, CoupledStagesStatus& status) const noexcept
{
    // At input 0 V the idle point solves this system too, since the load term vanishes at Vk2 =
    // Vk2_idle.
    return polarize (input, status, outputLoadConductance, acIterationLimit);
}

void BaseCathodeFollowerCoupledStage::evaluateTriodes (const double (&v)[4], double outputLoad, double (&f)[4],
                                                       double (&j)[4][4]) const noexcept
{
    const TriodeCurrents t1 = evaluateTriode (model, v[0], v[1], v[2]);
    const TriodeCurrents t2 = evaluateTriode (model, v[2], v[3], supplyVoltage2);
    const double idleVk2 = idleStatus.vk2;

    // Row 0 is the caller's (the grid node or the imposed grid-cathode voltage).
    f[0] = -t1.ig;
    j[0][0] = -t1.igByVg;
    j[0][1] = -t1.igByVk;
    j[0][2] = -t1.igByVp;
    j[0][3] = 0.0;

    f[1] = v[1] * cathodeConductance1 - t1.ip - t1.ig;
    j[1][0] = -t1.ipByVg - t1.igByVg;
    j[1][1] = cathodeConductance1 - t1.ipByVk - t1.igByVk;
    j[1][2] = -t1.ipByVp - t1.igByVp;
    j[1][3] = 0.0;

    // The gain triode's plate is the follower's grid.
    f[2] = (supplyVoltage1 - v[2]) * plateConductance1 - t1.ip - t2.ig;
    j[2][0] = -t1.ipByVg;
    j[2][1] = -t1.ipByVk;
    // Vp1 is also the follower's grid voltage, so this diagonal entry takes the follower's grid
    // current slope as well as the gain triode's plate slope.
    j[2][2] = -plateConductance1 - t1.ipByVp - t2.igByVg;
    j[2][3] = -t2.igByVk;

    f[3] = v[3] * cathodeConductance2 + (v[3] - idleVk2) * outputLoad - t2.ip - t2.ig;
    j[3][0] = 0.0;
    j[3][1] = 0.0;
    // The follower's plate is held at its supply, so its plate slopes appear nowhere in the
    // Jacobian.
    j[3][2] = -t2.ipByVg - t2.igByVg;
    j[3][3] = cathodeConductance2 + outputLoad - t2.ipByVk - t2.igByVk;
}

NewtonOutcome BaseCathodeFollowerCoupledStage::polarize (double input, CoupledStagesStatus& status, double outputLoad,
                                                         int iterationLimit) const noexcept
{
    double x[4] = { status.vg1, status.vk1, status.vp1, status.vk2 };
    const NewtonOutcome outcome = iterateNewton (x, iterationLimit, newtonTolerance,
                                                 [&] (const double (&v)[4], double (&f)[4], double (&j)[4][4])
                                                 {
                                                     evaluateTriodes (v, outputLoad, f, j);
                                                     // The grid node: (Vin - Vg1)/Rg1 - Ig1.
                                                     f[0] += (input - v[0]) * gridConductance1;
                                                     // Adds to what evaluateTriodes has already put in
                                                     // row 0, so it must run after that call and must not
                                                     // assign.
                                                     j[0][0] -= gridConductance1;
                                                 });
    // Stored whatever the outcome, so only the returned value tells a caller whether the solve
    // converged.
    storeSolution (x, status);
    return outcome;
}

void BaseCathodeFollowerCoupledStage::storeSolution (const double (&x)[4], CoupledStagesStatus& status) const noexcept
{
    status.vg1 = x[0];
    status.vk1 = x[1];
    status.vp1 = status.vg2 = x[2];
    status.vk2 = x[3];
}

} // namespace VantorLib
