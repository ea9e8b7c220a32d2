/*
 * Connects the tray with the application: state changes go out to the icon and menu, and clicks
 * come back as controller calls. The last state and title are remembered, so an equal value causes
 * no second update. Operations that return a task are started detached, and no handler waits for
 * them.
 */
#include "desktop/tray_manager.h"

#include "common/detached.h"

namespace velyn {

TrayManager::TrayManager(TrayPlatform& platform, Tray& tray, TrayController& controller,
                         std::function<void()> updateTray, std::function<void()> activateRendering)
    : m_platform(platform)
    , m_tray(tray)
    , m_controller(controller)
    , m_updateTray(std::move(updateTray))
    , m_activateRendering(std::move(activateRendering)) {
    m_platform.setListener(this);
}

TrayManager::~TrayManager() {
    // The platform was given a bare pointer to this object, so it is withdrawn before the object
    // goes.
    m_platform.setListener(nullptr);
}

void TrayManager::onTrayStateChanged(const TrayState& state) {
    if (m_lastState && *m_lastState == state)
        return;
    // Stored before the callback runs, so an equal state reported from inside the update stops at
    // the check above.
    m_lastState = state;
    if (m_updateTray)
        m_updateTray();
}

void TrayManager::onTrayTitleStateChanged(const TrayTitleState& state) {
    if (m_lastTitle && *m_lastTitle == state)
        return;
    m_lastTitle = state;
    runDetached(m_tray.updateTrayTitle(state.showTrayTitle, state.traffic), QStringLiteral("tray title"));
}

void TrayManager::onTrayIconMouseDown() {
    runDetached(m_controller.showWindow(), QStringLiteral("tray click"));
}

void TrayManager::onTrayIconRightMouseDown() {
    m_platform.popUpContextMenu();
}

void TrayManager::onTrayMenuItemClick(const TrayMenuItem& item) {
    // Separators and submenus carry an empty action, and calling an empty std::function would
    // throw.
    if (item.action)
        item.action();
    if (m_activateRendering)
        m_activateRendering();
}

} // namespace velyn
