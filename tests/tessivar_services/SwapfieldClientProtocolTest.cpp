/*
 * Drives the client's two requests, login and usage report, against a loopback stub and checks
 * both what goes over the wire and what the caller gets back. The suite shares one stub process;
 * before each test its queues and log are emptied, the address override is written into a fresh
 * HOME and the process-wide session is signed in. A test then queues answers, builds a client
 * after the override is in place, sends, and compares result, status, response fields and session
 * token. The stub's log shows which requests really arrived, which is how redirects, refused
 * connections and failed TLS handshakes are proved.
 */
#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "api/SwapfieldClient.h"

#include "ServiceStub.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace SwapfieldClientProtocolTestFile
{
using tessivar::test::ServiceStub;
using tessivar::test::TemporaryHome;
using Client = SwapfieldClient;

// Compared as a whole with the client's message, so the wording has to match it letter for letter.
const juce::String connectionMessage ("An error has occurred while trying to connect to the Swapfield Server.\n"
                                      "Please check you internet connection and try again.");

/** base64url without padding. */
std::string base64Url (const std::string& bytes)
{
    std::string text = juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString();
    for (char& c : text)
        c = c == '+' ? '-' : (c == '/' ? '_' : c);
    // Padding stands only at the end: the single byte "a" encodes to "YQ==" and leaves "YQ".
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

/** A token Session::set accepts, for the subject. */
juce::String sessionToken (const std::string& subject)
{
    // Three parts joined by dots, with an expiry far in the future and the plain bytes "sig" for a
    // signature. The subject is put into the JSON unescaped, so it must hold no quote or
    // backslash. Different subjects give different tokens, which the session tests rely on.
    return juce::String (base64Url (R"({"alg":"none","typ":"JWT"})") + "." +
                         base64Url (R"({"sub":")" + subject + R"(","exp":4102444800})") + "." + base64Url ("sig"));
}

// The token the process's session holds now, empty once it has ended. The copy to return is made
// while the lock is still held.
juce::String sessionToken()
{
    const juce::ScopedLock lock (Client::sSessionAnon.mLock);
    return Client::sSessionAnon.mToken;
}

/** A JSON text of the string. */
std::string quoted (const std::string& text)
{
    // The surrounding quotation marks are part of the result, so callers paste it into a step
    // without adding their own.
    return juce::JSON::toString (juce::String (text)).toStdString();
}

/** One stub for the suite; each test has its own HOME with the override pointing at it, an emptied stub and the
    process's session signed in. */
class SwapfieldClientProtocol : public ::testing::Test
{
protected:
    // Started once, since each stub is a Python process that must be waited for until it listens.
    static void SetUpTestSuite() { stub = std::make_unique<ServiceStub>(); }
    static void TearDownTestSuite() { stub.reset(); }

    void SetUp() override
    {
        // Answers left unused by an earlier test would otherwise be served in this one, and the
        // request counts would include its log.
        stub->reset();
        stub->writeOverride();
        Client::sSessionAnon.set (sessionToken ("signed-in"), "player@example.test", "player");
        // set might refuse the token. Without this check a test expecting an unchanged session
        // would compare against a state that never existed.
        ASSERT_EQ (sessionToken(), sessionToken ("signed-in"));
    }

    // The session is static and outlives the fixture, so it has to be ended here or it would leak
    // into tests that run later in the process.
    void TearDown() override { Client::sSessionAnon.invalidate(); }

    static Client makeClient() { return Client (makeSwapfieldClientConfig()); }

    // The second entry carries the awkward values: quotation marks and a non-ASCII letter in the
    // name, a zero, a negative time, and 9007199254740993, which is 2^53 + 1 and would be rounded
    // to an even neighbour if it passed through a double.
    static Client::PostUsageReportRequest twoEntries()
    {
        Client::PostUsageReportRequest request;
        request.mEntries.add ({ "pack-1", 1500000000, 1700000000123, 1700000000999 });
        request.mEntries.add ({ juce::String::fromUTF8 ("Pack \"2\" \xc3\xbc"), 0, -5, 9007199254740993 });
        return request;
    }

    // A member, hence constructed before SetUp runs: the override is written into the temporary
    // HOME and not into the user's own.
    TemporaryHome home;
    static inline std::unique_ptr<ServiceStub> stub;
};

// Needs no stub, as the header block is built from a URL, a token and a flag without sending
// anything.
TEST (SwapfieldClientHeaders, BlockOfEveryRequest)
{
    TemporaryHome home;
    const Client client (makeSwapfieldClientConfig());
    // The part that does not depend on the request. The system information is taken from the
    // client itself because it varies with the machine; that it is not empty is checked
    // separately.
    const juce::String fixed = "Zarn-Product-Name: Tessivar\nZarn-Product-Version: 2.0.0\nZarn-Preset-API-Version: "
                               "2.0.0\nZarn-System-Information: " +
                               client.mConfig.mSystemInformation;
    EXPECT_EQ (client.mExtraHeaders, fixed);
    EXPECT_FALSE (client.mConfig.mSystemInformation.isEmpty());

    struct Case
    {
        const char* url;
        const char* token;
        bool json;
        juce::String expectedTail;
    };
    // The origin keeps scheme, host and a port that the URL spells out, even the default 443, and
    // drops path and query. An empty token still gives an authorization line. The content type is
    // added for JSON requests only, as the last line.
    const Case cases[] = {
        { "https://a.invalid/v1/x", "", false, "\nauthorization: Bearer \norigin: https://a.invalid" },
        { "http://127.0.0.1:5000/v1/x", "T.k-n", true,
          "\nauthorization: Bearer T.k-n\norigin: http://127.0.0.1:5000\nContent-Type: application/json" },
        { "https://a.invalid:443/v1/x?q=1", "t", false, "\nauthorization: Bearer t\norigin: https://a.invalid:443" },
        { "http://localhost/x", "t", true,
          "\nauthorization: Bearer t\norigin: http://localhost\nContent-Type: application/json" },
    };
    for (const auto& c : cases)
    {
        const juce::String block = client.headerBlockForTesting (juce::URL (c.url), c.token, c.json);
        EXPECT_EQ (block, fixed + c.expectedTail) << c.url;
        // Lines are joined by single line feeds. One at either end would make an empty line in the
        // block, and an empty line is what ends the headers of an HTTP message.
        EXPECT_FALSE (block.startsWithChar ('\n') || block.endsWithChar ('\n') || block.containsChar ('\r'));
    }
}

TEST_F (SwapfieldClientProtocol, BothRequestsOnTheWire)
{
    const Client client = makeClient();
    Client::LoginV2Response login;
    // The login sends the token it is given, the report the one the session holds; different
    // values here show which was used. No steps are queued, so both requests meet the stub's
    // default answers.
    ASSERT_TRUE (client.sendLoginV2Request ({ "account-token" }, login).wasOk());
    Client::PostUsageReportResponse report;
    ASSERT_TRUE (client.sendPostUsageReportRequest (twoEntries(), report).wasOk());

    const auto requests = stub->requests();
    ASSERT_EQ (requests.size(), 2u);
    // The stub's port differs from run to run, so the expected origin is put together here.
    const juce::String origin = "http://127.0.0.1:" + juce::String (stub->port());
    const juce::String bearers[] = { "Bearer account-token", "Bearer " + sessionToken ("signed-in") };
    const char* paths[] = { "/v1/login_v2", "/v1/usage_reports" };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& headers = requests[i]["headers"];
        EXPECT_EQ (requests[i]["method"].toString(), "POST");
        EXPECT_EQ (requests[i]["path"].toString(), paths[i]);
        EXPECT_EQ (headers["zarn-product-name"].toString(), "Tessivar");
        EXPECT_EQ (headers["zarn-product-version"].toString(), "2.0.0");
        EXPECT_EQ (headers["zarn-preset-api-version"].toString(), "2.0.0");
        EXPECT_EQ (headers["zarn-system-information"].toString(), client.mConfig.mSystemInformation);
        EXPECT_EQ (headers["authorization"].toString(), bearers[i]);
        EXPECT_EQ (headers["origin"].toString(), origin);
    }
    // The login's empty POST carries JUCE's own form type; the report its JSON type.
    EXPECT_EQ (requests[0]["body"].toString(), "");
    // Only the difference is checked, as the form type is chosen by JUCE and not by the client.
    EXPECT_NE (requests[0]["headers"]["content-type"].toString(), "application/json");
    EXPECT_EQ (requests[1]["headers"]["content-type"].toString(), "application/json");
}

TEST_F (SwapfieldClientProtocol, LoginAnswers)
{
    const std::string bearer = R"({"Authorization":"Bearer T"})";
    const std::string longToken (8192, 'a');
    // The defaults describe a 201 that leaves the caller's name untouched. A status of 0 means the
    // status is not checked.
    struct Case
    {
        const char* name;
        std::string steps;
        juce::String message; // empty: ok
        juce::String token = {};
        juce::String username = "caller";
        int status = 201;
    };
    // The header's key matches in any letter case, but the value must begin with "Bearer "
    // exactly. A token may have up to 8192 characters, so one more is refused, as are a bar and a
    // blank inside it. A refused header fails the login even with status 201.
    const juce::String badHeader ("Couldn't parse authorization header.");
    // Covers each status in the table except 201 and 401: a 200 fails although it carries a good
    // header, and the 302 is an answer like the others.
    const juce::String unexpected ("Unexpected error occurred.");
    // The name has three outcomes. An object with a username sets it, whatever the content type;
    // an object without one empties it; a body that is no object or does not parse leaves the
    // caller's value. None of this decides success: once the header is good, even a connection
    // reset in the middle of the body gives an ok result with the token.
    const std::vector<Case> cases = {
        { "201 with header and name",
          R"([{"status":201,"headers":)" + bearer + R"(,"json":{"username":"u"}}])",
          {},
          "T",
          "u" },
        { "key in lower case",
          R"([{"status":201,"headers":{"authorization":"Bearer T"},"json":{"username":"u"}}])",
          {},
          "T",
          "u" },
        { "key in upper case",
          R"([{"status":201,"headers":{"AUTHORIZATION":"Bearer T"},"json":{"username":"u"}}])",
          {},
          "T",
          "u" },
        { "value in lower case", R"([{"status":201,"headers":{"Authorization":"bearer T"},"json":{}}])", badHeader },
        { "no header", R"([{"status":201,"json":{"username":"u"}}])", badHeader },
        { "Bearer and nothing",
          R"([{"status":201,"headers":{"Authorization":"Bearer "},"json":{"username":"u"}}])",
          {},
          "",
          "u" },
        { "body an array", R"([{"status":201,"headers":)" + bearer + R"(,"body":"[1]"}])", {}, "T" },
        { "body an HTML page",
          R"([{"status":201,"headers":)" + bearer +
              R"(,"body":"<html><body>hi</body></html>","content_type":"text/html"}])",
          {},
          "T" },
        { "body not JSON", R"([{"status":201,"headers":)" + bearer + R"(,"body":"{not json"}])", {}, "T" },
        { "name served as text/plain",
          R"([{"status":201,"headers":)" + bearer + R"(,"body":"{\"username\":\"u\"}","content_type":"text/plain"}])",
          {},
          "T",
          "u" },
        { "name absent", R"([{"status":201,"headers":)" + bearer + R"(,"json":{"user":"u"}}])", {}, "T", "" },
        { "token of 8192 characters",
          R"([{"status":201,"headers":{"Authorization":"Bearer )" + longToken + R"("},"json":{}}])",
          {},
          longToken,
          "" },
        { "token of 8193 characters",
          R"([{"status":201,"headers":{"Authorization":"Bearer )" + longToken + R"(a"},"json":{}}])", badHeader },
        { "token with a bar", R"([{"status":201,"headers":{"Authorization":"Bearer a|b"},"json":{}}])", badHeader },
        { "token with a blank", R"([{"status":201,"headers":{"Authorization":"Bearer a b"},"json":{}}])", badHeader },
        { "200 with the header",
          R"([{"status":200,"headers":)" + bearer + R"(,"json":{"username":"u"}}])",
          unexpected,
          {},
          "caller",
          200 },
        { "401", R"([{"status":401,"json":{"detail":"no"}}])", "Login failed", {}, "caller", 401 },
        { "500", R"([{"status":500,"headers":)" + bearer + R"(}])", unexpected, {}, "caller", 500 },
        { "302", R"([{"status":302,"headers":{"Location":"/v1/login_v2"}}])", unexpected, {}, "caller", 302 },
        { "closed before headers", R"([{"close":"before-headers"}])", connectionMessage, {}, "caller", 0 },
        { "reset in the body",
          R"([{"status":201,"headers":)" + bearer +
              R"(,"body":"{\"username\":\"u\",\"pad\":\"0123456789\"}","close":"mid-body"}])",
          {},
          "T" },
    };
    const Client client = makeClient();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        stub->addSteps ("/v1/login_v2", c.steps);
        Client::LoginV2Response response;
        // A preset value shows whether the client wrote the field or left it alone.
        response.mUsername = "caller";
        const juce::Result result = client.sendLoginV2Request ({ "account" }, response);
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_EQ (result.wasOk(), c.message.isEmpty());
        // The token is only compared after a success; for failures the table makes no statement
        // about it.
        if (result.wasOk())
        {
            EXPECT_EQ (response.mToken, c.token);
        }
        EXPECT_EQ (response.mUsername, c.username);
        if (c.status != 0)
        {
            EXPECT_EQ (response.mStatusCode, c.status);
        }
        EXPECT_EQ (sessionToken(), sessionToken ("signed-in")); // the login touches no session
    }
    // One request for each case: the 302 points back at this same path, so following it would add
    // an entry, and so would a retry after the closed connection.
    EXPECT_EQ (stub->requests().size(), cases.size());
}

