#pragma once

#include "VantorLib/stages/BaseBypassedCathodeTriodeStage.h"

namespace VantorLib
{

/** A common-cathode triode stage whose cathode resistor is split into an unbypassed part Rku (next to the cathode)
    and a part Rkb bridged by Ck. The load-line sweep uses the whole Rk of the components; the gain
    mu Rp/(rp + Rp + (mu + 1) Rku) and the output impedance Rp (rp + (mu + 1) Rku)/(rp + (mu + 1) Rku + Rp) use Rku. */
class HalfBypassedCathodeTriodeStage : public BaseBypassedCathodeTriodeStage
{
public:
    /** Builds the stage as its owner would: operating points, Ck, the load-line tables, Rkb and Rku, then gain,
        input capacitance and output impedance. Allocates: build it off the audio thread. */
    HalfBypassedCathodeTriodeStage (const TriodeModel& model, const TriodeStageComponents& components,
                                    double sampleRate, double cathodeCapacitance, double bypassedResistance,
                                    double unbypassedResistance);

    /** One input sample to one output sample, as the fully bypassed stage but with the cathode update
        Vk <- Vk + T ((1 + Rku/Rkb)(Ig + Ip) - Vk/Rkb) / Ck. No allocation. */
    double process (double input) noexcept
    {
        return processSample (input,
                              [this] (double vk, double ig, double ip)
                              {
                                  return vk + samplePeriod * inverseCathodeCapacitance *
                                                  ((ig + ip) * (1.0 + unbypassedResistance * bypassedConductance) -
                                                   vk * bypassedConductance);
                              });
    }

    double getBypassedResistance() const noexcept { return bypassedResistance; }
    double getUnbypassedResistance() const noexcept { return unbypassedResistance; }

protected:
    void calculateGain() noexcept override;
    void calculateInputCapacitance() noexcept override;
    void calculateOutputImpedance() noexcept override;

    double bypassedResistance, bypassedConductance;
    double unbypassedResistance, unbypassedConductance;
};

} // namespace VantorLib
