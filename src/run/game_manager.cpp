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

namespace Marvolt::Skelda {
namespace {

constexpr float kFixedStep = 0.016666668f;
constexpr float kLargestFrameTime = 0.083333336f;
constexpr float kSteerLimit = 2.5f;
constexpr float kPanLimit = 0.9f;
constexpr float kCameraBehind = 8.63f;
constexpr int kHomeScene = 0;

// The stored sensitivity as the home screen's bar sets it, 0 to 1; a damaged value (negative,
// above 1, not a number) is brought back into that range. Steering reads it every frame.
float StoredSensitivity(const engine::PrefStore& store) {
    const float stored = store.Get(StoredKeys::SwipeSensibility);
    if (!(stored >= 0.0f)) return 0.0f;
    return std::min(stored, 1.0f);
}

bool SoundOn(const engine::PrefStore& store) { return store.Get(StoredKeys::Sound) == 1; }

}  // namespace

thread_local GameManager* GameManager::gameManagerRef = nullptr;

void GameManager::OnCreate() {
    audioSource = Object().GetComponent<engine::AudioSource>();
    gameManagerRef = this;
    RegisterAdRewards();
    GetEngine().time().SetFixedDeltaTime(kFixedStep);
    GetEngine().time().SetMaximumDeltaTime(kLargestFrameTime);
}

// The time scale is the engine's: a run replaced while paused restarts time, or the scene after
// it would stand still.
void GameManager::OnDestroy() {
    if (gameManagerRef == this) gameManagerRef = nullptr;
    adRewards_.Clear();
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
        if (AdDispatcher* ads = AdDispatcher::Current()) ads->ShowBannerAds();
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
    if (input.BackReleased()) BackKey();
    // The game losing the player's attention (another window, a hidden page, no picture) pauses
    // a run going, as a lifted finger does.
    const bool focused = GetEngine().HasFocus();
    if (hadFocus_ && !focused && gameIsStarted && !isGameOver && !paused_) {
        pressX = 0.0f;
        PauseGame(true);
    }
    hadFocus_ = focused;
    if (isGameOver) {
        if (PausePanel->ActiveInHierarchy()) {
            PausePanel->SetActive(false);
            GetEngine().time().SetTimeScale(1.0f);
            paused_ = false;
        }
        return;
    }
    // A press on the pause card's own control is for that control, not a return to the run.
    if (input.PointerPressed() && OnLeaveControl(input.PointerPosition())) return;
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
    // The drag in CSS pixels, the same finger travel on every screen.
    const float x = PointerX();
    if (x != pressX) Move((x - pressX) / engine::CssPixelRatio(GetEngine().screen()) / 100.0f);
}

// Before the first touch the back key leads home (nothing is lost yet); in the run it pauses, as
// lifting the finger does; while paused it asks whether to leave. Once the run is over the
// offer and result screens answer it themselves.
void GameManager::BackKey() {
    if (isGameOver) return;
    if (!gameIsStarted) {
        GetEngine().LoadSceneAsync(kHomeScene);
    } else if (!paused_) {
        pressX = 0.0f;
        PauseGame(true);
    } else {
        AskToLeave();
    }
}

bool GameManager::OnLeaveControl(engine::Vec2 screen) const {
    if (!LeaveRunButton || !LeaveRunButton->ActiveInHierarchy()) return false;
    for (const engine::SceneObject* o = GetEngine().ui().HitTest(screen); o; o = o->Parent()) {
        if (o == LeaveRunButton) return true;
    }
    return false;
}

void GameManager::AskToLeave() {
    if (isGameOver || !paused_) return;
    // The run may be gone by the answer (a scene load while the alert shows).
    GetEngine().services().ShowAlert("Leave the run?", "Your score, diamonds and keys are kept.",
                                     "Leave", "Stay", [](int button) {
                                         if (button == 0 && gameManagerRef)
                                             gameManagerRef->LeaveRun();
                                     });
}

void GameManager::LeaveRun() {
    if (isGameOver || runEnded_) return;
    BankRun();
    left_ = true;
    engine::Log("The run is left at score " + std::to_string(point));
    GetEngine().LoadSceneAsync(kHomeScene);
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
