/*
 * Checks how an overdrive model turns its parameters into filter coefficients and clipper
 * settings, and how it processes audio. The tests build modellers, move parameters through the
 * normalised or the in-range setter, then read back the derived values or run a signal through
 * processMono. Expected values are worked out here from the circuit's resistances and capacitance,
 * and two helpers invert the one-pole formulas so that corners can be compared in hertz. The
 * modeller carries state from one processMono call to the next, so sample-exact comparisons need
 * both sides to start from the same state.
 */
#include "vantor_dsp/overdrive/ODModeler.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ODModelerTestFile
{

using Vantor::ODModeler;
using Mode = Vantor::AudioProcessor::ProcessingMode;

namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;

// Three sines whose amplitudes add up to 0.65, so the samples stay within -0.65 .. 0.65. The phase
// starts at 0 on each call, so equal arguments give identical signals.
std::vector<double> testSignal (int n, double rate)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = 0.4 * std::sin (twoPi * 196.0 * i / rate) + 0.2 * std::sin (twoPi * 1250.0 * i / rate) +
                        0.05 * std::sin (twoPi * 5100.0 * i / rate);
    return x;
}

// Processes x as one block into a separate buffer. The state of m is not reset first, so
// consecutive calls continue one stream. The const_cast is there because processMono takes a
// non-const input pointer.
std::vector<double> run (ODModeler& m, const std::vector<double>& x)
{
    std::vector<double> y (x.size());
    m.processMono (const_cast<double*> (x.data()), y.data(), int (x.size()));
    return y;
}

/** The corner of the one-pole low-pass a = w / (1 + w), w = 2 pi f / fs. */
double lowPassCorner (double a, double rate)
{
    // Solving for w gives a / (1 - a), and dividing by 2 pi / fs gives hertz: a = 0.5 means w = 1,
    // about 7019 Hz at 44100. At a = 1 the divisor is 0.
    return a / ((1.0 - a) * twoPi / rate);
}

// The inverse of c = 1 / (1 + w), so w = (1 - c) / c; c = 0.90931 at 44100 gives about 700 Hz.
double highPassFrequency (double c, double rate)
{
    return (1.0 - c) / (c * twoPi / rate);
}
} // namespace

