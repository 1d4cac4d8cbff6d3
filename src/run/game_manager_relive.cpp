// The end of a fall: the relive offers (keys, or one advertisement per run within a 10-second
// countdown), the relive itself, and the game over that banks the run.
#include <cmath>
#include <cstdio>
#include <string>

#include "home/sound_managerr.h"
#include "platform/log.h"
#include "progress/achievement_rules.h"
#include "progress/game_service_names.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "run/game_manager.h"
#include "run/run_gift_box.h"

namespace Marvolt::Skelda {
namespace {

constexpr float kCountdownSeconds = 10.0f;

// As the countdown shows a number: whole values without decimals.
std::string NumberText(float v) {
    if (v == std::floor(v) && std::fabs(v) < 1e9f) return std::to_string(static_cast<int>(v));
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

void StopMusic() {
    if (SoundManagerr::Instance && SoundManagerr::Instance->_BgMusicSource) {
        SoundManagerr::Instance->_BgMusicSource->Stop();
    }
}

}  // namespace

void GameManager::ReLiveCheck() {
    StopMusic();
    PreOutScreenCanvas->SetActive(true);
    const int keys = Util::GetKey();
    if (keys > UseKey) {
        BoolMinusKeyPanel = true;
        BoolAdCountDownPanel = false;
        KeyMinusText->text =
            std::to_string(UseKey) + " Out Of " + std::to_string(keys) + "\nKey use For Relive";
        MinusKeyPanel->SetActive(true);
        ReliveAdsIcont->Object().SetActive(false);
        return;
    }
    if (!gameStart) {
        GameOver();
        return;
    }
    BoolMinusKeyPanel = false;
    BoolAdCountDownPanel = true;
    AdCOuntDownPanel->SetActive(true);
    countDownRoutine = StartRoutine(StartCountdown(kCountdownSeconds));
    gameStart = false;
    ReliveAdsIcont->Object().SetActive(true);
}

engine::Routine GameManager::StartCountdown(float countdownValue) {
    currCountdownValue = countdownValue;
    while (currCountdownValue > 0.0f) {
        CountDownText->text = NumberText(currCountdownValue);
        engine::Log("Countdown: " + NumberText(currCountdownValue));
        co_await engine::WaitSeconds{1.0f};
        currCountdownValue -= 1.0f;
    }
    StopRoutine(countDownRoutine);
    GameOver();
}

// The run's own advertisements: the relive (a skip ends the run), the x4 of the result screen,
// and the interstitial at the end of a fall that leads to the relive offers.
void GameManager::RegisterAdRewards() {
    adRewards_.Add(
        AdRequest::RunRelive, [this](engine::Component&) { ReLive(); }, [this] { GameOver(); });
    adRewards_.Add(AdRequest::RunX4Diamonds,
                   [this](engine::Component&) { ReturnFromAdAddExtraX4Diamonds(); });
    adRewards_.AddInterstitial(kInterstitialAfterFall, [this] { ReLiveCheck(); });
}

void GameManager::ReLiveBtnClick() {
    PlaySoundJump();
    if (BoolMinusKeyPanel) {
        Util::SetKey(Util::GetKey() - UseKey);
        KeyText->text = std::to_string(Util::GetKey());
        UseKey = Util::SaturatingMultiply(UseKey, 2);
        ReLive();
    } else if (BoolAdCountDownPanel) {
        if (AdDispatcher* ads = AdDispatcher::Current()) {
            ads->ShowRewardAds(AdRequest::RunRelive);
        } else {
            engine::Log("ReLiveBtnClick: no ad dispatcher in this scene");
        }
        StopRoutine(countDownRoutine);
    }
}

void GameManager::NoThanksBtnClick() {
    if (GetEngine().routines().IsRunning(countDownRoutine)) StopRoutine(countDownRoutine);
    GameOver();
}

void GameManager::ReturnFromAdReLiveByCountDown() { ReLive(); }

void GameManager::ReLive() {
    isGameOver = false;
    runEnded_ = false;
    SlideLaneToCentre();
    if (SoundManagerr::Instance) SoundManagerr::Instance->PlayBgMusicInLoop();
    AdCOuntDownPanel->SetActive(false);
    MinusKeyPanel->SetActive(false);
    PreOutScreenCanvas->SetActive(false);
    ReLivee = true;
    firstPlay = true;
    engine::Log("Show Banner ... ");
    if (AdDispatcher* ads = AdDispatcher::Current()) ads->ShowBannerAds();
    shadow->SetActive(true);
    Tweens().MoveX(*playerParent, 0.0f, 0.5f);
    Tweens().MoveLocalY(*playerSphere, 0.0f, 1.0f).OnComplete([this] {
        engine::Log("Relive >>>>>>>>>  :>)");
        PlayerMove();
    });
    AchievementRules::ReliveStep(GetEngine());
}

// Every tile slides back to the centre; what it still shows is credited once.
void GameManager::SlideLaneToCentre() {
    for (engine::SceneObject* tile : GetEngine().FindObjectsWithTag("Plateform")) {
        Tweens().MoveX(*tile, 0.0f, 0.5f);
        engine::SceneObject* gem = tile->Child(2);
        engine::SceneObject* keyPickup = tile->Child(4);
        if (gem && gem->ActiveInHierarchy()) {
            Add1Diamond();
            gem->SetActive(false);
        } else if (keyPickup && keyPickup->ActiveInHierarchy()) {
            Add1Key();
            keyPickup->SetActive(false);
        }
    }
}

void GameManager::GameOver() {
    // Banking twice would pay the run's pickups a third time.
    if (runEnded_) {
        engine::Log("GameOver: the run has already ended");
        return;
    }
    runEnded_ = true;
    AdCOuntDownPanel->SetActive(false);
    MinusKeyPanel->SetActive(false);
    PreOutScreenCanvas->SetActive(false);
    PlaySoundFall();
    BankRun();
    Tweens().KillAll();
    Tweens().Kill(*playerParent);
    Tweens().Kill(*playerSphere);
    Tweens().Kill(*shadow);
    shadow->SetActive(false);
    Tweens().MoveLocalY(*playerSphere, -10.0f, 1.0f).OnComplete([this] { EndOfRun(); });
}

// The end of every run, fallen or left: its pickups banked, its score recorded and reported.
void GameManager::BankRun() {
    runEnded_ = true;
    isGameOver = true;
    Util::SetDiamond(Util::SaturatingAdd(Util::GetDiamond(), diamond));
    Util::SetKey(Util::SaturatingAdd(Util::GetKey(), key));
    engine::Log("key = " + std::to_string(Util::GetKey()));
    Util::SetLastScore(point);
    ReportScore();
}

// A stored number that names no level has no leaderboard; nothing is reported for it.
void GameManager::ReportScore() {
    const int level = GetEngine().prefs().Get(StoredKeys::LevelIndex);
    if (level < 1 || level > static_cast<int>(GameServiceNames::Leadeboard.size())) {
        engine::Log("GameOver: no leaderboard for level " + std::to_string(level));
        return;
    }
    const int score = point;
    GetEngine().services().ReportScore(
        score, GameServiceNames::Leadeboard[static_cast<size_t>(level - 1)], [score](bool ok) {
            engine::Log(std::string(ok ? "Score reported: " : "Score report failed: ") +
                        std::to_string(score));
        });
}

// After the one-second pause: the gift box for a score above 50, else the result screen.
void GameManager::EndOfRun() {
    engine::Random& random = GetEngine().random();
    const int drawn = random.Range(point / 2, point);
    if (point <= 50) {
        SetOutScreenData();
        return;
    }
    RunGiftBox* box = RunGiftBox::Current();
    if (!box) {
        engine::Log("EndOfRun: no gift box in this scene; the result screen instead");
        SetOutScreenData();
        return;
    }
    GiftScreenCanvas->SetActive(true);
    if (point <= 150) {
        box->ShowGift(1, drawn, 0);
    } else if (point <= 250) {
        // A keys gift keeps its drawn diamonds: the box's key count-up ends first and stops the
        // diamond count, so they arrive uncounted with the collect. With none, the empty
        // diamond count would end at once and show Collect while the keys still counted, and
        // the keys' end would cut short a collect begun then, so the gift could be taken twice.
        box->ShowGift(3, drawn, random.Range(2, 5));
    } else {
        box->ShowGift(2, drawn, random.Range(5, 8));
    }
}

}  // namespace Marvolt::Skelda
