/*
 * Supplies the small-signal figures of a triode stage whose cathode is held at AC ground by its
 * bypass capacitor, so the cathode resistor appears in none of the formulas here. Gain is computed
 * first because the input capacitance is derived from it.
 */
#include "VantorLib/stages/FullyBypassedCathodeTriodeStage.h"

namespace VantorLib
{

FullyBypassedCathodeTriodeStage::FullyBypassedCathodeTriodeStage (const TriodeModel& triode,
                                                                  const TriodeStageComponents& components, double rate,
                                                                  double ck)
    : BaseBypassedCathodeTriodeStage (triode, components, rate, ck)
{
    FullyBypassedCathodeTriodeStage::calculateGain();
    FullyBypassedCathodeTriodeStage::calculateInputCapacitance();
    FullyBypassedCathodeTriodeStage::calculateOutputImpedance();
}

void FullyBypassedCathodeTriodeStage::calculateGain() noexcept
{
    const double rp = model.plateResistance;
    // With mu = 100, rp = 60k and Rp = 100k this gives 62.5.
    gain = getMu() * plateResistance / (rp + plateResistance);
}

void FullyBypassedCathodeTriodeStage::calculateInputCapacitance() noexcept
{
    setInputCapacitanceFromGain();
}

void FullyBypassedCathodeTriodeStage::calculateOutputImpedance() noexcept
{
    const double rp = model.plateResistance;
    setOutputImpedance (rp * plateResistance / (rp + plateResistance), plateLoadResistance);
}

} // namespace VantorLib
