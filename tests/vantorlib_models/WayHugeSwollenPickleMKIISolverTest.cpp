#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace WayHugeSwollenPickleMKIISolverTestFile
{

using VantorLib::WayHugeSwollenPickleMKII;

namespace
{
std::unique_ptr<WayHugeSwollenPickleMKII> makeModel (float rate = 88200.0f)
{
    return std::make_unique<WayHugeSwollenPickleMKII> (rate);
}
} // namespace

// The solver fed directly from the reference state at 88.2 kHz: outputs and iteration counts of a short sequence,
// including a sample that diverges (8 V then -8 V) and restarts from the reference state.
TEST (WayHugeSwollenPickleMKIISolver, ReferenceSequence)
{
    auto model = makeModel();
    struct Case
    {
        double vin, output;
        int iterations;
    };
    const Case cases[] = { { 0.5, -0.01435, 3 }, { 2.0, -0.1481, 3 },   { 8.0, -0.5534, 6 },
                           { -8.0, 0.0, 305 },   { 0.3, -0.008554, 2 }, { 0.3, -0.06325, 2 } };
    for (const Case& c : cases)
    {
        const double y = model->solveSample (c.vin);
        EXPECT_NEAR (y, c.output, std::abs (c.output) * 1e-3 + 1e-9) << "vin " << c.vin;
        EXPECT_EQ (model->getLastIterationCount(), c.iterations) << "vin " << c.vin;
    }
}

TEST (WayHugeSwollenPickleMKIISolver, SineReference)
{
    auto model = makeModel();
    constexpr double pi = 3.14159265358979323846;
    for (int n = 0; n <= 40; ++n)
    {
        const double y = model->solveSample (0.3 * std::sin (2.0 * pi * 220.0 * n / 88200.0));
        if (n == 20)
        {
            EXPECT_NEAR (y, -1.2330, 5e-4);
        }
        if (n == 40)
        {
            EXPECT_NEAR (y, -1.5633, 5e-4);
        }
        EXPECT_FALSE (model->lastSampleWasReset());
    }
}

// Silence from the reference state keeps every node at its reference voltage and never counts as a dead state.
TEST (WayHugeSwollenPickleMKIISolver, SilenceKeepsTheOperatingPoint)
{
    for (float rate : { 44100.0f, 176400.0f })
    {
        auto model = makeModel (rate);
        for (int n = 0; n < 2000; ++n)
        {
            EXPECT_NEAR (model->solveSample (0.0), 0.0, 1e-9);
            ASSERT_FALSE (model->lastSampleWasReset()) << n;
        }
        for (int node = 0; node < WayHugeSwollenPickleMKII::numNodes; ++node)
            EXPECT_NEAR (model->getNodeHistory (node, 0), model->getReferenceNodeVoltages()[node], 1e-9) << node;
    }
}

// A diverging or non-numeric sample outputs 0 and the next one starts from the reference state with no history.
TEST (WayHugeSwollenPickleMKIISolver, GiveUpReloadsTheReferenceState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : { nan, inf, -inf })
    {
        auto model = makeModel();
        for (int n = 0; n < 10; ++n)
            model->solveSample (0.2);
        EXPECT_EQ (model->solveSample (bad), 0.0);
        EXPECT_TRUE (model->lastSampleWasReset());
        EXPECT_LE (model->getLastIterationCount(), 2) << "a sample that is not finite gives up at once";
        EXPECT_EQ (model->getInputHistory (0), 0.0);
        EXPECT_EQ (model->getInputHistory (1), 0.0);
        for (int k = 0; k < WayHugeSwollenPickleMKII::numCapacitors; ++k)
            EXPECT_EQ (model->getCapacitorCurrents()[k], 0.0);
        for (int node = 0; node < WayHugeSwollenPickleMKII::numNodes; ++node)
        {
            EXPECT_EQ (model->getNodeHistory (node, 0), model->getReferenceNodeVoltages()[node]);
            EXPECT_EQ (model->getNodeHistory (node, 1), model->getReferenceNodeVoltages()[node]);
            EXPECT_EQ (model->getOutputNodeVoltages()[node], 0.0);
        }
        // A fresh model gives the same next sample.
        auto fresh = makeModel();
        EXPECT_EQ (model->solveSample (0.3), fresh->solveSample (0.3));
    }
}

