#include "SwapfieldManager/SwapfieldManager.h"

#include "AccountTestSupport.h"
#include "usage_reporting/ReportHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace SwapfieldManagerTestFile
{
using tessivar::test::AccountOutputCapture;
using tessivar::test::AccountTestPluginInterface;
using tessivar::test::TemporaryHome;

/** A fresh HOME with no account (no request is made) and JUCE's message manager. */
struct SwapfieldManagerTest : ::testing::Test
{
    static std::unique_ptr<SwapfieldManager> makeManager()
    {
        return std::make_unique<SwapfieldManager> (std::make_unique<AccountTestPluginInterface>());
    }

    // Members are built in this order and destroyed in reverse, so the temporary home is in place
    // before JUCE starts and goes away after it has shut down.
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    AccountOutputCapture capture;
};

TEST_F (SwapfieldManagerTest, ManagersShareTheProcessWideObjectsAndOwnTheirInterfaceAndClient)
{
    // The counter belongs to the whole process and other tests raise it too, so only differences
    // from this value are compared.
    const auto callsBefore = ReportHandler::getInstanceCallCountForTesting();
    auto first = makeManager();
    auto second = makeManager();

    EXPECT_EQ (first->getProfileImageCacheReferenceCountForTesting(), 2);
    EXPECT_EQ (&first->getProfileImageCacheForTesting(), &second->getProfileImageCacheForTesting());
    ASSERT_NE (first->getAutoLoginManagerForTesting(), nullptr);
    EXPECT_EQ (first->getAutoLoginManagerForTesting(), second->getAutoLoginManagerForTesting());
    EXPECT_NE (first->getPluginInterface(), second->getPluginInterface());
    EXPECT_NE (&first->getClientForTesting(), &second->getClientForTesting());
    EXPECT_EQ (first->getClientForTesting().mConfig.mUsageReportsUrl, makeSwapfieldClientConfig().mUsageReportsUrl);

    const auto handler = first->getPluginProcReportHandler();
    ASSERT_NE (handler, nullptr);
    // A repeated request is answered from the manager's own pointer: the count goes up by one for
    // the first manager, however often it is asked, and by one more for the second.
    EXPECT_EQ (first->getPluginProcReportHandler(), handler);
    EXPECT_EQ (ReportHandler::getInstanceCallCountForTesting(), callsBefore + 1);
    EXPECT_EQ (second->getPluginProcReportHandler(), handler);
    EXPECT_EQ (ReportHandler::getInstanceCallCountForTesting(), callsBefore + 2);

    // The handler keeps its own share of the auto-login manager.
    const std::weak_ptr<AutoLoginManager> autoLogin = first->getAutoLoginManagerForTesting();
    const std::weak_ptr<IPluginProcReportHandler> handlerAlive = handler;
    first.reset();
    second.reset();
    // Both managers are gone, and the local handler pointer is what still holds the auto-login
    // manager.
    EXPECT_FALSE (autoLogin.expired());
    EXPECT_FALSE (handlerAlive.expired());
}

TEST_F (SwapfieldManagerTest, AfterTheLastHolderANewManagerGetsFreshObjects)
{
    auto first = makeManager();
    // This extra share keeps the handler, and through it the auto-login manager, alive after the
    // manager is reset; both expire only once it is dropped as well.
    std::shared_ptr<IPluginProcReportHandler> share = first->getPluginProcReportHandler();
    const std::weak_ptr<AutoLoginManager> oldAutoLogin = first->getAutoLoginManagerForTesting();
    const std::weak_ptr<IPluginProcReportHandler> oldHandler = share;
    first.reset();
    share.reset();
    EXPECT_TRUE (oldAutoLogin.expired());
    EXPECT_TRUE (oldHandler.expired());

    const auto callsBefore = ReportHandler::getInstanceCallCountForTesting();
    auto next = makeManager();
    EXPECT_NE (next->getAutoLoginManagerForTesting(), nullptr);
    EXPECT_EQ (next->getProfileImageCacheReferenceCountForTesting(), 1);
    // Building a manager does not fetch the handler. The count moves only at the first request for
    // it, below.
    EXPECT_EQ (ReportHandler::getInstanceCallCountForTesting(), callsBefore);
    EXPECT_NE (next->getPluginProcReportHandler(), nullptr);
    EXPECT_EQ (ReportHandler::getInstanceCallCountForTesting(), callsBefore + 1);
}

TEST_F (SwapfieldManagerTest, OnlyTheParentsDeletionDeletesTheAttachedComponentThenItsCompanion)
{
    // Declared before the manager and the components, so it outlives the objects whose destructors
    // write to it. The local classes take it by reference because they cannot use the function's
    // own variables.
    std::vector<std::string> deleted;
    struct Companion : SwapfieldManagerOwnedObject
    {
        explicit Companion (std::vector<std::string>& log) : events (log) {}
        ~Companion() override { events.push_back ("companion"); }
        std::vector<std::string>& events;
    };
    struct Attached : juce::Component
    {
        explicit Attached (std::vector<std::string>& log) : events (log) {}
        ~Attached() override { events.push_back ("component"); }
        std::vector<std::string>& events;
    };

    auto manager = makeManager();
    juce::Component parent;
    juce::Component stranger;

    // Empty slots: nothing happens.
    manager->componentBeingDeleted (parent);
    EXPECT_EQ (manager->getAttachedComponentForTesting(), nullptr);

    auto attached = std::make_unique<Attached> (deleted);
    // A JUCE parent does not own its children; this only sets the link by which the manager can
    // recognise the parent later. Ownership passes to the manager below, so the raw pointer is
    // taken before the move.
    parent.addChildComponent (*attached);
    Attached* const attachedPointer = attached.get();
    manager->setOwnedObjectsForTesting (nullptr, nullptr, std::move (attached), std::make_unique<Companion> (deleted));

    // Neither an unrelated component nor the attached one itself counts as the parent, so both
    // slots stay filled.
    manager->componentBeingDeleted (stranger);
    manager->componentBeingDeleted (*attachedPointer);
    EXPECT_EQ (manager->getAttachedComponentForTesting(), attachedPointer);
    EXPECT_NE (manager->getAttachedCompanionForTesting(), nullptr);
    EXPECT_TRUE (deleted.empty());

    // The callback is called directly while the parent still exists, which makes it possible to
    // check afterwards that the deleted child has also left the parent's list.
    manager->componentBeingDeleted (parent);
    EXPECT_EQ (manager->getAttachedComponentForTesting(), nullptr);
    EXPECT_EQ (manager->getAttachedCompanionForTesting(), nullptr);
    EXPECT_EQ (deleted, (std::vector<std::string>{ "component", "companion" }));
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST_F (SwapfieldManagerTest, AFileWhereTheServiceFolderBelongsLeavesTheHandlerDiscardingRecords)
{
    const tessivar::test::ScopedEnvironmentVariable key (
        "TESSIVAR_USAGE_DB_KEY", "0123456789abcdefFEDCBA98765432100123456789ABCDEFfedcba9876543210");
    ASSERT_TRUE (juce::File (home.file (".local/share")).createDirectory());
    // An ordinary file under the folder's name means that no folder can be created there.
    ASSERT_TRUE (juce::File (home.file (".local/share/Zarn")).replaceWithText ("not a folder"));

    auto manager = makeManager();
    // The manager hands out the interface type; the cast reaches the state and the counters of the
    // concrete handler.
    const auto handler = std::dynamic_pointer_cast<ReportHandler> (manager->getPluginProcReportHandler());
    ASSERT_NE (handler, nullptr);
    EXPECT_FALSE (handler->isReportingEnabled());
    PluginProcReport record;
    record.sampleRate = 44100;
    record.numSamples = 512;
    record.pluginInstanceId = handler->getAnotherPluginInstanceId();
    handler->handlePluginProcReport (record);
    // A record given to a disabled handler is discarded without being counted as dropped.
    EXPECT_EQ (handler->getDroppedRecordCount(), 0u);
    EXPECT_NE (capture.text().find ("Usage reporting disabled: "), std::string::npos);
    manager.reset();
    EXPECT_TRUE (juce::File (home.file (".local/share/Zarn")).existsAsFile());
}

TEST_F (SwapfieldManagerTest, AnAutoLoginManagerOutlivingItsManagerKeepsItsAccountService)
{
    auto manager = makeManager();
    const auto handler = manager->getPluginProcReportHandler(); // the handler keeps its own share of the auto-login
    const std::shared_ptr<AutoLoginManager> autoLogin = manager->getAutoLoginManagerForTesting();
    const std::weak_ptr<AccountIdentityService> service = autoLogin->getAccountService()->weak_from_this();
    manager.reset(); // with it the plug-in interface and its share of the account service
    // An ASSERT, because the next line uses the service. Only the auto-login manager's share can
    // still be holding it, as the weak pointer does not.
    ASSERT_FALSE (service.expired());
    EXPECT_EQ (autoLogin->getAccountService()->getAccountEmail(), "");
}

} // namespace SwapfieldManagerTestFile
