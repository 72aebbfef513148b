#pragma once

#include "VantorLib/audio/AudioProcessorLite.h"
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/VicanekFilter.h"
#include "VantorLib/models/FocusriteIsa110/FocusriteIsa110Filters.h"

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** The closing equaliser: a hi-pass and a lo-pass with six switch positions, a high and a low shelf with six corner
    positions and a gain pot each (all four circuit-derived analog filters, each run by a factorizer wrapper as a
    crossfaded cascade of sections), then the high-mid and the low-mid peaking band.

    Parameters: 0 "Status", 1 "Hi Pass", 2 "Lo Pass", 3 "Hi Shelv Freq.", 4 "Hi Shelv Gain", 5 "Lo Shelv Freq.",
    6 "Lo Shelv Gain", 7 "LMF Freq.", 8 "LMF Gain", 9 "LMF Q", 10 "HMF Freq.", 11 "HMF Gain", 12 "HMF Q".

    Threads. Parameter changes come from the message thread or, for MIDI, from the audio thread, also while a block
    runs. A section knob goes through its wrapper's setFilterParameter: the coefficients are computed on the calling
    thread and published when they changed (or left for the wrapper's next process when another writer holds the
    wrapper), and taken up by the audio thread. A band knob is stored as an atomic value and counted; at the start of
    a block of one or more samples the audio thread recomputes both bands when the count moved, so it never reads
    a band half-recomputed. The constructor and the rate hook (which never overlap processing) recompute the bands
    directly. Processing allocates nothing. */
class FocusriteIsa110Simplified : public AudioProcessorLite<double>
{
public:
    using HiPassStage =
        FilterFactorizerWrapper<double, ParametricIIRFilter<double, 4, 1, TDFII, ZTransformMethod::bilinear>, 4>;
    using LoPassStage =
        FilterFactorizerWrapper<double, ParametricIIRFilter<double, 3, 1, TDFII, ZTransformMethod::bilinear>, 3>;
    using HiShelvStage =
        FilterFactorizerWrapper<double, ParametricIIRFilter<double, 3, 2, TDFII, ZTransformMethod::bilinear>, 3>;
    using LoShelvStage =
        FilterFactorizerWrapper<double, ParametricIIRFilter<double, 5, 2, TDFII, ZTransformMethod::bilinear>, 5>;

    enum Parameter
    {
        status = 0,
        hiPass,
        loPass,
        hiShelvFreq,
        hiShelvGain,
        loShelvFreq,
        loShelvGain,
        lmfFreq,
        lmfGain,
        lmfQ,
        hmfFreq,
        hmfGain,
        hmfQ,
        numParameters
    };

    /** Builds the model ready to process at the rate, with every parameter at its construction value applied. */
    explicit FocusriteIsa110Simplified (float sampleRate);
    ~FocusriteIsa110Simplified() override;

    const HiPassStage& getHiPassStage() const noexcept { return hiPassStage; }
    const LoPassStage& getLoPassStage() const noexcept { return loPassStage; }
    const HiShelvStage& getHiShelvStage() const noexcept { return hiShelvStage; }
    const LoShelvStage& getLoShelvStage() const noexcept { return loShelvStage; }

    /** The bands as the audio thread last designed them (read only where no block runs). */
    const VicanekFilter<double>& getLmfBand() const noexcept { return lmfBand; }
    const VicanekFilter<double>& getHmfBand() const noexcept { return hmfBand; }

    /** A band's settings from its three knobs, all in single precision. */
    struct BandSettings
    {
        float frequency; // Hz
        float gain;      // linear
        float q;
    };
    static BandSettings lmfSettings (float freqKnob, float gainKnob, float qKnob) noexcept;
    static BandSettings hmfSettings (float freqKnob, float gainKnob, float qKnob) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;

private:
    /** Both bands designed from the stored band knobs at the bands' rate. */
    void updateBands() noexcept;

    HiPassStage hiPassStage;
    LoPassStage loPassStage;
    HiShelvStage hiShelvStage;
    LoShelvStage loShelvStage;
    VicanekFilter<double> lmfBand;
    VicanekFilter<double> hmfBand;

    /** The knobs 7 .. 12, and a count of their changes; the audio thread redesigns the bands when the count moved
        since it last did. */
    std::atomic<float> bandKnobs[6];
    std::atomic<std::uint32_t> bandChanges{ 0 };
    std::uint32_t bandChangesDesigned = 0;
};

} // namespace VantorLib
