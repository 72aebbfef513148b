#pragma once

#include "vantor_dsp/delay/DelayLine.h"
#include "vantor_dsp/delay/FractionalTappedDelayLine.h"
#include "vantor_dsp/delay/ModulationOscillator.h"

#include <array>
#include <cstdint>

namespace Vantor
{

template <typename T>
class DattorroReverb;

/** The plate reverb's tank after Dattorro's figure-eight design: a pre-delay, an input bandwidth
    filter and four input diffusers feeding two cross-coupled halves, each a modulated section, a
    long delay, a damping filter, a decay-diffusion all-pass and a second long delay; the outputs
    are signed sums of seven taps into the halves' lines, and two tapped lines add early
    reflections. Lengths are kept in milliseconds and follow the sample rate.

    Parameters (setParameter / getParameter, the stored value is read back; other indices read 0):
    0 pre-delay (ms), 1 early reflections level, 2 bandwidth, 3 decay, 4 damping, 5 density,
    6 time scale, 7 modulation, 8 dry level, 9 wet level.

    The loop multiplies by the decay twice per half-loop, and each modulated section peaks at
    1 + density: the decay the loop uses is therefore held at 1 / sqrt (1 + density), so that the
    tank never grows (at most it sustains); below that value it is the decay itself. The stored
    decay and the decay diffusion keep the value given.

    A DSP object, not a processor: the plate reverb holds two in a crossfader. Processing
    allocates nothing; a pre-delay change within 200 ms (at the current rate) neither. */
template <>
class DattorroReverb<double>
{
public:
    /** The one-pole low-pass of the tank: s = c x + (1 - c) s, both coefficients kept. */
    struct OnePole
    {
        double c = 1.0;
        double feedback = 0.0; // always 1 - c
        double state = 0.0;
        float sampleRate = 44100.0f;

        void setCoefficient (double value) noexcept
        {
            c = value;
            feedback = 1.0 - value;
        }

        double process (double input) noexcept
        {
            state = c * input + feedback * state;
            return state;
        }
    };

    /** An all-pass section: d = the line at its read index, y = g x + d, the line written with
        x - g y; the indices advance; the output is y. */
    struct AllPass
    {
        DelayLine<double> line;
        double g;
        float baseLength; // ms at time scale 1

        double process (double input) noexcept
        {
            const double delayed = line.read();
            const double output = g * input + delayed;
            line.write (input - g * output);
            line.advance();
            return output;
        }
    };

    enum TankDelay
    {
        leftFirstDelay = 0,
        leftSecondDelay = 1,
        rightFirstDelay = 2,
        rightSecondDelay = 3
    };

    enum AllPassSection
    {
        inputDiffuser1 = 0,
        inputDiffuser2 = 1,
        inputDiffuser3 = 2,
        inputDiffuser4 = 3,
        leftModulated = 4,
        leftDecayDiffusion = 5,
        rightModulated = 6,
        rightDecayDiffusion = 7
    };

    enum ParameterIndex
    {
        preDelayParameter = 0,
        earlyReflectionsParameter = 1,
        bandwidthParameter = 2,
        decayParameter = 3,
        dampingParameter = 4,
        densityParameter = 5,
        timeScaleParameter = 6,
        modulationParameter = 7,
        dryLevelParameter = 8,
        wetLevelParameter = 9,
        numParameters = 10
    };

    /** The lines an output tap reads. */
    enum TapSource : std::int32_t
    {
        fromLeftFirstDelay,
        fromLeftDecayDiffusion,
        fromLeftSecondDelay,
        fromRightFirstDelay,
        fromRightDecayDiffusion,
        fromRightSecondDelay
    };

    struct OutputTap
    {
        double milliseconds; // at time scale 1
        TapSource source;
        double sign;
    };

    struct Reflection
    {
        double milliseconds;
        double gain;
    };

