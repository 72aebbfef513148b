#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/** The client of the preset-sharing service, with its configuration and the process's login session. */
class SwapfieldClient
{
public:
    /** Everything a client needs to know about the service and the product that talks to it. A plain value: it
        never changes after construction, and a copy copies every member. */
    struct Config
    {
        /** Fills the sixteen endpoint URLs with the base URL (no trailing "/") followed by each path, the system
            information from the plug-in wrapper, the operating system and the host, and the timeout with 10000. */
        Config (juce::String productType, juce::String baseUrl, juce::String productName, juce::String productVersion,
                juce::String presetApiVersion, juce::File sessionFile, juce::File usageDatabaseFile,
                juce::File imageCacheFolder);

        juce::String mProductType;

        juce::String mRegisterUrl;
        juce::String mLoginUrl;
        juce::String mLoginV2Url;
        juce::String mPresetsUrl;
        juce::String mPresetsMultipleUrl;
        juce::String mPresetsFoldersUrl;
        juce::String mPresetsFoldersOneShotUrl;
        juce::String mActionsDownloadUrl;
        juce::String mActionsLikeUrl;
        juce::String mUserActionsFollowUrl;
        juce::String mUserInfoUrl;
        juce::String mUserFollowersUrl;
        juce::String mUserFolloweesUrl;
        juce::String mSkervinJobsUrl;
        juce::String mUsageReportsUrl;
        juce::String mSearchUserUrl;

        juce::String mProductName;       // "Zarn-Product-Name" request header
        juce::String mProductVersion;    // "Zarn-Product-Version" request header, and the version of a session
        juce::String mPresetApiVersion;  // "Zarn-Preset-API-Version" request header
        juce::String mSystemInformation; // "Zarn-System-Information" request header

        juce::File mSessionFile;
        juce::File mUsageDatabaseFile;
        juce::File mImageCacheFolder;

        std::int32_t mTimeoutMs;
    };

    /** The login state of the service account. Every member is read and written with mLock held. */
    class Session
    {
    public:
        Session() = default;
        Session (const Session&) = delete;
        Session& operator= (const Session&) = delete;

        /** Installs a token: token, subject and expiry are emptied first; the token, its "sub" (a text), its "exp"
            (an integer, at most 9223372036854775 in magnitude) times 1000, the e-mail and the user name are stored
            only when the payload holds both. A refused token keeps the e-mail, user name and product version. */
        void set (const juce::String& token, const juce::String& email, const juce::String& username);

        /** Ends the session: every member empty, the expiry 0. */
        void invalidate();

        /** The payload of a JSON Web Token as JSON, or void when the token has not three "."-separated parts or
            its middle part is not base64url text of a JSON document. */
        static juce::var parseJWTtoJSON (const juce::String& token);

        /** True when timeMs (milliseconds since the Unix epoch) lies more than the minutes ahead of now. */
        static bool isTimestampValidForXMinutes (std::int64_t timeMs, std::uint32_t minutes);
        static bool isTimestampValidForXMinutes (std::int64_t timeMs, std::uint32_t minutes, std::int64_t nowMs);

        /** The same test on the token's own "exp"; false for a token without an integer "exp". */
        static bool isJWTTimestampValidForXMinutes (const juce::String& token, std::uint32_t minutes);
        static bool isJWTTimestampValidForXMinutes (const juce::String& token, std::uint32_t minutes,
                                                    std::int64_t nowMs);

        juce::String mToken;
        juce::String mSubject;
        juce::String mEmail;
        juce::String mUsername;
        juce::String mProductVersion;
        std::int64_t mExpiryMs = 0;
        juce::CriticalSection mLock;
    };

    /** The one session of the whole program. */
    static Session sSessionAnon;

    struct LoginV2Request
    {
        juce::String mAccountToken; // the account identity service's token, sent as the bearer
    };

