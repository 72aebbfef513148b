#pragma once

#include "placeholders/IPluginProcReportHandler.h"

#include <atomic>
#include <cstdint>

/** The process-wide usage-report sink while the online services are not built: it counts the records and keeps the
    last one, and starts no thread, opens no file and reaches no network. Every member is one atomic value, so a
    test may read them while an audio thread reports. */
class ReportHandler : public IPluginProcReportHandler
{
public:
    /** Instance ids start at a random value. */
    ReportHandler();
    ~ReportHandler() override;

    /** Counts the record and keeps its fields; no allocation, no lock. */
    void handlePluginProcReport (PluginProcReport const& report) override;

    /** Consecutive integers from the random start. */
    int getAnotherPluginInstanceId() override;

    std::int64_t getNumReports() const noexcept { return numReports.load (std::memory_order_relaxed); }

    /** The last record taken (all zero before the first). */
    PluginProcReport getLastReport() const noexcept;

private:
    std::atomic<std::int64_t> numReports{ 0 };
    std::atomic<std::int32_t> lastSampleRate{ 0 };
    std::atomic<std::int32_t> lastSampleCount{ 0 };
    std::atomic<std::int32_t> lastInstanceId{ 0 };
    std::atomic<std::int64_t> lastTimeStamp{ 0 };
    std::atomic<int> nextInstanceId;
};
