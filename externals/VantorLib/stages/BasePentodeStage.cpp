/*
 * Finds the DC idle point of a pentode stage and keeps the component values, reciprocals and rate
 * that derived stages build on. The constructor sets the rate, solves the four node voltages at
 * the fixed idle input, and only then gives the blocker its working corner and idle state. The
 * solve reads supplies and conductances from members, so those must be set before it runs.
 */
#include "VantorLib/stages/BasePentodeStage.h"

#include "VantorLib/stages/StageConstants.h"

#include <cmath>

namespace VantorLib
{

namespace
{
using StageConstants::dcBlockerCorner;
} // namespace

BasePentodeStage::BasePentodeStage (const PentodeModel& pentode, PentodeStageComponents c, double rate) noexcept
    : sampleRate (44100.0), samplePeriod (1.0 / 44100.0), plateSupplyVoltage (c.plateSupplyVoltage),
      screenSupplyVoltage (c.screenSupplyVoltage), gridResistance (c.gridResistance),
      gridConductance (1.0 / c.gridResistance), screenResistance (c.screenResistance),
      screenConductance (1.0 / c.screenResistance), plateResistance (c.plateResistance),
      plateConductance (1.0 / c.plateResistance), cathodeResistance (c.cathodeResistance),
      cathodeConductance (1.0 / c.cathodeResistance), plateLoadResistance (c.plateLoadResistance),
      plateLoadConductance (1.0 / c.plateLoadResistance), cathodeLoadResistance (c.cathodeLoadResistance),
      cathodeLoadConductance (1.0 / c.cathodeLoadResistance), extraGridPlateCapacitance (c.extraGridPlateCapacitance),
      inverseExtraGridPlateCapacitance (1.0 / c.extraGridPlateCapacitance), spare (c.spare),
      inverseSpare (1.0 / c.spare), spare2 (c.spare2), inverseSpare2 (1.0 / c.spare2), model (pentode)
{
    // The blocker keeps its 1 Hz corner while the operating point is solved.
    setSampleRate (rate);

    // With no tube current there is no drop across any resistor, so the grid sits at the input,
    // the cathode at 0 V, and the screen and plate at their supplies. The solve starts from this
    // point.
    idleStatus.vg = idleInput;
    idleStatus.vk = 0.0;
    idleStatus.vs = screenSupplyVoltage;
    idleStatus.vp = plateSupplyVoltage;
    polarizeDC (idleInput, idleStatus);

    dcBlocker.setCornerFrequency (dcBlockerCorner);
    // Has to follow polarizeDC, because until then idleStatus.vp is just the supply voltage.
    dcBlocker.setState (idleStatus.vp, 0.0);
}

void BasePentodeStage::setSampleRate (double rate) noexcept
{
    // Zero, negative, infinite and NaN rates leave the previous values in place; during
    // construction that means 44100 Hz.
    if (!(std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
    dcBlocker.setSampleRate (rate);
}

void BasePentodeStage::resetMemory() noexcept
{
    dcBlocker.reset();
    onMemoryReset();
}

NewtonOutcome BasePentodeStage::polarizeDC (double input, PentodeStageStatus& status) const noexcept
{
    const PentodeGridCurrentModel& gridLaw = *model.gridCurrentModel;
    const PentodeScreenCurrentModel& screenLaw = *model.screenCurrentModel;
    const PentodePlateCurrentModel& plateLaw = *model.plateCurrentModel;

    // Unknowns in the order grid, cathode, screen, plate.
    double x[4] = { status.vg, status.vk, status.vs, status.vp };
    const NewtonOutcome outcome = iterateNewton (
        x, newtonIterationLimit, newtonTolerance,
        [&] (const double (&v)[4], double (&f)[4], double (&j)[4][4])
        {
            const double vg = v[0], vk = v[1], vs = v[2], vp = v[3];
            double ig, igByVg, igByVk, igByVs, igByVp;
            gridLaw.calculateGridCurrentAndDerivatives (vg, vk, vs, vp, ig, igByVg, igByVk, igByVs, igByVp);
            double is, isByVg, isByVk, isByVs, isByVp;
            screenLaw.calculateScreenCurrentAndDerivatives (vg, vk, vs, vp, is, isByVg, isByVk, isByVs, isByVp);
            // The plate law's combined function takes the plate voltage before the screen voltage.
            double ip, ipByVg, ipByVk, ipByVp, ipByVs;
            plateLaw.calculatePlateCurrentAndDerivatives (vg, vk, vp, vs, ip, ipByVg, ipByVk, ipByVp, ipByVs);

            // Each residual is a current balance, and its Jacobian row holds the derivatives by
            // Vg, Vk, Vs and Vp in that order. A change to a residual needs the matching change in
            // its row.
            f[0] = (input - vg) * gridConductance - ig;
            j[0][0] = -gridConductance - igByVg;
            j[0][1] = -igByVk;
            j[0][2] = -igByVs;
            j[0][3] = -igByVp;

            f[1] = vk * cathodeConductance - ip - ig - is;
            j[1][0] = -ipByVg - igByVg - isByVg;
            j[1][1] = cathodeConductance - ipByVk - igByVk - isByVk;
            j[1][2] = -ipByVs - igByVs - isByVs;
            j[1][3] = -ipByVp - igByVp - isByVp;

            f[2] = (screenSupplyVoltage - vs) * screenConductance - is;
            j[2][0] = -isByVg;
            j[2][1] = -isByVk;
            j[2][2] = -screenConductance - isByVs;
            j[2][3] = -isByVp;

            f[3] = (plateSupplyVoltage - vp) * plateConductance - ip;
            j[3][0] = -ipByVg;
            j[3][1] = -ipByVk;
            j[3][2] = -ipByVs;
            j[3][3] = -plateConductance - ipByVp;
        });

    status.input = input;
    status.vg = x[0];
    status.vk = x[1];
    status.vs = x[2];
    status.vp = x[3];
    // These currents come from the resistor drops at the final voltages, not from the tube laws,
    // so the two agree only as closely as the solve converged. For example, a 250 V supply, Vp of
    // 200 V and 1 kilohm give Ip = 50 mA.
    status.is = (screenSupplyVoltage - status.vs) * screenConductance;
    status.ip = (plateSupplyVoltage - status.vp) * plateConductance;
    status.ig = (input - status.vg) * gridConductance;
    return outcome;
}

} // namespace VantorLib
