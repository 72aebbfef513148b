#pragma once

#include "vantor_dsp/dynamics/EnvelopeDetector.h"

#include <atomic>
#include <type_traits>

namespace Vantor
{

/** What the dynamics processors share: a threshold (dB and linear) and attack and release time
    constants, each held in an envelope detector (its rate, time and coefficient), and the gain the
    processor applies. Closed at construction: threshold 0 dB, attack 10 ms, release 100 ms at
    44100 Hz, gain 0.

    The threshold may be set on another thread than the one that processes (a parameter moved on
    the message thread): both of its forms are relaxed atomics, which the processing reads as it
    would plain values. */
template <typename T>
class BaseDynamicProcessor
{
    static_assert (std::is_same_v<T, double>, "the dynamics run in double precision");

public:
    BaseDynamicProcessor() noexcept = default;
    virtual ~BaseDynamicProcessor() = default;

    /** ms; recomputes the attack coefficient at the detector's rate. */
    virtual void setAttack (T timeMs);
    virtual T getAttack() const { return attack.time; }

    /** ms; recomputes the release coefficient at the detector's rate. */
    virtual void setRelease (T timeMs);
    virtual T getRelease() const { return release.time; }

    /** The virtual setAttack, then the virtual setRelease. */
    virtual void setAttackAndRelease (T attackMs, T releaseMs);

    /** dB; the linear threshold becomes 10^(dB / 20). */
    virtual void setThreshold (T thresholdDb);
    virtual T getThreshold() const { return thresholdDb.load (std::memory_order_relaxed); }

    /** Both detectors' rate; both coefficients recomputed from their times. */
    virtual void setSampleRate (float newRate);

    /** Zeroes both detectors' memories and the gain (closed); the last gain stays. */
    virtual void resetMemory();

    virtual T process (T input) = 0;

    /** output[i] = process (input[i]); nothing for numSamples <= 0. */
    virtual void process (T* input, T* output, int numSamples) = 0;

    T getLinearThreshold() const noexcept { return threshold.load (std::memory_order_relaxed); }
    T getGain() const noexcept { return gain; }
    T getLastGain() const noexcept { return lastGain; }
    const EnvelopeDetector<T>& getAttackDetector() const noexcept { return attack; }
    const EnvelopeDetector<T>& getReleaseDetector() const noexcept { return release; }

protected:
    std::atomic<T> threshold{ T (1) };
    std::atomic<T> thresholdDb{ T (0) };
    EnvelopeDetector<T> attack{ 44100.0f, T (10) };
    EnvelopeDetector<T> release{ 44100.0f, T (100) };
    T gain = T (0);
    T lastGain = T (1);
};

extern template class BaseDynamicProcessor<double>;

} // namespace Vantor
