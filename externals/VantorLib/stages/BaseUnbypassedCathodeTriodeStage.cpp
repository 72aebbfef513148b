/*
 * Solves the stage once over a range of inputs so that processing can read the output node's
 * voltage from a table. The constructor first fills in gain, input capacitance and output
 * impedance, then initialize() sweeps down and up from the idle point to find the input limits and
 * samples the node between them. The chosen output node decides which voltage is swept, which
 * impedance sets the output scale and where the DC blocker starts.
 */
#include "VantorLib/stages/BaseUnbypassedCathodeTriodeStage.h"

namespace VantorLib
{

namespace LoadLine = UnbypassedCathodeLoadLine;

BaseUnbypassedCathodeTriodeStage::BaseUnbypassedCathodeTriodeStage (const TriodeModel& triode,
                                                                    const TriodeStageComponents& components,
                                                                    OutputNode node, double rate)
    : BaseTriodeStage (triode, components, rate), outputNode (node)
{
    BaseUnbypassedCathodeTriodeStage::calculateGain();
    BaseUnbypassedCathodeTriodeStage::calculateInputCapacitance();
    BaseUnbypassedCathodeTriodeStage::calculateOutputImpedance();
    initialize();
}

void BaseUnbypassedCathodeTriodeStage::calculateGain() noexcept
{
    gain = LoadLine::gain (getMu(), model.plateResistance, plateResistance, cathodeResistance);
}

void BaseUnbypassedCathodeTriodeStage::calculateInputCapacitance() noexcept
{
    setInputCapacitanceFromGain();
}

void BaseUnbypassedCathodeTriodeStage::calculateOutputImpedance() noexcept
{
    const double mu = getMu();
    const double rp = model.plateResistance;
    // With mu 100, rp 62.5k, Rp 100k and Rk 1.5k the plate sees 62.5k + 151.5k = 214k, so its
    // impedance is 100k || 214k = 68.2k; the cathode gets 1.5k || 1.61k = 776 ohms.
    plateOutputImpedance = LoadLine::parallel (plateResistance, rp + (mu + 1.0) * cathodeResistance);
    cathodeOutputImpedance = LoadLine::parallel (cathodeResistance, (rp + plateResistance) / (mu + 1.0));
    if (LoadLine::isPlate (outputNode))
        setOutputImpedance (plateOutputImpedance, plateLoadResistance);
    else
        setOutputImpedance (cathodeOutputImpedance, cathodeLoadResistance);
}

void BaseUnbypassedCathodeTriodeStage::initialize()
{
    // Separate copies of the idle status let the upward sweep start from idle and not from where
    // the downward one ended.
    workingStatus[0] = workingStatus[1] = idleStatus;
    auto polarize = [this] (double input, TriodeStageStatus& status) { polarizeAC (input, status); };

    // The sweeps run only while the supply is not negative and the idle plate sits at or below it.
    double vMin = 0.0, vMax = 0.0;
    // A NaN supply or plate voltage fails this test too; vMin and vMax then both stay 0 for the
    // tabulation.
    if (supplyVoltage >= 0.0 && workingStatus[0].vp <= supplyVoltage)
    {
        const LoadLine::SweepRules rules{ true, true };
        vMin = LoadLine::sweep (polarize, workingStatus[0], outputNode, supplyVoltage, -LoadLine::sweepStep, rules);
        vMax = LoadLine::sweep (polarize, workingStatus[1], outputNode, supplyVoltage, LoadLine::sweepStep, rules);
    }

    LoadLine::Samples s = LoadLine::tabulate (polarize, workingStatus[0], outputNode, vMin, vMax, false);
    outputTable = s.output.build();
    hasGridCurrent = s.gridCurrent.size() > 0;
    if (hasGridCurrent)
        gridCurrentTable = s.gridCurrent.build();

    // The blocker starts at the output node's idle voltage, which the table passes through at 0 V.
    dcBlocker.setState (LoadLine::nodeVoltage (idleStatus, outputNode), 0.0);
}

} // namespace VantorLib