TEST_F (SwapfieldClientProtocol, UsageReportAnswers)
{
    // sessionEnds marks the answers after which the signed-in session must be gone.
    struct Case
    {
        const char* name;
        const char* steps;
        juce::String message; // empty: ok
        int status;
        bool sessionEnds = false;
    };
    const juce::String unexpected ("Unexpected response from server");
    // 200, 201 and 204 succeed whatever the body holds. For 400, 401 and 422 the message is the
    // top-level detail, a number turned into text ("42"); if it is absent, empty or inside an
    // array, the general text is used. A 500 hides its detail behind a fixed message. A 401 ends
    // the session even if its body is cut off, so the status alone decides that.
    const std::vector<Case> cases = {
        { "201", R"([{"status":201,"json":{}}])", {}, 201 },
        { "204", R"([{"status":204}])", {}, 204 },
        { "200 not JSON", R"([{"status":200,"body":"{not json"}])", {}, 200 },
        { "401 with detail", R"([{"status":401,"json":{"detail":"Session expired"}}])", "Session expired", 401, true },
        { "401 without detail", R"([{"status":401,"json":{}}])", unexpected, 401, true },
        { "404 HTML", R"([{"status":404,"body":"<html>404</html>","content_type":"text/html"}])", unexpected, 404 },
        { "422 with detail", R"([{"status":422,"json":{"detail":"pack_name missing"}}])", "pack_name missing", 422 },
        { "detail a number", R"([{"status":400,"json":{"detail":42}}])", "42", 400 },
        { "detail empty", R"([{"status":400,"json":{"detail":""}}])", unexpected, 400 },
        { "detail in an array", R"([{"status":400,"json":[{"detail":"x"}]}])", unexpected, 400 },
        { "500 with detail", R"([{"status":500,"json":{"detail":"db down"}}])",
          "Unexpected server error. Please try again later.", 500 },
        { "302 with Location", R"([{"status":302,"headers":{"Location":"/v1/usage_reports"}}])", unexpected, 302 },
        { "201 reset in the body", R"([{"status":201,"body":"{\"a\":1234567890}","close":"mid-body"}])", {}, 201 },
        { "401 reset in the body", R"([{"status":401,"body":"{\"detail\":\"Session expired\"}","close":"mid-body"}])",
          unexpected, 401, true },
    };
    const Client client = makeClient();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Signed in anew for each case, because a 401 before it may have ended the session.
        Client::sSessionAnon.set (sessionToken ("signed-in"), "player@example.test", "player");
        stub->addSteps ("/v1/usage_reports", c.steps);
        Client::PostUsageReportResponse response;
        const juce::Result result = client.sendPostUsageReportRequest (twoEntries(), response);
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_EQ (result.wasOk(), c.message.isEmpty());
        EXPECT_EQ (response.mStatusCode, c.status);
        EXPECT_EQ (sessionToken(), c.sessionEnds ? juce::String() : sessionToken ("signed-in"));
        if (c.sessionEnds)
        {
            // The fields are read directly here, so the session's lock must be held. E-mail and
            // name have to go together with the token.
            const juce::ScopedLock lock (Client::sSessionAnon.mLock);
            EXPECT_TRUE (Client::sSessionAnon.mEmail.isEmpty() && Client::sSessionAnon.mUsername.isEmpty());
        }
    }
}