// Table rows are in parameter index order. The defaults are normalised, so the applied value is
// minimum + default * (maximum - minimum): "HPF Frequency" gives 200 + 0.5 * 800 = 600 Hz and "LPF
// Factor" 0.1 + 0.5 * 9.9 = 5.05.
TEST (ODModeler, RegistersItsTwelveParametersAndAppliesTheirDefaults)
{
    ODModeler m;
    struct Expected
    {
        const char* name;
        float minimum, maximum, normalisedDefault;
    };
    const Expected table[] = {
        { "Status", 0.0f, 1.0f, 1.0f },
        { "Drive", 0.0f, 1.0f, 0.0f },
        { "Tone", 0.0f, 1.0f, 0.5f },
        { "Level", 0.0f, 1.0f, 0.5f },
        { "LPF Factor", 0.1f, 10.0f, 0.5f },
        { "HPF Frequency", 200.0f, 1000.0f, 0.5f },
        { "Dry Level", 0.0f, 2.0f, 0.5f },
        { "Saturation", 0.0f, 3.0f, 0.45f },
        { "Knee", 0.0f, 1.0f, 0.25f },
        { "Output Gain", -12.0f, 12.0f, 0.5f },
        { "Output Saturation", 0.0f, 3.0f, 1.0f },
        { "Output Knee", 0.0f, 1.0f, 0.25f },
    };
    // Must hold before the loop, which uses the same 12 as the bound for the table and for the
    // modeller's indices.
    ASSERT_EQ (m.getNumParameters(), 12);
    EXPECT_EQ (m.getName(), Vantor::String ("OD Modeler"));
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (table[i].name);
        EXPECT_EQ (m.getParameterName (i), Vantor::String (table[i].name));
        EXPECT_EQ (m.getParameterRange (i).minimum, table[i].minimum);
        EXPECT_EQ (m.getParameterRange (i).maximum, table[i].maximum);
        EXPECT_EQ (m.getParameterRange (i).scaleType, Vantor::linearScale);
        EXPECT_EQ (m.getParameterDefaultValue (i), table[i].normalisedDefault);
        EXPECT_EQ (m.getParameterValue (i), table[i].normalisedDefault);
    }

    // The defaults as the constructor's reloadProgram applied them.
    EXPECT_EQ (m.getSampleRate(), 44100.0f);
    EXPECT_EQ (m.getProcessingMode(), Mode::Normal);
    EXPECT_EQ (m.getDriveTaper(), 1);
    EXPECT_EQ (m.getDriveSeriesResistance(), 51000.0);
    // With "Drive" at 0 the taper adds nothing, so only the series resistance is left: 51000 /
    // 4700, about 10.85.
    EXPECT_DOUBLE_EQ (m.getDriveGain(), 51000.0 / 4700.0);
    EXPECT_DOUBLE_EQ (m.getInputClipper().inputGain, m.getDriveGain());
    EXPECT_DOUBLE_EQ (m.getHighPassCoefficient(), 1.0 / (1.0 + 600.0 * twoPi / 44100.0));
    // The expected corner is about 309 kHz, far above the audio band. The tolerance of 0.1 Hz
    // leaves room for the corner being rounded to float on the way.
    EXPECT_NEAR (lowPassCorner (m.getLowPassCoefficient(), 44100.0), 5.05 / (twoPi * 51000.0 * 51e-12), 0.1);
    EXPECT_EQ (m.getDryLevel(), 1.0);
    EXPECT_NEAR (m.getInputClipper().positiveSaturation, 1.35, 1e-6);
    EXPECT_NEAR (m.getInputClipper().negativeSaturation, -1.35, 1e-6);
    EXPECT_EQ (m.getInputClipper().positiveKnee, 0.25);
    EXPECT_EQ (m.getOutputClipper().inputGain, 1.0);
    // The default "Output Saturation" is 3.0 in range, which the upper limit brings down to 2.995.
    EXPECT_DOUBLE_EQ (m.getOutputClipper().negativeSaturation, -2.995);
    EXPECT_EQ (m.getOutputClipper().negativeKnee, 0.25);
    EXPECT_EQ (m.getOutputClipper().positiveSaturation, 10.0);
    EXPECT_EQ (m.getOutputClipper().positiveKnee, 0.05);
    EXPECT_EQ (m.getToneCircuit().getSeriesResistance(), 0.0);
}

