/*
 * Runs Request against a local backend whose replies are scripted per path: profile downloads, the
 * IP lookup over seven services at once, and the check for a newer app version. The fixture builds
 * a new backend, resolver and Request for each test, and a scenario has to be set before the
 * request it is meant to affect. The requests the backend records show what was really sent. Short
 * limits serve where a stall has to fail quickly, hour-long ones where a test must prove what else
 * ended the wait.
 */
#include "account/endpoints.h"
#include "account/request.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "fake_backend.h"
#include "fakes.h"
#include "l10n/app_localizations.h"
#include "support/async.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::FakeBackend;

// Keeps the reply reader of each default service and swaps its address for one on the backend.
// Paths and defaults are paired by position, so the third reader gets /ip/3/json; reordering one
// list without the other would hand replies to the wrong reader, and fewer than seven defaults
// would be read past their end.
QList<IpLookupService> servicesAt(const QString& origin) {
    const auto& defaults = defaultIpLookupServices();
    const char* paths[] = {"/ip/1/",     "/ip/2/",      "/ip/3/json", "/ip/4/json",
                           "/ip/5/json", "/ip/6/geoip", "/ip/7/json"};
    QList<IpLookupService> services;
    for (int i = 0; i < 7; ++i)
        services.append({origin + paths[i], defaults[i].read});
    return services;
}

class RequestTest : public ::testing::Test {
protected:
    // Far beyond what the stand-in backend on loopback takes to answer a lookup, even beside other work: the
    // lookups that are to be answered never race it.
    static constexpr std::chrono::milliseconds kLookupLimit = std::chrono::minutes(1);

    // Members are built in the order they are declared, not in the order written here: the backend
    // and the store must stand before the resolver, and the resolver and the version before the
    // request.
    RequestTest()
        : resolver({backend.origin()}, store.opener())
        , request(
              resolver, [] { return QStringLiteral("clash.meta/v1.18"); }, [this] { return version; },
              RequestOptions{servicesAt(backend.origin()), kLookupLimit, 300ms, 300ms}) {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, QStringLiteral("US")});
    }
    // The texts loaded in the constructor are shared by the whole process, so they are dropped
    // again for the tests that follow.
    ~RequestTest() override { AppLocalizations::resetForTests(); }

    // No test runs this long, so a wait that ends under this limit was ended by something else.
    static constexpr std::chrono::milliseconds kNever = std::chrono::hours(1);

    // A request whose every limit of the transfers themselves is an hour, the lookup's own one `lookupLimit`.
    Request patientRequest(std::chrono::milliseconds lookupLimit) {
        // The version callback captures the fixture, so the returned Request must not outlive it.
        return Request(
            resolver, [] { return QStringLiteral("clash.meta/v1.18"); }, [this] { return version; },
            RequestOptions{servicesAt(backend.origin()), lookupLimit, kNever, kNever,
                           {kNever, qint64(2) << 20}});
    }

    // Runs the task to its end and gives the text of its failure, so tests compare wording instead
    // of exception types. A task that succeeds gives "no failure", which makes an expected error
    // text fail visibly. An exception not derived from std::exception passes through.
    template <typename T> QString failureText(QCoro::Task<T> task) {
        try {
            test::await(std::move(task));
        } catch (const std::exception& error) {
            return errorText(error);
        }
        return QStringLiteral("no failure");
    }

    FakeBackend backend;
    test::MemoryStringPreferences store;
    EndpointResolver resolver;
    QString version = QStringLiteral("1.2.0");
    Request request;
};

TEST_F(RequestTest, AProfileDownloadCarriesTheDownloadUserAgentAndHandsBackTheHeaders) {
    const HttpResponse response =
        test::await(request.getFileResponseForUrl(backend.origin() + "/sub/sub-demo"));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.startsWith("mixed-port: 7890"));
    // A profile is handed back as raw bytes in the body; nothing is parsed into data.
    EXPECT_TRUE(response.data.is_null());
    EXPECT_EQ(response.headers.text("Subscription-Userinfo"),
              "upload=1024; download=2048; total=107374182400; expire=1893456000");
    EXPECT_EQ(Request::fileNameOf(response), "Velyn Demo.yaml");
    // This is the value of the fixture's first callback, not the browser's user agent that the
    // lookups send.
    EXPECT_EQ(backend.requests().at(0)["headers"]["user-agent"], "clash.meta/v1.18");
}

