// The tile's placement routine, its recycling and the landing on it.
#include "run/platform.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "progress/util.h"
#include "run/game_manager.h"

namespace Marvolt::Skelda {
namespace {

constexpr float kRestHeight = 88.95f;
constexpr float kDropHeight = 92.0f;
constexpr float kBehindCamera = 10.0f;
constexpr float kPollSeconds = 0.25f;

bool Shown(const engine::SceneObject* o) { return o && o->ActiveInHierarchy(); }

void Hide(engine::SceneObject* o) {
    if (o) o->SetActive(false);
}

}  // namespace

thread_local Platform* Platform::Instance = nullptr;

void Platform::OnCreate() {
    gameManager = GetEngine().FindObjectOfType<GameManager>();
    Hide(diamond);
    Hide(key);
    Hide(JumpPower);
    Instance = this;
}

void Platform::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void Platform::OnFirstFrame() { StartRoutine(CoroutDestroyIfNotVisible()); }

engine::Routine Platform::CoroutDestroyIfNotVisible() {
    if (!gameManager) co_return;
    DropIn();
    ChoosePickups();
    CollectDuringPowerJump();
    // From boost stage 3 on the lane moves fast enough to be polled sooner.
    co_await engine::WaitSeconds{gameManager->boostLowSpeed <= 0.19f ? 0.5f : 1.0f};
    while (true) {
        const float behind =
            gameManager->camGame->Object().WorldPosition().z - Object().WorldPosition().z;
        if (behind > kBehindCamera) {
            DODestroy();
            co_return;
        }
        co_await engine::WaitSeconds{kPollSeconds};
    }
}

void Platform::DropIn() {
    if (gameManager->point < 1) return;
    engine::Vec3 p = Object().WorldPosition();
    p.y = kDropHeight;
    Object().SetWorldPosition(p);
    GetEngine().tweens().MoveY(Object(), kRestHeight, 0.2f);
}

// By the placement count: a key every 42, a power jump at multiples of 48 far enough apart,
// else a diamond now and then. A pickup not touched here travels on with the tile.
void Platform::ChoosePickups() {
    const int c = gameManager->spawnPlatformCount;
    if (c >= 16 && c % 42 == 0) {
        if (key) key->SetActive(true);
        engine::Log("Key Active....>>>");
    } else if (c >= 16 && c % 48 == 0) {
        GameManager& gm = *gameManager;
        if (!gm.JumpPower && (c - gm.TempCount > 100 || gm.TempCount == 0)) {
            gm.TempCount = c;
            if (JumpPower) JumpPower->SetActive(true);
        }
    } else if (c > 10 && Util::GetRandomNumber(0.0f, 100.0f) < 40.0f) {
        if (diamond) diamond->SetActive(!gameManager->JumpPower);
    }
}

// The ball flies over tiles laid during a power jump; their pickups are granted at once.
void Platform::CollectDuringPowerJump() {
    GameManager& gm = *gameManager;
    if (!gm.JumpPower) return;
    if (Object().WorldPosition().z - gm.playerParent->WorldPosition().z <= 5.0f) return;
    if (Shown(diamond)) {
        gm.Add1Diamond();
        Hide(diamond);
    } else if (Shown(key)) {
        gm.Add1Key();
        Hide(key);
    }
}

void Platform::DODestroy() {
    StopAllRoutines();
    gameManager->SpawnPlatform(Object());
    StartRoutine(CoroutDestroyIfNotVisible());
}

void Platform::OnPlayerBounce() {
    if (jumpEffect) {
        jumpEffect->SetLocalScale({0.0f, 0.0f, 0.0f});
        jumpEffect->SetActive(true);
        GetEngine()
            .tweens()
            .ScaleTo(*jumpEffect, engine::Vec3{4.0f, 4.0f, 0.3f}, 0.2f)
            .SetLoops(2, engine::LoopType::Yoyo);
    }
    if (Shown(JumpPower)) {
        if (gameManager && !gameManager->isGameOver) gameManager->JumpPowered();
        Hide(JumpPower);
    }
    if (Shown(diamond)) {
        if (gameManager) gameManager->Add1Diamond();
        Hide(diamond);
    }
    if (Shown(key)) {
        if (gameManager) gameManager->Add1Key();
        Hide(key);
    }
}

}  // namespace Marvolt::Skelda
