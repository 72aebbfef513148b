#pragma once

#include <chrono>

namespace Vantor
{

/** The one clock that tap times are taken from.

    A steady clock in milliseconds: it never steps backwards when the wall clock is set, so the
    interval between two taps is never negative. Reading it allocates nothing and takes no lock,
    so the audio thread may stamp a MIDI tap and hand the time to the message thread.

    Its readings lie at least offsetMs from 0. A tap calculator's history starts as zeros, and a
    steady clock counts from boot: without the offset the first taps after a recent boot would sit
    within the longest interval of those zeros and give a tempo of their own. */
struct MonotonicClock
{
    /** Added to the steady clock's milliseconds: about 11.6 days. */
    static constexpr long long offsetMs = 1'000'000'000;

    /** Milliseconds since a fixed point (the same for the whole process), never below offsetMs. */
    static long long getMilliseconds() noexcept
    {
        using namespace std::chrono;
        return offsetMs + duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace Vantor