TEST_F (SwapfieldClientProtocol, Unauthorised401EndsOnlyTheSessionWhoseTokenWasSent)
{
    const Client client = makeClient();
    Client::PostUsageReportResponse response;

    // Sent with a token the session no longer holds (renewed meanwhile): the renewed session stays.
    stub->addSteps ("/v1/usage_reports", R"([{"status":401,"json":{"detail":"Session expired"}}])");
    // The third argument replaces the session's token for this request. A late 401 for an old
    // token must not sign out a user who has a new one, so the client has to compare the token it
    // sent with the one the session holds.
    EXPECT_EQ (client.sendPostUsageReportRequest (twoEntries(), response, sessionToken ("earlier")).getErrorMessage(),
               "Session expired");
    EXPECT_EQ (sessionToken(), sessionToken ("signed-in"));
    // Proves that the earlier token really was sent; otherwise the unchanged session would show
    // nothing.
    EXPECT_EQ (stub->requests().back()["headers"]["authorization"].toString(), "Bearer " + sessionToken ("earlier"));

    // Sent with the session's own token: it ends.
    stub->addSteps ("/v1/usage_reports", R"([{"status":401,"json":{}}])");
    EXPECT_FALSE (client.sendPostUsageReportRequest (twoEntries(), response, sessionToken ("signed-in")).wasOk());
    EXPECT_EQ (sessionToken(), "");
}

