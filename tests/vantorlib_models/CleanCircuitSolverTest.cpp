// The two clean-channel circuit solvers of the BrannochReravuZoduzirir head: their tables digit for digit, the DC
// operating point through the residual hook, idle, the substitutions of circuit 1, the bright capacitor, the
// iteration schedule and its failures, rate changes, bad input, hot input and the real-time rule. The transient and
// small-signal responses against numpy references: tests/probe/check_brannoch_clean.py.

#include "VantorLib/models/BrannochReravuZoduzirir/CleanCircuitSolver.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"

#include "AllocationCounter.h"
#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CleanCircuitSolverTestFile
{

namespace
{
using namespace VantorLib;
namespace Sets = BrannochReravuZoduzirirTriodeModels;
using Core1 = BrannochReravuZoduzirirCleanCore1;
using Core2 = BrannochReravuZoduzirirCleanCore2;

constexpr float rate = 176400.0f;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
constexpr double idleFollower = 191.4935004452024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double hotSeconds = 2.0;
#else
constexpr double hotSeconds = 60.0;
#endif

template <typename Core>
std::unique_ptr<Core> make (float sampleRate = rate)
{
    return std::make_unique<Core> (sampleRate, Sets::hdModel(), Sets::hdModel());
}

/** The chained pair as the preamp runs it: circuit 2 takes circuit 1's output of the same sample. */
struct Chain
{
    std::unique_ptr<Core1> first = make<Core1>();
    std::unique_ptr<Core2> second = make<Core2>();

    double process (double x) { return second->process (first->process (x)); }
};

std::vector<double> sine (double amplitude, double frequency, int length, double sampleRate = rate)
{
    std::vector<double> x (static_cast<size_t> (length));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (n) / sampleRate);
    return x;
}

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

/** Everything a sample leaves for the next, bit for bit. */
template <typename Core>
bool sameState (const Core& a, const Core& b)
{
    bool same = sameBits (a.previousInput, b.previousInput);
    for (int n = 0; n < Core::numNodes; ++n)
        same = same && sameBits (a.nodeVoltages[n].previousVoltages, b.nodeVoltages[n].previousVoltages) &&
               sameBits (a.nodeVoltages[n].olderVoltages, b.nodeVoltages[n].olderVoltages) &&
               sameBits (a.nodeOutputs[n], b.nodeOutputs[n]);
    for (int m = 0; m < Core::numCapacitors; ++m)
        same = same && sameBits (a.capacitorCurrents[m], b.capacitorCurrents[m]);
    return same;
}

/** The state after a failed sample: idle histories, zero previous input and capacitor currents, idle outputs. */
template <typename Core>
void expectFailedState (const Core& core)
{
    for (int n = 0; n < Core::numNodes; ++n)
    {
        EXPECT_TRUE (sameBits (core.nodeVoltages[n].previousVoltages, core.idleVoltages[n])) << n;
        EXPECT_TRUE (sameBits (core.nodeVoltages[n].olderVoltages, core.idleVoltages[n])) << n;
        EXPECT_TRUE (sameBits (core.nodeOutputs[n], core.idleVoltages[n])) << n;
    }
    EXPECT_TRUE (sameBits (core.previousInput, 0.0));
    for (int m = 0; m < Core::numCapacitors; ++m)
        EXPECT_TRUE (sameBits (core.capacitorCurrents[m], 0.0)) << m;
}

// --- knob slots as the head writes them -----------------------------------------------------------------------------

/** The two-slope taper, limited: 0.2 x up to 0.5, then 0.1 + 1.8 (x - 0.5), in single precision, brought into
    0.005 .. 0.995. */
float twoSlope (float x)
{
    const float t = x <= 0.5f ? 0.2f * x : 0.1f + 1.8f * (x - 0.5f);
    return std::max (std::min (t, 0.995f), 0.005f);
}

double leg (float t, float kiloOhms)
{
    return 1.0 / (static_cast<double> (t * kiloOhms) * 1000.0);
}

/** Every clean knob slot for the knob positions (Gain, Bass, Mid, Treble, Volume) and Clean Mode. */
struct CleanKnobs
{
    float gain = 0.5f, bass = 0.5f, mid = 0.5f, treble = 0.5f, volume = 0.5f;
    bool bright = false;

    void apply (Core1& first, Core2& second) const
    {
        const float g = twoSlope (gain), b = twoSlope (bass), m = twoSlope (mid), t = twoSlope (treble);
        first.components[11] = leg (1.0f - t, 250.0f);
        first.components[12] = leg (1.0f - g, 1000.0f);
        first.components[13] = leg (t, 250.0f);
        first.components[14] = bright ? 2.5e-10 : 0.0;
        first.components[16] = leg (b, 250.0f);
        first.components[18] = leg (m, 10.0f);
        first.components[19] = leg (g, 1000.0f);
        float v = volume / (5.5f - 4.5f * volume);
        v = std::max (std::min (v, 0.995f), 0.005f);
        const double d = v;
        second.components[10] = 1.0 / ((1.0 - d) * 1e6);
        second.components[11] = 1.0 / ((d * 1e6) * 1e6 / (d * 1e6 + 1e6));
    }
};

// --- tables ---------------------------------------------------------------------------------------------------------

double G (double ohms)
{
    return 1.0 / ohms;
}

TEST (CleanCircuitSolver, ComponentTables)
{
    const double first[27] = {
        348,       358,       G (220e3),       120e-12,   2.4e-12,         100e-9,        G (1.8e3),
        23e-6,     G (100e3), G (2.2e6),       220e-12,   G (0.9 * 250e3), G (0.9 * 1e6), G (0.1 * 250e3),
        0,         100e-9,    G (0.1 * 250e3), 47e-9,     G (0.1 * 10e3),  G (0.1 * 1e6), 2.4e-12,
        G (100e3), 120e-12,   47e-9,           G (1.8e3), 10e-6,           G (1.47e6)
    };
    const double second[18] = { 358,       381,       G (100e3), 120e-12,   2.4e-12,       47e-9,
                                G (1.8e3), 10e-6,     G (470e3), 220e-12,   G (846153.84), G (133333.34),
                                47e-9,     G (2.2e6), G (2.2e6), G (100e3), 47e-9,         G (55e3) };
    const auto a = make<Core1>();
    const auto b = make<Core2>();
    const int knobs1[] = { 11, 12, 13, 16, 18, 19 };
    for (int slot = 0; slot < 27; ++slot)
    {
        if (std::find (std::begin (knobs1), std::end (knobs1), slot) != std::end (knobs1))
            EXPECT_NEAR (a->components[slot], first[slot], 1e-7 * first[slot]) << "circuit 1 slot " << slot;
        else
            EXPECT_EQ (a->components[slot], first[slot]) << "circuit 1 slot " << slot;
    }
    for (int slot = 0; slot < 18; ++slot)
    {
        if (slot == 10 || slot == 11)
            EXPECT_NEAR (b->components[slot], second[slot], 1e-7 * second[slot]) << "circuit 2 slot " << slot;
        else
            EXPECT_EQ (b->components[slot], second[slot]) << "circuit 2 slot " << slot;
    }

    // The knob slots are the head's default records, formed its way (t in single precision).
    Core1 expected1 = *a;
    Core2 expected2 = *b;
    CleanKnobs{}.apply (expected1, expected2);
    for (const int slot : { 11, 12, 13, 14, 16, 18, 19 })
        EXPECT_TRUE (sameBits (a->components[slot], expected1.components[slot])) << slot;
    for (const int slot : { 10, 11 })
        EXPECT_TRUE (sameBits (b->components[slot], expected2.components[slot])) << slot;
    EXPECT_EQ (0.5f / (5.5f - 4.5f * 0.5f), 0.15384616f);
}

TEST (CleanCircuitSolver, IdleVoltageTablesAndSettings)
{
    const double first[12] = {
        168.74709969920451, 1.466614638828678,  -1.095337e-09, -1e-15, -0.0, 0.0, -1.095337e-09, -0.0, 1e-15,
        244.11860525240536, 2.0498651054585451, 2.26115e-10
    };
    const double second[8] = { 244.11860525229986, 2.049865105456786, 2.60632e-10,       1.84351e-10,
                               4.7022e-11,         190.4999999997906, 191.4935004452024, 3.787e-12 };
    const auto a = make<Core1>();
    const auto b = make<Core2>();
    for (int n = 0; n < 12; ++n)
    {
        EXPECT_TRUE (sameBits (a->idleVoltages[n], first[n])) << n; // the signs of the zeros too
        EXPECT_TRUE (sameBits (a->nodeVoltages[n].previousVoltages, first[n]));
        EXPECT_TRUE (sameBits (a->nodeVoltages[n].olderVoltages, first[n]));
        EXPECT_EQ (a->nodeOutputs[n], 0.0);
    }
    for (int n = 0; n < 8; ++n)
    {
        EXPECT_TRUE (sameBits (b->idleVoltages[n], second[n])) << n;
        EXPECT_TRUE (sameBits (b->nodeVoltages[n].previousVoltages, second[n]));
        EXPECT_EQ (b->nodeOutputs[n], 0.0);
    }
    EXPECT_EQ (a->outputNode, 8u);
    EXPECT_EQ (b->outputNode, 6u);
    for (const auto* settings : { &a->stepFactor, &b->stepFactor })
        EXPECT_EQ (*settings, 0.72);
    EXPECT_EQ (a->iterationBudget, 9);
    EXPECT_EQ (b->iterationBudget, 9);
    EXPECT_EQ (a->tolerance, 0.001f);
    EXPECT_EQ (static_cast<double> (b->tolerance), 0.0010000000474974513);
    EXPECT_EQ (a->sampleRate, rate);
    EXPECT_EQ (&a->deviceSetA, &Sets::hdModel());
    EXPECT_EQ (&b->deviceSetB, &Sets::hdModel());
    EXPECT_EQ (a->previousInput, 0.0);
    for (const double i : a->capacitorCurrents)
        EXPECT_EQ (i, 0.0);
}

TEST (CleanCircuitSolver, CapacitorTables)
{
    using T = CleanCircuitTerminal;
    const CleanCircuitCapacitor first[12] = { { 3, T::ground, 0 },  { 4, T::input, 0 }, { 5, 0, 2 },
                                              { 7, 1, T::ground },  { 10, 2, 3 },       { 14, 4, 8 },
                                              { 15, 6, 5 },         { 17, 6, 7 },       { 20, 8, 9 },
                                              { 22, T::ground, 9 }, { 23, 9, 11 },      { 25, 10, T::ground } };
    const CleanCircuitCapacitor second[7] = { { 3, T::ground, 0 }, { 4, T::input, 0 }, { 5, 0, 2 }, { 7, 1, T::ground },
                                              { 9, 2, 3 },         { 12, 4, 5 },       { 16, 6, 7 } };
    for (int m = 0; m < 12; ++m)
    {
        const auto& c = BrannochReravuZoduzirirCleanCircuit1::capacitors[m];
        EXPECT_TRUE (c.slot == first[m].slot && c.from == first[m].from && c.to == first[m].to) << "state " << m;
    }
    for (int m = 0; m < 7; ++m)
    {
        const auto& c = BrannochReravuZoduzirirCleanCircuit2::capacitors[m];
        EXPECT_TRUE (c.slot == second[m].slot && c.from == second[m].from && c.to == second[m].to) << "state " << m;
    }

    // Each direction as the solver applies it: one sample of a signal leaves each capacitor the current
    // g ((Va - Vb) - (Pa - Pb)) - i that its table row names.
    auto core = make<Core1>();
    const Core1 before = *core;
    core->process (0.3);
    const double fs = static_cast<double> (rate);
    for (int m = 0; m < 12; ++m)
    {
        const auto voltage = [&] (int terminal, const double* v, double x) {
            return terminal == T::ground ? 0.0 : terminal == T::input ? x : v[terminal];
        };
        double now[12], then[12];
        for (int n = 0; n < 12; ++n)
        {
            now[n] = core->nodeOutputs[n];
            then[n] = before.nodeVoltages[n].previousVoltages;
        }
        const auto& c = first[m];
        const double g = 2.0 * core->components[c.slot] * fs;
        const double expected = core->components[c.slot] == 0.0
                                    ? 0.0
                                    : g * ((voltage (c.from, now, 0.3) - voltage (c.to, now, 0.3)) -
                                           (voltage (c.from, then, 0.0) - voltage (c.to, then, 0.0)));
        EXPECT_NEAR (core->capacitorCurrents[m], expected, 1e-15 + 1e-12 * std::abs (expected)) << m;
    }
}

// --- the linear solves -----------------------------------------------------------------------------------------------

/** Reference: dense Gaussian elimination with partial pivoting. */
template <int N>
void denseSolve (double (&j)[N][N], double (&f)[N], double (&d)[N])
{
    for (int k = 0; k < N; ++k)
    {
        int pivot = k;
        for (int r = k + 1; r < N; ++r)
            if (std::abs (j[r][k]) > std::abs (j[pivot][k]))
                pivot = r;
        std::swap (j[k], j[pivot]);
        std::swap (f[k], f[pivot]);
        for (int r = k + 1; r < N; ++r)
        {
            const double l = j[r][k] / j[k][k];
            for (int c = k; c < N; ++c)
                j[r][c] -= l * j[k][c];
            f[r] -= l * f[k];
        }
    }
    for (int k = N - 1; k >= 0; --k)
    {
        double sum = f[k];
        for (int c = k + 1; c < N; ++c)
            sum -= j[k][c] * d[c];
        d[k] = sum / j[k][k];
    }
}

/** The structured solve of a circuit against the dense reference on random systems of its pattern: negative
    diagonals with off-diagonal couplings of either sign, some as large as the diagonal (transconductances). The
    entries outside the pattern hold NaN, which the structured solve must never read. */
template <typename Circuit, int N>
void expectSolveMatchesDense (const std::vector<std::pair<int, int>>& pattern)
{
    std::uint64_t state = 88172645463325252ull;
    const auto uniform = [&state]
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double> (state >> 11) * 0x1.0p-53;
    };
    for (int trial = 0; trial < 200; ++trial)
    {
        double j[N][N], reference[N][N], f[N], fReference[N], d[N], dReference[N];
        for (int r = 0; r < N; ++r)
        {
            for (int c = 0; c < N; ++c)
                reference[r][c] = 0.0;
            fReference[r] = f[r] = uniform() * 2.0 - 1.0;
        }
        for (const auto& [r, c] : pattern)
            reference[r][c] = r == c ? -(0.5 + std::pow (10.0, uniform() * 6.0 - 3.0))
                                     : (uniform() * 2.0 - 1.0) * std::pow (10.0, uniform() * 3.0 - 3.0);
        for (int r = 0; r < N; ++r)
        {
            double sum = 0.0;
            for (int c = 0; c < N; ++c)
                sum += c == r ? 0.0 : std::abs (reference[r][c]);
            reference[r][r] -= sum; // dominant, as a nodal matrix
            for (int c = 0; c < N; ++c)
                j[r][c] = notANumber;
        }
        for (const auto& [r, c] : pattern)
            j[r][c] = reference[r][c];
        Circuit::solve (j, f, d);
        denseSolve (reference, fReference, dReference);
        for (int k = 0; k < N; ++k)
            ASSERT_NEAR (d[k], dReference[k], 1e-12 * (1.0 + std::abs (dReference[k]))) << trial << " " << k;
    }
}

