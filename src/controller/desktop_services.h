#pragma once

#include "desktop/auto_launch.h"
#include "desktop/device_info.h"
#include "desktop/hotkey_backend.h"
#include "desktop/hotkey_manager.h"
#include "desktop/link_manager.h"
#include "desktop/mac_tools.h"
#include "desktop/macos_dns.h"
#include "desktop/system.h"
#include "desktop/system_proxy.h"
#include "desktop/tray.h"
#include "desktop/window.h"
#include "desktop/window_manager.h"

#include <QString>

#include <functional>
#include <memory>

namespace velyn {

class AppController;

// The window handling's requests, carried out by the controller's operations.
class ControllerWindowActions final : public WindowController {
public:
    explicit ControllerWindowActions(AppController& app)
        : m_app(app) {}

    QCoro::Task<void> handleBackOrExit() override;
    QCoro::Task<void> handleExit() override;
    void savePreferencesDebounce() override;
    void updateWindowSize(QSize size) override;

private:
    AppController& m_app;
};

// The tray menu's choices, carried out by the controller's operations.
class ControllerTrayActions final : public TrayController {
public:
    explicit ControllerTrayActions(AppController& app)
        : m_app(app) {}

    QCoro::Task<void> showWindow() override;
    QCoro::Task<void> updateStart() override;
    QCoro::Task<void> updateSpeedStatistics() override;
    QCoro::Task<void> changeMode(Mode mode) override;
    void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) override;
    QCoro::Task<void> changeProxy(const QString& groupName, const QString& proxyName) override;
    QCoro::Task<void> updateTun() override;
    QCoro::Task<void> updateSystemProxy() override;
    QCoro::Task<void> updateAutoLaunch() override;
    QCoro::Task<void> handleExit() override;
    std::optional<QString> selectedProxyName(const QString& groupName) const override;

private:
    AppController& m_app;
};

// The global hotkeys' actions, carried out by the controller's operations.
class ControllerHotKeyActions final : public HotKeyController {
public:
    explicit ControllerHotKeyActions(AppController& app)
        : m_app(app) {}

    QCoro::Task<void> updateStart() override;
    QCoro::Task<void> updateVisible() override;
    QCoro::Task<void> updateMode() override;
    QCoro::Task<void> updateSystemProxy() override;
    QCoro::Task<void> updateTun() override;

private:
    AppController& m_app;
};

// The process-wide desktop services through which the controller acts on the machine: the window, the
// tray, the system proxy and DNS, the core's administrator rights, launch at login and deep links. The
// program builds one set over the real window and tray; tests build theirs over fakes. While it lives it
// is the set the given controller uses (and the one `desktopServices()` answers).
class DesktopServices {
public:
    // What the platform gives: the main window, the tray (none where the system has no tray), the deep
    // links, the device information and the channels to the runner.
    struct Platforms {
        WindowPlatform& window;
        TrayPlatform* tray = nullptr;
        AppLinkSource& links;
        DeviceInfo& device;
        ChannelMessenger& messenger;
    };

    struct Options {
        MacTools tools;
        QString corePath;
        // The file a later start writes to ask this one to show its window.
        QString showRequestFilePath;
        // The undo records of the DNS and system-proxy changes (empty: kept in memory only).
        QString dnsUndoFilePath;
        QString proxyUndoFilePath;
        // Ends the process with the code; the program leaves its event loop, tests record the call.
        std::function<void(int)> exitProcess;
        RenderHooks render;
    };

    DesktopServices(AppController& app, Platforms platforms, Options options);
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    System& system() { return m_system; }
    MacOS& macOS() { return m_macOS; }
    // Puts back the DNS servers and switches off the system proxy when an earlier run that ended without
    // its exit sequence (a crash, a kill) left them changed. Failures are logged; the start goes on.
    QCoro::Task<void> undoLeftoverChanges();
    proxy::ProxyPlatform& proxy() { return m_proxy; }
    // The system proxy or DNS is being switched (a switch may outlast the call that asked for it).
    bool networkChangesUnderWay() const { return m_proxy.isBusy() || m_macOS.isChanging(); }
    Window& window() { return m_window; }
    WindowPlatform& windowPlatform() { return m_platforms.window; }
    TrayPlatform* trayPlatform() { return m_platforms.tray; }
    // None where the system has no tray.
    Tray* tray() { return m_tray.get(); }
    AutoLaunch& autoLaunch() { return m_autoLaunch; }
    LinkManager& linkManager() { return m_linkManager; }
    DeviceInfo& device() { return m_platforms.device; }

    WindowController& windowActions() { return m_windowActions; }
    TrayController& trayActions() { return m_trayActions; }
    HotKeyController& hotKeyActions() { return m_hotKeyActions; }

private:
    AppController& m_app;
    Platforms m_platforms;
    ControllerWindowActions m_windowActions;
    ControllerTrayActions m_trayActions;
    ControllerHotKeyActions m_hotKeyActions;
    CatalogueTrayLabels m_trayLabels;
    System m_system;
    MacOS m_macOS;
    proxy::Proxy m_proxy;
    Window m_window;
    std::unique_ptr<Tray> m_tray;
    AutoLaunch m_autoLaunch;
    LinkManager m_linkManager;
    DesktopServices* m_previous = nullptr;
};

// The desktop services in use, or none before the program (or a test) has made them.
DesktopServices* desktopServices();

// The macOS tools from a folder holding all four, or the system's own when the folder is empty.
MacToolPaths macToolPathsIn(const QString& folder);

// The folder of the macOS tools a run uses: a build made with a folder of stand-ins (`configured`) takes
// the one a run names (`chosen`, from VELYN_MAC_TOOLS_DIR) in its place, so that runs side by side keep
// their emulated machines apart; a build without one always uses the system's own tools, whatever the
// environment says, since those run with administrator rights.
QString macToolsFolder(const QString& configured, const QString& chosen);

} // namespace velyn
