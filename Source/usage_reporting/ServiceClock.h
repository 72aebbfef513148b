#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** The "now" of the online services' expiry tests (service session and account token): the system clock, or for
    tests a fixed time for the whole process, so that the cases at the very margin are exact. */
namespace ServiceClock
{

namespace detail
{
inline std::atomic<std::int64_t> fixedNowMs{ 0 };
}

/** Milliseconds since the Unix epoch. */
inline std::int64_t nowMs()
{
    const std::int64_t fixed = detail::fixedNowMs.load (std::memory_order_relaxed);
    return fixed != 0 ? fixed : juce::Time::currentTimeMillis();
}

/** For tests: a fixed now for the whole process; 0 goes back to the system clock. */
inline void setNowForTesting (std::int64_t nowMs)
{
    detail::fixedNowMs.store (nowMs, std::memory_order_relaxed);
}

} // namespace ServiceClock
