#pragma once

// The dashboard cards' test fixture: a recording `DashboardCardServices` over a state container of its
// own, the toolkit's time (`clock`) and the wall clock (`wallClock`) under the test's hand, a recorded
// browser, and a shown root (420 × 760) with an overlay over it, into which `place` puts a card.

#include "controller/empty_storage.h"
#include "views/view_fixture.h"

#include "account/auth_service.h"
#include "account/web_links.h"
#include "common/clock.h"
#include "common/completer.h"
#include "config_build/profile_extension.h"
#include "dashboard/cards/card_services.h"
#include "enum/enum_support.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "state/account_providers.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velyn::test {

using namespace std::chrono_literals;

// The browser, recorded.
class RecordingOpener final : public BrowserOpener {
public:
    RecordingOpener() { setBrowserOpener(this); }
    ~RecordingOpener() override { setBrowserOpener(nullptr); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;
    void open(const QUrl& address) override { opened << address.toString(); }
    QStringList opened;
};

// A signed-out account that the purchase flow only asks whether anybody is signed in.
class IdleAccount final : public AuthService {
public:
    AuthStatus status() const override { return AuthStatus::unauthenticated; }
    std::optional<AuthUser> user() const override { return std::nullopt; }
    QCoro::Task<bool> login(QString, QString) override { co_return false; }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<ClientInfo> fetchClientInfo() override { co_return ClientInfo(); }
    QCoro::Task<Json> clientApi(QByteArray, QString, std::optional<Json>) override {
        co_return Json::object();
    }
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override { co_return std::nullopt; }
    QCoro::Task<void> refreshSession() override { co_return; }
};

// No purchase page: the purchase flow falls back to the purchase address of the client information.
class NoPurchasePage final : public PurchaseHost {
public:
    bool hasRootNavigator() const override { return false; }
    QCoro::Task<std::optional<bool>> pushPurchasePage() override { co_return std::nullopt; }
    void showBottomMessage(const QString&, std::chrono::milliseconds) override {}
    QCoro::Task<void> refreshSubscriptionNow() override { co_return; }
};

// The cards' services: state of their own, the operations recorded in `calls` ("addCheckIp",
// "changeMode(global)", "updateTun", "retryTun", "updateProfile(7)", "openBuyPage") and the messages in
// `notices`. The purchase goes through the program's own purchase flow with no purchase page, so it opens the
// client information's purchase address in the (recorded) browser.
class RecordingCardServices final : public DashboardCardServices {
public:
    RecordingCardServices()
        : container(emptyStorageOverrides()) {
        markScriptsLoaded(container);
    }

    ProviderContainer& ref() override { return container; }
    Notifier<std::optional<ClientInfo>>& clientInfo() override { return info; }
    Notifier<AuthStatus>& authState() override { return auth; }
    std::optional<AuthUser> currentUser() override {
        if (auth.state() != AuthStatus::authenticated)
            return std::nullopt;
        AuthUser user;
        user.email = email;
        return user;
    }

    QCoro::Task<void> addCheckIp() override {
        calls << QStringLiteral("addCheckIp");
        co_return;
    }
    QCoro::Task<void> openBuyPage() override {
        calls << QStringLiteral("openBuyPage");
        const std::optional<ClientInfo> current = info.state();
        co_await velyn::openBuyPage(purchase, account, current);
    }
    QCoro::Task<void> changeMode(Mode mode) override {
        calls << QStringLiteral("changeMode(%1)").arg(enumQName(mode));
        co_return;
    }
    QCoro::Task<void> updateTun() override {
        calls << QStringLiteral("updateTun");
        co_return;
    }
    QCoro::Task<void> retryTun() override {
        calls << QStringLiteral("retryTun");
        co_return;
    }
    // Keeps the profile's updating flag on while it runs, like the controller; waits for `updateGate`
    // when set and then fails with `updateFailure` when set.
    QCoro::Task<void> updateProfile(Profile profile) override {
        calls << QStringLiteral("updateProfile(%1)").arg(profile.id);
        const QString key = ProfileExtension::updatingKey(profile);
        container.notifier(isUpdatingProvider(key)).setState(true);
        std::exception_ptr failure = updateFailure;
        if (updateGate) {
            const Completer<void> gate = *updateGate;
            co_await gate;
        }
        container.notifier(isUpdatingProvider(key)).setState(false);
        if (failure)
            std::rethrow_exception(failure);
    }
    void showNotifier(const QString& text) override { notices << text; }

    // The state of the run, one call each.
    void setStarted(bool started) {
        container.notifier(runTimeProvider).setState(started ? std::optional<qint64>(1000) : std::nullopt);
    }
    void setProfiles(const QList<Profile>& profiles, std::optional<qint64> current) {
        container.notifier(profilesProvider).setState(profiles);
        container.notifier(currentProfileIdProvider).setState(current);
    }
    void setConfig(const std::function<ClashConfig(ClashConfig)>& change) {
        container.notifier(patchClashConfigProvider).update(change);
    }
    void signIn(const QString& address) {
        email = address;
        auth.setState(AuthStatus::authenticated);
    }

    ProviderContainer container;
    Notifier<std::optional<ClientInfo>> info{std::nullopt};
    Notifier<AuthStatus> auth{AuthStatus::unauthenticated};
    QString email;
    IdleAccount account;
    NoPurchasePage purchase;
    std::optional<Completer<void>> updateGate;
    std::exception_ptr updateFailure;
    QStringList calls;
    QStringList notices;
};

class CardTest : public ViewTest {
protected:
    CardTest() {
        AppLocalizations::load(englishLocale());
        showRoot({.size = QSize(420, 760)});
    }

    // Puts a card into the root, above a stretch, and lets it lay out.
    template <typename T> T* place(T* card) {
        layout->insertWidget(stretched ? layout->count() - 1 : layout->count(), card);
        if (!stretched) {
            layout->addStretch(1);
            stretched = true;
        }
        flush();
        return card;
    }

    // Milliseconds since the epoch of a moment in the test's time zone.
    static qint64 at(int year, int month, int day, int hour = 12, int minute = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
    }

    // Members in the order they are made (and the reverse of the order they go).
    ManualClock wallClock = ManualClock::atMillis(at(2025, 5, 20));
    ScopedClock scopedWallClock{wallClock};
    RecordingOpener browser;
    RecordingCardServices services;
    bool stretched = false;
};

} // namespace velyn::test
