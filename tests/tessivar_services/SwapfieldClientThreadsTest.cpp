#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "api/SwapfieldClient.h"

#include "ServiceStub.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <future>

namespace SwapfieldClientThreadsTestFile
{
using tessivar::test::ServiceStub;
using tessivar::test::TemporaryHome;
using Client = SwapfieldClient;
using Clock = std::chrono::steady_clock;

const juce::String connectionMessage ("An error has occurred while trying to connect to the Swapfield Server.\n"
                                      "Please check you internet connection and try again.");

struct Outcome
{
    juce::String message;
    Clock::time_point end;
};

/** A login on a thread of its own under the token. */
std::future<Outcome> loginUnder (const Client& client, std::shared_ptr<Client::Cancellation> token)
{
    return std::async (std::launch::async,
                       [&client, token]
                       {
                           const Client::CancellationScope scope (token);
                           Client::LoginV2Response response;
                           const auto result = client.sendLoginV2Request ({ "account" }, response);
                           return Outcome{ result.getErrorMessage(), Clock::now() };
                       });
}

TEST (SwapfieldClientCancellationThreads, CancelEndsTheRequestAndEveryLaterOneOfItsTokenOnly)
{
    TemporaryHome home;
    const ServiceStub stub;
    stub.writeOverride();
    const Client client (makeSwapfieldClientConfig());

    // Two owners wait on a server that answers late: cancelling one token ends its request within 2 s, the
    // other owner's request is left to finish.
    stub.addSteps ("/v1/login_v2", R"([{"status":201,"delay_s":120},{"status":401,"delay_s":1.5}])");
    auto owner = std::make_shared<Client::Cancellation>();
    auto other = std::make_shared<Client::Cancellation>();
    auto cancelled = loginUnder (client, owner);
    ASSERT_TRUE (stub.waitForLogLines (1));
    auto spared = loginUnder (client, other);
    ASSERT_TRUE (stub.waitForLogLines (2));

    const auto cancelAt = Clock::now();
    owner->cancel();
    const Outcome first = cancelled.get();
    EXPECT_EQ (first.message, connectionMessage);
    EXPECT_LT (first.end - cancelAt, std::chrono::seconds (2));
    EXPECT_TRUE (owner->isCancelled());
    EXPECT_FALSE (other->isCancelled());
    EXPECT_EQ (spared.get().message, "Login failed");

    // On one thread: under the cancelled token a request fails at once and goes nowhere; under another it goes out.
    const Client::CancellationScope outer (other);
    {
        const Client::CancellationScope scope (owner);
        const auto start = Clock::now();
        Client::LoginV2Response response;
        EXPECT_EQ (client.sendLoginV2Request ({ "account" }, response).getErrorMessage(), connectionMessage);
        Client::PostUsageReportResponse report;
        EXPECT_EQ (client.sendPostUsageReportRequest ({}, report).getErrorMessage(), connectionMessage);
        EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (500));
    }
    Client::LoginV2Response response;
    EXPECT_TRUE (client.sendLoginV2Request ({ "account" }, response).wasOk()); // the scope of `other` again
    EXPECT_EQ (stub.requests().size(), 3u);
}

} // namespace SwapfieldClientThreadsTestFile
