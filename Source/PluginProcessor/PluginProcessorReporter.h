/*
 * Keeps one share in the ownership of the handler, so that it lives at least as long as this
 * object, and lends it by reference or as the shared pointer.
 */
#pragma once

#include "usage_reporting/IPluginProcReportHandler.h"

#include <memory>
#include <utility>

/** The processor's share of the process-wide usage-report handler. */
class PluginProcessorReporter
{
public:
    explicit PluginProcessorReporter (std::shared_ptr<IPluginProcReportHandler> handlerToShare)
        : handler (std::move (handlerToShare))
    {
    }

    virtual ~PluginProcessorReporter() = default;

    PluginProcessorReporter (const PluginProcessorReporter&) = delete;
    PluginProcessorReporter& operator= (const PluginProcessorReporter&) = delete;

    /* Dereferenced without a test, so the constructor needs a non-null handler. */
    IPluginProcReportHandler& getHandler() const noexcept { return *handler; }
    const std::shared_ptr<IPluginProcReportHandler>& getSharedHandler() const noexcept { return handler; }

private:
    std::shared_ptr<IPluginProcReportHandler> handler;
};
