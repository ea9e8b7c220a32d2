#pragma once

// The screen test harness: everything a screen of the account, shell and settings subsystem reaches,
// in memory and under the test's control, around a shown root view.
//
//     class MyScreenTest : public ScreenTest {};        // or hold a ScreenHarness yourself
//
//     TEST_F(MyScreenTest, SomethingHappens) {
//         harness.signIn();                                   // the account, as the screen will find it
//         harness.pages->show(new MyScreen(harness.services)); // any page into the page host
//         harness.settle();                                   // the fade ends, queued work runs
//         harness.click(harness.find<QAbstractButton>("main"));
//         EXPECT_EQ(harness.browser.opened, QStringList{...});
//         EXPECT_EQ(harness.currentPageName(), "welcome");
//     }
//
// What is in it:
// - `services` (`TestScreenServices`, the screens' `ScreenServices`): a state container made with the
//   test's overrides (none stored: an empty database), the account service `account` (`ScreenAuthService`),
//   the account state with its refresh allowance, preferences in memory, and the controller operations
//   counted (`stopProxyCalls`, …) with optional gates that hold them open. `services.events` lists, in
//   order, the operations called and the state changes they made ("logout", "accountStatus=normal",
//   "authState=unauthenticated", "page=welcome", …): the place to check orders.
// - Time: the toolkit's time is a `ManualUiClock` (`tick`, `settle`); the wall clock (`Clock::instance()`,
//   which the refresh allowance reads) is `wallClock`, a `ManualClock`.
// - The program's folders in a temporary directory, the credential store in memory, the browser and the
//   clipboard recorded (`browser.opened`, `clipboard.texts`).
// - A shown root (420 × 760: the narrow layout) holding a `TopLevelPages` (`pages`) under an `OverlayHost`
//   (`overlay`), with a localisation scope. Its factories make the real `InvalidAccountView` and, for the
//   welcome page and the home shell, placeholders named "welcome" and "home" (override them in `Options`).

#include "account/fakes.h"
#include "controller/empty_storage.h"

#include "account/auth_service.h"
#include "account/web_links.h"
#include "common/clock.h"
#include "common/completer.h"
#include "l10n/message_locale.h"
#include "screen_services.h"
#include "state/account_providers.h"
#include "state/state_container.h"
#include "storage/app_path.h"
#include "storage/credential_store.h"
#include "top_level_pages.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velyn::test {

// The account service in memory. `status()` and `user()` follow sign-in and sign-out at once, and the new
// state reaches `state` (the screens' `authStateProvider`) from the event loop, as the real service
// broadcasts it. The test sets the answers.
class ScreenAuthService final : public AuthService {
public:
    explicit ScreenAuthService(QStringList& events);
    ~ScreenAuthService() override;

    AuthStatus status() const override { return m_status; }
    std::optional<AuthUser> user() const override;

    // Succeeds for `password` == `acceptedPassword`, else fails with `loginFailure` (a user text).
    QCoro::Task<bool> login(QString email, QString password) override;
    QCoro::Task<void> logout() override;
    // `clientInfo`, or `clientInfoFailure` when set; waits for `fetchGate` first when one is set.
    QCoro::Task<ClientInfo> fetchClientInfo() override;
    // The reply set for the path in `apiReplies` (an empty object otherwise), or `apiFailure` when set.
    QCoro::Task<Json> clientApi(QByteArray method, QString path,
                                std::optional<Json> body = std::nullopt) override;
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override { co_return std::nullopt; }
    QCoro::Task<void> refreshSession() override { co_return; }

    // Puts the account in a state now, `state` included (no broadcast to wait for): for setting up a test.
    void setSignedIn(bool signedIn, const QString& email = QStringLiteral("demo@velyn.example"));

    // The sign-in state the screens watch.
    Notifier<AuthStatus> state{AuthStatus::unknown};

    QString acceptedPassword = QStringLiteral("velyn-demo");
    QString loginFailure = QStringLiteral("邮箱或密码错误");
    ClientInfo clientInfo;
    std::exception_ptr clientInfoFailure;
    std::optional<Completer<void>> fetchGate;
    QHash<QString, Json> apiReplies;
    std::exception_ptr apiFailure;

    int logins = 0;
    int logouts = 0;
    int fetches = 0;
    // Every authenticated call as "METHOD path".
    QStringList apiCalls;

private:
    void setStatus(AuthStatus status);

