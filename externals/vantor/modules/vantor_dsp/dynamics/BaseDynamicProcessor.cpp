/*
 * Turns times in milliseconds and a level in decibels into the coefficients and linear threshold
 * that a derived per-sample step reads. The detectors supply rate, time and coefficient here: a
 * new time is converted at the stored rate, and a new rate recomputes from the stored time, so
 * either may be set first.
 */
#include "vantor_dsp/dynamics/BaseDynamicProcessor.h"

#include <cmath>

namespace Vantor
{

template <typename T>
void BaseDynamicProcessor<T>::setAttack (T timeMs)
{
    attack.time = timeMs;
    attack.coefficient = EnvelopeDetector<T>::computeCoefficient (attack.sampleRate, timeMs);
}

template <typename T>
void BaseDynamicProcessor<T>::setRelease (T timeMs)
{
    release.time = timeMs;
    release.coefficient = EnvelopeDetector<T>::computeCoefficient (release.sampleRate, timeMs);
}

template <typename T>
void BaseDynamicProcessor<T>::setAttackAndRelease (T attackMs, T releaseMs)
{
    setAttack (attackMs);
    setRelease (releaseMs);
}

template <typename T>
void BaseDynamicProcessor<T>::setThreshold (T newThresholdDb)
{
    thresholdDb.store (newThresholdDb, std::memory_order_relaxed);
    // 0.05 is 1 / 20: -20 dB gives 0.1, 0 dB gives 1.
    threshold.store (std::pow (T (10), newThresholdDb * T (0.05)), std::memory_order_relaxed);
}

template <typename T>
void BaseDynamicProcessor<T>::setSampleRate (float newRate)
{
    attack.setSampleRate (newRate);
    release.setSampleRate (newRate);
}

template <typename T>
void BaseDynamicProcessor<T>::resetMemory()
{
    attack.resetMemory();
    release.resetMemory();
    gain = T (0);
}

template class BaseDynamicProcessor<double>;

} // namespace Vantor
