#pragma once

#include "scene_registry.h"

#include "home_shell.h"

class QWidget;

namespace velyn::screenshots {

// Adds every scene of the program to the registry. A new screen adds its scene in scenes.cpp with one call.
void registerScenes(SceneRegistry& registry);
// The purchase page, the invitation page and the invitation entry's badge (scenes_shop.cpp).
void registerShopScenes(SceneRegistry& registry);
// The home shell on a tab as the program assembles it: its three tabs, the invitation entry
// (scenes_shop.cpp).
SceneBuilder programHomeShell(VelynHome::HomeTab tab);

// The tabs of the home shell over still state of their own, which each owns: the dashboard column as the
// program fills it (scenes_dashboard.cpp) and the settings tab (scenes_settings.cpp).
QWidget* makeStillDashboardTab();
QWidget* makeStillSettingsTab(SceneContext& context);

// The node selector sheet (scenes_nodes.cpp).
void registerNodeSelectorScenes(SceneRegistry& registry);
// The dashboard's notice, information, statistics, mode, TUN and update-time cards in their states.
void registerDashboardCardScenes(SceneRegistry& registry);
// The dashboard's scenes (scenes_dashboard.cpp).
void registerDashboardScenes(SceneRegistry& registry);

// The core settings page, its dialogs and the resources page (scenes_coreset.cpp).
void registerCoreSettingsScenes(SceneRegistry& registry);

// The log page, the connections and requests pages and the connection log sheet (scenes_logs.cpp).
void registerLogsScenes(SceneRegistry& registry);

// The dashboard's quick-option, outbound-mode and live-figure cards, and the option sheets.
void registerCardScenes(SceneRegistry& registry);
// The settings tab and its pages and sheets.
void registerSettingsScenes(SceneRegistry& registry);

// The toolkit's controls at rest, under the pointer, held down and focused (scenes_states.cpp).
void registerControlStateScenes(SceneRegistry& registry);

} // namespace velyn::screenshots
