/*
 * Reads the signed-in account from a JSON file and watches that file on a thread of its own. A
 * watcher round compares the file's stat data with the last seen, rereads the file when they
 * differ, queues a message for what changed and then calls the listeners with no lock held.
 * mPollMutex serialises polls and renewals and is taken before mMutex, which guards the state, the
 * listener list and the message queue. The audio thread takes neither: it reads the e-mail through
 * an atomic pointer to text that is never freed.
 */
#include "usage_reporting/LocalAccountIdentityService.h"

#include "api/SwapfieldClient.h"
#include "usage_reporting/ServiceClock.h"
#include "utils/ApplicationSettingsFile.h"
#include "utils/OutsideText.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/** An e-mail as the audio thread reads it: copied once, never freed. */
struct LocalAccountIdentityService::EmailText
{
    const char* data;
    // The bytes carry no terminating null, so readers need this length.
    std::size_t size;
};

// Lets std::make_shared construct the service through a derived type whose implicit constructor is
// public.
struct LocalAccountIdentityService::MakeSharedEnabler : LocalAccountIdentityService
{
};

namespace
{

/** The largest account file that is read. */
constexpr std::size_t maximumAccountFileSize = 64 * 1024;

/** The e-mails handed to the audio thread, each kept until the process ends: the table only grows, so a view the
    audio thread holds never dangles. */
struct EmailTable
{
    std::mutex mutex;
    std::array<const void*, LocalAccountIdentityService::maxAudioThreadEmails> entries{};
    int used = 0;
    // Set by the first e-mail that finds no room, so the notice is printed once per process.
    bool reportedFull = false;
};

EmailTable& emailTable()
{
    static EmailTable* const table = new EmailTable; // never destroyed: the audio thread may read it until the end
    return *table;
}

void printAccountLine (const char* line)
{
    std::cout << line << std::endl;
}

// True only for a regular file of the effective user that group and others cannot read, at most
// 65536 bytes long and read to its end. After a failure the buffer may hold partial data.
bool readAccountFileBytes (const juce::File& file, std::string& bytes)
{
    int fd = -1;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; an open interrupted by a
    // signal is repeated.
    do
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info;
    // The checks go through the descriptor, not the path, so they describe the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
    {
        // Mode 0600 passes; 0640 and 0644 are refused, since group or others could read the token.
        if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRGRP | S_IROTH)) != 0)
        {
            printAccountLine ("Account file ignored: not private to this user");
        }
        else
        {
            // Read one byte past the limit, so a file that grew meanwhile is seen to be too large.
            bytes.resize (maximumAccountFileSize + 1);
            std::size_t done = 0;
            for (;;)
            {
                const ssize_t got = ::read (fd, bytes.data() + done, bytes.size() - done);
                if (got < 0 && errno == EINTR)
                    continue;
                // Zero means the end of the file and is the one exit that counts as success; a
                // negative value is a read error.
                if (got <= 0)
                {
                    ok = got == 0;
                    break;
                }
                done += static_cast<std::size_t> (got);
                // Full at 65537 bytes: the loop ends with ok still false, so the file is refused.
                if (done == bytes.size())
                    break;
            }
            bytes.resize (done);
            ok = ok && done <= maximumAccountFileSize;
        }
    }
    ::close (fd);
    return ok;
}

} // namespace

// Inode and change time reveal a file that was replaced or rewritten at the same size. Mode and
// owner count because they decide whether the file is accepted.
bool LocalAccountIdentityService::FileSignature::operator== (const FileSignature& other) const noexcept
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec && mode == other.mode &&
           owner == other.owner;
}

// Holds only a weak reference, so the service goes with its last user and a later call builds a
// new one.
std::shared_ptr<LocalAccountIdentityService> LocalAccountIdentityService::getInstance()
{
    static std::mutex creationMutex;
    static std::weak_ptr<LocalAccountIdentityService> instance;

    const std::lock_guard<std::mutex> lock (creationMutex);
    if (auto living = instance.lock())
        return living;
    auto created = std::make_shared<MakeSharedEnabler>();
    instance = created;
    return created;
}

