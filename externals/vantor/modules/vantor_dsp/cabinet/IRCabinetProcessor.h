#pragma once

#include "vantor_audio/processors/SpecializedAudioProcessor.h"
#include "vantor_dsp/buffers/TemporaryBufferHolder.h"
#include "vantor_dsp/cabinet/SpeakerResonanceFilter.h"
#include "vantor_dsp/convolution/ConcurrentObject.h"
#include "vantor_dsp/convolution/FFTConvolver.h"
#include "vantor_dsp/crossfade/ProcessorCrossfader.h"
#include "vantor_dsp/delay/DelayMixer.h"
#include "vantor_dsp/filters/VicanekFilter.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

/** The mono cabinet stage: a guitar signal through one impulse response, with a speaker-resonance
    colouring (wet amount), a crossfaded distance delay, an input gain, a high-pass and a low-pass
    filter (each with a wet amount) and an output level.

    Per block: the newest published impulse response is adopted; resonance mix; delay (crossfaded
    over 10 ms when its time changes); x input gain; convolution; high-pass; low-pass; x level.

    Built transparent: a 64-tap dirac, resonance 0, delay bypassed (mix 0, 10 ms set), high-pass
    10 Hz and low-pass 22000 Hz at wet 1, gains 1. The owner installs impulse responses for the
    current rate: a rate change keeps the kernel.

    Threads. setKernel and setDiracKernel build a convolver and publish it (ConcurrentObject): they
    allocate and may wait for the writer token, so they run on the message thread, on a render
    worker or in the rate and block-size hooks, never on the audio thread, which only adopts the
    newest publication at the start of a block. setDelayInMillis and the gain, level, amount,
    polarity and cut-filter setters may be called from any thread while the processor runs. A
    cut-filter setter only stores the corner and wet amount and moves a change counter; the audio
    thread redesigns both filters at the start of its next block (one acquire load when nothing
    changed), and the rate hook designs them at once. Processing and memory resets allocate
    nothing; a block longer than the announced block size is processed too, the resonance step in
    pieces of the scratch capacity. */
class IRCabinetProcessor : public SpecializedAudioProcessor<float>
{
public:
    using DelayCrossfader = ProcessorCrossfader<DelayMixer<float>, float>;
    using ConvolverHandOver = ConcurrentObject<FFTConvolver>;

    /** The design of a cut filter as its setter stores it: corner in Hz and wet amount (0 passes
        the input, 1 is fully filtered). */
    // Aligned to its size so every compiler keeps the atomic copy lock-free (clang calls libatomic otherwise).
    struct alignas (8) CutFilterSetting
    {
        float frequency;
        float wet;
        bool operator== (const CutFilterSetting&) const = default;
    };

    /** The longest distance delay the owners set: the delay lines reserve storage for it. */
    static constexpr float maximumDelayInMillis = 20.0f;
    /** Duration of the crossfade of a delay-time change. */
    static constexpr float delayCrossfadeMillis = 10.0f;
    /** Samples of the scratch buffer before the first block size. */
    static constexpr int initialScratchSize = 512;
    /** Corners and Q of the filters at construction. */
    static constexpr float initialHighPassFrequency = 10.0f;   // Hz
    static constexpr float initialLowPassFrequency = 22000.0f; // Hz
    static constexpr float filterQ = 0.70710677f;

    explicit IRCabinetProcessor (float sampleRate);
    ~IRCabinetProcessor() override;

    //==============================================================================================
    /** Installs an impulse response of length taps (copied; trailing taps below 1e-6 trimmed, never
        below 64) with the partition of the latest published convolver; in use from the next
        block. A null kernel or a length below 1 changes nothing (false). Not on the audio
        thread. */
    bool setKernel (const float* kernel, int length);

    /** Installs the 64-tap dirac, untrimmed. Not on the audio thread. */
    void setDiracKernel();

    /** 0: the delay is bypassed at once (mix 0 on both lines), keeping its time. Otherwise the mix
        becomes 1 at once and the time is queued, crossfaded over 10 ms from the next block. */
    void setDelayInMillis (float milliseconds);

    //==============================================================================================
    // Members written by the owner.

    /** Multiplies the signal before the convolution; negative for inverted polarity. The gain and the
        polarity flag are one atomic word, so that a gain change and a polarity change made on two
        threads at once never lose either (every setter is one atomic read-modify-write). */
    void setInputGain (float gain) noexcept
    {
        updateGainAndPolarity ([gain] (GainAndPolarity word) { return GainAndPolarity{ gain, word.inverted }; });
    }
    float getInputGain() const noexcept { return gainAndPolarity.load (std::memory_order_relaxed).gain; }

    /** The gain, negated while the polarity flag is set, in one atomic step. */
    void setInputGainKeepingPolarity (float gain) noexcept
    {
        updateGainAndPolarity (
            [gain] (GainAndPolarity word) {
                return GainAndPolarity{ word.inverted != 0 ? -gain : gain, word.inverted };
            });
    }

    /** When the flag changes, the flag and the sign of the input gain change in one atomic step. */
    void setPolarityInvertedFlippingGain (bool inverted) noexcept
    {
        const std::uint32_t flag = inverted ? 1u : 0u;
        updateGainAndPolarity (
            [flag] (GainAndPolarity word) {
                return word.inverted == flag ? word : GainAndPolarity{ -word.gain, flag };
            });
    }