TEST_F(RequestTest, DownloadFailuresBecomeTheirTexts) {
    // Capturing starts before the first download because the two log checks at the end cover all
    // the failures in between.
    test::AccountLogCapture log;
    // The last part of the path plays a private token. The failure has to be logged, but the token
    // must not show up in the log.
    EXPECT_EQ(failureText(request.getFileResponseForUrl(backend.origin() + "/sub/secret-token")),
              "Network exception, please check your connection and try again");
    EXPECT_EQ(failureText(request.getFileResponseForUrl("ftp://127.0.0.1/x")), "Unknown network error");
    EXPECT_TRUE(failureText(request.getFileResponseForUrl(test::closedOrigin() + "/x"))
                    .contains("Connection refused"));
    backend.scenario("/stall", {{"stall", true}});
    EXPECT_TRUE(
        failureText(request.getFileResponseForUrl(backend.origin() + "/stall")).contains("receive timeout"));
    EXPECT_TRUE(log.contains("getFileResponseForUrl error "));
    EXPECT_FALSE(log.contains("secret-token"));
}

TEST_F(RequestTest, AMalformedFileNameMeansNoName) {
    HttpResponse response;
    // "%zz" is no valid percent escape, so the name cannot be decoded. That gives no name, neither
    // a garbled one nor an exception, and a missing header gives the same.
    response.headers.set("content-disposition", "attachment; filename*=UTF-8''bad%zzname.yaml");
    EXPECT_EQ(Request::fileNameOf(response), std::nullopt);
    response.headers.remove("content-disposition");
    EXPECT_EQ(Request::fileNameOf(response), std::nullopt);
}

TEST_F(RequestTest, TheFirstLookupServiceToAnswerWins) {
    const Result<IpInfo> result = test::await(request.checkIp());
    ASSERT_TRUE(result.isSuccess());
    ASSERT_TRUE(result.data);
    // Which service answers first is not fixed, so only the part their addresses share is checked.
    EXPECT_TRUE(result.data->ip.startsWith("203.0.113."));
    EXPECT_EQ(result.data->countryCode, "JP");
    EXPECT_EQ(backend.requests().at(0)["headers"]["user-agent"], kBrowserUserAgent);
}

TEST_F(RequestTest, RejectedRepliesAndFailuresFallToTheOthers) {
    for (const char* path : {"/ip/1/", "/ip/2/", "/ip/3/json", "/ip/4/json", "/ip/5/json", "/ip/6/geoip"})
        backend.scenario(path, {{"status", 200}, {"body", R"({"ip": 1})"}}); // readers refuse these
    const Result<IpInfo> result = test::await(request.checkIp());
    ASSERT_TRUE(result.data);
    EXPECT_EQ(result.data->ip, "203.0.113.7");
}

TEST_F(RequestTest, AllServicesFailingGivesSuccessWithNothingWithinTheLimit) {
    // One service never finishes, one drops the connection and the rest answer 500, so the lookup
    // meets a stall among quick failures.
    backend.scenario("/ip/1/", {{"stall", true}});
    backend.scenario("/ip/2/", {{"drop", true}});
    backend.scenario("*", {{"status", 500}});
    // Every limit of the transfers themselves is an hour: only the lookup's own limit can end the stall.
    Request bounded = patientRequest(150ms);
    // There are two layers of "nothing" here. The outer optional is empty when the lookup did not
    // end while it was waited for; the inner data is empty when no service gave an address, which
    // counts as success and not as an error.
    const std::optional<Result<IpInfo>> result = test::finishedWith(bounded.checkIp());
    ASSERT_TRUE(result) << "the lookup waited for the stalled service";
    EXPECT_TRUE(result->isSuccess());
    EXPECT_FALSE(result->data);
}

TEST_F(RequestTest, CancellingTheTokenGivesCancelled) {
    backend.scenario("*", {{"stall", true}});
    // Only the token can end these lookups.
    Request patient = patientRequest(kNever);
    CancelToken token;
    // The callback holds a copy of the token, and cancelling that copy has to end the lookup given
    // the other one, so copies must share their state. The timer fires from the event loop, which
    // means the lookup is already under way by then.
    QTimer::singleShot(30ms, [token]() mutable { token.cancel(); });
    const Result<IpInfo> result = test::await(patient.checkIp(token));
    // Cancelling is an error, unlike a lookup in which no service answers.
    EXPECT_EQ(result.type, ResultType::error);
    EXPECT_EQ(result.message, "cancelled");
}

