#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/stages/BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage.h"
#include "VantorLib/stages/UnbypassedCathodeLoadLine.h"
#include "VantorLib/tables/ClampedSplineTable.h"

namespace VantorLib
{

/** The unbypassed-cathode triode stage with load-to-grid feedback. Like the plain unbypassed stage it tabulates the
    output node's voltage over the input at construction (its AC solve swept in 0.1 V steps) and per sample needs one
    lookup; its tables hold their end values beyond the swept range. Output impedance at the plate
    1 / (1/Rp + 1/(rp + (mu + 1) Rk) + (mu + 1)/(Rg + Rfb)), at the cathode Rk || ((rp + Rp || (Rg + Rfb)) / (mu + 1)).

    Construction allocates the tables (off the audio thread). */
class UnbypassedCathodeWithLoadToGridFeedbackTriodeStage : public BaseUnbypassedCathodeWithLoadToGridFeedbackTriodeStage
{
public:
    using OutputNode = UnbypassedCathodeOutputNode;

    /** Builds the stage: operating points, small-signal values, the input sweeps and the tables. */
    UnbypassedCathodeWithLoadToGridFeedbackTriodeStage (const TriodeModel& model, const Components& components,
                                                        OutputNode outputNode, double sampleRate);

    /** One input sample (volts at the far end of Rg) to one output sample: the output table at the input (its end
        values beyond the swept range), the DC blocker and the output scale. No allocation; NaN in gives NaN out
        until resetMemory. */
    double process (double input) noexcept { return dcBlocker.process (outputTable->lookup (input)) * outputScale; }

    /** The output node's voltage by input voltage. */
    const ClampedSplineTable& getOutputTable() const noexcept { return *outputTable; }
    /** The grid current (x - Vg)/Rg from 0.1 V before the first conducting input of the sweep on (every later input
        included); null when none conducted. No per-sample operation reads it. */
    const ClampedSplineTable* getGridCurrentTable() const noexcept { return gridCurrentTable.get(); }
    bool hasGridCurrentTable() const noexcept { return hasGridCurrent; }

    OutputNode getOutputNode() const noexcept { return outputNode; }
    double getPlateOutputImpedance() const noexcept { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const noexcept { return cathodeOutputImpedance; }

protected:
    void calculateOutputImpedance() noexcept override;

    ScopedPointer<ClampedSplineTable> outputTable;
    ScopedPointer<ClampedSplineTable> gridCurrentTable;
    bool hasGridCurrent = false;
    OutputNode outputNode;
    double plateOutputImpedance = 0.0;
    double cathodeOutputImpedance = 0.0;

private:
    void initialize();
};

} // namespace VantorLib
