#pragma once

#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/stages/DCBlocker.h"
#include "VantorLib/stages/TriodeNodeEquations.h"
#include "VantorLib/stages/TriodeStageStatus.h"
#include "VantorLib/stages/UnbypassedCathodeWithLoadToGridFeedbackTriodeStageComponents.h"

namespace VantorLib
{

/** The common part of the unbypassed-cathode stage whose plate load feeds back to the grid through Rfb. It keeps the
    design of BaseTriodeStage (component values with their reciprocals, idle and cut-off operating points, the
    straight load lines through them, the small-signal values, the output DC blocker at 10 Hz and the output scale)
    over its own record and its own node equations, in which the grid also sees the feedback resistor:

        DC  grid (Vin - Vg)/Rg - Ig - Vg/(Rfb + RLp)          (the coupling capacitor open: Rfb and RLp in series)
        AC  grid (Vin - Vg)/Rg - Ig + ((Vp - Vp_idle) - Vg)/Rfb, plate also - (Vp - Vp_idle)/RLp

    The DC cut-off solve starts from {Vg 0, Vk 0, Vp B+}, the AC one from the DC cut-off's grid voltage with Vk 0 and
    Vp B+. Gain mu Rp / (rp + Rp + (mu + 1) Rk) and input capacitance Cgk + (1 + gain)(Cgp + Cx); the derived stage
    gives the output impedance. The constructor allocates nothing. */
class BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage
{
public:
    using Components = UnbypassedCathodeWithLoadToGridFeedbackTriodeStageComponents;

    /** The iteration limit of the AC solve (the DC solve takes newtonIterationLimit). */
    static constexpr int acIterationLimit = 1000;

    BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage (const TriodeModel& model, const Components& components,
                                                            double sampleRate) noexcept;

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
    virtual ~BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage() = default;

    BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage (
        const BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage&) = delete;
    BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage&
    operator= (const BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage&) = delete;

    /** Newton solve with the coupling capacitor open, from and into the status: at most 100 iterations, 1e-6 V, the
        last iterate kept. Afterwards Ip = (B+ - Vp)/Rp, Ig = (Vin - Vg)/Rg. */
    NewtonOutcome polarizeDC (double input, TriodeStageStatus& status) const noexcept;
    /** Newton solve with the load's swing Vp - Vp_idle fed to the grid through Rfb: at most 1000 iterations, 1e-6 V.
        Afterwards Ip = (B+ - Vp)/Rp - (Vp - Vp_idle)/RLp, Ig = (Vin - Vg)/Rg. */
    NewtonOutcome polarizeAC (double input, TriodeStageStatus& status) const noexcept;

    const TriodeModel& getModel() const noexcept { return model; }
    const Components& getComponents() const noexcept { return components; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    double getGain() const noexcept { return gain; }
    double getOutputScale() const noexcept { return outputScale; }
    const TriodeStageStatus& getDCCutOffStatus() const noexcept { return dcCutOffStatus; }
    const TriodeStageStatus& getACCutOffStatus() const noexcept { return acCutOffStatus; }
    /** The slopes dIp/dVpk of the DC and AC load lines and the plate-cathode voltages at cut-off. */
    double getDCLoadLineSlope() const noexcept { return dcSlope; }
    double getACLoadLineSlope() const noexcept { return acSlope; }
    double getDCCutOffPlateCathodeVoltage() const noexcept { return dcCutOffVpk; }
    double getACCutOffPlateCathodeVoltage() const noexcept { return acCutOffVpk; }
    const DCBlocker& getDCBlocker() const noexcept { return dcBlocker; }

    /** The amplification factor: the plate law's first parameter. */
    double getMu() const noexcept { return model.plateCurrentModel->getParameters()[0]; }

protected:
    virtual void calculateGain() noexcept;
    virtual void calculateInputCapacitance() noexcept;
    virtual void calculateOutputImpedance() noexcept = 0;
    virtual void onMemoryReset() noexcept {}

    /** Zout and the output scale (Zout + R)/R for the load R that the output node drives. */
    void setOutputImpedance (double zout, double load) noexcept;

    /** The node equations with the given loads and grid terms, around the idle voltages. */
    TriodeNodeEquations equations (double plateLoad, double gridLeak, double gridFeedback) const noexcept;

    double sampleRate;
    double samplePeriod;

    Components components;
    double gridConductance, plateConductance, cathodeConductance, feedbackConductance;
    double plateLoadConductance, cathodeLoadConductance;
    double inverseExtraGridPlateCapacitance, inverseOutputCouplingCapacitance, inverseSpare;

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
