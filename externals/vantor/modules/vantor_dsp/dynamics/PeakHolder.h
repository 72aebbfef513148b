#pragma once

#include "vantor_dsp/dynamics/EnvelopeDetector.h"

#include <atomic>

namespace Vantor
{

template <typename T>
class PeakHolder;

/** The largest absolute sample value since the last clear (0 at construction). Held in a relaxed
    atomic: the audio thread holds, the message thread reads and clears. */
template <>
class PeakHolder<float>
{
public:
    PeakHolder() noexcept = default;
    virtual ~PeakHolder() = default;

    PeakHolder (const PeakHolder&) = delete;
    PeakHolder& operator= (const PeakHolder&) = delete;

    /** Replaces the held value by |x| when |x| is strictly greater. */
    void hold (float x) noexcept
    {
        const float magnitude = EnvelopeDetector<float>::absolute (x);
        if (magnitude > held.load (std::memory_order_relaxed))
            held.store (magnitude, std::memory_order_relaxed);
    }

    void clear() noexcept { held.store (0.0f, std::memory_order_relaxed); }

    float getValue() const noexcept { return held.load (std::memory_order_relaxed); }

private:
    std::atomic<float> held{ 0.0f };
};

} // namespace Vantor
