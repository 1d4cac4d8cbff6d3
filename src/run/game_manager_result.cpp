// The result screen: stars, score and pickups, the x4 reward, the screenshot and its share,
// and the three ways out.
#include <string>

#include "platform/log.h"
#include "progress/achievement_rules.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "run/game_manager.h"

namespace Marvolt::Skelda {
namespace {

// SetOutScreenData fills the labels and stars from the run's counts and the stored balances, then
// starts CaptureScreenshot, whose picture ClickToShare sends. GetExtra4Stuff asks for an ad;
// ReturnFromAdAddExtraX4Diamonds raises the balances and fills the screen again, which also takes
// a new picture. The ways out each request an asynchronous scene load.
constexpr int kHomeScene = 0;

}  // namespace

void GameManager::SetOutScreenData() {
    GiftScreenCanvas->SetActive(false);
    engine::Log("SetActiveOutScren>>>>>");
    OutScreenCan->SetActive(true);
    ShowStars(Util::GetBaseImage(point));
    KeyText->text = std::to_string(Util::GetKey());
    diamondText->text = std::to_string(Util::GetDiamond());
    TotalDiamondText->text = std::to_string(Util::GetDiamond());
    TotalKeyText->text = std::to_string(Util::GetKey());
    LevelNameText->text = Util::GetLevelName();
    ScoreText->text = std::to_string(point);
    BaseImage->sprite = "0star";
    HighestScoreText->text = std::to_string(Util::GetBestScore());
    GotDiamondInGameText->text = "+" + std::to_string(diamond);
    GotKeyInGameText->text = "+" + std::to_string(key);
    StartRoutine(CaptureScreenshot());
}

// A star the grade does not reach keeps what an earlier fill gave it.
void GameManager::ShowStars(int grade) {
    engine::UiImage* stars[3] = {BaseImage1, BaseImage2, BaseImage3};
    if (grade <= 0) {
        for (engine::UiImage* star : stars) star->Object().SetActive(false);
        return;
    }
    // Grade 2 shows the first two stars; the bound of 3 keeps a higher grade inside the array.
    for (int i = 0; i < grade && i < 3; ++i) stars[i]->Object().SetActive(true);
}

// At the end of the frame the filled screen has been drawn.
engine::Routine GameManager::CaptureScreenshot() {
    co_await engine::EndOfFrame{};
    SStexture = GetEngine().services().CaptureScreen();
}

// Requests the ad and changes no amounts itself; without a dispatcher the tap just logs.
void GameManager::GetExtra4Stuff() {
    if (AdDispatcher* ads = AdDispatcher::Current()) {
        ads->ShowRewardAds(AdRequest::RunX4Diamonds);
    } else {
        engine::Log("GetExtra4Stuff: no ad dispatcher in this scene");
    }
}

void GameManager::ReturnFromAdAddExtraX4Diamonds() {
    Util::SetDiamond(Util::SaturatingAdd(Util::GetDiamond(), diamond));
    // Add1Key already banked each key at pickup, so adding the run's count once more doubles it: 3
    // keys bring 6 in all, and the label then reads +6. This must come before the count itself is
    // multiplied.
    Util::SetKey(Util::SaturatingAdd(Util::GetKey(), key));
    diamond = Util::SaturatingMultiply(diamond, 4);
    key = Util::SaturatingMultiply(key, 2);
    SetOutScreenData();
    // The capture started by the refill waits for the end of the frame, so the new picture no
    // longer shows this button.
    X4Button->Object().SetActive(false);
}

void GameManager::ClickToShare() {
    PlaySoundJump();
    engine::Log("ShareBtnClick");
    const std::string message =
        "I challenge you to beat my high score in Ivorela " + GetEngine().settings().storePageUrl;
    GetEngine().services().ShareImage(SStexture, "Ivorela", message, "");
}

void GameManager::ClickToHome() {
    PlaySoundJump();
    engine::Log("HomeBtnClick");
    GetEngine().LoadSceneAsync(kHomeScene);
}

void GameManager::ClickToRestart() {
    PlaySoundJump();
    engine::Log("RestartBtnClick");
    GetEngine().LoadSceneAsync(GetEngine().ActiveSceneIndex());
    AchievementRules::RetryStep(GetEngine());
}

void GameManager::OnGiftClick() {
    PlaySoundJump();
    engine::Log("HomeBtnClick");
    // Stored and saved before the load is requested, so the mark is in place when the home scene
    // starts.
    GetEngine().prefs().Set(StoredKeys::OutGiftClick, 1);
    GetEngine().prefs().Save();
    GetEngine().LoadSceneAsync(kHomeScene);
}

}  // namespace Marvolt::Skelda
