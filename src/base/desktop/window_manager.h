#pragma once

#include "desktop/window.h"
#include "plugins/window_ext.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>

#include <chrono>

namespace velyn {

class AutoLaunch;
class Debouncer;

// What the window handling asks of the application controller.
class WindowController {
public:
    virtual ~WindowController() = default;
    // Hides the window while minimise-on-exit is on, exits otherwise.
    virtual QCoro::Task<void> handleBackOrExit() = 0;
    // The exit sequence; ends the process.
    virtual QCoro::Task<void> handleExit() = 0;
    virtual void savePreferencesDebounce() = 0;
    // Replaces the width and height of the stored window geometry, keeping its top and left.
    virtual void updateWindowSize(QSize size) = 0;
};

// Reacts to the window's events, to the operating system's quit request and to changes of the
// launch-at-login setting. Lives as long as the program; its registrations end with it.
class WindowManager final : public WindowEventListener, public WindowExtListener {
public:
    WindowManager(WindowPlatform& window, WindowController& controller, AutoLaunch& autoLaunch,
                  WindowExtManager& windowExt, Debouncer& debouncer, RenderHooks render = {},
                  std::chrono::milliseconds autoLaunchDelay = std::chrono::milliseconds(600));
    ~WindowManager() override;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The launch-at-login setting changed (not called for its first value): the system follows 600 ms
    // after the last change.
    void onAutoLaunchChanged(bool enabled);

    void onWindowCloseRequested() override;
    void onWindowFocus() override;
    void onWindowRestore() override;
    void onWindowMinimize() override;
    void onWindowResized() override;
    void onShouldTerminate() override;

private:
    WindowPlatform& m_window;
    WindowController& m_controller;
    AutoLaunch& m_autoLaunch;
    WindowExtManager& m_windowExt;
    Debouncer& m_debouncer;
    RenderHooks m_render;
    std::chrono::milliseconds m_autoLaunchDelay;
};

} // namespace velyn
