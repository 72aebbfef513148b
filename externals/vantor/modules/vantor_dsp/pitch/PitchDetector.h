#pragma once

#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_dsp/fft/OouraFFTProcessor.h"

#include <cstdint>

namespace Vantor
{

/** Finds the period of one window of N samples: an autocorrelation through the FFT, normalised by
    the energies of the overlapping parts of the window, searched for its best peak, moved from
    there to the nearest minimum of the squared difference and refined by a parabola through the
    neighbouring lags.

    The window length N must be a power of two from 4 to 32768; a detector built with another length
    is unusable (isUsable() false) and reports frequency 0, clarity 0, without a transform. All
    buffers are sized at construction, so detect() allocates nothing and may run on the audio
    thread. The detector keeps nothing between calls. */
template <typename T>
class PitchDetector : public Uncopyable
{
public:
    /** How the best lag is chosen among the autocorrelation peaks. */
    enum Algorithm : std::int32_t
    {
        /** Largest r(τ) / (head + tail); every peak up to N/2 competes. */
        correlation = 0,
        /** Largest r(τ)² / (head · tail); every peak up to N/2 competes. */
        squaredCorrelation = 1,
        /** The first clearly periodic peak (normalised correlation above 0.5), unless a stronger
            one follows within five periods, favouring the earlier: the tuner's choice. Values
            outside 0-3 behave as this one. */
        firstStrongPeak = 2,
        /** The weighted cumulative-mean-normalised difference function, with its own search. */
        cumulativeDifference = 3
    };

    /** What detect() found: the frequency in cycles per sample and how periodic the window is,
        0 to 1. */
    struct PitchInfo
    {
        double frequency = 0.0;
        double clarity = 0.0;
    };

    PitchDetector (int windowSize, float sampleRate);
    ~PitchDetector();

    /** Analyses windowSize samples. */
    void detect (const T* samples, Algorithm algorithm, PitchInfo& info) noexcept;

    bool isUsable() const noexcept { return usable; }
    int getWindowSize() const noexcept { return size; }
    float getSampleRate() const noexcept { return sampleRate; }

    /** True for the window lengths the detector accepts. */
    static bool isSupportedWindowSize (int windowSize) noexcept;

private:
    void computeAutocorrelation (const T* samples) noexcept;
    void computeEnergies (const T* samples) noexcept;
    int findStartLag() const noexcept;
    int searchPeaks (Algorithm algorithm, int startLag) const noexcept;
    int walkToDifferenceMinimum (int lag) const noexcept;
    void refine (int lag, PitchInfo& info) const noexcept;
    void searchCumulativeDifference (PitchInfo& info) noexcept;

    OouraFFTProcessor fft;
    float sampleRate;
    int size;
    bool usable;
    HeapBlock<double> work; // 2N + 2: the padded window, its spectrum, then r(τ) for τ = 0 .. 2N - 1
    HeapBlock<double> head; // N/2 + 2: head[τ] = sum of x[j]² for j = 0 .. N - 1 - τ
    HeapBlock<double> tail; // N/2 + 2: tail[τ] = sum of x[j]² for j = τ .. N - 1
};

} // namespace Vantor
