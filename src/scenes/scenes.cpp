// Registering every scene the game has.
#include "scenes/scenes.h"
#include "progress/levels.h"

#include "scenes/home_scene.h"
#include "scenes/level_scene.h"

namespace scenes {

// Scene 0 is the home screen and a level's number is its scene index, captured by value so each
// builder keeps its own.
void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(0, BuildHomeScene);
    for (int level = 1; level <= Marvolt::Skelda::kLevelCount; ++level) {
        engine.RegisterScene(level, [level](engine::Engine& e) { BuildLevelScene(e, level); });
    }
}

}  // namespace scenes
