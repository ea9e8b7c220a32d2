/*
 * Exercises the account service from end to end: sign-in, restart, sign-out, client information,
 * authenticated calls and the subscription download, followed by the plain parsing helpers. Each
 * fixture test makes one or more rigs over the same fake backend, preferences and credential
 * store, so state left by one rig is what the next one restores. Results are checked on several
 * sides: the value or error given to the caller, the stored session, the status broadcasts and the
 * requests the backend recorded. Broadcasts and polling arrive through the event loop, so tests
 * wait for them or deliver posted events first.
 */
#include "fake_backend.h"
#include "fakes.h"
#include "support/account_service_rig.h"
#include "common/error_text.h"
#include "storage/preferences.h"
#include "support/async.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::AccountRig;
using test::FakeBackend;

const QString kEmail = QStringLiteral("demo@velyn.example");
const QString kPassword = QStringLiteral("velyn-demo");

// The stores and the backend belong to the fixture, while rigs are locals of a test, so a rig is
// gone before the objects it refers to.
class AuthServiceTest : public ::testing::Test {
protected:
    // Without origins the rig talks to the fake backend; a test passes its own list to reach a
    // closed origin instead.
    std::unique_ptr<AccountRig> rig(QStringList origins = {}) {
        if (origins.isEmpty())
            origins = {backend.origin()};
        return std::make_unique<AccountRig>(origins, preferences, credentials);
    }

    // The signed-in session after a restart with a short wait for an answer: a request that the server takes
    // and never answers then fails on that wait alone, while everything before it had the patient limits.
    std::unique_ptr<AccountRig> restartedWithShortAnswerWait() {
        auto restarted = std::make_unique<AccountRig>(QStringList{backend.origin()}, preferences, credentials,
                                                      AccountRig::shortAnswerWait());
        // The init call restores the stored session, so a rig must have signed in earlier in the
        // same test.
        test::await(restarted->service.init());
        return restarted;
    }

    // Reads the store directly, not through the service, so a test sees what a restart would find.
    std::optional<QString> storedSession() { return test::await(credentials.read(kSessionCredentialKey)); }

    // Runs the task to its end and gives the text a user would see. A task that succeeds yields a
    // marker that matches none of the expected messages, so the comparison fails visibly.
    template <typename T> QString failureText(QCoro::Task<T> task) {
        try {
            test::await(std::move(task));
        } catch (const std::exception& error) {
            return errorText(error);
        }
        return QStringLiteral("no failure");
    }

    // Only subscription errors become a pair; another kind of exception passes through and fails
    // the test. Success also throws, so it cannot be mistaken for a code.
    template <typename T> std::pair<SubscriptionErrorCode, QString> subscriptionFailure(QCoro::Task<T> task) {
        try {
            test::await(std::move(task));
        } catch (const SubscriptionException& error) {
            return {error.code(), error.message()};
        }
        throw std::runtime_error("no subscription failure");
    }

    FakeBackend backend;
    test::MemoryStringPreferences preferences;
    test::FlakyCredentialStore credentials;
};

TEST_F(AuthServiceTest, SignInStoresTheSessionThenSaysAuthenticatedAndStartsThePoll) {
    auto account = rig();
    test::await(account->service.init());
    EXPECT_TRUE(test::await(account->service.login(kEmail, kPassword)));

    EXPECT_EQ(account->service.status(), AuthStatus::authenticated);
    const AuthUser user = *account->service.user();
    EXPECT_EQ(user.email, kEmail);
    EXPECT_EQ(user.displayName, "demo");
    EXPECT_EQ(user.accessToken, "demo-token-1");
    // The stored text is parsed back and compared as a whole, so every field that takes part in
    // the user's equality must survive storage.
    EXPECT_EQ(fromJsonText<AuthUser>(*storedSession()), user);
    // The two broadcasts are the signed-out status from init and the signed-in one from login.
    // They arrive after the calls return, hence the wait.
    EXPECT_TRUE(test::spinUntil([&] { return account->broadcasts.size() == 2; }));
    EXPECT_EQ(account->broadcasts,
              QList<AuthStatus>({AuthStatus::unauthenticated, AuthStatus::authenticated}));
    // The first poll goes out on its own after sign-in, so it cannot be expected at once.
    EXPECT_TRUE(test::spinUntil([&] { return !backend.requestsTo("/api/client/poll-status").empty(); }));

    const Json sent = backend.requestsTo("/api/client/login").at(0);
    EXPECT_EQ(sent["body"], R"({"email":"demo@velyn.example","password":"velyn-demo"})");
    EXPECT_EQ(sent["headers"]["content-type"], "application/json");
    EXPECT_TRUE(
        QString::fromStdString(sent["headers"]["user-agent"]).startsWith("Velyn/1.0.0 (macOS 14) Device/"));
}

