/*
 * Checks the noise gate processor from its parameter table down to the gain of the inner gate.
 * Normalised parameter values are mapped to ranges and reach the inner gate when a program is
 * applied or a parameter is set, and the tests read them back through getGate. Square waves serve
 * as input because their magnitude is constant, which gives the gain a closed formula per sample.
 * Tests that rely on the default settings go through makeGate, since a newly constructed gate does
 * not use them yet.
 */
#include "models/NamespacedVantorNoiseGate.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace NoiseGateTestFile
{

using Vantor::AudioProcessor;
using Vantor::NoiseGate;

namespace
{
// Runs the gate over a square wave of the given amplitude: +a, -a, +a, ...
std::vector<double> squareWave (NoiseGate& gate, double amplitude, int length)
{
    // With a constant magnitude, the output divided by the amplitude is the gain at that sample.
    // The wave is processed in place and in one call, also when it is longer than the block size
    // of 512.
    std::vector<double> signal (static_cast<size_t> (length));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = i % 2 == 0 ? amplitude : -amplitude;
    gate.processMono (signal.data(), signal.data(), length);
    return signal;
}

// Without reloadProgram the inner gate would keep its construction state, a threshold of 0 dB, and
// the tests at the defaults would measure the wrong settings.
std::unique_ptr<NoiseGate> makeGate()
{
    auto gate = std::make_unique<NoiseGate> ("Noise Gate", 44100.0f);
    gate->setBlockSize (512);
    gate->reloadProgram();
    return gate;
}
} // namespace

TEST (NoiseGate, ParameterTable)
{
    NoiseGate gate ("Gate L", 44100.0f);
    EXPECT_EQ (gate.getName().toStdString(), "Gate L");
    EXPECT_EQ (gate.getNumInputChannels(), 1);
    EXPECT_EQ (gate.getNumOutputChannels(), 1);

    // defaultValue is the normalised setting from 0 to 1, defaultInRange the same setting mapped
    // to the range.
    struct Row
    {
        const char* name;
        float minimum, maximum, defaultValue, defaultInRange;
    };
    // The mapping is minimum + value * (maximum - minimum): the threshold gives -90 + 0.4 * 90 =
    // -54, the attack 0.01 + 0.1 * 49.99 = 5.009 and the decay 1 + 0.25 * 199 = 50.75.
    const Row rows[] = { { "Status", 0.0f, 1.0f, 1.0f, 1.0f },
                         { "Threshold", -90.0f, 0.0f, 0.4f, -54.0f },
                         { "Attack", 0.01f, 50.0f, 0.1f, 5.009f },
                         { "Decay", 1.0f, 200.0f, 0.25f, 50.75f } };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const Row& row = rows[i];
        EXPECT_EQ (gate.getParameterName (i).toStdString(), row.name);
        EXPECT_EQ (gate.getParameterRange (i).minimum, row.minimum);
        EXPECT_EQ (gate.getParameterRange (i).maximum, row.maximum);
        EXPECT_EQ (gate.getParameterRange (i).scaleType, Vantor::linearScale);
        EXPECT_EQ (gate.getParameterDefaultValue (i), row.defaultValue);
        EXPECT_EQ (gate.getParameterValue (i), row.defaultValue);
        EXPECT_NEAR (gate.getParameterValueInRange (i), row.defaultInRange, 1e-5);
    }
}

TEST (NoiseGate, KeepsItsInitialStateUntilAProgramIsApplied)
{
    // The parameter records hold their defaults from construction on, but the inner gate has not
    // received them and still reports its own starting values.
    NoiseGate gate ("Gate", 44100.0f);
    EXPECT_EQ (gate.getGate().getThreshold(), 0.0);
    EXPECT_EQ (gate.getGate().getAttack(), 10.0);
    EXPECT_EQ (gate.getGate().getRelease(), 100.0);

    gate.reloadProgram();
    EXPECT_NEAR (gate.getGate().getThreshold(), -54.0, 1e-5);
    // The linear threshold is 10^(-54 / 20) = 0.0019953. The coefficients below are 1 - exp(-1000
    // / (rate * milliseconds)), for the attack 1 - exp(-1000 / (44100 * 5.009)) = 0.0045168.
    EXPECT_NEAR (gate.getGate().getLinearThreshold(), 0.0019953, 5e-8);
    EXPECT_NEAR (gate.getGate().getAttack(), 5.009, 1e-5);
    EXPECT_NEAR (gate.getGate().getRelease(), 50.75, 1e-5);
    EXPECT_NEAR (gate.getGate().getAttackDetector().coefficient, 0.0045168, 5e-8);
    EXPECT_NEAR (gate.getGate().getReleaseDetector().coefficient, 0.00044671, 5e-9);
    EXPECT_EQ (gate.getProcessingMode(), AudioProcessor::ProcessingMode::Normal);
}

