#pragma once

#include "scene_registry.h"

namespace velyn::screenshots {

// Adds every scene of the program to the registry. A new screen adds its scene in scenes.cpp with one call.
void registerScenes(SceneRegistry& registry);

// The dashboard's quick-option, outbound-mode and live-figure cards, and the option sheets.
void registerCardScenes(SceneRegistry& registry);

} // namespace velyn::screenshots