TEST (CleanCircuitSolver, StructuredSolvesMatchTheDenseSolve)
{
    // Circuit 1 by variable (nodes 0, 2, 4, 5, 6, 8, 9): the node couplings 0-2, 2-4, 2-6, 4-5, 4-8, 5-6, 8-9.
    std::vector<std::pair<int, int>> first;
    for (int k = 0; k < 7; ++k)
        first.emplace_back (k, k);
    for (const auto& [a, b] : { std::pair (0, 1), { 1, 2 }, { 1, 4 }, { 2, 3 }, { 2, 5 }, { 3, 4 }, { 5, 6 } })
    {
        first.emplace_back (a, b);
        first.emplace_back (b, a);
    }
    expectSolveMatchesDense<BrannochReravuZoduzirirCleanCircuit1, 7> (first);
    // Circuit 2: the chain 1-0-2-3-4-5-6-7.
    std::vector<std::pair<int, int>> second;
    for (int k = 0; k < 8; ++k)
        second.emplace_back (k, k);
    for (const auto& [a, b] : { std::pair (1, 0), { 0, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 } })
    {
        second.emplace_back (a, b);
        second.emplace_back (b, a);
    }
    expectSolveMatchesDense<BrannochReravuZoduzirirCleanCircuit2, 8> (second);
}