TEST (NoiseGate, SquareWavesAtTheDefaults)
{
    auto gate = makeGate();
    const double attack = gate->getGate().getAttackDetector().coefficient;
    const double release = gate->getGate().getReleaseDetector().coefficient;

    // Above the threshold (0.0019953) the gain rises as 1 - (1 - k_attack)^n.
    const std::vector<double> open = squareWave (*gate, 0.0025, 400);
    // n starts at 1 because the gain rises before it is applied: the first sample already comes
    // out with a gain of k_attack. Odd n are the positive samples, so the sign must survive.
    for (size_t n = 1; n <= open.size(); ++n)
    {
        const double gain = 1.0 - std::pow (1.0 - attack, static_cast<double> (n));
        ASSERT_NEAR (std::fabs (open[n - 1]), 0.0025 * gain, 1e-15) << n;
        ASSERT_EQ (open[n - 1] > 0.0, n % 2 == 1);
    }

    // Silence after it falls by (1 - k_release) per sample.
    double gain = gate->getGate().getGain();
    // Silent output says nothing about the gain, so it is read from the gate before and after.
    // Fifty samples lower it to about 0.978 of its value.
    std::vector<double> silence (50, 0.0);
    gate->processMono (silence.data(), silence.data(), 50);
    EXPECT_NEAR (gate->getGate().getGain(), gain * std::pow (1.0 - release, 50.0), 1e-14);

    // Below the threshold, and exactly at it, nothing gets through.
    for (const double amplitude : { 0.0015, gate->getGate().getLinearThreshold() })
    {
        // A new gate is needed for each amplitude, because the first one is still partly open and
        // would let the quiet wave through.
        auto closed = makeGate();
        EXPECT_EQ (squareWave (*closed, amplitude, 1000), std::vector<double> (1000, 0.0)) << amplitude;
    }

    // After a reset the first loud sample comes out as x * k_attack.
    gate->resetMemory();
    EXPECT_EQ (squareWave (*gate, 0.5, 1)[0], 0.5 * attack);
}

TEST (NoiseGate, StatusSwitchesBetweenBypassAndProcessing)
{
    auto gate = makeGate();
    ASSERT_TRUE (gate->setParameterValue (NoiseGate::Parameter::status, 0.49f));
    EXPECT_EQ (gate->getProcessingMode(), AudioProcessor::ProcessingMode::Bypass);
    // The amplitude 0.001 lies below the default threshold, so it comes through only in bypass.
    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ (squareWave (*gate, 0.001, 4), (std::vector<double>{ 0.001, -0.001, 0.001, -0.001 }));

    ASSERT_TRUE (gate->setParameterValue (NoiseGate::Parameter::status, 0.5f));
    EXPECT_EQ (gate->getProcessingMode(), AudioProcessor::ProcessingMode::Normal);
    EXPECT_EQ (squareWave (*gate, 0.001, 4), std::vector<double> (4, 0.0));
}

TEST (NoiseGate, ParametersAndRateReachTheGate)
{
    auto gate = makeGate();
    // The normalised ends 0 and 1 land exactly on the range limits, so the inner gate can be
    // compared without a tolerance.
    gate->setParameterValue (NoiseGate::Parameter::threshold, 0.0f);
    gate->setParameterValue (NoiseGate::Parameter::attack, 1.0f);
    gate->setParameterValue (NoiseGate::Parameter::decay, 0.0f);
    EXPECT_EQ (gate->getGate().getThreshold(), -90.0);
    EXPECT_EQ (gate->getGate().getAttack(), 50.0);
    EXPECT_EQ (gate->getGate().getRelease(), 1.0);

    gate->setSampleRate (48000.0f);
    EXPECT_EQ (gate->getGate().getAttackDetector().sampleRate, 48000.0f);
    // The new rate is combined with the release of 1 ms set before it, which gives about 0.0206. A
    // coefficient left over from 44100 Hz would differ.
    EXPECT_EQ (gate->getGate().getReleaseDetector().coefficient, 1.0 - std::exp (-1000.0 / (48000.0 * 1.0)));
}

TEST (NoiseGate, ProcessingAndParameterChangesAllocateNothing)
{
    auto gate = makeGate();
    std::vector<double> buffer (512, 0.01);
    std::vector<float> floats (512, 0.01f);
    // The gate and both buffers are built before counting starts. Inside, every third round
    // bypasses and the others gate, in double and in float, and the final reset is counted too.
    tessivar::test::AllocationScope scope;
    for (int i = 0; i < 20; ++i)
    {
        gate->setParameterValue (NoiseGate::Parameter::threshold, static_cast<float> (i) / 20.0f);
        gate->setParameterValue (NoiseGate::Parameter::status, i % 3 == 0 ? 0.0f : 1.0f);
        gate->processMono (buffer.data(), buffer.data(), 512);
        gate->processMono (floats.data(), floats.data(), 512);
    }
    gate->resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace NoiseGateTestFile
