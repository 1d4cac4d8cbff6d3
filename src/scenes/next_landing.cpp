// Where the ball comes down next: the tile nearest its landing z.
#include "scenes/next_landing.h"

#include <cmath>

#include "run/game_manager.h"

namespace ivorela {
namespace {

using Marvolt::Skelda::GameManager;

constexpr float kTileReach = 2.5f;  // how far in z a tile may be from the landing and count

}  // namespace

float NextLandingTileX(engine::Engine& engine) {
    const GameManager* gm = GameManager::gameManagerRef;
    if (!gm) return 0.0f;
    float best = kTileReach;
    float x = gm->playerParent->WorldPosition().x;
    for (engine::SceneObject* tile : engine.FindObjectsWithTag("Plateform")) {
        const engine::Vec3 p = tile->WorldPosition();
        if (std::fabs(p.z - gm->posZTarget) < best) {
            best = std::fabs(p.z - gm->posZTarget);
            x = p.x;
        }
    }
    return x;
}

}  // namespace ivorela
