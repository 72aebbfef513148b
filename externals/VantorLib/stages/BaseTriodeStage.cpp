/*
 * Solves the operating points of a triode stage and derives its DC and AC load lines from them.
 * The idle point comes first, since the AC solve measures its load currents from the idle
 * voltages; the cut-off points and slopes follow, and the blocker is set last. Both solves share
 * one set of node equations and differ only in the load conductances. Gain, input capacitance and
 * output impedance stay 0 until a derived stage computes them.
 */
#include "VantorLib/stages/BaseTriodeStage.h"

#include "VantorLib/stages/StageConstants.h"

#include <cmath>

namespace VantorLib
{

namespace
{
using StageConstants::cutOffInput;
using StageConstants::dcBlockerCorner;
} // namespace

BaseTriodeStage::BaseTriodeStage (const TriodeModel& triode, const TriodeStageComponents& c, double rate) noexcept
    : sampleRate (44100.0), samplePeriod (1.0 / 44100.0), supplyVoltage (c.supplyVoltage),
      gridResistance (c.gridResistance), gridConductance (1.0 / c.gridResistance), plateResistance (c.plateResistance),
      plateConductance (1.0 / c.plateResistance), cathodeResistance (c.cathodeResistance),
      cathodeConductance (1.0 / c.cathodeResistance), plateLoadResistance (c.plateLoadResistance),
      plateLoadConductance (1.0 / c.plateLoadResistance), cathodeLoadResistance (c.cathodeLoadResistance),
      cathodeLoadConductance (1.0 / c.cathodeLoadResistance), extraGridPlateCapacitance (c.extraGridPlateCapacitance),
      inverseExtraGridPlateCapacitance (1.0 / c.extraGridPlateCapacitance),
      outputCouplingCapacitance (c.outputCouplingCapacitance),
      inverseOutputCouplingCapacitance (1.0 / c.outputCouplingCapacitance), spare (c.spare),
      inverseSpare (1.0 / c.spare), model (triode)
{
    // The blocker keeps its 1 Hz corner while the operating points are solved.
    setSampleRate (rate);

    // Idle: input 0 V from Vg 0, Vp at half the supply, Vk where the resulting plate current would put it.
    idleStatus.vg = 0.0;
    idleStatus.vp = supplyVoltage / 2.0;
    // The guess treats the plate current as flowing through the cathode resistor too. With 250 V,
    // 100 kilohm and 1.5 kilohm, Vp is 125 V, the current 1.25 mA and Vk 1.875 V.
    idleStatus.vk = (supplyVoltage - supplyVoltage / 2.0) / plateResistance * cathodeResistance;
    polarizeDC (0.0, idleStatus);
    idleStatus.ip = (supplyVoltage - idleStatus.vp) * plateConductance;
    // The cathode resistor carries Ip + Ig, so Ig is what remains after Ip. This replaces the
    // grid-resistor value that polarizeDC left.
    idleStatus.ig = idleStatus.vk * cathodeConductance - idleStatus.ip;
    currentStatus = idleStatus;

    // Cut-off, with the coupling capacitors open and then shorted at their idle voltages.
    const TriodeStageStatus cutOffStart{ cutOffInput, 0.0, supplyVoltage, 0.0, 0.0, 0.0 };
    dcCutOffStatus = cutOffStart;
    polarizeDC (cutOffInput, dcCutOffStatus);
    dcCutOffStatus.ip = dcCutOffStatus.ig = 0.0;
    acCutOffStatus = cutOffStart;
    // The plate now settles between the supply and its idle voltage. With a 250 V supply, 100
    // kilohm plate resistor, 300 kilohm load and 150 V idle, zero tube current puts Vp at 225 V
    // instead of 250 V.
    polarizeAC (cutOffInput, acCutOffStatus);
    acCutOffStatus.ip = acCutOffStatus.ig = 0.0;

    // The load lines through the idle point and each cut-off point.
    const double idleVpk = idleStatus.vp - idleStatus.vk;
    dcCutOffVpk = dcCutOffStatus.vp - dcCutOffStatus.vk;
    acCutOffVpk = acCutOffStatus.vp - acCutOffStatus.vk;
    // Slope is the change in plate current over the change in plate-cathode voltage. Idle at 1 mA
    // and 150 V with cut-off at 250 V gives 0.001 / -100 = -1e-5 A/V. The AC line below needs no
    // subtraction because its cut-off current was set to 0.
    dcSlope = (idleStatus.ip - dcCutOffStatus.ip) / (idleVpk - dcCutOffVpk);
    inverseDCSlope = 1.0 / dcSlope;
    acSlope = idleStatus.ip / (idleVpk - acCutOffVpk);
    inverseACSlope = 1.0 / acSlope;

    dcBlocker.setCornerFrequency (dcBlockerCorner);
    dcBlocker.setState (idleStatus.vp, 0.0);
}

void BaseTriodeStage::setSampleRate (double rate) noexcept
{
    if (!(std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
    dcBlocker.setSampleRate (rate);
}

void BaseTriodeStage::resetMemory() noexcept
{
    dcBlocker.reset();
    // Restored before the hook, so a derived stage's onMemoryReset already sees the idle status.
    currentStatus = idleStatus;
    onMemoryReset();
}

NewtonOutcome BaseTriodeStage::polarizeDC (double input, TriodeStageStatus& status) const noexcept
{
    return polarize (input, status, 0.0, 0.0);
}

NewtonOutcome BaseTriodeStage::polarizeAC (double input, TriodeStageStatus& status) const noexcept
{
    return polarize (input, status, plateLoadConductance, cathodeLoadConductance);
}

NewtonOutcome BaseTriodeStage::polarize (double input, TriodeStageStatus& status, double plateLoad,
                                         double cathodeLoad) const noexcept
{
    // With both loads 0 (DC) the load terms add exact zeros.
    const TriodeNodeEquations equations{ .model = model,
                                         .supplyVoltage = supplyVoltage,
                                         .gridConductance = gridConductance,
                                         .plateConductance = plateConductance,
                                         .cathodeConductance = cathodeConductance,
                                         .idlePlateVoltage = idleStatus.vp,
                                         .idleCathodeVoltage = idleStatus.vk,
                                         .plateLoadConductance = plateLoad,
                                         .cathodeLoadConductance = cathodeLoad,
                                         .gridLeakConductance = 0.0,
                                         .gridFeedbackConductance = 0.0 };
    return equations.solve (input, status, newtonIterationLimit);
}

void BaseTriodeStage::setInputCapacitanceFromGain() noexcept
{
    // The gain must be set beforehand. With a gain of 60, 1.6 pF grid to cathode and 1.7 pF in
    // total grid to plate, the result is 1.6 + 61 * 1.7 = 105.3 pF.
    inputCapacitance =
        model.gridCathodeCapacitance + (1.0 + gain) * (model.gridPlateCapacitance + extraGridPlateCapacitance);
    inverseInputCapacitance = 1.0 / inputCapacitance;
}

void BaseTriodeStage::setOutputImpedance (double zout, double load) noexcept
{
    outputImpedance = zout;
    // Undoes the divider formed by the output impedance and the load, which must not be 0: 40
    // kilohm into 1 megohm gives 1.04.
    outputScale = (outputImpedance + load) / load;
}

} // namespace VantorLib
