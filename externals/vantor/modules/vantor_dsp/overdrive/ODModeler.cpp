/*
 * Runs a mono signal through a high-pass, a driven soft clipper, a low-pass, a mix with the dry
 * input, a tone network and a second clipper. Parameter changes turn stored values into the
 * coefficients, gains and clipper settings that the sample loop only reads. The drive resistance
 * feeds both the clipper gain and the low-pass corner, so the two move together. Each one-pole
 * filter keeps the rate its coefficient was computed for, which lets a rate change recover the
 * corner in Hz.
 */
#include "vantor_dsp/overdrive/ODModeler.h"

#include "vantor_dsp/overdrive/PotTaper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vantor
{

namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;
constexpr float modelerConstructionRate = 44100.0f; // Hz

// The clippers before the parameters are applied.
constexpr double initialInputKnee = 0.25;
constexpr double initialInputSaturation = 0.45;
constexpr double outputPositiveKnee = 0.05;
// With the knee of 0.05 the positive half stays linear up to 0.05 * 10 = 0.5.
constexpr double outputPositiveSaturation = 10.0;
constexpr double initialOutputNegativeKnee = 0.0;
constexpr double initialOutputNegativeSaturation = 0.5;

// The limits of the coefficients whose corner frequency is recovered at a rate change.
constexpr double smallestHighPassCoefficient = 1.0e-6;
constexpr double largestLowPassCoefficient = 0.999999;
} // namespace

// The tone circuit and both one-pole filters start at the same rate, so the first rate change
// converts from a valid old rate.
ODModeler::ODModeler()
    : ProgrammableSpecializedAudioProcessor<double> (1, 1, modelerConstructionRate, "OD Modeler", numParameters),
      toneCircuit (0.0, modelerConstructionRate), highPassSampleRate (modelerConstructionRate),
      lowPassSampleRate (modelerConstructionRate)
{
    inputClipper.positiveKnee = initialInputKnee;
    inputClipper.negativeKnee = initialInputKnee;
    inputClipper.positiveSaturation = initialInputSaturation;
    // The fields above are written directly, which leaves the derived values stale; this setter
    // ends in update(), which recomputes both halves, so it has to come last.
    inputClipper.setNegativeSaturation (initialInputSaturation);

    outputClipper.positiveKnee = outputPositiveKnee;
    outputClipper.negativeKnee = initialOutputNegativeKnee;
    outputClipper.positiveSaturation = outputPositiveSaturation;
    outputClipper.setNegativeSaturation (initialOutputNegativeSaturation);

    // The indices follow the enum order. Defaults are positions in 0 .. 1, not values in the
    // range: 0.5 for "HPF Frequency" means 600 Hz.
    registerParameter (status, "Status", 1.0f, Range<float>{ 0.0f, 1.0f });
    registerParameter (drive, "Drive", 0.0f, Range<float>{ 0.0f, 1.0f });
    registerParameter (tone, "Tone", 0.5f, Range<float>{ 0.0f, 1.0f });
    registerParameter (level, "Level", 0.5f, Range<float>{ 0.0f, 1.0f });
    registerParameter (lpfFactor, "LPF Factor", 0.5f, Range<float>{ 0.1f, 10.0f });
    registerParameter (hpfFrequency, "HPF Frequency", 0.5f, Range<float>{ 200.0f, 1000.0f });
    registerParameter (dryLevel, "Dry Level", 0.5f, Range<float>{ 0.0f, 2.0f });
    registerParameter (saturation, "Saturation", 0.45f, Range<float>{ 0.0f, 3.0f });
    registerParameter (knee, "Knee", 0.25f, Range<float>{ 0.0f, 1.0f });
    registerParameter (outputGain, "Output Gain", 0.5f, Range<float>{ -12.0f, 12.0f });
    registerParameter (outputSaturation, "Output Saturation", 1.0f, Range<float>{ 0.0f, 3.0f });
    registerParameter (outputKnee, "Output Knee", 0.25f, Range<float>{ 0.0f, 1.0f });

    reloadProgram();
}

ODModeler::~ODModeler() = default;

//==============================================================================
double ODModeler::limitSaturation (double value) noexcept
{
    return std::clamp (value, minimumSaturation, maximumSaturation);
}

double ODModeler::driveResistance() const noexcept
{
    // Taper 1 at position 0.5 gives 0.5 / 3.25 = 0.154, so about 76.9 kOhm of the pot plus 51 kOhm
    // in series.
    const float position = PotTaper::apply (driveTaper, getParameterValueInRange (drive));
    return static_cast<double> (position) * drivePot + driveSeriesResistance;
}

void ODModeler::updateDriveGain() noexcept
{
    // From 51000 / 4700 = 10.9 at zero drive to 551000 / 4700 = 117 at full drive with the default
    // resistances.
    driveGain = driveResistance() / gainResistance;
    inputClipper.inputGain = driveGain;
}

void ODModeler::updateLowPass() noexcept
{
    const double factor = getParameterValueInRange (lpfFactor);
    // More drive lowers the corner: with a factor of 1 it falls from about 61 kHz at 51 kOhm to
    // about 5.7 kHz at 551 kOhm.
    const double corner = factor * (1.0 / (twoPi * driveResistance() * feedbackCapacitance));
    setLowPassCorner (static_cast<float> (corner));
}

