#pragma once

#include "vantor_dsp/delay/BaseMultichannelDelayEffect.h"
#include "vantor_dsp/delay/ModulationOscillator.h"
#include "vantor_dsp/filters/StereoHighLowFilters.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

template <typename T>
class FilteredPingPongDelayEffect;

/** The echo effect: the two-line feedback delay of BaseMultichannelDelayEffect with a low-pass
    and a high-pass filter on the echoes, a slow modulation of the echo time and a ping-pong
    routing that bounces the echoes between left and right. Parameters 8-13 (normalised values):

    | index | name               | range                             | default |
    |-------|--------------------|-----------------------------------|---------|
    | 8     | "HPF Frequency"    | 10 .. 10000 Hz, curve 1, factor 9 | 0       |
    | 9     | "LPF Frequency"    | 500 .. 22000 Hz, curve 1, factor 9| 1       |
    | 10    | "Ping Pong"        | 0 .. 1                            | 1       |
    | 11    | "Modulation Rate"  | 0.1 .. 10 Hz                      | 0       |
    | 12    | "Modulation Depth" | 0 .. 1                            | 0       |
    | 13    | "Modulation Type"  | 0 .. 1 (sine, square, rising saw, falling saw, triangle) | 0 |

    Per sample and line: the line is written with the input plus the feedback times the delayed
    signal (unfiltered, unmodulated; the other line's in ping-pong); the echo is read
    D - m depth E samples behind the write index (m the line's oscillator, E the excursion),
    passes the low-pass and then the high-pass filter and is mixed with the dry input. Mono uses
    the left line; mono to stereo and stereo both. Processing allocates nothing. */
template <>
class FilteredPingPongDelayEffect<double> : public BaseMultichannelDelayEffect<double, 2>
{
public:
    struct Parameter : BaseMultichannelDelayEffect<double, 2>::Parameter
    {
        enum Index : int
        {
            hpfFrequency = 8,
            lpfFrequency = 9,
            pingPong = 10,
            modulationRate = 11,
            modulationDepth = 12,
            modulationType = 13,
            count = 14
        };
    };

    /** The filters, oscillators and lines start at 44100 Hz; the excursion is
        ceil (rate * (maximum / 5000) / 1000) samples (0.2 ms for a 1000 ms maximum). */
    FilteredPingPongDelayEffect (const String& name, double minimumDelayInMillis, double maximumDelayInMillis,
                                 float initialSampleRate);
    ~FilteredPingPongDelayEffect() override;

    /** The largest modulation of the echo time, in samples (0 or more). */
    void setExcursion (int samples) noexcept { excursion = samples > 0 ? samples : 0; }
    int getExcursion() const noexcept { return excursion; }

    bool isPingPong() const noexcept { return pingPong.load (std::memory_order_relaxed); }
    double getModulationDepth() const noexcept { return modulationDepth.load (std::memory_order_relaxed); }

    /** 0, 1: left and right high-pass; 2, 3: left and right low-pass, as the newest "HPF Frequency"
        and "LPF Frequency" design them (memory cleared). Any thread. */
    VicanekFilter<double> getFilter (int index) const noexcept { return filters.getDesign (index); }
    /** A line's oscillator as the newest "Modulation Rate" and "Modulation Type" set it, at its
        initial phase. Any thread. */
    ModulationOscillator getOscillator (int channel) const noexcept;

    void onSampleRateChange (float newRate) override;
    void onMemoryReset() override;
    void onParameterValueChange (int index, float value) override;

protected:
    void onProcessMono (double* input, double* output, int numSamples) override;
    void onProcessMonoToStereo (double* input, double* outputLeft, double* outputRight, int numSamples) override;
    void onProcessStereo (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                          int numSamples) override;

private:
    enum class Routine
    {
        mono,
        monoToStereo,
        monoToStereoPingPong,
        stereo,
        stereoPingPong
    };

    /** One loop per routine: the block with both lines' indices, the oscillators and the filters in
        locals, their memory (indices, phases, filter states) stored back at the end. */
    template <Routine routine>
    void run (const double* inputLeft, const double* inputRight, double* outputLeft, double* outputRight,
              int numSamples) noexcept;

    using FilterIndex = StereoHighLowFilters::Index;

    /** The processing thread, at block start: the oscillators take up a rate or type set since. */
    void applyPendingOscillatorSettings() noexcept;

    // The routine choice of "Ping Pong", read once per block.
    std::atomic<bool> pingPong{ true };
    // The filters and oscillators are the processing thread's own; other threads hand their
    // settings over through the filters' and the oscillators' pending records.
    StereoHighLowFilters filters;
    ModulationOscillator oscillators[2];
    std::atomic<double> wantedModulationRate;
    std::atomic<std::int32_t> wantedWaveform{ ModulationOscillator::sine };
    std::atomic<std::uint32_t> oscillatorChanges{ 0 };
    std::uint32_t oscillatorChangesTaken = 0; // the processing thread's own
    std::atomic<double> modulationDepth{ 0.0 };
    int excursion = 0;
};

} // namespace Vantor
