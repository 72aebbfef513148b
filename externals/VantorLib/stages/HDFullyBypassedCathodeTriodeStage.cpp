#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"

#include "VantorLib/devices/ExactType.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace VantorLib
{

namespace
{
/** Solves a x = b for three unknowns by the adjugate (x = adj (a) b / det a); b receives x. Nine 2x2 cofactors, the
    determinant and the three products with b are independent of one another, with one division, so the solve is
    about half as long a chain of dependent operations as the elimination with pivoting; for the stage's matrices,
    which are dominated by their diagonals, it is as accurate. A singular matrix gives infinite or NaN
    components. */
[[gnu::always_inline]] inline void solveFullNewtonSystem (const double (&a)[3][3], double (&b)[3]) noexcept
{
    const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double c10 = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    const double c11 = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    const double c12 = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    const double c20 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    const double c21 = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    const double c22 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double inverseDeterminant = 1.0 / (a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02);
    const double x0 = (c00 * b[0] + c10 * b[1] + c20 * b[2]) * inverseDeterminant;
    const double x1 = (c01 * b[0] + c11 * b[1] + c21 * b[2]) * inverseDeterminant;
    const double x2 = (c02 * b[0] + c12 * b[1] + c22 * b[2]) * inverseDeterminant;
    b[0] = x0;
    b[1] = x1;
    b[2] = x2;
}
} // namespace

HDFullyBypassedCathodeTriodeStage::HDFullyBypassedCathodeTriodeStage (const TriodeModel& triode, double rate,
                                                                      double supply, double rg, double rp, double rk,
                                                                      double rl, double ck, double cc,
                                                                      const NodeVoltages& initial) noexcept
    : model (triode), sampleRate (44100.0), samplePeriod (1.0 / 44100.0), supplyVoltage (supply), gridResistance (rg),
      gridConductance (1.0 / rg), plateResistance (rp), plateConductance (1.0 / rp), cathodeResistance (rk),
      cathodeConductance (1.0 / rk), loadResistance (rl), loadConductance (1.0 / rl), cathodeCapacitance (ck),
      couplingCapacitance (cc), gridPlateCapacitance (triode.gridPlateCapacitance),
      outputImpedance (triode.plateResistance * rp / (triode.plateResistance + rp)),
      outputScale ((outputImpedance + rl) / rl), initialNodeVoltages (initial)
{
    setSampleRate (rate);
    resetMemory();
}

void HDFullyBypassedCathodeTriodeStage::setSampleRate (double rate) noexcept
{
    if (!(std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
}

void HDFullyBypassedCathodeTriodeStage::resetMemory() noexcept
{
    nodeVoltages = previousNodeVoltages = initialNodeVoltages;
    histories = CapacitorHistories();
}

double HDFullyBypassedCathodeTriodeStage::process (double input) noexcept
{
    // The device set of the full-Newton records (Vantor plate law, quadratic-to-linear grid law) runs with both laws
    // inlined into the Newton loop, which saves the calls, and the spills around them, in every iteration, and with
    // the step solved in the coordinates that these laws of Vgk and Vpk allow. Any other set goes through the laws'
    // virtual slots with the step solved in node voltages; both compute the same Newton steps up to rounding.
    const TriodePlateCurrentModel& plateLaw = *model.plateCurrentModel;
    const TriodeGridCurrentModel& gridLaw = *model.gridCurrentModel;
    if (hasExactType<VantorTriodePlateCurrentModel> (plateLaw) &&
        hasExactType<QuadraticToLinearTriodeGridCurrentModel> (gridLaw))
        return processWith (static_cast<const VantorTriodePlateCurrentModel&> (plateLaw),
                            static_cast<const QuadraticToLinearTriodeGridCurrentModel&> (gridLaw), input);
    return processWith (plateLaw, gridLaw, input);
}

template <typename PlateLaw, typename GridLaw>
double HDFullyBypassedCathodeTriodeStage::processWith (const PlateLaw& plateLaw, const GridLaw& gridLaw,
                                                       double input) noexcept
{
    const NodeVoltages& last = nodeVoltages;
    const NodeVoltages& before = previousNodeVoltages;
    // Unknowns in the order (Vg, Vp, Vk, Vo), from the linear extrapolation of the last two samples.
    double vg = 2.0 * last.vg - before.vg, vp = 2.0 * last.vp - before.vp, vk = 2.0 * last.vk - before.vk,
           vo = 2.0 * last.vo - before.vo;

    // A sum is finite only when every term is: one test for the input and the whole state.
    if (!std::isfinite (input + vg + vp + vk + vo + histories.gridPlate + histories.cathode + histories.coupling))
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        previousNodeVoltages = nodeVoltages = { nan, nan, nan, nan };
        histories = { nan, nan, nan };
        iterationCount.record (0);
        return nan;
    }

    const double twoFs = 2.0 * sampleRate;
    const double gGridPlate = twoFs * gridPlateCapacitance;
    const double gCathode = twoFs * cathodeCapacitance;
    const double gCoupling = twoFs * couplingCapacitance;
    const CapacitorHistories h = histories;

    // The output row, ic - Vo/RL, is linear with the constant derivatives Gc by Vp and -(Gc + 1/RL) by Vo. Each
    // Newton step eliminates it first: its Vo update is (Gc dVp - F3)/(Gc + 1/RL), which leaves a 3x3 system in
    // (Vg, Vp, Vk) whose plate row gains share F3 with share = Gc/(Gc + 1/RL) and whose plate diagonal keeps Gc in
    // series with 1/RL in place of Gc. The step is that of the 4x4 system; only the rounding differs.
    const double outputRowInverse = 1.0 / (gCoupling + loadConductance);
    const double share = gCoupling * outputRowInverse;
    const double couplingThroughLoad = gCoupling * loadConductance * outputRowInverse;

    // The parts of the Jacobian that do not depend on the devices.
    const double gridDiagonal = -gridConductance - gGridPlate;
    const double plateDiagonal = -plateConductance - gGridPlate - couplingThroughLoad;
    const double cathodeDiagonal = gCathode + cathodeConductance;

    // Both laws known to be functions of Vgk and Vpk alone: the step is solved in the coordinates (Vgk, Vpk, Vk),
    // in which the devices leave the Vk column constant, {-1/Rg, -(1/Rp + Gc in series with 1/RL), Gk + 1/Rk}.
    // The cathode row then gives dVk from dVgk and dVpk, and a 2x2 system remains. The laws are evaluated at
    // (Vgk, 0, Vpk) with Vgk and Vpk carried along, so that the next evaluation waits for one subtraction after
    // the solve.
    constexpr bool lawsOfDifferences = std::is_same_v<PlateLaw, VantorTriodePlateCurrentModel> &&
                                       std::is_same_v<GridLaw, QuadraticToLinearTriodeGridCurrentModel>;
    [[maybe_unused]] const double inverseCathodeDiagonal = 1.0 / cathodeDiagonal;
    [[maybe_unused]] const double gridShare = gridConductance * inverseCathodeDiagonal;
    [[maybe_unused]] const double plateShare = (plateConductance + couplingThroughLoad) * inverseCathodeDiagonal;
    double vgk = vg - vk, vpk = vp - vk;

    int iteration = 1;
    for (;; ++iteration)
    {
        double ip, ipByVg, ipByVk, ipByVp, ig, igByVg, igByVk, igByVp;
        // A concrete law is called by its qualified name, which binds the call statically so that it inlines; an
        // interface through its virtual slot.
        if constexpr (lawsOfDifferences)
        {
            plateLaw.PlateLaw::calculatePlateCurrentAndDerivatives (vgk, 0.0, vpk, ip, ipByVg, ipByVk, ipByVp);
            gridLaw.GridLaw::calculateGridCurrentAndDerivatives (vgk, 0.0, vpk, ig, igByVg, igByVk, igByVp);
        }
        else
        {
            plateLaw.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, ipByVg, ipByVk, ipByVp);
            gridLaw.calculateGridCurrentAndDerivatives (vg, vk, vp, ig, igByVg, igByVk, igByVp);
        }

        const double iGridPlate = gGridPlate * ((vg - last.vg) - (vp - last.vp)) - h.gridPlate;
        const double iCathode = gCathode * (vk - last.vk) - h.cathode;
        const double iCoupling = gCoupling * ((vp - last.vp) - (vo - last.vo)) - h.coupling;

        const double fOutput = iCoupling - vo * loadConductance;
        const double fGrid = (input - vg) * gridConductance - ig - iGridPlate;
        const double fPlate = (supplyVoltage - vp) * plateConductance - ip + iGridPlate - iCoupling + share * fOutput;
        const double fCathode = iCathode + vk * cathodeConductance - ip - ig;

        double dg, dp, dk;
        if constexpr (lawsOfDifferences)
        {
            const double cathodeByVgk = ipByVg + igByVg, cathodeByVpk = ipByVp + igByVp;
            const double m00 = gridDiagonal - igByVg - gridShare * cathodeByVgk;
            const double m01 = gGridPlate - igByVp - gridShare * cathodeByVpk;
            const double m10 = gGridPlate - ipByVg - plateShare * cathodeByVgk;
            const double m11 = plateDiagonal - ipByVp - plateShare * cathodeByVpk;
            const double r0 = fGrid + gridShare * fCathode;
            const double r1 = fPlate + plateShare * fCathode;
            const double inverseDeterminant = 1.0 / (m00 * m11 - m01 * m10);
            const double dgk = (r0 * m11 - m01 * r1) * inverseDeterminant;
            const double dpk = (m00 * r1 - m10 * r0) * inverseDeterminant;
            dk = (fCathode + cathodeByVgk * dgk + cathodeByVpk * dpk) * inverseCathodeDiagonal;
            dg = dgk + dk;
            dp = dpk + dk;
            vgk -= dgk;
            vpk -= dpk;
        }
        else
        {
            double f[3] = { fGrid, fPlate, fCathode };
            const double j[3][3] = {
                { gridDiagonal - igByVg, gGridPlate - igByVp, -igByVk },
                { gGridPlate - ipByVg, plateDiagonal - ipByVp, -ipByVk },
                { -ipByVg - igByVg, -ipByVp - igByVp, cathodeDiagonal - ipByVk - igByVk },
            };
            solveFullNewtonSystem (j, f);
            dg = f[0];
            dp = f[1];
            dk = f[2];
        }
        const double dOutput = share * dp - fOutput * outputRowInverse;

        vg -= dg;
        vp -= dp;
        vk -= dk;
        vo -= dOutput;
        if (std::abs (dg) <= newtonTolerance && std::abs (dp) <= newtonTolerance && std::abs (dk) <= newtonTolerance &&
            std::abs (dOutput) <= newtonTolerance)
            break;
        if (iteration >= newtonIterationLimit || std::isnan (dg + dp + dk + dOutput))
            break;
    }
    iterationCount.record (iteration);

    // The capacitor currents at the solution become the histories of the next sample.
    histories.gridPlate = gGridPlate * ((vg - last.vg) - (vp - last.vp)) - h.gridPlate;
    histories.cathode = gCathode * (vk - last.vk) - h.cathode;
    histories.coupling = gCoupling * ((vp - last.vp) - (vo - last.vo)) - h.coupling;
    previousNodeVoltages = nodeVoltages;
    nodeVoltages = { vg, vp, vk, vo };
    return outputScale * vo;
}

} // namespace VantorLib