// Quitting aborts the lookups in flight at once (they would otherwise end during the process's teardown)
// and starts no new one.
TEST_F(RequestTest, QuittingAbortsTheLookupsInFlightAndStartsNoOther) {
    backend.scenario("*", {{"stall", true}});
    // Every limit is an hour: only the quit can end these lookups.
    Request patient = patientRequest(kNever);
    std::optional<Result<IpInfo>> result;
    // The lambda captures nothing and takes references as parameters, because captures would die
    // with the temporary lambda at the end of this statement while the coroutine is still
    // suspended. Parameters live in the coroutine's own frame; patient and result have to outlive
    // it.
    runDetached(
        [](Request& request, std::optional<Result<IpInfo>>& into) -> QCoro::Task<void> {
            into = co_await request.checkIp();
        }(patient, result),
        QStringLiteral("test"));
    // In flight once a service has been asked (the others are asked too, or queued for a connection).
    ASSERT_TRUE(test::spinUntil([&] { return !backend.requests().empty(); }, 1min));
    // Still pending here, so an end that comes after the next call is the quit's doing.
    ASSERT_FALSE(result.has_value());
    patient.closeForQuit();
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }, 1min)) << "the lookups ran on";
    EXPECT_EQ(result->message, "cancelled");

    // A lookup asked for afterwards does not wait for any service (stalled, they would take the limit): it
    // has ended before the event loop turns once.
    QCoro::Task<Result<IpInfo>> late = patient.checkIp();
    ASSERT_TRUE(late.isReady()) << "a lookup after the quit waited";
    EXPECT_EQ(test::await(std::move(late)).message, "cancelled");
}

TEST_F(RequestTest, TheVersionCheckYieldsOnlyANewerVersion) {
    test::AccountLogCapture log;
    // Sets the reply for the checks that follow, until it is set again.
    const auto versionReply = [this](Json reply) { backend.control({{"cmd", "version"}, {"reply", reply}}); };

    versionReply({{"latest_version", "1.3.0"}, {"update_url", "https://velyn.example/dl"}});
    const auto newer = test::await(request.checkAppVersionConfig());
    ASSERT_TRUE(newer);
    EXPECT_EQ((*newer)["update_url"], "https://velyn.example/dl");
    // The check needs no login: it is sent without an authorization header.
    const Json sent = backend.requestsTo("/api/client/app-version").at(0);
    EXPECT_EQ(sent["query"], "os=macos");
    EXPECT_FALSE(sent["headers"].contains("authorization"));

    // Against the fixture's 1.2.0, an equal, older, empty or null version means no update, and so
    // does a reply without the field below. None of these is a failure, which the log check after
    // them confirms.
    for (const Json& latest : {Json("1.2.0"), Json("1.1.9"), Json(""), Json(nullptr)}) {
        versionReply({{"latest_version", latest}});
        EXPECT_FALSE(test::await(request.checkAppVersionConfig())) << latest.dump();
    }
    versionReply(Json::object());
    EXPECT_FALSE(test::await(request.checkAppVersionConfig()));
    EXPECT_FALSE(log.contains("checkAppVersionConfig failed"));

    // A number where text is expected is a malformed reply: still no update, but this time it is
    // logged.
    versionReply({{"latest_version", 2}});
    EXPECT_FALSE(test::await(request.checkAppVersionConfig()));
    EXPECT_TRUE(log.contains("checkAppVersionConfig failed"));

    // 9.0.0 would be newer, yet status 201 keeps the reply from being used. A stall ends the same
    // way, with nothing instead of an exception.
    backend.scenario("/api/client/app-version", {{"status", 201}, {"body", R"({"latest_version":"9.0.0"})"}});
    EXPECT_FALSE(test::await(request.checkAppVersionConfig()));
    backend.scenario("/api/client/app-version", {{"stall", true}});
    EXPECT_FALSE(test::await(request.checkAppVersionConfig()));
}

} // namespace
} // namespace velyn
