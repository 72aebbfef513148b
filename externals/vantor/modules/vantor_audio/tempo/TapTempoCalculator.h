#pragma once

#include "vantor_core/memory/Uncopyable.h"

#include <cstdint>

namespace Vantor
{

/** Tempo from the last taps: the mean interval of the last historySize taps, provided no interval
    between two of them is longer than maxIntervalMs, reported in beats per minute between minBpm
    and maxBpm. Every user in this system builds it as (3, 3000, 2.0, 960.0).

    Tap times are milliseconds of MonotonicClock: tap() reads it, and callers that take the time
    elsewhere (the audio thread for MIDI taps) read it there and hand it to tapAsync(). A tap that
    is not later than the previous one is not recorded.

    Used from one thread at a time. */
class TapTempoCalculator : public Uncopyable
{
public:
    /** A history of fewer than two taps is taken as two. The tap times start at 0 and the rate at
        -1, so a rate needs historySize taps in a row. */
    TapTempoCalculator (int historySize, long long maxIntervalMs, double minBpm, double maxBpm);
    ~TapTempoCalculator();

    /** A tap now (MonotonicClock); see tapAsync(). */
    bool tap();

    /** Records a tap at a time taken by the caller and answers whether the last historySize taps
        give a rate. False when an interval among them exceeds the longest interval (the tap stays
        recorded and the rate keeps its value) or when the time is not later than the previous tap
        (nothing is recorded). */
    bool tapAsync (long long timeMs);

    /** The tap interval in ms; -1 until the first complete series. */
    double getTapRateMillis() const noexcept { return tapRateMillis; }

    /** 60000 / rate, limited to maxBpm; minBpm when that is not above minBpm (so also before the
        first series and for a rate that is not a number). */
    double getBpm() const noexcept;

    int getHistorySize() const noexcept { return historySize; }

private:
    int historySize;
    std::int64_t maxIntervalMs;
    double minBpm;
    double maxBpm;
    /** historySize tap times in ms, newest first, 16-byte aligned. */
    std::int64_t* tapTimes;
    double tapRateMillis = -1.0;
};

} // namespace Vantor
