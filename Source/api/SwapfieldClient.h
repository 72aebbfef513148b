#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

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
};
