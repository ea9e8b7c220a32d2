#include "core/core_manager.h"

#include "common/print.h"

namespace velyn {

CoreManager::CoreManager(CoreController& controller, CoreEventManager& events, Debouncer& debouncer,
                         CoreManagerPorts ports)
    : CoreManager(controller, events, debouncer, ports, Timings{}) {}

CoreManager::CoreManager(CoreController& controller, CoreEventManager& events, Debouncer& debouncer,
                         CoreManagerPorts ports, Timings timings)
    : m_controller(controller)
    , m_events(events)
    , m_debouncer(debouncer)
    , m_ports(ports)
    , m_timings(timings) {
    m_events.addListener(this);
}

void CoreManager::watchState() {
    if (m_watching)
        return;
    m_watching = true;
    m_profileWatch = m_ports.state.listenSetupProfileId(
        [this](const std::optional<qint64>& previous, const std::optional<qint64>& next) {
            if (previous != next)
                m_ports.setup.fullSetup();
        });
    m_paramsWatch =
        m_ports.state.listenUpdateParams([this](const UpdateParams& previous, const UpdateParams& next) {
            if (!(previous == next))
                m_ports.setup.updateConfigDebounce();
        });
    // The core is told once at start whether to send its log, and again at every switch.
    m_logsWatch = m_ports.state.listenOpenLogs([this](bool, bool next) { switchLog(next); });
    switchLog(m_ports.state.openLogs());
}

CoreManager::~CoreManager() {
    m_lifetime.end();
    m_events.removeListener(this);
}

void CoreManager::switchLog(bool on) {
    if (on) {
        m_controller.startLog();
    } else {
        m_controller.stopLog();
    }
}

void CoreManager::onLog(const Log& log) {
    // The core's lines can carry what the program's own never show (tokens, secrets in addresses): they
    // are masked like the program's before they reach the log list, the screen or an export.
    Log masked = log;
    masked.payload = CommonPrint::redact(log.payload);
    if (masked.logLevel == LogLevel::error)
        m_ports.messages.showNotifier(m_ports.messages.userText(masked.payload));
    m_ports.lists.addLog(masked);
}

void CoreManager::onDelay(const Delay& delay) {
    m_delays.add(delay);
}

void CoreManager::storeDelays(const QList<Delay>& delays) {
    m_ports.proxies.setDelays(delays);
    m_debouncer.call(
        FunctionTag::updateDelay,
        [this, alive = m_lifetime.watch()] {
            if (alive.alive())
                m_ports.proxies.updateGroupsDebounce();
        },
        m_timings.groupsReloadQuiet);
}

void CoreManager::onRequest(const TrackerInfo& request) {
    m_ports.lists.addRequest(request);
}

void CoreManager::onLoaded(const QString& providerName) {
    runDetached(refreshProvider(providerName), QStringLiteral("core manager"));
}

QCoro::Task<void> CoreManager::refreshProvider(QString name) {
    const LifetimeWatch alive = m_lifetime.watch();
    std::optional<ExternalProvider> provider = co_await m_controller.getExternalProvider(std::move(name));
    if (!alive.alive())
        co_return;
    m_ports.lists.setProvider(provider);
    m_debouncer.call(
        FunctionTag::loadedProvider,
        [this, alive] {
            if (alive.alive())
                m_ports.proxies.updateGroupsDebounce();
        },
        m_timings.groupsReloadQuiet);
}

void CoreManager::onCrash(const QString& message) {
    if (m_ports.status.coreStatus() != CoreStatus::connected)
        return;
    m_ports.status.setCoreStatus(CoreStatus::disconnected);
    m_ports.status.setCoreError(message);
    if (m_ports.messages.isForeground())
        m_ports.messages.showMessage(m_ports.messages.userText(message));
    runDetached(m_controller.shutdown(false), QStringLiteral("core manager"));
    // A proxy that runs has its core brought back at once; otherwise the next start brings it up.
    m_ports.setup.coreLost();
}

} // namespace velyn
