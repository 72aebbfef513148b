#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"

#include "VantorLib/devices/ExactType.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace VantorLib
{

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
    // inlined into the Newton loop, which saves the calls, and the spills around them, in every iteration. Any other
    // set goes through the laws' virtual slots; both paths compute the same bits.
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
    double x[4] = { 2.0 * last.vg - before.vg, 2.0 * last.vp - before.vp, 2.0 * last.vk - before.vk,
                    2.0 * last.vo - before.vo };

    // A sum is finite only when every term is: one test for the input and the whole state.
    if (!std::isfinite (input + x[0] + x[1] + x[2] + x[3] + histories.gridPlate + histories.cathode +
                        histories.coupling))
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

    const NewtonOutcome outcome = iterateNewton (
        x, newtonIterationLimit, newtonTolerance,
        [&] (const double (&v)[4], double (&f)[4], double (&j)[4][4]) VANTORLIB_SOLVER_LAMBDA_INLINE
        {
            const double vg = v[0], vp = v[1], vk = v[2], vo = v[3];
            double ip, ipByVg, ipByVk, ipByVp, ig, igByVg, igByVk, igByVp;
            // A concrete law is called by its qualified name, which binds the call statically so that
            // it inlines; an interface through its virtual slot.
            if constexpr (std::is_same_v<PlateLaw, TriodePlateCurrentModel>)
                plateLaw.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, ipByVg, ipByVk, ipByVp);
            else
                plateLaw.PlateLaw::calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, ipByVg, ipByVk, ipByVp);
            if constexpr (std::is_same_v<GridLaw, TriodeGridCurrentModel>)
                gridLaw.calculateGridCurrentAndDerivatives (vg, vk, vp, ig, igByVg, igByVk, igByVp);
            else
                gridLaw.GridLaw::calculateGridCurrentAndDerivatives (vg, vk, vp, ig, igByVg, igByVk, igByVp);

            const double iGridPlate = gGridPlate * ((vg - last.vg) - (vp - last.vp)) - h.gridPlate;
            const double iCathode = gCathode * (vk - last.vk) - h.cathode;
            const double iCoupling = gCoupling * ((vp - last.vp) - (vo - last.vo)) - h.coupling;

            f[0] = (input - vg) * gridConductance - ig - iGridPlate;
            j[0][0] = -gridConductance - igByVg - gGridPlate;
            j[0][1] = -igByVp + gGridPlate;
            j[0][2] = -igByVk;
            j[0][3] = 0.0;

            f[1] = (supplyVoltage - vp) * plateConductance - ip + iGridPlate - iCoupling;
            j[1][0] = -ipByVg + gGridPlate;
            j[1][1] = -plateConductance - ipByVp - gGridPlate - gCoupling;
            j[1][2] = -ipByVk;
            j[1][3] = gCoupling;

            f[2] = iCathode + vk * cathodeConductance - ip - ig;
            j[2][0] = -ipByVg - igByVg;
            j[2][1] = -ipByVp - igByVp;
            j[2][2] = gCathode + cathodeConductance - ipByVk - igByVk;
            j[2][3] = 0.0;

            f[3] = iCoupling - vo * loadConductance;
            j[3][0] = 0.0;
            j[3][1] = gCoupling;
            j[3][2] = 0.0;
            j[3][3] = -gCoupling - loadConductance;
        });
    iterationCount.record (outcome.iterations);

    // The capacitor currents at the solution become the histories of the next sample.
    histories.gridPlate = gGridPlate * ((x[0] - last.vg) - (x[1] - last.vp)) - h.gridPlate;
    histories.cathode = gCathode * (x[2] - last.vk) - h.cathode;
    histories.coupling = gCoupling * ((x[1] - last.vp) - (x[3] - last.vo)) - h.coupling;
    previousNodeVoltages = nodeVoltages;
    nodeVoltages = { x[0], x[1], x[2], x[3] };
    return outputScale * x[3];
}

} // namespace VantorLib
