#pragma once

#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/stages/NewtonSolver.h"

namespace VantorLib
{

/** A common-cathode triode stage with a bypassed cathode, solved in full every sample: the grid, plate, cathode and
    output nodes (behind the coupling capacitor Cc, loaded by RL) with the grid-plate capacitance of the triode
    record, Ck and Cc as trapezoidal companions (G = 2 fs C with a history current each). Newton on
    (Vg, Vp, Vk, Vo) from the linear extrapolation of the last two samples, at most 100 iterations, 1e-6 V.

    A plain class without virtual operations; construction allocates nothing, nor does any other operation. */
class HDFullyBypassedCathodeTriodeStage
{
public:
    struct NodeVoltages
    {
        double vg = 0.0; // grid, volts
        double vp = 0.0; // plate, volts
        double vk = 0.0; // cathode, volts
        double vo = 0.0; // output node behind the coupling capacitor, volts
    };

    /** The capacitor currents of the last sample, the trapezoidal companions' histories (amperes). */
    struct CapacitorHistories
    {
        double gridPlate = 0.0;
        double cathode = 0.0;
        double coupling = 0.0;
    };

    /** Stores the values with their reciprocals, Cgp from the triode record, the output impedance rp Rp/(rp + Rp)
        and the output scale (Zout + RL)/RL, and starts from the initial node voltages (resetMemory). */
    HDFullyBypassedCathodeTriodeStage (const TriodeModel& model, double sampleRate, double supplyVoltage,
                                       double gridResistance, double plateResistance, double cathodeResistance,
                                       double loadResistance, double cathodeCapacitance, double couplingCapacitance,
                                       const NodeVoltages& initialNodeVoltages) noexcept;

    /** One input sample (volts at the far end of Rg) to outputScale * Vo. An input or a state that is not finite
        is passed through without iterating: the output is NaN and the state stays NaN until resetMemory. */
    double process (double input) noexcept;

    /** Both node vectors <- the initial node voltages, the histories 0. */
    void resetMemory() noexcept;

    /** Stores the rate and its reciprocal (the companions follow from the next sample on); the state is kept. A
        rate that is not finite and positive is ignored. */
    void setSampleRate (double sampleRate) noexcept;

    /** The node voltages a reset returns to (a model's published idle state, say); takes effect at resetMemory. */
    void setInitialNodeVoltages (const NodeVoltages& voltages) noexcept { initialNodeVoltages = voltages; }

    /** Replaces the output scale (a model whose next stage takes the unscaled output node sets 1). */
    void setOutputScale (double scale) noexcept { outputScale = scale; }

    const TriodeModel& getModel() const noexcept { return model; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getOutputImpedance() const noexcept { return outputImpedance; }
    double getOutputScale() const noexcept { return outputScale; }
    const NodeVoltages& getNodeVoltages() const noexcept { return nodeVoltages; }
    const NodeVoltages& getPreviousNodeVoltages() const noexcept { return previousNodeVoltages; }
    const NodeVoltages& getInitialNodeVoltages() const noexcept { return initialNodeVoltages; }
    const CapacitorHistories& getHistories() const noexcept { return histories; }

    /** Newton iterations since the last call: solves, iterations in all and the worst single solve (a sample
        passed through as NaN counts as a solve of 0 iterations). The count starts again from zero. */
    NewtonIterationCounter takeIterationCount() noexcept { return iterationCount.take(); }

private:
    /** process with the two laws as the given types: the concrete laws (their calls inline) or the interfaces. */
    template <typename PlateLaw, typename GridLaw>
    double processWith (const PlateLaw& plateLaw, const GridLaw& gridLaw, double input) noexcept;

    const TriodeModel& model;
    double sampleRate, samplePeriod;
    double supplyVoltage;
    double gridResistance, gridConductance;
    double plateResistance, plateConductance;
    double cathodeResistance, cathodeConductance;
    double loadResistance, loadConductance;
    double cathodeCapacitance, couplingCapacitance, gridPlateCapacitance;
    double outputImpedance, outputScale;
    NodeVoltages nodeVoltages, previousNodeVoltages;
    CapacitorHistories histories;
    NodeVoltages initialNodeVoltages;
    NewtonIterationCounter iterationCount;
};

} // namespace VantorLib
