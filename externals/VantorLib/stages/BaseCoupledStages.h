#pragma once

#include "VantorLib/stages/BaseTableStage.h"
#include "VantorLib/stages/CoupledStagesComponents.h"
#include "VantorLib/stages/CoupledStagesStatus.h"

namespace VantorLib
{

/** The common part of two DC-coupled triode stages on one device set: the component values with their
    reciprocals, the small-signal values of both stages (the derived stage computes them), the operating points
    (idle, two working statuses for the construction sweeps, and the current one) and the output DC blocker,
    which runs at 10 Hz from the start, with the output scale.

    Allocates nothing; the derived stages build tables and must be made off the audio thread. */
class BaseCoupledStages : public BaseTableStage
{
public:
    BaseCoupledStages (const TriodeModel& model, const CoupledStagesComponents& components, double sampleRate) noexcept;
    virtual ~BaseCoupledStages() = default;

    virtual CoupledStagesStatus& getStatus() noexcept { return currentStatus; }
    virtual const CoupledStagesStatus& getStatus() const noexcept { return currentStatus; }
    virtual const CoupledStagesStatus& getIdleStatus() const noexcept { return idleStatus; }
    /** DC blocker state <- its reset state, current status <- idle status, then onMemoryReset(). */
    virtual void resetMemory() noexcept;
    /** The DC blocker's present state becomes the state resetMemory restores. */
    virtual void setCurrentStateAsDefault() noexcept;

    /** Gain, input capacitance and output impedance of the gain triode (1) and of the follower (2). */
    double getGain1() const noexcept { return gain1; }
    double getGain2() const noexcept { return gain2; }
    double getInputCapacitance1() const noexcept { return inputCapacitance1; }
    double getInputCapacitance2() const noexcept { return inputCapacitance2; }
    double getOutputImpedance1() const noexcept { return outputImpedance1; }
    double getOutputImpedance2() const noexcept { return outputImpedance2; }
    /** The stage's output impedance: the follower's, Zout2; the models take it as the next network's source. */
    double getOutputImpedance() const noexcept { return outputImpedance2; }
    /** (Zout2 + RLout) / RLout. */
    double getOutputScale() const noexcept { return outputScale; }

protected:
    virtual void calculateGain() noexcept = 0;
    virtual void calculateInputCapacitance() noexcept = 0;
    virtual void calculateOutputImpedance() noexcept = 0;
    virtual void onMemoryReset() noexcept {}

    /** The follower's gain mu Rk2 / (rp + (mu + 1) Rk2) beside the gain triode's given one. */
    void setGains (double gainOfStage1) noexcept;
    /** Cin1 = Cgk + (1 + A1)(Cgp + Cx1) and Cin2 = Cgp + Cx2 + Cgk (1 - A2), with their reciprocals. */
    void setInputCapacitancesFromGains() noexcept;
    /** Zout1 as given; Zout2 = Rk2 || ((rp + Rp1)/(mu + 1)) and the output scale. */
    void setOutputImpedances (double outputImpedanceOfStage1) noexcept;

    double supplyVoltage1, supplyVoltage2;
    double gridResistance1, gridConductance1;
    double plateResistance1, plateConductance1;
    double cathodeResistance1, cathodeConductance1;
    double cathodeResistance2, cathodeConductance2;
    double outputLoadResistance, outputLoadConductance;
    double extraGridPlateCapacitance1, inverseExtraGridPlateCapacitance1;
    double extraGridPlateCapacitance2, inverseExtraGridPlateCapacitance2;

    double inputCapacitance1 = 0.0, inputCapacitance2 = 0.0;
    double inverseInputCapacitance1 = 0.0, inverseInputCapacitance2 = 0.0;
    double gain1 = 0.0, gain2 = 0.0;
    double outputImpedance1 = 0.0, outputImpedance2 = 0.0;
    double outputScale = 0.0;

    CoupledStagesStatus idleStatus;
    CoupledStagesStatus workingStatus[2];
    CoupledStagesStatus currentStatus;
};

} // namespace VantorLib
