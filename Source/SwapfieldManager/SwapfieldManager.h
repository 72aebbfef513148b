#pragma once

#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "api/SwapfieldClient.h"
#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/IPluginProcReportHandler.h"
#include "utils/ProfileImageCache.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** An object a service manager may own in one of its slots; deleted through this base. */
class SwapfieldManagerOwnedObject
{
public:
    virtual ~SwapfieldManagerOwnedObject() = default;
};

/** The per-processor owner of the online-services objects: the processor's plug-in interface, a service client of
    its own, and the processor's shares of the profile image cache, the auto-login manager and the usage-report
    handler, which it hands to the processor. Made, used and destroyed on the message thread, which must exist
    (juce::ScopedJuceInitialiser_GUI in tools and tests). Nothing here waits on the network. */
class SwapfieldManager : public juce::ActionBroadcaster, public juce::ComponentListener
{
public:
    explicit SwapfieldManager (std::unique_ptr<SwapfieldPluginInterface> pluginInterface);
    ~SwapfieldManager() override;

    SwapfieldManager (const SwapfieldManager&) = delete;
    SwapfieldManager& operator= (const SwapfieldManager&) = delete;

    /** The process's usage-report handler, asked for at the first call and then kept. */
    std::shared_ptr<IPluginProcReportHandler> getPluginProcReportHandler();

    /** Deletes the attached component, then its companion, when `component` is that component's parent. */
    void componentBeingDeleted (juce::Component& component) override;

    SwapfieldPluginInterface* getPluginInterface() const noexcept { return mPluginInterface.get(); }

    /** For tests: the client, the image cache and the shares this manager holds, and its owned slots. */
    const SwapfieldClient& getClientForTesting() const noexcept { return mClient; }
    ProfileImageCache& getProfileImageCacheForTesting() const noexcept { return *mProfileImageCache; }
    int getProfileImageCacheReferenceCountForTesting() const noexcept { return mProfileImageCache.getReferenceCount(); }
    const std::shared_ptr<AutoLoginManager>& getAutoLoginManagerForTesting() const noexcept
    {
        return mAutoLoginManager;
    }
    void setOwnedObjectsForTesting (std::unique_ptr<SwapfieldManagerOwnedObject> a,
                                    std::unique_ptr<SwapfieldManagerOwnedObject> b,
                                    std::unique_ptr<juce::Component> attachedComponent,
                                    std::unique_ptr<SwapfieldManagerOwnedObject> attachedCompanion);
    juce::Component* getAttachedComponentForTesting() const noexcept { return mAttachedComponent.get(); }
    SwapfieldManagerOwnedObject* getAttachedCompanionForTesting() const noexcept { return mAttachedCompanion.get(); }

private:
    std::unique_ptr<SwapfieldPluginInterface> mPluginInterface;
    SwapfieldClient mClient;
    juce::SharedResourcePointer<ProfileImageCache> mProfileImageCache;
    std::unique_ptr<SwapfieldManagerOwnedObject> mOwnedObjectA;
    std::unique_ptr<SwapfieldManagerOwnedObject> mOwnedObjectB;
    std::unique_ptr<juce::Component> mAttachedComponent;
    std::unique_ptr<SwapfieldManagerOwnedObject> mAttachedCompanion;
    std::shared_ptr<IPluginProcReportHandler> mReportHandler;
    std::shared_ptr<AutoLoginManager> mAutoLoginManager;
};
