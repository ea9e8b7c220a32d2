/*
 * Exercises the origin helpers and the resolver that picks which server origin requests go to. A
 * resolver starts from its list, may take a stored origin in init(), and changes its current
 * origin through markGood(), a probe or a failover round. The tests steer it with closed loopback
 * ports, which refuse at once, and with fake backends that answer, drop or stall on command.
 * Failover depends on sorting failures into unreachable origins, which move the round on, and the
 * rest, which end it; the table at the end fixes that sorting.
 */
#include "account/endpoints.h"
#include "account/http_client.h"
#include "fake_backend.h"
#include "fakes.h"
#include "storage/preferences.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::FakeBackend;

TEST(Origins, RewriteOriginReplacesSchemeAndHostAndKeepsTheRest) {
    struct Case {
        const char* address;
        const char* origin;
        const char* expected;
    };
    // An origin without a port leaves the address's own port in place, so 8443 survives the move
    // to b.example, while an origin with a port sets it. A bare path gains the scheme and host. If
    // either side cannot be parsed, the address comes back unchanged.
    const Case cases[] = {
        {"https://a.example/api/client/poll-status?x=1#f", "http://127.0.0.1:8080",
         "http://127.0.0.1:8080/api/client/poll-status?x=1#f"},
        {"https://a.example:8443/api/client", "https://b.example", "https://b.example:8443/api/client"},
        {"/poll-status", "https://b.example", "https://b.example/poll-status"},
        {"http://[oops/x", "https://b.example", "http://[oops/x"},
        {"https://a.example/x", "http://[oops", "https://a.example/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewriteOrigin(c.address, c.origin), QString::fromUtf8(c.expected)) << c.address;
}

// Default ports are dropped so that one server has one spelling, as origins are compared as text.
// An address lacking a scheme or a host, such as a bare path or a mailto, gives an empty result.
TEST(Origins, OriginOfOmitsDefaultPortsAndNeedsSchemeAndHost) {
    EXPECT_EQ(originOf(QUrl("https://a.example:443/x?y")), "https://a.example");
    EXPECT_EQ(originOf(QUrl("http://a.example:80/")), "http://a.example");
    EXPECT_EQ(originOf(QUrl("http://127.0.0.1:8080/api")), "http://127.0.0.1:8080");
    EXPECT_EQ(originOf(QUrl("/only/a/path")), "");
    EXPECT_EQ(originOf(QUrl("mailto:someone")), "");
}

TEST(Origins, TheBuiltInListHoldsTheSiteOrigin) {
    ASSERT_EQ(builtInOrigins().size(), 1);
    EXPECT_EQ(siteOrigin(), builtInOrigins().first());
    // The round trip proves that the site origin is already in the form originOf() gives, without
    // a path, trailing slash or default port.
    EXPECT_EQ(originOf(QUrl(siteOrigin())), siteOrigin());
}

TEST(EndpointResolverState, TheStoredOriginIsTakenOnlyWhenBuiltIn) {
    test::MemoryStringPreferences store;
    store.values.insert(PreferenceKeys::endpointLastGood, "https://elsewhere.example");
    // closedOrigin() names the same port on every call, so the appended 0 makes a second,
    // different origin: port 40123 becomes 401230, above the limit of 65535, where nothing can
    // listen.
    EndpointResolver resolver({test::closedOrigin(), test::closedOrigin() + "0"}, store.opener(), 50ms);
    test::await(resolver.init());
    // A stored origin outside the resolver's list is ignored and the first of the list stays
    // current.
    EXPECT_EQ(resolver.current(), resolver.origins().first());

    store.values.insert(PreferenceKeys::endpointLastGood, resolver.origins().last());
    EndpointResolver second(resolver.origins(), store.opener(), 50ms);
    test::await(second.init());
    EXPECT_EQ(second.current(), resolver.origins().last());
    // The current origin leads the order and the others follow it, so a failover round starts with
    // the last one that worked.
    EXPECT_EQ(second.ordered(), QStringList({resolver.origins().last(), resolver.origins().first()}));
    // The probes that the starts left running end once every closed origin has refused them.
    EXPECT_TRUE(test::spinUntil([&] { return !resolver.isProbing() && !second.isProbing(); }));
}

TEST(EndpointResolverState, MarkGoodWritesOnlyAChangeToABuiltInOrigin) {
    // Closed loopback origins: the probes that each start leaves running are refused at once.
    const QString one = test::closedOrigin();
    const QString other = test::closedOrigin() + "0";
    test::MemoryStringPreferences store;
    EndpointResolver single({one}, store.opener(), 50ms);
    test::await(single.init());
    // Neither call may write: the first names the origin that is already current, the second one
    // that is not in this resolver's list.
    single.markGood(one);
    single.markGood(other);
    EXPECT_EQ(single.ordered(), QStringList{one});
    EXPECT_EQ(store.writes, 0);

    EndpointResolver two({one, other}, store.opener(), 50ms);
    test::await(two.init());
    two.markGood(other);
    EXPECT_EQ(two.current(), other);
    // A real change is both taken at once and stored, so that the next start can begin with it.
    EXPECT_EQ(store.values.value(PreferenceKeys::endpointLastGood), other);

    // Without a store the origin still changes, and nothing fails.
    store.failOpen = true;
    EndpointResolver unstored({one, other}, store.opener(), 50ms);
    test::await(unstored.init());
    unstored.markGood(other);
    EXPECT_EQ(unstored.current(), other);
    EXPECT_TRUE(test::spinUntil(
        [&] { return !single.isProbing() && !two.isProbing() && !unstored.isProbing(); }));
}

TEST(EndpointResolverProbe, TheFirstOriginToAnswerWinsWhateverItsStatus) {
    FakeBackend backend;
    // Even a 500 proves that the origin can be reached, which is what a probe asks.
    backend.scenario("/api/client/me", {{"status", 500}});
    test::MemoryStringPreferences store;
    EndpointResolver resolver({test::closedOrigin(), backend.origin()}, store.opener(), 1000ms);
    EXPECT_EQ(test::await(resolver.probeFastest()), backend.origin());
    EXPECT_EQ(resolver.current(), backend.origin());
    // A probe changes only the current origin in memory; the stored one is left as it was, unlike
    // after markGood().
    EXPECT_EQ(store.values.value(PreferenceKeys::endpointLastGood), QString());

    const Json probe = backend.requestsTo("/api/client/me").at(0);
    EXPECT_EQ(probe["query"], "");
    // The probe carries neither a query nor credentials.
    EXPECT_FALSE(probe["headers"].contains("authorization"));
}

TEST(EndpointResolverProbe, NoAnswerYieldsNothing) {
    test::MemoryStringPreferences store;
    EndpointResolver resolver({test::closedOrigin(), test::closedOrigin()}, store.opener(), 200ms);
    EXPECT_EQ(test::await(resolver.probeFastest()), std::nullopt);
    // When no origin answers, the probe gives nullopt and leaves the current origin alone.
    EXPECT_EQ(resolver.current(), resolver.origins().first());
}

class FailoverTest : public ::testing::Test {
protected:
    // Runs one attempt and notes its origin in tried. The texts are taken by value because the
    // coroutine may still be suspended when the caller's arguments are gone, and the client is a
    // local so that it lives in the coroutine frame until the fetch ends.
    QCoro::Task<HttpResponse> get(QString origin, QString path = QStringLiteral("/api/client/me")) {
        tried << origin;
        HttpClientOptions limits = options;
        // Only an origin that is meant to stall waits briefly; an answering one has room on a busy machine.
        if (origin == stallingOrigin)
            limits.connectTimeout = limits.sendTimeout = limits.receiveTimeout = 300ms;
        const auto client = HttpClient::create(limits);
        co_return co_await client->fetch(client->newRequest("GET", origin + path));
    }

    FakeBackend backend;
    test::MemoryStringPreferences store;
    HttpClientOptions options = [] {
        HttpClientOptions o;
        o.connectTimeout = o.sendTimeout = o.receiveTimeout = 30s;
        // With every status accepted, a 401 or 500 returns as a response instead of being thrown,
        // so only transport failures reach the failover logic.
        o.validateStatus = &HttpClientOptions::acceptEveryStatus;
        return o;
    }();
    QString stallingOrigin;
    // Origins in the order they were attempted, which shows whether a round moved on or stopped.
    QStringList tried;
};

TEST_F(FailoverTest, AnUnreachableOriginMovesOnAndTheAnsweringOneIsMarkedGood) {
    EndpointResolver resolver({test::closedOrigin(), backend.origin()}, store.opener());
    test::await(resolver.init());
    backend.forgetRequests(); // the probe's own request
    backend.scenario("/api/client/me", {{"status", 401}});
    const HttpResponse response =
        test::await(resolver.runWithFailover([this](QString origin) { return get(origin); }));
    EXPECT_EQ(response.status, 401); // a status is an answer
    // Both origins were tried in list order: the closed one was refused, then the backend
    // answered.
    EXPECT_EQ(tried, resolver.origins());
    EXPECT_EQ(resolver.current(), backend.origin());
    EXPECT_EQ(store.values.value(PreferenceKeys::endpointLastGood), backend.origin());
}

TEST_F(FailoverTest, DroppedAndStalledOriginsCountAsUnreachable) {
    FakeBackend second;
    // Scenarios belong to one backend, so the same path still answers with 200 on the second.
    backend.scenario("/api/client/app-version", {{"drop", true}});
    EndpointResolver dropped({backend.origin(), second.origin()}, store.opener());
    EXPECT_EQ(test::await(dropped.runWithFailover([this](QString o) {
                  return get(o, "/api/client/app-version");
              })).status,
              200);
    EXPECT_EQ(dropped.current(), second.origin());

    backend.scenario("/ip/1/", {{"stall", true}});
    // Must be set before the round starts: get() then gives this origin limits of 300 ms instead
    // of 30 s, and the timeout is what moves the round on.
    stallingOrigin = backend.origin();
    // A new resolver is needed, because the one above has already made the second origin current
    // and would not try the stalling one first.
    EndpointResolver stalled({backend.origin(), second.origin()}, store.opener());
    EXPECT_EQ(test::await(stalled.runWithFailover([this](QString o) { return get(o, "/ip/1/"); })).status,
              200);
    EXPECT_EQ(stalled.current(), second.origin());
}

TEST_F(FailoverTest, OtherFailuresEndTheRoundAtOnceAndStillMarkTheOrigin) {
    FakeBackend second;
    options.validateStatus = nullptr; // 2xx only: a 500 becomes a bad response
    backend.scenario("/api/client/me", {{"status", 500}});
    EndpointResolver resolver({second.origin(), backend.origin()}, store.opener());
    // Puts the failing backend first although it is listed second. The healthy origin is then left
    // to be tried, and its absence from tried proves that a bad response does not move the round
    // on.
    resolver.markGood(backend.origin());
    try {
        test::await(resolver.runWithFailover([this](QString o) { return get(o); }));
        FAIL() << "no failure";
    } catch (const HttpException& error) {
        EXPECT_EQ(error.kind(), HttpFailureKind::badResponse);
    }
    EXPECT_EQ(tried, QStringList{backend.origin()});
    EXPECT_EQ(resolver.current(), backend.origin());
}

TEST_F(FailoverTest, EveryOriginUnreachableGivesTheLastFailure) {
    EndpointResolver resolver({test::closedOrigin(), test::closedOrigin()}, store.opener());
    try {
        test::await(resolver.runWithFailover([this](QString o) { return get(o); }));
        FAIL() << "no failure";
    } catch (const HttpException& error) {
        // Once an attempt was made, the caller gets the HTTP failure itself; AllOriginsUnreachable
        // is for a resolver without origins.
        EXPECT_EQ(error.kind(), HttpFailureKind::connectionError);
        EXPECT_EQ(originOf(error.request().url()), resolver.origins().last());
    }

    EndpointResolver empty({}, store.opener());
    // The inner catch checks the text and throws again, so that the outer macro can check the type
    // as well.
    EXPECT_THROW(
        {
            try {
                test::await(empty.runWithFailover([this](QString o) { return get(o); }));
            } catch (const std::exception& error) {
                EXPECT_STREQ(error.what(), "All Supabase origins unreachable");
                throw;
            }
        },
        AllOriginsUnreachable);
}

TEST(ConnectionErrors, FailureKindsAndTextsDecide) {
    const HttpRequest request;
    struct Case {
        HttpFailureKind kind;
        const char* message;
        const char* underlying;
        bool expected;
    };
    // The kind decides first: timeouts and connection errors count whatever their text, while a
    // bad certificate, a bad response or a cancel never does, even with "Connection" in the
    // message. For an unknown kind the underlying text is judged, which is why "connection" over
    // "FormatException: bad" gives false. The message is used when there is no underlying text, as
    // with "SocketException: down".
    const Case cases[] = {
        {HttpFailureKind::connectionTimeout, "t", "", true},
        {HttpFailureKind::sendTimeout, "t", "", true},
        {HttpFailureKind::receiveTimeout, "t", "", true},
        {HttpFailureKind::connectionError, "refused", "", true},
        {HttpFailureKind::badCertificate, "Connection", "", false},
        {HttpFailureKind::badResponse, "connection", "", false},
        {HttpFailureKind::cancel, "Connection", "", false},
        {HttpFailureKind::unknown, "x", "Connection closed before response was received", true},
        {HttpFailureKind::unknown, "x", "HandshakeException: nope", true},
        {HttpFailureKind::unknown, "connection", "FormatException: bad", false},
        {HttpFailureKind::unknown, "SocketException: down", "", true},
        {HttpFailureKind::unknown, "", "", false},
    };
    for (const auto& c : cases) {
        const HttpException error(c.kind, request, c.message, c.underlying);
        EXPECT_EQ(EndpointResolver::isConnectionError(error), c.expected)
            << c.message << " / " << c.underlying;
    }
    EXPECT_TRUE(EndpointResolver::isConnectionError(std::runtime_error("SocketException: reset")));
    // Outside an HttpException the word "Connection" is not enough, though it is in the underlying
    // text of an unknown HTTP failure; "SocketException" counts in both.
    EXPECT_FALSE(EndpointResolver::isConnectionError(std::runtime_error("Connection reset")));
}

} // namespace
} // namespace velyn
