#pragma once

#include "api/SwapfieldClient.h"
#include "usage_reporting/AccountIdentityService.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SwapfieldPluginInterface;

/** Keeps the service session (SwapfieldClient::sSessionAnon) in step with the account signed in on the account
    identity service: logs that account in when it changes, when the product version changes or when the session is
    about to expire, clears the session when the account signs out, and keeps the session across runs in the
    encrypted session file.

    One manager per process while anything holds a share of it (getInstance). Creating it loads the session file and
    then runs the first check on a worker thread of its own, so that neither the message thread nor the processor's
    constructor waits on the network; only after that check does it listen to the account service. Failed renewals
    and logins are reported by one line on standard output and tried again at the next check. */
class AutoLoginManager : public AccountIdentityService::Listener
{
public:
    /** The living manager, or a new one built from the interface. */
    static std::shared_ptr<AutoLoginManager> getInstance (SwapfieldPluginInterface& pluginInterface);

    ~AutoLoginManager() override;

    /** Logs in again when the account, the product version or (unless ignoreExpiry) the session's expiry asks for it,
        or clears the session when no account is signed in; rewrites or deletes the session file accordingly. A
        caller under a cancelled cancellation token returns at once without waiting for another check to end. */
    void updateSessionIfNeeded (bool ignoreExpiry);

    /** The e-mail of the current service session; empty when there is none. Takes no lock of the manager. */
    static std::string getUserEmail();

    void onAccountMessage (const AccountIdentityService* service,
                           const AccountIdentityService::Message& message) override;

    /** The account service the manager follows (not owned). */
    AccountIdentityService* getAccountService() const noexcept { return mAccountService; }

    /** For tests: waits until the first check has ended. */
    void waitForFirstCheck();

    /** For tests: loads the session file at the path into the session, as a new manager does. */
    static void loadSFFileForTesting (const juce::File& file);

    SwapfieldClient mClient;

protected:
    explicit AutoLoginManager (SwapfieldPluginInterface& pluginInterface);

private:
    /** Takes mSessionMutex, giving up when the token in force on this thread is cancelled. */
    bool lockSession (std::unique_lock<std::timed_mutex>& lock);
    void loadSFFile();
    static void loadSessionFile (const juce::File& file);
    void updateOrDeleteSFFile();
    void runFirstCheck();

    std::timed_mutex mSessionMutex; // serialises every check, login and file update; not re-entrant
    AccountIdentityService* mAccountService;
    // Keeps a shared service alive while this manager may call it: the manager can outlive the plug-in interface
    // that gave it the service (a report handler keeps its own share of the manager).
    std::shared_ptr<AccountIdentityService> mAccountServiceShare;

    std::shared_ptr<SwapfieldClient::Cancellation> mCancellation; // in force on the worker and in every callback
    std::atomic<bool> mClosing{ false };
    std::atomic<bool> mListening{ false }; // registered with the account service after the first check
    std::mutex mFirstCheckMutex;
    std::condition_variable mFirstCheckDone;
    bool mFirstCheckOver = false;
    std::thread mWorker; // runs the first check; holds no share of the manager

    inline static std::weak_ptr<AutoLoginManager> mInstance;
    inline static std::mutex mInstanceCreationMutex;
};

/** Only getInstance creates managers, through this. */
class AutoLoginManagerMakeSharedEnabler : public AutoLoginManager
{
public:
    explicit AutoLoginManagerMakeSharedEnabler (SwapfieldPluginInterface& pluginInterface)
        : AutoLoginManager (pluginInterface)
    {
    }
};