// --- the DC operating point -----------------------------------------------------------------------------------------

TEST (CleanCircuitSolver, IdleVoltagesSolveTheNodeEquations)
{
    const auto a = make<Core1>();
    const auto b = make<Core2>();
    double fa[12], fb[8];
    a->computeResiduals (a->idleVoltages, 0.0, fa);
    b->computeResiduals (b->idleVoltages, 0.0, fb);
    for (int n = 0; n < 12; ++n)
        EXPECT_LE (std::abs (fa[n]), 1e-14) << "circuit 1 node " << n;
    for (int n = 0; n < 8; ++n)
        EXPECT_LE (std::abs (fb[n]), 1e-14) << "circuit 2 node " << n;

    // The idle plate currents of the three triodes.
    const auto& plate = *Sets::hdModel().plateCurrentModel;
    const double* v1 = a->idleVoltages;
    const double* v2 = b->idleVoltages;
    EXPECT_NEAR (plate.calculatePlateCurrent (0.0, v1[1], v1[0]), 0.815e-3, 0.0005e-3);
    EXPECT_NEAR (plate.calculatePlateCurrent (v1[8], v1[10], v1[9]), 1.139e-3, 0.0005e-3);
    EXPECT_NEAR (plate.calculatePlateCurrent (0.0, v2[1], v2[0]), 1.139e-3, 0.0005e-3);
    EXPECT_NEAR (plate.calculatePlateCurrent (v2[5], v2[6], 381.0), 1.915e-3, 0.0005e-3);
}

