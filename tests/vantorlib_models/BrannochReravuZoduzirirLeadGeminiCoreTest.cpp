// The lead core of the BrannochReravuZoduzirir head: its tables digit for digit, the idle point, latency of the
// lane pipeline, the iteration schedule and its failures, the lead-gain legs, rate changes, bad input, the SSE2 and
// portable builds against each other, hot input, and the real-time rule. The transient and small-signal responses
// against numpy references: tests/probe/check_brannoch_nodal.py.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirLeadGeminiCore.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"

#include "AllocationCounter.h"
#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirLeadGeminiCoreTestFile
{

namespace
{
using namespace VantorLib;
namespace Sets = BrannochReravuZoduzirirTriodeModels;

template <int Set>
using CoreOf = BrannochReravuZoduzirirLeadGeminiCore<double, Set>;
using Core = CoreOf<InstructionSet::sse2>;
using Packed = Core::Packed;

// The default for both the cores and sine(). A test that builds a core at another rate must pass
// that rate to sine() as well, or the frequency shifts.
constexpr float rate = 176400.0f;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
// Equals node 7 of lane 3 in the idle table below, the node from which lane 3 takes its output.
const double idleLead = 189.20156030899943;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// At 176400 Hz two seconds are 352800 samples and sixty are 10584000, and the hot-input test runs
// its signal four times. Instrumented builds therefore get the short signal.
constexpr double hotSeconds = 2.0;
#else
constexpr double hotSeconds = 60.0;
#endif

// The core keeps the addresses of the two device sets, as the settings test checks, so whatever is
// passed here has to outlive it.
std::unique_ptr<Core> makeCore (float sampleRate = rate)
{
    return std::make_unique<Core> (sampleRate, Sets::vectorizedTriodeModelDualLeadA(),
                                   Sets::vectorizedTriodeModelDualLeadB());
}

// Takes the device sets from the same instruction set as the core, so that the laws and the solver
// of one build are tested together.
template <int Set>
std::unique_ptr<CoreOf<Set>> makeCoreOf()
{
    const auto& sets = Sets::vectorizedLeadDeviceSets<Set>();
    return std::make_unique<CoreOf<Set>> (rate, sets.setA, sets.setB);
}

/** Each lane's output per sample. */
struct Outputs
{
    std::vector<double> lane[4];
};

/** Feeds x as the preamp does: lane 0 from x, each lane's output to the next lane (as float) after the sample. */
template <typename C>
Outputs run (C& core, const std::vector<double>& x)
{
    Outputs out;
    for (const double sample : x)
    {
        // The order matters: the outputs are read before the hand-over, and the hand-over follows
        // the solve, so lane k works on what lane k - 1 produced one sample earlier. Because the
        // last hand-over is done too, a second run() on the same core continues without a gap.
        core.process (sample);
        for (int lane = 0; lane < 4; ++lane)
            out.lane[lane].push_back (core.laneOutput (lane));
        core.handOverLaneOutputs();
    }
    return out;
}

// Starts at phase zero on every call, so two consecutive runs join with a jump in phase unless the
// first ends on a whole period.
std::vector<double> sine (double amplitude, double frequency, int length, double sampleRate = rate)
{
    std::vector<double> x (static_cast<size_t> (length));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (n) / sampleRate);
    return x;
}

// Compares the bits lane by lane, so -0.0 differs from 0.0 and a NaN matches an identical NaN.
bool sameBits (const Packed& a, const Packed& b)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const double x = a.get (lane), y = b.get (lane);
        if (std::memcmp (&x, &y, sizeof (double)) != 0)
            return false;
    }
    return true;
}

/** The carried state (everything a sample leaves for the next) of two cores bit for bit. */
template <typename C>
bool sameState (const C& a, const C& b)
{
    // Leaves out the diagnostics, the component table and the sample rate. Two cores that took
    // different numbers of iterations, or that have different rates, can therefore still count as
    // equal.
    bool same = sameBits (a.previousInputs, b.previousInputs) && sameBits (a.inputs, b.inputs);
    for (int n = 0; n < 10; ++n)
        same = same && sameBits (a.nodeVoltages[n].previousVoltages, b.nodeVoltages[n].previousVoltages) &&
               sameBits (a.nodeVoltages[n].olderVoltages, b.nodeVoltages[n].olderVoltages) &&
               sameBits (a.nodeOutputs[n], b.nodeOutputs[n]);
    for (int m = 0; m < 12; ++m)
        same = same && sameBits (a.capacitorCurrents[m], b.capacitorCurrents[m]);
    return same;
}

/** The state of a failed sample: idle histories, zero previous inputs, inputs and capacitor currents, and the idle
    voltages as node outputs. */