TEST_F (SwapfieldClientProtocol, UsageBodyAsPythonReadsIt)
{
    const Client client = makeClient();
    Client::PostUsageReportResponse response;
    ASSERT_TRUE (client.sendPostUsageReportRequest (twoEntries(), response).wasOk());
    ASSERT_TRUE (client.sendPostUsageReportRequest ({}, response).wasOk());
    const auto requests = stub->requests();
    ASSERT_EQ (requests.size(), 2u);
    // A report without entries sends the JSON text null, not an empty array.
    EXPECT_EQ (requests[1]["body"].toString(), "null");

    // Python's json, keeping key order and telling integers from floats, reads exactly these values.
    const tessivar::test::TemporaryFolder folder;
    const juce::String body = requests[0]["body"].toString();
    EXPECT_TRUE (body.contains ("\n")); // the multi-line form
    // Written from the UTF-8 bytes, so Python reads the text without a detour through shell
    // quoting.
    juce::File (folder.file ("body.json")).replaceWithData (body.toRawUTF8(), body.getNumBytesAsUTF8());
    // The hook hands each object over as a list of pairs, which keeps key order and repeated keys
    // that a dict would lose. Each value is printed with its type name, so 1500000000 sent as
    // 1500000000.0 would show as float. With ensure_ascii the non-ASCII letter appears as an
    // escape and does not depend on the terminal's encoding.
    const auto read = tessivar::test::runCommand (
        "'" + tessivar::test::pythonExecutable() +
        "' -c 'import json,sys; d=json.load(open(sys.argv[1]), "
        "object_pairs_hook=lambda p: p); print(json.dumps([[(k, type(v).__name__, v) for k, v in o] for o in d], "
        "ensure_ascii=True))' '" +
        folder.file ("body.json") + "'");
    ASSERT_EQ (read.exitCode, 0);
    // The last number is the sensitive one: through a double it would arrive as 9007199254740992.
    EXPECT_EQ (read.output,
               R"([[["product_type", "str", "velmora_brannoch"], ["pack_name", "str", "pack-1"], )"
               R"(["total_usec", "int", 1500000000], ["initial_tstamp", "int", 1700000000123], )"
               R"(["last_call_tstamp", "int", 1700000000999]], [["product_type", "str", "velmora_brannoch"], )"
               R"(["pack_name", "str", "Pack \"2\" \u00fc"], ["total_usec", "int", 0], ["initial_tstamp", "int", -5], )"
               R"(["last_call_tstamp", "int", 9007199254740993]]])"
               "\n");

    // The upload's largest report, fifty rows, arrives whole.
    Client::PostUsageReportRequest fifty;
    // The index goes into every value, so rows can be told apart; pack-49 in the last place shows
    // the end of the body came through.
    for (int i = 0; i < 50; ++i)
        fifty.mEntries.add ({ "pack-" + juce::String (i), i, 1700000000000 + i, 1700000001000 + i });
    ASSERT_TRUE (client.sendPostUsageReportRequest (fifty, response).wasOk());
    const auto last = stub->requests().back();
    const juce::var parsed = juce::JSON::parse (last["body"].toString());
    ASSERT_EQ (parsed.size(), 50);
    EXPECT_EQ (parsed[49]["pack_name"].toString(), "pack-49");
}

