/*
 * Runs blocking HTTP exchanges that carry a bearer token, and keeps the login state a token can
 * come from. A request method builds the URL and options, buildExtraHeadersString adds the
 * headers, and exchange() drives the stream and returns an Answer that the method turns into a
 * juce::Result. Two ways to stop meet in exchange(): the token of the thread's CancellationScope
 * and a private one fired by DeadlineWatch. Usage reports use sSessionAnon, whose lock covers
 * copying or clearing the token but not the network call. Login returns its token without storing
 * it; Session::set decodes a token before accepting it.
 */
#include "api/SwapfieldClient.h"

#include "utils/OutsideText.h"
#include "vantor_core/crypto/Base64Encoder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <thread>

SwapfieldClient::Session SwapfieldClient::sSessionAnon;

namespace
{

/** The largest "exp" whose milliseconds fit a signed 64-bit integer. */
constexpr std::int64_t largestExpirySeconds = std::numeric_limits<std::int64_t>::max() / 1000;

/** The payload's "exp" in milliseconds, when it is an integer whose milliseconds fit. */
std::optional<std::int64_t> expiryMsOf (const juce::var& payload)
{
    const juce::var exp = payload.getProperty ("exp", {});
    // A fractional or textual "exp" is refused, not converted, so 1700000000 passes while
    // 1700000000.5 or "1700000000" gives nullopt.
    if (!exp.isInt() && !exp.isInt64())
        return std::nullopt;
    const juce::int64 seconds = exp;
    // The bound must be tested before the product, since signed overflow is undefined.
    // 9223372036854775 seconds still gives 9223372036854775000 ms; one second more would pass the
    // maximum of 9223372036854775807.
    if (seconds > largestExpirySeconds || seconds < -largestExpirySeconds)
        return std::nullopt;
    return seconds * 1000;
}

// Also returned for a cancelled request and for a passed deadline, so this text alone does not
// tell a caller which of them happened.
const juce::String CONNECTION_MESSAGE ("An error has occurred while trying to connect to the Swapfield Server.\n"
                                       "Please check you internet connection and try again.");
const juce::String AUTHORIZATION_MESSAGE ("Couldn't parse authorization header.");
const juce::String LOGIN_FAILED_MESSAGE ("Login failed");
const juce::String LOGIN_UNEXPECTED_MESSAGE ("Unexpected error occurred.");
const juce::String SERVER_ERROR_MESSAGE ("Unexpected server error. Please try again later.");
const juce::String UNEXPECTED_RESPONSE_MESSAGE ("Unexpected response from server");

/** The longest service token taken from an answer. */
constexpr int MAX_TOKEN_LENGTH = 8192;

// Atomic because setRequestDeadlineForTesting may write it while other threads send. Each exchange
// loads it once at its start, so a change does not affect one already running.
std::atomic<std::int64_t> requestDeadlineMs { SwapfieldClient::defaultRequestDeadline.count() };

/** The token in force on this thread (held alive by the scope that installed it). */
thread_local SwapfieldClient::Cancellation* currentCancellation = nullptr;

/** The header block of one request: the fixed product lines, the bearer, the origin of the URL and, when asked
    for, the JSON content type; lines joined by "\n", none before the first or after the last. */
juce::String buildExtraHeadersString (const juce::String& fixedHeaders, const juce::URL& url,
                                      const juce::String& token, bool withJsonContentType)
{
    juce::String headers = fixedHeaders;
    // With an empty token the line is still written and ends after "Bearer ".
    headers << "\nauthorization: Bearer " << token;
    headers << "\norigin: " << url.getScheme() << "://" << url.getDomain();
    // juce::URL reports port 0 when the URL names none, and the origin then has no port part; a
    // URL with port 8080 adds ":8080" after the domain.
    if (const int port = url.getPort(); port != 0)
        headers << ":" << juce::String (port);
    if (withJsonContentType)
        headers << "\nContent-Type: application/json";
    return headers;
}

/** A service token from an answer goes into later header blocks and the session file, whose fields are separated
    by "|": printable ASCII without blanks and "|", and not too long. */
bool isAcceptableServiceToken (const juce::String& token)
{
    if (token.length() > MAX_TOKEN_LENGTH)
        return false;
    for (auto p = token.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        // The range leaves out blanks and control characters, and so a line break that would start
        // a new header line. "|" is 0x7c, inside the range, and needs its own test.
        if (c < 0x21 || c > 0x7e || c == '|')
            return false;
    }
    return true;
}

/** Cancels a request's own token once its deadline has passed, unless the request ended before. */
class DeadlineWatch
{
public:
    // The token is held by reference, so it must outlive this object. The thread may run before
    // the constructor returns, which is why it has to be the last member initialised.
    DeadlineWatch (SwapfieldClient::Cancellation& token, std::chrono::milliseconds deadline)
        : thread ([this, &token, deadline] {
              std::unique_lock<std::mutex> lock (mutex);
              // The predicate form ignores spurious wake-ups and returns at once if done was set
              // before the wait began. It yields false only when the deadline passed with done
              // still false, and that alone cancels.
              if (!ended.wait_for (lock, deadline, [this] { return done; }))
                  token.cancel();
          })
    {
    }

