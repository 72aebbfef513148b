#pragma once

#include "VantorLib/stages/TableSamples.h"
#include "VantorLib/stages/TriodeStageStatus.h"

#include <cmath>
#include <cstdint>

namespace VantorLib
{

/** The node whose voltage an unbypassed-cathode stage outputs: 0 the plate; any other value the cathode. */
enum class UnbypassedCathodeOutputNode : std::int32_t
{
    Plate = 0,
    Cathode = 1
};

/** What the unbypassed-cathode stages share: their small-signal values, and the sweep of the stage's AC operating
    point over the input voltage that gives their input-to-output tables. The stage's AC solve is passed in as
    polarize (input, status). */
namespace UnbypassedCathodeLoadLine
{
/** The input step of the sweeps, volts. */
constexpr double sweepStep = 0.1;
/** The grid current above which an input counts as conducting, amperes. */
constexpr double gridCurrentThreshold = 1.0e-18;

inline double parallel (double a, double b) noexcept
{
    return a * b / (a + b);
}

/** The gain mu Rp / (rp + Rp + (mu + 1) Rk) of a stage with its cathode resistor unbypassed. */
inline double gain (double mu, double rp, double plateResistance, double cathodeResistance) noexcept
{
    return mu * plateResistance / (rp + plateResistance + (mu + 1.0) * cathodeResistance);
}

inline bool isPlate (UnbypassedCathodeOutputNode node) noexcept
{
    return node == UnbypassedCathodeOutputNode::Plate;
}

/** The output node's voltage in a status: Vp for the plate, Vk otherwise. */
inline double nodeVoltage (const TriodeStageStatus& status, UnbypassedCathodeOutputNode node) noexcept
{
    return isPlate (node) ? status.vp : status.vk;
}

/** How a sweep ends besides on a repeated node voltage. */
struct SweepRules
{
    /** The sweep also ends where the working plate voltage rises above B+. */
    bool stopWhenPlateAboveSupply;
    /** A node voltage that is not a number ends the sweep at the next input (true) or at this one (false). */
    bool notANumberEndsAtNextInput;
};

/** The sweep from input 0 in steps of step (negative: downward) on the working status, returning the end of the
    range. Each input is solved from the previous solution; the sweep ends at an input whose node voltage equals the
    previous one exactly (the previous starts at 0), or, after stepping on, where the node voltage was not a number,
    where the rules' plate test fires, or where the input has passed B+ upward or -B+ downward. It never takes more
    than 2 |B+| / 0.1 + 2 steps. The caller sweeps only when B+ >= 0. */
template <typename Polarize>
double sweep (Polarize&& polarize, TriodeStageStatus& status, UnbypassedCathodeOutputNode node, double supply,
              double step, SweepRules rules) noexcept
{
    const double stepLimit = 2.0 * std::abs (supply) / sweepStep + 2.0;
    double v = 0.0;
    double previous = 0.0;
    for (double steps = 1.0;; steps += 1.0)
    {
        polarize (v, status);
        const double value = nodeVoltage (status, node);
        const bool notANumber = std::isnan (value);
        if (value == previous || (notANumber && !rules.notANumberEndsAtNextInput))
            return v;
        previous = value;
        v = v + step;
        const bool pastSupply = step > 0.0 ? v > supply : v < -supply;
        if (notANumber || (rules.stopWhenPlateAboveSupply && status.vp > supply) || pastSupply || steps >= stepLimit)
            return v;
    }
}

/** The samples of an output table and of its grid-current table. */
struct Samples
{
    TableSamples output;
    TableSamples gridCurrent;
};

/** The node voltage at n = N + 1 inputs x_i = vMin + i 0.1 (accumulated by repeated addition; N = |vMax - vMin| / 0.1
    to the nearest integer, ties to even), each solved from the previous solution starting at the given status.
    The grid current (x_i - Vg)/Rg (the status's Ig after the solve) is collected from the first input where it
    exceeds 1e-18 A, preceded by a zero point 0.1 V lower; after that either every input is added
    (addEveryInputAfterTheFirst) or only those that conduct. */
template <typename Polarize>
Samples tabulate (Polarize&& polarize, TriodeStageStatus status, UnbypassedCathodeOutputNode node, double vMin,
                  double vMax, bool addEveryInputAfterTheFirst)
{
    // A range that is not a number gives no samples.
    const std::int32_t n = sweepPointCount (vMin, vMax, sweepStep);
    Samples samples{ TableSamples (n), TableSamples (n + 1) };
    double input = vMin;
    for (std::int32_t i = 0; i < n; ++i)
    {
        polarize (input, status);
        samples.output.add (input, nodeVoltage (status, node));
        samples.gridCurrent.addAboveThreshold (input, status.ig, gridCurrentThreshold, sweepStep,
                                               addEveryInputAfterTheFirst);
        input = input + sweepStep;
    }
    return samples;
}
} // namespace UnbypassedCathodeLoadLine

} // namespace VantorLib
