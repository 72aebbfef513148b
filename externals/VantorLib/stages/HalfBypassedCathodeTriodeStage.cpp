/*
 * Derives the gain, input capacitance and output impedance of a triode stage from the part of the
 * cathode resistor that its capacitor leaves unbypassed. Construction runs the three calculations
 * in that order, after the base class is built.
 */
#include "VantorLib/stages/HalfBypassedCathodeTriodeStage.h"

namespace VantorLib
{

HalfBypassedCathodeTriodeStage::HalfBypassedCathodeTriodeStage (const TriodeModel& triode,
                                                                const TriodeStageComponents& components, double rate,
                                                                double ck, double rkb, double rku)
    : BaseBypassedCathodeTriodeStage (triode, components, rate, ck), bypassedResistance (rkb),
      bypassedConductance (1.0 / rkb), unbypassedResistance (rku), unbypassedConductance (1.0 / rku)
{
    HalfBypassedCathodeTriodeStage::calculateGain();
    HalfBypassedCathodeTriodeStage::calculateInputCapacitance();
    HalfBypassedCathodeTriodeStage::calculateOutputImpedance();
}

void HalfBypassedCathodeTriodeStage::calculateGain() noexcept
{
    const double mu = getMu();
    const double rp = model.plateResistance;
    // The result is a positive magnitude. With mu 100, rp 60k, Rp 100k and Rku 1k it is 1e7 /
    // 261k, about 38; with Rku 0 it would be 62.5.
    gain = mu * plateResistance / (rp + plateResistance + (mu + 1.0) * unbypassedResistance);
}

void HalfBypassedCathodeTriodeStage::calculateInputCapacitance() noexcept
{
    setInputCapacitanceFromGain();
}

void HalfBypassedCathodeTriodeStage::calculateOutputImpedance() noexcept
{
    // Seen from the plate, Rku counts mu + 1 times: with the same values z is 161k, and in
    // parallel with Rp about 61.7k.
    const double z = model.plateResistance + (getMu() + 1.0) * unbypassedResistance;
    setOutputImpedance (plateResistance * z / (z + plateResistance), plateLoadResistance);
}

} // namespace VantorLib
