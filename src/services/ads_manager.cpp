// The ad dispatcher: rewarded requests on two networks taking turns, the routing of rewards
// by request id, the banner and interstitial requests that show nothing, and the start-up of
// the mobile-services package and of push notifications.
#include "services/ads_manager.h"

#include <string>

#include "gifts/giftmanager.h"
#include "gifts/giftmanager_for_level.h"
#include "home/main_screen_manager.h"
#include "home/shop_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"

namespace {

using Marvolt::Skelda::GameManager;

constexpr int kInterstitialAfterFall = 0;

// A reward whose screen is gone (its scene unloaded, or not part of this scene) pays nothing.
void Unreachable(int id, const char* who) {
    engine::Log("AdsManager: reward " + std::to_string(id) + " has no " + who +
                " in this scene; nothing paid");
}

const char* Ready(bool ready) { return ready ? "true" : "false"; }

}  // namespace

thread_local AdsManager* AdsManager::Instance = nullptr;

engine::MobileServices& AdsManager::Services() const { return GetEngine().services(); }

void AdsManager::OnCreate() {
    Instance = this;
    if (!Services().IsInitialized()) Services().Initialize();
}

void AdsManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AdsManager::OnActivate() {
    completed_ = Services().SubscribeRewardedAdCompleted(
        [this](const std::string& n, const std::string& p) { RewardedAdCompletedHandler(n, p); });
    skipped_ = Services().SubscribeRewardedAdSkipped(
        [this](const std::string& n, const std::string& p) { RewardedAdSkippedHandler(n, p); });
}

void AdsManager::OnDeactivate() {
    Services().Unsubscribe(completed_);
    Services().Unsubscribe(skipped_);
    completed_ = skipped_ = 0;
}

// Push start-up, once per load of a scene that holds a dispatcher.
void AdsManager::OnFirstFrame() {
    engine::Log("AdsManager: starting push notifications");
    engine::Push& push = GetEngine().push();
    push.StartInit(GetEngine().settings().pushAppId);
    push.SetNotificationOpenedHandler(&AdsManager::HandleNotificationOpened);
    push.EndInit();
    push.SetInFocusDisplay(engine::InFocusDisplay::Notification);
    push.SetLogLevel(engine::PushLogLevel::Verbose, engine::PushLogLevel::None);
    RefreshReadiness();
}

void AdsManager::HandleNotificationOpened(const engine::NotificationOpened& result) {
    engine::Log("Notification opened: " + result.notificationId);
}

void AdsManager::RefreshReadiness() {
    FBRewardIsReady =
        Services().IsRewardedAdReady(engine::kAudienceNetwork, engine::kStartupPlacement);
    AdmobRewardIsReady = Services().IsRewardedAdReady();
    engine::Log(std::string("FBRewardIsReady ") + Ready(FBRewardIsReady) + ", AdmobRewardIsReady " +
                Ready(AdmobRewardIsReady));
}

// The networks take turns being tried first; whichever shows flips the turn.
void AdsManager::ShowRewardAds(int id) {
    RefreshReadiness();
    Ad_id = id;
    engine::Log("Ad_id " + std::to_string(id));
    const bool audienceFirst = AdsToggle;
    const bool first = audienceFirst ? FBRewardIsReady : AdmobRewardIsReady;
    const bool second = audienceFirst ? AdmobRewardIsReady : FBRewardIsReady;
    if (!first && !second) {
        ShowInterstialAds(id);
        return;
    }
    const bool audience = first ? audienceFirst : !audienceFirst;
    if (audience) {
        Services().ShowRewardedAd(engine::kAudienceNetwork, engine::kStartupPlacement);
    } else {
        Services().ShowRewardedAd();
    }
    AdsToggle = !AdsToggle;
}

void AdsManager::ShowBannerAds() {}

void AdsManager::HideBannerAds() {}

void AdsManager::ShowInterstialAds(int interids) {
    InterId = interids;
    if (interids != kInterstitialAfterFall) return;
    if (!GameManager::gameManagerRef) {
        Unreachable(interids, "run");
        return;
    }
    GameManager::gameManagerRef->ReLiveCheck();
}

void AdsManager::RewardedAdCompletedHandler(const std::string& network,
                                            const std::string& location) {
    (void)network;
    (void)location;
    Services().LoadRewardedAd();
    engine::Log("Rewarded ad has completed. The user should be rewarded now.");
    RouteReward();
}

void AdsManager::RewardedAdSkippedHandler(const std::string& network, const std::string& location) {
    (void)network;
    (void)location;
    Services().LoadRewardedAd();
    Services().ShowToast("Rewarded was Failed", engine::ToastLength::Short);
    if (Ad_id != 5) return;
    if (!GameManager::gameManagerRef) {
        Unreachable(Ad_id, "run");
        return;
    }
    GameManager::gameManagerRef->GameOver();
}

// Requests 1 and 77 run the box's routines on this dispatcher's own object, so the box's
// stopping of its own routines never cuts them short.
void AdsManager::HomeGiftReward() {
    GIftManager* box = GIftManager::giftManagerRef;
    if (!box) {
        Unreachable(Ad_id, "home gift box");
        return;
    }
    if (Ad_id == 1) StartRoutine(box->ReturnToExtraRewardAdd());
    if (Ad_id == 2) box->AfterAdAddGiftButton();
    if (Ad_id == 77) StartRoutine(box->OpenBtnClick());
}

void AdsManager::HomeScreenReward() {
    Marvolt::Skelda::MainScreenManager* home =
        Marvolt::Skelda::MainScreenManager::mainScreenManagerRef;
    if (!home) {
        Unreachable(Ad_id, "home screen");
        return;
    }
    if (Ad_id == 55) home->Add20Diamond();
    if (Ad_id == 66) home->Add2Key();
    if (Ad_id != 44) return;
    // The level to open is the one stored last; with none stored there is none to open (a
    // level "0" would count plays of a level that does not exist and reload the home screen).
    engine::PrefStore& prefs = GetEngine().prefs();
    if (!prefs.Has(Marvolt::Skelda::StoredKeys::LevelIndex)) {
        engine::Log("AdsManager: reward 44 with no level chosen; nothing opened");
        return;
    }
    home->OpenLevel(prefs.Get(Marvolt::Skelda::StoredKeys::LevelIndex));
}

void AdsManager::RouteReward() {
    GameManager* run = GameManager::gameManagerRef;
    switch (Ad_id) {
        case 4:
            run ? run->ReturnFromAdAddExtraX4Diamonds() : Unreachable(Ad_id, "run");
            return;
        case 5:
            run ? run->ReLive() : Unreachable(Ad_id, "run");
            return;
        case 6:
            engine::Log("AdManahgerForLevel finish gift x4");
            if (GIftManagerForLevel::giftManagerForLevelRef) {
                StartRoutine(GIftManagerForLevel::giftManagerForLevelRef->ReturnToExtraRewardAdd());
            } else {
                Unreachable(Ad_id, "in-run gift box");
            }
            return;
        case 1:
        case 2:
        case 77:
            HomeGiftReward();
            return;
        case 3:
            ShopManager::ShopMangerRef ? ShopManager::ShopMangerRef->ReturnFromRewardAdX2Key()
                                       : Unreachable(Ad_id, "key shop");
            return;
        case 44:
        case 55:
        case 66:
            HomeScreenReward();
            return;
        default:
            return;
    }
}