LocalAccountIdentityService::LocalAccountIdentityService()
    : mFile (ApplicationSettingsFile::folder().getChildFile ("account.json"))
{
    // The signature is taken before the content: after a write between the two, the watcher sees a
    // different signature and reads again.
    mSignature = signatureOf (mFile);
    mState = readAccountFile (mFile);
    publishEmailForAudioThread (mState.email);
    // Started last, because the watcher uses the state set up above. An account found here raises
    // no message.
    mWatcher = std::thread ([this] { watch(); });
}

LocalAccountIdentityService::~LocalAccountIdentityService()
{
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        mStop = true;
        // A detached listener no longer points at this service, so its destructor does not call
        // into it.
        for (auto* listener : mListeners)
            detach (*listener);
        mListeners.clear();
    }
    mWake.notify_all();
    // A thread cannot join itself, so the last share must not be dropped inside a callback, which
    // runs on the watcher.
    jassert (std::this_thread::get_id() != mWatcher.get_id());
    mWatcher.join();
}

LocalAccountIdentityService::FileSignature LocalAccountIdentityService::signatureOf (const juce::File& file)
{
    FileSignature signature;
    struct stat info;
    // stat follows symbolic links, so the signature describes the file that open would read.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return signature;
    signature.exists = true;
    signature.device = info.st_dev;
    signature.inode = info.st_ino;
    signature.size = info.st_size;
    signature.modified = info.st_mtim;
    signature.changed = info.st_ctim;
    signature.mode = info.st_mode;
    signature.owner = info.st_uid;
    return signature;
}

// An empty state means signed out: it is the answer for an unreadable file, invalid UTF-8, JSON
// that is no object, or a missing or empty e-mail. A missing token still leaves the account signed
// in, with an empty token.
LocalAccountIdentityService::AccountState LocalAccountIdentityService::readAccountFile (const juce::File& file)
{
    std::string bytes;
    if (!readAccountFileBytes (file, bytes) || !OutsideText::isValidUtf8 (bytes.data(), bytes.size()))
        return {};
    const juce::var json =
        OutsideText::parseJson (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));
    if (json.getDynamicObject() == nullptr)
        return {};
    const juce::var email = json.getProperty ("email", {});
    if (!email.isString() || email.toString().isEmpty())
        return {};
    const juce::var token = json.getProperty ("token", {});
    return { email.toString(), token.isString() ? token.toString() : juce::String() };
}

juce::String LocalAccountIdentityService::getAccountEmail() const
{
    const std::lock_guard<std::mutex> lock (mMutex);
    return mState.email;
}

juce::String LocalAccountIdentityService::getAccountToken() const
{
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        // The swap makes the hook run once; calling it outside the mutex lets it use the service
        // itself.
        hook.swap (mGetAccountTokenHook);
    }
    if (hook)
        hook();
    const std::lock_guard<std::mutex> lock (mMutex);
    return mState.token;
}

// Requests nothing from a server: it rereads the file and succeeds if that now holds a
// sufficiently long-lived token for the same account.
juce::Result LocalAccountIdentityService::renewAccountToken()
{
    ++mRenewals;
    const std::lock_guard<std::mutex> pollLock (mPollMutex);
    const AccountState fresh = readAccountFile (mFile);
    const std::lock_guard<std::mutex> lock (mMutex);
    // Five minutes equals accountTokenMarginMinutes in AutoLoginManager; a smaller margin here
    // would report success for a token that manager still wants renewed.
    if (fresh.email.isNotEmpty() && fresh.email == mState.email &&
        SwapfieldClient::Session::isJWTTimestampValidForXMinutes (fresh.token, 5, ServiceClock::nowMs()))
    {
        // Only the token is taken: a change of account is the watcher's to notice and announce.
        mState.token = fresh.token;
        // The stored signature is left alone, so the watcher still rereads the changed file, but
        // finds this token already in place and announces no renewal.
        return juce::Result::ok();
    }
    return juce::Result::fail ("Account token could not be renewed");
}

