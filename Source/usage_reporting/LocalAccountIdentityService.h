#pragma once

#include "usage_reporting/AccountIdentityService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

/** The account identity service of this platform, which has no account service of its own: the account is the file
    "account.json" in the folder of the application's settings file, a JSON object {"email": text, "token": JSON Web
    Token} that the user writes and the program only reads. A missing, unreadable or oversized file, anything but a
    regular file, text that is not a JSON object or an empty e-mail means no account is signed in. The file holds a
    secret, so one that group or others may read, or that belongs to another user, is ignored (signed out) with one
    line on standard output.

    The file is read when the service is created; a watcher thread then looks at it every 250 ms and, when its
    content changed, notifies the listeners on that thread: accountUpdated when the e-mail became non-empty or
    changed, tokenRenewed when only the token changed, signedOut when the e-mail became empty.

    One instance per process while anything holds it: getInstance hands out shares, and the last share going stops
    and joins the watcher. */
class LocalAccountIdentityService : public AccountIdentityService
{
public:
    static std::shared_ptr<LocalAccountIdentityService> getInstance();

    ~LocalAccountIdentityService() override;

    juce::String getAccountEmail() const override;
    juce::String getAccountToken() const override;

    /** Reads the file again: ok when it still names the signed-in account and its token's integer "exp" lies more
        than 5 minutes ahead; getAccountToken then returns that token. */
    juce::Result renewAccountToken() override;

    void addListener (Listener* listener) override;
    void removeListener (Listener* listener) override;
    std::string_view getAccountEmailForAudioThread() const noexcept override;

    /** The account file, fixed when the service was created. */
    const juce::File& getAccountFile() const noexcept { return mFile; }

    /** The most distinct e-mails the audio thread is given per process; later ones read as empty there. */
    static constexpr int maxAudioThreadEmails = 256;

    static constexpr std::chrono::milliseconds defaultPollPeriod{ 250 };

    /** For tests. */
    void setPollPeriodForTesting (std::chrono::milliseconds period);
    int getRenewalCountForTesting() const noexcept { return mRenewals.load(); }
    int getListenerCountForTesting() const;
    std::thread::id getWatcherThreadIdForTesting() const { return mWatcher.get_id(); }
    /** Runs once, inside the next getAccountToken, before the token is read. */
    void setGetAccountTokenHookForTesting (std::function<void()> hook);
    /** Looks at the file now, on the calling thread; a notification it finds goes out on the watcher thread. */
    void refreshForTesting();
    /** Waits until the watcher has no round asked for and none running, so that no poll of it comes later. */
    void waitForWatcherForTesting();

private:
    struct AccountState
    {
        juce::String email;
        juce::String token;
    };

    /** What the watcher compares between two looks at the file. */
    struct FileSignature
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        mode_t mode = 0;
        uid_t owner = 0;

        bool operator== (const FileSignature& other) const noexcept;
    };

    struct MakeSharedEnabler;

    LocalAccountIdentityService();

    static FileSignature signatureOf (const juce::File& file);
    static AccountState readAccountFile (const juce::File& file);

    void removeListenerAndWait (Listener* listener) override;

    /** Reads the file when its signature changed (or always), takes its state and queues the notification. */
    void poll (bool always);
    void publishEmailForAudioThread (const juce::String& email);
    void deliverPendingMessages();
    void watch();

    const juce::File mFile;

    std::mutex mPollMutex; // one look at the file at a time (watcher, renewal, tests); taken before mMutex

    mutable std::mutex mMutex; // the state, the listeners and the watcher's control
    std::condition_variable mWake;
    std::condition_variable mCallDone;
    std::condition_variable mWatcherIdle;
    bool mRoundRunning = false;
    bool mStop = false;
    bool mWakeRequested = false;
    AccountState mState;
    FileSignature mSignature;
    std::vector<Listener*> mListeners;
    std::vector<Message> mPending;
    Listener* mCalling = nullptr;
    std::thread::id mCallingThread;
    std::chrono::milliseconds mPollPeriod = defaultPollPeriod;
    mutable std::function<void()> mGetAccountTokenHook;

    struct EmailText;
    std::atomic<const EmailText*> mAudioThreadEmail{ nullptr };
    std::atomic<int> mRenewals{ 0 };

    std::thread mWatcher; // last: started when everything else exists
};