TEST_F(AuthServiceTest, TheSignInStateFollowsTheBroadcasts) {
    // The notifier starts as unknown and changes only when a broadcast is delivered, which is why
    // each step waits instead of comparing directly.
    auto account = rig();
    AuthStateNotifier state(account->service);
    EXPECT_EQ(state.state(), AuthStatus::unknown);
    test::await(account->service.init());
    EXPECT_TRUE(test::spinUntil([&] { return state.state() == AuthStatus::unauthenticated; }));
    test::await(account->service.login(kEmail, kPassword));
    EXPECT_TRUE(test::spinUntil([&] { return state.state() == AuthStatus::authenticated; }));
    test::await(account->service.logout());
    EXPECT_TRUE(test::spinUntil([&] { return state.state() == AuthStatus::unauthenticated; }));
}

TEST_F(AuthServiceTest, SignInFailuresSayWhatHappened) {
    auto account = rig();
    // The backend's own refusal of a wrong password has a specific text; the HTML answer below has
    // none to offer and gets the general one.
    EXPECT_EQ(failureText(account->service.login(kEmail, "wrong")), "邮箱或密码错误");

    backend.scenario(
        "/api/client/login",
        {{"status", 401}, {"body", "<html>no</html>"}, {"contentType", "text/html"}, {"times", 1}});
    EXPECT_EQ(failureText(account->service.login(kEmail, kPassword)), "登录失败，请稍后重试");

    // A success status with a body that is not JSON is a read error, not a sign-in failure with a
    // message for the user.
    backend.scenario(
        "/api/client/login",
        {{"status", 200}, {"body", "<html>ok</html>"}, {"contentType", "text/html"}, {"times", 1}});
    EXPECT_THROW(test::await(account->service.login(kEmail, kPassword)), JsonReadError);

    backend.scenario("/api/client/login", {{"drop", true}}); // Qt itself resends once on a dropped connection
    EXPECT_EQ(failureText(account->service.login(kEmail, kPassword)), "网络连接失败，请检查网络后重试");
    // The drop had no times limit, so that it also met the second attempt; it stays in force until
    // cleared here.
    backend.clearScenarios();

    auto unreachable = rig({test::closedOrigin()});
    EXPECT_EQ(failureText(unreachable->service.login(kEmail, kPassword)), "网络连接失败，请检查网络后重试");

    // None of the failures above may leave a user or a stored session behind.
    EXPECT_FALSE(account->service.user());
    EXPECT_FALSE(storedSession());
}

TEST_F(AuthServiceTest, AReplyWithoutEmailKeepsTheTypedAddress) {
    auto account = rig();
    backend.scenario("/api/client/login", {{"status", 200}, {"body", R"({"token":"t-2"})"}, {"times", 1}});
    EXPECT_TRUE(test::await(account->service.login("Someone", kPassword)));
    EXPECT_EQ(account->service.user()->email, "Someone");
    EXPECT_EQ(account->service.user()->displayName, "Someone");
}

TEST_F(AuthServiceTest, AFailedSessionWriteFailsTheSignInAndKeepsThePreviousState) {
    auto account = rig();
    test::await(account->service.init());
    // Set after init, so that the start is normal and only the write during sign-in fails. The
    // session must be stored before the status changes, or a failed write would leave a user
    // signed in who is lost at the next start.
    credentials.failWrites = true;
    EXPECT_THROW(test::await(account->service.login(kEmail, kPassword)), CredentialStoreError);
    EXPECT_EQ(account->service.status(), AuthStatus::unauthenticated);
    EXPECT_FALSE(account->service.user());
    // Broadcasts are posted as the status changes: delivering what is queued brings any that was sent.
    QCoreApplication::sendPostedEvents();
    // One entry, from init: the failed sign-in announced nothing.
    EXPECT_EQ(account->broadcasts, QList<AuthStatus>{AuthStatus::unauthenticated});
}