void ODModeler::setLowPassCorner (float cornerHz) noexcept
{
    const double w = static_cast<double> (cornerHz) * twoPi / static_cast<double> (lowPassSampleRate);
    // For any positive corner this lies between 0 and 1, even above half the sample rate, so the
    // filter stays stable; w = 1 gives 0.5.
    lowPassCoefficient = w / (1.0 + w);
    lowPassComplement = 1.0 - lowPassCoefficient;
}

void ODModeler::setHighPassFrequency (float frequencyHz) noexcept
{
    // A corner of 0 Hz gives 1, which passes changes in full; 600 Hz at 44100 Hz gives about
    // 0.921.
    highPassCoefficient =
        1.0 / (static_cast<double> (frequencyHz) * twoPi / static_cast<double> (highPassSampleRate) + 1.0);
}

//==============================================================================
void ODModeler::onParameterValueChange (int index, float)
{
    // The stored value: a NaN that reached this hook was not stored and changes nothing.
    const float normalised = getParameterValue (index);
    switch (index)
    {
    case status:
        setProcessingMode (normalised >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        break;
    case drive:
        updateDriveGain();
        updateLowPass();
        break;
    case tone:
        // The raw position is passed on because the circuit applies its own taper; true makes it
        // recompute its coefficients.
        toneCircuit.setParameter (TubeScreamerToneLevelCircuit::toneKnob, normalised, true);
        break;
    case level:
        toneCircuit.setParameter (TubeScreamerToneLevelCircuit::levelKnob, normalised, true);
        break;
    case lpfFactor:
        updateLowPass();
        break;
    case hpfFrequency:
        setHighPassFrequency (getParameterValueInRange (hpfFrequency));
        break;
    case dryLevel:
        dryLevelGain = getParameterValueInRange (dryLevel);
        break;
    case saturation:
    {
        // The range starts at 0, where the clipper would divide by zero; the limit makes that
        // 0.005.
        const double s = limitSaturation (getParameterValueInRange (saturation));
        inputClipper.setPositiveSaturation (s);
        inputClipper.setNegativeSaturation (s);
        break;
    }
    case knee:
        inputClipper.setPositiveKnee (normalised);
        inputClipper.setNegativeKnee (normalised);
        break;
    case outputGain:
        // Decibels to a linear factor: 12 dB gives about 3.98, -12 dB about 0.25.
        outputClipper.inputGain = std::pow (10.0f, getParameterValueInRange (outputGain) / 20.0f);
        break;
    case outputSaturation:
        // Only the negative half follows the knobs, which makes the output clipping asymmetric.
        outputClipper.setNegativeSaturation (limitSaturation (getParameterValueInRange (outputSaturation)));
        break;
    case outputKnee:
        outputClipper.setNegativeKnee (normalised);
        break;
    default:
        break;
    }
}

void ODModeler::onSampleRateChange (float newSampleRate)
{
    // The corners are recovered from the coefficients, so they stay where they were in Hz.
    const double c = highPassCoefficient > 0.0 ? highPassCoefficient : smallestHighPassCoefficient;
    // Inverts setHighPassFrequency, so it must use the old rate; storing the new rate first would
    // shift the corner by the ratio of the rates.
    const auto highPassFrequency =
        static_cast<float> ((1.0 - c) / (c * twoPi / static_cast<double> (highPassSampleRate)));
    highPassSampleRate = newSampleRate;
    setHighPassFrequency (highPassFrequency);

    // A coefficient of 1, its value before any corner is set, would make 1 - a zero in the
    // division below.
    const double a = lowPassCoefficient < 1.0 ? lowPassCoefficient : largestLowPassCoefficient;
    const auto lowPassCorner = static_cast<float> (a / ((1.0 - a) * twoPi / static_cast<double> (lowPassSampleRate)));
    lowPassSampleRate = newSampleRate;
    setLowPassCorner (lowPassCorner);

    if (toneCircuit.getSampleRate() != newSampleRate)
        toneCircuit.setSampleRate (newSampleRate);
}

void ODModeler::onMemoryReset()
{
    // Only signal history is cleared; coefficients and gains stay, and the clippers hold no
    // history.
    highPassInput = 0.0;
    highPassOutput = 0.0;
    lowPassOutput = 0.0;
    toneCircuit.resetMemory();
}

void ODModeler::onProcessMono (double* input, double* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Read before output[i] is written, so input and output may be the same buffer.
        const double x = input[i];

        // A constant input cancels in x - highPassInput, leaving an output that decays by the
        // coefficient each sample.
        const double h = highPassCoefficient * (highPassOutput + x - highPassInput);
        highPassInput = x;
        highPassOutput = h;

        // clip() does not apply inputGain itself, so the multiplication belongs here.
        const double v = inputClipper.clip (h * inputClipper.inputGain);

        const double l = lowPassCoefficient * v + lowPassComplement * lowPassOutput;
        lowPassOutput = l;

        // The dry part is the input before the high-pass, so it keeps the lows that the driven
        // path loses.
        const double w = x * dryLevelGain + l;
        const double o = toneCircuit.process (w);

        output[i] = outputClipper.clip (o * outputClipper.inputGain);
    }
}

} // namespace Vantor