// Each handler recomputes what depends on its parameter, from the value in range or the normalised value.
TEST (ODModeler, HandlersMapTheirValues)
{
    ODModeler m;

    // Drive: R = taper (v) 500 kOhm + series resistance, gain R / 4700, the low-pass corner from R.
    m.setDriveTaper (3);
    m.setParameterValue (ODModeler::drive, 0.75f);
    // Taper 3 maps 0.75 to 0.923076928, so r is about 512538 ohms and the gain about 109.05.
    const double r = double (0.923076928f) * 500000.0 + 51000.0;
    EXPECT_DOUBLE_EQ (m.getDriveGain(), r / 4700.0);
    EXPECT_DOUBLE_EQ (m.getInputClipper().inputGain, r / 4700.0);
    m.setParameterValueInRange (ODModeler::lpfFactor, 6.0f);
    // The factor is read back instead of taken as 6, so the expected corner includes any rounding
    // from storing the parameter.
    const double factor = m.getParameterValueInRange (ODModeler::lpfFactor);
    // The corner passes through float before it enters the coefficient; without the same rounding
    // here the double comparison below would be too strict. It comes to about 36.5 kHz, so w is
    // about 5.2 and the coefficient about 0.839.
    const double corner = double (float (factor / (twoPi * r * 51e-12)));
    const double w = corner * twoPi / 44100.0;
    EXPECT_DOUBLE_EQ (m.getLowPassCoefficient(), w / (1.0 + w));

    // The series resistance is read when "Drive" is next applied.
    m.setDriveSeriesResistance (330000.0);
    // Still the old gain, as setting the resistance alone recomputes nothing. The reload then
    // applies "Drive" at its current 0.75 with 330000 in place of 51000, which gives about 168.4.
    EXPECT_DOUBLE_EQ (m.getDriveGain(), r / 4700.0);
    m.reloadProgram();
    EXPECT_DOUBLE_EQ (m.getDriveGain(), (r - 51000.0 + 330000.0) / 4700.0);

    m.setParameterValueInRange (ODModeler::hpfFrequency, 700.0f);
    EXPECT_NEAR (m.getHighPassCoefficient(), 0.90931, 5e-6);
    m.setParameterValueInRange (ODModeler::dryLevel, 0.5f);
    EXPECT_EQ (m.getDryLevel(), 0.5);

    m.setParameterValue (ODModeler::tone, 0.2f);
    m.setParameterValue (ODModeler::level, 0.9f);
    EXPECT_EQ (m.getToneCircuit().getParameter (0), 0.2f);
    EXPECT_EQ (m.getToneCircuit().getParameter (1), 0.9f);

    m.setParameterValue (ODModeler::knee, 0.6f);
    EXPECT_EQ (m.getInputClipper().positiveKnee, double (0.6f));
    EXPECT_EQ (m.getInputClipper().negativeKnee, double (0.6f));
    // The threshold is the knee as a fraction of the saturation: 0.6 * 1.35 = 0.81, with the
    // saturation still at its default.
    EXPECT_DOUBLE_EQ (m.getInputClipper().upperThreshold, double (0.6f) * m.getInputClipper().positiveSaturation);
    m.setParameterValue (ODModeler::outputKnee, 0.7f);
    EXPECT_EQ (m.getOutputClipper().negativeKnee, double (0.7f));
    EXPECT_EQ (m.getOutputClipper().positiveKnee, 0.05);

    m.setParameterValueInRange (ODModeler::outputGain, 6.0f);
    // The decibel conversion is done in float and then widened, so the expected value takes the
    // same path to match exactly, about 1.995.
    EXPECT_EQ (m.getOutputClipper().inputGain, double (std::pow (10.0f, 6.0f / 20.0f)));
    m.setParameterValueInRange (ODModeler::outputGain, -12.0f);
    EXPECT_NEAR (m.getOutputClipper().inputGain, 0.251189, 1e-6);

    // The switch point belongs to the upper side: 0.49 bypasses and exactly 0.5 already processes.
    m.setParameterValue (ODModeler::status, 0.49f);
    EXPECT_EQ (m.getProcessingMode(), Mode::Bypass);
    m.setParameterValue (ODModeler::status, 0.5f);
    EXPECT_EQ (m.getProcessingMode(), Mode::Normal);
}

// Saturations are applied within 0.005 .. 2.995; the output clipper's positive half never follows them.
TEST (ODModeler, SaturationsAreLimitedAndTheOutputClippersPositiveHalfIsFixed)
{
    ODModeler m;
    struct Case
    {
        float inRange;
        double applied;
    };
    // Both ends of the range and a value just under the lower limit are pulled in, while 1.5 lies
    // inside and passes unchanged.
    for (const Case c : { Case{ 0.0f, 0.005 }, Case{ 3.0f, 2.995 }, Case{ 1.5f, 1.5 }, Case{ 0.004f, 0.005 } })
    {
        SCOPED_TRACE (c.inRange);
        m.setParameterValueInRange (ODModeler::outputSaturation, c.inRange);
        EXPECT_NEAR (m.getOutputClipper().negativeSaturation, -c.applied, 1e-7);
        m.setParameterValueInRange (ODModeler::saturation, c.inRange);
        EXPECT_NEAR (m.getInputClipper().positiveSaturation, c.applied, 1e-7);
        EXPECT_NEAR (m.getInputClipper().negativeSaturation, -c.applied, 1e-7);

        // Positive half: linear to 0.5, then towards 10.
        const auto& out = m.getOutputClipper();
        // The knee of 0.05 times the saturation of 10 puts the threshold at 0.5, and up to there
        // clip returns its input exactly.
        EXPECT_EQ (out.clip (0.5), 0.5);
        EXPECT_EQ (out.clip (0.3), 0.3);
        EXPECT_GT (out.clip (0.6), 0.59);
        EXPECT_NEAR (out.clip (1e9), 10.0, 1e-6);
        EXPECT_NEAR (out.clip (-1e9), -c.applied, 1e-6);
    }
}

