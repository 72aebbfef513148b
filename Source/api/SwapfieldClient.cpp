#include "api/SwapfieldClient.h"

#include "utils/OutsideText.h"
#include "vantor_core/crypto/Base64Encoder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <exception>
#include <limits>
#include <optional>
#include <string>

SwapfieldClient::Session SwapfieldClient::sSessionAnon;

namespace
{

/** The largest "exp" whose milliseconds fit a signed 64-bit integer. */
constexpr std::int64_t largestExpirySeconds = std::numeric_limits<std::int64_t>::max() / 1000;

/** The payload's "exp" in milliseconds, when it is an integer whose milliseconds fit. */
std::optional<std::int64_t> expiryMsOf (const juce::var& payload)
{
    const juce::var exp = payload.getProperty ("exp", {});
    if (!exp.isInt() && !exp.isInt64())
        return std::nullopt;
    const juce::int64 seconds = exp;
    if (seconds > largestExpirySeconds || seconds < -largestExpirySeconds)
        return std::nullopt;
    return seconds * 1000;
}

} // namespace

SwapfieldClient::Config::Config (juce::String productType, juce::String baseUrl, juce::String productName,
                                 juce::String productVersion, juce::String presetApiVersion, juce::File sessionFile,
                                 juce::File usageDatabaseFile, juce::File imageCacheFolder)
    : mProductType (std::move (productType)),
      mRegisterUrl (baseUrl + "/v1/register"),
      mLoginUrl (baseUrl + "/v1/login"),
      mLoginV2Url (baseUrl + "/v1/login_v2"),
      mPresetsUrl (baseUrl + "/v1/presets"),
      mPresetsMultipleUrl (baseUrl + "/v1/presets/multiple"),
      mPresetsFoldersUrl (baseUrl + "/v1/presets/folders"),
      mPresetsFoldersOneShotUrl (baseUrl + "/v1/presets/folders_one_shot"),
      mActionsDownloadUrl (baseUrl + "/v1/actions/download"),
      mActionsLikeUrl (baseUrl + "/v1/actions/like"),
      mUserActionsFollowUrl (baseUrl + "/v1/user_actions/follow"),
      mUserInfoUrl (baseUrl + "/v1/user_info"),
      mUserFollowersUrl (baseUrl + "/v1/user_following/followers"),
      mUserFolloweesUrl (baseUrl + "/v1/user_following/followees"),
      mSkervinJobsUrl (baseUrl + "/v1/skervin_jobs"),
      mUsageReportsUrl (baseUrl + "/v1/usage_reports"),
      mSearchUserUrl (baseUrl + "/v1/search_user"),
      mProductName (std::move (productName)),
      mProductVersion (std::move (productVersion)),
      mPresetApiVersion (std::move (presetApiVersion)),
      mSystemInformation (juce::AudioProcessor::getWrapperTypeDescription (
                              juce::PluginHostType::jucePlugInClientCurrentWrapperType)
                          + juce::String ("||") + juce::SystemStats::getOperatingSystemName() + juce::String ("||")
                          + juce::PluginHostType().getHostDescription()),
      mSessionFile (std::move (sessionFile)),
      mUsageDatabaseFile (std::move (usageDatabaseFile)),
      mImageCacheFolder (std::move (imageCacheFolder)),
      mTimeoutMs (10000)
{
}

void SwapfieldClient::Session::set (const juce::String& token, const juce::String& email,
                                    const juce::String& username)
{
    const juce::ScopedLock lock (mLock);
    mToken = {};
    mSubject = {};
    mExpiryMs = 0;

    const juce::var payload = parseJWTtoJSON (token);
    if (payload.getDynamicObject() == nullptr) // a JSON object; arrays count as objects to juce::var
        return;
    const juce::var sub = payload.getProperty ("sub", {});
    if (!sub.isString())
        return;
    const auto expiryMs = expiryMsOf (payload);
    if (!expiryMs)
        return;

    mToken = token;
    mSubject = sub.toString();
    mEmail = email;
    mUsername = username;
    mExpiryMs = *expiryMs;
}

void SwapfieldClient::Session::invalidate()
{
    const juce::ScopedLock lock (mLock);
    mToken = {};
    mSubject = {};
    mEmail = {};
    mUsername = {};
    mExpiryMs = 0;
    mProductVersion = {};
}

juce::var SwapfieldClient::Session::parseJWTtoJSON (const juce::String& token)
{
    if (token.isEmpty())
        return {};
    const std::string text = token.toStdString();
    const auto first = text.find ('.');
    if (first == std::string::npos)
        return {};
    const auto second = text.find ('.', first + 1);
    if (second == std::string::npos || text.find ('.', second + 1) != std::string::npos)
        return {};

    // base64url to base64, padded to a multiple of four.
    std::string payload = text.substr (first + 1, second - first - 1);
    for (char& c : payload)
    {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    while (payload.size() % 4 != 0)
        payload += '=';

    std::string bytes;
    try
    {
        bytes = Vantor::Base64Encoder::decode (payload.data(), payload.size());
    }
    catch (const std::exception&)
    {
        return {};
    }
    if (bytes.empty() || !OutsideText::isValidUtf8 (bytes.data(), bytes.size()))
        return {};
    return OutsideText::parseJson (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));
}

bool SwapfieldClient::Session::isTimestampValidForXMinutes (std::int64_t timeMs, std::uint32_t minutes)
{
    return isTimestampValidForXMinutes (timeMs, minutes, juce::Time::currentTimeMillis());
}

bool SwapfieldClient::Session::isTimestampValidForXMinutes (std::int64_t timeMs, std::uint32_t minutes,
                                                            std::int64_t nowMs)
{
    const std::uint32_t margin = minutes * 60000u; // an unsigned 32-bit product, as the service layer always formed it
    std::int64_t limit = 0;
    if (__builtin_add_overflow (nowMs, static_cast<std::int64_t> (margin), &limit))
        return false;
    return limit < timeMs;
}

bool SwapfieldClient::Session::isJWTTimestampValidForXMinutes (const juce::String& token, std::uint32_t minutes)
{
    return isJWTTimestampValidForXMinutes (token, minutes, juce::Time::currentTimeMillis());
}

bool SwapfieldClient::Session::isJWTTimestampValidForXMinutes (const juce::String& token, std::uint32_t minutes,
                                                               std::int64_t nowMs)
{
    const juce::var payload = parseJWTtoJSON (token);
    if (payload.getDynamicObject() == nullptr) // a JSON object; arrays count as objects to juce::var
        return false;
    const auto expiryMs = expiryMsOf (payload);
    return expiryMs && isTimestampValidForXMinutes (*expiryMs, minutes, nowMs);
}