// The solver's linear part is formed on knob and rate changes: after a change of each circuit knob (applied at the
// next block) and of the rate, the solver from the reference state gives what a pedal built with those settings
// gives, bit for bit.
TEST (WayHugeSwollenPickleMKIISolver, KnobAndRateChangesMatchAFreshPedal)
{
    struct Change
    {
        int parameter; // -1: the rate
        float value;
    };
    const Change changes[] = { { 2, 0.9f }, { 2, 0.0f }, { 3, 0.7f },       { 3, 1.0f },     { 4, 0.2f },
                               { 4, 1.0f }, { 1, 0.6f }, { -1, 176400.0f }, { -1, 22050.0f } };
    constexpr double pi = 3.14159265358979323846;
    for (const Change& change : changes)
    {
        auto changed = makeModel (88200.0f);
        std::vector<double> block (64);
        for (int n = 0; n < 64; ++n)
            block[n] = 0.5 * std::sin (2.0 * pi * 330.0 * n / 88200.0);
        changed->processMono (block.data(), block.data(), 64);
        if (change.parameter < 0)
            changed->setSampleRate (change.value);
        else
            changed->setParameterValue (change.parameter, change.value);
        changed->processMono (block.data(), block.data(), 64); // the knob applies at the block's start

        auto fresh = makeModel (change.parameter < 0 ? change.value : 88200.0f);
        if (change.parameter >= 0)
        {
            fresh->setParameterValue (change.parameter, change.value);
            fresh->processMono (block.data(), block.data(), 64);
        }
        changed->loadReferenceState();
        fresh->loadReferenceState();
        for (int n = 0; n < 400; ++n)
        {
            const double vin = 1.5 * std::sin (2.0 * pi * 220.0 * n / 44100.0);
            const double a = changed->solveSample (vin), b = fresh->solveSample (vin);
            ASSERT_EQ (a, b) << "parameter " << change.parameter << " = " << change.value << ", sample " << n;
            ASSERT_EQ (changed->getLastIterationCount(), fresh->getLastIterationCount()) << n;
        }
    }
}

// The sparse solve in its fixed order against the pivoting elimination of the same systems: the same iteration count
// on every sample and outputs within 1e-9 V, for sines, a pluck and the +-8 V square at 176.4 kHz.
TEST (WayHugeSwollenPickleMKIISolver, SparseSolveMatchesThePivotingSolve)
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double rate = 176400.0;
    for (int kind = 0; kind < 4; ++kind)
    {
        auto sparse = makeModel (static_cast<float> (rate));
        auto pivoting = makeModel (static_cast<float> (rate));
        pivoting->setPivotingSolveOnly (true);
        double largest = 0.0;
        int mismatches = 0;
        for (int n = 0; n < 8820; ++n)
        {
            const double s = std::sin (2.0 * pi * 220.0 * n / rate);
            const double vin = kind == 0   ? 0.3 * s
                               : kind == 1 ? 2.0 * s
                               : kind == 2 ? 4.0 * s * std::pow (10.0, -3.0 * n / 8820.0)
                                           : (s >= 0.0 ? 8.0 : -8.0);
            largest = std::max (largest, std::abs (sparse->solveSample (vin) - pivoting->solveSample (vin)));
            mismatches += sparse->getLastIterationCount() != pivoting->getLastIterationCount() ? 1 : 0;
        }
        EXPECT_LE (largest, 1e-9) << "signal " << kind;
        EXPECT_EQ (mismatches, 0) << "signal " << kind;
        EXPECT_GT (pivoting->getSolveFallbacks(), 0u);
    }
}

