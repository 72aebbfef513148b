#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/stages/BaseTriodeStage.h"
#include "VantorLib/stages/UnbypassedCathodeLoadLine.h"
#include "VantorLib/tables/SplineTable.h"

namespace VantorLib
{

/** A common-cathode triode stage whose cathode resistor has no bypass capacitor: apart from the output DC blocker
    it has no memory, so construction sweeps its AC operating point over the input voltage (0.1 V steps) and
    tabulates the output node's voltage, and per sample it needs one table lookup. The output node is the plate
    or the cathode.

    Small-signal values: gain mu Rp / (rp + Rp + (mu + 1) Rk), plate output impedance Rp || (rp + (mu + 1) Rk),
    cathode output impedance Rk || ((rp + Rp) / (mu + 1)); the output scale (Z + R)/R uses the selected node's
    impedance and its load (RLp for the plate, RLk for the cathode).

    Construction allocates the tables (off the audio thread). */
class BaseUnbypassedCathodeTriodeStage : public BaseTriodeStage
{
public:
    using OutputNode = UnbypassedCathodeOutputNode;

    /** The output node's voltage by input voltage; outside the swept range the straight end chords continue. */
    const SplineTable& getOutputTable() const noexcept { return *outputTable; }
    /** The grid current (x - Vg)/Rg along the sweep, from 0.1 V before the first conducting input; null when no
        input of the sweep conducted. Built for inspection: no per-sample operation reads it. */
    const SplineTable* getGridCurrentTable() const noexcept { return gridCurrentTable.get(); }
    bool hasGridCurrentTable() const noexcept { return hasGridCurrent; }

    OutputNode getOutputNode() const noexcept { return outputNode; }
    double getPlateOutputImpedance() const noexcept { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const noexcept { return cathodeOutputImpedance; }

protected:
    /** Solves the base's operating points, the small-signal values, the sweeps and the tables. */
    BaseUnbypassedCathodeTriodeStage (const TriodeModel& model, const TriodeStageComponents& components,
                                      OutputNode outputNode, double sampleRate);

    void calculateGain() noexcept override;
    void calculateInputCapacitance() noexcept override;
    void calculateOutputImpedance() noexcept override;

    /** One sample: the output table at the input, the DC blocker and the output scale. */
    double processSample (double input) noexcept
    {
        return dcBlocker.process (outputTable->lookup (input)) * outputScale;
    }

    ScopedPointer<SplineTable> outputTable;
    ScopedPointer<SplineTable> gridCurrentTable;
    bool hasGridCurrent = false;
    OutputNode outputNode;
    double plateOutputImpedance = 0.0;
    double cathodeOutputImpedance = 0.0;

private:
    void initialize();
};

} // namespace VantorLib
