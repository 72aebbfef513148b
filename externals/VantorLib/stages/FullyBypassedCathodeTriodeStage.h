#pragma once

#include "VantorLib/stages/BaseBypassedCathodeTriodeStage.h"

namespace VantorLib
{

/** A common-cathode triode stage with its whole cathode resistor bypassed by Ck. Gain mu Rp/(rp + Rp), output
    impedance rp Rp/(rp + Rp). */
class FullyBypassedCathodeTriodeStage : public BaseBypassedCathodeTriodeStage
{
public:
    /** Builds the stage as its owner would: operating points, Ck, the load-line tables, then gain, input capacitance
        and output impedance. Allocates: build it off the audio thread. */
    FullyBypassedCathodeTriodeStage (const TriodeModel& model, const TriodeStageComponents& components,
                                     double sampleRate, double cathodeCapacitance);

    /** One input sample (volts at the far end of Rg) to one output sample; the cathode is integrated with
        Vk <- Vk + T (Ig + Ip - Vk/Rk) / Ck. No allocation; NaN in gives NaN out until resetMemory. */
    double process (double input) noexcept
    {
        return processSample (
            input, [this] (double vk, double ig, double ip)
            { return vk + samplePeriod * inverseCathodeCapacitance * (ig + ip - vk * cathodeConductance); });
    }

protected:
    void calculateGain() noexcept override;
    void calculateInputCapacitance() noexcept override;
    void calculateOutputImpedance() noexcept override;
};

} // namespace VantorLib