TEST_F (SwapfieldClientProtocol, RefusedConnectionAndUnusableOverride)
{
    const Client::PostUsageReportRequest report = twoEntries();
    // The first address has no listener. The second is the live stub's own URL plus a line break:
    // if the break were trimmed somewhere, the request would succeed and appear in the log.
    for (const std::string& base :
         { "http://127.0.0.1:" + std::to_string (tessivar::test::closedLoopbackPort()), stub->baseUrl() + "\n" })
    {
        SCOPED_TRACE (base);
        // Replaces the override written in SetUp, and must come before makeClient for the client
        // to pick it up.
        tessivar::test::writeServiceOverride (base);
        const Client client = makeClient();
        Client::LoginV2Response login;
        login.mUsername = "caller";
        EXPECT_EQ (client.sendLoginV2Request ({ "account" }, login).getErrorMessage(), connectionMessage);
        EXPECT_EQ (login.mUsername, "caller");
        Client::PostUsageReportResponse response;
        EXPECT_EQ (client.sendPostUsageReportRequest (report, response).getErrorMessage(), connectionMessage);
        // Only an answered 401 ends the session; a failed connection leaves the user signed in.
        EXPECT_EQ (sessionToken(), sessionToken ("signed-in"));
    }
    // libcurl refused the URL with the line break: nothing reached the stub.
    EXPECT_EQ (stub->logLines().size(), 0u);
}