void expectFailedState (const Core& core)
{
    // Call this before handOverLaneOutputs(), which refills the inputs from the node outputs. Note
    // the difference from a reset, which leaves the node outputs at zero instead of the idle
    // voltages.
    for (int n = 0; n < 10; ++n)
    {
        EXPECT_TRUE (sameBits (core.nodeVoltages[n].previousVoltages, core.idleVoltages[n])) << n;
        EXPECT_TRUE (sameBits (core.nodeVoltages[n].olderVoltages, core.idleVoltages[n])) << n;
        EXPECT_TRUE (sameBits (core.nodeOutputs[n], core.idleVoltages[n])) << n;
    }
    EXPECT_TRUE (sameBits (core.previousInputs, Packed()));
    EXPECT_TRUE (sameBits (core.inputs, Packed()));
    for (int m = 0; m < 12; ++m)
        EXPECT_TRUE (sameBits (core.capacitorCurrents[m], Packed())) << m;
}

// --- tables ---------------------------------------------------------------------------------------------------------

constexpr double S = 1.0; // a direct connection
double G (double ohms)    // the conductance of a resistor
{
    return 1.0 / ohms;
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, ComponentTable)
{
    // Rows are slots and columns are lanes. A 0 leaves the element out of that lane and S joins
    // its two ends. Slots 12 and 16 of lane 0 are the pair that setLeadGainLegs() replaces; the
    // 450 kOhm and 50 kOhm here add up to the 500 kOhm used by leadGainLegs(), with t = 0.1.
    const double table[27][4] = {
        { 348, 348, 358, 381 },
        { 348, 358, 381, 381 },
        { G (220e3), G (100e3), G (100e3), G (220e3) },
        { 120e-12, 120e-12, 1e-9, 120e-12 },
        { 2.4e-12, 2.4e-12, 2.4e-12, 2.4e-12 },
        { 0, 0, 0, S },
        { 10e-9, 10e-9, 22e-9, 0 },
        { G (1.8e3), G (1.8e3), G (39e3), G (1.8e3) },
        { 1e-6, 1e-6, 0, 1e-6 },
        { G (2.2e6), 0, G (330e3), 0 },
        { G (560e3), G (470e3), S, S },
        { 2.2e-9, 0, 0, 0 },
        { G (450e3), S, S, S },
        { 0, G (1e6), 0, 0 },
        { 1.1e-9, 0, 0, 0 },
        { G (470e3), S, G (220e3), S },
        { G (50e3), 0, 0, 0 },
        { 2.4e-12, 2.4e-12, 2.4e-12, 2.4e-12 },
        { 20e-12, 0, 0, 0 },
        { G (100e3), G (100e3), G (220e3), S },
        { 120e-12, 1e-9, 120e-12, 0 },
        { 10e-9, 22e-9, 22e-9, 22e-9 },
        { G (1.8e3), G (39e3), G (1.8e3), G (100e3) },
        { 1e-6, 0, 1e-6, 220e-9 },
        { S, S, S, G (60e3) },
        { 0, 0, 0, 500e-12 },
        { G (1.47e6), G (330e3), 0, 0 },
    };
    const auto core = makeCore();
    // Exact comparison works because both sides must come from the same double operations; a
    // conductance rounded in another way would already show up here.
    for (int slot = 0; slot < 27; ++slot)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ (core->components[slot].get (lane), table[slot][lane]) << "slot " << slot << " lane " << lane;
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, IdleVoltageTableAndSettings)
{
    // Rows are nodes and columns are lanes. Neighbouring lanes overlap: nodes 6 and 7 of lane k
    // repeat nodes 0 and 1 of lane k + 1, for example 237.66969215 V in lanes 0 and 1. They agree
    // to about 2e-11 V, not to the last digit, so the entries cannot be copied across.
    const double table[10][4] = {
        { 171.726331167565, 237.66969215072692, 347.3136908576329, 188.11692576497268 },
        { 1.442239108628846, 1.985945541286844, 4.167660565522535, 1.578134243741169 },
        { 3.6005e-11, -1.859e-12, 5.172e-12, 188.11692576497268 },
        { 1.6984e-11, -1.258e-12, 5.172e-12, 188.11692576497268 },
        { 7.08e-13, -1.258e-12, 5.172e-12, 188.11692576497268 },
        { 7.08e-13, -1.258e-12, 5.17e-12, 188.11692576497268 },
        { 237.6696921507281, 347.3136908576136, 188.11692576497282, 380.99810798439694 },
        { 1.985945541286867, 4.16766056552232, 1.578134243741172, 189.20156030899943 },
        { 0, 0, 0, 5.668e-12 },
        { 3.152e-12, 6.766e-11, 19.86512364036384, 94.88601296031216 },
    };
    const auto core = makeCore();
    for (int node = 0; node < 10; ++node)
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_EQ (core->idleVoltages[node].get (lane), table[node][lane]) << "node " << node << " lane " << lane;
            EXPECT_EQ (core->nodeVoltages[node].previousVoltages.get (lane), table[node][lane]);
            EXPECT_EQ (core->nodeVoltages[node].olderVoltages.get (lane), table[node][lane]);
            // A new core has idle voltages in both histories but zeros as node outputs, since no
            // sample has been solved yet.
            EXPECT_EQ (core->nodeOutputs[node].get (lane), 0.0);
        }
    // Lanes 0 to 2 deliver node 5, which idles near 0 V, while lane 3 delivers node 7, which idles
    // at 189.2 V.
    const std::uint32_t outputNodes[4] = { 5, 5, 5, 7 };
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ (core->outputNode[lane], outputNodes[lane]);
        EXPECT_EQ (core->stepFactor.get (lane), 0.72);
        EXPECT_EQ (core->inputs.get (lane), 0.0);
        EXPECT_EQ (core->previousInputs.get (lane), 0.0);
    }
    for (const auto& current : core->capacitorCurrents)
        EXPECT_TRUE (sameBits (current, Packed()));
    EXPECT_EQ (core->iterationBudget, 9);
    EXPECT_EQ (core->tolerance, 0.001f);
    // The tolerance is held in single precision, and its widened value is what takes part in
    // double arithmetic. A double 0.001 would be slightly smaller and could change the iteration
    // counts.
    EXPECT_EQ (static_cast<double> (core->tolerance), 0.0010000000474974513);
    EXPECT_EQ (core->sampleRate, rate);
    // Compares addresses: the core must refer to the given sets and not to copies of them.
    EXPECT_EQ (core->deviceSetA, &Sets::vectorizedTriodeModelDualLeadA());
    EXPECT_EQ (core->deviceSetB, &Sets::vectorizedTriodeModelDualLeadB());
}