    struct LoginV2Response
    {
        std::int32_t mStatusCode = 0; // the HTTP status, whenever a connection was made
        juce::String mToken;
        juce::String mUsername;
    };

    struct UsageReportEntry
    {
        juce::String mPackName;
        std::int32_t mTotalUsec = 0;
        std::int64_t mInitialTstamp = 0;  // ms since the Unix epoch
        std::int64_t mLastCallTstamp = 0; // ms since the Unix epoch
    };

    struct PostUsageReportRequest
    {
        juce::Array<UsageReportEntry> mEntries;
    };

    struct PostUsageReportResponse
    {
        std::int32_t mStatusCode = 0;
    };

    /** A cancellation token for requests, shared by its owner's threads (std::shared_ptr) and safe to use from any
        thread. A request started on a thread while a CancellationScope of the token is in force there registers
        with it; cancel() ends every registered request at once and makes every later request under the token fail
        at once with the connection message. A cancelled token stays cancelled. */
    class Cancellation
    {
    public:
        Cancellation() = default;
        Cancellation (const Cancellation&) = delete;
        Cancellation& operator= (const Cancellation&) = delete;

        void cancel();
        bool isCancelled() const;

        /** Registers a running request; false, and nothing registered, when the token is cancelled already. */
        bool attach (juce::WebInputStream& stream);
        /** After this returns no cancel() reaches the stream any more. */
        void detach (juce::WebInputStream& stream);

    private:
        mutable std::mutex mMutex;
        bool mCancelled = false;
        std::vector<juce::WebInputStream*> mStreams;
    };

    /** Puts a token in force on the calling thread until the scope ends (the token in force before comes back);
        a null token leaves requests uncancellable from outside. Scopes nest and belong to one thread. */
    class CancellationScope
    {
    public:
        explicit CancellationScope (std::shared_ptr<Cancellation> token);
        ~CancellationScope();
        CancellationScope (const CancellationScope&) = delete;
        CancellationScope& operator= (const CancellationScope&) = delete;

        /** True when a token is in force on the calling thread and has been cancelled: for a caller that waits on
            something other than a request (a lock held across one) and should give up as a request would. */
        static bool isCancelledOnThisThread();

    private:
        std::shared_ptr<Cancellation> mToken;
        Cancellation* mPrevious;
    };

    explicit SwapfieldClient (const Config& config);

    /** Trades the account identity service's token for a service token and user name. Touches no session. */
    juce::Result sendLoginV2Request (const LoginV2Request& request, LoginV2Response& response) const;

    /** Posts the entries as one JSON array with the token of sSessionAnon; a 401 ends that session. */
    juce::Result sendPostUsageReportRequest (const PostUsageReportRequest& request,
                                             PostUsageReportResponse& response) const;

    /** The same request sent with the given token instead of a copy of sSessionAnon's (for a caller that read token
        and e-mail together). A 401 ends sSessionAnon only while it still holds that token. */
    juce::Result sendPostUsageReportRequest (const PostUsageReportRequest& request, PostUsageReportResponse& response,
                                             const juce::String& token) const;

    /** For tests: the whole header block a request to the URL would carry with the token. */
    juce::String headerBlockForTesting (const juce::URL& url, const juce::String& token, bool withJsonContentType) const;

    /** Every exchange ends by this deadline whatever the server does (60 s); tests lower it. Process-wide. */
    static void setRequestDeadlineForTesting (std::chrono::milliseconds deadline);
    static constexpr std::chrono::milliseconds defaultRequestDeadline { 60000 };

    /** The most of an answer that is read; the rest is left unread. */
    static constexpr int maxAnswerBytes = 1 << 20;

    const Config mConfig;
    const juce::String mExtraHeaders; // the four product lines of the header block

private:
    juce::Result commonSwapfieldRequestHandler (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                                juce::var* result, Session& session) const;
    juce::Result commonSwapfieldRequestHandler (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                                juce::var* result, Session& session,
                                                const juce::String& token) const;
};
