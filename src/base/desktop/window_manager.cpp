/*
 * Turns window events, quit requests and launch-at-login changes into calls on the controller, the
 * render hooks and the auto-launch object. A close request and a quit request take different
 * paths, since closing may only hide the window. Tasks are started detached, so the handlers
 * return without waiting for them.
 */
#include "desktop/window_manager.h"

#include "common/detached.h"
#include "common/print.h"
#include "common/throttle.h"
#include "desktop/auto_launch.h"

namespace velyn {

WindowManager::WindowManager(WindowPlatform& window, WindowController& controller, AutoLaunch& autoLaunch,
                             WindowExtManager& windowExt, Debouncer& debouncer, RenderHooks render,
                             std::chrono::milliseconds autoLaunchDelay)
    : m_window(window)
    , m_controller(controller)
    , m_autoLaunch(autoLaunch)
    , m_windowExt(windowExt)
    , m_debouncer(debouncer)
    , m_render(std::move(render))
    , m_autoLaunchDelay(autoLaunchDelay) {
    m_window.addListener(this);
    m_windowExt.addListener(this);
}

WindowManager::~WindowManager() {
    // Both sources hold a pointer to this object, so both registrations must end with it.
    m_window.removeListener(this);
    m_windowExt.removeListener(this);
}

void WindowManager::onAutoLaunchChanged(bool enabled) {
    // With the default delay, switching on at 0 ms and off at 300 ms leads to one update, with
    // false, at 900 ms. The delayed call uses this, so the manager must outlive a pending one.
    m_debouncer.call(
        FunctionTag::autoLaunch,
        [this, enabled] {
            runDetached(m_autoLaunch.updateStatus(enabled), QStringLiteral("launch at login"));
        },
        m_autoLaunchDelay);
}

void WindowManager::onWindowCloseRequested() {
    runDetached(m_controller.handleBackOrExit(), QStringLiteral("window close"));
}

void WindowManager::onWindowFocus() {
    commonPrint().log(QStringLiteral("focus"));
    if (m_render.resume)
        m_render.resume();
}

void WindowManager::onWindowRestore() {
    commonPrint().log(QStringLiteral("restore"));
    // A restore that also brings focus runs the hook twice, so resuming has to bear repeated
    // calls.
    if (m_render.resume)
        m_render.resume();
}

void WindowManager::onWindowMinimize() {
    m_controller.savePreferencesDebounce();
    commonPrint().log(QStringLiteral("minimize"));
    if (m_render.pause)
        m_render.pause();
}

void WindowManager::onWindowResized() {
    // The event carries no size, so the current one is read from the window.
    m_controller.updateWindowSize(m_window.size());
}

void WindowManager::onShouldTerminate() {
    runDetached(m_controller.handleExit(), QStringLiteral("quit request"));
}

} // namespace velyn
