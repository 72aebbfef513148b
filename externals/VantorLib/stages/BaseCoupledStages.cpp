/*
 * Holds the state handling and small-signal formulas common to a gain triode and the cathode
 * follower behind it. setGains has to run before setInputCapacitancesFromGains, which reads both
 * gains, while setOutputImpedances depends on neither.
 */
#include "VantorLib/stages/BaseCoupledStages.h"

#include "VantorLib/stages/StageConstants.h"

namespace VantorLib
{

namespace
{
using StageConstants::dcBlockerCorner;
} // namespace

BaseCoupledStages::BaseCoupledStages (const TriodeModel& triode, const CoupledStagesComponents& c, double rate) noexcept
    : BaseTableStage (triode, rate), supplyVoltage1 (c.supplyVoltage1), supplyVoltage2 (c.supplyVoltage2),
      gridResistance1 (c.gridResistance1), gridConductance1 (1.0 / c.gridResistance1),
      plateResistance1 (c.plateResistance1), plateConductance1 (1.0 / c.plateResistance1),
      cathodeResistance1 (c.cathodeResistance1), cathodeConductance1 (1.0 / c.cathodeResistance1),
      cathodeResistance2 (c.cathodeResistance2), cathodeConductance2 (1.0 / c.cathodeResistance2),
      outputLoadResistance (c.outputLoadResistance), outputLoadConductance (1.0 / c.outputLoadResistance),
      extraGridPlateCapacitance1 (c.extraGridPlateCapacitance1),
      inverseExtraGridPlateCapacitance1 (1.0 / c.extraGridPlateCapacitance1),
      extraGridPlateCapacitance2 (c.extraGridPlateCapacitance2),
      inverseExtraGridPlateCapacitance2 (1.0 / c.extraGridPlateCapacitance2)
{
    dcBlocker.setCornerFrequency (dcBlockerCorner);
}

void BaseCoupledStages::resetMemory() noexcept
{
    dcBlocker.reset();
    // Restored before the hook, so onMemoryReset already sees the idle values and may replace
    // them.
    currentStatus = idleStatus;
    onMemoryReset();
}

void BaseCoupledStages::setCurrentStateAsDefault() noexcept
{
    // Only the blocker's reset state changes; resetMemory still returns the current status to
    // idle.
    dcBlocker.resetPreviousInput = dcBlocker.previousInput;
    dcBlocker.resetPreviousOutput = dcBlocker.previousOutput;
}

void BaseCoupledStages::setGains (double gainOfStage1) noexcept
{
    const double mu = getMu();
    gain1 = gainOfStage1;
    // With mu = 100, rp = 60 kOhm and Rk2 = 100 kOhm this gives 10 / 10.16 = 0.984; for positive
    // values it stays below 1.
    gain2 = mu * cathodeResistance2 / (model.plateResistance + (mu + 1.0) * cathodeResistance2);
}

void BaseCoupledStages::setInputCapacitancesFromGains() noexcept
{
    const double cgk = model.gridCathodeCapacitance;
    const double cgp = model.gridPlateCapacitance;
    // gain1 enters as a positive magnitude: at 60, each pF between grid and plate counts as 61 pF.
    // The follower's cathode moves with its grid, so at a gain of 0.984 only 1.6 % of Cgk remains
    // in Cin2.
    inputCapacitance1 = cgk + (1.0 + gain1) * (cgp + extraGridPlateCapacitance1);
    inputCapacitance2 = cgp + extraGridPlateCapacitance2 + cgk * (1.0 - gain2);
    inverseInputCapacitance1 = 1.0 / inputCapacitance1;
    inverseInputCapacitance2 = 1.0 / inputCapacitance2;
}

void BaseCoupledStages::setOutputImpedances (double outputImpedanceOfStage1) noexcept
{
    const double seenFromCathode = (model.plateResistance + plateResistance1) / (getMu() + 1.0);
    outputImpedance1 = outputImpedanceOfStage1;
    outputImpedance2 = cathodeResistance2 * seenFromCathode / (cathodeResistance2 + seenFromCathode);
    // The inverse of the divider formed by Zout2 and the load: 1 kOhm into 1 MOhm gives 1.001. It
    // needs outputImpedance2 from the line above.
    outputScale = (outputImpedance2 + outputLoadResistance) / outputLoadResistance;
}

} // namespace VantorLib
