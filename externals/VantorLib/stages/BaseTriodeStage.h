#pragma once

#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/stages/DCBlocker.h"
#include "VantorLib/stages/NewtonSolver.h"
#include "VantorLib/stages/TriodeStageComponents.h"
#include "VantorLib/stages/TriodeStageStatus.h"

namespace VantorLib
{

/** The common part of the common-cathode triode stages: the component values with their reciprocals, the operating
    points (idle at 0 V input, and cut-off at -1e6 V input with the coupling capacitors open (DC) and shorted to
    their idle voltages (AC)), the straight DC and AC load lines through the idle and cut-off points, the small-signal
    values the derived stage computes, and the output DC blocker (10 Hz) with the output scale (Zout + RLp) / RLp.

    The constructor solves the three operating points; it allocates nothing, but the derived stages build tables
    and must be made off the audio thread. Per sample only the derived stage's process runs. */
class BaseTriodeStage
{
public:
    BaseTriodeStage (const TriodeModel& model, const TriodeStageComponents& components, double sampleRate) noexcept;

    /** Stores the rate and its reciprocal and recomputes the DC blocker's coefficient. A rate that is not finite
        and positive is ignored. */
    virtual void setSampleRate (double sampleRate) noexcept;
    virtual double getOutputImpedance() const noexcept { return outputImpedance; }
    virtual double getInputCapacitance() const noexcept { return inputCapacitance; }
    virtual TriodeStageStatus& getStatus() noexcept { return currentStatus; }
    virtual const TriodeStageStatus& getStatus() const noexcept { return currentStatus; }
    virtual const TriodeStageStatus& getIdleStatus() const noexcept { return idleStatus; }
    /** DC blocker state <- its reset state, current status <- idle status, then onMemoryReset(). */
    virtual void resetMemory() noexcept;
    virtual ~BaseTriodeStage() = default;

    BaseTriodeStage (const BaseTriodeStage&) = delete;
    BaseTriodeStage& operator= (const BaseTriodeStage&) = delete;

    /** Newton solve of the stage with its coupling capacitors open, from and into the given status (Vg, Vk, Vp):
        grid (Vin - Vg)/Rg - Ig, plate (B+ - Vp)/Rp - Ip, cathode Vk/Rk - Ip - Ig. At most 100 iterations, stop when
        every update is within 1e-6 V; the last iterate is kept. Afterwards Ip = (B+ - Vp)/Rp, Ig = (Vin - Vg)/Rg. */
    NewtonOutcome polarizeDC (double input, TriodeStageStatus& status) const noexcept;

    /** The same with the coupling capacitors shorted at their idle voltages: the plate also drives
        (Vp - Vp_idle)/RLp, the cathode (Vk - Vk_idle)/RLk. Afterwards Ip = (B+ - Vp)/Rp - (Vp - Vp_idle)/RLp and
        Ig = (Vin - Vg)/Rg. */
    NewtonOutcome polarizeAC (double input, TriodeStageStatus& status) const noexcept;

    const TriodeModel& getModel() const noexcept { return model; }
    double getSupplyVoltage() const noexcept { return supplyVoltage; }
    double getGridResistance() const noexcept { return gridResistance; }
    double getPlateResistance() const noexcept { return plateResistance; }
    double getCathodeResistance() const noexcept { return cathodeResistance; }
    double getPlateLoadResistance() const noexcept { return plateLoadResistance; }
    double getCathodeLoadResistance() const noexcept { return cathodeLoadResistance; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    double getGain() const noexcept { return gain; }
    double getOutputScale() const noexcept { return outputScale; }
    const TriodeStageStatus& getDCCutOffStatus() const noexcept { return dcCutOffStatus; }
    const TriodeStageStatus& getACCutOffStatus() const noexcept { return acCutOffStatus; }
    /** The slopes dIp/dVpk of the DC and AC load lines (B and A) and the plate-cathode voltages at cut-off. */
    double getDCLoadLineSlope() const noexcept { return dcSlope; }
    double getACLoadLineSlope() const noexcept { return acSlope; }
    double getDCCutOffPlateCathodeVoltage() const noexcept { return dcCutOffVpk; }
    double getACCutOffPlateCathodeVoltage() const noexcept { return acCutOffVpk; }
    const DCBlocker& getDCBlocker() const noexcept { return dcBlocker; }

    /** The amplification factor: the plate law's first parameter. */
    double getMu() const noexcept { return model.plateCurrentModel->getParameters()[0]; }

protected:
    virtual void calculateGain() noexcept = 0;
    virtual void calculateInputCapacitance() noexcept = 0;
    virtual void calculateOutputImpedance() noexcept = 0;
    virtual void onMemoryReset() noexcept {}

    /** The input capacitance Cgk + (1 + gain)(Cgp + Cx) with its reciprocal. */
    void setInputCapacitanceFromGain() noexcept;
    /** Zout and the output scale (Zout + R)/R for the load R that the output node drives. */
    void setOutputImpedance (double zout, double load) noexcept;

    /** The tube's plate and grid currents at (Vg, Vk, Vp) with their derivatives by each node voltage. */
    struct TubeTerms
    {
        double ip, ipByVg, ipByVk, ipByVp;
        double ig, igByVg, igByVk, igByVp;
    };
    TubeTerms evaluateTube (double vg, double vk, double vp) const noexcept;

    /** The operating-point solve with the plate and cathode loads given as conductances (0 for DC). */
    NewtonOutcome polarize (double input, TriodeStageStatus& status, double plateLoad,
                            double cathodeLoad) const noexcept;

    double sampleRate;
    double samplePeriod;

    double supplyVoltage;
    double gridResistance, gridConductance;
    double plateResistance, plateConductance;
    double cathodeResistance, cathodeConductance;
    double plateLoadResistance, plateLoadConductance;
    double cathodeLoadResistance, cathodeLoadConductance;
    double extraGridPlateCapacitance, inverseExtraGridPlateCapacitance;
    double outputCouplingCapacitance, inverseOutputCouplingCapacitance;
    double spare, inverseSpare;

    double inputCapacitance = 0.0, inverseInputCapacitance = 0.0;
    double gain = 0.0;
    double outputImpedance = 0.0;
    double outputScale = 0.0;

    const TriodeModel& model;

    TriodeStageStatus idleStatus;
    TriodeStageStatus dcCutOffStatus;
    TriodeStageStatus acCutOffStatus;
    TriodeStageStatus workingStatus[2];
    TriodeStageStatus currentStatus;

    double dcSlope = 0.0, inverseDCSlope = 0.0, dcCutOffVpk = 0.0;
    double acSlope = 0.0, inverseACSlope = 0.0, acCutOffVpk = 0.0;

    DCBlocker dcBlocker;
};

} // namespace VantorLib