void expectSilentIdle (Chain& chain)
{
    int slow = 0;
    double worst1 = 0.0, worst2 = 0.0;
    for (int n = 0; n < static_cast<int> (rate); ++n)
    {
        const double y = chain.process (0.0);
        slow += chain.first->diagnostics.lastIterations != 1 || chain.second->diagnostics.lastIterations != 1;
        worst1 = std::max (worst1, std::abs (chain.first->nodeOutputs[8] - 1e-15));
        worst2 = std::max (worst2, std::abs (y - idleFollower));
    }
    EXPECT_EQ (slow, 0) << "samples that took more than one iteration";
    EXPECT_LE (worst1, 1e-6);
    EXPECT_LE (worst2, 1e-6);
    EXPECT_EQ (chain.first->diagnostics.failures + chain.second->diagnostics.failures, 0u);
}

TEST (CleanCircuitSolver, IdleInputGivesTheIdleOutputsInOneIteration)
{
    Chain chain;
    const double g = chain.first->process (0.0);
    EXPECT_LE (std::abs (g - 1e-15), 0.001);
    EXPECT_EQ (chain.first->diagnostics.lastIterations, 1);
    const double k = chain.second->process (0.0);
    EXPECT_NEAR (k, idleFollower, 0.001);
    EXPECT_EQ (chain.second->diagnostics.lastIterations, 1);
    std::printf ("first idle sample: circuit 1 %.6g V, circuit 2 %.16g V\n", g, k);
}

TEST (CleanCircuitSolver, SilenceStaysAtTheIdlePoint)
{
    Chain chain;
    expectSilentIdle (chain);
    for (const double x : sine (1.0, 220.0, 5000))
        chain.process (x);
    chain.first->resetToIdle();
    chain.second->resetToIdle();
    for (const double y : chain.second->nodeOutputs)
        EXPECT_EQ (y, 0.0); // a reset zeroes the outputs
    expectSilentIdle (chain);
}

// --- substitutions and the bright capacitor -------------------------------------------------------------------------

/** What a step of at most the tolerance in every voltage can move F_n by: sum_k |dF_n / dV_k| 0.001, the
    derivatives by central differences of the residual hook. */
template <typename Core>
std::vector<double> stepAllowance (const Core& core, const double (&v)[Core::numNodes], double x)
{
    std::vector<double> allowance (Core::numNodes, 0.0);
    for (int k = 0; k < Core::numNodes; ++k)
    {
        double up[Core::numNodes], down[Core::numNodes], fUp[Core::numNodes], fDown[Core::numNodes];
        std::copy (std::begin (v), std::end (v), up);
        std::copy (std::begin (v), std::end (v), down);
        const double h = 1e-6;
        up[k] += h;
        down[k] -= h;
        core.computeResiduals (up, x, fUp);
        core.computeResiduals (down, x, fDown);
        for (int n = 0; n < Core::numNodes; ++n)
            allowance[static_cast<size_t> (n)] += std::abs ((fUp[n] - fDown[n]) / (2.0 * h)) * 0.001;
    }
    return allowance;
}