    QStringList& m_events;
    AuthStatus m_status = AuthStatus::unknown;
    QString m_email;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The screens' services of a test: see the top of this file.
class TestScreenServices final : public ScreenServices {
public:
    explicit TestScreenServices(const std::vector<Override>& overrides);
    ~TestScreenServices() override;

    ProviderContainer& ref() override { return container; }
    AuthService& auth() override { return account; }
    Notifier<AuthStatus>& authState() override { return account.state; }
    AccountStatusNotifier& accountStatus() override { return status; }
    StringPreferencesOpener preferences() override { return storedPreferences.opener(); }
    QCoro::Task<void> stopProxy() override;
    QCoro::Task<void> refreshSubscriptionNow() override;
    QCoro::Task<void> openBuyPage() override;
    void printLine(const QString& line) override { consoleLines << line; }

    // First: the account service and the state record into it.
    QStringList events;
    ProviderContainer container;
    ScreenAuthService account{events};
    AccountStatusNotifier status;
    MemoryStringPreferences storedPreferences;

    int stopProxyCalls = 0;
    int refreshCalls = 0;
    int buyPageCalls = 0;
    // Held open until completed, when set.
    std::optional<Completer<void>> refreshGate;
    // Runs inside `refreshSubscriptionNow` (what the refresh would change), when set.
    std::function<void()> onRefresh;
    QStringList consoleLines;

private:
    std::vector<Subscription> m_subscriptions;
};

// The browser, recorded.
class RecordingBrowser final : public BrowserOpener {
public:
    RecordingBrowser() { setBrowserOpener(this); }
    ~RecordingBrowser() override { setBrowserOpener(nullptr); }
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;
    void open(const QUrl& address) override { opened << address.toString(); }
    QStringList opened;
};

// The clipboard, recorded.
class RecordingClipboard final : public TextClipboard {
public:
    RecordingClipboard() { setTextClipboard(this); }
    ~RecordingClipboard() override { setTextClipboard(nullptr); }
    RecordingClipboard(const RecordingClipboard&) = delete;
    RecordingClipboard& operator=(const RecordingClipboard&) = delete;
    void setText(const QString& text) override { texts << text; }
    QStringList texts;
};

class ScreenHarness {
public:
    struct Options {
        // Start values and stand-ins of the state container (on top of an empty database).
        std::vector<Override> overrides;
        // The welcome page and the home shell; named placeholders when empty.
        std::function<QWidget*(ScreenServices&)> welcomePage;
        std::function<QWidget*(ScreenServices&)> homePage;
        QSize size{420, 760};
        MessageLocale locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")};
        // The wall clock's start, in milliseconds since the epoch (2025-01-01T00:00:00Z).
        qint64 wallClockMillis = 1735689600000;
    };

    ScreenHarness();
    explicit ScreenHarness(Options options);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // Signs the account in (or out) at once, with an account state.
    void signIn(AccountStatus accountStatus = AccountStatus::normal);
    void signOut();

    // Delivers what is queued (posted events, deferred deletions), without moving time.
    static void flush();
    // Moves the toolkit's time once what was just started is ticking.
    void tick(std::chrono::milliseconds by);
    // Lets fades and transitions finish and queued work run.
    void settle(std::chrono::milliseconds by = std::chrono::milliseconds(400));

    // A left click in the middle of the widget; then what it queued runs.
    void click(QWidget* widget);
    // Focuses the widget and types the text into it.
    void type(QWidget* widget, const QString& text);
    // The widget of that object name in the root (pages, overlay and all), or none.
    template <typename T = QWidget> T* find(const QString& objectName) const {
        return root->findChild<T*>(objectName);
    }
    // The object name of the page the host shows ("splash", "welcome", "home", "invalidAccount").
    QString currentPageName() const;

    // Members in the order they are made (and the reverse of the order they go).
    Options options;
    // Outlives every timer and animation started under it.
    ManualUiClock clock;
    ManualClock wallClock;
    ScopedClock scopedWallClock{wallClock};
    QTemporaryDir dir;
    ScopedAppPath paths;
    MemoryCredentialStore credentials;
    ScopedCredentialStore scopedCredentials{credentials};
    TestScreenServices services;
    RecordingBrowser browser;
    RecordingClipboard clipboard;
    std::unique_ptr<QWidget> root;
    TopLevelPages* pages = nullptr;
    OverlayHost* overlay = nullptr;
};

// A test fixture with one harness.
class ScreenTest : public ::testing::Test {
protected:
    ScreenHarness harness;
};

} // namespace velyn::test
