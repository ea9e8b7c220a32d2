/*
 * Joins the desktop side to the controller in both directions. Window, tray and hotkey events
 * reach the controller's operations through three small adapters, while the controller reaches the
 * window, tray and system services through the set built here. Building a set registers it with
 * the controller and in a process-wide pointer; destroying it withdraws both. The adapters hold a
 * reference to the controller, which must outlive the set.
 */
#include "desktop_services.h"

#include "app_controller.h"
#include "common/error_text.h"
#include "common/print.h"
#include "common_controller_ext.h"
#include "proxies_controller_ext.h"
#include "setup_controller_ext.h"
#include "state/derived_providers.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "store_controller_ext.h"
#include "system_controller_ext.h"

#include <QDir>

namespace velyn {

namespace {
// Returns a reference to the pointer, so the constructor and destructor can replace it in place.
// It owns nothing and is null until a set is built.
DesktopServices*& installedServices() {
    static DesktopServices* services = nullptr;
    return services;
}
} // namespace

// ---- Window ----------------------------------------------------------------------------------------------

QCoro::Task<void> ControllerWindowActions::handleBackOrExit() {
    co_await m_app.system().handleBackOrExit();
}

QCoro::Task<void> ControllerWindowActions::handleExit() {
    co_await m_app.system().handleExit();
}

void ControllerWindowActions::savePreferencesDebounce() {
    m_app.store().savePreferencesDebounce();
}

// Changes width and height on a copy of the current properties and hands that back, so the other
// window properties keep their values.
void ControllerWindowActions::updateWindowSize(QSize size) {
    m_app.ref().notifier(windowSettingProvider).update([size](WindowProps props) {
        props.width = size.width();
        props.height = size.height();
        return props;
    });
}

// ---- Tray ------------------------------------------------------------------------------------------------

QCoro::Task<void> ControllerTrayActions::showWindow() {
    // The set is looked up at the time of the call; with none registered, the task completes
    // without showing anything.
    if (DesktopServices* desktop = m_app.system().desktop())
        co_await desktop->window().show();
}

// The interface wants a task, but this operation is a plain call. A QCoro task starts at once, so
// the call has been made before the caller gets the task, and awaiting it adds no wait. The other
// adapters ending in a bare co_return work the same way.
QCoro::Task<void> ControllerTrayActions::updateStart() {
    m_app.common().updateStart();
    co_return;
}

QCoro::Task<void> ControllerTrayActions::updateSpeedStatistics() {
    m_app.common().updateSpeedStatistics();
    co_return;
}

QCoro::Task<void> ControllerTrayActions::changeMode(Mode mode) {
    m_app.setup().changeMode(mode);
    co_return;
}

void ControllerTrayActions::updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) {
    m_app.proxies().updateCurrentSelectedMap(groupName, proxyName);
}

// Unlike updateCurrentSelectedMap, this finishes only when the controller's own task does.
QCoro::Task<void> ControllerTrayActions::changeProxy(const QString& groupName, const QString& proxyName) {
    co_await m_app.proxies().changeProxy(groupName, proxyName);
}

QCoro::Task<void> ControllerTrayActions::updateTun() {
    m_app.system().updateTun();
    co_return;
}

QCoro::Task<void> ControllerTrayActions::updateSystemProxy() {
    m_app.system().updateSystemProxy();
    co_return;
}

QCoro::Task<void> ControllerTrayActions::updateAutoLaunch() {
    m_app.system().updateAutoLaunch();
    co_return;
}

QCoro::Task<void> ControllerTrayActions::handleExit() {
    co_await m_app.system().handleExit();
}

std::optional<QString> ControllerTrayActions::selectedProxyName(const QString& groupName) const {
    return m_app.ref().read(getSelectedProxyNameProvider(groupName));
}

// ---- Hotkeys ---------------------------------------------------------------------------------------------

QCoro::Task<void> ControllerHotKeyActions::updateStart() {
    m_app.common().updateStart();
    co_return;
}

QCoro::Task<void> ControllerHotKeyActions::updateVisible() {
    co_await m_app.system().updateVisible();
}

QCoro::Task<void> ControllerHotKeyActions::updateMode() {
    m_app.common().updateMode();
    co_return;
}

QCoro::Task<void> ControllerHotKeyActions::updateSystemProxy() {
    m_app.system().updateSystemProxy();
    co_return;
}

QCoro::Task<void> ControllerHotKeyActions::updateTun() {
    m_app.system().updateTun();
    co_return;
}

// ---- The set ---------------------------------------------------------------------------------------------

DesktopServices::DesktopServices(AppController& app, Platforms platforms, Options options)
    : m_app(app)
    , m_platforms(platforms)
    , m_windowActions(app)
    , m_trayActions(app)
    , m_hotKeyActions(app)
    , m_system(options.corePath, platforms.device, options.tools)
    , m_macOS(options.tools, QString::fromLatin1(MacOS::defaultPublicResolver), options.dnsUndoFilePath)
    , m_proxy(options.tools, options.proxyUndoFilePath)
    , m_window(platforms.window, Window::Options{options.showRequestFilePath, std::chrono::seconds(1),
                                                 options.render, options.exitProcess})
    , m_autoLaunch(platforms.messenger)
    , m_linkManager(platforms.links) {
    // The actions and labels are declared before m_tray, so they are destroyed after the tray that
    // was given them.
    if (m_platforms.tray)
        m_tray = std::make_unique<Tray>(*m_platforms.tray, m_trayActions, m_trayLabels);
    // m_window is declared after m_system and so is built later; its address is handed over here,
    // once both exist.
    m_system.setWindow(&m_window);
    // Remembers the set it displaces. If B is built while A is in use, B keeps A here and its
    // destructor puts A back.
    m_previous = std::exchange(installedServices(), this);
    m_app.system().setDesktop(this);
}

// Runs before the members are destroyed, so lookups stop finding this set while its services are
// still whole. Each registration is withdrawn only if it still names this set, which leaves a
// newer one in place. Overlapping sets must be destroyed newest first, so that m_previous is still
// alive when it is put back.
DesktopServices::~DesktopServices() {
    if (m_app.system().desktop() == this)
        m_app.system().setDesktop(nullptr);
    if (installedServices() == this)
        installedServices() = m_previous;
}

QCoro::Task<void> DesktopServices::undoLeftoverChanges() {
    // A DNS failure is caught here so that the system proxy is still dealt with afterwards.
    try {
        co_await m_macOS.updateDns(true);
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("putting back the DNS servers an earlier run left failed: ") +
                              errorText(error),
                          LogLevel::error);
    }
    co_await m_proxy.undoLeftover();
}

DesktopServices* desktopServices() {
    return installedServices();
}

MacToolPaths macToolPathsIn(const QString& folder) {
    // Default paths stand for the system's own tools. Otherwise the names are only joined to the
    // folder, without checking that the files exist.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("networksetup")), dir.filePath(QStringLiteral("route")),
            dir.filePath(QStringLiteral("stat")), dir.filePath(QStringLiteral("osascript"))};
}

QString macToolsFolder(const QString& configured, const QString& chosen) {
    // An empty configured folder wins over any choice: ("", "/b") gives "", which macToolPathsIn
    // turns into the default paths. ("/a", "") gives "/a", and ("/a", "/b") gives "/b".
    if (configured.isEmpty() || chosen.isEmpty())
        return configured;
    return chosen;
}

} // namespace velyn
