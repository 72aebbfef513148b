#include "usage_reporting/AutoLoginManager.h"

#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "usage_reporting/ServiceClock.h"
#include "usage_reporting/SessionFile.h"

#include <chrono>
#include <iostream>

namespace
{

/** How often a caller waiting for the session mutex looks at its cancellation token. */
constexpr std::chrono::milliseconds sessionWaitStep{ 50 };

/** A service session goes when it expires within this many minutes. */
constexpr std::uint32_t sessionMarginMinutes = 3;

/** The account token is renewed before a login when it expires within this many minutes. */
constexpr std::uint32_t accountTokenMarginMinutes = 5;

/** The one line that says the services went offline: fixed text and the status only, nothing of the request. */
void reportOffline (const juce::String& reason)
{
    std::cout << "Online services offline: " << reason << std::endl;
}

} // namespace

std::shared_ptr<AutoLoginManager> AutoLoginManager::getInstance (SwapfieldPluginInterface& pluginInterface)
{
    const std::lock_guard<std::mutex> lock (mInstanceCreationMutex);
    if (auto living = mInstance.lock())
        return living;
    std::shared_ptr<AutoLoginManager> created = std::make_shared<AutoLoginManagerMakeSharedEnabler> (pluginInterface);
    mInstance = created;
    return created;
}

AutoLoginManager::AutoLoginManager (SwapfieldPluginInterface& pluginInterface)
    : mClient (pluginInterface.getSwapfieldClientConfig()),
      mAccountService (pluginInterface.getAccountIdentityService()),
      mAccountServiceShare (mAccountService != nullptr ? mAccountService->weak_from_this().lock() : nullptr),
      mCancellation (std::make_shared<SwapfieldClient::Cancellation>())
{
    jassert (mAccountService != nullptr);
    loadSFFile();
    // The first check and then the registration as a listener, in that order, but off the creating thread: it may
    // go to the network.
    mWorker = std::thread ([this] { runFirstCheck(); });
}

AutoLoginManager::~AutoLoginManager()
{
    // Nothing of this manager may run once its members start to go: no worker, no callback in flight, none to come.
    mClosing = true;
    mCancellation->cancel();
    if (mWorker.joinable())
        mWorker.join();
    stopListening();
}

void AutoLoginManager::runFirstCheck()
{
    {
        const SwapfieldClient::CancellationScope scope (mCancellation);
        updateSessionIfNeeded (true);
    }
    if (!mClosing)
    {
        mAccountService->addListener (this);
        mListening = true;
    }
    {
        const std::lock_guard<std::mutex> lock (mFirstCheckMutex);
        mFirstCheckOver = true;
    }
    mFirstCheckDone.notify_all();
}

void AutoLoginManager::waitForFirstCheck()
{
    std::unique_lock<std::mutex> lock (mFirstCheckMutex);
    mFirstCheckDone.wait (lock, [this] { return mFirstCheckOver; });
}

bool AutoLoginManager::lockSession (std::unique_lock<std::timed_mutex>& lock)
{
    for (;;)
    {
        if (SwapfieldClient::CancellationScope::isCancelledOnThisThread())
            return false;
        // By the system clock: a steady-clock wait goes through pthread_mutex_clocklock, which GCC 12's
        // ThreadSanitizer does not see, so it would take the later unlock for one of a mutex never locked.
        if (lock.try_lock_until (std::chrono::system_clock::now() + sessionWaitStep))
            return true;
    }
}

void AutoLoginManager::loadSFFile()
{
    loadSessionFile (mClient.mConfig.mSessionFile);
}

void AutoLoginManager::loadSFFileForTesting (const juce::File& file)
{
    loadSessionFile (file);
}

void AutoLoginManager::loadSessionFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return;
    const std::optional<juce::String> line = SessionFile::readLine (file);
    if (!line || !line->containsChar ('|'))
        return;

    juce::StringArray fields;
    fields.addTokens (*line, "|", ""); // empty fields count: one more field than there are "|"
    const int count = fields.size();
    const juce::String username = count >= 4 ? fields[3] : juce::String();

    auto& session = SwapfieldClient::sSessionAnon;
    session.set (fields[0], fields[1], username);
    if (count >= 3)
    {
        const juce::ScopedLock lock (session.mLock);
        session.mProductVersion = fields[2];
    }
}

