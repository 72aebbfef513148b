/*
 * Tabulates a cathode follower's output against the input voltage for a gain triode with an
 * unbypassed cathode resistor. After the small-signal values are set, two sweeps from 0 V find the
 * input limits, and a third pass from the low end fills the output table and, where the grid
 * conducts, a grid current table. Each solve continues from the status left by the previous one,
 * so the order of inputs matters.
 */
#include "VantorLib/stages/CathodeFollowerUnbypassedCathodeInputStage.h"

#include "VantorLib/stages/TableSamples.h"

#include <cmath>

namespace VantorLib
{

CathodeFollowerUnbypassedCathodeInputStage::CathodeFollowerUnbypassedCathodeInputStage (
    const TriodeModel& triode, const CoupledStagesComponents& components, double rate, bool)
    : BaseCathodeFollowerCoupledStage (triode, components, rate)
{
    CathodeFollowerUnbypassedCathodeInputStage::calculateGain();
    CathodeFollowerUnbypassedCathodeInputStage::calculateInputCapacitance();
    CathodeFollowerUnbypassedCathodeInputStage::calculateOutputImpedance();
    buildTables();
}

void CathodeFollowerUnbypassedCathodeInputStage::calculateGain() noexcept
{
    const double mu = getMu();
    const double rp = model.plateResistance;
    // The cathode resistor counts mu + 1 times and lowers the gain: mu 100, Rp1 100k, rp 62.5k and
    // Rk1 1.5k give 10000 / (162.5 + 151.5) = 31.8.
    setGains (mu * plateResistance1 / (rp + plateResistance1 + (mu + 1.0) * cathodeResistance1));
}

void CathodeFollowerUnbypassedCathodeInputStage::calculateInputCapacitance() noexcept
{
    setInputCapacitancesFromGains();
}

void CathodeFollowerUnbypassedCathodeInputStage::calculateOutputImpedance() noexcept
{
    const double seenFromPlate = model.plateResistance + (getMu() + 1.0) * cathodeResistance1;
    setOutputImpedances (plateResistance1 * seenFromPlate / (plateResistance1 + seenFromPlate));
}

void CathodeFollowerUnbypassedCathodeInputStage::solveIntermediates (double x,
                                                                     CoupledStagesStatus& status) const noexcept
{
    // The solutions are not recorded; they bring the status closer to the next input before it is
    // solved.
    for (int k = 1; k <= intermediateInputs; ++k)
        polarizeAC (x + intermediateStep * k, status);
}

double CathodeFollowerUnbypassedCathodeInputStage::sweep (double step, bool withIntermediates,
                                                          CoupledStagesStatus& status, SweepEnd& end,
                                                          std::int32_t& steps, std::int64_t& solves) const noexcept
{
    // The sweep stops where the output repeats exactly (on that input) or moves by 1e-9 V or less (on the untried
    // next input), and otherwise ends on the untried next input once the gain triode's plate rises above its
    // supply, the output is not a number or the input leaves the supply range.
    double v = 0.0;
    double previousVk2 = 0.0;
    // The plate voltage tested here comes from the latest solve, or from the caller's idle status
    // on the first pass. If that already exceeds the supply, nothing is solved and 0 V is
    // returned.
    while (supplyVoltage1 >= status.vp1 && !std::isnan (previousVk2) && -supplyVoltage1 <= v && v <= supplyVoltage1)
    {
        ++steps;
        ++solves;
        polarizeAC (v, status);
        // On the first pass this is the whole output voltage, since previousVk2 starts at 0. A NaN
        // output fails both tests below, is stored in previousVk2 and ends the loop.
        const double change = status.vk2 - previousVk2;
        if (change == 0.0)
        {
            end = SweepEnd::repeatedValue;
            return v;
        }
        // The solved input is kept because v moves on before the settling test, while the
        // intermediate solves still count from the input just solved.
        const double solved = v;
        v = v + step;
        // In a downward sweep, a change of 5e-10 V at -4.0 V returns -4.1 V, whereas an exact
        // repeat at -4.0 V returns -4.0 V.
        if (std::abs (change) <= settledOutputChange)
        {
            end = SweepEnd::settledValue;
            return v;
        }
        previousVk2 = status.vk2;
        if (withIntermediates)
        {
            solveIntermediates (solved, status);
            solves += intermediateInputs;
        }
    }
    end = SweepEnd::range;
    return v;
}

void CathodeFollowerUnbypassedCathodeInputStage::buildTables()
{
    workingStatus[0] = workingStatus[1] = idleStatus;
    SweepCounts& counts = sweepCounts;
    const double vMin =
        sweep (-sweepStep, false, workingStatus[0], counts.downwardEnd, counts.downwardSteps, counts.downwardSolves);
    const double vMax =
        sweep (sweepStep, true, workingStatus[1], counts.upwardEnd, counts.upwardSteps, counts.upwardSolves);

    const std::int32_t n = sweepPointCount (vMin, vMax, sweepStep);
    TableSamples output (n);
    // The additional slot leaves room for a lead-in point one step before the first conducting
    // input.
    TableSamples gridCurrent (n + 1);
    // The table pass runs upward from vMin, so it continues from the status of the downward sweep.
    CoupledStagesStatus status = workingStatus[0];
    double x = vMin;
    for (std::int32_t i = 0; i < n; ++i)
    {
        polarizeAC (x, status);
        output.add (x, status.vk2);
        // The grid current is the current through Rg1: an input of 1 V with Vg1 at 0.9 V and Rg1
        // 68k gives 1.47 uA.
        gridCurrent.addAboveThreshold (x, (x - status.vg1) * gridConductance1, gridCurrentThreshold, sweepStep);
        // This has to follow both samples, because it overwrites the status solved at x.
        solveIntermediates (x, status);
        counts.tableSolves += 1 + intermediateInputs;
        x = x + sweepStep;
    }
    counts.tablePoints = n;

    outputTable = output.build();
    // If no input conducted there is nothing to build, and the grid current table pointer stays
    // null.
    gridCurrentTablePresent = gridCurrent.size() > 0;
    if (gridCurrentTablePresent)
        gridCurrentTable = gridCurrent.build();
}

} // namespace VantorLib