TEST (CleanCircuitSolver, SubstitutedNodesSolveTheirEquations)
{
    for (const bool bright : { false, true })
    {
        Chain chain;
        CleanKnobs knobs;
        knobs.bright = bright;
        knobs.apply (*chain.first, *chain.second);
        const auto x = sine (1.5, 110.0, 3000);
        for (size_t n = 0; n + 1 < x.size(); ++n)
            chain.process (x[n]);

        const Core1 before = *chain.first;
        const Core2 before2 = *chain.second;
        const double g = chain.first->process (x.back());
        chain.second->process (g);
        ASSERT_EQ (chain.first->diagnostics.failures, 0u);
        double f[12];
        before.computeResiduals (chain.first->nodeOutputs, x.back(), f);
        const auto allowed = stepAllowance (before, chain.first->nodeOutputs, x.back());
        // To rounding: the companion currents are differences of node voltages of up to a few hundred volts times
        // conductances of up to 0.017 S, whose last bits are some 1e-16 A.
        for (const int n : { 3, 7, 11 })
            EXPECT_LE (std::abs (f[n]), 2e-15) << "node " << n;
        for (const int n : { 0, 1, 2, 4, 5, 6, 8, 9, 10 })
            EXPECT_LE (std::abs (f[n]), allowed[static_cast<size_t> (n)]) << "node " << n;

        double f2[8];
        before2.computeResiduals (chain.second->nodeOutputs, g, f2);
        const auto allowed2 = stepAllowance (before2, chain.second->nodeOutputs, g);
        for (int n = 0; n < 8; ++n)
            EXPECT_LE (std::abs (f2[n]), allowed2[static_cast<size_t> (n)]) << "circuit 2 node " << n;
    }
}

TEST (CleanCircuitSolver, BrightCapacitorSwitching)
{
    constexpr int bright = 5; // the capacitor state of slot 14, node 4 to node 8
    Chain chain;
    CleanKnobs knobs;
    knobs.bright = true;
    knobs.apply (*chain.first, *chain.second);
    const auto x = sine (0.8, 1500.0, 2000);
    for (size_t n = 0; n < 1000; ++n)
        chain.process (x[n]);
    Core1& core = *chain.first;
    ASSERT_NE (core.capacitorCurrents[bright], 0.0);

    // Off: the stored current no longer counts, from the next iteration on.
    core.components[14] = 0.0;
    Core1 cleared = core;
    cleared.capacitorCurrents[bright] = 0.0;
    double v[12], f[12], fCleared[12];
    for (int n = 0; n < 12; ++n)
        v[n] = core.nodeVoltages[n].previousVoltages + 0.01 * n;
    core.computeResiduals (v, x[1000], f);
    cleared.computeResiduals (v, x[1000], fCleared);
    for (int n = 0; n < 12; ++n)
        EXPECT_TRUE (sameBits (f[n], fCleared[n])) << n;
    core.process (x[1000]);
    cleared.process (x[1000]);
    EXPECT_TRUE (sameState (core, cleared));
    EXPECT_TRUE (sameBits (core.capacitorCurrents[bright], 0.0)); // the commit stores 0 as well
    for (size_t n = 1001; n < 1100; ++n)
    {
        core.process (x[n]);
        EXPECT_TRUE (sameBits (core.capacitorCurrents[bright], 0.0));
    }

    // On again: it starts from a stored current of 0, so its first current is g ((V4 - V8) - (P4 - P8)).
    core.components[14] = 2.5e-10;
    const Core1 before = core;
    core.process (x[1100]);
    const double g14 = 2.0 * 2.5e-10 * static_cast<double> (rate);
    const double across = core.nodeOutputs[4] - core.nodeOutputs[8];
    const double acrossBefore = before.nodeVoltages[4].previousVoltages - before.nodeVoltages[8].previousVoltages;
    EXPECT_EQ (core.capacitorCurrents[bright], g14 * (across - acrossBefore));
    EXPECT_NE (core.capacitorCurrents[bright], 0.0);
}

// --- schedule and failures ------------------------------------------------------------------------------------------

/** hdModel's plate law, recording the voltages of each call; it can return a NaN current at one call. */
struct SpyPlate : VantorTriodePlateCurrentModel
{
    mutable std::vector<double> vk, vp;
    mutable int calls = 0;
    int poisonAt = -1;   // the first call that returns a NaN (counted from 0)
    int poisonCount = 1; // how many calls from there on do

    SpyPlate() : VantorTriodePlateCurrentModel (Sets::vantorTriodePlateCurrentModel()) {}

    void calculatePlateCurrentAndDerivatives (double g, double k, double p, double& i, double& dg, double& dk,
                                              double& dp) const noexcept override
    {
        vk.push_back (k);
        vp.push_back (p);
        VantorTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives (g, k, p, i, dg, dk, dp);
        if (poisonAt >= 0 && calls >= poisonAt && calls < poisonAt + poisonCount)
            i = notANumber;
        ++calls;
    }
};

/** A solver whose triode A runs through the spy. */
template <typename Core>
struct Spied
{
    SpyPlate plate;
    TriodeModel setA = Sets::hdModel();
    std::unique_ptr<Core> core;

    Spied()
    {
        setA.plateCurrentModel = &plate;
        core = std::make_unique<Core> (rate, setA, Sets::hdModel());
    }
};

