#pragma once

#include "scene_registry.h"

namespace velyn::screenshots {

// Adds every scene of the program to the registry. A new screen adds its scene in scenes.cpp with one call.
void registerScenes(SceneRegistry& registry);
// The settings tab and its pages and sheets.
void registerSettingsScenes(SceneRegistry& registry);

} // namespace velyn::screenshots
