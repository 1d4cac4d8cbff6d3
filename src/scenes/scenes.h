// The game's scene registry: build index to scene builder.
#pragma once

#include "platform/engine.h"

namespace scenes {

// The home screen (index 0) and the levels, 1 to kLevelCount.
void RegisterScenes(engine::Engine& engine);

}  // namespace scenes
