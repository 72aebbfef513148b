#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"
#include "vantor_dsp/crossfade/SpecializedAudioProcessorCrossfader.h"
#include "vantor_dsp/filters/VicanekFilter.h"

namespace Vantor
{

/** The programmable cabinet with a movable microphone: one mono input, a mono or panned stereo
    output, 22 parameters (normalised values; every range linear except "Delay"):

    | index | name               | range            | default             |
    |-------|--------------------|------------------|---------------------|
    | 0     | "Status"           | 0 .. 1           | 1                   |
    | 1     | "X"                | -1 .. 1          | 0.5 (0)             |
    | 2     | "Y"                | -1 .. 1          | 0.5 (0)             |
    | 3     | "Z"                | 0 .. 1           | 0                   |
    | 4     | "W"                | 0 .. 1           | 0                   |
    | 5     | "Resonance"        | 0 .. 1           | 0                   |
    | 6     | "HPF"              | 10 .. 400 Hz     | 0 (10 Hz)           |
    | 7     | "Peak 1 Freq"      | 40 .. 4000 Hz    | 0.5 (2020 Hz)       |
    | 8     | "Peak 1 Gain"      | -18 .. 18 dB     | 0.5 (0 dB)          |
    | 9     | "Peak 1 Q"         | 0.1 .. 20        | 0.045 (0.9955)      |
    | 10    | "Peak 2 Freq"      | 1000 .. 10000 Hz | 0.5 (5500 Hz)       |
    | 11    | "Peak 2 Gain"      | -18 .. 18 dB     | 0.5 (0 dB)          |
    | 12    | "Peak 2 Q"         | 0.1 .. 20        | 0.045 (0.9955)      |
    | 13    | "Peak 3 Freq"      | 4000 .. 22000 Hz | 0.5 (13000 Hz)      |
    | 14    | "Peak 3 Gain"      | -18 .. 18 dB     | 0.5 (0 dB)          |
    | 15    | "Peak 3 Q"         | 0.1 .. 20        | 0.045 (0.9955)      |
    | 16    | "LPF"              | 6000 .. 22050 Hz | 1 (22050 Hz)        |
    | 17    | "Delay"            | 0 .. 20 ms, bent curve, factor 9 | 0 (0 ms) |
    | 18    | "Phase"            | 0 .. 1           | 0                   |
    | 19    | "Level"            | -18 .. 18 dB     | 0.5 (0 dB)          |
    | 20    | "Panning"          | 0 .. 1           | 0.5                 |
    | 21    | "Late Reflections" | 0 .. 1           | 0                   |

    Two identical cores run behind a crossfader, so that a microphone move (parameters 1-4), which
    renders a new kernel, is heard as a 200 ms linear crossfade from the old core to the re-rendered
    one; the crossfade starts in the block where the incoming core's new kernel is published (at
    once when rendering synchronously). Every other parameter reaches both cores at once. */
class Rodivi4 : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    using IRHandler = ZaridiVA4VIrurazaVazavevar::IRHandler;
    using RenderMode = ZaridiVA4VIrurazaVazavevar::RenderMode;

    struct Parameter
    {
        enum Index : int
        {
            status = 0,
            x = 1,
            y = 2,
            z = 3,
            w = 4,
            resonance = 5,
            highPass = 6,
            peak1Frequency = 7,
            peak1Gain = 8,
            peak1Q = 9,
            peak2Frequency = 10,
            peak2Gain = 11,
            peak2Q = 12,
            peak3Frequency = 13,
            peak3Gain = 14,
            peak3Q = 15,
            lowPass = 16,
            delay = 17,
            phase = 18,
            level = 19,
            panning = 20,
            lateReflections = 21,
            count = 22
        };
    };

    /** Side of the square the microphone position is mapped onto. */
    static constexpr float areaSize = 400.0f;
    /** Duration of the crossfade of a microphone move. */
    static constexpr float crossfadeMillis = 200.0f;

