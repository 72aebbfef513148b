/*
 * Keeps a sliding window of tap times and turns it into a tempo. A tap shifts the window, then the
 * gaps in it are checked and averaged into a stored interval, which getBpm converts on demand. A
 * rejected series leaves that interval as it was, so the last tempo stays readable.
 */
#include "vantor_audio/tempo/TapTempoCalculator.h"

#include "vantor_audio/tempo/MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Vantor
{

namespace
{
constexpr std::align_val_t tapTimesAlignment { 16 };
}

TapTempoCalculator::TapTempoCalculator (int numTaps, long long longestIntervalMs, double lowestBpm,
                                        double highestBpm)
    : historySize (std::max (numTaps, 2)),
      maxIntervalMs (longestIntervalMs),
      minBpm (lowestBpm),
      maxBpm (highestBpm),
      tapTimes (static_cast<std::int64_t*> (
          ::operator new[] (sizeof (std::int64_t) * static_cast<std::size_t> (historySize), tapTimesAlignment)))
{
    std::fill (tapTimes, tapTimes + historySize, std::int64_t { 0 });
}

TapTempoCalculator::~TapTempoCalculator()
{
    ::operator delete[] (tapTimes, tapTimesAlignment);
}

bool TapTempoCalculator::tap()
{
    return tapAsync (MonotonicClock::getMilliseconds());
}

bool TapTempoCalculator::tapAsync (long long timeMs)
{
    if (timeMs <= tapTimes[0])
        return false;

    // Shifts from the back because the ranges overlap; the oldest time drops out and slot 0 is
    // freed.
    std::copy_backward (tapTimes, tapTimes + historySize - 1, tapTimes + historySize);
    tapTimes[0] = timeMs;

    std::int64_t sum = 0;
    for (int i = 1; i < historySize; ++i)
    {
        const std::int64_t interval = tapTimes[i - 1] - tapTimes[i];
        sum += interval;
        if (interval > maxIntervalMs)
            return false;
    }

    // With three slots, taps at t, t + 500 and t + 1000 sum to 1000; over 2 intervals that is 500
    // ms, or 120 BPM.
    tapRateMillis = static_cast<double> (sum) / static_cast<double> (historySize - 1);
    return true;
}

double TapTempoCalculator::getBpm() const noexcept
{
    const double bpm = 60000.0 / tapRateMillis;
    if (bpm > minBpm)
        return std::min (bpm, maxBpm);
    return minBpm;
}

} // namespace Vantor