// A rate change recovers the corners from the coefficients and recomputes them at the new rate; the circuit is
// transformed again at the new rate.
TEST (ODModeler, RateChangesKeepTheCornersInHertz)
{
    ODModeler m;
    m.setParameterValueInRange (ODModeler::hpfFrequency, 700.0f);
    m.setParameterValue (ODModeler::drive, 0.4f);
    m.setParameterValueInRange (ODModeler::lpfFactor, 1.85f);
    m.setParameterValue (ODModeler::tone, 0.8f);
    // Taken before the first rate change, as the reference for the loop. It is read after "Drive"
    // and "LPF Factor" are set, because both move this corner.
    const double lowPassHz = lowPassCorner (m.getLowPassCoefficient(), 44100.0);

    // The rates are applied one after another to the same modeller without touching the knobs, so
    // each step recovers its corners from the previous step's coefficients and any drift would add
    // up.
    for (float rate : { 96000.0f, 48000.0f, 22050.0f, 44100.0f, 192000.0f })
    {
        SCOPED_TRACE (rate);
        m.setSampleRate (rate);
        EXPECT_NEAR (highPassFrequency (m.getHighPassCoefficient(), rate), 700.0, 1e-3);
        EXPECT_NEAR (lowPassCorner (m.getLowPassCoefficient(), rate) / lowPassHz, 1.0, 1e-6);

        // The circuit: the same as one built for that rate with the same knobs.
        Vantor::TubeScreamerToneLevelCircuit fresh (0.0, rate);
        // Only the tone needs setting, since this test leaves the modeller's "Level" at its
        // default.
        fresh.setParameter (0, 0.8f, true);
        EXPECT_EQ (m.getToneCircuit().getSampleRate(), rate);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (m.getToneCircuit().getDigitalDenominator()[i], fresh.getDigitalDenominator()[i]);
            EXPECT_EQ (m.getToneCircuit().getDigitalNumerator()[i], fresh.getDigitalNumerator()[i]);
        }
    }
}

// Rates far outside the audio range keep every coefficient finite, and the corners come back once a normal rate
// returns (as far as the guards of the recovery allow).
TEST (ODModeler, ExtremeRatesKeepTheCoefficientsFinite)
{
    // At 1e-30 Hz w is so large that w / (1 + w) rounds to exactly 1 in double, and the plain
    // recovery a / (1 - a) would divide by 0. At 1e9 Hz w is tiny and the coefficients go to the
    // opposite ends.
    for (float extreme : { 1e-30f, 1.0f, 1e9f })
    {
        SCOPED_TRACE (extreme);
        ODModeler m;
        m.setParameterValue (ODModeler::drive, 1.0f);
        m.setParameterValueInRange (ODModeler::lpfFactor, 10.0f);
        m.setSampleRate (extreme);
        m.setSampleRate (44100.0f);
        // Only the ranges are checked here, not the corners, which an extreme rate may have
        // changed for good. The high-pass coefficient may reach 1, a corner of 0 Hz, but the
        // low-pass one must stay below 1.
        EXPECT_GT (m.getHighPassCoefficient(), 0.0);
        EXPECT_LE (m.getHighPassCoefficient(), 1.0);
        EXPECT_GT (m.getLowPassCoefficient(), 0.0);
        EXPECT_LT (m.getLowPassCoefficient(), 1.0);

        const auto y = run (m, testSignal (512, 44100.0));
        for (double v : y)
            ASSERT_TRUE (std::isfinite (v));

        // The knobs set everything afresh.
        m.reloadProgram();
        // Never leaves 44100 Hz, so a match shows that the reload takes nothing from the corners
        // recovered after the extreme rate.
        ODModeler reference;
        reference.setParameterValue (ODModeler::drive, 1.0f);
        reference.setParameterValueInRange (ODModeler::lpfFactor, 10.0f);
        EXPECT_DOUBLE_EQ (m.getHighPassCoefficient(), reference.getHighPassCoefficient());
        EXPECT_DOUBLE_EQ (m.getLowPassCoefficient(), reference.getLowPassCoefficient());
    }
}

