/*
 * Supplies a dashboard that looks live but looks nothing up: provider overrides for its state, a
 * working message dialog, and card services whose operations do nothing. The view and its cards
 * use the same actions object, so they read one state container.
 */
#include "still_dashboard.h"

#include "still_services.h"

#include "dashboard/dashboard_view.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "widgets/common_dialog.h"
#include "widgets/overlay_host.h"
#include "wiring/program_dashboard.h"

namespace velyn::screenshots {

std::vector<Override> stillDashboardOverrides() {
    std::vector<Override> overrides;
    overrides.push_back(addedRuleStreamProvider.overrideWith([](ProviderContainer&, const qint64&) {
        // An empty list as ready data, so the stream's readers see a value and not a loading
        // state.
        return std::make_unique<AddedRulesInput>(AsyncValue<QList<Rule>>::data({}));
    }));
    // The picture sets what the address check found; no lookup runs.
    overrides.push_back(networkDetectionProvider.overrideWith([](ProviderContainer& owner) {
        NetworkDetectionPorts ports;
        ports.checkIp = [](CancelToken) -> QCoro::Task<Result<IpInfo>> {
            // Ends with an error instead of never finishing, so a check that is started does not
            // stay pending.
            co_return Result<IpInfo>::error(QStringLiteral("no lookups in a screenshot"));
        };
        ports.canFailover = [] { return false; };
        ports.failover = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        ports.showNotifier = [](const QString&) {};
        return std::make_unique<NetworkDetection>(owner, ports);
    }));
    return overrides;
}

QCoro::Task<std::optional<bool>> StillDashboardActions::showMessage(QString message, MessageOptions options) {
    // `host` is a QPointer, so this covers a host never set and one already destroyed; the answer
    // is then nullopt, as no dialog was shown.
    if (!host)
        co_return std::nullopt;
    QCoro::Task<std::optional<bool>> shown = showConfirmDialog(*host, message, options);
    co_return co_await std::move(shown);
}

namespace {

// The cards of the column over the dashboard's own state; their operations do nothing.
class ColumnCardServices final : public NoOpCardServices {
public:
    explicit ColumnCardServices(std::shared_ptr<DashboardActions> actions)
        : NoOpCardServices(AuthStatus::authenticated, QStringLiteral("demo@velyn.example"))
        , m_actions(std::move(actions)) {}

    ProviderContainer& ref() override { return m_actions->ref(); }

private:
    // Shared ownership keeps the actions alive as long as the cards, since ref() returns a
    // reference obtained from them.
    std::shared_ptr<DashboardActions> m_actions;
};

} // namespace

TavoDashboardView* makeStillDashboard(const std::shared_ptr<DashboardActions>& actions) {
    return new TavoDashboardView(actions, dashboardCardSlots(std::make_shared<ColumnCardServices>(actions)));
}

} // namespace velyn::screenshots