// A block may spend 8 iterations a sample plus 320: a block of diverging samples stops there, outputs zeros from
// then on, and the next block starts with a full budget. The pivoting fallback of the sparse solve is met on the
// way (its pivots collapse on the diverging iterates).
TEST (WayHugeSwollenPickleMKIISolver, BlockIterationBudget)
{
    auto model = makeModel (176400.0f);
    model->setParameterValue (1, 1.0f); // Impedance 1: the input filter passes DC at unity gain
    std::vector<double> out (64), silence (64, 0.0);
    model->processMono (silence.data(), out.data(), 64); // applies the knob
    // From the reference state a steady 8 V diverges on every third sample (305 iterations each).
    std::vector<double> block (64, 8.0);
    const std::uint64_t before = model->getTotalIterations();
    model->processMono (block.data(), out.data(), 64);
    const std::uint64_t spent = model->getTotalIterations() - before;
    EXPECT_LE (spent, static_cast<std::uint64_t> (WayHugeSwollenPickleMKII::blockIterationsPerSample * 64 +
                                                  WayHugeSwollenPickleMKII::blockIterationAllowance));
    EXPECT_GT (spent, 300u);
    EXPECT_EQ (model->getBudgetCutBlocks(), 1u);
    EXPECT_TRUE (model->lastSampleWasReset());
    for (double y : out)
        EXPECT_TRUE (std::isfinite (y));

    // The same samples one at a time, without a block budget, cost far more and meet the pivoting fallback.
    auto unbounded = makeModel (176400.0f);
    const std::uint64_t start = unbounded->getTotalIterations();
    for (int n = 0; n < 64; ++n)
        unbounded->solveSample (block[n]);
    EXPECT_GT (unbounded->getTotalIterations() - start, 5000u);
    EXPECT_GT (unbounded->getSolveFallbacks(), 0u);

    // A quiet block afterwards is not cut.
    for (int n = 0; n < 64; ++n)
        block[n] = 0.1 * std::sin (0.05 * n);
    model->processMono (block.data(), out.data(), 64);
    EXPECT_EQ (model->getBudgetCutBlocks(), 1u);
    EXPECT_FALSE (model->lastSampleWasReset());
}

// Every device evaluation sees the collectors and the third emitter inside 0 .. 9 V, whatever the input.
TEST (WayHugeSwollenPickleMKIISolver, DevicesSeeClampedNodes)
{
    auto model = makeModel (176400.0f);
    struct Seen
    {
        long evaluations = 0, outside = 0;
    } seen;
    model->setIterateObserver (
        [] (const double* v, void* context)
        {
            auto& s = *static_cast<Seen*> (context);
            ++s.evaluations;
            for (int node : { 1, 11, 17, 18 })
                if (!(v[node] >= 0.0 && v[node] <= 9.0))
                    ++s.outside;
        },
        &seen);
    for (int n = 0; n < 4000; ++n)
        model->solveSample ((n / 50) % 2 == 0 ? 12.0 : -12.0);
    model->solveSample (std::numeric_limits<double>::quiet_NaN());
    EXPECT_GT (seen.evaluations, 4000);
    EXPECT_EQ (seen.outside, 0);
}

// The transistor laws' combined evaluation (one exponential per junction) gives the single-value functions' results
// bit for bit, across the range the solver drives them through.
TEST (WayHugeSwollenPickleMKIISolver, CombinedDeviceLawsMatchTheSingleValues)
{
    const auto& ic = VantorLib::WayHugeSwollenPickleMKIIModel::collectorCurrentModel;
    const auto& ib = VantorLib::WayHugeSwollenPickleMKIIModel::baseCurrentModel;
    for (double vb = -3.0; vb <= 3.0; vb += 0.37)
        for (double ve : { -0.5, 0.0, 0.06, 2.0 })
            for (double vc : { 0.0, 0.3, 5.1, 9.0 })
            {
                double i, b, e, c;
                ic.calculateCollectorCurrentAndDerivatives (vb, ve, vc, i, b, e, c);
                EXPECT_EQ (i, ic.calculateCollectorCurrent (vb, ve, vc));
                EXPECT_EQ (b, ic.calculateCollectorCurrent1stDerivativeByVb (vb, ve, vc));
                EXPECT_EQ (e, ic.calculateCollectorCurrent1stDerivativeByVe (vb, ve, vc));
                EXPECT_EQ (c, ic.calculateCollectorCurrent1stDerivativeByVc (vb, ve, vc));
                ib.calculateBaseCurrentAndDerivatives (vb, ve, vc, i, b, e, c);
                EXPECT_EQ (i, ib.calculateBaseCurrent (vb, ve, vc));
                EXPECT_EQ (b, ib.calculateBaseCurrent1stDerivativeByVb (vb, ve, vc));
                EXPECT_EQ (e, ib.calculateBaseCurrent1stDerivativeByVe (vb, ve, vc));
                EXPECT_EQ (c, ib.calculateBaseCurrent1stDerivativeByVc (vb, ve, vc));
            }
}

} // namespace WayHugeSwollenPickleMKIISolverTestFile
