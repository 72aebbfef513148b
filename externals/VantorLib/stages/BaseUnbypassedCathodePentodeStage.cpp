/*
 * Derives the small-signal values of a pentode stage with an unbypassed cathode resistor and takes
 * ownership of its transfer tables. Construction runs the base's idle solve first, then
 * initialize, which computes both output impedances and uses the one the output node selects.
 * Tables arrive later, either built from caller arrays or already shared, and both routes end in
 * the same setters.
 */
#include "VantorLib/stages/BaseUnbypassedCathodePentodeStage.h"

#include <utility>

namespace VantorLib
{

namespace
{
/** X || Y = X Y / (X + Y). */
double parallel (double x, double y) noexcept
{
    return x * y / (x + y);
}
} // namespace

BaseUnbypassedCathodePentodeStage::BaseUnbypassedCathodePentodeStage (const PentodeModel& pentode,
                                                                      PentodeStageComponents components, double rate,
                                                                      std::int32_t node) noexcept
    : BasePentodeStage (pentode, components, rate), outputNode (node)
{
    initialize();
    dcBlocker.setState (idleStatus.vp, 0.0);
}

double BaseUnbypassedCathodePentodeStage::getOutputImpedance() const noexcept
{
    return outputNode != 0 ? cathodeOutputImpedance : plateOutputImpedance;
}

void BaseUnbypassedCathodePentodeStage::initialize (bool) noexcept
{
    const double mu = getMu();
    const double rp = model.plateResistance;
    // With mu 20, Rp 100 kilohm, Rk 1.5 kilohm and rp 50 kilohm, the divisor is 181.5 kilohm and
    // the gain about 11.0. The same values give about 44.9 kilohm at the plate and 1.24 kilohm at
    // the cathode.
    gain = mu * plateResistance / ((mu + 1.0) * cathodeResistance + plateResistance + rp);
    inputCapacitance =
        model.gridCathodeCapacitance + (1.0 + gain) * (model.gridPlateCapacitance + extraGridPlateCapacitance);
    inverseInputCapacitance = 1.0 / inputCapacitance;
    plateOutputImpedance = parallel (plateResistance, (mu + 1.0) * cathodeResistance + rp);
    cathodeOutputImpedance = parallel (cathodeResistance, (rp + plateResistance) / (mu + 1.0));
    // Both node impedances must be computed by now, since the getter picks one of them. The load
    // below follows the same node choice, so the scale matches the output in use.
    outputImpedance = getOutputImpedance();
    const double load = outputNode != 0 ? cathodeLoadResistance : plateLoadResistance;
    outputScale = (outputImpedance + load) / load;
}

void BaseUnbypassedCathodePentodeStage::initPlateVoltageInterpolator (const double* x, const double* y, std::int32_t n)
{
    setPlateVoltageTable (std::shared_ptr<const SplineTable> (SplineTable::fromBorrowedArrays (x, y, n).release()));
}

void BaseUnbypassedCathodePentodeStage::initScreenCurrentInterpolator (const double* x, const double* y, std::int32_t n)
{
    setScreenCurrentTable (std::shared_ptr<const SplineTable> (SplineTable::fromBorrowedArrays (x, y, n).release()));
}

void BaseUnbypassedCathodePentodeStage::initGridCurrentInterpolator (const double* x, const double* y, std::int32_t n)
{
    setGridCurrentTable (std::shared_ptr<const SplineTable> (SplineTable::fromBorrowedArrays (x, y, n).release()));
}

void BaseUnbypassedCathodePentodeStage::setPlateVoltageTable (std::shared_ptr<const SplineTable> table) noexcept
{
    // The previous table is destroyed here if this stage held its last reference, so a pointer
    // taken earlier from the getter must not outlive this call.
    plateVoltageTable = std::move (table);
}

void BaseUnbypassedCathodePentodeStage::setScreenCurrentTable (std::shared_ptr<const SplineTable> table) noexcept
{
    screenCurrentTable = std::move (table);
}

void BaseUnbypassedCathodePentodeStage::setGridCurrentTable (std::shared_ptr<const SplineTable> table) noexcept
{
    gridCurrentTable = std::move (table);
    gridCurrentTableLoaded = true;
}

} // namespace VantorLib
