/*
 * Feeds the first input channel to a pitch detector while passing the audio on or silencing it.
 * The process hooks only collect samples; pitch, note and position are worked out when a getter
 * asks for them. "Status" and "Mute" together choose the processing mode, and "Sensitivity" sets a
 * one-pole smoother that moves on with each smoothed reading.
 */
#include "models/NamespacedVantorGuitarTuner.h"

#include "vantor_dsp/tuner/Note.h"

#include <cstring>
#include <numbers>

namespace Vantor
{

namespace
{
// The window's duration depends on the rate: 4096 samples last about 93 ms at 44100 Hz and about
// 43 ms at 96000 Hz.
constexpr int windowSize = 4096; // samples, at every rate
constexpr int hopSize = 1024;
constexpr double referenceFrequency = 220.0; // Hz: A5 = 440 Hz with the octave factor of 0.5
constexpr double initialSensitivity = 800.0;

// Does nothing when processing in place; memmove also copes with buffers that partly overlap.
void pass (const double* input, double* output, int numSamples) noexcept
{
    if (input != output)
        std::memmove (output, input, static_cast<std::size_t> (numSamples) * sizeof (double));
}

void silence (double* output, int numSamples) noexcept
{
    std::memset (output, 0, static_cast<std::size_t> (numSamples) * sizeof (double));
}
} // namespace

GuitarTuner::GuitarTuner (const String& name, float rate)
    : ProgrammableSpecializedAudioProcessor<double> (2, 2, rate, name, Parameters::count),
      tuner (PitchDetector<double>::firstStrongPeak, windowSize, rate, hopSize, referenceFrequency),
      sensitivitySampleRate (rate)
{
    setSensitivity (initialSensitivity);

    registerParameter (Parameters::Status, "Status", 0.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameters::Mute, "Mute", 0.0f, linearRange (0.0f, 1.0f));
    registerParameter (Parameters::Sensitivity, "Sensitivity", 0.5f, linearRange (200.0f, 800.0f));
    // Position 0.6 is 200 + 0.6 * 400 = 440 Hz, which the octave factor of 0.5 turns into the 220
    // Hz the tuner was built with.
    registerParameter (Parameters::CalibrationFrequency, "CalibrationFrequency", 0.6f, linearRange (200.0f, 600.0f));
    reloadProgram();
}

GuitarTuner::~GuitarTuner() = default;

// Works back from the lowest range: a base of 13.75 Hz gives 13.75 * 16 = 220, and 220 / 0.5 = 440
// Hz.
double GuitarTuner::getCalibrationFrequency() const
{
    const double base = tuner.getRanges()[0].baseFrequency;
    return static_cast<double> (static_cast<float> (base * 16.0)) / octaveFactor;
}

// Reads the pitch once and derives the rest from it, so position, note and class belong to the
// same reading.
GuitarTuner::State GuitarTuner::computeState() const noexcept
{
    State state;
    state.pitch = tuner.getCurrentPitch();
    state.position = tuner.getPosition (state.pitch);
    state.note = tuner.getNote (state.pitch);
    state.noteClass = Note::Class::fromNote (state.note);
    return state;
}

void GuitarTuner::getCurrentState (State& state) const
{
    state = computeState();
}

// Returns the smoothed position, not a frequency. Every call moves the smoother one step, so its
// speed depends on how often it is called: with a coefficient of 0.0665 and a steady position of
// 10, calls from zero give 0.665, then about 1.286.
double GuitarTuner::getCurrentPitchSmoothed()
{
    const double position = computeState().position;
    const double smoothed =
        smoothingCoefficient * position + smoothingComplement * smoothedPosition.load (std::memory_order_relaxed);
    smoothedPosition.store (smoothed, std::memory_order_relaxed);
    return smoothed;
}

// A value of 500 at 44100 Hz gives w = 0.0712 and a coefficient of 0.0712 / 1.0712 = 0.0665. The
// two factors add up to 1, so a steady position is reached without offset.
void GuitarTuner::setSensitivity (double value) noexcept
{
    const double w = value * 2.0 * std::numbers::pi / static_cast<double> (sensitivitySampleRate);
    smoothingCoefficient = w / (1.0 + w);
    smoothingComplement = 1.0 - smoothingCoefficient;
}

// The sensitivity is not stored: it is derived back from the coefficient at the old rate and the
// coefficient recomputed for the same sensitivity at the new one.
void GuitarTuner::onSampleRateChange (float newRate)
{
    tuner.setSampleRate (newRate);
    // A coefficient of 1 would make the division below divide by zero.
    const double a = smoothingCoefficient < 1.0 ? smoothingCoefficient : 0.999999;
    const float sensitivity =
        static_cast<float> (a / ((1.0 - a) * 2.0 * std::numbers::pi / static_cast<double> (sensitivitySampleRate)));
    // Must follow the derivation, which needs the old rate, and precede setSensitivity, which
    // reads the new one.
    sensitivitySampleRate = newRate;
    setSensitivity (static_cast<double> (sensitivity));
}

void GuitarTuner::onMemoryReset()
{
    tuner.reset();
    smoothedPosition.store (0.0, std::memory_order_relaxed);
}

void GuitarTuner::onParameterValueChange (int index, float value)
{
    switch (index)
    {
    case Parameters::Status:
    case Parameters::Mute:
        // The mode depends on both switches, so it is taken from their stored values rather than
        // from the one passed in.
        updateProcessingMode();
        break;
    case Parameters::Sensitivity:
        setSensitivity (static_cast<double> (getParameterRange (index).convertFrom0to1 (value)));
        break;
    case Parameters::CalibrationFrequency:
    {
        const float frequency = getParameterRange (index).convertFrom0to1 (value);
        tuner.setReferenceFrequency (static_cast<float> (static_cast<double> (frequency) * octaveFactor));
        break;
    }
    default:
        break;
    }
}

// "Status" outranks "Mute": with "Status" below 0.5 the result is bypass even when "Mute" is on.
void GuitarTuner::updateProcessingMode()
{
    if (getParameterValue (Parameters::Status) < 0.5f)
        setProcessingMode (ProcessingMode::Bypass);
    else if (getParameterValue (Parameters::Mute) >= 0.5f)
        setProcessingMode (ProcessingMode::Mute);
    else
        setProcessingMode (ProcessingMode::Normal);
}

//==============================================================================
// Every variant feeds the first input to the analysis before it writes any output, since the
// outputs may be the inputs.

void GuitarTuner::onProcessMono (double* input, double* output, int numSamples)
{
    tuner.accumulate (input, numSamples);
    pass (input, output, numSamples);
}

// Goes through onProcessMono so that the input is analysed just once.
void GuitarTuner::onProcessMonoToStereo (double* input, double* outputLeft, double* outputRight, int numSamples)
{
    onProcessMono (input, outputLeft, numSamples);
    pass (outputLeft, outputRight, numSamples);
}

void GuitarTuner::onProcessStereo (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                                   int numSamples)
{
    tuner.accumulate (inputLeft, numSamples);
    pass (inputLeft, outputLeft, numSamples);
    pass (inputRight, outputRight, numSamples);
}

// Muting silences the output only; the analysis still receives every sample, so tuning works in
// silence.
void GuitarTuner::onProcessMonoMute (double* input, double* output, int numSamples)
{
    tuner.accumulate (input, numSamples);
    silence (output, numSamples);
}

void GuitarTuner::onProcessMonoToStereoMute (double* input, double* outputLeft, double* outputRight, int numSamples)
{
    tuner.accumulate (input, numSamples);
    silence (outputLeft, numSamples);
    silence (outputRight, numSamples);
}

void GuitarTuner::onProcessStereoMute (double* inputLeft, double*, double* outputLeft, double* outputRight,
                                       int numSamples)
{
    tuner.accumulate (inputLeft, numSamples);
    silence (outputLeft, numSamples);
    silence (outputRight, numSamples);
}

} // namespace Vantor