TEST_F(AuthServiceTest, TheSessionSurvivesARestart) {
    {
        // The inner scope destroys the first rig before the second is made, so only the stores and
        // the backend carry anything over.
        auto first = rig();
        test::await(first->service.init());
        test::await(first->service.login(kEmail, kPassword));
        // Fetching also saves the client information in the preferences, where the restarted
        // service finds it.
        test::await(first->service.fetchClientInfo());
    }
    auto restarted = rig();
    test::await(restarted->service.init());
    EXPECT_EQ(restarted->service.status(), AuthStatus::authenticated);
    EXPECT_EQ(restarted->service.user()->accessToken, "demo-token-1");
    ASSERT_TRUE(restarted->clientInfo.state());
    EXPECT_TRUE(restarted->clientInfo.state()->active());
    EXPECT_TRUE(test::spinUntil([&] { return restarted->polling.isStarted(); }));

    // A second start, also while the first runs, does nothing.
    test::await(restarted->service.init());
    QCoreApplication::sendPostedEvents();
    // A restored session is announced once, as signed in, with no signed-out status before it.
    // Listeners would otherwise show the sign-in page for a moment at each start.
    EXPECT_EQ(restarted->broadcasts, QList<AuthStatus>{AuthStatus::authenticated});
}

TEST_F(AuthServiceTest, ALegacySessionMovesIntoTheCredentialStore) {
    AuthUser legacy;
    legacy.email = kEmail;
    legacy.accessToken = QStringLiteral("demo-token-1");
    // Puts the session where the move starts from: the preferences, with the credential store
    // still empty.
    preferences.values.insert(PreferenceKeys::authUser, toJsonText(legacy));
    auto account = rig();
    test::await(account->service.init());
    EXPECT_EQ(account->service.status(), AuthStatus::authenticated);
    // The text must arrive unchanged, and the old copy must be gone, so that the session exists in
    // one place only.
    EXPECT_EQ(storedSession(), toJsonText(legacy));
    EXPECT_FALSE(preferences.values.contains(PreferenceKeys::authUser));
}

TEST_F(AuthServiceTest, UnusableStoredSessionsRestoreSignedOut) {
    const std::pair<QString, QString> stored[] = {
        {"empty token", R"({"email":"a@b","accessToken":""})"},
        {"not json", "{oops"},
        {"no email", R"({"accessToken":"x"})"},
    };
    for (const auto& [what, text] : stored) {
        // Writes each text past the service, straight into the store, and starts a fresh rig on
        // it. An empty token, broken JSON and a missing email must all end as signed out, with no
        // exception from init and no polling.
        test::await(credentials.write(kSessionCredentialKey, text));
        auto account = rig();
        test::await(account->service.init());
        EXPECT_EQ(account->service.status(), AuthStatus::unauthenticated) << what.toStdString();
        EXPECT_FALSE(account->service.user());
        EXPECT_FALSE(account->polling.isStarted());
    }
}

TEST_F(AuthServiceTest, SignOutSendsNothingAndForgetsEverything) {
    auto account = rig();
    test::await(account->service.init());
    test::await(account->service.login(kEmail, kPassword));
    test::await(account->service.fetchClientInfo());
    ASSERT_TRUE(preferences.values.contains(PreferenceKeys::clientInfo));
    // A leftover under the old key must go as well; otherwise the next start could take it for a
    // session to move.
    preferences.values.insert(PreferenceKeys::authUser, "stale");
    // The sign-in starts the status poll; its first request must have landed before the slate is wiped,
    // or it would count as sent by the sign-out.
    ASSERT_TRUE(test::spinUntil([&] { return !backend.requestsTo(QStringLiteral("/api/client/poll-status")).empty(); }));
    // From here on the record holds only what the sign-out sends, which must be nothing.
    backend.forgetRequests();

    test::await(account->service.logout());
    EXPECT_TRUE(backend.requests().empty()) << backend.requests().dump();
    EXPECT_EQ(account->service.status(), AuthStatus::unauthenticated);
    EXPECT_FALSE(account->service.user());
    EXPECT_FALSE(account->clientInfo.state());
    EXPECT_FALSE(storedSession());
    EXPECT_FALSE(preferences.values.contains(PreferenceKeys::clientInfo));
    EXPECT_FALSE(preferences.values.contains(PreferenceKeys::authUser));
    EXPECT_FALSE(account->polling.isStarted());
    // Three in all: signed out from init, signed in from login, signed out from logout.
    EXPECT_TRUE(test::spinUntil([&] { return account->broadcasts.size() == 3; }));
    EXPECT_EQ(account->broadcasts.last(), AuthStatus::unauthenticated);
}

