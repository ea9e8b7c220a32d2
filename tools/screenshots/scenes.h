#pragma once

#include "scene_registry.h"

namespace velyn::screenshots {

// Adds every scene of the program to the registry. A new screen adds its scene in scenes.cpp with one call.
void registerScenes(SceneRegistry& registry);

// The log page, the connections and requests pages and the connection log sheet (scenes_logs.cpp).
void registerLogsScenes(SceneRegistry& registry);

} // namespace velyn::screenshots
