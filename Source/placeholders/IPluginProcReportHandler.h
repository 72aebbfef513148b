#pragma once

#include "PluginProcessor/PluginProcReport.h"

/** The sink of the usage records that every processor feeds once per audio block. */
class IPluginProcReportHandler
{
public:
    virtual ~IPluginProcReportHandler() = default;

    /** Takes one record; callable from the audio thread, never blocks. */
    virtual void handlePluginProcReport (PluginProcReport const& report) = 0;

    /** A new instance id on each call. */
    virtual int getAnotherPluginInstanceId() = 0;
};
