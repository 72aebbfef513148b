/*
 * Tabulates a cathode follower's output and the gain triode's plate current against the gain
 * triode's grid-cathode voltage. Construction sets the small-signal values, then buildTables()
 * runs a downward and an upward sweep to find the range and solves it again from the low end to
 * fill both tables. The sweeps and the table pass go through calculateVk2OnACLoadLine(), which
 * starts from the status it is given, so the inputs have to be visited in small steps. The
 * per-sample code looks both tables up with the grid-cathode voltage, before and after the cathode
 * update.
 */
#include "VantorLib/stages/CathodeFollowerBypassedCathodeInputStage.h"

#include "VantorLib/stages/TableSamples.h"

#include <cmath>

namespace VantorLib
{

CathodeFollowerBypassedCathodeInputStage::CathodeFollowerBypassedCathodeInputStage (
    const TriodeModel& triode, const CoupledStagesComponents& components, double rate)
    : BaseCathodeFollowerCoupledStage (triode, components, rate), cathodeCapacitance (components.cathodeCapacitance1),
      inverseCathodeCapacitance (1.0 / components.cathodeCapacitance1)
{
    CathodeFollowerBypassedCathodeInputStage::calculateGain();
    CathodeFollowerBypassedCathodeInputStage::calculateInputCapacitance();
    CathodeFollowerBypassedCathodeInputStage::calculateOutputImpedance();
    buildTables();
}

void CathodeFollowerBypassedCathodeInputStage::calculateGain() noexcept
{
    const double rp = model.plateResistance;
    // The bypassed cathode resistor does not reduce the gain: mu 100, Rp1 100k and rp 62.5k give
    // 10000 / 162.5 = 61.5.
    setGains (getMu() * plateResistance1 / (rp + plateResistance1));
}

void CathodeFollowerBypassedCathodeInputStage::calculateInputCapacitance() noexcept
{
    setInputCapacitancesFromGains();
}

void CathodeFollowerBypassedCathodeInputStage::calculateOutputImpedance() noexcept
{
    const double rp = model.plateResistance;
    setOutputImpedances (rp * plateResistance1 / (rp + plateResistance1));
}

bool CathodeFollowerBypassedCathodeInputStage::calculateVk2OnACLoadLine (double vgk,
                                                                         CoupledStagesStatus& status) const noexcept
{
    // Newton works on this local copy, so a failed solve cannot disturb the caller's status.
    double x[4] = { status.vg1, status.vk1, status.vp1, status.vk2 };
    const NewtonOutcome outcome = iterateNewton (x, loadLineIterationLimit, newtonTolerance,
                                                 [&] (const double (&v)[4], double (&f)[4], double (&j)[4][4])
                                                 {
                                                     evaluateTriodes (v, outputLoadConductance, f, j);
                                                     // Row 0 is written after evaluateTriodes() so that
                                                     // nothing that call leaves there survives. It
                                                     // imposes Vg1 - Vk1 = vgk, whose derivatives are the
                                                     // constants 1, -1, 0 and 0.
                                                     f[0] = v[0] - v[1] - vgk;
                                                     j[0][0] = 1.0;
                                                     j[0][1] = -1.0;
                                                     j[0][2] = 0.0;
                                                     j[0][3] = 0.0;
                                                 });

    // Convergence reached on the last permitted iteration counts as failure, as does any voltage
    // that is NaN or infinite.
    const bool ok = outcome.converged && outcome.iterations < loadLineIterationLimit && std::isfinite (x[0]) &&
                    std::isfinite (x[1]) && std::isfinite (x[2]) && std::isfinite (x[3]);
    if (ok)
        storeSolution (x, status);
    return ok;
}

double CathodeFollowerBypassedCathodeInputStage::sweep (double start, double step, bool withIntermediates,
                                                        CoupledStagesStatus& status, SweepEnd& end, std::int32_t& steps,
                                                        std::int64_t& solves) const noexcept
{
    // The sweep stops where the output repeats exactly: at deep cut-off, where it no longer moves, or after a
    // failed solve, which leaves the status as it was; after a failure it ends on the last input it could solve.
    // Laws that neither cut off completely nor overflow would let it run on, so it also ends, on the untried
    // next input, where the input leaves the supply range or after its largest number of steps.
    double v = start;
    double previousVk2 = 0.0;
    bool ok = true;
    for (;;)
    {
        // Written as a negated range so that a NaN input, for example from a NaN idle point, ends
        // the sweep at once.
        if (!(-supplyVoltage1 <= v && v <= supplyVoltage1))
        {
            end = SweepEnd::range;
            return v;
        }
        // The step count belongs to the caller and is not reset here, so it must be zero on entry.
        // 20000 steps of 0.1 V span 2000 V.
        if (steps >= sweepStepLimit)
        {
            end = SweepEnd::stepLimit;
            return v;
        }
        ++steps;
        ++solves;
        ok = calculateVk2OnACLoadLine (v, status);
        // Without intermediates, a failed solve after a good one leaves vk2 at the value just
        // recorded, so this one comparison catches both a flat output and a failure.
        if (status.vk2 == previousVk2)
            break;
        previousVk2 = status.vk2;
        if (withIntermediates)
            for (int k = 1; k <= intermediateInputs; ++k)
            {
                ++solves;
                // The results are discarded; these solves only move the status along, giving the
                // next Newton solve a closer starting point.
                calculateVk2OnACLoadLine (v + intermediateStep * k, status);
            }
        v = v + step;
    }
    end = SweepEnd::repeatedValue;
    if (!ok)
    {
        // A downward sweep that fails at -5.3 V returns -5.2 V. The repeated solve is counted in
        // solves but not in steps.
        v = v - step;
        ++solves;
        calculateVk2OnACLoadLine (v, status);
    }
    return v;
}

void CathodeFollowerBypassedCathodeInputStage::buildTables()
{
    workingStatus[0] = workingStatus[1] = idleStatus;
    // Rounding to a whole volt gives both sweeps the same round origin: an idle Vg1 of 0 V and Vk1
    // of 1.4 V start them at -1 V.
    const double start = std::nearbyint (idleStatus.vg1 - idleStatus.vk1);
    SweepCounts& counts = sweepCounts;
    const double vMin = sweep (start, -sweepStep, false, workingStatus[0], counts.downwardEnd, counts.downwardSteps,
                               counts.downwardSolves);
    const double vMax =
        sweep (start, sweepStep, true, workingStatus[1], counts.upwardEnd, counts.upwardSteps, counts.upwardSolves);

    const std::int32_t n = sweepPointCount (vMin, vMax, sweepStep);
    TableSamples output (n);
    TableSamples plateCurrent (n);
    // The downward sweep left this status near vMin, which makes it a close first guess for the
    // table's lowest input.
    CoupledStagesStatus status = workingStatus[0];
    double x = vMin;
    for (std::int32_t i = 0; i < n; ++i)
    {
        // The result is not checked: a failed solve leaves the previous voltages in place, and the
        // row is still added, so the tables keep n points.
        calculateVk2OnACLoadLine (x, status);
        output.add (x, status.vk2);
        // The current is evaluated before the intermediate solves below move the status away from
        // x.
        plateCurrent.add (x, model.plateCurrentModel->calculatePlateCurrent (status.vg1, status.vk1, status.vp1));
        for (int k = 1; k <= intermediateInputs; ++k)
            calculateVk2OnACLoadLine (x + intermediateStep * k, status);
        counts.tableSolves += 1 + intermediateInputs;
        x = x + sweepStep;
    }
    counts.tablePoints = n;

    outputTable = output.build();
    plateCurrentTable = plateCurrent.build();
}

} // namespace VantorLib