TEST_F(AuthServiceTest, SignOutGoesOnPastAFailedRemovalAndStillBroadcasts) {
    auto account = rig();
    test::await(account->service.init());
    test::await(account->service.login(kEmail, kPassword));
    preferences.values.insert(PreferenceKeys::clientInfo, "{}");
    // Set only after sign-in, so there is a stored session whose removal fails.
    credentials.failRemoves = true;
    test::AccountLogCapture log;
    // The failure is logged, not thrown: the await returns normally, and the later steps, removing
    // the client information and broadcasting, still happen.
    test::await(account->service.logout());
    EXPECT_TRUE(log.contains("sign-out could not remove the stored session"));
    EXPECT_FALSE(preferences.values.contains(PreferenceKeys::clientInfo));
    EXPECT_TRUE(test::spinUntil([&] { return account->broadcasts.size() == 3; }));
    EXPECT_EQ(account->service.status(), AuthStatus::unauthenticated);
}

TEST_F(AuthServiceTest, ClientInformationAndItsFailures) {
    auto account = rig();
    // Signed out, the call fails before it reaches the network, as the empty request list shows.
    EXPECT_EQ(subscriptionFailure(account->service.fetchClientInfo()),
              std::make_pair(SubscriptionErrorCode::unauthorized, QStringLiteral("请先登录")));
    EXPECT_TRUE(backend.requests().empty());

    test::await(account->service.login(kEmail, kPassword));
    const ClientInfo info = test::await(account->service.fetchClientInfo());
    EXPECT_TRUE(info.active());
    EXPECT_EQ(info.expiresAt(), 1893456000);
    EXPECT_EQ(account->clientInfo.state(), info);
    // The preferences hold the whole document as received, not just the values that have getters.
    EXPECT_EQ(preferences.values.value(PreferenceKeys::clientInfo), dumpJson(info.document()));
    const Json sent = backend.requestsTo("/api/client/me").at(0);
    EXPECT_EQ(sent["query"], "platform=macos");
    EXPECT_EQ(sent["headers"]["authorization"], "Bearer demo-token-1");

    // For a 401 the server's own message is shown if the body has one, else a fixed text. A 403
    // means banned even with an empty object, and a 500 is a network error with the status in its
    // text.
    const struct {
        Json scenario;
        SubscriptionErrorCode code;
        const char* message;
    } cases[] = {
        {{{"status", 401}, {"body", R"({"message":"会话已过期"})"}},
         SubscriptionErrorCode::unauthorized,
         "会话已过期"},
        {{{"status", 401}, {"body", "nope"}, {"contentType", "text/plain"}},
         SubscriptionErrorCode::unauthorized,
         "登录已失效，请重新登录"},
        {{{"status", 403}, {"body", "{}"}}, SubscriptionErrorCode::banned, "该账户已被停用"},
        {{{"status", 500}}, SubscriptionErrorCode::network, "服务器错误 500"},
        {{{"drop", true}}, SubscriptionErrorCode::network, "网络连接失败，请检查网络后重试"},
    };
    // These scenarios have no times limit and would last into the next case, so each round ends by
    // clearing them.
    for (const auto& c : cases) {
        backend.scenario("/api/client/me", c.scenario);
        EXPECT_EQ(subscriptionFailure(account->service.fetchClientInfo()),
                  std::make_pair(c.code, QString::fromUtf8(c.message)))
            << c.scenario.dump();
        backend.clearScenarios();
    }
    EXPECT_EQ(account->clientInfo.state(), info);                    // failures leave it
    EXPECT_EQ(account->service.status(), AuthStatus::authenticated); // and never sign out
}

