// The ad dispatcher: rewarded requests on two networks taking turns, the rewards paid by what
// the screens registered, the banner and interstitial requests that show nothing, and the start-up
// of the mobile-services package and of push notifications.
#include "services/ads_manager.h"

#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace {

using Marvolt::Skelda::AdRequest;

// A reward whose screen is gone (its scene unloaded, or not part of this scene) pays nothing.
void Unreachable(int id, const char* who) {
    engine::Log("AdsManager: reward " + std::to_string(id) + " has no " + who +
                " in this scene; nothing paid");
}

// Logs only when PayerOf names a payer for the request; for a null one it stays silent.
void Unreachable(AdRequest id) {
    if (const char* who = Marvolt::Skelda::PayerOf(id)) Unreachable(static_cast<int>(id), who);
}

const char* Ready(bool ready) { return ready ? "true" : "false"; }

}  // namespace

// Thread-local, so a dispatcher is seen only on the thread whose OnCreate set it.
thread_local AdsManager* AdsManager::Instance = nullptr;

engine::MobileServices& AdsManager::Services() const { return GetEngine().services(); }

void AdsManager::OnCreate() {
    Instance = this;
    BecomeCurrent();
    // A later scene's dispatcher finds the package already initialized and leaves it as it is.
    if (!Services().IsInitialized()) Services().Initialize();
}

void AdsManager::OnDestroy() {
    // When the next scene's dispatcher was created before this one is destroyed, Instance already
    // points to that one and must not be cleared.
    if (Instance == this) Instance = nullptr;
    StopBeingCurrent();
}

void AdsManager::OnActivate() {
    // Both callbacks capture this, so OnDeactivate has to unsubscribe them before the component
    // goes away.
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
    // A static function, so the handler depends on no dispatcher and stays callable after this
    // scene is unloaded.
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
void AdsManager::ShowRewardAds(AdRequest id) {
    RefreshReadiness();
    // The completion handlers are told a network and a location but not the request, so they look
    // the reward up by this field. It is set before the ad is shown, and a later request replaces
    // it.
    Ad_id = id;
    engine::Log("Ad_id " + std::to_string(static_cast<int>(id)));
    const bool audienceFirst = AdsToggle;
    const bool first = audienceFirst ? FBRewardIsReady : AdmobRewardIsReady;
    const bool second = audienceFirst ? AdmobRewardIsReady : FBRewardIsReady;
    if (!first && !second) {
        // With neither network ready, the request's number serves as the interstitial id, and
        // AdsToggle keeps its value because no ad was shown.
        ShowInterstialAds(static_cast<int>(id));
        return;
    }
    // With AdsToggle true, FBRewardIsReady false and AdmobRewardIsReady true, first is false and
    // second is true, so audience becomes false and the call without arguments is made; AdsToggle
    // then turns false.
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
    // An empty function tests false. A registered one runs inside this call, before
    // ShowInterstialAds returns; without one, only kInterstitialAfterFall is logged and other ids
    // pass silently.
    if (const std::function<void()> closed = Marvolt::Skelda::InterstitialFor(interids)) {
        closed();
    } else if (interids == Marvolt::Skelda::kInterstitialAfterFall) {
        Unreachable(interids, "run");
    }
}

void AdsManager::RewardedAdCompletedHandler(const std::string& network,
                                            const std::string& location) {
    (void)network;
    (void)location;
    // Loading comes before RouteReward, whose handler receives this dispatcher and may ask it for
    // another ad.
    Services().LoadRewardedAd();
    engine::Log("Rewarded ad has completed. The user should be rewarded now.");
    RouteReward();
}

void AdsManager::RewardedAdSkippedHandler(const std::string& network, const std::string& location) {
    (void)network;
    (void)location;
    Services().LoadRewardedAd();
    Services().ShowToast("Rewarded was Failed", engine::ToastLength::Short);
    // Looked up when the ad ends, not when it was requested, since the paying screen may have gone
    // in between.
    const std::optional<Marvolt::Skelda::AdReward> reward = Marvolt::Skelda::RewardFor(Ad_id);
    if (!reward) {
        Unreachable(Ad_id);
    } else if (reward->skipped) {
        reward->skipped();
    }
}

void AdsManager::RouteReward() {
    const std::optional<Marvolt::Skelda::AdReward> reward = Marvolt::Skelda::RewardFor(Ad_id);
    if (!reward) {
        Unreachable(Ad_id);
        return;
    }
    // Unlike skipped, watched is called without a test, so a registered reward must provide it.
    reward->watched(*this);
}
