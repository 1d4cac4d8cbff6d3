// The run controller's set-up, the wait for the first touch, steering, pause, the camera's
// forward follow and the sound effects.
#include "run/game_manager.h"

#include <algorithm>
#include <string>

#include "home/sound_managerr.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "services/ads_manager.h"

namespace Marvolt::Skelda {
namespace {

constexpr float kFixedStep = 0.016666668f;
constexpr float kLargestFrameTime = 0.083333336f;
constexpr float kSteerLimit = 2.5f;
constexpr float kPanLimit = 0.9f;
constexpr float kCameraBehind = 8.63f;

// The stored sensitivity as the home screen's bar sets it, 0 to 1; a damaged value (negative,
// above 1, not a number) is brought back into that range. Steering reads it every frame, through
// a handle.
float StoredSensitivity(const engine::PrefStore& store) {
    static thread_local const engine::PrefHandle sensitivity(StoredKeys::SwipeSensibility);
    const float stored = store.GetFloat(sensitivity, 0.5f);
    if (!(stored >= 0.0f)) return 0.0f;
    return std::min(stored, 1.0f);
}

bool SoundOn(const engine::PrefStore& store) { return store.GetInt(StoredKeys::Sound, 1) == 1; }

}  // namespace

thread_local GameManager* GameManager::gameManagerRef = nullptr;

void GameManager::OnCreate() {
    audioSource = Object().GetComponent<engine::AudioSource>();
    gameManagerRef = this;
    GetEngine().time().SetFixedDeltaTime(kFixedStep);
    GetEngine().time().SetMaximumDeltaTime(kLargestFrameTime);
}

// The time scale is the engine's: a run replaced while paused restarts time, or the scene after
// it would stand still.
void GameManager::OnDestroy() {
    if (gameManagerRef == this) gameManagerRef = nullptr;
    if (paused_) GetEngine().time().SetTimeScale(1.0f);
}

void GameManager::OnFirstFrame() { StartRoutine(WaitForFirstTouch()); }

engine::Routine GameManager::WaitForFirstTouch() {
    bestScoreText->text = std::to_string(Util::GetBestScore());
    pointText->Object().SetActive(false);
    titleText->text = Util::GetLevelName();
    tutoAtStart->SetActive(true);
    diamond = 0;
    key = 0;
    diamondText->text = std::to_string(Util::GetDiamond());
    KeyText->text = std::to_string(Util::GetKey());
    for (int i = 0; i < numberOfPlatformToSpawnedAtStart; ++i) SpawnPlatform();
    const engine::Input& input = GetEngine().input();
    while (true) {
        if (input.PointerHeld()) {
            if (!gameIsStarted) StartTheGame();
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

void GameManager::StartTheGame() {
    if (!gameIsStarted) {
        PlayerMove();
        engine::Log("Show Banner ... ");
        if (AdsManager::Instance) AdsManager::Instance->ShowBannerAds();
        firstPlay = false;
        gameIsStarted = true;
        gameStart = true;
        if (SoundManagerr::Instance) SoundManagerr::Instance->PlayBgMusicInLoop();
    }
    pointText->Object().SetActive(true);
    LevelNamePanel->SetActive(false);
    tutoAtStart->SetActive(false);
}

// The pointer's x in screen pixels: the first touch on a phone, the mouse elsewhere.
float GameManager::PointerX() const {
    const engine::Input& input = GetEngine().input();
    return input.IsMobilePlatform() ? input.FirstTouchPosition().x : input.PointerPosition().x;
}

void GameManager::OnFrame() {
    const engine::Input& input = GetEngine().input();
    if (isGameOver) {
        if (PausePanel->ActiveInHierarchy()) {
            PausePanel->SetActive(false);
            GetEngine().time().SetTimeScale(1.0f);
            paused_ = false;
        }
        return;
    }
    if (input.PointerPressed()) {
        PauseGame(false);
        firstPlay = false;
        pressX = PointerX();
    } else if (input.PointerReleased()) {
        pressX = 0.0f;
    }
    // A press exactly at x = 0 reads as no press at all.
    if (pressX == 0.0f) {
        if (!firstPlay) PauseGame(true);
        return;
    }
    const float x = PointerX();
    if (x != pressX) Move((x - pressX) / 100.0f);
}

void GameManager::Move(float velocity) {
    if (!gameIsStarted) return;
    swipeSensibility = StoredSensitivity(GetEngine().prefs()) + 1.0f;
    const float target = std::clamp(swipeSensibility * velocity, -kSteerLimit, kSteerLimit);
    engine::Vec3 p = playerParent->WorldPosition();
    const float factor = std::clamp(GetEngine().time().DeltaTime() * 10.0f, 0.0f, 1.0f);
    p.x = engine::Lerp(p.x, target, factor);
    playerParent->SetWorldPosition(p);
    if (SoundManagerr::Instance && SoundManagerr::Instance->_BgMusicSource) {
        SoundManagerr::Instance->_BgMusicSource->SetPanStereo(
            std::clamp(p.x / 3.0f, -kPanLimit, kPanLimit));
    }
}

void GameManager::PauseGame(bool pause) {
    if (isGameOver) return;
    PausePanel->SetActive(pause);
    tutoAtStart->SetActive(pause);
    GetEngine().time().SetTimeScale(pause ? 0.0f : 1.0f);
    paused_ = pause;
}

void GameManager::UpdateCamPosZ() {
    engine::Vec3 p = camGame->Object().WorldPosition();
    p.z = playerParent->WorldPosition().z - kCameraBehind;
    camGame->Object().SetWorldPosition(p);
}

// A negative volume leaves the source's volume as it was.
void GameManager::PlayEffect(const engine::AudioClip& clip, float volume) {
    if (!SoundOn(GetEngine().prefs()) || !audioSource) return;
    if (volume >= 0.0f) audioSource->SetVolume(volume);
    audioSource->PlayOneShot(clip);
}

void GameManager::PlaySoundJump() { PlayEffect(soundJump, 0.7f); }
void GameManager::PlaySoundFall() { PlayEffect(soundFall, -1.0f); }
void GameManager::PlaySoundDiamond() { PlayEffect(soundDiamond, 0.4f); }
void GameManager::PlaySoundKey() { PlayEffect(soundKey, 0.4f); }
void GameManager::CoinDropSound() { PlayEffect(CoinDropClick, -1.0f); }

}  // namespace Marvolt::Skelda
