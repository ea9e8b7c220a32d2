#pragma once

// The dashboard over still stand-ins, shared by the still pictures and the screen benchmarks: state of its
// own (no address lookup runs), operations that do nothing, and the message dialog on an overlay.

#include "dashboard/dashboard_actions.h"
#include "state/state_container.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace velyn {
class OverlayHost;
class TavoDashboardView;
} // namespace velyn

namespace velyn::screenshots {

// The state's stand-ins: no added-rule stream and a network detection that never looks anything up.
std::vector<Override> stillDashboardOverrides();

// The dashboard's operations for a still picture: state of its own, operations that do nothing, and the
// message dialog on the scene's overlay.
class StillDashboardActions final : public DashboardActions {
public:
    explicit StillDashboardActions(ProviderContainer& ref)
        : m_ref(ref) {}

    ProviderContainer& ref() override { return m_ref; }
    Notifier<bool>& quickConnectAuto() override { return autoChoice; }
    Notifier<bool>& quickConnectPicking() override { return picking; }
    Notifier<bool>& quickConnectFailingOver() override { return failingOver; }
    QCoro::Task<std::optional<QString>> pickAndApply() override { co_return std::nullopt; }
    QCoro::Task<void> updateStatus(bool) override { co_return; }
    void addCheckIp() override {}
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override { co_return std::nullopt; }
    QCoro::Task<void> keepSubscription(SubscriptionResponse) override { co_return; }
    QCoro::Task<bool> loadingRun(std::function<QCoro::Task<void>()>, LoadingTag) override { co_return true; }
    void showNotifier(const QString&) override {}
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override;
    QString version() const override { return QStringLiteral("1.4.2"); }

    Notifier<bool> autoChoice{true};
    Notifier<bool> picking{false};
    Notifier<bool> failingOver{false};
    QPointer<OverlayHost> host;

private:
    ProviderContainer& m_ref;
};

// The whole dashboard as the program fills it, every card over `actions`' state; the cards' operations do
// nothing.
TavoDashboardView* makeStillDashboard(const std::shared_ptr<DashboardActions>& actions);

} // namespace velyn::screenshots
