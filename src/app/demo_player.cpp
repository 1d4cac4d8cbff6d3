// The demo player's hand: one press, then drags that aim the ball at the next landing tile.
#include "app/demo_player.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"

namespace ivorela {
namespace {

using Marvolt::Skelda::GameManager;

constexpr float kTileReach = 2.5f;  // how far in z a tile may be from the landing and count

}  // namespace

std::string DemoSummary::Line() const {
    std::ostringstream line;
    line << "level " << level << ": " << frames << " frames, score " << score << ", diamonds "
         << diamonds << ", keys " << keys << ", highest boost stage " << highestBoostStage
         << ", power jumps " << powerJumps << ", ended: " << ended;
    return line.str();
}

DemoPlayer::DemoPlayer(engine::HeadlessBackend& backend, uint64_t seed, float aimError)
    : backend_(backend), random_(seed), aimError_(aimError) {}

DemoSummary DemoPlayer::Play(uint64_t maxFrames) {
    engine::LogCapture quiet;  // the run's log lines are not the summary's
    engine::Engine& engine = backend_.engine();
    DemoSummary summary;
    summary.ended = "frames ran out";
    backend_.RunFrame();  // the level is built
    summary.level = engine.ActiveSceneIndex();
    pressX_ = static_cast<float>(engine.screen().width) * 0.5f;
    backend_.Press({pressX_, static_cast<float>(engine.screen().height) * 0.3f});
    for (uint64_t frame = 1; frame < maxFrames; ++frame) {
        Steer();
        backend_.RunFrame();
        Observe(summary);
        if (FallEnded()) {
            summary.ended = "fell";
            break;
        }
    }
    summary.frames = engine.time().FrameCount();
    return summary;
}

// Pixels of drag per unit of sideways travel, as the stored sensitivity sets it.
float DemoPlayer::PixelsPerUnit() const {
    const float stored =
        backend_.engine().prefs().GetFloat(Marvolt::Skelda::StoredKeys::SwipeSensibility, 0.5f);
    return 100.0f / (std::clamp(stored, 0.0f, 1.0f) + 1.0f);
}

// The x of the tile nearest the landing, as the player sees the lane; where the ball is when
// no tile is near.
float DemoPlayer::AimAt(float landingZ) {
    const GameManager& gm = *GameManager::gameManagerRef;
    float best = kTileReach;
    float x = gm.playerParent->WorldPosition().x;
    for (engine::SceneObject* tile : backend_.engine().FindObjectsWithTag("Plateform")) {
        const engine::Vec3 p = tile->WorldPosition();
        if (std::fabs(p.z - landingZ) < best) {
            best = std::fabs(p.z - landingZ);
            x = p.x;
        }
    }
    return x;
}

void DemoPlayer::Steer() {
    const GameManager* gm = GameManager::gameManagerRef;
    if (!gm || !gm->gameIsStarted || gm->isGameOver) return;
    if (gm->posZTarget != aimedFor_) {
        aimedFor_ = gm->posZTarget;
        // Most aims are close; now and then one is off by up to the player's widest miss.
        const float error = aimError_ * (random_.Value() + random_.Value() - 1.0f);
        aimX_ = AimAt(aimedFor_) + error;
    }
    float offset = aimX_ * PixelsPerUnit();
    // A finger back exactly where it went down steers nowhere; a hair off it aims at the centre.
    if (offset == 0.0f) offset = 0.01f;
    const float width = static_cast<float>(backend_.engine().screen().width);
    const float x = std::clamp(pressX_ + offset, 1.0f, width - 1.0f);
    backend_.Move({x, static_cast<float>(backend_.engine().screen().height) * 0.3f});
}

bool DemoPlayer::FallEnded() const {
    const GameManager* gm = GameManager::gameManagerRef;
    return gm && gm->isGameOver && gm->playerSphere->LocalPosition().y <= -10.0f + 1e-4f;
}

void DemoPlayer::Observe(DemoSummary& summary) {
    const GameManager* gm = GameManager::gameManagerRef;
    if (!gm) return;
    if (gm->JumpPower && !wasPowered_) ++summary.powerJumps;
    wasPowered_ = gm->JumpPower;
    summary.highestBoostStage = std::max(summary.highestBoostStage, gm->BoostMode);
    summary.score = gm->point;
    summary.diamonds = gm->diamond;
    summary.keys = gm->key;
}

}  // namespace ivorela
