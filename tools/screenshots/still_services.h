#pragma once

// Stand-ins that the still pictures and the screen benchmarks share: services over state of their own,
// arranged by the caller, whose operations do nothing.

#include "models/clash_config.h"
#include "providers/settings_providers.h"
#include "providers/state_container.h"
#include "services/quick_connect.h"
#include "views/dashboard/cards/card_services.h"

#include <optional>
#include <utility>

namespace velyn::screenshots {

// Quick connect with nothing behind it: only its switch is read.
class StillQuickConnectHost final : public QuickConnectHost {
public:
    explicit StillQuickConnectHost(QString testUrl)
        : m_testUrl(std::move(testUrl)) {}

    QList<Group> groups() const override { return {}; }
    DelayMap delayMap() const override { return {}; }
    QString testUrl() const override { return m_testUrl; }
    QCoro::Task<void> delayTest(QList<Proxy>) override { co_return; }
    void updateCurrentSelectedMap(const QString&, const QString&) override {}
    QCoro::Task<void> changeProxy(QString, QString) override { co_return; }
    void updateGroupsDebounce() override {}

private:
    QString m_testUrl;
};

// The dashboard cards' services: the user is the one of `email` (none while it is empty), and the
// operations do nothing.
class QuietCardServices : public DashboardCardServices {
public:
    ProviderContainer& ref() override { return container; }
    Notifier<std::optional<ClientInfo>>& clientInfo() override { return info; }
    Notifier<AuthStatus>& authState() override { return auth; }
    std::optional<AuthUser> currentUser() override {
        if (email.isEmpty())
            return std::nullopt;
        AuthUser user;
        user.email = email;
        return user;
    }
    QCoro::Task<void> addCheckIp() override { co_return; }
    QCoro::Task<void> openBuyPage() override { co_return; }
    QCoro::Task<void> changeMode(Mode) override { co_return; }
    QCoro::Task<void> updateTun() override { co_return; }
    QCoro::Task<void> updateProfile(Profile) override { co_return; }
    void showNotifier(const QString&) override {}

    ProviderContainer container;
    Notifier<std::optional<ClientInfo>> info{std::nullopt};
    Notifier<AuthStatus> auth{AuthStatus::unauthenticated};
    QString email;
    // The settings live only while watched; in the program the settings saver watches them.
    Subscription keepConfig =
        container.listen(patchClashConfigProvider, [](const ClashConfig&, const ClashConfig&) {});
};

} // namespace velyn::screenshots
