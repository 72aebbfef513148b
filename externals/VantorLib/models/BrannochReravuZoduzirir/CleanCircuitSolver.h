#pragma once

#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/models/BrannochReravuZoduzirir/NodalNewtonScheme.h"

#include <cstdint>

namespace VantorLib
{

/** The two triode circuits of the BrannochReravuZoduzirir head's clean channel, each described for CleanCircuitSolver:
    its sizes (component slots, nodes, capacitors, Newton variables), the construction values of its components and
    its idle operating point, and its capacitors (slot, terminal the current leaves, terminal it enters; `ground` and
    `input`, the grid of triode A, are the terminals that are not nodes). The node equations, their Jacobian and the
    substitutions of each circuit live with the solver. */
struct CleanCircuitTerminal
{
    static constexpr int ground = -1;
    static constexpr int input = -2;
};

struct CleanCircuitCapacitor
{
    int slot;
    int from;
    int to;
};

/** Construction values of the knob legs, as the head forms them: a potentiometer leg of t R in single precision
    (R in kilohms), then widened and scaled to ohms. */
constexpr double kiloOhmLegConductance (float t, float kiloOhms) noexcept
{
    return 1.0 / (static_cast<double> (t * kiloOhms) * 1000.0);
}

/** Circuit 1: the first preamp stage (triode A, grid on the channel's input) with its plate network, the tone stack
    (treble, bass, mid), the Clean Gain potentiometer with its bright capacitor, and the second stage (triode B) as
    their load. Output: node 8, the grid of triode B.

    Newton variables: nodes 0, 2, 4, 5, 6, 8, 9. Nodes 3, 7 and 11 follow from the variables through their linear
    equations; the cathodes 1 and 10 are held during each linear solve and set after each update. */
struct BrannochReravuZoduzirirCleanCircuit1
{
    static constexpr int numSlots = 27;
    static constexpr int numNodes = 12;
    static constexpr int numCapacitors = 12;
    static constexpr int numVariables = 7;
    static constexpr std::uint32_t outputNode = 8;

    /** Knob slots: the treble legs, the Clean Gain legs, the bright capacitor, the bass and mid legs. */
    static constexpr int trebleUpperSlot = 11, gainUpperSlot = 12, trebleLowerSlot = 13, brightCapacitorSlot = 14,
                         bassSlot = 16, midSlot = 18, gainLowerSlot = 19;

    static constexpr int variableNodes[numVariables] = { 0, 2, 4, 5, 6, 8, 9 };
    /** The nodes a sample starts from the extrapolation (and every restart from the previous sample). */
    static constexpr int startedNodes[9] = { 0, 1, 2, 4, 5, 6, 8, 9, 10 };

    /** Supplies (V), conductances (S) and capacitances (F). The knob slots hold the values of the head's default
        records: Clean Mode off, the two-slope taper at 0.5 (t = 0.1) for Treble, Gain, Bass and Mid. */
    static constexpr double components[numSlots] = {
        348.0,                                        // 0 supply of A
        358.0,                                        // 1 supply of B
        1.0 / 220e3,                                  // 2 plate load of A, slot 0 to node 0
        120e-12,                                      // 3 plate shunt capacitor of A
        2.4e-12,                                      // 4 grid-plate capacitance of A
        100e-9,                                       // 5 coupling capacitor of A
        1.0 / 1.8e3,                                  // 6 cathode resistor of A, node 1 to ground
        23e-6,                                        // 7 cathode bypass capacitor of A
        1.0 / 100e3,                                  // 8 slope resistor, node 2 to node 6
        1.0 / 2.2e6,                                  // 9 node 2 to ground
        220e-12,                                      // 10 treble capacitor
        kiloOhmLegConductance (1.0f - 0.1f, 250.0f),  // 11 treble upper leg, node 3 to node 4
        kiloOhmLegConductance (1.0f - 0.1f, 1000.0f), // 12 Clean Gain upper leg, node 4 to node 8
        kiloOhmLegConductance (0.1f, 250.0f),         // 13 treble lower leg, node 4 to node 5
        0.0,                                          // 14 bright capacitor across slot 12 (Clean Mode off)
        100e-9,                                       // 15 bass capacitor
        kiloOhmLegConductance (0.1f, 250.0f),         // 16 bass potentiometer, node 5 to node 7
        47e-9,                                        // 17 mid capacitor
        kiloOhmLegConductance (0.1f, 10.0f),          // 18 mid potentiometer, node 7 to ground
        kiloOhmLegConductance (0.1f, 1000.0f),        // 19 Clean Gain lower leg, node 8 to ground
        2.4e-12,                                      // 20 grid-plate capacitance of B
        1.0 / 100e3,                                  // 21 plate load of B, slot 1 to node 9
        120e-12,                                      // 22 plate shunt capacitor of B
        47e-9,                                        // 23 output coupling capacitor of B
        1.0 / 1.8e3,                                  // 24 cathode resistor of B, node 10 to ground
        10e-6,                                        // 25 cathode bypass capacitor of B
        1.0 / 1.47e6,                                 // 26 node 11 to ground
    };