void LocalAccountIdentityService::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    const std::lock_guard<std::mutex> lock (mMutex);
    if (mStop || std::find (mListeners.begin(), mListeners.end(), listener) != mListeners.end())
        return;
    // A listener whose destruction has begun is refused and must stay off the list, as nothing
    // would take it off later.
    if (attach (*listener))
        mListeners.push_back (listener);
}

// Does not wait, so a callback already under way on the watcher may still be running on return.
void LocalAccountIdentityService::removeListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    const std::lock_guard<std::mutex> lock (mMutex);
    mListeners.erase (std::remove (mListeners.begin(), mListeners.end(), listener), mListeners.end());
    detach (*listener);
}

void LocalAccountIdentityService::removeListenerAndWait (Listener* listener)
{
    std::unique_lock<std::mutex> lock (mMutex);
    mListeners.erase (std::remove (mListeners.begin(), mListeners.end(), listener), mListeners.end());
    detach (*listener);
    const auto self = std::this_thread::get_id();
    // Off the list, the listener gets no new call, so only one in flight matters. A callback
    // destroying its own listener would wait for itself forever without the thread comparison.
    mCallDone.wait (lock, [&] { return mCalling != listener || mCallingThread == self; });
}

std::string_view LocalAccountIdentityService::getAccountEmailForAudioThread() const noexcept
{
    // Pairs with the release store in publishEmailForAudioThread: whoever sees the pointer also
    // sees the finished text.
    const EmailText* text = mAudioThreadEmail.load (std::memory_order_acquire);
    return text != nullptr ? std::string_view (text->data, text->size) : std::string_view();
}

// An e-mail seen before reuses its entry, so switching back and forth between two accounts takes
// two entries, however often it happens.
void LocalAccountIdentityService::publishEmailForAudioThread (const juce::String& email)
{
    if (email.isEmpty())
    {
        mAudioThreadEmail.store (nullptr, std::memory_order_release);
        return;
    }

    const std::string bytes = email.toStdString();
    EmailTable& table = emailTable();
    const EmailText* found = nullptr;
    {
        const std::lock_guard<std::mutex> lock (table.mutex);
        for (int i = 0; i < table.used && found == nullptr; ++i)
        {
            const auto* entry = static_cast<const EmailText*> (table.entries[static_cast<std::size_t> (i)]);
            if (std::string_view (entry->data, entry->size) == bytes)
                found = entry;
        }
        if (found == nullptr && table.used < maxAudioThreadEmails)
        {
            auto* data = new char[bytes.size()];
            std::memcpy (data, bytes.data(), bytes.size());
            found = new EmailText{ data, bytes.size() };
            table.entries[static_cast<std::size_t> (table.used++)] = found;
        }
        else if (found == nullptr && !table.reportedFull)
        {
            table.reportedFull = true;
            printAccountLine ("Account e-mails past the first 256 of this run are not given to the audio thread");
        }
    }
    // With a full table this stores null: the audio thread then sees no e-mail rather than the
    // previous account's.
    mAudioThreadEmail.store (found, std::memory_order_release);
}