// --- the idle point -------------------------------------------------------------------------------------------------

TEST (BrannochReravuZoduzirirLeadGeminiCore, IdleVoltagesSolveTheNodeEquations)
{
    const auto core = makeCore();
    Packed v[10];
    for (int n = 0; n < 10; ++n)
        v[n] = core->idleVoltages[n];
    // Lane k > 0 is driven by lane k - 1's idle grid voltage (node 5).
    const Packed u (0.0, core->idleVoltages[5].get (0), core->idleVoltages[5].get (1), core->idleVoltages[5].get (2));
    core->previousInputs = u; // so that the grid-plate capacitor carries nothing either
    Packed f[10];
    // With the voltages equal to the histories, the inputs equal to the previous inputs and the
    // capacitor currents zero, nothing changes in time. What remains in f is the static current
    // balance of each node, which must vanish.
    core->computeResiduals (v, u, f);
    for (int n = 0; n < 10; ++n)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_LE (std::abs (f[n].get (lane)), 1e-13) << "node " << n << " lane " << lane;
}

void expectSilentIdle (Core& core)
{
    // One second at the default rate, 176400 samples, long enough for a slow drift away from the
    // idle point to show.
    const std::vector<double> silence (static_cast<size_t> (rate), 0.0);
    int slow = 0;
    double worstLead = 0.0, worstGrid = 0.0;
    for (const double x : silence)
    {
        core.process (x);
        // Adds 1 for each sample that did not finish in exactly one iteration, which is what a
        // start at the solution needs.
        slow += core.diagnostics.lastIterations != 1;
        worstLead = std::max (worstLead, std::abs (core.leadOutput() - idleLead));
        // Lanes 0 to 2 idle within 1e-10 V of zero, so their plain magnitude serves as the
        // deviation; lane 3 needs idleLead subtracted.
        for (int lane = 0; lane < 3; ++lane)
            worstGrid = std::max (worstGrid, std::abs (core.laneOutput (lane)));
        core.handOverLaneOutputs();
    }
    EXPECT_EQ (slow, 0) << "samples that took more than one iteration";
    EXPECT_LE (worstLead, 1e-6);
    EXPECT_LE (worstGrid, 1e-6);
    EXPECT_EQ (core.diagnostics.failures, 0u);
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, SilenceStaysAtTheIdlePoint)
{
    auto core = makeCore();
    expectSilentIdle (*core);
    // Again after a signal and a reset.
    run (*core, sine (1.0, 220.0, 5000));
    // The signal before the reset moves the histories and capacitor currents. If the reset left
    // some of it behind, the second silent run would need extra iterations or stray from idle.
    core->resetToIdle();
    for (const auto& output : core->nodeOutputs)
        EXPECT_TRUE (sameBits (output, Packed()));
    expectSilentIdle (*core);
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, EachLaneAddsOneSampleOfLatency)
{
    constexpr int length = 400, stepAt = 300;
    auto silent = makeCore();
    auto stepped = makeCore();
    std::vector<double> x (length, 0.0);
    // The silent run must come first, because the step is written into the same vector afterwards.
    const Outputs quiet = run (*silent, x);
    for (int n = stepAt; n < length; ++n)
        x[static_cast<size_t> (n)] = 0.1;
    const Outputs moved = run (*stepped, x);
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto& a = quiet.lane[lane];
        const auto& b = moved.lane[lane];
        // Before its turn a lane sees exactly the silent input; it may still differ from the silent run in its
        // last bits, since the lanes share the schedule and take the extra iterations lane 0 needs for the step.
        double early = 0.0;
        // Lane k may first react at sample 300 + k, so lane 3 has to stay quiet up to and
        // including sample 302.
        for (int n = 0; n < stepAt + lane; ++n)
            early = std::max (early, std::abs (b[static_cast<size_t> (n)] - a[static_cast<size_t> (n)]));
        EXPECT_LE (early, 1e-12) << "lane " << lane;
        std::printf ("lane %d: largest difference before sample %d: %g V\n", lane, stepAt + lane, early);
        // The other half of the check: the lane does move at sample 300 + k, so the delay is
        // exactly one sample per lane and not more.
        EXPECT_GT (std::abs (b[static_cast<size_t> (stepAt + lane)] - a[static_cast<size_t> (stepAt + lane)]), 1e-6)
            << "lane " << lane;
    }
}

