/*
 * Solves the operating points of a triode stage with plate-to-grid feedback and derives its load
 * lines, gain, input capacitance and output scale. The constructor works in a fixed order: the
 * idle point first, then DC cut-off, then AC cut-off, because each solve uses voltages found by
 * the one before. Both solves share one set of node equations and differ only in the conductances
 * passed to it. The small-signal values are not computed here during construction; a derived stage
 * has to trigger them.
 */
#include "VantorLib/stages/BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage.h"

#include "VantorLib/stages/StageConstants.h"

#include "VantorLib/stages/UnbypassedCathodeLoadLine.h"

#include <cmath>

namespace VantorLib
{

namespace
{
using StageConstants::cutOffInput;
using StageConstants::dcBlockerCorner;
} // namespace

BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage (
    const TriodeModel& triode, const Components& c, double rate) noexcept
    : sampleRate (44100.0), samplePeriod (1.0 / 44100.0), components (c), gridConductance (1.0 / c.gridResistance),
      plateConductance (1.0 / c.plateResistance), cathodeConductance (1.0 / c.cathodeResistance),
      feedbackConductance (1.0 / c.feedbackResistance), plateLoadConductance (1.0 / c.plateLoadResistance),
      cathodeLoadConductance (1.0 / c.cathodeLoadResistance),
      inverseExtraGridPlateCapacitance (1.0 / c.extraGridPlateCapacitance),
      inverseOutputCouplingCapacitance (1.0 / c.outputCouplingCapacitance), inverseSpare (1.0 / c.spare), model (triode)
{
    // The blocker keeps its 1 Hz corner while the operating points are solved.
    setSampleRate (rate);

    // Idle: input 0 V from Vg 0, Vp at half the supply, Vk where the resulting plate current would put it.
    const double supply = components.supplyVoltage;
    // These are starting guesses that the solve below replaces. With a 300 V supply, Rp 100k and
    // Rk 1.5k, Vp starts at 150 V, the current is 1.5 mA and Vk starts at 2.25 V.
    idleStatus.vg = 0.0;
    idleStatus.vp = supply / 2.0;
    idleStatus.vk = (supply - supply / 2.0) / components.plateResistance * components.cathodeResistance;
    // This must precede any polarizeAC() call, since equations() passes the idle plate voltage on
    // as the zero point of the plate's swing.
    polarizeDC (0.0, idleStatus);
    idleStatus.ip = (supply - idleStatus.vp) * plateConductance;
    // The grid current comes from the cathode balance, Vk/Rk = Ip + Ig, and replaces the value the
    // solve derived from the grid resistor.
    idleStatus.ig = idleStatus.vk * cathodeConductance - idleStatus.ip;
    currentStatus = idleStatus;

    // Cut-off: with the coupling capacitor open from the grid at 0 V, then with it shorted from the grid voltage
    // found open.
    dcCutOffStatus = { 0.0, 0.0, supply, 0.0, 0.0, 0.0 };
    polarizeDC (cutOffInput, dcCutOffStatus);
    // Setting the currents to exactly zero keeps solver residue out of the load-line slopes.
    dcCutOffStatus.ip = dcCutOffStatus.ig = 0.0;
    acCutOffStatus = { dcCutOffStatus.vg, 0.0, supply, 0.0, 0.0, 0.0 };
    polarizeAC (cutOffInput, acCutOffStatus);
    acCutOffStatus.ip = acCutOffStatus.ig = 0.0;

    // The load lines through the idle point and each cut-off point.
    const double idleVpk = idleStatus.vp - idleStatus.vk;
    dcCutOffVpk = dcCutOffStatus.vp - dcCutOffStatus.vk;
    acCutOffVpk = acCutOffStatus.vp - acCutOffStatus.vk;
    // Idle has the larger current and the smaller plate-cathode voltage, so the slope is negative:
    // 1 mA at 200 V against cut-off at 300 V gives 0.001 / -100 = -1e-5 S.
    dcSlope = (idleStatus.ip - dcCutOffStatus.ip) / (idleVpk - dcCutOffVpk);
    inverseDCSlope = 1.0 / dcSlope;
    // The cut-off current is left out of the numerator because it was set to zero above.
    acSlope = idleStatus.ip / (idleVpk - acCutOffVpk);
    inverseACSlope = 1.0 / acSlope;

    dcBlocker.setCornerFrequency (dcBlockerCorner);
    dcBlocker.setState (idleStatus.vp, 0.0);
}

void BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::setSampleRate (double rate) noexcept
{
    // The negated test also catches NaN. Returning before the first assignment keeps rate, period
    // and blocker in step; during construction it leaves the 44100 Hz from the initializer list in
    // place.
    if (!(std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
    dcBlocker.setSampleRate (rate);
}

void BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::resetMemory() noexcept
{
    dcBlocker.reset();
    currentStatus = idleStatus;
    // The hook runs last, so an override finds the blocker and the current status already reset.
    onMemoryReset();
}

// A zero conductance removes its branch from the equations, which is how one record serves both
// solves. The designated initializers must stay in the order in which TriodeNodeEquations declares
// its members.
TriodeNodeEquations
BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::equations (double plateLoad, double gridLeak,
                                                                   double gridFeedback) const noexcept
{
    // The cathode drives no load in either solve.
    return { .model = model,
             .supplyVoltage = components.supplyVoltage,
             .gridConductance = gridConductance,
             .plateConductance = plateConductance,
             .cathodeConductance = cathodeConductance,
             .idlePlateVoltage = idleStatus.vp,
             .idleCathodeVoltage = idleStatus.vk,
             .plateLoadConductance = plateLoad,
             .cathodeLoadConductance = 0.0,
             .gridLeakConductance = gridLeak,
             .gridFeedbackConductance = gridFeedback };
}

NewtonOutcome
BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::polarizeDC (double input,
                                                                    TriodeStageStatus& status) const noexcept
{
    // With the coupling capacitor open the grid leaks to ground through Rfb and RLp in series.
    const double leak = 1.0 / (components.feedbackResistance + components.plateLoadResistance);
    // With Rfb 2.2M and RLp 1M the leak is 1 / 3.2M = 0.31 uS. The feedback term is zero because
    // an open capacitor passes no plate swing to the grid.
    return equations (0.0, leak, 0.0).solve (input, status, newtonIterationLimit);
}

NewtonOutcome
BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::polarizeAC (double input,
                                                                    TriodeStageStatus& status) const noexcept
{
    // The feedback conductance goes in twice: as the leak it draws Vg/Rfb from the grid, as the
    // feedback it adds swing/Rfb. With Rfb 1M, a swing of -50 V and Vg -1 V, the sum is (-50 + 1)
    // / 1M = -49 uA.
    return equations (plateLoadConductance, feedbackConductance, feedbackConductance)
        .solve (input, status, acIterationLimit);
}

void BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::calculateGain() noexcept
{
    gain = UnbypassedCathodeLoadLine::gain (getMu(), model.plateResistance, components.plateResistance,
                                            components.cathodeResistance);
}

void BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::calculateInputCapacitance() noexcept
{
    // The gain must be current before this runs, as it multiplies the grid-plate capacitance. With
    // Cgk 1.6 pF, Cgp 1.7 pF, Cx 0.3 pF and gain 60 the result is 1.6 + 61 * 2.0 = 123.6 pF.
    inputCapacitance = model.gridCathodeCapacitance +
                       (1.0 + gain) * (model.gridPlateCapacitance + components.extraGridPlateCapacitance);
    inverseInputCapacitance = 1.0 / inputCapacitance;
}

void BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage::setOutputImpedance (double zout, double load) noexcept
{
    outputImpedance = zout;
    // The load must not be zero. An impedance of 50k into 1M gives a scale of 1.05.
    outputScale = (outputImpedance + load) / load;
}

} // namespace VantorLib
