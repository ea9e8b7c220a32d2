#pragma once

#include "scene_registry.h"

namespace velyn::screenshots {

// Adds every scene of the program to the registry. A new screen adds its scene in scenes.cpp with one call.
void registerScenes(SceneRegistry& registry);
// The purchase page, the invitation page and the invitation entry's badge (scenes_shop.cpp).
void registerShopScenes(SceneRegistry& registry);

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

} // namespace velyn::screenshots