// --- schedule and failures ------------------------------------------------------------------------------------------

/** A four-lane law that passes through to another and records the voltages of each call, and can return a NaN
    current in one lane at one call. */
template <typename Interface>
struct Spy : Interface
{
    // Held by reference, so the wrapped law must outlive the spy.
    const Interface& real;
    // Mutable because the laws are evaluated through const methods, and the recording has to
    // happen inside them.
    mutable std::vector<Packed> vk, vp;
    mutable int calls = 0;
    // The count runs from construction and is not cleared with the recordings, so a test that has
    // already run samples must add its offset to calls. At -1 no call matches.
    int poisonAt = -1; // the call that returns a NaN (counted from 0)
    int poisonLane = 2;

    explicit Spy (const Interface& law) : real (law) {}
    const double* getParameters (int lane) const noexcept override { return real.getParameters (lane); }

    // The method pointer belongs to the interface and is called on the wrapped law, so one body
    // serves both kinds of spy and virtual dispatch reaches the real calculation. The voltages are
    // recorded before the call.
    void evaluate (const Packed& vg, const Packed& k, const Packed& p, Packed& i, Packed& dg, Packed& dk, Packed& dp,
                   void (Interface::*method) (const Packed&, const Packed&, const Packed&, Packed&, Packed&, Packed&,
                                              Packed&) const noexcept) const noexcept
    {
        vk.push_back (k);
        vp.push_back (p);
        (real.*method) (vg, k, p, i, dg, dk, dp);
        // Compares the index of this call and then advances the count. Only the current of one
        // lane is replaced; the derivatives and the other lanes keep their real values.
        if (calls++ == poisonAt)
            i.set (poisonLane, notANumber);
    }
};

struct SpyGrid : Spy<VectorizedTriodeGridCurrentModel<double, InstructionSet::sse2>>
{
    using Spy::Spy;
    void calculateGridCurrentAndDerivatives (const Packed& vg, const Packed& k, const Packed& p, Packed& i, Packed& dg,
                                             Packed& dk, Packed& dp) const noexcept override
    {
        // The method pointer is applied to the wrapped law and not to this object, so the call
        // does not come back to this override.
        evaluate (vg, k, p, i, dg, dk, dp, &VectorizedTriodeGridCurrentModel::calculateGridCurrentAndDerivatives);
    }
};

struct SpyPlate : Spy<VectorizedTriodePlateCurrentModel<double, InstructionSet::sse2>>
{
    using Spy::Spy;
    void calculatePlateCurrentAndDerivatives (const Packed& vg, const Packed& k, const Packed& p, Packed& i, Packed& dg,
                                              Packed& dk, Packed& dp) const noexcept override
    {
        // Called once per iteration by triode A, so the recorded calls of this spy also number the
        // iterations of a sample.
        evaluate (vg, k, p, i, dg, dk, dp, &VectorizedTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives);
    }
};

/** A core whose triode A runs through spies. */
struct SpiedCore
{
    // The order of the members matters: the core points to setA and setA to the spies. Declared
    // last, the core is destroyed first and its pointers stay valid until then.
    SpyGrid grid{ Sets::quadVectorizedQuadraticToLinearTriodeGridCurrentModel() };
    SpyPlate plate{ Sets::quadVectorizedVantorTriodePlateCurrentModel() };
    VectorizedTriodeModel<double, InstructionSet::sse2> setA = Sets::vectorizedTriodeModelDualLeadA();
    std::unique_ptr<Core> core;

