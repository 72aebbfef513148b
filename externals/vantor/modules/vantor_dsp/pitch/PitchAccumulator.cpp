/*
 * Each full window from the base class's accumulate() reaches update(), which screens its energy,
 * runs the detector and stores one frequency for getCurrentValue() to load.
 */
#include "vantor_dsp/pitch/PitchAccumulator.h"

#include <cmath>

namespace Vantor
{

namespace
{
constexpr double smallestEnergy = 1.1754943508222875e-38;
}

template <typename T>
PitchAccumulator<T>::PitchAccumulator (Algorithm detectorAlgorithm, int windowSize, float sampleRate, int hopSize)
    : BufferedAccumulator<T, double> (windowSize, hopSize), detector (windowSize, sampleRate),
      algorithm (detectorAlgorithm)
{
}

template <typename T>
PitchAccumulator<T>::~PitchAccumulator() = default;

template <typename T>
void PitchAccumulator<T>::getCurrentValue (double& value) const
{
    // Relaxed order is enough because no other data is published together with this value.
    value = currentValue.load (std::memory_order_relaxed);
}

template <typename T>
void PitchAccumulator<T>::update (const T* samples, int n)
{
    if (!detector.isUsable() || n != detector.getWindowSize())
        return;

    double energy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = static_cast<double> (samples[i]);
        energy += x * x;
    }
    // One NaN or infinite sample makes the whole sum non-finite, as do finite samples whose
    // squares overflow, such as 1e200.
    if (!std::isfinite (energy))
        return;
    if (energy < smallestEnergy)
    {
        currentValue.store (0.0, std::memory_order_relaxed);
        return;
    }

    typename PitchDetector<T>::PitchInfo info;
    detector.detect (samples, algorithm, info);
    if (std::isfinite (info.frequency))
        currentValue.store (info.frequency, std::memory_order_relaxed);
}

template <typename T>
void PitchAccumulator<T>::onReset()
{
    currentValue.store (0.0, std::memory_order_relaxed);
}

// The member definitions live in this source file, so another sample type needs its own
// instantiation here to link.
template class PitchAccumulator<double>;

} // namespace Vantor