    /** All-pass lengths in ms (input diffusers 1-4, left modulated, left decay diffusion, right
        modulated, right decay diffusion): Dattorro's 142, 107, 379, 277, 672 + 16, 1800, 908 + 16
        and 2656 samples at 29761 Hz. */
    static constexpr std::array<float, 8> allPassLengths{ 4.77134f,  3.5953f,   12.7348f,  9.30748f,
                                                          23.11749f, 60.48183f, 31.04733f, 89.24431f };

    /** The input diffusers' coefficients. */
    static constexpr std::array<double, 4> inputDiffusion{ -0.75, -0.75, 0.625, 0.625 };

    /** Tank delay lengths in ms (left first, left second, right first, right second): 4453, 3720,
        4217 and 3163 samples at 29761 Hz. */
    static constexpr std::array<double, 4> tankDelayLengths{ 149.62534, 124.99579, 141.6955, 106.28003 };

    /** The largest modulation of the modulated sections, in ms at time scale 1 (16 samples at
        29761 Hz). */
    static constexpr double excursionLength = 0.53761;

    static constexpr std::array<OutputTap, 7> leftOutputTaps{ {
        { 8.93787, fromRightFirstDelay, 1.0 },
        { 99.92943, fromRightFirstDelay, 1.0 },
        { 64.27875, fromRightDecayDiffusion, -1.0 },
        { 67.06763, fromRightSecondDelay, 1.0 },
        { 66.86603, fromLeftFirstDelay, -1.0 },
        { 6.28339, fromLeftDecayDiffusion, -1.0 },
        { 35.81868, fromLeftSecondDelay, -1.0 },
    } };

    static constexpr std::array<OutputTap, 7> rightOutputTaps{ {
        { 11.86116, fromLeftFirstDelay, 1.0 },
        { 121.8709, fromLeftFirstDelay, 1.0 },
        { 41.26205, fromLeftDecayDiffusion, -1.0 },
        { 89.81553, fromLeftSecondDelay, 1.0 },
        { 70.93175, fromRightFirstDelay, -1.0 },
        { 11.25634, fromRightDecayDiffusion, -1.0 },
        { 4.06572, fromRightSecondDelay, -1.0 },
    } };

    static constexpr std::array<Reflection, 5> leftReflections{ {
        { 19.7, 0.51 },
        { 29.3, 0.44 },
        { 37.8, 0.32 },
        { 42.2, 0.25 },
        { 67.1, 0.17 },
    } };

    static constexpr std::array<Reflection, 5> rightReflections{ {
        { 13.3, 0.47 },
        { 18.2, 0.33 },
        { 20.9, 0.22 },
        { 24.3, 0.15 },
        { 43.1, 0.05 },
    } };

    /** The longest pre-delay the line's storage is sized for, in ms. */
    static constexpr double maximumPreDelay = 200.0;

    /** Every line built at the rate with ceil (ms rate / 1000) samples; pre-delay 10 ms, dry 1,
        wet 0.5, no early reflections, decay 0.5, bandwidth 0.9995, damping 0.0005, density 0.7
        (single precision), time scale 1, modulation 1; decay diffusion 0.5. */
    explicit DattorroReverb (float sampleRate);
    ~DattorroReverb();

    DattorroReverb (const DattorroReverb&) = delete;
    DattorroReverb& operator= (const DattorroReverb&) = delete;

    void setParameter (int index, double value) noexcept;
    double getParameter (int index) const noexcept;

    /** Stores ms; the pre-delay takes ceil (rate ms / 1000) samples, 1 sample for ms <= 0. */
    void setPreDelay (double milliseconds) noexcept;

    /** The eight all-pass sections take ceil (base length ts rate / 1000) samples (the long delays
        and the pre-delay keep theirs), then the taps follow. */
    void setTimeScale (double scale) noexcept;

    /** Output taps max (ms ts rate / 1000, 0) samples, excursion ceil (0.53761 ts rate / 1000). */
    void calculateTaps (float rate) noexcept;