    SpiedCore()
    {
        // setA is a copy, so putting in the spies leaves the shared device set, which the other
        // tests use, unchanged.
        setA.gridCurrentModel = &grid;
        setA.plateCurrentModel = &plate;
        core = std::make_unique<Core> (rate, setA, Sets::vectorizedTriodeModelDualLeadB());
    }
};

TEST (BrannochReravuZoduzirirLeadGeminiCore, ScheduleRunsOutAndFails)
{
    SpiedCore spied;
    Core& core = *spied.core;
    run (core, sine (0.5, 110.0, 600));
    ASSERT_EQ (core.diagnostics.failures, 0u);
    // Saved before the failing sample, because the failure overwrites these histories with the
    // idle voltages.
    Packed previous[10];
    for (int n = 0; n < 10; ++n)
        previous[n] = core.nodeVoltages[n].previousVoltages;

    core.tolerance = 0.0f; // nothing converges
    spied.plate.vk.clear();
    spied.plate.vp.clear();
    core.process (0.3);
    // The first three passes fit the budget of 9 as 9 + 1, 2 * 9 + 1 and 4 * 9 + 1 iterations, and
    // the last one has a single iteration: 67 in total.
    EXPECT_EQ (core.diagnostics.lastIterations, 10 + 19 + 37 + 1);
    EXPECT_EQ (core.diagnostics.lastPasses, 4);
    const Packed a (0.72);
    // The factor starts at 1 and is multiplied by 0.72 at each of the three restarts, which gives
    // 0.373248. Packed and scalar arithmetic must agree to the bit.
    EXPECT_EQ (core.diagnostics.lastStepFactor, (Packed (1.0) * a * a * a).get (0));
    EXPECT_EQ (core.diagnostics.lastStepFactor, 0.72 * 0.72 * 0.72);
    EXPECT_EQ (core.diagnostics.failures, 1u);
    expectFailedState (core);

    // Each pass after the first starts again from the previous sample's voltages (triode A sees V1, V0).
    ASSERT_EQ (spied.plate.vk.size(), 67u);
    // The first calls of passes two to four: 10, 10 + 19 = 29 and 10 + 19 + 37 = 66, counted from
    // 0.
    for (const size_t first : { 10u, 29u, 66u })
    {
        EXPECT_TRUE (sameBits (spied.plate.vk[first], previous[1])) << first;
        EXPECT_TRUE (sameBits (spied.plate.vp[first], previous[0])) << first;
    }
    EXPECT_FALSE (sameBits (spied.plate.vp[0], previous[0])); // the first pass starts from the extrapolation
    // Call 9 is the last of the first pass; together with call 10 it pins the restart to the right
    // iteration.
    EXPECT_FALSE (sameBits (spied.plate.vp[9], previous[0]));
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, FailedSampleOutputsTheIdlePoint)
{
    // Lane 3 idles near 189 V: a failure in a running signal must show as that signal returning to idle for a
    // sample, never as a step to 0 V.
    auto reference = makeCore();
    auto failing = makeCore();
    const auto x = sine (0.5, 110.0, 4000);
    const Outputs expected = run (*reference, x);
    constexpr size_t failAt = 2500;
    double largestDeviation = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        // The zero tolerance holds for one sample only. It is put back before the next one, so
        // exactly one failure may be counted.
        failing->tolerance = n == failAt ? 0.0f : 0.001f;
        failing->process (x[n]);
        const double lead = failing->leadOutput();
        if (n < failAt)
        {
            // Up to the failure both cores have the same history and must match exactly, which
            // makes the reference usable as a measure of the signal.
            EXPECT_EQ (lead, expected.lane[3][n]);
        }
        if (n == failAt)
        {
            EXPECT_EQ (failing->diagnostics.failures, 1u);
            // Exact equality, since a failed sample copies the idle voltage and does not compute
            // it.
            EXPECT_EQ (lead, idleLead);
            for (int lane = 0; lane < 3; ++lane)
                EXPECT_EQ (failing->laneOutput (lane), failing->idleVoltages[5].get (lane));
        }
        // The largest swing of the undisturbed signal so far. The lead output may exceed it by 1 V
        // after the failure, whereas a drop to 0 V would be a deviation of 189 V.
        largestDeviation = std::max (largestDeviation, std::abs (expected.lane[3][n] - idleLead));
        EXPECT_LE (std::abs (lead - idleLead), largestDeviation + 1.0) << n;
        failing->handOverLaneOutputs();
    }
    EXPECT_EQ (failing->diagnostics.failures, 1u);
    // Makes sure that the bound above was tested on a signal with a real swing and not on one
    // resting at idle.
    EXPECT_GT (largestDeviation, 10.0); // the signal itself swings far from idle
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, NonFiniteInputFailsAtOnce)
{
    for (const double bad : { notANumber, infinity, -infinity })
    {
        SpiedCore spied;
        Core& core = *spied.core;
        run (core, sine (0.5, 110.0, 300));
        // The spy shows that the input is rejected before the device laws run, not after a full
        // schedule of 67 iterations on bad numbers.
        const int callsBefore = spied.plate.calls;
        core.process (bad);
        EXPECT_EQ (spied.plate.calls, callsBefore) << "the schedule ran on " << bad;
        EXPECT_EQ (core.diagnostics.lastIterations, 0);
        EXPECT_EQ (core.diagnostics.failures, 1u);
        expectFailedState (core);
        core.handOverLaneOutputs();

        // The next finite sample continues from the idle point: as a reset core with the same hand-over.
        auto fresh = makeCore();
        // A reset alone does not give the same start: it zeroes the node outputs, and a failed
        // sample leaves idle voltages there. Filling them in first makes the hand-over produce the
        // same lane inputs in both cores.
        fresh->resetToIdle();
        for (int n = 0; n < 10; ++n)
            fresh->nodeOutputs[n] = fresh->idleVoltages[n];
        fresh->handOverLaneOutputs();
        const auto next = sine (0.5, 110.0, 50);
        run (core, next);
        run (*fresh, next);
        // The fresh core has no spies, so equal bits also show that the spies pass the laws on
        // unchanged.
        EXPECT_TRUE (sameState (core, *fresh)) << bad;
        EXPECT_EQ (core.diagnostics.failures, 1u);
    }
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, NonFiniteStepEndsOnlyItsPass)
{
    // A law that returns a NaN once, early in the first pass: the pass ends at once, the restart converges, and
    // output and state are those of running the pass out.
    for (const int poisonCall : { 0, 1 })
    {
        SpiedCore quick, slow;
        // This core carries the poisoned pass on to its end, and serves as the reference for the
        // one that leaves it early.
        slow.core->diagnostics.skipNonFinitePasses = false;
        const auto x = sine (0.5, 110.0, 700);
        run (*quick.core, x);
        run (*slow.core, x);
        // The offset from the current count makes the next sample's first or second iteration
        // return the NaN.
        quick.plate.poisonAt = quick.plate.calls + poisonCall;
        slow.plate.poisonAt = slow.plate.calls + poisonCall;
        quick.core->process (0.45);
        slow.core->process (0.45);
        EXPECT_TRUE (sameState (*quick.core, *slow.core)) << poisonCall;
        EXPECT_EQ (quick.core->diagnostics.failures, 0u);
        EXPECT_GT (quick.core->diagnostics.lastPasses, 1);
        // The quick core stops after poisonCall + 1 iterations of a first pass of 10, so it saves
        // 9 for call 0 and 8 for call 1. Everything after the restart has to cost the same in
        // both.
        EXPECT_EQ (quick.core->diagnostics.lastIterations + (10 - 1 - poisonCall),
                   slow.core->diagnostics.lastIterations)
            << poisonCall;
    }
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, WildInputIsBounded)
{
    auto core = makeCore();
    std::vector<double> x;
    // A square wave of +-1000 V that flips every 100 samples. Failures are allowed here; the test
    // asks for finite node voltages and for no more than the 67 iterations of a full schedule.
    for (int n = 0; n < 3000; ++n)
        x.push_back ((n / 100) % 2 == 0 ? 1000.0 : -1000.0);
    for (const double sample : x)
    {
        core->process (sample);
        EXPECT_LE (core->diagnostics.lastIterations, 67);
        for (const auto& v : core->nodeOutputs)
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_TRUE (std::isfinite (v.get (lane)));
        core->handOverLaneOutputs();
    }
}

