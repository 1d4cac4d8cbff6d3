// The level scenes (build indices 1 to kLevelCount): one builder, a theme each.
#pragma once

#include "platform/engine.h"

namespace scenes {

// Values the level scene sets and the run's code reads.
struct LevelSceneValues {
    float speedBounceInSeconds;
    float boostLowSpeed;
    int BoostMode;
    int numberOfPlatformToSpawnedAtStart;
};

const LevelSceneValues& LevelValues();

// Builds level `level` (1 to kLevelCount) into the engine.
void BuildLevelScene(engine::Engine& engine, int level);

}  // namespace scenes
