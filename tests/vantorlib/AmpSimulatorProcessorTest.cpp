/*
 * Exercises the amplifier base class through a fake amplifier whose two stages give different
 * results depending on their order and log the buffers they receive. A parameter change reaches
 * onParameterValueChange, which selects either the processing mode or the circuit. processMono
 * then runs the stages of that circuit and scales the result by the circuit's own output gain. The
 * tests follow this path from the defaults through mode selection, knob values, empty blocks and
 * bypass to allocation-free use.
 */
#include "VantorLib/audio/AmpSimulatorProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpSimulatorProcessorTestFile
{

namespace
{
using VantorLib::AmpSimulatorProcessor;
using Circuit = AmpSimulatorProcessor<double>::CircuitMode;

/** An amplifier whose preamp adds 1 and whose power amp triples, so that the order of the two shows in the output
    (3 (x + 1) for preamp then power amp, 3x + 1 the other way round). Logs which stage ran on which buffers. */
class FakeAmp : public AmpSimulatorProcessor<double>
{
public:
    FakeAmp() : AmpSimulatorProcessor<double> (44100.0f, 2)
    {
        setParameterRecord (0, "Status", 1.0f, 1.0f);
        setParameterRecord (1, "Circuit Mode", 0.0f, 0.0f);
        // Applied in this constructor's body, where virtual calls already reach FakeAmp's
        // overrides; during the base constructor they would not.
        applyAllParameters();
    }

    using AmpSimulatorProcessor<double>::headOutputGain;
    using AmpSimulatorProcessor<double>::powerAmpOutputGain;
    using AmpSimulatorProcessor<double>::preampOutputGain;
    using AmpSimulatorProcessor<double>::setCircuitMode;

    // Buffers are compared by address, so an expected call also states whether a stage worked in
    // place.
    struct Call
    {
        std::string stage;
        const double* in;
        const double* out;
        int numSamples;
        bool operator== (const Call&) const = default;
    };
    // Entries stay in call order and are never cleared, so a test that reuses an amplifier sees
    // the calls of its earlier blocks too.
    std::vector<Call> calls;

    void setSpeakerLoad (const VantorLib::SpeakerReactiveLoad& load) override { speakerLoad = load; }
    VantorLib::SpeakerReactiveLoad speakerLoad{};

protected:
    void onParameterValueChange (int index, float value) override
    {
        // Status switches at 0.5, with 0.5 itself counting as Normal.
        if (index == 0)
            setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        else if (index == 1)
            selectCircuit (value);
    }

    void onProcessPreamp (double* in, double* out, int n) override
    {
        calls.push_back ({ "preamp", in, out, n });
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + 1.0;
    }

    // Each sample is read before the same index is written, so in and out may be the same buffer,
    // as they are when the preamp has run first.
    void onProcessPoweramp (double* in, double* out, int n) override
    {
        calls.push_back ({ "power amp", in, out, n });
        for (int i = 0; i < n; ++i)
            out[i] = 3.0 * in[i];
    }
};
} // namespace

TEST (AmpSimulatorProcessor, FreshProcessorRunsTheHeadAndScalesByAThousandth)
{
    FakeAmp amp;
    EXPECT_EQ (amp.getCircuitMode(), Circuit::head);
    EXPECT_EQ (amp.getOutputGain(), 0.001);
    EXPECT_EQ (amp.preampOutputGain.load(), 1.0);
    EXPECT_EQ (amp.powerAmpOutputGain.load(), 0.001);
    EXPECT_EQ (amp.headOutputGain.load(), 0.001);

    std::vector<double> in{ 1.0, -2.0, 0.5 }, out (3);
    amp.processMono (in.data(), out.data(), 3);
    EXPECT_DOUBLE_EQ (out[0], 3.0 * 2.0 * 0.001);
    // Traced for -2: the preamp gives -1, the power amp -3 and the gain -0.003.
    EXPECT_DOUBLE_EQ (out[1], 3.0 * -1.0 * 0.001);
    EXPECT_DOUBLE_EQ (out[2], 3.0 * 1.5 * 0.001);
    // The preamp reads the caller's input and writes the output; the power amp then works in place
    // on the output, so the input is left untouched.
    const std::vector<FakeAmp::Call> expected{ { "preamp", in.data(), out.data(), 3 },
                                               { "power amp", out.data(), out.data(), 3 } };
    EXPECT_EQ (amp.calls, expected);
}

TEST (AmpSimulatorProcessor, CircuitModesSelectPathAndGain)
{
    struct Case
    {
        // mode is what the test asks for and recorded is what getCircuitMode() must report; they
        // differ for 3 and -1, which fall back to the head.
        int mode, recorded;
        std::vector<std::string> stages;
        double expected; // for input 1
    };
    const Case cases[] = {
        { 1, Circuit::preampOnly, { "preamp" }, 2.0 * 1.0 },
        { 2, Circuit::powerAmpOnly, { "power amp" }, 3.0 * 0.001 },
        { 0, Circuit::head, { "preamp", "power amp" }, 6.0 * 0.001 },
        { 3, Circuit::head, { "preamp", "power amp" }, 6.0 * 0.001 },
        { -1, Circuit::head, { "preamp", "power amp" }, 6.0 * 0.001 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.mode);
        FakeAmp amp;
        // Starting from the power amp makes the fallback visible: if an unknown mode were just
        // ignored, the amplifier would stay here instead of returning to the head.
        amp.setCircuitMode (2);
        amp.setCircuitMode (c.mode);
        EXPECT_EQ (amp.getCircuitMode(), c.recorded);
        std::vector<double> block{ 1.0, 1.0 };
        amp.processMono (block.data(), block.data(), 2);
        EXPECT_DOUBLE_EQ (block[0], c.expected);
        EXPECT_DOUBLE_EQ (block[1], c.expected);
        std::vector<std::string> stages;
        for (const auto& call : amp.calls)
            stages.push_back (call.stage);
        EXPECT_EQ (stages, c.stages);
    }

    // The gains the concrete amplifier sets are the ones applied.
    FakeAmp amp;
    amp.headOutputGain = 0.05;
    amp.preampOutputGain = 0.125;
    // The head is already selected, so the new gain must show without selecting the mode again.
    EXPECT_EQ (amp.getOutputGain(), 0.05);
    amp.setCircuitMode (Circuit::preampOnly);
    EXPECT_EQ (amp.getOutputGain(), 0.125);
    double x = 1.0;
    amp.processMono (&x, &x, 1);
    // (1 + 1) * 0.125 is exact in binary, which allows a plain equality check.
    EXPECT_EQ (x, 0.25);
}

TEST (AmpSimulatorProcessor, CircuitModeValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int mode;
    };
    // The range is cut into thirds: 0.33 * 3 = 0.99 gives 0, 0.34 * 3 = 1.02 gives 1 and 0.67 * 3
    // = 2.01 gives 2. Finite values outside 0 to 1 are held to the nearest mode, so 1e30 gives 2,
    // but NaN and both infinities give 0.
    const Case cases[] = {
        { 0.0f, 0 },        { -0.0f, 0 }, { 0.33f, 0 }, { 0.34f, 1 }, { 0.5f, 1 },   { 0.66f, 1 },       { 0.67f, 2 },
        { 0.99999994f, 2 }, { 1.0f, 2 },  { 1.5f, 2 },  { 4.0f, 2 },  { 1e30f, 2 },  { -0.1f, 0 },       { -1.0f, 0 },
        { -1e30f, 0 },      { nan, 0 },   { inf, 0 },   { -inf, 0 },  { 1e-40f, 0 }, { 1.0f / 3.0f, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (AmpSimulatorProcessor<double>::circuitModeForValue (c.value), c.mode) << c.value;

    // Through the amplifier's "Circuit Mode" parameter.
    FakeAmp amp;
    amp.setParameterValue (1, 1.0f);
    EXPECT_EQ (amp.getCircuitMode(), Circuit::powerAmpOnly);
    EXPECT_EQ (amp.getOutputGain(), 0.001);
    amp.setParameterValue (1, 0.34f);
    EXPECT_EQ (amp.getCircuitMode(), Circuit::preampOnly);
    // The amplifier is in preamp mode here, so NaN has to switch it back to the head, not merely
    // leave it alone.
    amp.setParameterValue (1, nan);
    EXPECT_EQ (amp.getCircuitMode(), Circuit::head);
}

TEST (AmpSimulatorProcessor, EmptyBlocksAreNotScaledAndStatusBypasses)
{
    FakeAmp amp;
    std::vector<double> in{ 1.0 }, out{ -5.0 };
    amp.processMono (in.data(), out.data(), 0);
    amp.processMono (in.data(), out.data(), -3);
    EXPECT_EQ (out[0], -5.0);
    // Both stages are still called for each of the two blocks, hence four entries, and the count
    // of -3 is passed on unchanged. Their loops do nothing, and an applied gain would have turned
    // -5 into -0.005.
    ASSERT_EQ (amp.calls.size(), 4u);
    EXPECT_EQ (amp.calls[3].numSamples, -3);

    amp.setParameterValue (0, 0.0f);
    amp.processMono (in.data(), out.data(), 1);
    // Bypass copies the input without the 0.001 gain, and the log stays at four because neither
    // stage runs.
    EXPECT_EQ (out[0], 1.0);
    EXPECT_EQ (amp.calls.size(), 4u);
}

TEST (AmpSimulatorProcessor, SelectionAndProcessingDoNotAllocate)
{
    FakeAmp amp;
    // The log must not grow inside the measured section. Five entries are added there, and their
    // short stage names fit the small-string buffer of the common standard libraries.
    amp.calls.reserve (64);
    std::vector<double> in (256, 0.25), out (256);
    tessivar::test::AllocationScope scope;
    // These values select the head, the preamp, the power amp and the power amp again.
    for (float value : { 0.0f, 0.4f, 0.8f, 1.0f })
    {
        amp.setParameterValue (1, value);
        amp.processMono (in.data(), out.data(), 256);
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace AmpSimulatorProcessorTestFile