// --- components and rate --------------------------------------------------------------------------------------------

TEST (BrannochReravuZoduzirirLeadGeminiCore, LeadGainLegsAreLaneZeroOnly)
{
    auto core = makeCore();
    // A copy of the whole core, which supplies the expected value of every entry that the call
    // must leave alone.
    const auto before = *core;
    // The two legs of a 500 kOhm control at t = 0.995: 0.005 * 500 kOhm = 2.5 kOhm goes to slot 12
    // and 497.5 kOhm to slot 16.
    core->setLeadGainLegs (1.0 / 2.5e3, 1.0 / 497.5e3);
    for (int slot = 0; slot < 27; ++slot)
        for (int lane = 0; lane < 4; ++lane)
        {
            double expected = before.components[slot].get (lane);
            if (lane == 0 && slot == 12)
                expected = 1.0 / 2.5e3;
            if (lane == 0 && slot == 16)
                expected = 1.0 / 497.5e3;
            EXPECT_EQ (core->components[slot].get (lane), expected) << slot << " " << lane;
        }
    // In the other lanes slot 12 is a direct connection and slot 16 is absent. A value written
    // across all four lanes would break the first and add the second.
    for (int lane = 1; lane < 4; ++lane)
    {
        EXPECT_EQ (core->components[12].get (lane), 1.0);
        EXPECT_EQ (core->components[16].get (lane), 0.0);
    }
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, RateChangeKeepsTheState)
{
    auto moved = makeCore();
    run (*moved, sine (0.5, 110.0, 2000));
    const auto before = *moved;
    // The voltages and capacitor currents are carried over without rescaling, so a running signal
    // continues from where it was.
    moved->setSampleRate (96000.0f);
    EXPECT_TRUE (sameState (*moved, before));
    for (int m = 0; m < 12; ++m)
        EXPECT_TRUE (sameBits (moved->capacitorCurrents[m], before.capacitorCurrents[m]));

    // From here on it runs as a core built at the new rate that holds the same state.
    auto built = makeCore (96000.0f);
    // Copies the fields that sameState() compares. If the core gained another carried field, it
    // would have to be added both here and there.
    built->previousInputs = before.previousInputs;
    built->inputs = before.inputs;
    for (int n = 0; n < 10; ++n)
    {
        built->nodeVoltages[n] = before.nodeVoltages[n];
        built->nodeOutputs[n] = before.nodeOutputs[n];
    }
    for (int m = 0; m < 12; ++m)
        built->capacitorCurrents[m] = before.capacitorCurrents[m];
    const auto next = sine (0.5, 110.0, 500, 96000.0);
    run (*moved, next);
    run (*built, next);
    EXPECT_TRUE (sameState (*moved, *built));
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, FloatingNodeNineStaysSolvableAtEveryRate)
{
    // Node 9 of lanes 2 and 3 is held by its 22 nF capacitor alone.
    for (const float sampleRate : { 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f })
    {
        auto core = makeCore (sampleRate);
        // A fifth of a second at each rate, from 4410 samples at 22050 Hz to 76800 at 384000 Hz.
        const auto out = run (*core, sine (0.5, 110.0, static_cast<int> (sampleRate / 5), sampleRate));
        EXPECT_EQ (core->diagnostics.failures, 0u) << sampleRate;
        for (const auto& v : core->nodeOutputs)
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_TRUE (std::isfinite (v.get (lane))) << sampleRate;
        // The bounds are strict: 381 is the value of slots 0 and 1 in lane 3, and its output has
        // to stay between that and zero.
        for (const double y : out.lane[3])
            EXPECT_TRUE (y > 0.0 && y < 381.0) << sampleRate;
    }
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, UnusableRateFailsEverySample)
{
    for (const float sampleRate : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        auto core = makeCore (sampleRate);
        // The sine is made at the default rate, so the input is finite and the failures come from
        // the core's own rate.
        run (*core, sine (0.5, 110.0, 99));
        // The hundredth sample is processed outside run(), because the failed state has to be
        // checked before a hand-over changes the inputs.
        core->process (0.25);
        EXPECT_EQ (core->diagnostics.failures, 100u);
        expectFailedState (*core);
    }
}

