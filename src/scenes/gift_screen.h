// The level scene's gift screen: the in-run gift box and its controls.
#pragma once

#include "gifts/giftmanager_for_level.h"
#include "platform/scene.h"

namespace scenes {

// Builds the box under the level's gift canvas, closed, with its controls bound.
GIftManagerForLevel& BuildLevelGiftScreen(engine::SceneObject& giftScreenCanvas);

}  // namespace scenes
