#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/devices/TriodeGridCurrentDirect.h"
#include "VantorLib/stages/BaseCathodeFollowerCoupledStage.h"
#include "VantorLib/stages/TriodeModelODESolver.h"
#include "VantorLib/tables/SplineTable.h"

namespace VantorLib
{

/** A gain triode with its cathode resistor bypassed by Ck1, DC-coupled to a cathode follower. At construction it
    sweeps the gain triode's grid-cathode voltage in 0.1 V steps along the AC operating points and tabulates the
    output (the follower's cathode) and the gain triode's plate current; per sample it solves the grid node in
    closed form, looks the plate current up at the grid-cathode voltage, integrates the cathode (explicit Euler),
    looks the output up at the new grid-cathode voltage and removes the idle voltage with the DC blocker.

    Gain triode: gain mu Rp1/(rp + Rp1), output impedance rp || Rp1. Construction allocates the tables (off the
    audio thread); processing allocates nothing. */
class CathodeFollowerBypassedCathodeInputStage : public BaseCathodeFollowerCoupledStage, public TriodeModelODESolver
{
public:
    /** The iteration limit of the load-line solve; it succeeds only within one iteration less. */
    static constexpr int loadLineIterationLimit = 100;
    /** The most 0.1 V steps either sweep takes. */
    static constexpr std::int32_t sweepStepLimit = 20000;

    CathodeFollowerBypassedCathodeInputStage (const TriodeModel& model, const CoupledStagesComponents& components,
                                              double sampleRate);

    /** One input sample (volts at the far end of Rg1) to one output sample; the cathode is integrated with
        Vk1 <- Vk1 + T (Ig1 + Ip1 - Vk1/Rk1) / Ck1. No allocation; NaN in gives NaN out until resetMemory. */
    double process (double input) noexcept
    {
        double grid = input;
        const double vk = currentStatus.vk1;
        const double ig =
            calculateGridCurrentDirect (*model.gridCurrentModel, grid, vk, gridResistance1, gridConductance1);
        const double ip = plateCurrentTable->lookup (grid - vk);
        const double newVk = vk + samplePeriod * inverseCathodeCapacitance * (ig + ip - vk * cathodeConductance1);
        const double output = outputTable->lookup (grid - newVk);
        currentStatus.vg1 = grid;
        currentStatus.vk1 = newVk;
        currentStatus.ip1 = ip;
        currentStatus.ig1 = ig;
        return dcBlocker.process (output) * outputScale;
    }

    /** Both triodes with the gain triode's grid-cathode voltage imposed: Newton on (Vg1, Vk1, Vp1, Vk2) of
        Vg1 - Vk1 - vgk, Vk1/Rk1 - Ip1 - Ig1, (B+1 - Vp1)/Rp1 - Ip1 - Ig2 and
        Vk2/Rk2 + (Vk2 - Vk2_idle)/RLout - Ip2 - Ig2 from the given status, at most 100 iterations, 1e-6 V. True
        when it converged within 99 iterations with finite voltages (Vg1, Vk1, Vp1, Vk2 and Vg2 = Vp1 are updated);
        otherwise the status is left as it was given and the result is false. */
    bool calculateVk2OnACLoadLine (double vgk, CoupledStagesStatus& status) const noexcept;

    /** The output (Vk2) and the gain triode's plate current by the gain triode's grid-cathode voltage; straight
        end chords outside the swept range. */
    const SplineTable& getOutputTable() const noexcept { return *outputTable; }
    const SplineTable& getPlateCurrentTable() const noexcept { return *plateCurrentTable; }
    double getCathodeCapacitance() const noexcept { return cathodeCapacitance; }

protected:
    void calculateGain() noexcept override;
    void calculateInputCapacitance() noexcept override;
    void calculateOutputImpedance() noexcept override;

private:
    /** One sweep from start in steps of step (negative: downward) on the given working status, solving the
        intermediate inputs after each step when asked; returns the end of the range (vMin or vMax). */
    double sweep (double start, double step, bool withIntermediates, CoupledStagesStatus& status, SweepEnd& end,
                  std::int32_t& steps, std::int64_t& solves) const noexcept;
    void buildTables();

    double cathodeCapacitance;
    double inverseCathodeCapacitance;
    ScopedPointer<SplineTable> outputTable;
    ScopedPointer<SplineTable> plateCurrentTable;
};

} // namespace VantorLib