TEST_F (SwapfieldClientProtocol, RedirectIsNotFollowed)
{
    // A second stub on its own port, so a followed redirect would show in its log and not be mixed
    // up with the first one's.
    const ServiceStub elsewhere;
    stub->addSteps ("/v1/login_v2",
                    R"([{"status":302,"headers":{"Location":)" + quoted (elsewhere.baseUrl() + "/v1/login_v2") + "}}]");
    // 307 tells a client to repeat the same method and body at the new address, so following it
    // would hand over the whole report, whereas a 302 is often turned into a GET.
    stub->addSteps ("/v1/usage_reports", R"([{"status":307,"headers":{"Location":)" +
                                             quoted (elsewhere.baseUrl() + "/v1/usage_reports") + "}}]");
    const Client client = makeClient();
    Client::LoginV2Response login;
    EXPECT_EQ (client.sendLoginV2Request ({ "account" }, login).getErrorMessage(), "Unexpected error occurred.");
    EXPECT_EQ (login.mStatusCode, 302);
    Client::PostUsageReportResponse response;
    EXPECT_EQ (client.sendPostUsageReportRequest (twoEntries(), response).getErrorMessage(),
               "Unexpected response from server");
    EXPECT_EQ (response.mStatusCode, 307);
    // One request each: neither redirect caused another at the first stub either.
    EXPECT_EQ (stub->requests().size(), 2u);
    EXPECT_EQ (elsewhere.logLines().size(), 0u); // no bearer went there
}

