#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/devices/TriodeGridCurrentDirect.h"
#include "VantorLib/stages/BaseTriodeStage.h"
#include "VantorLib/stages/TriodeModelODESolver.h"
#include "VantorLib/tables/SplineTable.h"

namespace VantorLib
{

/** A triode stage whose cathode resistor is bridged by a capacitor Ck. At construction it sweeps the AC load line
    over the grid-cathode voltage in 0.1 V steps and tabulates the plate voltage and the plate current along it;
    per sample it solves the grid node in closed form, looks the plate current up at the grid-cathode voltage,
    integrates the cathode voltage (explicit Euler) and takes the plate voltage from the straight AC load line.

    Construction allocates the tables (off the audio thread); processing allocates nothing. */
class BaseBypassedCathodeTriodeStage : public BaseTriodeStage, public TriodeModelODESolver
{
public:
    /** The grid-cathode voltage step of the load-line sweep, volts. */
    static constexpr double sweepStep = 0.1;
    /** The iteration limit of the load-line solve. */
    static constexpr int loadLineIterationLimit = 1000;

    /** Solves the base's operating points, stores Ck and sweeps the load line into the tables. */
    BaseBypassedCathodeTriodeStage (const TriodeModel& model, const TriodeStageComponents& components,
                                    double sampleRate, double cathodeCapacitance);

    /** The stage on its AC load line with the grid-cathode voltage imposed: Newton on (Vg, Vk, Vp) of
        Vg - Vk - vgk, Vk/Rk - Ip - Ig and (B+ - Vp)/Rp - Ip - (Vp - Vp_idle)/RLp from the given status, at most 1000
        iterations, 1e-6 V. True when it converged before the 1000th iteration with finite voltages; otherwise the
        status is restored and the result is false. The currents of the status are left as they were. */
    bool calculateVpOnACLoadLine (double vgk, TriodeStageStatus& status) const noexcept;

    /** Plate voltage and plate current along the AC load line, by grid-cathode voltage; straight end chords
        outside the swept range. */
    const SplineTable& getPlateVoltageTable() const noexcept { return *plateVoltageTable; }
    const SplineTable& getPlateCurrentTable() const noexcept { return *plateCurrentTable; }
    double getCathodeCapacitance() const noexcept { return cathodeCapacitance; }

protected:
    /** Both working statuses start at idle; the sweeps run down and up from the idle grid-cathode voltage (to the
        nearest volt) and the tables are filled from vMin to vMax. */
    void initialize();

    /** One sweep from start in steps of step (negative: downward) on the given working status; returns the end of
        the range (vMin or vMax). */
    double sweep (double start, double step, TriodeStageStatus& status) const noexcept;

    /** One sample: the grid node in closed form with the old Vk, Ip from the table at Vg - Vk_old, the new Vk from
        updateCathode (Vk_old, Ig, Ip), Vp on the AC load line, then the DC blocker and the output scale. */
    template <typename CathodeUpdate>
    double processSample (double input, CathodeUpdate updateCathode) noexcept
    {
        double grid = input;
        const double vk = currentStatus.vk;
        const double ig =
            calculateGridCurrentDirect (*model.gridCurrentModel, grid, vk, gridResistance, gridConductance);
        const double ip = plateCurrentTable->lookup (grid - vk);
        const double newVk = updateCathode (vk, ig, ip);
        const double vp = ip * inverseACSlope + acCutOffVpk + newVk;
        currentStatus.vg = grid;
        currentStatus.vk = newVk;
        currentStatus.ip = ip;
        currentStatus.ig = ig;
        return dcBlocker.process (vp) * outputScale;
    }

    ScopedPointer<SplineTable> plateVoltageTable;
    ScopedPointer<SplineTable> plateCurrentTable;
    double cathodeCapacitance;
    double inverseCathodeCapacitance;
};

} // namespace VantorLib
