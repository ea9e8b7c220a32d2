#pragma once

#include "models/config.h"

#include <QCoroTask>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace velyn {

class AppController;
class DesktopServices;

// Exit, the window, the tray, setting toggles, deep links, the view size, the local address and brightness.
class SystemControllerExt {
public:
    struct Timings {
        // The exit ends the process at the latest this long after it began.
        std::chrono::milliseconds forcedExit = std::chrono::seconds(3);
        // How long the local address shows as unknown before it is read again.
        std::chrono::milliseconds localIpPause = std::chrono::milliseconds(300);
    };

    explicit SystemControllerExt(AppController& app);
    ~SystemControllerExt();

    // The desktop services the operations act through; set by `DesktopServices` while it lives.
    void setDesktop(DesktopServices* desktop) { m_desktop = desktop; }
    DesktopServices* desktop() const { return m_desktop; }
    void setTimings(Timings timings) { m_timings = timings; }

    // Runs once however many exit requests arrive (tray, quit request, root view, termination signal);
    // ends the process. Later requests return at once.
    QCoro::Task<void> handleExit();
    bool exitStarted() const { return m_exitStarted; }
    // The exit sequence has run to its end (the process may have been ended earlier by the forced exit).
    bool exitFinished() const { return m_exitFinished; }
    // Puts the system proxy and DNS back as the exit does, without ending anything.
    QCoro::Task<void> restoreNetwork();
    QCoro::Task<void> handleBackOrExit();
    QCoro::Task<void> updateTray();
    void updateAutoLaunch();
    // Replaces the application settings by what `change` makes of them; the managers that watch a field
    // (launch at login, the core's log stream, ...) act on it.
    void changeAppSetting(const std::function<AppSettingProps(AppSettingProps)>& change);
    // Stores the theme mode; every other theme field stays.
    void changeThemeMode(ThemeMode mode);
    // Stores the user's text scale, its factor kept within 0.8..1.4; every other theme field stays.
    void changeTextScale(TextScale scale);
    // Stores the global hotkeys, one combination per action at most.
    void changeHotKeyActions(QList<HotKeyAction> actions);
    void updateSystemProxy();
    void updateTun();
    // Whether a port (1 to 65535) is held by another program now: it cannot be bound on the loopback or on
    // every interface (where the core listens while LAN access is on). A port out of range is never in use.
    bool isPortInUse(qint64 port) const;
    void initLink();
    QCoro::Task<void> updateVisible();
    void updateViewSize(QSize size);
    QCoro::Task<void> updateLocalIp();
    void updateBrightness();

private:
    QCoro::Task<void> restoreSystem();
    QCoro::Task<void> endProcess();
    void forceExit();
    QCoro::Task<void> offerProfile(QString address);

    AppController& m_app;
    DesktopServices* m_desktop = nullptr;
    Timings m_timings;
    bool m_exitStarted = false;
    bool m_processEnded = false;
    bool m_exitFinished = false;
    std::unique_ptr<QTimer> m_forcedExit;
};

} // namespace velyn