    // Waits for the thread, so once the destructor returns no cancel() from the deadline can be
    // running or still to come.
    ~DeadlineWatch()
    {
        {
            // Changing done under the mutex keeps the change from falling between the thread's
            // test of the predicate and its sleep, where the notification would be lost. The lock
            // must be released before join(), because the thread needs it to leave wait_for.
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        ended.notify_all();
        thread.join();
    }

    // The running thread holds this object's address, so a copy could not share or take over the
    // watch.
    DeadlineWatch (const DeadlineWatch&) = delete;
    DeadlineWatch& operator= (const DeadlineWatch&) = delete;

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Keep this declaration last: members are initialised in declaration order, and the thread
    // uses the mutex, the condition and the flag from its first step.
    std::thread thread;
};

/** What came back of one exchange. */
struct Answer
{
    bool connected = false; // false: no answer to go by (no connection, a refused URL, a cancel or the deadline)
    juce::String text;      // at most maxAnswerBytes of the body, as text
};

/** One exchange, set up as juce::URL::createInputStream sets up its stream (POST when the URL carries POST data or
    the handling is inPostData, the extra headers, the connection timeout), but following no redirect, reading at
    most maxAnswerBytes of the body, registered with the token in force on this thread and ended by the deadline.
    Writes the status and the answer headers where the options ask for them. */
Answer exchange (const juce::URL& url, const juce::URL::InputStreamOptions& options)
{
    juce::WebInputStream stream (url, options.getParameterHandling() == juce::URL::ParameterHandling::inPostData);
    if (options.getExtraHeaders().isNotEmpty())
        stream.withExtraHeaders (options.getExtraHeaders());
    // A timeout of 0 means the options set none, and the stream keeps its own default.
    if (options.getConnectionTimeoutMs() != 0)
        stream.withConnectionTimeout (options.getConnectionTimeoutMs());
    if (options.getHttpRequestCmd().isNotEmpty())
        stream.withCustomRequestCommand (options.getHttpRequestCmd());
    // A bearer must not travel to another address, and libcurl would turn a redirected POST into a GET.
    stream.withNumRedirectsToFollow (0);

    // Starts as not connected, so the early return below already reports a failure.
    Answer answer;
    // Read once, so the stream is detached from the same token it was attached to.
    SwapfieldClient::Cancellation* const owner = currentCancellation;
    try
    {
        // A token cancelled earlier stops the request here, before any connection is tried; status
        // and headers then keep the caller's values.
        if (owner != nullptr && !owner->attach (stream))
            return answer;
        // Until this ends, the owner's cancel() may reach the stream; afterwards it no longer can.
        const struct Registration
        {
            SwapfieldClient::Cancellation* owner;
            juce::WebInputStream& stream;
            // Done in a destructor so that the stream is also detached when starting the
            // DeadlineWatch thread throws. It runs before the stream, declared earlier, is
            // destroyed.
            ~Registration()
            {
                if (owner != nullptr)
                    owner->detach (stream);
            }
        } registration { owner, stream };

        // A separate token, so that a passed deadline ends this one request and leaves the owner's
        // other requests alone. It needs no detach: its cancel() is called only by the watch,
        // which is joined before this token and the stream go away.
        SwapfieldClient::Cancellation deadline;
        deadline.attach (stream);
        {
            // The inner block ends the watch before the cancellation test below, so the deadline
            // can no longer fire once that test has been made.
            const DeadlineWatch watch (deadline, std::chrono::milliseconds (requestDeadlineMs.load()));
            const bool success = stream.connect (nullptr);
            const int statusCode = stream.getStatusCode();
            // Status and headers are written even when the connection failed or a cancel follows.
            // Callers therefore test answer.connected before they act on them.
            if (auto* status = options.getStatusCode())
                *status = statusCode;
            if (auto* headers = options.getResponseHeaders())
                *headers = stream.getResponseHeaders();
            // An answer's status line arrived: its status decides, even when the connection broke in the body
            // (which juce::URL::createInputStream reports as no stream when the break comes before it returns).
            answer.connected = success && statusCode > 0;

            if (answer.connected)
            {
                juce::MemoryBlock body;
                char buffer[16384];
                while (body.getSize() < static_cast<size_t> (SwapfieldClient::maxAnswerBytes))
                {
                    // The last piece shrinks to what the cap leaves: after 1040000 of 1048576
                    // bytes, 8576 are asked for and not 16384.
                    const int wanted = static_cast<int> (std::min (
                        sizeof (buffer), static_cast<size_t> (SwapfieldClient::maxAnswerBytes) - body.getSize()));
                    const int got = stream.read (buffer, wanted);
                    // Zero is the end of the body and a negative value a read error; both keep the
                    // bytes received so far.
                    if (got <= 0)
                        break;
                    body.append (buffer, static_cast<size_t> (got));
                }
                answer.text = OutsideText::fromUtf8 (static_cast<const char*> (body.getData()), body.getSize());
            }
        }
        // A cancel or the deadline cut the exchange short: what arrived is no answer to go by.
        if (deadline.isCancelled() || (owner != nullptr && owner->isCancelled()))
            answer.connected = false;
    }
    catch (const std::exception&)
    {
        answer.connected = false; // no thread or memory for the exchange: as if no connection could be made
    }
    return answer;
}

} // namespace

void SwapfieldClient::Cancellation::cancel()
{
    // The lock stays held while the streams are cancelled. A detach() on another thread waits for
    // it, so a stream cannot be destroyed in the middle of its cancel().
    const std::lock_guard<std::mutex> lock (mMutex);
    mCancelled = true;
    for (auto* stream : mStreams)
        stream->cancel();
}

bool SwapfieldClient::Cancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> lock (mMutex);
    return mCancelled;
}