TEST_F(AuthServiceTest, AuthenticatedCalls) {
    auto account = rig();
    // An authenticated call needs a session first; without one it fails with the request to sign
    // in.
    EXPECT_EQ(failureText(account->service.clientApi("GET", "/plans")), "请先登录");
    test::await(account->service.login(kEmail, kPassword));

    EXPECT_EQ(test::await(account->service.clientApi("GET", "/plans"))["plans"].size(), 2u);
    const Json order = test::await(account->service.clientApi(
        "POST", "/order", Json{{"plan_id", 1}, {"period", "month"}, {"method", "alipay"}}));
    EXPECT_EQ(order["order_no"], "V2026/0001");
    const Json posted = backend.requestsTo("/api/client/order").at(0);
    // The body keeps the order in which the keys were given. Sorted keys would put method first,
    // so this also pins the use of an ordered JSON type.
    EXPECT_EQ(posted["body"], R"({"plan_id":1,"period":"month","method":"alipay"})");
    EXPECT_EQ(posted["headers"]["content-type"], "application/json");
    EXPECT_EQ(posted["query"], "platform=macos");
    // A call without a body must not declare a content type.
    EXPECT_FALSE(backend.requestsTo("/api/client/plans").at(0)["headers"].contains("content-type"));

    const Json status = test::await(account->service.clientApi("GET", orderPath("V2026/0001")));
    EXPECT_EQ(status["order_no"], "V2026/0001");
    // The slash in the order number belongs to the number, not to the path, so orderPath sends
    // V2026/0001 as V2026%2F0001. The backend looks requests up by the decoded path and keeps the
    // sent form in rawPath.
    EXPECT_EQ(backend.requestsTo("/api/client/order/V2026/0001").at(0)["rawPath"],
              "/api/client/order/V2026%2F0001");

    // Four single answers to the same path: a 401 without JSON gives the fixed text, a 400 gives
    // the server's message, an empty 502 gives the status number, and a 204 with nothing to parse
    // is a read error.
    backend.scenario("/api/client/invite",
                     {{"status", 401}, {"body", "x"}, {"contentType", "text/plain"}, {"times", 1}});
    EXPECT_EQ(failureText(account->service.clientApi("GET", "/invite")), "登录已失效，请重新登录");
    backend.scenario("/api/client/invite",
                     {{"status", 400}, {"body", R"({"message":"余额不足"})"}, {"times", 1}});
    EXPECT_EQ(failureText(account->service.clientApi("GET", "/invite")), "余额不足");
    backend.scenario("/api/client/invite", {{"status", 502}, {"body", ""}, {"times", 1}});
    EXPECT_EQ(failureText(account->service.clientApi("GET", "/invite")), "服务器错误 502");
    backend.scenario("/api/client/invite", {{"status", 204}, {"body", ""}, {"times", 1}});
    EXPECT_THROW(test::await(account->service.clientApi("GET", "/invite")), JsonReadError);
    // Made after the other cases, from the session that the first rig stored, because only the
    // stalled request should run under the short limit.
    const auto waiting = restartedWithShortAnswerWait();
    backend.scenario("/api/client/invite", {{"stall", true}, {"times", 1}});
    EXPECT_EQ(failureText(waiting->service.clientApi("GET", "/invite")), "网络连接失败，请检查网络后重试");
    // Getting no answer is not a refusal, so the session stays.
    EXPECT_EQ(waiting->service.status(), AuthStatus::authenticated);
}