TEST_F (SwapfieldClientProtocol, SelfSignedCertificateIsRefused)
{
    ServiceStub::Options options;
    // The TLS stub takes no control requests, so no answers are queued; the handshake is meant to
    // fail before any would be needed.
    options.tls = true;
    const ServiceStub secure (options);
    // Points the client away from the suite's plain HTTP stub, which SetUp had entered.
    tessivar::test::writeServiceOverride (secure.baseUrl());
    const Client client = makeClient();
    Client::LoginV2Response login;
    EXPECT_EQ (client.sendLoginV2Request ({ "account" }, login).getErrorMessage(), connectionMessage);
    // The client may return before the stub has written the failed handshake to its log, so the
    // count below has to wait for a line.
    EXPECT_TRUE (secure.waitForLogLines (1));
    EXPECT_GE (secure.handshakeFailures(), 1);
    // No request was logged, so the account token was not sent over the refused connection.
    EXPECT_EQ (secure.requests().size(), 0u);
}

TEST_F (SwapfieldClientProtocol, AnswersAreReadUpToOneMebibyte)
{
    // A JSON object naming a user, padded past the limit: cut, it no longer parses, and the name stays the caller's.
    // One of exactly 1 MiB is read whole.
    // Written as a JSON string for the control request by hand: juce::JSON takes seconds over 5 MiB unoptimised.
    const auto padded = [] (size_t size)
    {
        // Unescaped, only to measure it: head is 23 bytes and the closing quote and brace are 2,
        // so for 1048576 bytes 1048551 x's are added. The backslashes in the returned text vanish
        // when the stub parses the step and do not count towards the size. size must be at least
        // 25, or the subtraction wraps round.
        const std::string head = R"({"username":"u","pad":")";
        return R"("{\"username\":\"u\",\"pad\":\")" + std::string (size - head.size() - 2, 'x') + R"(\"}")";
    };
    const Client client = makeClient();
    // Far above the limit, exactly on it, and one byte over. The middle case guards against a
    // limit that is one byte too strict, the last against one too generous.
    for (const auto& [size, name] :
         { std::pair<size_t, const char*>{ 5u << 20, "caller" }, { 1u << 20, "u" }, { (1u << 20) + 1, "caller" } })
    {
        SCOPED_TRACE (size);
        stub->addSteps ("/v1/login_v2",
                        R"([{"status":201,"headers":{"Authorization":"Bearer T"},"body":)" + padded (size) + "}]");
        Client::LoginV2Response login;
        login.mUsername = "caller";
        // Succeeds at every size, because the token comes from the header and an unreadable body
        // only costs the name.
        EXPECT_TRUE (client.sendLoginV2Request ({ "account" }, login).wasOk());
        EXPECT_EQ (login.mUsername, name);
    }
    // 5 MiB of filler without a detail to read: an oversized error body must still end in the
    // ordinary message.
    stub->addSteps ("/v1/usage_reports", R"([{"status":422,"body_bytes":5242880}])");
    Client::PostUsageReportResponse response;
    EXPECT_EQ (client.sendPostUsageReportRequest (twoEntries(), response).getErrorMessage(),
               "Unexpected response from server");
}

