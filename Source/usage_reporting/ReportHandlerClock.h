#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

/** The time of the usage-report handler: the steady clock it reads and the waits of its threads. A wait ends when
    the clock reaches its deadline or when its stop flag is set and wakeAll() is called; it may end earlier, so a
    caller that must wait the whole time waits again.

    The handler's clock is the steady clock; tests give a manual one, whose time moves only by advance(), which also
    ends every wait that is under way. */
class ReportHandlerClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    /** The steady clock. */
    static std::shared_ptr<ReportHandlerClock> makeSteady()
    {
        return std::shared_ptr<ReportHandlerClock> (new ReportHandlerClock (false));
    }

    /** A clock that stands still at an arbitrary time until advanced. */
    static std::shared_ptr<ReportHandlerClock> makeManual()
    {
        return std::shared_ptr<ReportHandlerClock> (new ReportHandlerClock (true));
    }

    ReportHandlerClock (const ReportHandlerClock&) = delete;
    ReportHandlerClock& operator= (const ReportHandlerClock&) = delete;

    TimePoint now() const
    {
        if (!manual)
            return std::chrono::steady_clock::now();
        const std::lock_guard<std::mutex> lock (mutex);
        return manualNow;
    }

    /** Waits until the clock reads `deadline`, or until `stop` is true (wakeAll() ends the wait then). */
    void waitUntil (TimePoint deadline, const std::atomic<bool>& stop)
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (!manual)
        {
            changed.wait_until (lock, deadline, [&] { return stop.load(); });
            return;
        }
        const std::uint64_t seen = advances;
        changed.wait (lock, [&] { return stop.load() || manualNow >= deadline || advances != seen; });
    }

    /** Ends the waits whose stop flag is set; called after setting the flag. */
    void wakeAll()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
        }
        changed.notify_all();
    }

    /** A manual clock only: moves its time on (0 too) and ends every wait under way. */
    void advance (std::chrono::steady_clock::duration step)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            manualNow += step;
            ++advances;
        }
        changed.notify_all();
    }

private:
    explicit ReportHandlerClock (bool isManual) : manual (isManual) {}

    const bool manual;
    mutable std::mutex mutex;
    std::condition_variable changed;
    TimePoint manualNow{ std::chrono::hours (1000) };
    std::uint64_t advances = 0;
};