// --- builds and hot input -------------------------------------------------------------------------------------------

TEST (BrannochReravuZoduzirirLeadGeminiCore, SseAndPortableBuildsGiveTheSameBits)
{
    auto fast = makeCoreOf<InstructionSet::sse2>();
    auto loop = makeCoreOf<InstructionSet::portable>();
    // A tenth of a second each, at amplitudes from 0.05 to 2.0, so that the builds are compared on
    // small signals and on strongly driven ones.
    std::vector<std::vector<double>> signals = { sine (0.05, 110.0, 17640), sine (0.5, 110.0, 17640),
                                                 sine (2.0, 110.0, 17640) };
    std::vector<double> pluck (17640);
    for (size_t n = 0; n < pluck.size(); ++n)
    {
        const double t = static_cast<double> (n) / rate;
        // A decaying 82.4 Hz tone with a time constant of 30 ms: after 0.1 s the envelope has
        // fallen from 0.8 to about 0.03.
        pluck[n] = 0.8 * std::exp (-t / 0.03) * std::sin (2.0 * std::numbers::pi * 82.4 * t);
    }
    signals.push_back (pluck);
    for (const auto& x : signals)
    {
        // Both cores start each signal from the same state, so a difference belongs to the signal
        // being played.
        fast->resetToIdle();
        loop->resetToIdle();
        for (size_t n = 0; n < x.size(); ++n)
        {
            fast->process (x[n]);
            loop->process (x[n]);
            for (int node = 0; node < 10; ++node)
                for (int lane = 0; lane < 4; ++lane)
                {
                    const double a = fast->nodeOutputs[node].get (lane), b = loop->nodeOutputs[node].get (lane);
                    // Asserts so that the test stops at the first differing sample; later ones
                    // would differ merely because the state is carried on.
                    ASSERT_EQ (std::memcmp (&a, &b, sizeof a), 0) << "sample " << n << " node " << node;
                }
            ASSERT_EQ (fast->diagnostics.lastIterations, loop->diagnostics.lastIterations);
            fast->handOverLaneOutputs();
            loop->handOverLaneOutputs();
        }
    }
}

