#pragma once

// Stand-ins that the still pictures and the screen benchmarks share: services over state of their own,
// arranged by the caller, whose operations do nothing.

#include "common/completer.h"
#include "dashboard/cards/card_services.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "proxies/node_selector_services.h"
#include "services/quick_connect.h"
#include "state/settings_providers.h"
#include "state/state_container.h"

#include <memory>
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

// The dashboard cards' operations, which do nothing: the user is the one of `email` (none while it is
// empty). The state is the subclass's.
class NoOpCardServices : public DashboardCardServices {
public:
    explicit NoOpCardServices(AuthStatus status = AuthStatus::unauthenticated, QString user = {})
        : auth(status)
        , email(std::move(user)) {}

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
    QCoro::Task<void> retryTun() override { co_return; }
    QCoro::Task<void> updateProfile(Profile) override { co_return; }
    void showNotifier(const QString&) override {}

    Notifier<std::optional<ClientInfo>> info{std::nullopt};
    Notifier<AuthStatus> auth;
    QString email;
};

// The dashboard cards' services over a container of their own.
class QuietCardServices : public NoOpCardServices {
public:
    ProviderContainer& ref() override { return container; }

    ProviderContainer container;
    // The settings live only while watched; in the program the settings saver watches them.
    Subscription keepConfig =
        container.listen(patchClashConfigProvider, [](const ClashConfig&, const ClashConfig&) {});
};

// The node selector's services over a container of their own, made from `start`, and quick connect with
// nothing behind it. The operations do nothing; while `holdTests`, a latency test the sheet starts stays
// running until the services go, so that the tiles show as being tested.
class QuietNodeSelectorServices : public NodeSelectorServices {
public:
    QuietNodeSelectorServices(const Config& start, bool holdTests)
        : container(buildConfigOverrides(start))
        , quickConnect(std::make_unique<StillQuickConnectHost>(start.appSettingProps.testUrl))
        , m_holdTests(holdTests) {}
    ~QuietNodeSelectorServices() override { m_gate.complete(); }

    ProviderContainer& ref() override { return container; }
    Notifier<bool>& quickConnectAuto() override { return quickConnect.autoFlag(); }
    void setQuickConnectAuto(bool value) override { quickConnect.setAuto(value); }
    QCoro::Task<void> applyLeaf(QString, QList<Group>) override { co_return; }
    QCoro::Task<void> pickAndApply() override { co_return; }
    QCoro::Task<void> refreshSubscriptionManually() override { co_return; }
    QCoro::Task<void> delayTest(QList<Proxy>) override {
        if (m_holdTests) {
            const Completer<void> gate = m_gate;
            co_await gate.future();
        }
    }

    ProviderContainer container;
    // The settings live only while watched; in the program the settings saver watches them.
    Subscription keepSettings = container.listen(configProvider, [](const Config&, const Config&) {});
    QuickConnect quickConnect;

private:
    bool m_holdTests;
    Completer<void> m_gate;
};

} // namespace velyn::screenshots
