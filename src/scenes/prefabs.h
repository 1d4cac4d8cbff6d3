// The level scene's templates: the tile and the road segment, coloured by the level's theme.
#pragma once

#include "platform/scene.h"
#include "scenes/level_themes.h"

namespace scenes {

// Root "Platform", tagged "Plateform", carrying the tile component; its children in order:
// 0 "cube" (the collider the landing ray hits), 1 "jumpEffect", 2 "diamond", 3 "JumpPower",
// 4 "key". Other code reads the diamond and the key by these positions. Each pickup's drawing
// is an unnamed child that spins, so the pickup itself never moves.
engine::Prefab TilePrefab(const LevelTheme& theme);

// Root "Way": a trigger volume across the road, on the layer rays skip, that the ball passes
// through once. The road itself is not drawn: the tiles float over the place.
engine::Prefab RoadPrefab();

// Holds a scene's templates for as long as the scene lives.
class ScenePrefabs : public engine::Component {
public:
    engine::Prefab tile;
    engine::Prefab road;
};

}  // namespace scenes