bool SwapfieldClient::Cancellation::attach (juce::WebInputStream& stream)
{
    // Test and registration share one lock: a concurrent cancel() either finds the stream in the
    // list or has set the flag seen here, so no request slips between the two.
    const std::lock_guard<std::mutex> lock (mMutex);
    if (mCancelled)
        return false;
    mStreams.push_back (&stream);
    return true;
}

void SwapfieldClient::Cancellation::detach (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> lock (mMutex);
    // Removing a stream that was not registered changes nothing.
    mStreams.erase (std::remove (mStreams.begin(), mStreams.end(), &stream), mStreams.end());
}

// mPrevious is a plain pointer; the enclosing scope that installed that token keeps it alive. It
// is read in the initialiser list, before the body replaces the current one.
SwapfieldClient::CancellationScope::CancellationScope (std::shared_ptr<Cancellation> token)
    : mToken (std::move (token)),
      mPrevious (currentCancellation)
{
    // A null token also hides an outer scope's token: requests inside this scope are then not
    // ended by cancelling the outer one.
    currentCancellation = mToken.get();
}

SwapfieldClient::CancellationScope::~CancellationScope()
{
    // Restoring is right only when scopes end in reverse order on the thread that made them, as
    // local variables do.
    currentCancellation = mPrevious;
}

