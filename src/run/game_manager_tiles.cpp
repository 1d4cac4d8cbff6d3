// Tile placement: each tile goes to the front of the lane with its sideways offset and gap.
#include "progress/util.h"
#include "run/game_manager.h"

namespace Marvolt::Skelda {
namespace {

constexpr float kTileHeight = 88.95f;
constexpr float kTileSpacing = 5.0f;
// A power jump flies three times ten tile spacings past its pickup's tile.
constexpr int kTilesFlownOver = 30;

}  // namespace

void GameManager::SpawnPlatform() {
    if (isGameOver || !platformTemplate) return;
    SpawnPlatform(GetEngine().Instantiate(*platformTemplate));
}

void GameManager::SpawnPlatform(engine::SceneObject& t) {
    if (isGameOver) return;
    BoostAnnouncement();
    const float m = point > 300 ? 2.0f : 2.5f;
    float x = Util::GetRandomNumber(-m, m);
    // Most tiles lie at least a unit off the centre line, half to each side.
    if (Util::GetRandomNumber(0.0f, 100.0f) < 70.0f) {
        const float n = Util::GetRandomNumber(0.0f, 100.0f);
        x = n < 50.0f ? Util::GetRandomNumber(-m, -1.0f) : Util::GetRandomNumber(1.0f, m);
    }
    // The long gap comes before the tile that the ball reaches with a long bounce, after the
    // score reaches a multiple of 13. A power jump scores 10 per 50 units flown, so the tiles
    // it flies over (the thirty after its pickup's tile, TempCount) must lie evenly, or ball
    // and lane fall out of step and the ball later drops into a gap it could not avoid. Those
    // tiles may be laid before the jump begins, and tiles laid during it may lie beyond it,
    // so the test is by the tile's place in the lane, not by whether a jump is under way.
    const bool flownOver = TempCount != 0 && spawnPlatformCount >= TempCount &&
                           spawnPlatformCount < TempCount + kTilesFlownOver;
    float gap = kTileSpacing;
    if (spawnPlatformCount >= 7 && spawnPlatformCount % 13 == 0 && !flownOver) {
        gap = Distance + kTileSpacing;
    }
    spawnPlatformCount = Util::SaturatingAdd(spawnPlatformCount, 1);
    TileposZTarget += gap;
    t.SetWorldPosition({JumpPower ? 0.0f : x, kTileHeight, TileposZTarget});
}

}  // namespace Marvolt::Skelda
