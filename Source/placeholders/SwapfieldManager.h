#pragma once

#include "placeholders/IPluginProcReportHandler.h"
#include "placeholders/SwapfieldPluginInterface.h"

#include <memory>

/** The bridge to the preset-sharing service. While the service is not built it owns the plug-in interface and
    builds no client. */
class SwapfieldManager
{
public:
    explicit SwapfieldManager (std::unique_ptr<SwapfieldPluginInterface> pluginInterface);
    ~SwapfieldManager();

    SwapfieldManager (const SwapfieldManager&) = delete;
    SwapfieldManager& operator= (const SwapfieldManager&) = delete;

    /** Shared ownership of the one process-wide usage-report handler (a ReportHandler), created on the first call
        of any manager; later calls return the same handler. */
    std::shared_ptr<IPluginProcReportHandler> getPluginProcReportHandler();

    SwapfieldPluginInterface* getPluginInterface() const noexcept { return pluginInterface.get(); }

private:
    std::unique_ptr<SwapfieldPluginInterface> pluginInterface;
};