TEST_F(AuthServiceTest, TheSubscriptionDownload) {
    auto account = rig();
    // Signed out, the download gives no value instead of an error, and sends nothing.
    EXPECT_EQ(test::await(account->service.fetchSubscription()), std::nullopt);
    EXPECT_TRUE(backend.requests().empty());

    test::await(account->service.login(kEmail, kPassword));
    const auto response = test::await(account->service.fetchSubscription());
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->content.startsWith("mixed-port: 7890"));
    EXPECT_EQ(response->expire, 1893456000);
    const Json download = backend.requestsTo("/sub/sub-demo").at(0);
    // The download announces itself with a clash.meta prefix before the usual user agent.
    EXPECT_EQ(download["headers"]["user-agent"],
              ("clash.meta " + account->identity.userAgent()).toStdString());
    // The subscription link gets neither the bearer token nor the platform query that the client
    // calls carry.
    EXPECT_FALSE(download["headers"].contains("authorization"));
    EXPECT_EQ(download["query"], "");

    // The expiry falls back to the client information when the header has none.
    backend.control(
        {{"cmd", "account"}, {"usageHeader", "upload=1; download=2; total=3"}, {"expiresAt", 1900000000}});
    // This header has usage numbers but no expire pair, so the account's 1900000000 is used. With
    // no header at all, as in the next step, the result is the same.
    EXPECT_EQ(test::await(account->service.fetchSubscription())->expire, 1900000000);
    backend.control({{"cmd", "account"}, {"usageHeader", nullptr}});
    EXPECT_EQ(test::await(account->service.fetchSubscription())->expire, 1900000000);
}

TEST_F(AuthServiceTest, SubscriptionFailuresCarryTheirCodes) {
    auto account = rig();
    test::await(account->service.login(kEmail, kPassword));
    // The codes decide how a failure is treated: 403 is banned, 404 means the link was reset and
    // asks for a new sign-in, the rest is network. A 203 is refused as well, although it is in the
    // success range.
    const struct {
        Json scenario;
        SubscriptionErrorCode code;
        const char* message;
    } downloads[] = {
        {{{"status", 403}}, SubscriptionErrorCode::banned, "订阅已停用"},
        {{{"status", 404}}, SubscriptionErrorCode::unauthorized, "订阅链接已重置，请重新登录"},
        {{{"status", 500}}, SubscriptionErrorCode::network, "订阅暂时不可用（500），请稍后再试"},
        {{{"status", 203}}, SubscriptionErrorCode::network, "订阅暂时不可用（203），请稍后再试"},
        {{{"drop", true}}, SubscriptionErrorCode::network, "网络连接失败，请检查网络后重试"},
    };
    for (const auto& c : downloads) {
        backend.scenario("/sub/sub-demo", c.scenario);
        EXPECT_EQ(subscriptionFailure(account->service.fetchSubscription()),
                  std::make_pair(c.code, QString::fromUtf8(c.message)))
            << c.scenario.dump();
        backend.clearScenarios();
    }
    {
        // The timeout has its own text here, unlike the dropped connection above. The block ends
        // this second rig before the remaining cases go on with the first.
        const auto waiting = restartedWithShortAnswerWait();
        backend.scenario("/sub/sub-demo", {{"stall", true}, {"times", 1}});
        EXPECT_EQ(
            subscriptionFailure(waiting->service.fetchSubscription()),
            std::make_pair(SubscriptionErrorCode::network, QStringLiteral("连接超时，请检查网络后重试")));
    }

    // Both flags are off, and disabled wins over inactive. Once enabled is back on, the account is
    // still inactive, and the same call reports expired.
    backend.control({{"cmd", "account"}, {"active", false}, {"enabled", false}});
    EXPECT_EQ(subscriptionFailure(account->service.fetchSubscription()),
              std::make_pair(SubscriptionErrorCode::banned, QStringLiteral("订阅已停用")));
    backend.control({{"cmd", "account"}, {"enabled", true}});
    EXPECT_EQ(subscriptionFailure(account->service.fetchSubscription()),
              std::make_pair(SubscriptionErrorCode::expired, QStringLiteral("没有有效套餐")));
    // An answer without a sub object counts as having no active plan.
    backend.scenario("/api/client/me", {{"body", R"({"tips":[]})"}, {"times", 1}});
    EXPECT_EQ(subscriptionFailure(account->service.fetchSubscription()).first,
              SubscriptionErrorCode::expired);
    // Here the client information is refused, not the download, so the message speaks of the
    // account instead of the subscription.
    backend.scenario("/api/client/me", {{"status", 403}, {"times", 1}});
    EXPECT_EQ(subscriptionFailure(account->service.fetchSubscription()),
              std::make_pair(SubscriptionErrorCode::banned, QStringLiteral("该账户已被停用")));
}