    static constexpr double idleVoltages[numNodes] = {
        168.74709969920451, // 0 plate of A
        1.466614638828678,  // 1 cathode of A
        -1.095337e-09,      // 2 far side of A's coupling capacitor
        -1e-15,             // 3 top of the treble potentiometer
        -0.0,               // 4 treble wiper
        0.0,                // 5 treble bottom, top of the bass potentiometer
        -1.095337e-09,      // 6 junction of the slope resistor and the bass and mid capacitors
        -0.0,               // 7 bass bottom, top of the mid potentiometer
        1e-15,              // 8 Clean Gain wiper, grid of B
        244.11860525240536, // 9 plate of B
        2.0498651054585451, // 10 cathode of B
        2.26115e-10,        // 11 far side of B's output coupling capacitor
    };

    /** Solves J d = f exactly for the Jacobian of the variables (in the order of variableNodes) by elimination
        without pivoting on its fixed pattern: variables 0, 6, 5, 4, 1, 3, then 2. Overwrites j and f. */
    static void solve (double (&j)[numVariables][numVariables], double (&f)[numVariables],
                       double (&d)[numVariables]) noexcept;

    static constexpr CleanCircuitCapacitor capacitors[numCapacitors] = {
        { 3, CleanCircuitTerminal::ground, 0 },
        { 4, CleanCircuitTerminal::input, 0 },
        { 5, 0, 2 },
        { 7, 1, CleanCircuitTerminal::ground },
        { 10, 2, 3 },
        { 14, 4, 8 },
        { 15, 6, 5 },
        { 17, 6, 7 },
        { 20, 8, 9 },
        { 22, CleanCircuitTerminal::ground, 9 },
        { 23, 9, 11 },
        { 25, 10, CleanCircuitTerminal::ground },
    };
};

/** Circuit 2: the second preamp stage (triode A, grid on circuit 1's output) with its real plate network, the
    series network and Clean Volume potentiometer, and the cathode follower (triode B, plate on the constant supply
    of slot 1). Output: node 6, the follower's cathode. Every node is a Newton variable. */
struct BrannochReravuZoduzirirCleanCircuit2
{
    static constexpr int numSlots = 18;
    static constexpr int numNodes = 8;
    static constexpr int numCapacitors = 7;
    static constexpr int numVariables = 8;
    static constexpr std::uint32_t outputNode = 6;

    /** Knob slots: the Clean Volume legs. */
    static constexpr int volumeUpperSlot = 10, volumeLowerSlot = 11;

    static constexpr int variableNodes[numVariables] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    static constexpr int startedNodes[numNodes] = { 0, 1, 2, 3, 4, 5, 6, 7 };

    /** Clean Volume's reciprocal taper at 0.5, widened. */
    static constexpr double defaultVolume = static_cast<double> (0.5f / (5.5f - 4.5f * 0.5f));

    static constexpr double components[numSlots] = {
        358.0,                                                             // 0 supply of A
        381.0,                                                             // 1 supply of B, B's plate
        1.0 / 100e3,                                                       // 2 plate load of A, slot 0 to node 0
        120e-12,                                                           // 3 plate shunt capacitor of A
        2.4e-12,                                                           // 4 grid-plate capacitance of A
        47e-9,                                                             // 5 coupling capacitor of A
        1.0 / 1.8e3,                                                       // 6 cathode resistor of A
        10e-6,                                                             // 7 cathode bypass capacitor of A
        1.0 / 470e3,                                                       // 8 series resistor, node 2 to node 3
        220e-12,                                                           // 9 capacitor across slot 8
        1.0 / ((1.0 - defaultVolume) * 1e6),                               // 10 Clean Volume upper leg
        1.0 / ((defaultVolume * 1e6) * 1e6 / (defaultVolume * 1e6 + 1e6)), // 11 lower leg with 1 MOhm across
        47e-9,                                                             // 12 coupling capacitor to B's grid
        1.0 / 2.2e6,                                                       // 13 bias resistor, slot 1 to node 5
        1.0 / 2.2e6,                                                       // 14 bias resistor, node 5 to ground
        1.0 / 100e3,                                                       // 15 cathode resistor of B
        47e-9,                                                             // 16 output capacitor
        1.0 / 55e3,                                                        // 17 node 7 to ground
    };

