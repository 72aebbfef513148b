/*
 * Owns the plug-in interface and hands out one shared report handler.
 */
#include "placeholders/SwapfieldManager.h"

#include "placeholders/ReportHandler.h"

SwapfieldManager::SwapfieldManager (std::unique_ptr<SwapfieldPluginInterface> interfaceToOwn)
    : pluginInterface (std::move (interfaceToOwn))
{
}

SwapfieldManager::~SwapfieldManager() = default;

std::shared_ptr<IPluginProcReportHandler> SwapfieldManager::getPluginProcReportHandler()
{
    // The static is initialised once even when threads race, and its share outlasts every
    // manager's callers.
    static const std::shared_ptr<IPluginProcReportHandler> handler = std::make_shared<ReportHandler>();
    return handler;
}
