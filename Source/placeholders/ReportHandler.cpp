/*
 * Hands out instance ids and keeps the latest usage record in separate relaxed atomics, so the
 * reporting thread takes no lock.
 */
#include "placeholders/ReportHandler.h"

#include <random>

ReportHandler::ReportHandler()
{
    // Far enough below the largest int that the consecutive ids of a long session never wrap.
    std::random_device source;
    // The remainder is 0 to 999999, so the first id lies between 1 and 1000000.
    nextInstanceId.store (static_cast<int> (source() % 1000000u) + 1);
}

ReportHandler::~ReportHandler() = default;

void ReportHandler::handlePluginProcReport (PluginProcReport const& report)
{
    lastSampleRate.store (report.sampleRate, std::memory_order_relaxed);
    lastSampleCount.store (report.sampleCount, std::memory_order_relaxed);
    lastInstanceId.store (report.instanceId, std::memory_order_relaxed);
    lastTimeStamp.store (report.timeStamp, std::memory_order_relaxed);
    numReports.fetch_add (1, std::memory_order_relaxed);
}

int ReportHandler::getAnotherPluginInstanceId()
{
    // fetch_add returns the value before the addition, so the first caller gets the random start
    // itself.
    return nextInstanceId.fetch_add (1);
}

PluginProcReport ReportHandler::getLastReport() const noexcept
{
    // Each field is loaded on its own, so a read during a report may mix two records.
    PluginProcReport report;
    report.sampleRate = lastSampleRate.load (std::memory_order_relaxed);
    report.sampleCount = lastSampleCount.load (std::memory_order_relaxed);
    report.instanceId = lastInstanceId.load (std::memory_order_relaxed);
    report.timeStamp = lastTimeStamp.load (std::memory_order_relaxed);
    return report;
}