TEST_F (SwapfieldClientProtocol, DeadlineEndsSilentAndTricklingServers)
{
    // The deadline is a static setting shared by all clients. The destructor puts the default back
    // however the test ends, so later tests do not run with one second.
    struct LowerDeadline
    {
        LowerDeadline() { Client::setRequestDeadlineForTesting (std::chrono::seconds (1)); }
        ~LowerDeadline() { Client::setRequestDeadlineForTesting (Client::defaultRequestDeadline); }
    } lower;
    const Client client = makeClient();
    // The first server stays silent past the deadline. The second keeps sending, so a timeout that
    // starts afresh with each received byte would not end it. Its header would be good enough for
    // a login, yet running out of time counts as a connection error, unlike a reset in the body.
    for (const char* steps :
         { R"([{"status":201,"delay_s":60}])",
           R"([{"status":201,"headers":{"Authorization":"Bearer T"},"trickle_bps":200,"body_bytes":100000}])" })
    {
        SCOPED_TRACE (steps);
        stub->addSteps ("/v1/login_v2", steps);
        const auto start = std::chrono::steady_clock::now();
        Client::LoginV2Response login;
        EXPECT_EQ (client.sendLoginV2Request ({ "account" }, login).getErrorMessage(), connectionMessage);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The lower bound shows the client did wait instead of failing at once, with 100 ms of
        // slack below the one-second deadline. The upper bound leaves room for a slow machine
        // while staying far below the 60 seconds of the silent server.
        EXPECT_GE (elapsed, std::chrono::milliseconds (900));
        EXPECT_LT (elapsed, std::chrono::seconds (4));
    }
}

TEST_F (SwapfieldClientProtocol, NothingSecretReachesTheTerminal)
{
    // Standard output and error go to a file while a login, a report and a failing report run.
    const tessivar::test::TemporaryFolder folder;
    // Empties the buffers while the terminal is still connected; text printed earlier would
    // otherwise land in the capture file.
    std::fflush (stdout);
    std::fflush (stderr);
    // Copies of the real descriptors, needed to undo the redirection. Descriptors are swapped, not
    // streams, so output written straight to 1 or 2 by a library is caught too.
    const int savedOut = ::dup (1);
    const int savedErr = ::dup (2);
    const int capture = ::open (folder.file ("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (capture, 1);
    ::dup2 (capture, 2);

    const Client client = makeClient();
    Client::LoginV2Response login;
    // Outcomes are only stored until the terminal is back. A check that failed here would print
    // its message into the file, and an ASSERT would leave the test with the output still
    // redirected.
    const bool loggedIn = client.sendLoginV2Request ({ "account-secret" }, login).wasOk();
    Client::PostUsageReportResponse response;
    const bool reported = client.sendPostUsageReportRequest (twoEntries(), response).wasOk();
    stub->addSteps ("/v1/usage_reports", R"([{"status":401,"json":{"detail":"Session expired"}}])");
    // The result does not matter; the call is made so that the error path and the end of the
    // session run while output is captured.
    client.sendPostUsageReportRequest (twoEntries(), response);

    // Must come before the descriptors are restored, or buffered text would escape to the terminal
    // and go unchecked.
    std::fflush (stdout);
    std::fflush (stderr);
    ::dup2 (savedOut, 1);
    ::dup2 (savedErr, 2);
    ::close (savedOut);
    ::close (savedErr);
    ::close (capture);

    EXPECT_TRUE (loggedIn && reported);
    // An empty string is found at position 0 of any text, so the search below needs a real token.
    ASSERT_FALSE (login.mToken.isEmpty());
    std::ifstream in (folder.file ("output"));
    const std::string output ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // Besides the tokens and the e-mail address, the beginning of a header name is searched for:
    // it would reveal a printed header block even if the token in it were masked.
    for (const juce::String& secret : { login.mToken, sessionToken ("signed-in"), juce::String ("account-secret"),
                                        juce::String ("player@example.test"), juce::String ("Zarn-Product") })
        EXPECT_EQ (output.find (secret.toStdString()), std::string::npos) << secret;
    // The stub's own output, gathered since the suite began, has to be empty as well.
    EXPECT_EQ (stub->output(), "");
}

} // namespace SwapfieldClientProtocolTestFile
