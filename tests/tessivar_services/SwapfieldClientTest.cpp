/*
 * Tests how the client's settings are put together, how a session takes its account data out of a
 * three-part token, and how text from outside is screened before parsing. The token tests build
 * their input with two helpers: one encodes bytes as unpadded base64url, the other wraps a payload
 * between a header and a constant third part. Those tokens then go through a session's setter, its
 * decoder or its expiry checks. The last tests call the JSON and UTF-8 checks directly. No request
 * is sent; the expected values are tables or constants, apart from a few checks against the
 * running clock.
 */
#include "api/SwapfieldClient.h"
#include "utils/OutsideText.h"

#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace SwapfieldClientTestFile
{
using Config = SwapfieldClient::Config;
using Session = SwapfieldClient::Session;

/** base64url without padding, as tokens carry their parts. */
std::string base64Url (const std::string& bytes)
{
    // The standard alphabet comes first; the two steps below turn it into the URL form, for
    // example "+/8=" into "-_8".
    std::string text = juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString();
    for (char& c : text)
        c = c == '+' ? '-' : (c == '/' ? '_' : c);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

/** A token with the unsigned header, the payload's bytes and any signature. */
juce::String token (const std::string& payload)
{
    // The payload is encoded as it stands, so a test can also wrap bytes that are neither JSON nor
    // UTF-8. The third part is the same for each payload, so acceptance here cannot depend on a
    // signature that matches.
    return juce::String (base64Url (R"({"alg":"none","typ":"JWT"})") + "." + base64Url (payload) + ".c2ln");
}

// Pointers to members let one loop check both value and position. The order of the rows matters:
// row i must name the i-th URL member as declared in the config, so a new URL has to be inserted
// at the same place in both.
const std::pair<juce::String Config::*, const char*> endpoints[] = {
    { &Config::mRegisterUrl, "/v1/register" },
    { &Config::mLoginUrl, "/v1/login" },
    { &Config::mLoginV2Url, "/v1/login_v2" },
    { &Config::mPresetsUrl, "/v1/presets" },
    { &Config::mPresetsMultipleUrl, "/v1/presets/multiple" },
    { &Config::mPresetsFoldersUrl, "/v1/presets/folders" },
    { &Config::mPresetsFoldersOneShotUrl, "/v1/presets/folders_one_shot" },
    { &Config::mActionsDownloadUrl, "/v1/actions/download" },
    { &Config::mActionsLikeUrl, "/v1/actions/like" },
    { &Config::mUserActionsFollowUrl, "/v1/user_actions/follow" },
    { &Config::mUserInfoUrl, "/v1/user_info" },
    { &Config::mUserFollowersUrl, "/v1/user_following/followers" },
    { &Config::mUserFolloweesUrl, "/v1/user_following/followees" },
    { &Config::mSkervinJobsUrl, "/v1/skervin_jobs" },
    { &Config::mUsageReportsUrl, "/v1/usage_reports" },
    { &Config::mSearchUserUrl, "/v1/search_user" },
};

// Each argument has a value of its own, so two constructor parameters stored in each other's
// members would show up in the comparisons.
Config makeConfig (const juce::String& base)
{
    return Config ("type", base, "name", "1.2.3", "4.5.6", juce::File ("/tmp/s"), juce::File ("/tmp/d"),
                   juce::File ("/tmp/i"));
}

TEST (SwapfieldClientConfig, HoldsTheJoinedUrlsInMemberOrder)
{
    tessivar::test::TemporaryHome home;
    const juce::String base ("https://b.example");
    const Config config = makeConfig (base);

    // The sixteen URL members lie one after another, in the table's order, between the product type and name.
    const auto* first = &config.mRegisterUrl;
    for (size_t i = 0; i < std::size (endpoints); ++i)
    {
        const auto& [member, path] = endpoints[i];
        // Compares addresses, not text: row 0 must be the first URL member itself, row 1 the
        // string right after it, and so on. A member added between them or moved fails here even
        // if its URL is right.
        EXPECT_EQ (&(config.*member), first + i) << path;
        EXPECT_EQ (config.*member, base + path);
        EXPECT_NE (config.*member, base);
    }
    EXPECT_EQ (config.mProductType, "type");
    EXPECT_EQ (config.mProductName, "name");
    EXPECT_EQ (config.mProductVersion, "1.2.3");
    EXPECT_EQ (config.mPresetApiVersion, "4.5.6");
    EXPECT_EQ (config.mSessionFile, juce::File ("/tmp/s"));
    EXPECT_EQ (config.mUsageDatabaseFile, juce::File ("/tmp/d"));
    EXPECT_EQ (config.mImageCacheFolder, juce::File ("/tmp/i"));
    EXPECT_EQ (config.mTimeoutMs, 10000);
    // The first field is the plug-in wrapper type, which is still undefined in a test program that
    // no wrapper has started. The second is the platform, so this expectation holds on Linux.
    EXPECT_EQ (config.mSystemInformation, "Undefined||Linux||Unknown");

    // The copy is compared member by member, so a member left out of copying is reported by name.
    const Config copy (config);
    for (const auto& [member, path] : endpoints)
        EXPECT_EQ (copy.*member, config.*member) << path;
    EXPECT_EQ (copy.mProductType, config.mProductType);
    EXPECT_EQ (copy.mProductName, config.mProductName);
    EXPECT_EQ (copy.mProductVersion, config.mProductVersion);
    EXPECT_EQ (copy.mPresetApiVersion, config.mPresetApiVersion);
    EXPECT_EQ (copy.mSystemInformation, config.mSystemInformation);
    EXPECT_EQ (copy.mSessionFile, config.mSessionFile);
    EXPECT_EQ (copy.mUsageDatabaseFile, config.mUsageDatabaseFile);
    EXPECT_EQ (copy.mImageCacheFolder, config.mImageCacheFolder);
    EXPECT_EQ (copy.mTimeoutMs, config.mTimeoutMs);

    // The wrapper type is a process-wide static that later tests would also see, so it is saved
    // here and put back at the end. The check in between is an EXPECT, which does not leave the
    // function on failure, so the restoring line is still reached.
    const auto wrapper = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    EXPECT_EQ (makeConfig (base).mSystemInformation, "Standalone||Linux||Unknown");
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
}

TEST (SwapfieldClientSession, SetAcceptsOnlyATextSubAndAnIntegerExp)
{
    // The defaults of the last two members let a rejected row stop after its flag, since they are
    // read only for accepted ones.
    struct Case
    {
        const char* name;
        juce::String token;
        bool accepted;
        juce::String subject = {};
        std::int64_t expiryMs = 0;
    };
    const std::string megabyte (1 << 20, 'x');
    // Expiry is given in seconds and kept in milliseconds, which sets the limits of the table.
    // 9223372036854775 * 1000 = 9223372036854775000 still fits a signed 64-bit integer, whose
    // maximum is 9223372036854775807; one second more does not, and the row is rejected. Negative
    // seconds are accepted within the same range, so -1 becomes -1000. A subject made of 20 digits
    // is fine because it is a text, while a number of that length is not.
    const std::vector<Case> cases = {
        { "valid", token (R"({"sub":"user-1","exp":1700000000})"), true, "user-1", 1700000000000 },
        { "exp past 32 bits", token (R"({"sub":"u","exp":4102444800,"extra":[1,2]})"), true, "u", 4102444800000 },
        { "exp -1", token (R"({"sub":"u","exp":-1})"), true, "u", -1000 },
        { "largest exp", token (R"({"sub":"u","exp":9223372036854775})"), true, "u", 9223372036854775000 },
        { "sub of 20 digits", token (R"({"sub":"12345678901234567890","exp":5})"), true, "12345678901234567890", 5000 },
        { "1 MB payload", token (R"({"sub":"u","exp":5,"pad":")" + megabyte + "\"}"), true, "u", 5000 },
        { "two parts", juce::String (base64Url ("{}") + "." + base64Url (R"({"sub":"u","exp":5})")), false },
        { "four parts", token (R"({"sub":"u","exp":5})") + ".x", false },
        { "empty", "", false },
        { "empty middle part", juce::String ("eyJ9..c2ln"), false },
        { "sub a number", token (R"({"sub":12,"exp":5})"), false },
        { "no sub", token (R"({"exp":5})"), false },
        { "no exp", token (R"({"sub":"u"})"), false },
        { "exp 1.5", token (R"({"sub":"u","exp":1.5})"), false },
        { "exp a text", token (R"({"sub":"u","exp":"123"})"), false },
        { "exp 1e300", token (R"({"sub":"u","exp":1e300})"), false },
        { "exp past the milliseconds' range", token (R"({"sub":"u","exp":9223372036854776})"), false },
        { "exp past it, negative", token (R"({"sub":"u","exp":-9223372036854776})"), false },
        { "exp of 20 digits", token (R"({"sub":"u","exp":12345678901234567890})"), false },
        { "exp of 20 digits, negative", token (R"({"sub":"u","exp":-99999999999999999999})"), false },
        { "payload []", token ("[]"), false },
        { "payload null", token ("null"), false },
        { "payload a number", token ("42"), false },
        { "payload not UTF-8", token ("{\"sub\":\"\xff\xc3\",\"exp\":5}"), false },
        { "payload cut off in a character", token ("{\"sub\":\"u\",\"exp\":5}\xf0\x9f"), false },
        { "payload not JSON", token ("sub=u"), false },
        { "payload of length 1 modulo 4", juce::String ("eyJ9.abcde.c2ln"), false },
        { "payload outside the alphabet", juce::String ("eyJ9.ab*d.c2ln"), false },
        { "1 MB of garbage", juce::String (megabyte + "." + megabyte + "." + megabyte), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session session;
        // The session starts out filled by an accepted token, so the checks can tell a field that
        // was cleared from one that was left alone.
        session.set (token (R"({"sub":"earlier","exp":99})"), "earlier@example.com", "earlier-user");
        // Assigned directly because set() does not touch this field; it must survive both an
        // accepted and a rejected token.
        session.mProductVersion = "V";
        ASSERT_EQ (session.mSubject, "earlier");

        session.set (c.token, "e@example.com", "user");
        EXPECT_EQ (session.mProductVersion, "V");
        if (c.accepted)
        {
            EXPECT_EQ (session.mToken, c.token);
            EXPECT_EQ (session.mSubject, c.subject);
            EXPECT_EQ (session.mEmail, "e@example.com");
            EXPECT_EQ (session.mUsername, "user");
            EXPECT_EQ (session.mExpiryMs, c.expiryMs);
        }
        else
        {
            // A rejected token does not leave the earlier login in force: token, subject and
            // expiry are emptied. Email and user name keep their earlier values, so the new ones
            // passed along with the bad token are not stored.
            EXPECT_EQ (session.mToken, "");
            EXPECT_EQ (session.mSubject, "");
            EXPECT_EQ (session.mExpiryMs, 0);
            EXPECT_EQ (session.mEmail, "earlier@example.com");
            EXPECT_EQ (session.mUsername, "earlier-user");
        }
    }
}

// Invalidating works on a session that was never filled as well as on a filled one, and unlike
// set() it also empties the product version.
TEST (SwapfieldClientSession, InvalidateEmptiesEverything)
{
    Session session;
    session.invalidate();
    EXPECT_TRUE (session.mToken.isEmpty() && session.mSubject.isEmpty() && session.mEmail.isEmpty()
                 && session.mUsername.isEmpty() && session.mProductVersion.isEmpty());
    EXPECT_EQ (session.mExpiryMs, 0);

    session.set (token (R"({"sub":"u","exp":5})"), "e", "n");
    session.mProductVersion = "2.0.0";
    session.invalidate();
    EXPECT_TRUE (session.mToken.isEmpty() && session.mSubject.isEmpty() && session.mEmail.isEmpty()
                 && session.mUsername.isEmpty() && session.mProductVersion.isEmpty());
    EXPECT_EQ (session.mExpiryMs, 0);

    // This session is a static shared by the whole process, so its own lock is held while the
    // token is read.
    const juce::ScopedLock lock (SwapfieldClient::sSessionAnon.mLock);
    EXPECT_TRUE (SwapfieldClient::sSessionAnon.mToken.isEmpty());
}

TEST (SwapfieldClientSession, PayloadsDecodeFromBase64Url)
{
    // Payloads whose text holds "-" and "_", of each length modulo 4 a payload can have.
    std::set<size_t> lengthsFound;
    // The text before the filler is 24 bytes, a whole number of three-byte groups. A "~" that
    // comes third in its group encodes to "-", and one of the three in a row always does. A "?" in
    // third place encodes to "_", which first happens at k = 3, so shorter fillers are skipped
    // below.
    for (int k = 0; k < 60; ++k)
    {
        const std::string payload = R"({"sub":"u","exp":5,"p":")" + std::string (static_cast<size_t> (k), '?') + "~~~\"}";
        const std::string text = base64Url (payload);
        if (text.find ('-') == std::string::npos || text.find ('_') == std::string::npos)
            continue;
        lengthsFound.insert (text.size() % 4);
        const juce::var json = Session::parseJWTtoJSON (token (payload));
        EXPECT_EQ (json["p"].toString(), juce::String (std::string (static_cast<size_t> (k), '?') + "~~~")) << text;
    }
    // Without padding, 3n bytes give a length of 0 modulo 4, 3n + 1 bytes give 2 and 3n + 2 give
    // 3. At k = 3 the payload has 32 bytes and the text 43 characters, so the remainder is 3. A
    // remainder of 1 cannot occur, and the set also proves that the skipping above left each case
    // covered.
    EXPECT_EQ (lengthsFound, (std::set<size_t>{ 0, 2, 3 }));

    EXPECT_TRUE (Session::parseJWTtoJSON ({}).isVoid());
    EXPECT_TRUE (Session::parseJWTtoJSON ("eyJ9..c2ln").isVoid());
    EXPECT_TRUE (Session::parseJWTtoJSON ("...").isVoid());
}

TEST (SwapfieldClientSession, ExpiryNeedsMoreThanTheMargin)
{
    // Passing the current time in makes the edges exact. Three minutes are 180000 ms, and the time
    // left must be strictly greater than that.
    constexpr std::int64_t now = 1'800'000'000'000;
    EXPECT_FALSE (Session::isTimestampValidForXMinutes (now + 180000, 3, now));
    EXPECT_TRUE (Session::isTimestampValidForXMinutes (now + 180001, 3, now));
    EXPECT_FALSE (Session::isTimestampValidForXMinutes (0, 3, now));
    EXPECT_TRUE (Session::isTimestampValidForXMinutes (now + 1, 0, now));
    // The margin is an unsigned 32-bit product: 71583 minutes wrap round to 12704 ms.
    EXPECT_TRUE (Session::isTimestampValidForXMinutes (now + 12705, 71583, now));
    // Only 5 ms are left here, and now plus the margin would not fit in 64 bits; the answer must
    // still be no.
    EXPECT_FALSE (Session::isTimestampValidForXMinutes (std::numeric_limits<std::int64_t>::max(), 3,
                                                        std::numeric_limits<std::int64_t>::max() - 5));

    const auto at = [] (std::int64_t seconds) { return token (R"({"exp":)" + std::to_string (seconds) + "}"); };
    // The token form counts in whole seconds: 180 s is exactly the margin and fails, 181 s is the
    // first value to pass.
    EXPECT_FALSE (Session::isJWTTimestampValidForXMinutes (at (now / 1000 + 180), 3, now));
    EXPECT_TRUE (Session::isJWTTimestampValidForXMinutes (at (now / 1000 + 181), 3, now)); // needs no "sub"
    EXPECT_FALSE (Session::isJWTTimestampValidForXMinutes (token (R"({"sub":"u"})"), 3, now));
    // An expiry written as a text is refused even though its digits name a time far ahead.
    EXPECT_FALSE (Session::isJWTTimestampValidForXMinutes (token (R"({"sub":"u","exp":"9999999999"})"), 3, now));
    EXPECT_FALSE (Session::isJWTTimestampValidForXMinutes (at (9223372036854776), 3, now));
    EXPECT_FALSE (Session::isJWTTimestampValidForXMinutes (token (R"({"exp":99999999999999999999})"), 3, now));

    // The clock's own forms.
    const std::int64_t inAnHour = juce::Time::currentTimeMillis() + 3600000;
    EXPECT_TRUE (Session::isTimestampValidForXMinutes (inAnHour, 3));
    EXPECT_FALSE (Session::isTimestampValidForXMinutes (inAnHour, 61));
    EXPECT_TRUE (Session::isJWTTimestampValidForXMinutes (at (inAnHour / 1000), 5));
    // Dividing by 1000 drops the fraction of a second, so at most 60 minutes remain, and a margin
    // of 60 needs more than that.
    EXPECT_FALSE (Session::isJWTTimestampValidForXMinutes (at (inAnHour / 1000), 60));
}

// The limit lies between 18 digits, which parse, and 19, which do not; a minus sign makes no
// difference. The string rows check where a string ends: an escaped quote does not close it, an
// escaped backslash before the quote does, and an apostrophe inside double quotes opens nothing.
TEST (OutsideText, LongNumbersOutsideStringsGiveNothing)
{
    struct Case
    {
        const char* text;
        bool parsed;
    };
    const Case cases[] = {
        { R"({"a":1234567890123456789})", false },
        { R"({"a":123456789012345678})", true },
        { R"({"a":-1234567890123456789})", false },
        { R"({"a":"1234567890123456789012"})", true },
        { R"({"a":"\"1234567890123456789012"})", true },
        { R"({"a":"x\\","b":12345678901234567890})", false },
        { R"({"a":'12345678901234567890'})", true },
        { R"({"a":"it's","b":1})", true },
        { R"([1.5, 2, "3"])", true },
        { R"({"a":12345678901234567890.5})", false },
    };
    for (const auto& c : cases)
    {
        const juce::var parsed = OutsideText::parseJson (c.text);
        EXPECT_EQ (!parsed.isVoid(), c.parsed) << c.text;
        if (c.parsed)
        {
            // Text that passes must give the same value as JUCE's own parser, so the screening may
            // refuse input but not change it.
            EXPECT_EQ (juce::JSON::toString (parsed), juce::JSON::toString (juce::JSON::parse (c.text))) << c.text;
        }
    }
}

TEST (OutsideText, RecognisesWellFormedUtf8)
{
    // The second row gives its length explicitly, since a plain literal would end at the zero
    // byte. The fourth row is U+10FFFF, the last code point, and pairs with the row just past it.
    const std::pair<std::string, bool> cases[] = {
        { "", true },
        { std::string ("a\0b", 3), true },
        { "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8", true },
        { "\xf4\x8f\xbf\xbf", true },
        { "\xc3", false },
        { "\xc0\xaf", false },         // overlong
        { "\xe0\x80\xaf", false },     // overlong
        { "\xed\xa0\x80", false },     // a surrogate
        { "\xf4\x90\x80\x80", false }, // past U+10FFFF
        { "\xf0\x9f\x8e", false },     // cut off
        { "\xff", false },
        { "\x80", false },
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ (OutsideText::isValidUtf8 (bytes.data(), bytes.size()), valid)
            << juce::String::toHexString (bytes.data(), (int) bytes.size());
}

} // namespace SwapfieldClientTestFile