bool SwapfieldClient::CancellationScope::isCancelledOnThisThread()
{
    return currentCancellation != nullptr && currentCancellation->isCancelled();
}

juce::String SwapfieldClient::headerBlockForTesting (const juce::URL& url, const juce::String& token,
                                                     bool withJsonContentType) const
{
    return buildExtraHeadersString (mExtraHeaders, url, token, withJsonContentType);
}

void SwapfieldClient::setRequestDeadlineForTesting (std::chrono::milliseconds deadline)
{
    requestDeadlineMs = deadline.count();
}

// mExtraHeaders is built from mConfig, so mConfig must stay declared first in the class. Both are
// const, which lets every request reuse the same four lines.
SwapfieldClient::SwapfieldClient (const Config& config)
    : mConfig (config),
      mExtraHeaders ("Zarn-Product-Name: " + mConfig.mProductName + "\nZarn-Product-Version: "
                     + mConfig.mProductVersion + "\nZarn-Preset-API-Version: " + mConfig.mPresetApiVersion
                     + "\nZarn-System-Information: " + mConfig.mSystemInformation)
{
}

// Sends a POST through inPostData without a JSON body, hence no JSON content type. The new token
// arrives in an answer header and the user name in the body.
juce::Result SwapfieldClient::sendLoginV2Request (const LoginV2Request& request, LoginV2Response& response) const
{
    // The argument true makes key lookup ignore case, so "Authorization" and "authorization" both
    // match below.
    juce::StringPairArray answerHeaders (true);
    const juce::URL url (mConfig.mLoginV2Url);
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withConnectionTimeoutMs (mConfig.mTimeoutMs)
                             .withExtraHeaders (buildExtraHeadersString (mExtraHeaders, url, request.mAccountToken, false))
                             .withStatusCode (&response.mStatusCode)
                             .withResponseHeaders (&answerHeaders)
                             .withNumRedirectsToFollow (0);

    const Answer answer = exchange (url, options);
    if (!answer.connected)
        return juce::Result::fail (CONNECTION_MESSAGE);
    const juce::var parsed = OutsideText::parseJson (answer.text);

    // Only 201 counts as a login; a 200, for example, ends in the unexpected-error message.
    if (response.mStatusCode == 201)
    {
        const juce::String authorization = answerHeaders.getValue ("authorization", {});
        if (!answerHeaders.containsKey ("authorization") || !authorization.startsWith ("Bearer "))
            return juce::Result::fail (AUTHORIZATION_MESSAGE);
        // "Bearer " has 7 characters, so "Bearer abc" leaves "abc".
        const juce::String token = authorization.substring (7);
        if (!isAcceptableServiceToken (token))
            return juce::Result::fail (AUTHORIZATION_MESSAGE);
        // Set only after the check, so a refused header leaves the response's token as it was. A
        // body that is no JSON object does not spoil the login; the user name just stays
        // unchanged.
        response.mToken = token;
        if (parsed.getDynamicObject() != nullptr)
            response.mUsername = parsed.getProperty ("username", {}).toString();
        return juce::Result::ok();
    }
    if (response.mStatusCode == 401)
        return juce::Result::fail (LOGIN_FAILED_MESSAGE);
    return juce::Result::fail (LOGIN_UNEXPECTED_MESSAGE);
}

juce::Result SwapfieldClient::sendPostUsageReportRequest (const PostUsageReportRequest& request,
                                                          PostUsageReportResponse& response) const
{
    juce::String token;
    {
        // The lock covers only the copy. Held during the exchange, it would block other users of
        // the session for as long as the server takes.
        const juce::ScopedLock lock (sSessionAnon.mLock);
        token = sSessionAnon.mToken;
    }
    return sendPostUsageReportRequest (request, response, token);
}

