#include "account/endpoints.h"
#include "account/http_client.h"
#include "account/http_overrides.h"
#include "common/error_text.h"
#include "fake_backend.h"
#include "fakes.h"
#include "l10n/app_localizations.h"
#include "support/async.h"
#include "support/running_clock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::FakeBackend;

std::shared_ptr<HttpClient> clientWith(std::function<bool(int)> validate = nullptr,
                                       std::chrono::milliseconds limit = 2000ms) {
    HttpClientOptions options;
    options.connectTimeout = options.sendTimeout = options.receiveTimeout = limit;
    options.validateStatus = std::move(validate);
    return HttpClient::create(options);
}

HttpException failureOf(const std::shared_ptr<HttpClient>& client, HttpRequest request) {
    try {
        test::await(client->fetch(std::move(request)));
    } catch (const HttpException& error) {
        return error;
    }
    throw std::runtime_error("the request did not fail");
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt}); }
    void TearDown() override { AppLocalizations::resetForTests(); }

    FakeBackend backend;
    QString at(const QString& path) const { return backend.origin() + path; }
};

TEST_F(HttpClientTest, EveryStatusIsAnAnswerWhenTheClientAcceptsThemAll) {
    const auto client = clientWith(&HttpClientOptions::acceptEveryStatus);
    for (const int status : {200, 203, 401, 403, 404, 500}) {
        backend.scenario("/api/client/me",
                         {{"status", status}, {"body", R"({"message":"m"})"}, {"times", 1}});
        const HttpResponse response =
            test::await(client->fetch(client->newRequest("GET", at("/api/client/me"))));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.data, Json({{"message", "m"}})) << status;
    }
}

TEST_F(HttpClientTest, BodiesBecomeDataByContentType) {
    const auto client = clientWith(&HttpClientOptions::acceptEveryStatus);
    backend.scenario(
        "/api/client/app-version",
        {{"status", 200}, {"body", "<html>busy</html>"}, {"contentType", "text/html"}, {"times", 1}});
    auto response = test::await(client->fetch(client->newRequest("GET", at("/api/client/app-version"))));
    EXPECT_EQ(response.data, Json("<html>busy</html>"));

    backend.scenario("/api/client/app-version",
                     {{"body", R"({"a":1})"}, {"contentType", "text/plain"}, {"times", 1}});
    response = test::await(client->fetch(client->newRequest("GET", at("/api/client/app-version"))));
    EXPECT_EQ(response.data, Json(R"({"a":1})"));
    EXPECT_EQ(response.decodedData(), Json({{"a", 1}}));

    backend.scenario("/api/client/app-version", {{"status", 204}, {"body", ""}, {"times", 1}});
    response = test::await(client->fetch(client->newRequest("GET", at("/api/client/app-version"))));
    EXPECT_EQ(response.status, 204);
    EXPECT_TRUE(response.data.is_null());
}

TEST_F(HttpClientTest, ARejectedStatusIsABadResponseCarryingTheResponse) {
    const auto client = clientWith();
    const HttpException error = failureOf(client, client->newRequest("GET", at("/nowhere")));
    EXPECT_EQ(error.kind(), HttpFailureKind::badResponse);
    ASSERT_TRUE(error.response());
    EXPECT_EQ(error.response()->status, 404);
    EXPECT_EQ(error.text(), QStringLiteral("HttpException [bad response]: bad response, status code of 404"));
}

TEST_F(HttpClientTest, TransportFailuresMapToTheirKinds) {
    backend.scenario("/drop", {{"drop", true}});
    backend.scenario("/stall", {{"stall", true}});
    const auto client = clientWith(nullptr, 150ms);

    HttpException refused = failureOf(client, client->newRequest("GET", test::closedOrigin() + "/x"));
    EXPECT_EQ(refused.kind(), HttpFailureKind::connectionError);
    EXPECT_TRUE(refused.text().contains("Connection refused"));

    HttpException dropped = failureOf(client, client->newRequest("GET", at("/drop")));
    EXPECT_EQ(dropped.kind(), HttpFailureKind::connectionError);
    EXPECT_TRUE(dropped.text().contains("Connection closed before response was received"))
        << dropped.text().toStdString();

    HttpException stalled = failureOf(client, client->newRequest("GET", at("/stall")));
    EXPECT_EQ(stalled.kind(), HttpFailureKind::receiveTimeout);

    HttpException unsupported = failureOf(client, client->newRequest("GET", "file:///etc/hostname"));
    EXPECT_EQ(unsupported.kind(), HttpFailureKind::unknown);
}

TEST_F(HttpClientTest, AHandshakeThatNeverCompletesIsAConnectTimeout) {
    QTcpServer silent; // accepts TCP, never speaks TLS
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const auto client = clientWith(nullptr, 150ms);
    const HttpException error = failureOf(
        client, client->newRequest("GET", QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort())));
    EXPECT_EQ(error.kind(), HttpFailureKind::connectionTimeout);
}

