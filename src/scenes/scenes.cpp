// Registering every scene the game has.
#include "scenes/scenes.h"

#include "scenes/level_scene.h"

namespace scenes {

void RegisterScenes(engine::Engine& engine) {
    for (int level = 1; level <= 13; ++level) {
        engine.RegisterScene(level, [level](engine::Engine& e) { BuildLevelScene(e, level); });
    }
}

}  // namespace scenes
