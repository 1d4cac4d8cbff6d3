// The controller of one run in a level scene: set-up, steering and pause, the bounce chain,
// scoring and boost stages, tile placement. Its behaviour is split over game_manager*.cpp
// by concern: set-up and input, bounce, score, tiles.
#pragma once

#include <cstdint>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "progress/ad_rewards.h"

namespace Marvolt::Skelda {

class GameManager : public engine::Component {
public:
    // The controller of the level scene loaded last; null once it is gone.
    static thread_local GameManager* gameManagerRef;

    engine::UiText* titleText = nullptr;
    engine::UiText* bestScoreText = nullptr;
    engine::UiText* pointText = nullptr;
    engine::UiText* BoostModeText = nullptr;
    engine::SceneObject* LevelNamePanel = nullptr;
    engine::UiText* diamondText = nullptr;
    engine::UiText* KeyText = nullptr;
    engine::SceneObject* tutoAtStart = nullptr;
    engine::SceneObject* playerParent = nullptr;
    engine::SceneObject* playerSphere = nullptr;
    engine::SceneObject* shadow = nullptr;
    int numberOfPlatformToSpawnedAtStart = 6;
    int BoostMode = 0;
    int LocalBoostMode = 1;
    float speedBounceInSeconds = 0.0f;
    engine::ParticleEffect* LvlUpParticals = nullptr;
    engine::SceneObject* BGSprite = nullptr;
    float boostHighSpeed = 0.0f;
    float boostLowSpeed = 0.0f;
    int RandomChangBoostPoint4 = 0;
    int RandomChangBoostPoint3 = 0;
    int RandomChangBoostPoint2 = 0;
    int RandomChangBoostPoint = 0;
    float swipeSensibility = 2.0f;
    bool gameStart = false;
    engine::UiImage* ReliveAdsIcont = nullptr;
    int point = 0;
    int diamond = 0;
    int key = 0;
    const engine::Prefab* platformTemplate = nullptr;
    engine::AudioSource* audioSource = nullptr;
    engine::AudioClip soundJump;
    engine::AudioClip CoinDropClick;
    engine::AudioClip soundFall;
    engine::AudioClip soundDiamond;
    engine::AudioClip soundKey;
    bool gameIsStarted = false;
    bool isGameOver = false;
    int spawnPlatformCount = 0;
    float posZTarget = 0.0f;
    engine::Camera* camGame = nullptr;
    bool SpeedBoolLow = true;
    bool SpeedBoolHigh = false;
    float Distance = 5.0f;
    float ExtraBallDistance = 0.0f;
    float TileposZTarget = 0.0f;
    int UseKey = 2;
    engine::SceneObject* PausePanel = nullptr;
    // The pause card's way out of the run.
    engine::SceneObject* LeaveRunButton = nullptr;
    engine::SceneObject* GiftScreenCanvas = nullptr;
    engine::SceneObject* OutScreenCan = nullptr;
    engine::UiText* TotalDiamondText = nullptr;
    engine::UiText* TotalKeyText = nullptr;
    engine::UiText* LevelNameText = nullptr;
    engine::UiImage* BaseImage = nullptr;
    engine::UiImage* BaseImage1 = nullptr;
    engine::UiImage* BaseImage2 = nullptr;
    engine::UiImage* BaseImage3 = nullptr;
    engine::UiText* ScoreText = nullptr;
    engine::UiText* HighestScoreText = nullptr;
    engine::UiText* GotDiamondInGameText = nullptr;
    engine::UiText* GotKeyInGameText = nullptr;
    engine::UiButton* X4Button = nullptr;
    engine::SceneObject* PreOutScreenCanvas = nullptr;
    engine::SceneObject* MinusKeyPanel = nullptr;
    engine::UiText* KeyMinusText = nullptr;
    engine::SceneObject* AdCOuntDownPanel = nullptr;
    engine::UiText* CountDownText = nullptr;
    bool JumpPower = false;
    int JumpCount = 0;
    float currCountdownValue = 0.0f;
    bool BoolMinusKeyPanel = false;
    bool BoolAdCountDownPanel = false;
    // Makes the next PlayerMove score without a landing test, and is cleared there.
    bool ReLivee = false;
    engine::RoutineHandle countDownRoutine;
    // JumpPower as it stood at the previous scoring, so the landing that ends a power bounce pays
    // 10.
    bool JumpPower2 = false;
    engine::Picture SStexture;
    int TempCount = 0;
    float pressX = 0.0f;
    // While true, a lifted pointer does not pause; this holds before the first press and again
    // after a relive.
    bool firstPlay = true;
    engine::Ease playerAnimEase = engine::Ease::OutQuad;

    // Engine steps.
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    void PauseGame(bool pause);
    // While paused: asks whether to leave the run (the pause card's control, the back key).
    void AskToLeave();
    // Ends the run as a declined relive would (banked, recorded, reported), then goes home.
    void LeaveRun();
    // The run was left from its pause: it is over without a result screen.
    bool LeftRun() const { return left_; }
    void PlaySoundJump();
    void CoinDropSound();
    void JumpPowered();
    void Add1Diamond();
    void Add1Key();
    void SpawnPlatform();
    void SpawnPlatform(engine::SceneObject& t);

    // Game over and relive.
    void ReLiveCheck();
    engine::Routine StartCountdown(float countdownValue);
    void ReLiveBtnClick();
    void NoThanksBtnClick();
    void ReturnFromAdReLiveByCountDown();
    void ReLive();
    void GameOver();

    // The result screen.
    void SetOutScreenData();
    void GetExtra4Stuff();
    void ReturnFromAdAddExtraX4Diamonds();
    void ClickToShare();
    void ClickToHome();
    void ClickToRestart();
    void OnGiftClick();

private:
    // Set-up, input and steering.
    engine::Routine WaitForFirstTouch();
    void StartTheGame();
    float PointerX() const;
    void BackKey();
    bool OnLeaveControl(engine::Vec2 screen) const;
    void Move(float velocity);
    void UpdateCamPosZ();
    void PlaySoundFall();
    void PlaySoundDiamond();
    void PlaySoundKey();
    void PlayEffect(const engine::AudioClip& clip, float volume);

    // The bounce cycle.
    void PlayerMove();
    void RhythmStep();
    void StartHop();
    void StartForwardMove();
    void ForwardMoveDone();
    void CheckIfPlayerIsGrounded();
    void Fall();
    void FallDone();
    void AnimShadow();

    // Score, pickups and boost stages.
    void Add1Point();
    void EnterBoostStage(int drawn);
    void BoostAnnouncement();
    engine::Routine HideBoostText();

    // Game over and relive.
    void RegisterAdRewards();
    void SlideLaneToCentre();
    void BankRun();
    void EndOfRun();
    void ReportScore();

    // The result screen.
    engine::Routine CaptureScreenshot();
    void ShowStars(int grade);

    engine::Tweens& Tweens() const { return GetEngine().tweens(); }

    bool runEnded_ = false;  // the game over has banked this run
    bool paused_ = false;    // this run has stopped time (PauseGame) and not restarted it
    bool left_ = false;      // the player left the run from its pause
    bool hadFocus_ = true;   // the game had the focus in the last frame
    AdRewardHandlers adRewards_;
};

}  // namespace Marvolt::Skelda