    /** Every line and tap keeps its length in ms, the one-pole filters their cut-off frequency;
        then the taps are recomputed and the memory cleared. Allocates when the pre-delay's storage
        must grow: only while processing is stopped. */
    void setSampleRate (float newRate);
    float getSampleRate() const noexcept { return sampleRate; }

    /** Every line zeroed with its indices reset, the one-pole states zeroed, the oscillator at its
        initial phase. */
    void resetMemory() noexcept;

    /** Takes over the other tank's signal: oscillator phase, lines and filter states (tanks whose
        lines have equal capacities). */
    void copyMemory (const DattorroReverb& other) noexcept;

    /** Mono: both tank sides and both reflections summed into one output. */
    void process (double* input, double* output, int numSamples) noexcept;

    /** Mono to stereo: the left and right sides. */
    void process (double* input, double* outputLeft, double* outputRight, int numSamples) noexcept;

    /** Stereo; without a right input the left one stands in for it. */
    void process (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                  int numSamples) noexcept;

    /** One sample of the tank. */
    void processTank (double inputLeft, double inputRight) noexcept;
    double calculateLeftOutput() const noexcept;
    double calculateRightOutput() const noexcept;

    //==============================================================================
    const DelayLine<double>& getPreDelay() const noexcept { return preDelay; }
    const DelayLine<double>& getTankDelay (int index) const noexcept { return tankDelays[index]; }
    const AllPass& getAllPass (int index) const noexcept { return allPasses[index]; }
    const FractionalTappedDelayLine<double>& getReflections (int channel) const noexcept
    {
        return channel == 0 ? leftEarlyReflections : rightEarlyReflections;
    }
    /** 0 input bandwidth, 1 left damping, 2 right damping, 3 left reflections, 4 right reflections. */
    const OnePole& getFilter (int index) const noexcept;
    const ModulationOscillator& getOscillator() const noexcept { return oscillator; }
    double getLeftOutputTap (int i) const noexcept { return leftTaps[i]; }
    double getRightOutputTap (int i) const noexcept { return rightTaps[i]; }
    int getExcursion() const noexcept { return excursion; }
    double getDecayDiffusion() const noexcept { return allPasses[leftDecayDiffusion].g; }
    /** The decay the loop multiplies by: min (decay, 1 / sqrt (1 + density)). */
    double getLoopDecay() const noexcept { return loopDecay; }

private:
    void updateLoopDecay() noexcept;
    double modulatedSection (AllPass& section, double input, double distance) noexcept;
    const DelayLine<double>& tapLine (TapSource source) const noexcept;
    double readTaps (const std::array<OutputTap, 7>& taps, const DelayLine<double>* const* lines,
                     const double* positions) const noexcept;
    void clampTaps() noexcept;

    ModulationOscillator oscillator;
    FractionalTappedDelayLine<double> leftEarlyReflections;
    FractionalTappedDelayLine<double> rightEarlyReflections;
    DelayLine<double> preDelay;
    DelayLine<double> tankDelays[4];
    OnePole inputBandwidth;
    OnePole leftDamping, rightDamping;
    OnePole leftReflectionsFilter, rightReflectionsFilter;
    AllPass allPasses[8];

    double dryLevel = 1.0;
    double wetLevel = 0.5;
    double preDelayTime = 10.0;
    double earlyReflectionsLevel = 0.0;
    double decay = 0.5;
    double bandwidth = 0.9995;
    double damping = 0.0005;
    double density = static_cast<double> (0.7f);
    double tapGain = 0.6;
    double timeScale = 1.0;
    double modulation = 1.0;
    std::int32_t excursion = 0;
    double leftTaps[7]{};
    double rightTaps[7]{};
    // The line each output tap reads (lines of this tank).
    const DelayLine<double>* leftTapLines[7]{};
    const DelayLine<double>* rightTapLines[7]{};

    float sampleRate;
    double loopDecay = 0.5;
};

} // namespace Vantor