// NaN input is held in the state until a memory reset, after which the output is that of a fresh modeller.
TEST (ODModeler, NaNStaysUntilAResetClearsIt)
{
    ODModeler m, fresh;
    m.setParameterValue (ODModeler::drive, 0.5f);
    fresh.setParameterValue (ODModeler::drive, 0.5f);
    auto x = testSignal (256, 44100.0);
    run (m, x);

    std::vector<double> burst (8, std::nan (""));
    run (m, burst);
    const auto afterNaN = run (m, x);
    // The last of 256 clean samples is still NaN, so the state does not recover by itself.
    EXPECT_TRUE (std::isnan (afterNaN.back()));

    m.resetMemory();
    const auto y = run (m, x);
    const auto expected = run (fresh, x);
    // Exact equality also shows that the reset keeps the parameters, as "Drive" must still be 0.5
    // to match the fresh modeller.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], expected[i]) << i;
}

// Block sizes and in-place processing give the same samples; "Status" below 0.5 passes the input through.
TEST (ODModeler, BlocksInPlaceAndBypass)
{
    const auto x = testSignal (1000, 44100.0);
    ODModeler whole, pieces, inPlace;
    for (ODModeler* m : { &whole, &pieces, &inPlace })
        m->setParameterValue (ODModeler::drive, 0.8f);

    const auto expected = run (whole, x);
    std::vector<double> y (x.size()), z = x;
    // Block lengths run 1, 4, 13, 40, 121, 364, 75, 226, 170. The last would end at 1014, so n is
    // cut to the 156 samples that remain.
    for (size_t position = 0, block = 1; position < x.size(); position += block, block = block * 3 % 509 + 1)
    {
        const int n = int (std::min (block, x.size() - position));
        pieces.processMono (const_cast<double*> (x.data()) + position, y.data() + position, n);
        inPlace.processMono (z.data() + position, z.data() + position, n);
    }
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (y[i], expected[i]) << i;
        ASSERT_EQ (z[i], expected[i]) << i;
    }

    whole.setParameterValue (ODModeler::status, 0.0f);
    // Compared exactly, and on a modeller that has just processed audio, so none of its state may
    // leak into the bypassed output.
    EXPECT_EQ (run (whole, x), x);
}

// The signal and output buffers are created before the scope opens, so that their own allocations
// are not counted.
TEST (ODModeler, ProcessingAndParameterChangesAllocateNothing)
{
    ODModeler m;
    auto x = testSignal (512, 44100.0);
    std::vector<double> y (x.size());
    tessivar::test::AllocationScope scope;
    for (int step = 0; step <= 10; ++step)
    {
        for (int index = 0; index < ODModeler::numParameters; ++index)
            m.setParameterValue (index, float (step) / 10.0f);
        // The sweep also sets "Status", which would bypass the processing for steps 0 to 4;
        // switching it back on makes each step run the full path.
        m.setParameterValue (ODModeler::status, 1.0f);
        m.processMono (x.data(), y.data(), int (x.size()));
    }
    m.setDriveSeriesResistance (330000.0);
    m.reloadProgram();
    m.onSampleRateChange (96000.0f); // the modeller's own part of a rate change (the framework's may allocate)
    m.resetMemory();
    m.processMono (x.data(), x.data(), int (x.size()));
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace ODModelerTestFile
