#pragma once

#include "account/account_models.h"
#include "common/notifier.h"
#include "enum/enums.h"
#include "state/global_state.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velyn {

class AppController;
class ProviderContainer;
class QuickConnect;
class ScreenServices;

// What the dashboard's own screens (header, status dot, connect button, node card) reach of the program:
// the state container to read, quick connect's flags and pick, and the few controller operations they
// call. The program's implementation (`AppDashboardActions`) goes through the application controller;
// tests put a recording stand-in in its place. Screens hold it shared, so work they started can finish
// talking to it after the screen itself has gone.
class DashboardActions {
public:
    virtual ~DashboardActions() = default;

    virtual ProviderContainer& ref() = 0;

    // Quick connect: choose the node automatically, a pick is running, a switch to another node is running.
    virtual Notifier<bool>& quickConnectAuto() = 0;
    virtual Notifier<bool>& quickConnectPicking() = 0;
    virtual Notifier<bool>& quickConnectFailingOver() = 0;
    // Tests, picks and selects the fastest usable node; none when no node answered. Failures reach the
    // caller.
    virtual QCoro::Task<std::optional<QString>> pickAndApply() = 0;

    // `SetupControllerExt::updateStatus`: starts or stops the proxy; never fails.
    virtual QCoro::Task<void> updateStatus(bool isStart) = 0;
    // `SetupControllerExt::addCheckIp`: asks for a new public-address check.
    virtual void addCheckIp() = 0;

    // The account service's subscription download: none when nobody is signed in.
    virtual QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() = 0;
    // Keeps a downloaded subscription as the one profile (not forced: the same text as last time is not
    // stored again while a profile is current) and applies it.
    virtual QCoro::Task<void> keepSubscription(SubscriptionResponse response) = 0;
    // `CommonControllerExt::loadingRun`: the tag's loading flag on while the action runs (at least 1 s),
    // a failure shown in the message dialog; true when the action succeeded.
    virtual QCoro::Task<bool> loadingRun(std::function<QCoro::Task<void>()> action, LoadingTag tag) = 0;

    // `GlobalState::showNotifier` and `GlobalState::showMessage`.
    virtual void showNotifier(const QString& text) = 0;
    virtual QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) = 0;

    // The program's version text ("1.2.3").
    virtual QString version() const = 0;

    // The feel of an accepted tap on the connect button. The desktop has no haptic engine the program can
    // drive, so the program's own does nothing; tests count it.
    virtual void hapticMediumImpact() {}
};

// The program's dashboard operations, over the application controller, the screens' services (account
// service) and quick connect.
class AppDashboardActions final : public DashboardActions {
public:
    AppDashboardActions(AppController& app, ScreenServices& screens, QuickConnect& quick);

    ProviderContainer& ref() override;
    Notifier<bool>& quickConnectAuto() override;
    Notifier<bool>& quickConnectPicking() override;
    Notifier<bool>& quickConnectFailingOver() override;
    QCoro::Task<std::optional<QString>> pickAndApply() override;
    QCoro::Task<void> updateStatus(bool isStart) override;
    void addCheckIp() override;
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override;
    QCoro::Task<void> keepSubscription(SubscriptionResponse response) override;
    QCoro::Task<bool> loadingRun(std::function<QCoro::Task<void>()> action, LoadingTag tag) override;
    void showNotifier(const QString& text) override;
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override;
    QString version() const override;

private:
    AppController& m_app;
    ScreenServices& m_screens;
    QuickConnect& m_quick;
};

} // namespace velyn
