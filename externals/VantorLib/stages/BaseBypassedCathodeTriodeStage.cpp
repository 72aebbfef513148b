/*
 * Tabulates a triode stage's static response at construction: plate voltage and plate current
 * against grid-to-cathode voltage, along the AC load line through the idle point. initialize()
 * sweeps down and up from idle to find the range, then walks it from the low end and fills both
 * tables. Each point is solved by calculateVpOnACLoadLine(), which starts Newton from the status
 * it is given and writes back only on success, so neighbouring solves feed each other. The idle
 * status must be set before initialize() runs.
 */
#include "VantorLib/stages/BaseBypassedCathodeTriodeStage.h"

#include <cmath>

namespace VantorLib
{

BaseBypassedCathodeTriodeStage::BaseBypassedCathodeTriodeStage (const TriodeModel& triode,
                                                                const TriodeStageComponents& components, double rate,
                                                                double ck)
    : BaseTriodeStage (triode, components, rate), cathodeCapacitance (ck), inverseCathodeCapacitance (1.0 / ck)
{
    initialize();
}

bool BaseBypassedCathodeTriodeStage::calculateVpOnACLoadLine (double vgk, TriodeStageStatus& status) const noexcept
{
    const double idleVp = idleStatus.vp;
    double x[3] = { status.vg, status.vk, status.vp };
    const NewtonOutcome outcome = iterateNewton (x, loadLineIterationLimit, newtonTolerance,
                                                 [&] (const double (&v)[3], double (&f)[3], double (&j)[3][3])
                                                 {
                                                     const TubeTerms t = evaluateTube (v[0], v[1], v[2]);
                                                     f[0] = v[0] - v[1] - vgk;
                                                     j[0][0] = 1.0;
                                                     j[0][1] = -1.0;
                                                     j[0][2] = 0.0;
                                                     // Cathode balance: the resistor carries plate plus
                                                     // grid current. The capacitor has no term, so the
                                                     // cathode voltage follows each input.
                                                     f[1] = v[1] * cathodeConductance - t.ip - t.ig;
                                                     j[1][0] = -t.ipByVg - t.igByVg;
                                                     j[1][1] = cathodeConductance - t.ipByVk - t.igByVk;
                                                     j[1][2] = -t.ipByVp - t.igByVp;
                                                     // Plate balance: the load draws current only for the
                                                     // deviation from idleVp, so its term vanishes at the
                                                     // idle point.
                                                     f[2] = (supplyVoltage - v[2]) * plateConductance - t.ip -
                                                            (v[2] - idleVp) * plateLoadConductance;
                                                     j[2][0] = -t.ipByVg;
                                                     j[2][1] = -t.ipByVk;
                                                     j[2][2] = -plateConductance - t.ipByVp - plateLoadConductance;
                                                 });

    // A solve that used up the iteration limit counts as failed even if it reports convergence.
    const bool ok = outcome.converged && outcome.iterations < loadLineIterationLimit && std::isfinite (x[0]) &&
                    std::isfinite (x[1]) && std::isfinite (x[2]);
    if (ok)
    {
        status.vg = x[0];
        status.vk = x[1];
        status.vp = x[2];
    }
    return ok;
}

double BaseBypassedCathodeTriodeStage::sweep (double start, double step, TriodeStageStatus& status) const noexcept
{
    // The sweep stops on a plate voltage that repeats exactly (a failed solve leaves the status, and so the plate
    // voltage, as it was), or where the input or the plate voltage leaves the supply range. It ends on the last
    // input it could solve; when the range stops it after a successful solve, on the untried next input.
    double v = start;
    // Matches no earlier solve; a first plate voltage of exactly 0 would end the sweep at once.
    double previousVp = 0.0;
    double lastTried = start;
    bool lastSolved = true;
    while (-supplyVoltage < v && v < supplyVoltage && status.vp <= supplyVoltage)
    {
        const bool ok = calculateVpOnACLoadLine (v, status);
        if (status.vp == previousVp)
        {
            // Solved, but the plate voltage no longer moves: the curve is flat, so v is the end.
            if (ok)
                return v;
            calculateVpOnACLoadLine (v - step, status);
            return v - step;
        }
        previousVp = status.vp;
        lastTried = v;
        lastSolved = ok;
        v = v + step;
    }
    if (lastSolved)
        return v;
    // Reached only when the first solve failed and the next input is out of range; a later failure
    // repeats the plate voltage and returns inside the loop.
    calculateVpOnACLoadLine (lastTried - step, status);
    return lastTried - step;
}

void BaseBypassedCathodeTriodeStage::initialize()
{
    workingStatus[0] = workingStatus[1] = idleStatus;
    const double start = std::nearbyint (idleStatus.vg - idleStatus.vk);
    const double vMin = sweep (start, -sweepStep, workingStatus[0]);
    const double vMax = sweep (start, sweepStep, workingStatus[1]);

    // n = N + 1 samples; a range that is not a number (an idle point that is not) gives empty tables.
    const double steps = std::nearbyint (std::abs (vMax - vMin) / sweepStep);
    // With a sweepStep of 0.5, a range of -4 to 1 gives 10 steps and 11 samples. The upper bound
    // keeps the cast within int32.
    const std::int32_t n = steps >= 0.0 && steps < 2.0e9 ? static_cast<std::int32_t> (steps) + 1 : 0;

    auto samples = [n]
    {
        return SplineTable::Samples (n > 0 ? static_cast<double*> (StandardAllocator::allocateZeroed (
                                                 static_cast<std::size_t> (n), sizeof (double)))
                                           : nullptr);
    };
    SplineTable::Samples voltageX = samples(), currentX = samples(), plateVoltage = samples(), plateCurrent = samples();

    // The downward sweep left this status at the low end, a close first guess for vMin.
    TriodeStageStatus status = workingStatus[0];
    double x = vMin;
    for (std::int32_t i = 0; i < n; ++i)
    {
        // The result is ignored: a failed point keeps the previous status, so its entries repeat
        // the last plate voltage.
        calculateVpOnACLoadLine (x, status);
        voltageX.get()[i] = currentX.get()[i] = x;
        plateVoltage.get()[i] = status.vp;
        // The plate balance solved for plate current, without evaluating the tube again: 300 V
        // supply, 200 V plate, 180 V idle, conductances 1e-5 and 1e-6 give 1 mA - 0.02 mA = 0.98
        // mA.
        plateCurrent.get()[i] =
            (supplyVoltage - status.vp) * plateConductance - (status.vp - idleStatus.vp) * plateLoadConductance;
        x = x + sweepStep;
    }

    plateVoltageTable = new SplineTable (voltageX, plateVoltage, n);
    plateCurrentTable = new SplineTable (currentX, plateCurrent, n);
}

} // namespace VantorLib
