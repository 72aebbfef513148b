#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

/** The product's account side as the online services see it: the signed-in account's e-mail and token, a renewal
    of that token, and notifications of sign-in, change of account and sign-out to its listeners.

    What an implementation promises its listeners:
    - it never calls a listener from inside getAccountEmail, getAccountToken, renewAccountToken, addListener or
      removeListener, and holds no lock of its own while it calls one;
    - removeListener never waits, so it may be called from inside a callback;
    - destroying a Listener takes it off every service it listens to and waits until no callback to it runs on
      another thread; a listener whose destruction has begun is not added again;
    - the service outlives its listeners. */
class AccountIdentityService : public std::enable_shared_from_this<AccountIdentityService>
{
public:
    struct Message
    {
        enum class Kind
        {
            accountUpdated, // the account's credentials were written anew: a sign-in or a change of account
            signedOut,      // the credentials were removed
            tokenRenewed    // the same account, with a new token
        };

        Kind kind;
    };

    class Listener
    {
    public:
        Listener() = default;
        Listener (const Listener&) = delete;
        Listener& operator= (const Listener&) = delete;

        virtual ~Listener() { stopListening(); }

        virtual void onAccountMessage (const AccountIdentityService* service, const Message& message) = 0;

    protected:
        /** Takes the listener off every service, waiting until no callback to it runs on another thread; from now on
            no service adds it again. A derived class whose callback uses its own members calls this first thing in
            its destructor, before those members go. */
        void stopListening()
        {
            std::vector<AccountIdentityService*> services;
            {
                const std::lock_guard<std::mutex> lock (mRegistrationMutex);
                mStopped = true;
                services.swap (mServices);
            }
            for (auto* service : services)
                service->removeListenerAndWait (this);
        }

    private:
        friend class AccountIdentityService;

        std::mutex mRegistrationMutex; // taken after a service's own lock, never before it
        std::vector<AccountIdentityService*> mServices;
        bool mStopped = false;
    };

    AccountIdentityService() = default;
    AccountIdentityService (const AccountIdentityService&) = delete;
    AccountIdentityService& operator= (const AccountIdentityService&) = delete;
    virtual ~AccountIdentityService() = default;

    /** The signed-in account's e-mail; empty when no account is signed in. */
    virtual juce::String getAccountEmail() const = 0;

    /** The signed-in account's token: a JSON Web Token whose payload carries an integer "exp". */
    virtual juce::String getAccountToken() const = 0;

    /** Obtains a fresh account token before returning; when ok, getAccountToken returns it. */
    virtual juce::Result renewAccountToken() = 0;

    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;

    /** The signed-in account's e-mail for the audio thread: wait-free, no allocation, lock or system call. The view
        stays valid until the process ends. */
    virtual std::string_view getAccountEmailForAudioThread() const noexcept = 0;

protected:
    /** Takes the listener off and waits until no callback to it runs on a thread other than the caller's. */
    virtual void removeListenerAndWait (Listener* listener) = 0;

    /** For implementations, with their own lock held: records that the listener listens to this service. False, and
        nothing recorded, when the listener's destruction has begun. */
    bool attach (Listener& listener)
    {
        const std::lock_guard<std::mutex> lock (listener.mRegistrationMutex);
        if (listener.mStopped)
            return false;
        if (std::find (listener.mServices.begin(), listener.mServices.end(), this) == listener.mServices.end())
            listener.mServices.push_back (this);
        return true;
    }

    /** For implementations, with their own lock held: the listener no longer listens to this service. */
    void detach (Listener& listener)
    {
        const std::lock_guard<std::mutex> lock (listener.mRegistrationMutex);
        listener.mServices.erase (std::remove (listener.mServices.begin(), listener.mServices.end(), this),
                                  listener.mServices.end());
    }
};
