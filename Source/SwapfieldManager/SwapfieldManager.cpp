#include "SwapfieldManager/SwapfieldManager.h"

#include "usage_reporting/ReportHandler.h"

SwapfieldManager::SwapfieldManager (std::unique_ptr<SwapfieldPluginInterface> pluginInterface)
    : mPluginInterface (std::move (pluginInterface)), mClient (mPluginInterface->getSwapfieldClientConfig()),
      mAutoLoginManager (AutoLoginManager::getInstance (*mPluginInterface))
{
}

// Members go in reverse order: the auto-login share before the handler's (the handler keeps its own), the interface,
// with its share of the account service, last, so that service outlives every auto-login manager listening to it.
SwapfieldManager::~SwapfieldManager() = default;

std::shared_ptr<IPluginProcReportHandler> SwapfieldManager::getPluginProcReportHandler()
{
    if (mReportHandler == nullptr)
        mReportHandler = ReportHandler::getInstance (mAutoLoginManager);
    return mReportHandler;
}

void SwapfieldManager::componentBeingDeleted (juce::Component& component)
{
    if (mAttachedComponent == nullptr || mAttachedComponent->getParentComponent() != &component)
        return;
    mAttachedComponent.reset();
    mAttachedCompanion.reset();
}

void SwapfieldManager::setOwnedObjectsForTesting (std::unique_ptr<SwapfieldManagerOwnedObject> a,
                                                  std::unique_ptr<SwapfieldManagerOwnedObject> b,
                                                  std::unique_ptr<juce::Component> attachedComponent,
                                                  std::unique_ptr<SwapfieldManagerOwnedObject> attachedCompanion)
{
    mOwnedObjectA = std::move (a);
    mOwnedObjectB = std::move (b);
    mAttachedComponent = std::move (attachedComponent);
    mAttachedCompanion = std::move (attachedCompanion);
}