    /** Registers the table on a processor. */
    static void registerParameters (ProgrammableSpecializedAudioProcessor<float>& processor);

    /** One cabinet with its peak equaliser and panning ("Rodivi4 Core"). */
    class Core : public ProgrammableSpecializedAudioProcessor<float>
    {
    public:
        /** The cabinet renders in the given mode (its worker by default). */
        Core (const IRHandler* handler, float sampleRate, RenderMode mode = RenderMode::worker);
        ~Core() override;

        ZaridiVA4VIrurazaVazavevar& getCabinet() noexcept { return cabinet; }
        const ZaridiVA4VIrurazaVazavevar& getCabinet() const noexcept { return cabinet; }
        const VicanekFilter<float>& getPeak (int band) const noexcept { return peaks[band]; }
        bool arePeakFiltersActive() const noexcept { return peakStage == &Core::processPeakFilters; }
        bool areLateReflectionsOn() const noexcept { return lateReflectionStage == &Core::processLateReflections; }
        float getPanning() const noexcept { return panning; }

        void processDummy (float* input, float* output, int numSamples) noexcept;
        void processLateReflections (float* input, float* output, int numSamples) noexcept;
        void processPeakFilters (float* input, float* output, int numSamples) noexcept;

        using ProgrammableSpecializedAudioProcessor<float>::onBlockSizeChange;
        using ProgrammableSpecializedAudioProcessor<float>::onSampleRateChange;
        void onSampleRateChange (float newSampleRate) override;
        void onBlockSizeChange (int newBlockSize) override;
        void onMemoryReset() override;
        void onParameterValueChange (int index, float value) override;

    protected:
        using ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
        using ProgrammableSpecializedAudioProcessor<float>::onProcessMonoToStereo;
        void onProcessMono (float* input, float* output, int numSamples) override;
        void onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples) override;

    private:
        using Stage = void (Core::*) (float*, float*, int) noexcept;

        void moveMicrophone();

        ZaridiVA4VIrurazaVazavevar cabinet;
        VicanekFilter<float> peaks[3];
        Stage lateReflectionStage = &Core::processDummy;
        Stage peakStage = &Core::processDummy;
        float panning = 0.5f;
    };

    Rodivi4 (const IRHandler* handler, float sampleRate, RenderMode mode = RenderMode::worker);
    ~Rodivi4() override;

    SpecializedAudioProcessorCrossfader<float>& getCrossfader() noexcept { return crossfader; }
    Core& getCore (int which) const noexcept;

    /** Sets the range here and on both cores. */
    void setParameterRange (int index, const Range<float>& range) override;

    /** Installs the kernel as the first post-processing filter of both cores' cabinets (at most the
        pack's IR length, trailing taps below 1e-6 dropped, never below 64) and renders them again.
        On the message thread, with processing suspended; allocates. */
    void setPostProcessingFilter (const float* kernel, int length);

    /** Designs into output (the pack's IR length of samples) the filter that makes the first core's
        cabinet at the normalised position (x, y in 0 .. 1 through the ranges of "X" and "Y"; z and
        w unchanged) sound like the target. On the message thread; allocates. */
    void getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output, const float* target, int targetLength,
                                                                   float x, float y, float z, float w);

    /** Waits until both cores' newest renderings are published. */
    void waitForPendingRender();

    using ProgrammableSpecializedAudioProcessor<float>::onBlockSizeChange;
    using ProgrammableSpecializedAudioProcessor<float>::onSampleRateChange;
    void onSampleRateChange (float newSampleRate) override;
    void onBlockSizeChange (int newBlockSize) override;
    void onMemoryReset() override;
    void onParameterValueChange (int index, float value) override;

protected:
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMonoToStereo;
    void onProcessMono (float* input, float* output, int numSamples) override;
    void onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples) override;

private:
    SpecializedAudioProcessorCrossfader<float> crossfader;
};

} // namespace Vantor
