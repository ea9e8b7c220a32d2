#include "screens/screen_harness.h"

#include "support/ui_flush.h"

#include "common/error_text.h"
#include "enum/enum_support.h"
#include "invalid_account_view.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace velyn::test {

// ---- Account service
// ----------------------------------------------------------------------------------------

ScreenAuthService::ScreenAuthService(QStringList& events)
    : m_events(events) {}

// A broadcast may still be queued on the application object, which outlives this service. Its
// lambda holds its own share of the flag, so it can read false there and leave `this` untouched.
ScreenAuthService::~ScreenAuthService() {
    *m_alive = false;
}

std::optional<AuthUser> ScreenAuthService::user() const {
    if (m_status != AuthStatus::authenticated)
        return std::nullopt;
    AuthUser user;
    user.email = m_email;
    user.accessToken = QStringLiteral("screen-test-token");
    return user;
}

void ScreenAuthService::setSignedIn(bool signedIn, const QString& email) {
    m_email = email;
    // Set before `state`, so a listener that asks `status()` or `user()` already gets the new
    // answer.
    m_status = signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated;
    state.setState(m_status);
}

void ScreenAuthService::setStatus(AuthStatus status) {
    // A login and a logout with no flush between them leave `status()` at unauthenticated at once,
    // while `state` still receives authenticated and then unauthenticated, since each queued call
    // carries its own value.
    m_status = status;
    // Broadcast from the event loop, like the real service: the screens hear of it a moment later.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = m_alive, status] {
            if (*alive)
                state.setState(status);
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> ScreenAuthService::login(QString email, QString password) {
    ++logins;
    m_events << QStringLiteral("login");
    // A refused password throws before the address or the status is touched, though the attempt is
    // already counted and logged.
    if (password != acceptedPassword)
        throw UserFacingError(loginFailure);
    m_email = email;
    setStatus(AuthStatus::authenticated);
    co_return true;
}

QCoro::Task<void> ScreenAuthService::logout() {
    ++logouts;
    m_events << QStringLiteral("logout");
    m_email.clear();
    setStatus(AuthStatus::unauthenticated);
    co_return;
}

QCoro::Task<ClientInfo> ScreenAuthService::fetchClientInfo() {
    ++fetches;
    m_events << QStringLiteral("fetchClientInfo");
    if (fetchGate) {
        // Copied into the coroutine's frame, so the test can clear or replace `fetchGate` while
        // this call waits. The failure is read after the wait and can still be set during it.
        const Completer<void> gate = *fetchGate;
        co_await gate;
    }
    if (clientInfoFailure)
        std::rethrow_exception(clientInfoFailure);
    co_return clientInfo;
}

// Replies are looked up by path alone: a GET and a POST to one path get the same answer, and the
// body is ignored.
QCoro::Task<Json> ScreenAuthService::clientApi(QByteArray method, QString path, std::optional<Json>) {
    apiCalls << QString::fromLatin1(method) + QLatin1Char(' ') + path;
    if (apiFailure)
        std::rethrow_exception(apiFailure);
    co_return apiReplies.value(path, Json::object());
}

// ---- Services
// -----------------------------------------------------------------------------------------------

namespace {

std::vector<Override> withEmptyStorage(const std::vector<Override>& overrides) {
    std::vector<Override> all = emptyStorageOverrides();
    all.insert(all.end(), overrides.begin(), overrides.end());
    return all;
}

} // namespace

TestScreenServices::TestScreenServices(const std::vector<Override>& overrides)
    : container(withEmptyStorage(overrides)) {
    markScriptsLoaded(container);
    // Both listeners write to `events` through `this`. The subscriptions are kept in the last
    // member declared, so they are destroyed before the notifiers and the list.
    m_subscriptions.push_back(status.listen([this](AccountStatus, AccountStatus next) {
        events << QStringLiteral("accountStatus=") + enumQName(next);
    }));
    m_subscriptions.push_back(account.state.listen(
        [this](AuthStatus, AuthStatus next) { events << QStringLiteral("authState=") + enumQName(next); }));
}

TestScreenServices::~TestScreenServices() = default;

QCoro::Task<void> TestScreenServices::stopProxy() {
    ++stopProxyCalls;
    events << QStringLiteral("stopProxy");
    co_return;
}

QCoro::Task<void> TestScreenServices::refreshSubscriptionNow() {
    ++refreshCalls;
    events << QStringLiteral("refreshSubscriptionNow");
    if (refreshGate) {
        const Completer<void> gate = *refreshGate;
        co_await gate;
    }
    // Runs after the gate, so what the refresh changes stays unseen while a test holds the call
    // open.
    if (onRefresh)
        onRefresh();
}

QCoro::Task<void> TestScreenServices::openBuyPage() {
    ++buyPageCalls;
    events << QStringLiteral("openBuyPage");
    co_return;
}

// ---- Harness
// ------------------------------------------------------------------------------------------------

namespace {

QWidget* placeholder(const QString& name) {
    auto* page = new QLabel(name);
    page->setObjectName(name);
    page->setAlignment(Qt::AlignCenter);
    return page;
}

} // namespace

ScreenHarness::ScreenHarness()
    : ScreenHarness(Options{}) {}

// The initialisers follow the member order: `options` comes first because the clock's start and
// the services' overrides are read from it.
ScreenHarness::ScreenHarness(Options givenOptions)
    : options(std::move(givenOptions))
    , wallClock(ManualClock::atMillis(options.wallClockMillis))
    , paths(AppDirectories{dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("tmp")),
                           dir.filePath(QStringLiteral("downloads"))})
    , services(options.overrides) {
    AppLocalizations::load(options.locale);

    root = std::make_unique<QWidget>();
    root->resize(options.size);
    new LocalizationScope(options.locale, root.get());
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(0, 0, 0, 0);

    TopLevelPages::Factories factories;
    factories.welcome = [this] {
        return options.welcomePage ? options.welcomePage(services) : placeholder(QStringLiteral("welcome"));
    };
    factories.home = [this] {
        return options.homePage ? options.homePage(services) : placeholder(QStringLiteral("home"));
    };
    factories.invalidAccount = [this](InvalidAccountReason reason) -> QWidget* {
        return new InvalidAccountView(services, reason);
    };
    pages = new TopLevelPages(std::move(factories), root.get());
    layout->addWidget(pages);
    // `pages` is the context object, so the connection goes with it. A switch to no page is logged
    // as a bare "page=".
    QObject::connect(pages, &TopLevelPages::pageChanged, pages, [this](QWidget* page) {
        services.events << QStringLiteral("page=") + (page ? page->objectName() : QString());
    });
    overlay = new OverlayHost(*root);
    root->show();
    flush();
}