TEST_F(HttpClientTest, ASlowServerWithinTheReceiveLimitIsFine) {
    backend.scenario("/ip/1/", {{"delayMs", 100}});
    const auto client = clientWith(nullptr, 400ms);
    const HttpResponse response = test::await(client->fetch(client->newRequest("GET", at("/ip/1/"))));
    EXPECT_EQ(response.status, 200);
}

TEST_F(HttpClientTest, CancellingTheTokenOrClosingTheClientCancelsRunningRequests) {
    backend.scenario("/stall", {{"stall", true}});
    const auto client = clientWith(nullptr, 5000ms);

    CancelToken token;
    HttpRequest request = client->newRequest("GET", at("/stall"));
    request.cancelToken = token;
    QTimer::singleShot(50ms, [&token] { token.cancel(); });
    EXPECT_EQ(failureOf(client, request).kind(), HttpFailureKind::cancel);

    QTimer::singleShot(50ms, [client] { client->close(); });
    EXPECT_EQ(failureOf(client, client->newRequest("GET", at("/stall"))).kind(), HttpFailureKind::cancel);
}

TEST_F(HttpClientTest, ATrickleThatNeverGoesQuietIsCutAtTheOverallLimit) {
    // One byte per (program) second, never silent for long enough to trip the receive limit.
    backend.scenario("/api/client/app-version", {{"dripMs", 10}, {"body", std::string(2000, 'x')}});
    const test::RunningClock clock(1000ms);
    HttpClientOptions options;
    options.connectTimeout = options.sendTimeout = options.receiveTimeout = 2000ms;
    options.totalTimeout = 30s;
    const auto client = HttpClient::create(options);

    const qint64 started = clock.nowMillis();
    const HttpException error = failureOf(client, client->newRequest("GET", at("/api/client/app-version")));
    EXPECT_EQ(error.kind(), HttpFailureKind::tooSlow) << error.text().toStdString();
    const qint64 took = clock.nowMillis() - started;
    EXPECT_GE(took, 30'000);
    EXPECT_LE(took, 33'000) << "the limit is checked at every piece that arrives";
    EXPECT_EQ(zhError(error), appLocalizations().downloadTooSlow());
}

TEST_F(HttpClientTest, ABodyPastTheSizeLimitFailsWhileItArrives) {
    HttpClientOptions options;
    // Roomy: on a loaded machine the stand-in may still be busy with the stream cut before; the size
    // check ends each download long before these.
    options.connectTimeout = options.sendTimeout = options.receiveTimeout = 10000ms;
    options.maxBodyBytes = 1 << 20;
    const auto client = HttpClient::create(options);

    // Without a length it never ends; with one, the length alone says it is too large.
    for (const Json& endless : {Json{{"endless", true}}, Json{{"endless", true}, {"length", 10'000'000'000}}}) {
        Json scenario = endless;
        scenario["times"] = 1;
        backend.scenario("/sub/sub-demo", scenario);
        const HttpException error = failureOf(client, client->newRequest("GET", at("/sub/sub-demo")));
        EXPECT_EQ(error.kind(), HttpFailureKind::tooLarge) << endless.dump();
        EXPECT_EQ(zhError(error), appLocalizations().responseTooLarge());
        EXPECT_FALSE(EndpointResolver::isConnectionError(error)) << "another origin would send the same";
    }

    // A body within the limit is whole.
    backend.scenario("/ip/1/", {{"body", std::string(1 << 20, 'y')}, {"times", 1}});
    EXPECT_EQ(test::await(client->fetch(client->newRequest("GET", at("/ip/1/")))).body.size(), 1 << 20);
}

TEST_F(HttpClientTest, RequestsAfterManyBodiesCutOffAtTheSizeLimitStillConnect) {
    // The stand-in sends an endless body as fast as the client reads. A client that let its network thread
    // read on for as long as data kept coming never got to the abort of a cut-off body nor to the next
    // request, which then waited for a connection that was never made: each request here fails on its
    // connect or receive limit if that comes back. The limits are far above any pause of a loaded machine
    // (an instrumented build beside other tests paused over 2 s between two pieces), so that only a request
    // that is never served meets them.
    HttpClientOptions options;
    options.connectTimeout = options.sendTimeout = options.receiveTimeout = 20s;
    options.maxBodyBytes = 1 << 20;
    const auto client = HttpClient::create(options);

    for (const bool othersInFlight : {false, true}) {
        SCOPED_TRACE(othersInFlight ? "beside a request waiting for its answer" : "alone");
        CancelToken waiting;
        std::optional<QCoro::Task<HttpResponse>> pending;
        if (othersInFlight) {
            backend.scenario("/stall", {{"stall", true}});
            HttpRequest request = client->newRequest("GET", at("/stall"));
            request.cancelToken = waiting;
            pending.emplace(client->fetch(request));
        }
        for (int i = 0; i < 10; ++i) {
            // With and without a declared length: cut off at the head, or while the body arrives.
            Json endless{{"endless", true}, {"times", 1}};
            if (i % 3 == 2)
                endless["length"] = 10'000'000'000;
            backend.scenario("/sub/sub-demo", endless);
            const HttpException error = failureOf(client, client->newRequest("GET", at("/sub/sub-demo")));
            // Whether the stand-in saw the request tells a client that never sent it from a server that
            // never answered it.
            ASSERT_EQ(error.kind(), HttpFailureKind::tooLarge)
                << i << ": " << error.text().toStdString() << "; the stand-in received "
                << backend.requestsTo(QStringLiteral("/sub/sub-demo")).size()
                << " requests for the body so far";
        }
        backend.scenario("/ip/1/", {{"body", "after"}, {"times", 1}});
        const HttpResponse after = test::await(client->fetch(client->newRequest("GET", at("/ip/1/"))));
        EXPECT_EQ(after.body, QByteArray("after"));
        if (pending) {
            waiting.cancel();
            try {
                test::await(std::move(*pending));
                ADD_FAILURE() << "the waiting request was answered";
            } catch (const HttpException& error) {
                EXPECT_EQ(error.kind(), HttpFailureKind::cancel) << error.text().toStdString();
            }
        }
    }
}

TEST_F(HttpClientTest, ARequestThatGetsNoConnectionIsAConnectTimeoutAndSaysSo) {
    // Qt opens at most six connections to one server: six requests that are never answered hold them all,
    // and a seventh waits for a connection until its connect limit. The abort at that limit brings the
    // reply's last signals, which must not change what the failure says.
    backend.scenario("/stall", {{"stall", true}});
    HttpClientOptions options;
    options.connectTimeout = 5s;
    options.sendTimeout = options.receiveTimeout = std::chrono::minutes(10);
    const auto client = HttpClient::create(options);
    CancelToken release;
    std::vector<QCoro::Task<HttpResponse>> stalled;
    for (int i = 0; i < 6; ++i) {
        HttpRequest request = client->newRequest("GET", at("/stall"));
        request.cancelToken = release;
        stalled.push_back(client->fetch(request));
    }
    ASSERT_TRUE(test::spinUntil([&] { return backend.requestsTo("/stall").size() == 6; }, 30s))
        << "the six requests that hold the connections did not all arrive";

    const HttpException error = failureOf(client, client->newRequest("GET", at("/ip/1/")));
    EXPECT_EQ(error.kind(), HttpFailureKind::connectionTimeout) << error.text().toStdString();
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("Connection timeout"))) << error.text().toStdString();
    EXPECT_TRUE(backend.requestsTo("/ip/1/").empty());

    release.cancel();
    for (QCoro::Task<HttpResponse>& held : stalled) {
        try {
            test::await(std::move(held));
            ADD_FAILURE() << "a held request was answered";
        } catch (const HttpException& cancelled) {
            EXPECT_EQ(cancelled.kind(), HttpFailureKind::cancel) << cancelled.text().toStdString();
        }
    }
}

TEST_F(HttpClientTest, QueryAndHeadersAreSent) {
    auto options = HttpClientOptions{};
    options.baseUrl = at("/api/client");
    options.headers.set("User-Agent", "Velyn/1 (macOS 14) Device/abc");
    const auto client = HttpClient::create(options);
    HttpRequest request = client->newRequest("POST", "/login");
    request.query = {{"platform", "macos"}, {"q", "a b&c"}};
    request.headers.set("Content-Type", "application/json");
    request.body = R"({"email":"x"})";
    EXPECT_THROW(test::await(client->fetch(request)), HttpException); // 400 from the backend

    const Json sent = backend.requestsTo("/api/client/login").at(0);
    EXPECT_EQ(sent["query"], "platform=macos&q=a%20b%26c");
    EXPECT_EQ(sent["headers"]["user-agent"], "Velyn/1 (macOS 14) Device/abc");
    EXPECT_EQ(sent["headers"]["content-type"], "application/json");
    EXPECT_EQ(sent["body"], R"({"email":"x"})");
}

TEST(HttpsTest, ASelfSignedServerIsRefusedUntilItsAuthorityIsTrusted) {
    FakeBackend secure(FakeBackend::Mode::https);
    const auto client = clientWith();
    const HttpException refused = failureOf(client, client->newRequest("GET", secure.origin() + "/ip/1/"));
    EXPECT_EQ(refused.kind(), HttpFailureKind::badCertificate);
    EXPECT_FALSE(EndpointResolver::isConnectionError(refused));

    // A refused certificate ends the failover round: the next origin is not tried.
    FakeBackend plain;
    test::MemoryStringPreferences store;
    EndpointResolver resolver({secure.origin(), plain.origin()}, store.opener());
    const auto attempt = [client](QString origin) {
        return client->fetch(client->newRequest("GET", origin + "/ip/1/"));
    };
    EXPECT_THROW(test::await(resolver.runWithFailover(attempt)), HttpException);
    EXPECT_TRUE(plain.requests().empty());

    ASSERT_EQ(secure.caCertificates().size(), 1);
    const test::ScopedTrustedCa trusted(secure.caCertificates());
    const auto fresh = clientWith();
    const HttpResponse response =
        test::await(fresh->fetch(fresh->newRequest("GET", secure.origin() + "/ip/1/")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.data["ip"], "203.0.113.1");
}

} // namespace
} // namespace velyn
