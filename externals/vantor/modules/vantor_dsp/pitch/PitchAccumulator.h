#pragma once

#include "vantor_dsp/pitch/BufferedAccumulator.h"
#include "vantor_dsp/pitch/PitchDetector.h"

#include <atomic>

namespace Vantor
{

/** Runs a pitch detector on a sliding window: the window holds the latest windowSize samples and is
    analysed every hop samples once it has filled; the current value is the frequency found last, in
    cycles per sample (0 after construction and after reset).

    The current value is published atomically: the audio thread feeds samples while another thread
    may read it at any time and always gets one whole result. Everything else belongs to the thread
    that feeds the samples; nothing here allocates after construction.

    A window length the detector does not accept (a power of two from 4 to 32768) leaves the value
    at 0. A window of silence (energy below the smallest normal float) gives 0 rather than the
    detector's fallback period, so silence never reads as a note. A window with samples that are not
    finite leaves the value as it was, and so does a detection whose frequency is not finite; the
    window recovers once such samples have left it. */
template <typename T>
class PitchAccumulator : public BufferedAccumulator<T, double>
{
public:
    using Algorithm = typename PitchDetector<T>::Algorithm;

    /** A hop of 0 means windowSize. */
    PitchAccumulator (Algorithm algorithm, int windowSize, float sampleRate, int hopSize);
    ~PitchAccumulator() override;

    PitchAccumulator (const PitchAccumulator&) = delete;
    PitchAccumulator& operator= (const PitchAccumulator&) = delete;

    void getCurrentValue (double& value) const override;

    /** The same as getCurrentValue: the frequency found last, in cycles per sample. */
    double getCurrentValue() const noexcept { return currentValue.load (std::memory_order_relaxed); }

    Algorithm getAlgorithm() const noexcept { return algorithm; }
    const PitchDetector<T>& getDetector() const noexcept { return detector; }

protected:
    void update (const T* samples, int n) override;
    void onReset() override;

private:
    PitchDetector<T> detector;
    Algorithm algorithm;
    std::atomic<double> currentValue{ 0.0 };

    static_assert (std::atomic<double>::is_always_lock_free, "the current value is read while it is written");
};

} // namespace Vantor