juce::Result SwapfieldClient::sendPostUsageReportRequest (const PostUsageReportRequest& request,
                                                          PostUsageReportResponse& response,
                                                          const juce::String& token) const
{
    juce::var body; // JSON null when there are no entries
    if (!request.mEntries.isEmpty())
    {
        juce::Array<juce::var> entries;
        for (const auto& entry : request.mEntries)
        {
            // The juce::var made below takes shared ownership of this reference-counted object, so
            // nothing deletes it by hand.
            auto* object = new juce::DynamicObject();
            object->setProperty ("product_type", mConfig.mProductType);
            object->setProperty ("pack_name", entry.mPackName);
            object->setProperty ("total_usec", static_cast<int> (entry.mTotalUsec));
            // juce::var takes juce::int64, which is a different type from std::int64_t on
            // platforms where the latter is long; the cast picks the 64-bit constructor.
            object->setProperty ("initial_tstamp", static_cast<juce::int64> (entry.mInitialTstamp));
            object->setProperty ("last_call_tstamp", static_cast<juce::int64> (entry.mLastCallTstamp));
            entries.add (juce::var (object));
        }
        body = entries;
    }
    // The POST data makes this a POST although the handling is inAddress. That handling also tells
    // commonSwapfieldRequestHandler to add the JSON content type.
    const juce::URL url = juce::URL (mConfig.mUsageReportsUrl).withPOSTData (juce::JSON::toString (body, false, 15));
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withStatusCode (&response.mStatusCode);
    return commonSwapfieldRequestHandler (url, options, nullptr, sSessionAnon, token);
}

juce::Result SwapfieldClient::commonSwapfieldRequestHandler (const juce::URL& url,
                                                             const juce::URL::InputStreamOptions& options,
                                                             juce::var* result, Session& session) const
{
    // The token sent is a snapshot; the overload below compares it with the session again if the
    // answer is 401.
    juce::String token;
    {
        const juce::ScopedLock lock (session.mLock);
        token = session.mToken;
    }
    return commonSwapfieldRequestHandler (url, options, result, session, token);
}

juce::Result SwapfieldClient::commonSwapfieldRequestHandler (const juce::URL& url,
                                                             const juce::URL::InputStreamOptions& options,
                                                             juce::var* result, Session& session,
                                                             const juce::String& token) const
{
    int localStatus = 0;
    // The handler branches on the status itself, so it needs somewhere to put it even when the
    // caller asked for none.
    int* const status = options.getStatusCode() != nullptr ? options.getStatusCode() : &localStatus;
    const bool jsonBody = options.getParameterHandling() == juce::URL::ParameterHandling::inAddress;
    // Each with-call returns a changed copy. The timeout, extra headers and redirect count set
    // here replace whatever the caller's options held.
    const auto requestOptions = options.withStatusCode (status)
                                    .withConnectionTimeoutMs (mConfig.mTimeoutMs)
                                    .withExtraHeaders (buildExtraHeadersString (mExtraHeaders, url, token, jsonBody))
                                    .withNumRedirectsToFollow (0);

    const Answer answer = exchange (url, requestOptions);
    if (!answer.connected)
        return juce::Result::fail (CONNECTION_MESSAGE);

    juce::var localResult;
    juce::var& parsed = result != nullptr ? *result : localResult;
    // Filled before the status is looked at, so a caller's result can also hold the body of an
    // error answer. It stays untouched when no connection was made.
    parsed = OutsideText::parseJson (answer.text);

    // The status alone decides: a 2xx answer with an empty or unreadable body is still a success.
    if (*status >= 200 && *status <= 299)
        return juce::Result::ok();
    // Tested before "detail", so a 500 always gives the fixed text; other server errors such as
    // 503 go on to the detail lookup.
    if (*status == 500)
        return juce::Result::fail (SERVER_ERROR_MESSAGE);
    if (*status == 401)
    {
        // Only the session the token came from: one renewed meanwhile by another thread stays.
        const juce::ScopedLock lock (session.mLock);
        // invalidate() takes the same lock again, which works because juce::CriticalSection is
        // re-entrant. Afterwards the 401 goes on below and still reports the server's detail.
        if (session.mToken == token)
            session.invalidate();
    }
    if (parsed.getDynamicObject() != nullptr)
    {
        // A missing "detail" becomes an empty text and falls through to the general message.
        const juce::String detail = parsed.getProperty ("detail", {}).toString();
        if (detail.isNotEmpty())
            return juce::Result::fail (detail);
    }
    return juce::Result::fail (UNEXPECTED_RESPONSE_MESSAGE);
}