void AutoLoginManager::updateSessionIfNeeded (bool ignoreExpiry)
{
    std::unique_lock<std::timed_mutex> sessionLock (mSessionMutex, std::defer_lock);
    if (!lockSession (sessionLock))
        return;

    auto& session = SwapfieldClient::sSessionAnon;
    const juce::String accountEmail = mAccountService->getAccountEmail();
    juce::String sessionEmail;
    {
        const juce::ScopedLock lock (session.mLock);
        sessionEmail = session.mEmail;
    }

    if (accountEmail.isEmpty())
    {
        if (sessionEmail.isNotEmpty())
        {
            session.invalidate();
            updateOrDeleteSFFile();
        }
        return;
    }

    bool changed = false;
    juce::String username;
    {
        const juce::ScopedLock lock (session.mLock);
        changed = accountEmail != sessionEmail || session.mProductVersion != mClient.mConfig.mProductVersion;
        if (!ignoreExpiry)
        {
            const bool complete =
                session.mToken.isNotEmpty() && session.mSubject.isNotEmpty() && session.mEmail.isNotEmpty();
            if (!complete || !SwapfieldClient::Session::isTimestampValidForXMinutes (
                                 session.mExpiryMs, sessionMarginMinutes, ServiceClock::nowMs()))
                changed = true;
        }
        username = session.mUsername;
    }
    if (username.isNotEmpty() && !changed)
        return;

    // A new service session: the old one goes first, so nobody reads it while the login runs.
    session.invalidate();
    const bool quiet = SwapfieldClient::CancellationScope::isCancelledOnThisThread();
    juce::Result outcome = juce::Result::ok();
    if (!SwapfieldClient::Session::isJWTTimestampValidForXMinutes (mAccountService->getAccountToken(),
                                                                   accountTokenMarginMinutes, ServiceClock::nowMs()))
    {
        // Notifications the renewal raises must not reach this manager, which holds the session mutex.
        const bool listening = mListening;
        if (listening)
            mAccountService->removeListener (this);
        outcome = mAccountService->renewAccountToken();
        if (listening)
            mAccountService->addListener (this);
        if (outcome.failed() && !quiet)
            reportOffline ("account token could not be renewed");
    }

    if (outcome.wasOk())
    {
        SwapfieldClient::LoginV2Request request;
        request.mAccountToken = mAccountService->getAccountToken();
        SwapfieldClient::LoginV2Response response;
        const juce::Result login = mClient.sendLoginV2Request (request, response);
        if (login.failed())
        {
            if (!quiet && !SwapfieldClient::CancellationScope::isCancelledOnThisThread())
                reportOffline (response.mStatusCode != 0
                                   ? "service login failed (HTTP " + juce::String (response.mStatusCode) + ")"
                                   : juce::String ("service login failed (no connection)"));
        }
        else if (mAccountService->getAccountEmail() == accountEmail)
        {
            session.set (response.mToken, accountEmail, response.mUsername);
            const juce::ScopedLock lock (session.mLock);
            session.mProductVersion = mClient.mConfig.mProductVersion;
        }
        // Otherwise the account changed while the login ran, and the token may be the new account's: nothing is
        // stored under the old e-mail. The change's own notification runs the next check.
    }

    updateOrDeleteSFFile();
}

void AutoLoginManager::updateOrDeleteSFFile()
{
    const juce::File& file = mClient.mConfig.mSessionFile;
    auto& session = SwapfieldClient::sSessionAnon;
    juce::String line;
    bool complete = false;
    {
        const juce::ScopedLock lock (session.mLock);
        complete = session.mToken.isNotEmpty() && session.mSubject.isNotEmpty() && session.mEmail.isNotEmpty();
        if (complete)
            line = session.mToken + "|" + session.mEmail + "|" + session.mProductVersion + "|" + session.mUsername;
    }

    if (!complete)
    {
        if (file.existsAsFile())
            file.deleteFile();
        return;
    }
    // A failed write is dropped: the session in memory stays valid and is written again after the next renewal.
    [[maybe_unused]] const juce::Result written = SessionFile::writeLine (file, line);
}

void AutoLoginManager::onAccountMessage (const AccountIdentityService*, const AccountIdentityService::Message& message)
{
    if (mClosing)
        return;
    if (message.kind == AccountIdentityService::Message::Kind::accountUpdated ||
        message.kind == AccountIdentityService::Message::Kind::signedOut)
    {
        const SwapfieldClient::CancellationScope scope (mCancellation);
        updateSessionIfNeeded (true);
    }
}

std::string AutoLoginManager::getUserEmail()
{
    auto& session = SwapfieldClient::sSessionAnon;
    const juce::ScopedLock lock (session.mLock);
    return session.mEmail.toStdString();
}
