#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/tuner/Tuner.h"

#include <atomic>

namespace Vantor
{

/** The tuner module: passes its input through (or mutes it) while a Tuner<double> analyses the
    first input channel, and tells the views which note band the detected pitch falls in and where
    in that band.

    Parameters (normalised 0 .. 1, linear ranges):
    - 0 "Status" and 1 "Mute" select the processing mode: bypass while Status is below 0.5 (nothing
      is analysed); otherwise mute (analysed, outputs silent) while Mute is at least 0.5, else
      normal (analysed, input passed on).
    - 2 "Sensitivity", 200 .. 800: the speed of the needle smoother, a = w/(1 + w), w = value·2π/fs.
    - 3 "CalibrationFrequency", 200 .. 600 Hz: the reference A5; moves every note band.

    Threads: the process calls run on the audio thread and publish the detected pitch atomically;
    getCurrentState, getCurrentPitchSmoothed and getCalibrationFrequency may be called from the
    message thread meanwhile, without a lock. Parameter, rate and calibration changes belong to the
    message thread (the thread of the getters), as does the smoother. Only construction allocates. */
class GuitarTuner : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    struct Parameters
    {
        enum Index : int
        {
            Status = 0,
            Mute = 1,
            Sensitivity = 2,
            CalibrationFrequency = 3
        };
        static constexpr int count = 4;
    };

    /** What the views show. */
    struct State
    {
        double position = 0.0; ///< 0 .. 1 inside the note band, 0.5 on the nominal frequency
        double pitch = 0.0;    ///< Hz
        int note = 0;          ///< band index 0 .. 87 (Note::Value)
        int noteClass = 0;     ///< 0 .. 11, 0 = A (Note::Class::fromNote)
    };

    /** Two inputs and two outputs; created switched off ("Status" 0). */
    GuitarTuner (const String& name, float sampleRate);
    ~GuitarTuner() override;

    /** The reference A in Hz as applied: 440 for the defaults. */
    double getCalibrationFrequency() const;

    /** Fills the state from the latest detected pitch, read once. Changes nothing. */
    void getCurrentState (State& state) const;

    /** The needle position of getCurrentState after one more step of the smoother:
        s ← a·position + (1 − a)·s. */
    double getCurrentPitchSmoothed();

    const Tuner<double>& getTuner() const noexcept { return tuner; }
    double getSmoothingCoefficient() const noexcept { return smoothingCoefficient; }

    using AudioComponent::onSampleRateChange;
    void onSampleRateChange (float newRate) override;
    void onMemoryReset() override;
    void onParameterValueChange (int index, float value) override;

protected:
    using AudioProcessor::onProcessMono;
    using AudioProcessor::onProcessMonoMute;
    using AudioProcessor::onProcessMonoToStereo;
    using AudioProcessor::onProcessMonoToStereoMute;
    using AudioProcessor::onProcessStereo;
    using AudioProcessor::onProcessStereoMute;

    void onProcessMono (double* input, double* output, int numSamples) override;
    void onProcessMonoToStereo (double* input, double* outputLeft, double* outputRight, int numSamples) override;
    void onProcessStereo (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                          int numSamples) override;
    void onProcessMonoMute (double* input, double* output, int numSamples) override;
    void onProcessMonoToStereoMute (double* input, double* outputLeft, double* outputRight, int numSamples) override;
    void onProcessStereoMute (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                              int numSamples) override;

private:
    State computeState() const noexcept;
    void setSensitivity (double value) noexcept;
    void updateProcessingMode();

    Tuner<double> tuner;
    double smoothingCoefficient = 0.0;
    double smoothingComplement = 1.0;
    // Atomic because a memory reset may come from the audio thread while the views advance it.
    std::atomic<double> smoothedPosition{ 0.0 };
    float sensitivitySampleRate;
    double octaveFactor = 0.5;
};

} // namespace Vantor