TEST_F(AuthServiceTest, ASubscriptionAddressThatIsNotHttpIsRefused) {
    auto account = rig();
    test::await(account->service.login(kEmail, kPassword));
    // The link comes from the server's answer. Only its scheme is at fault here, since the plan is
    // active, so the refusal must come from the check on the address.
    backend.scenario("/api/client/me",
                     {{"body", R"({"sub":{"active":true,"url":"file:///etc/passwd"}})"}, {"times", 1}});
    test::AccountLogCapture log;
    EXPECT_EQ(subscriptionFailure(account->service.fetchSubscription()).first,
              SubscriptionErrorCode::network);
    EXPECT_TRUE(log.contains("refused a link with the scheme \"file\""));
}

TEST(ParseExpire, ReadsTheExpirePair) {
    // Spaces around the name and the number are ignored, the name must be in lower case, and a
    // missing or non-numeric value gives 0. A malformed pair such as a=b=c is passed over and the
    // search goes on to the next one.
    const std::pair<const char*, qint64> cases[] = {
        {"upload=1; download=2; total=3; expire=1700000000", 1700000000},
        {" expire = 42 ", 42},
        {"expire=", 0},
        {"expire=soon", 0},
        {"Expire=5", 0},
        {"a=b=c; expire=7", 7},
        {"", 0},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(VelynAuthService::parseExpire(header), expected) << header;
}

TEST(AuthUserJson, WritesTheSixKeysInOrderAndReadsThemBack) {
    AuthUser user;
    user.email = "a@b";
    user.accessToken = "t";
    // The exact text pins the stored format: unset displayName and expiresAt are written as null,
    // while the unset id and refreshToken are empty strings.
    EXPECT_EQ(
        toJsonText(user),
        R"({"id":"","email":"a@b","displayName":null,"accessToken":"t","refreshToken":"","expiresAt":null})");
    // The date has milliseconds and a UTC mark, so a loss of either on the way through the text
    // could show up in the comparison.
    user.expiresAt = QDateTime::fromString("2026-01-02T03:04:05.000Z", Qt::ISODateWithMs);
    EXPECT_EQ(fromJsonText<AuthUser>(toJsonText(user)), user);
    // A field of the wrong type is an error, not a reason to fall back to an empty value.
    EXPECT_THROW(fromJsonText<AuthUser>(R"({"email":7})"), JsonReadError);
}

TEST(ClientInfoGetters, DefaultsAndTypes) {
    // A missing value gives a default suited to its getter: false, 0, the plans page of the site,
    // or an empty string. Missing tips give no value, which keeps them apart from an empty list.
    const ClientInfo empty;
    EXPECT_FALSE(empty.active());
    EXPECT_EQ(empty.expiresAt(), 0);
    EXPECT_EQ(empty.buyUrl(), siteOrigin() + "/user/plans");
    EXPECT_EQ(empty.inviteBadge(), "");
    EXPECT_EQ(empty.tips(), std::nullopt);
    const ClientInfo full(Json::parse(
        R"({"sub":{"active":true,"expires_at":1700000000.9},"invite":{"badge":"NEW","badge_id":"b"},"tg_group_url":"g","tips":["x"]})"));
    EXPECT_TRUE(full.active());
    // A fractional time is cut, not rounded: 1700000000.9 becomes 1700000000.
    EXPECT_EQ(full.expiresAt(), 1700000000);
    EXPECT_EQ(full.inviteBadgeId(), "b");
    EXPECT_EQ(full.tgGroupUrl(), "g");
    EXPECT_EQ(full.tips(), QStringList{"x"});
    // Defaults stand in only for what is missing; a number as the address or a string in place of
    // the sub object raises a read error.
    EXPECT_THROW(ClientInfo(Json::parse(R"({"buy_url":5})")).buyUrl(), JsonReadError);
    EXPECT_THROW(ClientInfo(Json::parse(R"({"sub":"x"})")).active(), JsonReadError);
}

} // namespace
} // namespace velyn
