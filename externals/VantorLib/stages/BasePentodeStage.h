#pragma once

#include "VantorLib/devices/PentodeModel.h"
#include "VantorLib/stages/DCBlocker.h"
#include "VantorLib/stages/NewtonSolver.h"
#include "VantorLib/stages/PentodeStageComponents.h"
#include "VantorLib/stages/PentodeStageStatus.h"

namespace VantorLib
{

/** The common part of the pentode stages: the component values with their reciprocals, the DC operating point at
    -45 V input (solved by the constructor), the small-signal values a derived stage computes, and a DC blocker
    (10 Hz once the operating point is solved) with the output scale.

    Construction allocates nothing. No operation of the base runs per sample. */
class BasePentodeStage
{
public:
    /** The input at which the constructor solves the idle point, volts, whatever bias the owner uses. */
    static constexpr double idleInput = -45.0;

    BasePentodeStage (const PentodeModel& model, PentodeStageComponents components, double sampleRate) noexcept;
    virtual ~BasePentodeStage() = default;

    BasePentodeStage (const BasePentodeStage&) = delete;
    BasePentodeStage& operator= (const BasePentodeStage&) = delete;

    /** Stores the rate and its reciprocal and recomputes the DC blocker's coefficient. A rate that is not finite
        and positive is ignored. */
    virtual void setSampleRate (double sampleRate) noexcept;
    /** DC blocker state <- its reset state, then onMemoryReset(). */
    virtual void resetMemory() noexcept;
    virtual double getOutputImpedance() const noexcept { return outputImpedance; }
    virtual double getInputCapacitance() const noexcept { return inputCapacitance; }

    /** Newton solve of the DC operating point for the input voltage, from and into the status (Vg, Vk, Vs, Vp):
        grid (Vin - Vg)/Rg - Ig, cathode Vk/Rk - Ip - Ig - Is, screen (Vss - Vs)/Rs - Is, plate (B+ - Vp)/Rp - Ip.
        At most 100 iterations, stop when every update is within 1e-6 V; the last iterate is kept. Afterwards the
        status holds the input, Is = (Vss - Vs)/Rs, Ip = (B+ - Vp)/Rp and Ig = (Vin - Vg)/Rg. */
    NewtonOutcome polarizeDC (double input, PentodeStageStatus& status) const noexcept;

    const PentodeModel& getModel() const noexcept { return model; }
    /** The amplification factor: the plate law's first parameter. */
    double getMu() const noexcept { return model.plateCurrentModel->getParameters()[0]; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    double getPlateSupplyVoltage() const noexcept { return plateSupplyVoltage; }
    double getScreenSupplyVoltage() const noexcept { return screenSupplyVoltage; }
    double getGridResistance() const noexcept { return gridResistance; }
    double getScreenResistance() const noexcept { return screenResistance; }
    double getPlateResistance() const noexcept { return plateResistance; }
    double getCathodeResistance() const noexcept { return cathodeResistance; }
    double getPlateLoadResistance() const noexcept { return plateLoadResistance; }
    double getCathodeLoadResistance() const noexcept { return cathodeLoadResistance; }
    double getGain() const noexcept { return gain; }
    double getOutputScale() const noexcept { return outputScale; }
    const PentodeStageStatus& getIdleStatus() const noexcept { return idleStatus; }
    const DCBlocker& getDCBlocker() const noexcept { return dcBlocker; }

protected:
    virtual void onMemoryReset() noexcept {}

    double sampleRate;
    double samplePeriod;

    double plateSupplyVoltage;
    double screenSupplyVoltage;
    double gridResistance, gridConductance;
    double screenResistance, screenConductance;
    double plateResistance, plateConductance;
    double cathodeResistance, cathodeConductance;
    double plateLoadResistance, plateLoadConductance;
    double cathodeLoadResistance, cathodeLoadConductance;
    double extraGridPlateCapacitance, inverseExtraGridPlateCapacitance;
    double spare, inverseSpare;
    double spare2, inverseSpare2;

    double inputCapacitance = 0.0, inverseInputCapacitance = 0.0;
    double gain = 0.0;
    double outputImpedance = 0.0;
    double outputScale = 0.0;

    const PentodeModel& model;

    PentodeStageStatus idleStatus;

    DCBlocker dcBlocker;
};

} // namespace VantorLib
