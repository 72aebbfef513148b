#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/stages/BaseCathodyneStage.h"
#include "VantorLib/tables/SplineTable.h"

namespace VantorLib
{

/** The table-driven cathodyne stage. At construction it sweeps the input in 0.1 V steps along the AC operating
    points (the coupling capacitors holding their idle voltages) and tabulates the voltage of the chosen output
    node; per sample it looks the input up, removes the idle voltage with the DC blocker and scales the result to
    the open-circuit voltage (Z + R)/R of the node, R being the node's AC load.

    The node's voltage, its idle voltage (the DC blocker's starting state), its output impedance and its load all
    follow the chosen node; the amplifier models take the cathode. The grid current along the sweep is tabulated
    too, for inspection; processing does not read it.

    Construction allocates the tables (off the audio thread); processing allocates nothing. */
class CathodyneStage : public BaseCathodyneStage
{
public:
    /** The input step of the sweeps and of the table, volts. */
    static constexpr double sweepStep = 0.1;
    /** Table points whose grid current exceeds this go into the grid-current table, amperes. */
    static constexpr double gridCurrentThreshold = 1.0e-12;

    CathodyneStage (const TriodeModel& model, const CathodyneStageComponents& components, OutputNode::Value outputNode,
                    double sampleRate);

    /** One input sample (volts at the far end of Rin) to one output sample. No allocation; NaN in gives NaN out
        until resetMemory. */
    double process (double input) noexcept { return dcBlocker.process (outputTable->lookup (input)) * outputScale; }

    OutputNode::Value getOutputNode() const noexcept { return outputNode; }
    /** The selected node's output impedance and the scale (Z + R)/R. */
    double getOutputImpedance() const noexcept;
    double getOutputScale() const noexcept { return outputScale; }
    /** The selected node's voltage in a status. */
    double getNodeVoltage (const CathodyneStageStatus& status) const noexcept;

    /** The output node's voltage by input voltage; straight end chords outside the swept range. */
    const SplineTable& getOutputTable() const noexcept { return *outputTable; }
    /** The grid current by input voltage where it exceeds the threshold, preceded by a zero 0.1 V below; null when
        no table point reached the threshold. */
    const SplineTable* getGridCurrentTable() const noexcept { return gridCurrentTable.get(); }
    bool hasGridCurrentTable() const noexcept { return gridCurrentTablePresent; }

protected:
    void calculateGain() noexcept override;
    void calculateInputCapacitance() noexcept override;
    void calculateOutputImpedance() noexcept override;

private:
    /** One sweep from 0 V in steps of step (negative: downward) on the given working status; returns the end of
        the range (vMin or vMax). */
    double sweep (double step, CathodyneStageStatus& status) const noexcept;
    void buildTables();

    OutputNode::Value outputNode;
    double outputScale = 0.0;
    ScopedPointer<SplineTable> outputTable;
    ScopedPointer<SplineTable> gridCurrentTable;
    bool gridCurrentTablePresent = false;
};

} // namespace VantorLib
