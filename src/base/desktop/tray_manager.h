#pragma once

#include "desktop/tray.h"

#include <optional>

namespace velyn {

// Rebuilds the tray when its state changes and answers clicks on the icon and the menu.
class TrayManager final : public TrayListener {
public:
    // `updateTray` is the controller's full tray update (last traffic sample and the current state);
    // `activateRendering` resumes rendering and re-arms its pause after a menu choice.
    TrayManager(TrayPlatform& platform, Tray& tray, TrayController& controller,
                std::function<void()> updateTray, std::function<void()> activateRendering = {});
    ~TrayManager() override;
    TrayManager(const TrayManager&) = delete;
    TrayManager& operator=(const TrayManager&) = delete;

    // The state container's changes (not called for the first values).
    void onTrayStateChanged(const TrayState& state);
    void onTrayTitleStateChanged(const TrayTitleState& state);

    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const TrayMenuItem& item) override;

private:
    TrayPlatform& m_platform;
    Tray& m_tray;
    TrayController& m_controller;
    std::function<void()> m_updateTray;
    std::function<void()> m_activateRendering;
    std::optional<TrayState> m_lastState;
    std::optional<TrayTitleState> m_lastTitle;
};

} // namespace velyn
