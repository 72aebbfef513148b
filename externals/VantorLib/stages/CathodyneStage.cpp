/*
 * Reduces a split-load triode stage to a lookup table for one chosen node and the small-signal
 * figures that scale its output. The constructor derives gain, then input capacitance, then output
 * impedances, tabulates the node voltage and seeds the DC blocker. Two sweeps outward from 0 V
 * find the table's range, and a third pass upward fills it. Table, blocker and scale follow the
 * same node choice and must stay in step.
 */
#include "VantorLib/stages/CathodyneStage.h"

#include "VantorLib/stages/TableSamples.h"

#include <cmath>

namespace VantorLib
{

CathodyneStage::CathodyneStage (const TriodeModel& triode, const CathodyneStageComponents& components,
                                OutputNode::Value node, double rate)
    : BaseCathodyneStage (triode, components, rate), outputNode (node)
{
    CathodyneStage::calculateGain();
    CathodyneStage::calculateInputCapacitance();
    CathodyneStage::calculateOutputImpedance();
    buildTables();
    // With the idle voltage as previous input and 0 as previous output, a signal resting at idle
    // gives 0 from the first sample.
    dcBlocker.setState (getNodeVoltage (idleStatus), 0.0);
}

double CathodyneStage::getNodeVoltage (const CathodyneStageStatus& status) const noexcept
{
    switch (outputNode)
    {
    case OutputNode::Plate:
        return status.vp;
    case OutputNode::Junction:
        return status.vb;
    case OutputNode::Cathode:
    default:
        return status.vk;
    }
}

double CathodyneStage::getOutputImpedance() const noexcept
{
    switch (outputNode)
    {
    case OutputNode::Plate:
        return plateOutputImpedance;
    case OutputNode::Junction:
        return junctionOutputImpedance;
    case OutputNode::Cathode:
    default:
        return cathodeOutputImpedance;
    }
}

void CathodyneStage::calculateGain() noexcept
{
    const double mu = getMu();
    const double rp = model.plateResistance;
    gain = mu * plateResistance / (rp + plateResistance + (mu + 1.0) * (cathodeResistance + junctionResistance));
}

void CathodyneStage::calculateInputCapacitance() noexcept
{
    // The grid-plate capacitance counts 1 + gain times, so gain must be current: a gain of 0.9
    // multiplies it by 1.9.
    inputCapacitance =
        model.gridCathodeCapacitance + (1.0 + gain) * (model.gridPlateCapacitance + extraGridPlateCapacitance);
    inverseInputCapacitance = 1.0 / inputCapacitance;
}

void CathodyneStage::calculateOutputImpedance() noexcept
{
    const auto parallel = [] (double a, double b) { return a * b / (a + b); };
    const double mu = getMu();
    const double rp = model.plateResistance;
    const double cathodeSide = cathodeResistance + junctionResistance;
    // Looking into the cathode, the plate-side resistance appears divided by mu + 1; from the
    // plate, the cathode side appears multiplied by it.
    const double seenFromCathode = (rp + plateResistance) / (mu + 1.0);
    plateOutputImpedance = parallel (plateResistance, rp + (mu + 1.0) * cathodeSide);
    cathodeOutputImpedance = parallel (cathodeSide, seenFromCathode);
    junctionOutputImpedance = parallel (junctionResistance, cathodeResistance + seenFromCathode);

    const double load = outputNode == OutputNode::Plate      ? plateLoadResistance
                        : outputNode == OutputNode::Junction ? junctionLoadResistance
                                                             : cathodeLoadResistance;
    // Reads the impedances assigned above, so it comes last. Z = 1000 ohms into a 4000 ohm load
    // gives 1.25.
    outputScale = (getOutputImpedance() + load) / load;
}

double CathodyneStage::sweep (double step, CathodyneStageStatus& status) const noexcept
{
    // The sweep stops where the junction voltage repeats exactly (it no longer follows the input), and otherwise
    // ends on the untried next input once the plate rises above the supply, the junction voltage is not a number
    // or the input leaves the supply range.
    double v = 0.0;
    double previousVb = 0.0;
    while (supplyVoltage >= status.vp && !std::isnan (previousVb) && -supplyVoltage <= v && v <= supplyVoltage)
    {
        polarizeAC (v, status);
        // The first pass compares with 0.0, so a junction at exactly 0 V there ends the sweep at
        // once.
        if (status.vb == previousVb)
            return v;
        previousVb = status.vb;
        v = v + step;
    }
    return v;
}

void CathodyneStage::buildTables()
{
    workingStatus[0] = workingStatus[1] = idleStatus;
    const double vMin = sweep (-sweepStep, workingStatus[0]);
    const double vMax = sweep (sweepStep, workingStatus[1]);

    const std::int32_t n = sweepPointCount (vMin, vMax, sweepStep);
    TableSamples output (n);
    // One slot more than the output table, for the zero point placed ahead of the first current
    // above the threshold.
    TableSamples gridCurrent (n + 1);
    // Continues from the downward sweep's last solution, which lies at vMin or one step from it.
    CathodyneStageStatus status = workingStatus[0];
    double x = vMin;
    for (std::int32_t i = 0; i < n; ++i)
    {
        polarizeAC (x, status);
        output.add (x, getNodeVoltage (status));
        gridCurrent.addAboveThreshold (x, status.ig, gridCurrentThreshold, sweepStep);
        x = x + sweepStep;
    }

    outputTable = output.build();
    gridCurrentTablePresent = gridCurrent.size() > 0;
    if (gridCurrentTablePresent)
        gridCurrentTable = gridCurrent.build();
}

} // namespace VantorLib
