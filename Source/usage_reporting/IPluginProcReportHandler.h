#pragma once

#include "usage_reporting/PluginProcReport.h"

#include <cstdint>

/** What a processor holds of the usage-report handler. */
class IPluginProcReportHandler
{
public:
    virtual ~IPluginProcReportHandler() = default;

    /** Called on the audio thread once per block: hands the record over and returns at once. */
    virtual void handlePluginProcReport (const PluginProcReport& report) = 0;

    /** A new plug-in instance id; called once by each processor's constructor, on the message thread. */
    virtual std::uint32_t getAnotherPluginInstanceId() = 0;
};