    static constexpr double idleVoltages[numNodes] = {
        244.11860525229986, // 0 plate of A
        2.049865105456786,  // 1 cathode of A
        2.60632e-10,        // 2 far side of A's coupling capacitor
        1.84351e-10,        // 3 top of the Clean Volume potentiometer
        4.7022e-11,         // 4 Clean Volume wiper
        190.4999999997906,  // 5 grid of the follower
        191.4935004452024,  // 6 cathode of the follower
        3.787e-12,          // 7 far side of the output capacitor
    };

    /** Solves J d = f exactly for the Jacobian of the nodes, whose pattern is the chain 1-0-2-3-4-5-6-7, by
        elimination without pivoting from both ends of that chain towards node 4. Overwrites j and f. */
    static void solve (double (&j)[numVariables][numVariables], double (&f)[numVariables],
                       double (&d)[numVariables]) noexcept;

    static constexpr CleanCircuitCapacitor capacitors[numCapacitors] = {
        { 3, CleanCircuitTerminal::ground, 0 },
        { 4, CleanCircuitTerminal::input, 0 },
        { 5, 0, 2 },
        { 7, 1, CleanCircuitTerminal::ground },
        { 9, 2, 3 },
        { 12, 4, 5 },
        { 16, 6, 7 },
    };
};

/** One nodal triode circuit of the clean channel, solved sample by sample with the damped Newton scheme shared
    with the lead core (NodalNewtonScheme.h): trapezoidal capacitor companions, the start extrapolated from the last
    two samples, passes of 10, 19 and 37 iterations at step factors 1, 0.72 and 0.5184 from the previous sample's
    solution, one more at 0.373248 after which the sample has failed, and convergence when every undamped step
    component is within the tolerance. Each iteration evaluates both triodes' laws, forms the residuals and the
    Jacobian of the circuit's variables and solves it exactly by elimination on the circuit's fixed pattern.

    A failed sample (or a non-finite input, which fails at once) resets the solver to its idle point and leaves
    the idle voltages as that sample's node outputs, so that the stages behind it see no step.

    A plain record with public members in the order the head embeds them. The components and the rate are read
    afresh at every iteration, so a knob written between two samples takes effect at once. No allocation, lock or
    system call anywhere. */
template <typename Circuit>
class CleanCircuitSolver
{
public:
    static constexpr int numSlots = Circuit::numSlots;
    static constexpr int numNodes = Circuit::numNodes;
    static constexpr int numCapacitors = Circuit::numCapacitors;
    static constexpr int numVariables = Circuit::numVariables;

    /** One node's voltages: the present Newton iterate (scratch within one process call), the converged value of
        the previous sample and that of the sample before it. */
    using NodeVoltages = NodalNewton::NodeVoltages<double>;

    /** Figures of the last sample and a failure count, for tests and benchmarks. */
    using Diagnostics = NodalNewton::Diagnostics<double>;

    /** Builds the solver at the given rate with the device sets of its triodes A and B (not owned; they must
        outlive the solver), the circuit's construction components and idle voltages, its output node, step factor
        0.72, budget 9 and tolerance 0.001f, in the idle state. */
    CleanCircuitSolver (float sampleRate, const TriodeModel& deviceSetA, const TriodeModel& deviceSetB) noexcept;

    /** Solves one sample with x as triode A's grid voltage; returns the output node's voltage (its idle voltage
        after a failed sample). */
    double process (double x) noexcept;

    /** Back to the idle point: committed voltages at idleVoltages; previous input, capacitor currents and node
        outputs 0. */
    void resetToIdle() noexcept;

    /** The node equations' residuals (A, the sum of the currents into each node) at the node voltages v (every
        node, none substituted) and grid drive x, with the stored histories and the present components and rate. */
    void computeResiduals (const double (&v)[numNodes], double x, double (&residuals)[numNodes]) const noexcept;

    const TriodeModel& deviceSetA;
    const TriodeModel& deviceSetB;
    float sampleRate;
    double components[numSlots];
    double idleVoltages[numNodes];
    double input;
    double previousInput;
    NodeVoltages nodeVoltages[numNodes];
    double capacitorCurrents[numCapacitors]; ///< each capacitor's current at the previous sample
    double nodeOutputs[numNodes];            ///< the node voltages of the last sample
    std::uint32_t outputNode;
    double stepFactor;
    std::int32_t iterationBudget;
    float tolerance;
    Diagnostics diagnostics;

private:
    void fail() noexcept;
};

using BrannochReravuZoduzirirCleanCore1 = CleanCircuitSolver<BrannochReravuZoduzirirCleanCircuit1>;
using BrannochReravuZoduzirirCleanCore2 = CleanCircuitSolver<BrannochReravuZoduzirirCleanCircuit2>;

extern template class CleanCircuitSolver<BrannochReravuZoduzirirCleanCircuit1>;
extern template class CleanCircuitSolver<BrannochReravuZoduzirirCleanCircuit2>;

} // namespace VantorLib
