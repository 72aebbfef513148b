#pragma once

#include <chrono>

namespace Vantor
{

/** The one clock that tap times are taken from.

    A steady clock in milliseconds: it never steps backwards when the wall clock is set, so the
    interval between two taps is never negative. Reading it allocates nothing and takes no lock,
    so the audio thread may stamp a MIDI tap and hand the time to the message thread. */
struct MonotonicClock
{
    /** Milliseconds since an arbitrary fixed point (the same for the whole process). */
    static long long getMilliseconds() noexcept
    {
        using namespace std::chrono;
        return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace Vantor