// Checks the file once and queues at most one message, leaving delivery to the watcher; always
// skips the signature comparison.
void LocalAccountIdentityService::poll (bool always)
{
    const std::lock_guard<std::mutex> pollLock (mPollMutex);
    const FileSignature signature = signatureOf (mFile);
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        if (!always && signature == mSignature)
            return;
        // Stored before the read, so that a write during the read shows up as a new difference
        // next round.
        mSignature = signature;
    }

    const AccountState fresh = readAccountFile (mFile);
    bool emailChanged = false;
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        // The e-mail is compared before the token: a new account with a new token queues
        // accountUpdated alone.
        if (fresh.email.isEmpty())
        {
            if (mState.email.isNotEmpty())
                mPending.push_back ({ Message::Kind::signedOut });
        }
        else if (fresh.email != mState.email)
        {
            mPending.push_back ({ Message::Kind::accountUpdated });
        }
        else if (fresh.token != mState.token)
        {
            mPending.push_back ({ Message::Kind::tokenRenewed });
        }
        emailChanged = fresh.email != mState.email;
        // Replaced under the lock that queued the message, so a listener asking for the account
        // finds the new one.
        mState = fresh;
    }
    if (emailChanged)
        publishEmailForAudioThread (fresh.email);
}

void LocalAccountIdentityService::deliverPendingMessages()
{
    std::vector<Message> messages;
    std::vector<Listener*> listeners;
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        messages.swap (mPending);
        listeners = mListeners;
    }

    const auto self = std::this_thread::get_id();
    for (const Message& message : messages)
    {
        for (auto* listener : listeners)
        {
            {
                const std::lock_guard<std::mutex> lock (mMutex);
                // The copied list may be stale and the listener already destroyed, so its address
                // is only compared until the live list confirms it.
                if (mStop || std::find (mListeners.begin(), mListeners.end(), listener) == mListeners.end())
                    continue;
                // Set under the same lock as the lookup, so removeListenerAndWait either prevents
                // the call or sees it and waits.
                mCalling = listener;
                mCallingThread = self;
            }
            // No lock is held, since the callback may call getters or removeListener, which take
            // mMutex.
            listener->onAccountMessage (this, message);
            {
                const std::lock_guard<std::mutex> lock (mMutex);
                mCalling = nullptr;
            }
            mCallDone.notify_all();
        }

        const std::lock_guard<std::mutex> lock (mMutex);
        listeners = mListeners; // listeners added by a callback hear the next message
    }
}

void LocalAccountIdentityService::watch()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mMutex);
            mWake.wait_for (lock, mPollPeriod, [this] { return mStop || mWakeRequested; });
            if (mStop)
                return;
            mWakeRequested = false;
            // Set together with clearing the request, so waitForWatcherForTesting cannot take the
            // watcher for idle before the round has run.
            mRoundRunning = true;
        }
        poll (false);
        // Runs even when the poll found no change, because refreshForTesting queues messages from
        // another thread.
        deliverPendingMessages();
        {
            const std::lock_guard<std::mutex> lock (mMutex);
            mRoundRunning = false;
        }
        mWatcherIdle.notify_all();
    }
}

void LocalAccountIdentityService::waitForWatcherForTesting()
{
    std::unique_lock<std::mutex> lock (mMutex);
    // Gives up after ten seconds without telling the caller.
    mWatcherIdle.wait_for (lock, std::chrono::seconds (10),
                           [this] { return mStop || (!mWakeRequested && !mRoundRunning); });
}

void LocalAccountIdentityService::setPollPeriodForTesting (std::chrono::milliseconds period)
{
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        mPollPeriod = period;
        // Wakes the watcher now, so the new period does not wait for the old one to run out.
        mWakeRequested = true;
    }
    mWake.notify_all();
}

int LocalAccountIdentityService::getListenerCountForTesting() const
{
    const std::lock_guard<std::mutex> lock (mMutex);
    return static_cast<int> (mListeners.size());
}

void LocalAccountIdentityService::setGetAccountTokenHookForTesting (std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock (mMutex);
    mGetAccountTokenHook = std::move (hook);
}

void LocalAccountIdentityService::refreshForTesting()
{
    // Polls on the calling thread; the wake below has the watcher deliver, so callbacks stay on
    // its thread.
    poll (true);
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        mWakeRequested = true;
    }
    mWake.notify_all();
}
