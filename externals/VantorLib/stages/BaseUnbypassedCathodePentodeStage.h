#pragma once

#include "VantorLib/stages/BasePentodeStage.h"
#include "VantorLib/tables/SplineTable.h"

#include <cstdint>
#include <memory>

namespace VantorLib
{

/** A pentode stage with an unbypassed cathode resistor whose transfer curves (plate voltage, screen current and
    grid current against the input voltage) come from precomputed tables that the owner loads; the small-signal
    values follow from mu, rp and the components. Loading a table allocates (off the audio thread); looking one up
    does not. */
class BaseUnbypassedCathodePentodeStage : public BasePentodeStage
{
public:
    /** The base's operating point, the small-signal values (initialize) and the DC blocker state {Vp_idle, 0}.
        Output node 0 is the plate, any other the cathode. No table is loaded. */
    BaseUnbypassedCathodePentodeStage (const PentodeModel& model, PentodeStageComponents components, double sampleRate,
                                       std::int32_t outputNode = 0) noexcept;

    /** Zk when the output node is the cathode, else Zp. */
    double getOutputImpedance() const noexcept override;

    /** Gain A = mu Rp / ((mu + 1) Rk + Rp + rp), Cin = Cgk + (1 + A)(Cgp + Cx), Zp = Rp || ((mu + 1) Rk + rp),
        Zk = Rk || ((rp + Rp) / (mu + 1)) and the output scale (Z + R) / R of the output node's impedance and load.
        The flag changes nothing. */
    void initialize (bool flag = false) noexcept;

    /** Each builds its table from copies of n samples (x ascending on a uniform grid, y); the caller keeps its
        arrays. A table loaded again replaces the previous one. Allocates. */
    void initPlateVoltageInterpolator (const double* x, const double* y, std::int32_t n);
    void initScreenCurrentInterpolator (const double* x, const double* y, std::int32_t n);
    void initGridCurrentInterpolator (const double* x, const double* y, std::int32_t n);

    /** Each loads a table that other stages may share (SplineTable::sharedFromStaticArrays); the stage holds a
        reference and never changes it. A table loaded again replaces the previous one. */
    void setPlateVoltageTable (std::shared_ptr<const SplineTable> table) noexcept;
    void setScreenCurrentTable (std::shared_ptr<const SplineTable> table) noexcept;
    void setGridCurrentTable (std::shared_ptr<const SplineTable> table) noexcept;

    /** The loaded tables, or null. */
    const SplineTable* getPlateVoltageTable() const noexcept { return plateVoltageTable.get(); }
    const SplineTable* getScreenCurrentTable() const noexcept { return screenCurrentTable.get(); }
    const SplineTable* getGridCurrentTable() const noexcept { return gridCurrentTable.get(); }
    bool hasGridCurrentTable() const noexcept { return gridCurrentTableLoaded; }

    std::int32_t getOutputNode() const noexcept { return outputNode; }
    double getPlateOutputImpedance() const noexcept { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const noexcept { return cathodeOutputImpedance; }

    /** The plate voltage at the input, from the plate-voltage table (its end lines outside the table). The table
        must be loaded. */
    double lookUpPlateVoltage (double input) const noexcept { return plateVoltageTable->lookup (input); }

protected:
    std::shared_ptr<const SplineTable> plateVoltageTable;
    std::shared_ptr<const SplineTable> gridCurrentTable;
    std::shared_ptr<const SplineTable> screenCurrentTable;
    bool gridCurrentTableLoaded = false;
    std::int32_t outputNode;
    double plateOutputImpedance = 0.0;   // Zp, ohms
    double cathodeOutputImpedance = 0.0; // Zk, ohms
};

} // namespace VantorLib
