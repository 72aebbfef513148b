/*
 * Replaces the stage's AC solve by a table lookup per sample. Construction derives the
 * small-signal values, sweeps the input down and up from 0 V to find the range worth tabulating,
 * then samples the chosen node across it. Each solve starts from the previous solution, so the
 * order of inputs matters.
 */
#include "VantorLib/stages/UnbypassedCathodeWithLoadToGridFeedbackTriodeStage.h"

namespace VantorLib
{

namespace LoadLine = UnbypassedCathodeLoadLine;

UnbypassedCathodeWithLoadToGridFeedbackTriodeStage::UnbypassedCathodeWithLoadToGridFeedbackTriodeStage (
    const TriodeModel& triode, const Components& c, OutputNode node, double rate)
    : BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage (triode, c, rate), outputNode (node)
{
    calculateGain();
    calculateInputCapacitance();
    UnbypassedCathodeWithLoadToGridFeedbackTriodeStage::calculateOutputImpedance();
    initialize();
}

void UnbypassedCathodeWithLoadToGridFeedbackTriodeStage::calculateOutputImpedance() noexcept
{
    const double mu = getMu();
    const double rp = model.plateResistance;
    const double rg = components.gridResistance + components.feedbackResistance;
    // Three branches in parallel; feedback makes Rg + Rfb look mu + 1 times smaller. With mu = 99,
    // rp = 60k, Rp = 100k, Rk = 1k and Rg + Rfb = 1M, 1e-5 + 6.25e-6 + 1e-4 gives about 8.6k ohms.
    plateOutputImpedance = 1.0 / (1.0 / components.plateResistance +
                                  1.0 / (rp + (mu + 1.0) * components.cathodeResistance) + (mu + 1.0) / rg);
    cathodeOutputImpedance = LoadLine::parallel (
        components.cathodeResistance, (rp + LoadLine::parallel (components.plateResistance, rg)) / (mu + 1.0));
    if (LoadLine::isPlate (outputNode))
        setOutputImpedance (plateOutputImpedance, components.plateLoadResistance);
    else
        setOutputImpedance (cathodeOutputImpedance, components.cathodeLoadResistance);
}

void UnbypassedCathodeWithLoadToGridFeedbackTriodeStage::initialize()
{
    // Each sweep gets its own copy of the idle point, so the upward one does not start where the
    // downward one ended.
    workingStatus[0] = workingStatus[1] = idleStatus;
    auto polarize = [this] (double input, TriodeStageStatus& status) { polarizeAC (input, status); };

    // No plate-voltage test here: the sweeps end on a repeated or non-number output, or past the supply.
    double vMin = 0.0, vMax = 0.0;
    const double supply = components.supplyVoltage;
    if (supply >= 0.0)
    {
        const LoadLine::SweepRules rules{ false, false };
        vMin = LoadLine::sweep (polarize, workingStatus[0], outputNode, supply, -LoadLine::sweepStep, rules);
        vMax = LoadLine::sweep (polarize, workingStatus[1], outputNode, supply, LoadLine::sweepStep, rules);
    }

    // The downward sweep left this status solved at vMin or one step above it, a close start for
    // the first sample. With a negative supply both ends are 0 and one input is tabulated.
    LoadLine::Samples s = LoadLine::tabulate (polarize, workingStatus[0], outputNode, vMin, vMax, true);
    outputTable = s.output.build<ClampedSplineTable>();
    hasGridCurrent = s.gridCurrent.size() > 0;
    if (hasGridCurrent)
        gridCurrentTable = s.gridCurrent.build<ClampedSplineTable>();

    // The blocker (re)starts at the output node's idle voltage, which the table passes through at 0 V.
    dcBlocker.setState (LoadLine::nodeVoltage (idleStatus, outputNode), 0.0);
}

} // namespace VantorLib