template <typename Core>
void expectScheduleRunsOutAndFails()
{
    Spied<Core> spied;
    Core& core = *spied.core;
    for (const double x : sine (0.5, 110.0, 600))
        core.process (x);
    ASSERT_EQ (core.diagnostics.failures, 0u);
    double previous[Core::numNodes];
    for (int n = 0; n < Core::numNodes; ++n)
        previous[n] = core.nodeVoltages[n].previousVoltages;

    core.tolerance = 0.0f; // nothing converges
    spied.plate.vk.clear();
    spied.plate.vp.clear();
    const double y = core.process (0.3);
    EXPECT_EQ (core.diagnostics.lastIterations, 10 + 19 + 37 + 1);
    EXPECT_EQ (core.diagnostics.lastPasses, 4);
    EXPECT_EQ (core.diagnostics.lastStepFactor, 0.72 * 0.72 * 0.72);
    EXPECT_EQ (core.diagnostics.failures, 1u);
    EXPECT_TRUE (sameBits (y, core.idleVoltages[core.outputNode]));
    expectFailedState (core);

    // Each pass after the first starts again from the previous sample's voltages (triode A sees V1, V0).
    ASSERT_EQ (spied.plate.vk.size(), 67u);
    for (const size_t first : { 10u, 29u, 66u })
    {
        EXPECT_TRUE (sameBits (spied.plate.vk[first], previous[1])) << first;
        EXPECT_TRUE (sameBits (spied.plate.vp[first], previous[0])) << first;
    }
    EXPECT_FALSE (sameBits (spied.plate.vp[0], previous[0])); // the first pass starts from the extrapolation
}

TEST (CleanCircuitSolver, ScheduleRunsOutAndFails)
{
    expectScheduleRunsOutAndFails<Core1>();
    expectScheduleRunsOutAndFails<Core2>();
}

template <typename Core>
void expectLastIterationNeverConverges()
{
    // At rest, the first iteration of each of the first three passes returns a NaN, which ends the pass; the one
    // iteration of the last pass starts from the previous sample's solution with the same input, so its step is
    // far within the tolerance, and still the sample fails.
    Spied<Core> spied;
    Core& core = *spied.core;
    for (int n = 0; n < 10; ++n)
        core.process (0.0);
    spied.plate.poisonAt = spied.plate.calls;
    spied.plate.poisonCount = 3;
    const double y = core.process (0.0);
    EXPECT_EQ (core.diagnostics.lastIterations, 4);
    EXPECT_EQ (core.diagnostics.lastPasses, 4);
    EXPECT_EQ (core.diagnostics.lastStepFactor, 0.72 * 0.72 * 0.72);
    EXPECT_EQ (core.diagnostics.failures, 1u);
    EXPECT_TRUE (sameBits (y, core.idleVoltages[core.outputNode]));

    // The same iteration converges when it is the first of a sample.
    core.process (0.0);
    EXPECT_EQ (core.diagnostics.lastIterations, 1);
    EXPECT_EQ (core.diagnostics.failures, 1u);
}

TEST (CleanCircuitSolver, LastIterationNeverConverges)
{
    expectLastIterationNeverConverges<Core1>();
    expectLastIterationNeverConverges<Core2>();
}

TEST (CleanCircuitSolver, FailedFirstCircuitHandsOnItsIdleOutput)
{
    Chain reference, failing;
    const auto x = sine (0.5, 110.0, 3000);
    constexpr size_t failAt = 2000;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double expected = reference.process (x[n]);
        failing.first->tolerance = n == failAt ? 0.0f : 0.001f;
        const double g = failing.first->process (x[n]);
        const double k = failing.second->process (g);
        if (n < failAt)
        {
            ASSERT_EQ (k, expected);
        }
        if (n == failAt)
        {
            EXPECT_EQ (g, 1e-15); // circuit 1's idle output
            EXPECT_EQ (failing.first->diagnostics.failures, 1u);
            EXPECT_EQ (failing.second->diagnostics.failures, 0u);
            EXPECT_LE (std::abs (k - idleFollower), std::abs (expected - idleFollower) + 5.0);
        }
    }
}

TEST (CleanCircuitSolver, FailedSecondCircuitOutputsTheIdleVoltage)
{
    // The follower idles near 191.49 V: a failure in a running signal shows as a return to idle for one sample,
    // never as a step to 0 V.
    Chain reference, failing;
    const auto x = sine (0.5, 110.0, 3000);
    constexpr size_t failAt = 2200;
    double largest = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double expected = reference.process (x[n]);
        largest = std::max (largest, std::abs (expected - idleFollower));
        failing.second->tolerance = n == failAt ? 0.0f : 0.001f;
        const double k = failing.process (x[n]);
        if (n == failAt)
        {
            EXPECT_TRUE (sameBits (k, idleFollower));
            expectFailedState (*failing.second);
        }
        EXPECT_LE (std::abs (k - idleFollower), largest + 1.0) << n;
    }
    EXPECT_EQ (failing.second->diagnostics.failures, 1u);
    EXPECT_GT (largest, 1.0);
}

template <typename Core>
void expectNonFiniteInputFailsAtOnce()
{
    for (const double bad : { notANumber, infinity, -infinity })
    {
        Spied<Core> spied;
        Core& core = *spied.core;
        for (const double x : sine (0.5, 110.0, 300))
            core.process (x);
        const int callsBefore = spied.plate.calls;
        const double y = core.process (bad);
        EXPECT_EQ (spied.plate.calls, callsBefore) << "the schedule ran on " << bad;
        EXPECT_EQ (core.diagnostics.lastIterations, 0);
        EXPECT_EQ (core.diagnostics.failures, 1u);
        EXPECT_TRUE (sameBits (y, core.idleVoltages[core.outputNode]));
        expectFailedState (core);

        // The next finite sample continues from the idle point, as a reset solver.
        auto fresh = make<Core>();
        for (const double x : sine (0.5, 110.0, 50))
        {
            core.process (x);
            fresh->process (x);
        }
        EXPECT_TRUE (sameState (core, *fresh)) << bad;
    }
}

