#pragma once

#include "VantorLib/stages/BaseCoupledStages.h"
#include "VantorLib/stages/NewtonSolver.h"
#include "VantorLib/stages/TriodeNodeEquations.h"

#include <cstdint>

namespace VantorLib
{

/** A gain triode whose plate drives the grid of a cathode follower directly; the follower's plate sits on its
    supply and its cathode is the output. The constructor solves the idle point (input 0 V) of both triodes
    together; polarizeAC solves them with the output's coupling capacitor holding its idle voltage. */
class BaseCathodeFollowerCoupledStage : public BaseCoupledStages
{
public:
    /** The input step of the construction sweeps and of the tables, volts. */
    static constexpr double sweepStep = 0.1;
    /** The inputs solved between two table points (0.02 V apart), to carry the working status along. */
    static constexpr int intermediateInputs = 4;
    static constexpr double intermediateStep = 0.02;
    /** The iteration limit of polarizeAC. */
    static constexpr int acIterationLimit = 10000;

    /** How a construction sweep ended. */
    enum class SweepEnd : std::int32_t
    {
        repeatedValue, // the output voltage repeated exactly (a failed solve leaves it as it was)
        settledValue,  // the output voltage moved by 1e-9 V or less
        range,         // the input left the supply range, the plate rose above it or the output was not a number
        stepLimit      // the sweep took its largest number of steps
    };

    /** What the construction did: each sweep's end, the number of inputs each sweep tried on the 0.1 V grid, and
        the solves of each sweep and of the table fill (intermediate inputs included). */
    struct SweepCounts
    {
        SweepEnd downwardEnd = SweepEnd::range;
        SweepEnd upwardEnd = SweepEnd::range;
        std::int32_t downwardSteps = 0;
        std::int32_t upwardSteps = 0;
        std::int64_t downwardSolves = 0;
        std::int64_t upwardSolves = 0;
        std::int32_t tablePoints = 0;
        std::int64_t tableSolves = 0;
    };

    BaseCathodeFollowerCoupledStage (const TriodeModel& model, const CoupledStagesComponents& components,
                                     double sampleRate) noexcept;

    /** Newton solve of both triodes from and into the given status on (Vg1, Vk1, Vp1, Vk2), the follower at
        (Vp1, Vk2, B+2): grid (Vin - Vg1)/Rg1 - Ig1, cathode Vk1/Rk1 - Ip1 - Ig1, plate (B+1 - Vp1)/Rp1 - Ip1 - Ig2,
        output Vk2/Rk2 + (Vk2 - Vk2_idle)/RLout - Ip2 - Ig2. At most 10000 iterations, stop when every update is
        within 1e-6 V; the last iterate is kept. Updates Vg1, Vk1, Vp1, Vk2 and Vg2 = Vp1; the currents stay. */
    NewtonOutcome polarizeAC (double input, CoupledStagesStatus& status) const noexcept;

    const SweepCounts& getSweepCounts() const noexcept { return sweepCounts; }

protected:
    /** The solve of polarizeAC with the output load as a conductance (0: the idle point) and an iteration limit. */
    NewtonOutcome polarize (double input, CoupledStagesStatus& status, double outputLoad,
                            int iterationLimit) const noexcept;

    /** Residuals and Jacobian rows 1 to 3 (cathode 1, plate 1, output) of both solves at v = (Vg1, Vk1, Vp1, Vk2). */
    void evaluateTriodes (const double (&v)[4], double outputLoad, double (&f)[4], double (&j)[4][4]) const noexcept;

    /** Stores a solution x = (Vg1, Vk1, Vp1, Vk2) in the status, with Vg2 = Vp1. */
    void storeSolution (const double (&x)[4], CoupledStagesStatus& status) const noexcept;

    SweepCounts sweepCounts;
};

} // namespace VantorLib
