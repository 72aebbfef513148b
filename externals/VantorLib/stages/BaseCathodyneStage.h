#pragma once

#include "VantorLib/stages/BaseTableStage.h"
#include "VantorLib/stages/CathodyneStageComponents.h"
#include "VantorLib/stages/CathodyneStageStatus.h"
#include "VantorLib/stages/NewtonSolver.h"

#include <cstdint>

namespace VantorLib
{

/** The common part of the cathodyne (split-load) stages: one triode with its plate resistor to the supply, its
    cathode resistor Rk to a junction, a resistor RL from the junction to ground and the grid leak returned to the
    junction. It keeps the component values with their reciprocals, solves the idle operating point (input 0 V),
    offers the DC and AC operating-point solves and holds the small-signal values the derived stage computes and
    the output DC blocker (10 Hz once the idle point is solved).

    The constructor solves the idle point and allocates nothing; the derived stage builds tables and must be made
    off the audio thread. */
class BaseCathodyneStage : public BaseTableStage
{
public:
    /** The node whose voltage is the stage's output. */
    struct OutputNode
    {
        enum Value : std::int32_t
        {
            Plate = 0,
            Cathode = 1,
            Junction = 2
        };
    };

    BaseCathodyneStage (const TriodeModel& model, const CathodyneStageComponents& components,
                        double sampleRate) noexcept;

    virtual const CathodyneStageStatus& getIdleStatus() const noexcept { return idleStatus; }
    /** DC blocker state <- its reset state, then onMemoryReset(). */
    virtual void resetMemory() noexcept;
    virtual ~BaseCathodyneStage() = default;

    /** Newton solve of the stage with its coupling capacitors open, from and into the given status, on
        (Vg, Vk, Vb, Vp): grid (Vin - Vg)/Rin - Ig - (Vg - Vb)/Rleak, junction (Vg - Vb)/Rleak + (Vk - Vb)/Rk - Vb/RL,
        cathode (Vk - Vb)/Rk - Ip - Ig, plate (B+ - Vp)/Rp - Ip. At most 100 iterations, stop when every update is
        within 1e-6 V; the last iterate is kept. Afterwards Ip = (B+ - Vp)/Rp and Ig = (Vk - Vb)/Rk - Ip. */
    NewtonOutcome polarizeDC (double input, CathodyneStageStatus& status) const noexcept;

    /** The same with the coupling capacitors holding the idle voltages, so that the loads carry the swing: the
        junction also drives (Vb - Vb_idle)/RLb, the cathode (Vk - Vk_idle)/RLk and the plate (Vp - Vp_idle)/RLp.
        Afterwards Ip = (B+ - Vp)/Rp - (Vp - Vp_idle)/RLp and Ig = (Vk - Vk_idle)/RLk + (Vk - Vb)/Rk - Ip. */
    NewtonOutcome polarizeAC (double input, CathodyneStageStatus& status) const noexcept;

    double getSupplyVoltage() const noexcept { return supplyVoltage; }
    double getGain() const noexcept { return gain; }
    double getInputCapacitance() const noexcept { return inputCapacitance; }
    double getPlateOutputImpedance() const noexcept { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const noexcept { return cathodeOutputImpedance; }
    double getJunctionOutputImpedance() const noexcept { return junctionOutputImpedance; }

protected:
    virtual void calculateGain() noexcept = 0;
    virtual void calculateInputCapacitance() noexcept = 0;
    virtual void calculateOutputImpedance() noexcept = 0;
    virtual void onMemoryReset() noexcept {}

    /** The operating-point solve with the junction, cathode and plate loads given as conductances (0 for DC). */
    NewtonOutcome polarize (double input, CathodyneStageStatus& status, double junctionLoad, double cathodeLoad,
                            double plateLoad) const noexcept;

    double supplyVoltage;
    double inputResistance, inputConductance;
    double leakResistance, leakConductance;
    double plateResistance, plateConductance;
    double cathodeResistance, cathodeConductance;
    double junctionResistance, junctionConductance;
    double cathodeLoadResistance, cathodeLoadConductance;
    double junctionLoadResistance, junctionLoadConductance;
    double plateLoadResistance, plateLoadConductance;
    double extraGridPlateCapacitance, inverseExtraGridPlateCapacitance;

    double inputCapacitance = 0.0, inverseInputCapacitance = 0.0;
    double gain = 0.0;
    double plateOutputImpedance = 0.0;
    double cathodeOutputImpedance = 0.0, junctionOutputImpedance = 0.0;

    CathodyneStageStatus idleStatus;
    CathodyneStageStatus workingStatus[2];
};

} // namespace VantorLib
