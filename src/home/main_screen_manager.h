// The home screen's controller: balances, gift and shop indicators, its panels, the steering
// sensitivity bar, the home advertisement rewards, the game services' screens, the click and
// coin sounds, the exit question on the back key, and the level cards with their locks.
#pragma once

#include <array>
#include <vector>

#include "platform/audio.h"
#include "platform/mobile_services.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "progress/ad_rewards.h"
#include "progress/levels.h"

namespace Marvolt::Skelda {

class MainScreenManager : public engine::Component {
public:
    static constexpr int kLevels = kLevelCount;

    // The controller of the home scene loaded last; null once it is gone.
    static thread_local MainScreenManager* mainScreenManagerRef;

    engine::SceneObject* ShopCanvas = nullptr;
    engine::SceneObject* GiftCanvas = nullptr;
    engine::SceneObject* SettingCanvas = nullptr;
    engine::SceneObject* DailyRewardCanvas = nullptr;
    engine::SceneObject* LevelUnlockCanvas = nullptr;
    engine::UiText* TotalDiamond = nullptr;
    engine::UiText* TotalKey = nullptr;
    engine::SceneObject* RedDotImage = nullptr;
    engine::SceneObject* ShopRedDotImage = nullptr;
    engine::UiImage* CharcterImage = nullptr;
    engine::UiScrollBar* swipeSensibility = nullptr;
    engine::Animator* GiftIconImage = nullptr;
    engine::Animator* ShopIconImage = nullptr;
    std::array<engine::SceneObject*, kLevels> LevelUnlock{};
    std::array<engine::UiImage*, kLevels> LevelBaseImage{};
    std::array<engine::UiImage*, kLevels> LevelLifeImage{};
    std::array<engine::UiText*, kLevels> LevelBestScore{};
    std::array<engine::UiText*, kLevels> RemainingTime{};
    std::array<std::string, kLevels> ChartImage{};  // sprite resource paths, level i at i - 1
    engine::AudioSource* audioSource = nullptr;
    engine::AudioClip ButtonClick;
    engine::AudioClip CoinDropClick;
    bool newOpenLevel = true;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    // A panel of the home screen, as its scene built it: while one is open the back key is the
    // panel's, and the home screen is not calm.
    void AddPanel(engine::SceneObject& panel);
    // One of the home screen's panels is open.
    bool AnyPanelOpen() const;

    void PlayButtonClick();
    void CoinDropSound();
    void UpdateDiamondKeyText();
    void OpenShop(bool show);
    void OpenSetting(bool show);
    void OpenGift(bool show);
    void OpenDailyReward(bool show);
    void Add20Diamond();
    void Add2Key();
    void AddGift(int GiftType);
    void ShowLeaderBoardUi();
    void ShowAchievementUi();

    // The level cards (level selection and unlocking).
    void OpenLevel(int levelIndex);
    void UnlockLevel(int LevelIndexx);
    void ShowUnlockLevel(bool show);
    void RefressLevelUi();
    void UnlockLevelChecker(int Level);

private:
    engine::Routine WaitForSecondsDo(bool show);
    void ScrollbarCallback(float value);
    void BackKey();
    void RegisterAdRewards();
    void OpenChosenLevel();
    void Indicators();
    void LevelCheck();
    bool AsksForRedraw(int n) const;
    void ShowChosenLevel();
    void LockLevel(int Level);
    static int GetPriceFromLevel(int levelIndex);

    std::vector<const engine::SceneObject*> panels_;
    AdRewardHandlers adRewards_;
    engine::Subscription signInSucceeded_ = 0;
    engine::Subscription signInFailed_ = 0;
};

}  // namespace Marvolt::Skelda
