// The bounce chain: one bounce per tile, the landing test, the rhythm's drift, the fall and
// the shadow's pulse.
#include <string>

#include "home/sound_managerr.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "progress/levels.h"
#include "progress/util.h"
#include "run/game_manager.h"
#include "run/platform.h"

namespace Marvolt::Skelda {
namespace {

// Keeps the ball bouncing by a chain of tweens that restarts itself. PlayerMove judges the
// landing, adjusts the tempo and starts the hop, the shadow and the carrier's forward move; when
// that move ends, ForwardMoveDone calls PlayerMove again. A landing with nothing below breaks the
// chain through Fall, and a relive enters it anew. The steps share the bounce time, the next z
// target and the extra distance, so their order in PlayerMove matters.
constexpr float kNormalPeak = 92.5f;
constexpr float kLongPeak = 93.0f;
constexpr float kPowerPeak = 94.5f;
constexpr float kLongStretch = 1.3f;
constexpr float kPowerStretch = 3.5f;
// Added to the usual spacing of 5: a long bounce covers 10, a powered one 50.
constexpr float kLongExtra = 5.0f;
constexpr float kPowerExtra = 45.0f;
constexpr float kTileSpacing = 5.0f;
constexpr int kPowerBounces = 3;
constexpr float kShadowSize = 0.08f;

// Where the carrier rests on the level being played.
float RestingHeight() { return RestingHeightOf(Util::GetLevelIndex()); }

engine::AudioSource* Music() {
    return SoundManagerr::Instance ? SoundManagerr::Instance->_BgMusicSource : nullptr;
}

}  // namespace

void GameManager::PlayerMove() {
    // The first bounce after a relive counts as landed without a ray test, so it cannot fall again
    // at once.
    if (ReLivee) {
        ReLivee = false;
        if (Platform::Instance) Platform::Instance->OnPlayerBounce();
        Add1Point();
    } else {
        CheckIfPlayerIsGrounded();
    }
    if (isGameOver) return;
    // Comes before the tweens, so hop, shadow and forward move all use the same bounce time.
    RhythmStep();
    AnimShadow();
    StartHop();
    engine::Vec3 p = playerParent->WorldPosition();
    // The carrier is set exactly on the target just reached, before the target moves on. StartHop
    // has already chosen the extra distance: from 20, a plain bounce aims at 25 and a long one at
    // 30.
    playerParent->SetWorldPosition({JumpPower ? 0.0f : p.x, RestingHeight(), posZTarget});
    posZTarget += ExtraBallDistance + kTileSpacing;
    StartForwardMove();
}

// The ball's hop; its start is read at its first update, after the carrier has been set to
// its resting height.
void GameManager::StartHop() {
    // Each hop is two Yoyo loops, up and down. With s = 0.4 a plain hop lasts 0.8 s, a long one
    // 1.04 s and a powered one 2.8 s.
    const float s = speedBounceInSeconds;
    if (JumpPower) {
        ExtraBallDistance = kPowerExtra;
        Tweens()
            .MoveY(*playerSphere, kPowerPeak, s * kPowerStretch)
            .SetLoops(2, engine::LoopType::Yoyo)
            .SetEase(playerAnimEase)
            .OnComplete([this] { ++JumpCount; });
    } else if (point >= 7 && point % 13 == 0) {
        // Taken at 13, 26, 39 points and so on; the lower bound keeps out 0, which 13 also
        // divides.
        ExtraBallDistance = kLongExtra;
        Tweens()
            .MoveY(*playerSphere, kLongPeak, s * kLongStretch)
            .SetLoops(2, engine::LoopType::Yoyo)
            .SetEase(playerAnimEase);
    } else {
        ExtraBallDistance = 0.0f;
        Tweens()
            .MoveY(*playerSphere, kNormalPeak, s)
            .SetLoops(2, engine::LoopType::Yoyo)
            .SetEase(playerAnimEase);
    }
}

// Lasts as long as the hop, so the ball touches down as the carrier arrives.
void GameManager::StartForwardMove() {
    const float s = speedBounceInSeconds;
    float d = s;
    if (ExtraBallDistance != 0.0f) d = JumpPower ? s * kPowerStretch : s * kLongStretch;
    Tweens()
        .MoveZ(*playerParent, posZTarget, 2.0f * d)
        .SetEase(engine::Ease::Linear)
        .OnUpdate([this] {
            UpdateCamPosZ();
            if (JumpPower && Music()) Music()->SetVolume(Music()->Volume() + 0.005f);
        })
        .OnComplete([this] { ForwardMoveDone(); });
}

void GameManager::ForwardMoveDone() {
    // The powered flag is cleared before PlayerMove, so the next hop is already chosen without it.
    if (JumpCount == kPowerBounces) {
        JumpCount = 0;
        JumpPower = false;
        if (Music()) Music()->SetVolume(0.9f);
    }
    PlaySoundJump();
    PlayerMove();
}

// Moves the bounce time back and forth between two limits, the flags holding the direction. With
// limits 0.4 and 0.45, starting at 0.45 and shortening, 17 steps of 0.003 reach 0.399 and turn it;
// 21 steps of 0.0025 then reach 0.4515 and turn it again.
void GameManager::RhythmStep() {
    float& s = speedBounceInSeconds;
    if (s <= boostHighSpeed && SpeedBoolHigh) {
        s += 0.0025f;
        if (boostHighSpeed <= s) {
            SpeedBoolLow = true;
            SpeedBoolHigh = false;
        }
    } else if (s >= boostLowSpeed && SpeedBoolLow) {
        s -= 0.003f;
        if (boostLowSpeed >= s) {
            SpeedBoolLow = false;
            SpeedBoolHigh = true;
        }
    }
}

void GameManager::CheckIfPlayerIsGrounded() {
    // With the target still at 0 on the opening bounce there is no landing to judge, so it neither
    // scores nor falls.
    if (isGameOver || posZTarget <= 4.0f) return;
    const engine::Vec3 down = playerSphere->TransformDirection({0.0f, -1.0f, 0.0f});
    const auto hit = GetEngine().physics().Raycast(playerSphere->WorldPosition(), down);
    if (!hit) {
        Fall();
        return;
    }
    // The ray hits a part of the tile; the Platform component sits on its parent.
    engine::SceneObject* tile = hit->object->Parent();
    Platform* platform = tile ? tile->GetComponent<Platform>() : nullptr;
    if (!platform) return;  // not a tile: no score, no fall
    platform->OnPlayerBounce();
    Add1Point();
}

void GameManager::Fall() {
    // Set first, since PlayerMove checks it right after the landing test and starts no further
    // bounce.
    isGameOver = true;
    PlaySoundFall();
    Tweens().MoveLocalY(*playerSphere, -10.0f, 1.0f).OnComplete([this] { FallDone(); });
    shadow->SetActive(false);
}

void GameManager::FallDone() {
    if (Music()) Music()->Stop();
    engine::Log("Hide Banner ... ");
    AdDispatcher* ads = AdDispatcher::Current();
    if (!ads) {
        engine::Log("GameManager: no ad dispatcher in this scene; the run ends here");
        return;
    }
    ads->HideBannerAds();
    // The handler registered for this placement opens the relive offers through ReLiveCheck.
    ads->ShowInterstialAds(kInterstitialAfterFall);
}

void GameManager::AnimShadow() {
    if (isGameOver) return;
    Tweens()
        .ScaleTo(*shadow, 0.0f, speedBounceInSeconds)
        .SetEase(engine::Ease::OutExpo)
        .OnComplete([this] {
            Tweens()
                .ScaleTo(*shadow, kShadowSize, speedBounceInSeconds)
                .SetEase(engine::Ease::InExpo);
        });
}

// Changes nothing in the hop under way; the next PlayerMove starts the first powered one.
void GameManager::JumpPowered() {
    if (isGameOver) return;
    JumpPower = true;
    PlaySoundKey();
}

}  // namespace Marvolt::Skelda
