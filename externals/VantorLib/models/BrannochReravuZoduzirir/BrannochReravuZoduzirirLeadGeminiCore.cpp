#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirLeadGeminiCore.h"

#include "VantorLib/models/BrannochReravuZoduzirir/NodalNewtonScheme.h"

#include <array>
#include <cassert>
#include <cmath>
#include <utility>

namespace VantorLib
{

namespace
{

/** Construction values per slot and lane: supplies (V), conductances (S; 1.0 is a direct connection), capacitors
    (F); 0 removes the element. Lane k: triode A = gain stage k + 1, triode B = the next stage (lane 3: the cathode
    follower). */
constexpr double componentTable[27][4] = {
    { 348.0, 348.0, 358.0, 381.0 },                         // 0 supply of A
    { 348.0, 358.0, 381.0, 381.0 },                         // 1 supply of B
    { 1.0 / 220e3, 1.0 / 100e3, 1.0 / 100e3, 1.0 / 220e3 }, // 2 plate load A
    { 120e-12, 120e-12, 1e-9, 120e-12 },                    // 3 plate shunt A
    { 2.4e-12, 2.4e-12, 2.4e-12, 2.4e-12 },                 // 4 grid-plate A
    { 0.0, 0.0, 0.0, 1.0 },                                 // 5 direct coupling of A
    { 10e-9, 10e-9, 22e-9, 0.0 },                           // 6 coupling capacitor A
    { 1.0 / 1.8e3, 1.0 / 1.8e3, 1.0 / 39e3, 1.0 / 1.8e3 },  // 7 cathode R A
    { 1e-6, 1e-6, 0.0, 1e-6 },                              // 8 cathode bypass A
    { 1.0 / 2.2e6, 0.0, 1.0 / 330e3, 0.0 },                 // 9 node 2 to ground
    { 1.0 / 560e3, 1.0 / 470e3, 1.0, 1.0 },                 // 10 node 2 to node 3
    { 2.2e-9, 0.0, 0.0, 0.0 },                              // 11 capacitor 2-3
    { 1.0 / 450e3, 1.0, 1.0, 1.0 },                         // 12 node 3 to node 4
    { 0.0, 1.0 / 1e6, 0.0, 0.0 },                           // 13 node 3 to ground
    { 1.1e-9, 0.0, 0.0, 0.0 },                              // 14 capacitor 3-4
    { 1.0 / 470e3, 1.0, 1.0 / 220e3, 1.0 },                 // 15 grid stopper of B
    { 1.0 / 50e3, 0.0, 0.0, 0.0 },                          // 16 node 4 to ground
    { 2.4e-12, 2.4e-12, 2.4e-12, 2.4e-12 },                 // 17 grid-plate B
    { 20e-12, 0.0, 0.0, 0.0 },                              // 18 grid shunt of B
    { 1.0 / 100e3, 1.0 / 100e3, 1.0 / 220e3, 1.0 },         // 19 plate load of B
    { 120e-12, 1e-9, 120e-12, 0.0 },                        // 20 plate shunt of B
    { 10e-9, 22e-9, 22e-9, 22e-9 },                         // 21 output coupling B
    { 1.0 / 1.8e3, 1.0 / 39e3, 1.0 / 1.8e3, 1.0 / 100e3 },  // 22 cathode R B
    { 1e-6, 0.0, 1e-6, 220e-9 },                            // 23 cathode capacitor B
    { 1.0, 1.0, 1.0, 1.0 / 60e3 },                          // 24 node 8 to ground
    { 0.0, 0.0, 0.0, 500e-12 },                             // 25 capacitor 8 to ground
    { 1.0 / 1.47e6, 1.0 / 330e3, 0.0, 0.0 },                // 26 node 9 to ground
};

/** The DC operating point of each lane (V) with lane 0's input at 0 and lane k's at lane k - 1's node 5. */
constexpr double idleVoltageTable[10][4] = {
    { 171.726331167565, 237.66969215072692, 347.3136908576329, 188.11692576497268 },
    { 1.442239108628846, 1.985945541286844, 4.167660565522535, 1.578134243741169 },
    { 3.6005e-11, -1.859e-12, 5.172e-12, 188.11692576497268 },
    { 1.6984e-11, -1.258e-12, 5.172e-12, 188.11692576497268 },
    { 7.08e-13, -1.258e-12, 5.172e-12, 188.11692576497268 },
    { 7.08e-13, -1.258e-12, 5.17e-12, 188.11692576497268 },
    { 237.6696921507281, 347.3136908576136, 188.11692576497282, 380.99810798439694 },
    { 1.985945541286867, 4.16766056552232, 1.578134243741172, 189.20156030899943 },
    { 0.0, 0.0, 0.0, 5.668e-12 },
    { 3.152e-12, 6.766e-11, 19.86512364036384, 94.88601296031216 },
};

constexpr std::uint32_t outputNodes[4] = { 5, 5, 5, 7 };
constexpr double constructionStepFactor = 0.72;
constexpr std::int32_t constructionIterationBudget = 9;
constexpr float constructionTolerance = 0.001f;

template <typename Packed>
Packed lanesOf (const double (&row)[4]) noexcept
{
    return Packed (row[0], row[1], row[2], row[3]);
}
} // namespace

template <typename T, int Set>
BrannochReravuZoduzirirLeadGeminiCore<T, Set>::BrannochReravuZoduzirirLeadGeminiCore (float rate, const DeviceSet& setA,
                                                                                      const DeviceSet& setB) noexcept
    : deviceSetA (&setA), deviceSetB (&setB), sampleRate (rate), stepFactor (T (constructionStepFactor)),
      iterationBudget (constructionIterationBudget), tolerance (constructionTolerance)
{
    for (int slot = 0; slot < numSlots; ++slot)
        components[slot] = lanesOf<Packed> (componentTable[slot]);
    for (int node = 0; node < numNodes; ++node)
    {
        idleVoltages[node] = lanesOf<Packed> (idleVoltageTable[node]);
        nodeVoltages[node].voltages = idleVoltages[node];
    }
    for (int lane = 0; lane < numLanes; ++lane)
        outputNode[lane] = outputNodes[lane];
    resetToIdle();
}

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::resetToIdle() noexcept
{
    for (int node = 0; node < numNodes; ++node)
    {
        nodeVoltages[node].previousVoltages = idleVoltages[node];
        nodeVoltages[node].olderVoltages = idleVoltages[node];
        nodeOutputs[node] = Packed();
    }
    previousInputs = Packed();
    for (auto& current : capacitorCurrents)
        current = Packed();
    inputs = Packed();
}

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::setLeadGainLegs (T upperLegConductance,
                                                                     T lowerLegConductance) noexcept
{
    components[upperLeadGainLegSlot].set (0, upperLegConductance);
    components[lowerLeadGainLegSlot].set (0, lowerLegConductance);
}

template <typename T, int Set>
T BrannochReravuZoduzirirLeadGeminiCore<T, Set>::laneOutput (int lane) const noexcept
{
    assert (lane >= 0 && lane < numLanes && outputNode[lane] < static_cast<std::uint32_t> (numNodes));
    return nodeOutputs[outputNode[lane]].get (lane);
}

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::handOverLaneOutputs() noexcept
{
    const auto rounded = [this] (int lane) { return static_cast<T> (static_cast<float> (laneOutput (lane))); };
    inputs = Packed (inputs.get (0), rounded (0), rounded (1), rounded (2));
}

namespace
{
#if defined(__GNUC__)
#define VANTORLIB_LEAD_CORE_INLINE [[gnu::always_inline]] inline
#else
#define VANTORLIB_LEAD_CORE_INLINE inline
#endif

template <typename Packed, std::size_t N>
using Values = std::array<Packed, N>;

/** f (0), ..., f (N - 1) as an array, each element built once (no default construction first). */
template <std::size_t N, typename F>
VANTORLIB_LEAD_CORE_INLINE auto generate (F&& f)
{
    return [&]<std::size_t... I> (std::index_sequence<I...>)
    {
        return std::array<decltype (f (0)), N>{ f (I)... };
    }
    (std::make_index_sequence<N>());
}

/** The capacitors by state m: the slot of the capacitance. */
constexpr int capacitorSlots[12] = { 3, 4, 6, 8, 11, 14, 17, 18, 20, 21, 23, 25 };

/** The voltage across each capacitor, from terminal a to terminal b (0 for ground, the lane input u for triode A's
    grid), for the node voltages v (n). */
template <typename Packed, typename Voltage>
VANTORLIB_LEAD_CORE_INLINE Values<Packed, 12> acrossCapacitors (Voltage v, const Packed& u) noexcept
{
    const Packed zero;
    return { {
        zero - v (0), // ground -> 0
        u - v (0),    // input -> 0
        v (0) - v (2),
        v (1) - zero, // 1 -> ground
        v (2) - v (3), v (3) - v (4), v (5) - v (6),
        v (5) - zero, // 5 -> ground
        zero - v (6), // ground -> 6
        v (6) - v (9), v (7) - v (8),
        v (8) - zero, // 8 -> ground
    } };
}

/** The companion conductances g = 2 C fs of the twelve capacitors. */
template <typename Core>
VANTORLIB_LEAD_CORE_INLINE auto companionConductances (const Core& core) noexcept
{
    const double fs = static_cast<double> (core.sampleRate);
    return generate<12> ([&] (std::size_t m)
                         { return NodalNewton::companionConductance (core.components[capacitorSlots[m]], fs); });
}

/** The companion currents g (across - acrossBefore) - i of the twelve capacitors at the node voltages v. */
template <typename Core, typename Packed>
VANTORLIB_LEAD_CORE_INLINE Values<Packed, 12> companionCurrents (const Core& core, const Values<Packed, 12>& g,
                                                                 const Packed (&v)[10], const Packed& u,
                                                                 const Values<Packed, 12>& acrossBefore) noexcept
{
    const auto across = acrossCapacitors ([&v] (int n) -> const Packed& { return v[n]; }, u);
    return generate<12> (
        [&] (std::size_t m)
        {
            return NodalNewton::companionCurrent (core.components[capacitorSlots[m]], g[m], across[m], acrossBefore[m],
                                                  core.capacitorCurrents[m]);
        });
}

/** The four laws' currents and their derivatives by grid, cathode and plate. */
template <typename Packed>
struct LawValues
{
    Packed current, byVg, byVk, byVp;
};

template <typename Packed>
struct TriodeValues
{
    LawValues<Packed> gridA, plateA, gridB, plateB;
};

/** Grid A, plate A at (u, V1, V0), then grid B, plate B at (V5, V7, V6). */
template <typename Core, typename Packed>
VANTORLIB_LEAD_CORE_INLINE void triodes (const Core& core, const Packed (&v)[10], const Packed& u,
                                         TriodeValues<Packed>& t) noexcept
{
    core.deviceSetA->gridCurrentModel->calculateGridCurrentAndDerivatives (u, v[1], v[0], t.gridA.current, t.gridA.byVg,
                                                                           t.gridA.byVk, t.gridA.byVp);
    core.deviceSetA->plateCurrentModel->calculatePlateCurrentAndDerivatives (
        u, v[1], v[0], t.plateA.current, t.plateA.byVg, t.plateA.byVk, t.plateA.byVp);
    core.deviceSetB->gridCurrentModel->calculateGridCurrentAndDerivatives (v[5], v[7], v[6], t.gridB.current,
                                                                           t.gridB.byVg, t.gridB.byVk, t.gridB.byVp);
    core.deviceSetB->plateCurrentModel->calculatePlateCurrentAndDerivatives (
        v[5], v[7], v[6], t.plateB.current, t.plateB.byVg, t.plateB.byVk, t.plateB.byVp);
}

/** F_n, the sum of the currents into node n. */
template <typename Core, typename Packed>
VANTORLIB_LEAD_CORE_INLINE Values<Packed, 10> nodeResiduals (const Core& core, const Packed (&v)[10],
                                                             const Values<Packed, 12>& i,
                                                             const TriodeValues<Packed>& t) noexcept
{
    const Packed* c = core.components;
    const Packed& ipA = t.plateA.current;
    const Packed& igA = t.gridA.current;
    const Packed& ipB = t.plateB.current;
    const Packed& igB = t.gridB.current;
    return { {
        c[2] * (c[0] - v[0]) + i[0] + i[1] - c[5] * (v[0] - v[2]) - i[2] - ipA,
        ipA + igA - c[7] * v[1] - i[3],
        i[2] + c[5] * (v[0] - v[2]) - c[9] * v[2] - c[10] * (v[2] - v[3]) - i[4],
        i[4] + c[10] * (v[2] - v[3]) - c[12] * (v[3] - v[4]) - c[13] * v[3] - i[5],
        i[5] + c[12] * (v[3] - v[4]) - c[15] * (v[4] - v[5]) - c[16] * v[4],
        c[15] * (v[4] - v[5]) - i[6] - i[7] - igB,
        c[19] * (c[1] - v[6]) + i[8] + i[6] - i[9] - ipB,
        igB + ipB - c[22] * v[7] - i[10],
        i[10] - c[24] * v[8] - i[11],
        i[9] - c[26] * v[9],
    } };
}

/** The previous sample's voltage across each capacitor: fixed within a sample. */
template <typename Core>
VANTORLIB_LEAD_CORE_INLINE auto acrossBeforeOf (const Core& core) noexcept
{
    using Packed = typename Core::Packed;
    return acrossCapacitors ([&core] (int n) -> const Packed& { return core.nodeVoltages[n].previousVoltages; },
                             core.previousInputs);
}
} // namespace

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::computeResiduals (const Packed (&v)[numNodes], const Packed& u,
                                                                      Packed (&residuals)[numNodes]) const noexcept
{
    const auto g = companionConductances (*this);
    const auto i = companionCurrents (*this, g, v, u, acrossBeforeOf (*this));
    TriodeValues<Packed> t;
    triodes (*this, v, u, t);
    const auto f = nodeResiduals (*this, v, i, t);
    for (int n = 0; n < numNodes; ++n)
        residuals[n] = f[static_cast<std::size_t> (n)];
}

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::newtonStep (const Packed (&v)[numNodes], const Packed& u,
                                                                const std::array<Packed, numCapacitors>& acrossBefore,
                                                                Packed (&d)[numNodes]) const noexcept
{
    const auto g = companionConductances (*this);
    const auto i = companionCurrents (*this, g, v, u, acrossBefore);
    TriodeValues<Packed> t;
    triodes (*this, v, u, t);
    const auto f = nodeResiduals (*this, v, i, t);

    // The Jacobian dF_n/dV_j on the fixed pattern of the node equations. Capacitor state m has g[m]: 0 slot 3,
    // 1 slot 4, 2 slot 6, 3 slot 8, 4 slot 11, 5 slot 14, 6 slot 17, 7 slot 18, 8 slot 20, 9 slot 21, 10 slot 23,
    // 11 slot 25. Triode A enters by cathode (column 1) and plate (column 0), triode B by grid (5), cathode (7) and
    // plate (6).
    const Packed* c = components;
    const auto& gA = t.gridA;
    const auto& pA = t.plateA;
    const auto& gB = t.gridB;
    const auto& pB = t.plateB;

    const Packed j00 = -c[2] - g[0] - g[1] - c[5] - g[2] - pA.byVp;
    const Packed j01 = -pA.byVk;
    const Packed j02 = c[5] + g[2];
    const Packed j10 = pA.byVp + gA.byVp;
    Packed j11 = pA.byVk + gA.byVk - c[7] - g[3];
    const Packed j20 = g[2] + c[5];
    Packed j22 = -g[2] - c[5] - c[9] - c[10] - g[4];
    const Packed j23 = c[10] + g[4];
    const Packed j32 = g[4] + c[10];
    Packed j33 = -g[4] - c[10] - c[12] - c[13] - g[5];
    const Packed j34 = c[12] + g[5];
    const Packed j43 = g[5] + c[12];
    Packed j44 = -g[5] - c[12] - c[15] - c[16];
    const Packed j45 = c[15];
    const Packed j54 = c[15];
    Packed j55 = -c[15] - g[6] - g[7] - gB.byVg;
    Packed j56 = g[6] - gB.byVp;
    const Packed j57 = -gB.byVk;
    Packed j65 = g[6] - pB.byVg;
    Packed j66 = -c[19] - g[8] - g[6] - g[9] - pB.byVp;
    const Packed j67 = -pB.byVk;
    const Packed j69 = g[9];
    const Packed j75 = gB.byVg + pB.byVg;
    const Packed j76 = gB.byVp + pB.byVp;
    Packed j77 = gB.byVk + pB.byVk - c[22] - g[10];
    const Packed j78 = g[10];
    const Packed j87 = g[10];
    const Packed j88 = -g[10] - c[24] - g[11];
    const Packed j96 = g[9];
    const Packed j99 = -g[9] - c[26];

    Packed f1 = f[1], f2 = f[2], f3 = f[3], f4 = f[4], f5 = f[5], f6 = f[6], f7 = f[7];
    const Packed f0 = f[0], f8 = f[8], f9 = f[9];

    // Elimination without pivoting from both ends of the chain of nodes, which halves the chain of dependent
    // divisions: nodes 0-4 from the top, nodes 9, 8, 7, 6 from the bottom, node 5 last. The only fill-in is (1,2)
    // and (2,1).
    const Packed one (T (1));
    Packed l;

    // Top: 0, 1, 2, 3, 4.
    const Packed r0 = one / j00;
    l = j10 * r0;
    j11 = j11 - l * j01;
    const Packed j12 = -(l * j02);
    f1 = f1 - l * f0;
    l = j20 * r0;
    const Packed j21 = -(l * j01);
    j22 = j22 - l * j02;
    f2 = f2 - l * f0;
    const Packed r1 = one / j11;
    l = j21 * r1;
    j22 = j22 - l * j12;
    f2 = f2 - l * f1;
    const Packed r2 = one / j22;
    l = j32 * r2;
    j33 = j33 - l * j23;
    f3 = f3 - l * f2;
    const Packed r3 = one / j33;
    l = j43 * r3;
    j44 = j44 - l * j34;
    f4 = f4 - l * f3;
    const Packed r4 = one / j44;

    // Bottom: 9 (into row 6), 8 (into row 7), 7 (into rows 5 and 6), 6 (into row 5).
    const Packed r9 = one / j99;
    l = j69 * r9;
    j66 = j66 - l * j96;
    f6 = f6 - l * f9;
    const Packed r8 = one / j88;
    l = j78 * r8;
    j77 = j77 - l * j87;
    f7 = f7 - l * f8;
    const Packed r7 = one / j77;
    l = j57 * r7;
    j55 = j55 - l * j75;
    j56 = j56 - l * j76;
    f5 = f5 - l * f7;
    l = j67 * r7;
    j65 = j65 - l * j75;
    j66 = j66 - l * j76;
    f6 = f6 - l * f7;
    const Packed r6 = one / j66;
    l = j56 * r6;
    j55 = j55 - l * j65;
    f5 = f5 - l * f6;

    // Node 5 meets both ends: its row holds columns 4 and 5.
    l = j54 * r4;
    j55 = j55 - l * j45;
    f5 = f5 - l * f4;

    // Back substitution.
    d[5] = f5 / j55;
    d[4] = (f4 - j45 * d[5]) * r4;
    d[6] = (f6 - j65 * d[5]) * r6;
    d[3] = (f3 - j34 * d[4]) * r3;
    d[7] = (f7 - j75 * d[5] - j76 * d[6]) * r7;
    d[2] = (f2 - j23 * d[3]) * r2;
    d[8] = (f8 - j87 * d[7]) * r8;
    d[9] = (f9 - j96 * d[6]) * r9;
    d[1] = (f1 - j12 * d[2]) * r1;
    d[0] = (f0 - j01 * d[1] - j02 * d[2]) * r0;
}

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::commit (
    const Packed (&v)[numNodes], const Packed& u, const std::array<Packed, numCapacitors>& acrossBefore) noexcept
{
    const auto currents = companionCurrents (*this, companionConductances (*this), v, u, acrossBefore);
    for (int m = 0; m < numCapacitors; ++m)
        capacitorCurrents[m] = currents[static_cast<std::size_t> (m)];
    for (int node = 0; node < numNodes; ++node)
    {
        auto& n = nodeVoltages[node];
        n.olderVoltages = n.previousVoltages;
        n.previousVoltages = v[node];
        nodeOutputs[node] = v[node];
    }
    previousInputs = u;
}

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::fail() noexcept
{
    resetToIdle();
    // The outputs of a failed sample are the idle voltages, not 0 V: lane 3 idles at about 189 V, and a zero there
    // would be a full-scale step into the DC blocker behind it (and into the next lanes' inputs).
    for (int node = 0; node < numNodes; ++node)
        nodeOutputs[node] = idleVoltages[node];
    ++diagnostics.failures;
}

template <typename T, int Set>
void BrannochReravuZoduzirirLeadGeminiCore<T, Set>::process (T x) noexcept
{
    inputs.set (0, x);
    diagnostics.lastIterations = 0;
    diagnostics.lastPasses = 0;
    diagnostics.lastStepFactor = T (0);
    if (!std::isfinite (x))
    {
        // Never run the schedule on an input that cannot converge.
        fail();
        return;
    }

    const Packed u = inputs;
    const auto acrossBefore = acrossBeforeOf (*this);
    Packed v[numNodes];
    for (int node = 0; node < numNodes; ++node)
        v[node] = NodalNewton::predictedVoltage (nodeVoltages[node].previousVoltages, nodeVoltages[node].olderVoltages);

    const T limit = static_cast<T> (tolerance);
    NodalNewton::Schedule<Packed> schedule (iterationBudget);
    std::int32_t iterations = 0;
    std::int32_t passes = 1;
    bool failed = false;
    for (;;)
    {
        if (schedule.passIsOver())
        {
            schedule.restart (stepFactor);
            for (int node = 0; node < numNodes; ++node)
                v[node] = nodeVoltages[node].previousVoltages;
            ++passes;
        }

        Packed d[numNodes];
        newtonStep (v, u, acrossBefore, d);
        for (int node = 0; node < numNodes; ++node)
            v[node] = v[node] - schedule.stepFactor * d[node];
        ++iterations;

        if (schedule.hasFailed())
        {
            failed = true;
            break;
        }
        if (NodalNewton::allWithin (d, numNodes, limit))
            break;
        if (diagnostics.skipNonFinitePasses && !NodalNewton::allFinite (d, numNodes))
            schedule.endPass();
        schedule.next();
    }

    for (int node = 0; node < numNodes; ++node)
        nodeVoltages[node].voltages = v[node];
    diagnostics.lastIterations = iterations;
    diagnostics.lastPasses = passes;
    diagnostics.lastStepFactor = schedule.stepFactor.get (0);
    if (failed)
        fail();
    else
        commit (v, u, acrossBefore);
}

template class BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::sse2>;
template class BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::portable>;

} // namespace VantorLib