TEST (CleanCircuitSolver, NonFiniteInputFailsAtOnce)
{
    expectNonFiniteInputFailsAtOnce<Core1>();
    expectNonFiniteInputFailsAtOnce<Core2>();
}

template <typename Core>
void expectNonFiniteStepEndsOnlyItsPass (double drive)
{
    // A law that returns a NaN once, early in the first pass: the pass ends at once, a restart converges, and
    // output and state are those of running the pass out.
    for (const int poisonCall : { 0, 1 })
    {
        Spied<Core> quick, slow;
        slow.core->diagnostics.skipNonFinitePasses = false;
        for (const double x : sine (drive, 110.0, 700))
        {
            quick.core->process (x);
            slow.core->process (x);
        }
        quick.plate.poisonAt = quick.plate.calls + poisonCall;
        slow.plate.poisonAt = slow.plate.calls + poisonCall;
        quick.core->process (0.9 * drive);
        slow.core->process (0.9 * drive);
        EXPECT_TRUE (sameState (*quick.core, *slow.core)) << poisonCall;
        EXPECT_EQ (quick.core->diagnostics.failures, 0u);
        EXPECT_EQ (quick.core->diagnostics.lastPasses, 2);
        EXPECT_EQ (quick.core->diagnostics.lastIterations + (10 - 1 - poisonCall),
                   slow.core->diagnostics.lastIterations)
            << poisonCall;
    }
}

TEST (CleanCircuitSolver, NonFiniteStepEndsOnlyItsPass)
{
    expectNonFiniteStepEndsOnlyItsPass<Core1> (0.5);
    expectNonFiniteStepEndsOnlyItsPass<Core2> (0.5);
}

// --- rate and bad input ---------------------------------------------------------------------------------------------

TEST (CleanCircuitSolver, RateChangeKeepsTheState)
{
    Chain moved;
    for (const double x : sine (0.5, 110.0, 2000))
        moved.process (x);
    const Core1 before = *moved.first;
    moved.first->sampleRate = 96000.0f;
    EXPECT_TRUE (sameState (*moved.first, before));

    // From here on it runs as a solver built at the new rate that holds the same state.
    auto built = make<Core1> (96000.0f);
    built->previousInput = before.previousInput;
    for (int n = 0; n < 12; ++n)
    {
        built->nodeVoltages[n] = before.nodeVoltages[n];
        built->nodeOutputs[n] = before.nodeOutputs[n];
    }
    for (int m = 0; m < 12; ++m)
        built->capacitorCurrents[m] = before.capacitorCurrents[m];
    for (const double x : sine (0.5, 110.0, 500, 96000.0))
    {
        moved.first->process (x);
        built->process (x);
    }
    EXPECT_TRUE (sameState (*moved.first, *built));
}

/** Runs the chain over x; every node of both circuits finite after every sample, every failure leaving idle
    outputs. Returns the failures of both circuits. */
std::uint64_t runChecked (Chain& chain, const std::vector<double>& x)
{
    for (const double sample : x)
    {
        const auto failures1 = chain.first->diagnostics.failures;
        const auto failures2 = chain.second->diagnostics.failures;
        chain.process (sample);
        for (const double v : chain.first->nodeOutputs)
            EXPECT_TRUE (std::isfinite (v));
        for (const double v : chain.second->nodeOutputs)
            EXPECT_TRUE (std::isfinite (v));
        if (chain.first->diagnostics.failures != failures1)
            expectFailedState (*chain.first);
        if (chain.second->diagnostics.failures != failures2)
            expectFailedState (*chain.second);
        EXPECT_LE (chain.first->diagnostics.lastIterations, 67);
        EXPECT_LE (chain.second->diagnostics.lastIterations, 67);
    }
    return chain.first->diagnostics.failures + chain.second->diagnostics.failures;
}

TEST (CleanCircuitSolver, WildInputIsBounded)
{
    Chain chain;
    std::vector<double> x;
    for (int n = 0; n < 4000; ++n)
        x.push_back ((n / 150) % 2 == 0 ? 100.0 : -100.0);
    const auto failures = runChecked (chain, x);
    std::printf ("+-100 V square: %llu failures\n", static_cast<unsigned long long> (failures));
}

TEST (CleanCircuitSolver, UnusableRates)
{
    // A NaN rate makes every companion NaN: every sample fails, cleanly.
    {
        Chain chain;
        chain.first->sampleRate = chain.second->sampleRate = std::numeric_limits<float>::quiet_NaN();
        runChecked (chain, sine (0.5, 110.0, 100));
        EXPECT_EQ (chain.first->diagnostics.failures, 100u);
        EXPECT_EQ (chain.second->diagnostics.failures, 100u);
    }
    // A zero rate removes every capacitor, histories included. Circuit 2 then solves its resistive network, the
    // same point at every sample of a constant drive; circuit 1's cathodes, set by substitution, are held only by
    // their bypass capacitors, so without them its samples fail (cleanly, handing on the idle output).
    {
        Chain chain;
        for (const double x : sine (0.5, 110.0, 300))
            chain.process (x);
        chain.first->sampleRate = chain.second->sampleRate = 0.0f;
        runChecked (chain, std::vector<double> (300, 0.25));
        const double settled = chain.second->nodeOutputs[6];
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ (chain.process (0.25), settled);
        EXPECT_EQ (chain.second->diagnostics.failures, 0u);
        std::printf ("rate 0: circuit 1 failed %llu of 303 samples; circuit 2 settles at %.9g V\n",
                     static_cast<unsigned long long> (chain.first->diagnostics.failures), settled);
    }
}

