/*
 * Passes the core manager's requests to the controller's operations, and its results and readings
 * through the state container. A write goes to a provider's notifier, while a read or a listener
 * works on the provider's value. Messages and the foreground check use the global state and Qt
 * instead. The adapters that need the controller or the container keep only references, so both
 * must outlive them.
 */
#include "core_ports.h"

#include "app_controller.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "core_controller_ext.h"
#include "proxies_controller_ext.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/settings_providers.h"

#include <QGuiApplication>

namespace velyn {

namespace {

// Treats a missing set-up state and a state without a profile id alike: both give nullopt, so a
// move from one to the other does not count as a change of profile.
std::optional<qint64> profileIdOf(const std::optional<SetupState>& state) {
    return state ? state->profileId : std::nullopt;
}

} // namespace

void ControllerSetupPort::fullSetup() {
    m_app.setup().fullSetup();
}

void ControllerSetupPort::updateConfigDebounce() {
    m_app.setup().updateConfigDebounce();
}

// The port's call returns nothing to wait on, so the recovery runs as a detached task. The caller
// cannot tell from the return that the core is back.
void ControllerSetupPort::coreLost() {
    runDetached(m_app.core().recoverLostCore(), QStringLiteral("core lost"));
}

void ControllerProxiesPort::setDelays(const QList<Delay>& delays) {
    m_app.proxies().setDelays(delays);
}

void ControllerProxiesPort::updateGroupsDebounce() {
    m_app.proxies().updateGroupsDebounce();
}

void StateListsPort::addLog(const Log& log) {
    m_ref.notifier(logsProvider).addLog(log);
}

void StateListsPort::addRequest(const TrackerInfo& request) {
    m_ref.notifier(requestsProvider).addRequest(request);
}

void StateListsPort::setProvider(const std::optional<ExternalProvider>& provider) {
    m_ref.notifier(providersProvider).setProvider(provider);
}

CoreStatus StateCoreStatusPort::coreStatus() const {
    return m_ref.read(coreStatusProvider);
}

void StateCoreStatusPort::setCoreStatus(CoreStatus status) {
    m_ref.notifier(coreStatusProvider).setState(status);
}

void StateCoreStatusPort::setCoreError(const QString& error) {
    m_ref.notifier(coreErrorProvider).setState(error);
}

QString GlobalMessagesPort::userText(const QString& error) const {
    return zhError(error);
}

void GlobalMessagesPort::showNotifier(const QString& text) {
    globalState().showNotifier(text);
}

// Does nothing for an empty text or while no message host is set.
void GlobalMessagesPort::showMessage(const QString& text) {
    if (MessageHost* host = globalState().messageHost(); host && !text.isEmpty())
        host->showNotifier(text, std::nullopt);
}

// Only the active state counts: a window that is visible but has lost the focus is not in the
// foreground.
bool GlobalMessagesPort::isForeground() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// The provider reports whole set-up states, so the wrapper compares just the ids. Going from no
// state to id 7 calls the listener with (nullopt, 7); a change elsewhere in the state while the id
// stays 7 is dropped.
Subscription StateWatchedPort::listenSetupProfileId(
    std::function<void(const std::optional<qint64>&, const std::optional<qint64>&)> listener) {
    return m_ref.listen(currentSetupStateProvider,
                        [listener = std::move(listener)](const std::optional<SetupState>& previous,
                                                         const std::optional<SetupState>& next) {
                            const std::optional<qint64> before = profileIdOf(previous);
                            const std::optional<qint64> after = profileIdOf(next);
                            if (before != after)
                                listener(before, after);
                        });
}

Subscription
StateWatchedPort::listenUpdateParams(std::function<void(const UpdateParams&, const UpdateParams&)> listener) {
    return m_ref.listen(updateParamsProvider, std::move(listener));
}

// Gives the starting value, which listenOpenLogs does not report because it speaks up only when
// two values differ.
bool StateWatchedPort::openLogs() const {
    return m_ref.read(appSettingProvider).openLogs;
}

// Every app setting shares this provider, so changes that leave openLogs as it was are filtered
// out here.
Subscription StateWatchedPort::listenOpenLogs(std::function<void(bool, bool)> listener) {
    return m_ref.listen(appSettingProvider, [listener = std::move(listener)](const AppSettingProps& previous,
                                                                             const AppSettingProps& next) {
        if (previous.openLogs != next.openLogs)
            listener(previous.openLogs, next.openLogs);
    });
}

ControllerCorePorts::ControllerCorePorts(AppController& app, ProviderContainer& ref)
    : m_setup(app)
    , m_proxies(app)
    , m_lists(ref)
    , m_status(ref)
    , m_state(ref) {}

} // namespace velyn