ScreenHarness::~ScreenHarness() {
    // Everything left (pages closing, objects waiting for deletion) goes while the manual clock still
    // drives it; left to the next test, its animations would run on the real clock.
    root.reset();
    flush();
}

void ScreenHarness::signIn(AccountStatus accountStatus) {
    services.account.setSignedIn(true);
    switch (accountStatus) {
    case AccountStatus::normal:
        services.status.setNormal();
        break;
    case AccountStatus::banned:
        services.status.setBanned();
        break;
    case AccountStatus::expired:
        services.status.setExpired();
        break;
    }
}

void ScreenHarness::signOut() {
    services.account.setSignedIn(false);
}

void ScreenHarness::flush() {
    flushQueued();
}

void ScreenHarness::tick(std::chrono::milliseconds by) {
    // The first flush lets queued work start its timers and animations at the present time, so the
    // step counts for them; the last one delivers what they queued when they fired.
    flush();
    clock.advance(by);
    flush();
}

void ScreenHarness::settle(std::chrono::milliseconds by) {
    // Two steps, so that something started at the end of the first also gets its time: the default
    // 400 ms moves the clock 800 ms in all.
    tick(by);
    tick(by);
}

void ScreenHarness::click(QWidget* widget) {
    // A failed assertion leaves only this helper: the test itself goes on, with no click sent.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    flush();
}

void ScreenHarness::type(QWidget* widget, const QString& text) {
    ASSERT_NE(widget, nullptr);
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(widget, text);
    flush();
}

QString ScreenHarness::currentPageName() const {
    const QWidget* page = pages->current();
    return page ? page->objectName() : QString();
}

} // namespace velyn::test