// baseUrl is copied into each address and never moved from, since all sixteen initialisers read
// it. The other parameters are used once and moved.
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
    // Held to the end, so other threads that take the lock never see the emptied state between
    // clearing and storing.
    const juce::ScopedLock lock (mLock);
    // Cleared before any check, so each early return leaves a session without a token.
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

    // No check follows, so token, subject and expiry are stored together or not at all. An "exp"
    // already past is stored too; the time tests are separate functions.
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

// Decodes the middle part only; the first and last are merely required to be there. Every failure
// gives a void juce::var, which callers detect through getDynamicObject().
juce::var SwapfieldClient::Session::parseJWTtoJSON (const juce::String& token)
{
    if (token.isEmpty())
        return {};
    const std::string text = token.toStdString();
    const auto first = text.find ('.');
    if (first == std::string::npos)
        return {};
    const auto second = text.find ('.', first + 1);
    // A third dot is refused as well as a missing second one. In "aa.bb.cc" the dots are at 2 and
    // 5, so the payload is the 2 characters from position 3, "bb".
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
    // JSON Web Tokens leave the padding out: a payload of 10 characters gets two "=" to reach 12,
    // and one of 12 gets none.
    while (payload.size() % 4 != 0)
        payload += '=';

    std::string bytes;
    try
    {
        // The decoder may throw on malformed text; the handler turns that into the same void
        // result as the other failures.
        bytes = Vantor::Base64Encoder::decode (payload.data(), payload.size());
    }
    catch (const std::exception&)
    {
        return {};
    }
    // Checked on the raw bytes because juce::String::fromUTF8 expects valid UTF-8.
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
    // The product is exact up to 71582 minutes (4294920000 ms); 71583 wraps around to 12704 ms.
    const std::uint32_t margin = minutes * 60000u; // an unsigned 32-bit product, as the service layer always formed it
    std::int64_t limit = 0;
    // A sum beyond 64 bits lies later than any timeMs can, so false is the right answer and not
    // just a fallback.
    if (__builtin_add_overflow (nowMs, static_cast<std::int64_t> (margin), &limit))
        return false;
    // The comparison is strict. With nowMs 1000000 and 5 minutes the limit is 1300000: a timeMs of
    // 1300000 is false, 1300001 true.
    return limit < timeMs;
}

bool SwapfieldClient::Session::isJWTTimestampValidForXMinutes (const juce::String& token, std::uint32_t minutes)
{
    return isJWTTimestampValidForXMinutes (token, minutes, juce::Time::currentTimeMillis());
}

bool SwapfieldClient::Session::isJWTTimestampValidForXMinutes (const juce::String& token, std::uint32_t minutes,
                                                               std::int64_t nowMs)
{
    // Reads the token afresh and touches no Session member, so no lock is needed.
    const juce::var payload = parseJWTtoJSON (token);
    if (payload.getDynamicObject() == nullptr) // a JSON object; arrays count as objects to juce::var
        return false;
    const auto expiryMs = expiryMsOf (payload);
    // The left side guards the dereference: without a usable "exp" the time test is not reached.
    return expiryMs && isTimestampValidForXMinutes (*expiryMs, minutes, nowMs);
}
