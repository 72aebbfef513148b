#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/stages/BaseCathodeFollowerCoupledStage.h"
#include "VantorLib/tables/SplineTable.h"

namespace VantorLib
{

/** A gain triode with an unbypassed cathode resistor, DC-coupled to a cathode follower: a pure table stage. At
    construction it sweeps the input in 0.1 V steps along the AC operating points and tabulates the output (the
    follower's cathode); per sample it looks the input up and removes the idle voltage with the DC blocker. The gain
    triode's grid current along the sweep is tabulated too, for inspection; processing does not read it.

    Gain triode: gain mu Rp1/(rp + Rp1 + (mu + 1) Rk1), output impedance Rp1 || (rp + (mu + 1) Rk1). Construction
    allocates the tables (off the audio thread); processing allocates nothing. */
class CathodeFollowerUnbypassedCathodeInputStage : public BaseCathodeFollowerCoupledStage
{
public:
    /** Sweep steps whose output moves by this much or less end the sweep, volts. */
    static constexpr double settledOutputChange = 1.0e-9;
    /** Table points whose grid current (x - Vg1)/Rg1 exceeds this go into the grid-current table, amperes. */
    static constexpr double gridCurrentThreshold = 1.0e-18;

    /** The flag has no effect. */
    CathodeFollowerUnbypassedCathodeInputStage (const TriodeModel& model, const CoupledStagesComponents& components,
                                                double sampleRate, bool flag = false);

    /** One input sample (volts at the far end of Rg1) to one output sample. No allocation; NaN in gives NaN out
        until resetMemory. */
    double process (double input) noexcept { return dcBlocker.process (outputTable->lookup (input)) * outputScale; }

    /** The output (Vk2) by input voltage; straight end chords outside the swept range. */
    const SplineTable& getOutputTable() const noexcept { return *outputTable; }
    /** The gain triode's grid current by input voltage where it exceeds the threshold, preceded by a zero 0.1 V
        below; null when no table point reached the threshold. */
    const SplineTable* getGridCurrentTable() const noexcept { return gridCurrentTable.get(); }
    bool hasGridCurrentTable() const noexcept { return gridCurrentTablePresent; }

protected:
    void calculateGain() noexcept override;
    void calculateInputCapacitance() noexcept override;
    void calculateOutputImpedance() noexcept override;

private:
    /** One sweep from 0 V in steps of step (negative: downward) on the given working status, solving the
        intermediate inputs after each step when asked; returns the end of the range (vMin or vMax). */
    double sweep (double step, bool withIntermediates, CoupledStagesStatus& status, SweepEnd& end, std::int32_t& steps,
                  std::int64_t& solves) const noexcept;
    /** polarizeAC at the four inputs between x and the next table point, carrying the status along. */
    void solveIntermediates (double x, CoupledStagesStatus& status) const noexcept;
    void buildTables();

    ScopedPointer<SplineTable> outputTable;
    ScopedPointer<SplineTable> gridCurrentTable;
    bool gridCurrentTablePresent = false;
};

} // namespace VantorLib