/** The lead-gain legs of "Lead Gain" at x: t = (x / 0.6) 0.05 up to 0.6, else (x - 0.6) 2.375 + 0.05, single
    precision, limited to 0.005 .. 0.995; legs (1 - t) 500 kOhm and t 500 kOhm. */
std::pair<double, double> leadGainLegs (float x)
{
    // Both pieces give 0.05 at x = 0.6, so the curve has no jump. x = 0.3 gives t = 0.025 with
    // legs of 487.5 kOhm and 12.5 kOhm.
    float t = x <= 0.6f ? (x / 0.6f) * 0.05f : (x - 0.6f) * 2.375f + 0.05f;
    // At x = 0 t would be 0 and at x = 1 about 1, and one leg would then be a division by zero.
    // The limits keep both legs at 2.5 kOhm or more.
    t = std::max (std::min (t, 0.995f), 0.005f);
    const double d = t;
    return { 1.0 / ((1.0 - d) * 500e3), 1.0 / (d * 500e3) };
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, HotInputStaysBoundedAndRepeatable)
{
    tessivar::test::SyntheticGuitarDISettings settings;
    settings.sampleRate = rate;
    settings.seconds = hotSeconds;
    settings.seed = 5150;
    // 10^(12 / 20) is a peak of about 3.98 V.
    settings.peak = std::pow (10.0, 12.0 / 20.0); // +12 dBFS peaks, fed as volts
    const auto di = tessivar::test::syntheticGuitarDI (settings);

    // The two ends of the control, where the limits in leadGainLegs() take effect.
    for (const float knob : { 0.0f, 1.0f })
    {
        const auto [upper, lower] = leadGainLegs (knob);
        std::vector<double> first;
        // The second pass repeats the first on a new core and must give the same bits, which would
        // show up uninitialised or shared state.
        for (int pass = 0; pass < 2; ++pass)
        {
            auto core = makeCore();
            core->setLeadGainLegs (upper, lower);
            std::vector<double> lead;
            lead.reserve (di.size());
            bool inRange = true, idleOnFailure = true;
            double iterations = 0.0;
            // A NaN or infinity in one sample stays in the sum to the end, so a single check after
            // the loop replaces one per node and sample.
            Packed sum; // every node of every sample: finite values of a few hundred volts never overflow it
            for (const double x : di)
            {
                const auto failuresBefore = core->diagnostics.failures;
                core->process (x);
                iterations += core->diagnostics.lastIterations;
                for (const auto& v : core->nodeOutputs)
                    sum = sum + v;
                const double y = core->leadOutput();
                // A NaN fails both comparisons and so clears the flag too.
                inRange = inRange && y >= 0.0 && y <= 381.0;
                // A change in the counter marks a failed sample, whose node outputs must be the
                // idle voltages. They are checked here, before the hand-over.
                if (core->diagnostics.failures != failuresBefore)
                    for (int node = 0; node < 10; ++node)
                        idleOnFailure = idleOnFailure && sameBits (core->nodeOutputs[node], core->idleVoltages[node]);
                lead.push_back (y);
                core->handOverLaneOutputs();
            }
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_TRUE (std::isfinite (sum.get (lane))) << "Lead Gain " << knob;
            EXPECT_TRUE (inRange) << "Lead Gain " << knob;
            EXPECT_TRUE (idleOnFailure) << "Lead Gain " << knob;
            EXPECT_EQ (core->diagnostics.failures, 0u) << "Lead Gain " << knob;
            if (pass == 0)
            {
                std::printf ("Lead Gain %g: %g s of DI, %llu failures, %.4f iterations per sample\n", knob, hotSeconds,
                             static_cast<unsigned long long> (core->diagnostics.failures),
                             iterations / static_cast<double> (di.size()));
                first = lead;
            }
            else
                EXPECT_EQ (std::memcmp (first.data(), lead.data(), lead.size() * sizeof (double)), 0);
        }
    }
}

TEST (BrannochReravuZoduzirirLeadGeminiCore, ProcessAndResetDoNotAllocate)
{
    auto core = makeCore();
    const auto x = sine (2.0, 110.0, 2000);
    // Opened after the core and the input exist, so that their own allocations are not counted.
    tessivar::test::AllocationScope scope;
    for (const double sample : x)
    {
        core->process (sample);
        core->handOverLaneOutputs();
    }
    // The remaining paths after normal samples: input rejected before the schedule, the full
    // schedule ending in a failure, and the reset.
    core->process (notANumber);
    core->tolerance = 0.0f;
    core->process (0.1);
    core->resetToIdle();
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace

} // namespace BrannochReravuZoduzirirLeadGeminiCoreTestFile
