/*
 * Runs ApiClient against a local fake backend and checks what reaches the server as well as what
 * returns to the caller. The fixture covers answers from a reachable origin: the headers sent, the
 * ban and expiry callbacks, and how a 401 leads to a refresh, a resend or a sign-out. The failover
 * tests build their own resolver with several origins and check which one receives the request.
 * Scenarios override the backend's normal reply for a path, for a limited number of times if they
 * say so.
 */
#include "account/api_client.h"
#include "fake_backend.h"
#include "fakes.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::FakeBackend;

// Members are built in declaration order and destroyed in reverse, so the backend, store and
// account must stay above the resolver and the client that use them.
class ApiClientTest : public ::testing::Test {
protected:
    ApiClientTest()
        : resolver({backend.origin()}, store.opener())
        , api(resolver, {300ms, 300ms, 300ms},
              [] { return QStringLiteral("Velyn/9 (macOS 14) Device/abc"); }) {
        api.init(account);
        // The callbacks only count, which lets a test tell one report from none or from two.
        api.onBanned = [this] { ++banned; };
        api.onExpired = [this] { ++expired; };
    }

    // The request names the path relative to the client's base; the backend records it as
    // /api/client/poll-status.
    HttpResponse poll() {
        const auto& client = api.client();
        return test::await(client->fetch(client->newRequest("GET", "/poll-status")));
    }

    FakeBackend backend;
    test::MemoryStringPreferences store;
    test::FakeAuthService account;
    EndpointResolver resolver;
    ApiClient api;
    int banned = 0;
    int expired = 0;
};

TEST_F(ApiClientTest, RequestsCarryTheUserAgentAndTheBearerToken) {
    EXPECT_EQ(poll().status, 200);
    const Json sent = backend.requestsTo("/api/client/poll-status").at(0);
    EXPECT_EQ(sent["headers"]["user-agent"], "Velyn/9 (macOS 14) Device/abc");
    EXPECT_EQ(sent["headers"]["authorization"], "Bearer demo-token-1");
    // A client is initialised once; the fixture has already done so, and a second call throws.
    EXPECT_THROW(api.init(account), std::logic_error);
}

TEST_F(ApiClientTest, BannedAndExpiredAreReportedAndTheResponseStillDelivered) {
    // Each scenario serves one answer. The 403 raises the banned count and the 203 the expired
    // count, both without a sign-out.
    backend.scenario("/api/client/poll-status", {{"status", 403}, {"times", 1}});
    EXPECT_EQ(poll().status, 403);
    backend.scenario("/api/client/poll-status", {{"status", 203}, {"times", 1}});
    EXPECT_EQ(poll().status, 203);
    EXPECT_EQ(banned, 1);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(account.logouts, 0);
}

TEST_F(ApiClientTest, AnExpiredSessionSignsOutWithoutResending) {
    // The scenario has no times limit, so a resend would also be answered 401 and recorded. One
    // recorded request therefore proves that this code in the body skips the resend.
    backend.scenario("/api/client/poll-status", {{"status", 401}, {"body", R"({"code":"SESSION_EXPIRED"})"}});
    EXPECT_EQ(poll().status, 401);
    EXPECT_EQ(account.logouts, 1);
    EXPECT_EQ(backend.requestsTo("/api/client/poll-status").size(), 1u);
}

TEST_F(ApiClientTest, AnotherUnauthorisedAnswerIsResentOnceThenSignsOut) {
    // The 401 persists: the first answer causes one refresh and one resend, the second answer
    // causes the sign-out. That makes two requests and one logout, not a loop.
    backend.scenario("/api/client/poll-status", {{"status", 401}, {"body", R"({"message":"no"})"}});
    EXPECT_EQ(poll().status, 401);
    EXPECT_EQ(backend.requestsTo("/api/client/poll-status").size(), 2u);
    EXPECT_EQ(account.refreshes, 1);
    EXPECT_EQ(account.logouts, 1);
}

TEST_F(ApiClientTest, AResendThatSucceedsKeepsTheSession) {
    // A body that cannot be parsed must not stop the recovery. Only the first request gets the
    // 401, so the resend meets the backend's normal reply.
    backend.scenario("/api/client/poll-status", {{"status", 401}, {"body", "not json"}, {"times", 1}});
    const HttpResponse response = poll();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.data["sub_content_hash"], "h1");
    EXPECT_EQ(account.logouts, 0);
    const Json sent = backend.requestsTo("/api/client/poll-status");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["headers"]["authorization"], "Bearer demo-token-1");
}

TEST_F(ApiClientTest, AnUnauthorisedAnswerWithoutSessionSignsOutWithoutResending) {
    // No scenario is set here: the backend itself answers 401 to a request without a bearer token.
    // With no session to refresh, nothing is resent.
    account.signedIn = false;
    EXPECT_EQ(poll().status, 401);
    EXPECT_EQ(account.logouts, 1);
    const Json sent = backend.requestsTo("/api/client/poll-status");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0]["headers"].contains("authorization"));
}

TEST(ApiClientFailover, AnUnreachableOriginIsRetriedOnceAtTheNextOriginAndBecomesTheOneInUse) {
    FakeBackend backend;
    test::MemoryStringPreferences store;
    test::FakeAuthService account;
    EndpointResolver resolver({test::closedOrigin(), backend.origin()}, store.opener());
    ApiClient api(resolver, {300ms, 300ms, 300ms});
    api.init(account);
    HttpRequest request = api.client()->newRequest("GET", "/poll-status");
    // The query is set to show that it survives the move to the other origin.
    request.query = {{"a", "1"}};
    EXPECT_EQ(test::await(api.client()->fetch(request)).status, 200);
    const Json sent = backend.requestsTo("/api/client/poll-status");
    // The closed origin records nothing, so the one request seen here is the retry.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["query"], "a=1");
    EXPECT_EQ(resolver.current(), backend.origin());
}

TEST(ApiClientFailover, WithOneOriginTheFailureReachesTheCaller) {
    test::MemoryStringPreferences store;
    test::FakeAuthService account;
    EndpointResolver resolver({test::closedOrigin()}, store.opener());
    ApiClient api(resolver, {300ms, 300ms, 300ms});
    api.init(account);
    try {
        test::await(api.client()->fetch(api.client()->newRequest("GET", "/poll-status")));
        // Reached only if the fetch returns normally; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no failure";
    } catch (const HttpException& error) {
        EXPECT_EQ(error.kind(), HttpFailureKind::connectionError);
    }
}

TEST(ApiClientFailover, RequestsFollowTheOriginInUseAfterInit) {
    FakeBackend first;
    FakeBackend second;
    test::MemoryStringPreferences store;
    test::FakeAuthService account;
    EndpointResolver resolver({first.origin(), second.origin()}, store.opener());
    ApiClient api(resolver);
    api.init(account);
    // The change comes after init on purpose: the client must take the origin from the resolver
    // for each request, not keep the one it started with.
    resolver.markGood(second.origin());
    EXPECT_EQ(test::await(api.client()->fetch(api.client()->newRequest("GET", "/poll-status"))).status, 200);
    EXPECT_TRUE(first.requests().empty());
    EXPECT_EQ(second.requestsTo("/api/client/poll-status").size(), 1u);
}

} // namespace
} // namespace velyn