    /** Multiplies the output after the filters. */
    void setLevel (float newLevel) noexcept { level.store (newLevel, std::memory_order_relaxed); }
    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }

    /** Wet fraction of the resonance filter, 0 .. 1. */
    void setResonanceAmount (float amount) noexcept { resonanceAmount.store (amount, std::memory_order_relaxed); }
    float getResonanceAmount() const noexcept { return resonanceAmount.load (std::memory_order_relaxed); }

    /** Kept for the owner, which folds the polarity into the sign of the input gain (the flag alone). */
    void setPolarityInverted (bool inverted) noexcept
    {
        const std::uint32_t flag = inverted ? 1u : 0u;
        updateGainAndPolarity ([flag] (GainAndPolarity word) { return GainAndPolarity{ word.gain, flag }; });
    }
    bool isPolarityInverted() const noexcept { return gainAndPolarity.load (std::memory_order_relaxed).inverted != 0; }

    /** The high-pass and low-pass corners (Hz) and wet amounts; any thread. Designed at the start
        of the next block, or at once by the rate hook. */
    void setHighPass (float frequency, float wet) noexcept { setCutFilter (highPassSetting, frequency, wet); }
    void setLowPass (float frequency, float wet) noexcept { setCutFilter (lowPassSetting, frequency, wet); }
    /** The newest settings stored, designed or not yet. */
    CutFilterSetting getHighPassSetting() const noexcept { return highPassSetting.load (std::memory_order_relaxed); }
    CutFilterSetting getLowPassSetting() const noexcept { return lowPassSetting.load (std::memory_order_relaxed); }

    /** The filters the audio thread runs, as designed at the last block start or rate change. Read
        them where no block runs. */
    const VicanekFilter<float>& getHighPass() const noexcept { return highPass; }
    const VicanekFilter<float>& getLowPass() const noexcept { return lowPass; }

    SpeakerResonanceFilter<double>& getResonanceFilter() noexcept { return resonanceFilter; }
    DelayCrossfader& getDelay() noexcept { return delay; }
    const DelayCrossfader& getDelay() const noexcept { return delay; }

    /** The hand-over of the convolvers; the reader's instance is the audio thread's. */
    ConvolverHandOver& getConvolvers() noexcept { return convolvers; }
    /** The convolver the audio thread uses (adopted at the last block start). Audio thread only. */
    const FFTConvolver& getCurrentConvolver() const noexcept { return convolvers.getCurrent(); }

    const TemporaryBufferHolder<float, 1>& getScratch() const noexcept { return scratch; }

    //==============================================================================================
    using SpecializedAudioProcessor<float>::onBlockSizeChange;
    using SpecializedAudioProcessor<float>::onSampleRateChange;

    /** Both filters redesigned at the rate, the resonance filter digitised again when the rate
        differs from its own, the delay lines moved to the rate (keeping their time). The kernel
        stays. */
    void onSampleRateChange (float newSampleRate) override;

    /** The latest kernel published again for the new partition (the next power of two at or above
        the size); the scratch grows to the size (never shrinks); the delay's scratch too. */
    void onBlockSizeChange (int newBlockSize) override;

    /** Clears the resonance filter, the current convolver's whole history (overlap, input block,
        spectra), both delay lines (a running crossfade restarts) and both filters' states. */
    void onMemoryReset() override;

protected:
    using SpecializedAudioProcessor<float>::onProcessMono;
    void onProcessMono (float* input, float* output, int numSamples) override;

private:
    // Aligned to its size so every compiler keeps the atomic lock-free.
    struct alignas (8) GainAndPolarity
    {
        float gain;
        std::uint32_t inverted;
    };

    template <typename Update>
    void updateGainAndPolarity (Update&& update) noexcept
    {
        GainAndPolarity word = gainAndPolarity.load (std::memory_order_relaxed);
        while (!gainAndPolarity.compare_exchange_weak (word, update (word), std::memory_order_relaxed))
        {
        }
    }

    static VicanekFilter<float> makeFilter (VicanekFilter<float>::Kind kind, float frequency,
                                            float sampleRate) noexcept;

    void setCutFilter (std::atomic<CutFilterSetting>& setting, float frequency, float wet) noexcept;
    /** Both filters from the newest settings (audio thread at block start, or where no block runs). */
    void designCutFilters() noexcept;

    SpeakerResonanceFilter<double> resonanceFilter;
    ConvolverHandOver convolvers;
    VicanekFilter<float> highPass;
    VicanekFilter<float> lowPass;
    static_assert (std::atomic<CutFilterSetting>::is_always_lock_free, "the cut-filter settings must be lock-free");
    std::atomic<CutFilterSetting> highPassSetting{ CutFilterSetting{ initialHighPassFrequency, 1.0f } };
    std::atomic<CutFilterSetting> lowPassSetting{ CutFilterSetting{ initialLowPassFrequency, 1.0f } };
    std::atomic<std::uint32_t> cutFilterChanges{ 0 };
    std::uint32_t designedCutFilterChanges = 0; // the audio thread's own
    DelayCrossfader delay;
    static_assert (std::atomic<GainAndPolarity>::is_always_lock_free, "the input gain must be lock-free");
    std::atomic<GainAndPolarity> gainAndPolarity{ GainAndPolarity{ 1.0f, 0u } };
    std::atomic<float> level{ 1.0f };
    std::atomic<float> resonanceAmount{ 0.0f };
    TemporaryBufferHolder<float, 1> scratch{ initialScratchSize };
};

} // namespace Vantor
