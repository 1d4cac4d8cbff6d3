// The game's scene registry: build index to scene builder.
#pragma once

#include "platform/engine.h"

namespace scenes {

// Levels 1 to 13 (the home screen, index 0, comes with its own builder).
void RegisterScenes(engine::Engine& engine);

}  // namespace scenes
