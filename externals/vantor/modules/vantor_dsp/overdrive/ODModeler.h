#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/overdrive/SoftClipper.h"
#include "vantor_dsp/overdrive/TubeScreamerToneLevelCircuit.h"

#include <cstdint>

namespace Vantor
{

/** "OD Modeler": a general op-amp overdrive, mono, in double precision.

    Per sample: a first-order input high-pass; a gain stage whose gain (R / 4700) and low-pass corner
    ("LPF Factor" / (2 pi R 51 pF)) follow the drive resistance R = taper (drive) * 500 kOhm + series resistance;
    the input soft clipper; the one-pole low-pass; the unprocessed input added at the dry level; the tone and level
    network; the output gain and the output clipper, whose positive half is fixed (saturation 10, knee 0.05).

    Parameters (registered in this order, linear ranges):
    0 "Status", 1 "Drive", 2 "Tone", 3 "Level", 4 "LPF Factor" (0.1 .. 10), 5 "HPF Frequency" (200 .. 1000 Hz),
    6 "Dry Level" (0 .. 2), 7 "Saturation" (0 .. 3), 8 "Knee", 9 "Output Gain" (-12 .. 12 dB),
    10 "Output Saturation" (0 .. 3), 11 "Output Knee". Saturations are applied within 0.005 .. 2.995.

    Parameter changes, processing, rate changes and memory resets allocate nothing. One thread at a time. */
class ODModeler : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum ParameterIndex
    {
        status = 0,
        drive,
        tone,
        level,
        lpfFactor,
        hpfFrequency,
        dryLevel,
        saturation,
        knee,
        outputGain,
        outputSaturation,
        outputKnee,
        numParameters
    };

    static constexpr double drivePotResistance = 500000.0;       // ohms
    static constexpr double seriesResistance = 51000.0;          // ohms
    static constexpr double moreGainSeriesResistance = 330000.0; // ohms
    static constexpr double feedbackCapacitance = 51.0e-12;      // farads
    static constexpr double gainResistance = 4700.0;             // ohms: drive gain = R / 4700
    static constexpr double minimumSaturation = 0.005;
    static constexpr double maximumSaturation = 2.995;

    /** Built at 44100 Hz with the default values applied; owners at other rates call setSampleRate. */
    ODModeler();
    ~ODModeler() override;

    void onSampleRateChange (float newSampleRate) override;
    using ProgrammableSpecializedAudioProcessor<double>::onSampleRateChange;
    void onMemoryReset() override;
    void onProcessMono (double* input, double* output, int numSamples) override;
    using ProgrammableSpecializedAudioProcessor<double>::onProcessMono;
    void onParameterValueChange (int index, float value) override;

    /** The fixed resistance in series with the drive pot (ohms); takes effect when "Drive" or "LPF Factor" is next
        applied (the pedal reloads the program after changing it). */
    void setDriveSeriesResistance (double ohms) noexcept { driveSeriesResistance = ohms; }
    double getDriveSeriesResistance() const noexcept { return driveSeriesResistance; }

    /** The taper type of "Drive" (see PotTaper); takes effect when "Drive" or "LPF Factor" is next applied. */
    void setDriveTaper (std::int32_t type) noexcept { driveTaper = type; }
    std::int32_t getDriveTaper() const noexcept { return driveTaper; }

    TubeScreamerToneLevelCircuit& getToneCircuit() noexcept { return toneCircuit; }
    const TubeScreamerToneLevelCircuit& getToneCircuit() const noexcept { return toneCircuit; }

    double getHighPassCoefficient() const noexcept { return highPassCoefficient; }
    double getLowPassCoefficient() const noexcept { return lowPassCoefficient; }
    double getDriveGain() const noexcept { return driveGain; }
    double getDryLevel() const noexcept { return dryLevelGain; }
    const SoftClipper& getInputClipper() const noexcept { return inputClipper; }
    const SoftClipper& getOutputClipper() const noexcept { return outputClipper; }

private:
    /** The drive resistance of the current "Drive" position: taper (position) * pot + series resistance. */
    double driveResistance() const noexcept;
    void updateDriveGain() noexcept;
    void updateLowPass() noexcept;
    void setLowPassCorner (float cornerHz) noexcept;
    void setHighPassFrequency (float frequencyHz) noexcept;
    static double limitSaturation (double value) noexcept;

    TubeScreamerToneLevelCircuit toneCircuit;
    double highPassCoefficient = 1.0;
    double highPassInput = 0.0;
    double highPassOutput = 0.0;
    float highPassSampleRate;
    double lowPassCoefficient = 1.0;
    double lowPassComplement = 0.0;
    double lowPassOutput = 0.0;
    float lowPassSampleRate;
    double driveGain = 0.0;
    double dryLevelGain = 0.0;
    double drivePot = drivePotResistance;
    double driveSeriesResistance = seriesResistance;
    SoftClipper inputClipper;
    SoftClipper outputClipper;
    std::int32_t driveTaper = 1;
};

} // namespace Vantor
