#pragma once

#include "scene_registry.h"

namespace velyn::screenshots {

// Adds every scene of the program to the registry. A new screen adds its scene in scenes.cpp with one call.
void registerScenes(SceneRegistry& registry);

// The core settings page, its dialogs and the resources page (scenes_coreset.cpp).
void registerCoreSettingsScenes(SceneRegistry& registry);

} // namespace velyn::screenshots