TEST (CleanCircuitSolver, EmptyKnobSlotsRemoveTheirBranches)
{
    // Each knob slot at 0 alone leaves a solvable circuit. With all of them at 0 (the bright capacitor is off)
    // circuit 1's node 4 floats: every sample fails cleanly. At rate 0 anything may fail, but cleanly.
    std::vector<std::vector<int>> cases = {
        { 11 }, { 12 }, { 13 }, { 16 }, { 18 }, { 19 }, { 11, 12, 13, 16, 18, 19 }
    };
    for (const float sampleRate : { rate, 0.0f })
        for (const auto& slots : cases)
        {
            Chain chain;
            chain.first->sampleRate = chain.second->sampleRate = sampleRate;
            for (const int slot : slots)
                chain.first->components[slot] = 0.0;
            runChecked (chain, sine (0.5, 110.0, 400));
            if (sampleRate == rate)
            {
                EXPECT_EQ (chain.first->diagnostics.failures, slots.size() > 1 ? 400u : 0u) << slots.front();
                EXPECT_EQ (chain.second->diagnostics.failures, 0u);
            }
        }
    for (const int slot : { 10, 11 })
    {
        Chain chain;
        chain.second->components[slot] = 0.0;
        runChecked (chain, sine (0.5, 110.0, 400));
        EXPECT_EQ (chain.first->diagnostics.failures + chain.second->diagnostics.failures, 0u) << slot;
    }
    Chain both;
    both.second->components[10] = both.second->components[11] = 0.0; // node 4 kept by its coupling capacitor
    runChecked (both, sine (0.5, 110.0, 400));
    EXPECT_EQ (both.second->diagnostics.failures, 0u);
}

// --- hot input and the real-time rule -------------------------------------------------------------------------------

TEST (CleanCircuitSolver, HotInputStaysBoundedAndRepeatable)
{
    tessivar::test::SyntheticGuitarDISettings settings;
    settings.sampleRate = rate;
    settings.seconds = hotSeconds;
    settings.seed = 5150;
    settings.peak = std::pow (10.0, 12.0 / 20.0); // +12 dBFS peaks, fed as volts
    const auto di = tessivar::test::syntheticGuitarDI (settings);

    for (const float knob : { 0.0f, 1.0f })
    {
        CleanKnobs knobs{ knob, knob, knob, knob, knob, knob >= 0.5f };
        std::vector<double> first;
        for (int pass = 0; pass < 2; ++pass)
        {
            Chain chain;
            knobs.apply (*chain.first, *chain.second);
            std::vector<double> out;
            out.reserve (di.size());
            bool inRange = true, idleOnFailure = true;
            double sum = 0.0, iterations1 = 0.0, iterations2 = 0.0;
            int most1 = 0, most2 = 0;
            for (const double x : di)
            {
                const auto failuresBefore = chain.second->diagnostics.failures;
                const double y = chain.process (x);
                for (const double v : chain.first->nodeOutputs)
                    sum += v;
                for (const double v : chain.second->nodeOutputs)
                    sum += v;
                inRange = inRange && y >= 0.0 && y <= 381.0;
                if (chain.second->diagnostics.failures != failuresBefore)
                    idleOnFailure = idleOnFailure && sameBits (y, idleFollower);
                iterations1 += chain.first->diagnostics.lastIterations;
                iterations2 += chain.second->diagnostics.lastIterations;
                most1 = std::max (most1, static_cast<int> (chain.first->diagnostics.lastIterations));
                most2 = std::max (most2, static_cast<int> (chain.second->diagnostics.lastIterations));
                out.push_back (y);
            }
            EXPECT_TRUE (std::isfinite (sum)) << "knobs " << knob;
            EXPECT_TRUE (inRange) << "knobs " << knob;
            EXPECT_TRUE (idleOnFailure) << "knobs " << knob;
            const auto failures = chain.first->diagnostics.failures + chain.second->diagnostics.failures;
            EXPECT_EQ (failures, 0u) << "knobs " << knob;
            if (pass == 0)
            {
                const double samples = static_cast<double> (di.size());
                std::printf ("knobs %g: %g s of DI, %llu failures, iterations per sample %.4f (most %d) and %.4f "
                             "(most %d)\n",
                             knob, hotSeconds, static_cast<unsigned long long> (failures), iterations1 / samples, most1,
                             iterations2 / samples, most2);
                first = out;
            }
            else
                EXPECT_EQ (std::memcmp (first.data(), out.data(), out.size() * sizeof (double)), 0);
        }
    }
}

TEST (CleanCircuitSolver, ProcessAndResetDoNotAllocate)
{
    Chain chain;
    const auto x = sine (2.0, 110.0, 2000);
    tessivar::test::AllocationScope scope;
    for (const double sample : x)
        chain.process (sample);
    chain.process (notANumber);
    chain.first->tolerance = 0.0f;
    chain.process (0.1);
    chain.first->resetToIdle();
    chain.second->resetToIdle();
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace

} // namespace CleanCircuitSolverTestFile
