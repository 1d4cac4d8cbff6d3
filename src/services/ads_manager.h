// The ad dispatcher of a scene: rewarded requests and the rewards the screens registered for
// them, and the banner and interstitial requests, which never show anything.
#pragma once

#include <string>

#include "platform/mobile_services.h"
#include "platform/push.h"
#include "platform/scene.h"
#include "progress/ad_rewards.h"

class AdsManager : public engine::Component, public Marvolt::Skelda::AdDispatcher {
public:
    // The dispatcher of the scene loaded last; null once it is gone.
    static thread_local AdsManager* Instance;

    Marvolt::Skelda::AdRequest Ad_id{};
    int InterId = 0;
    bool AdsToggle = true;
    bool FBRewardIsReady = false;
    bool AdmobRewardIsReady = false;

    void OnCreate() override;
    void OnActivate() override;
    void OnFirstFrame() override;
    void OnDeactivate() override;
    void OnDestroy() override;

    // A rewarded advertisement whose completion pays the handler registered for `id`.
    void ShowRewardAds(Marvolt::Skelda::AdRequest id) override;

    // Banners are never shown.
    void ShowBannerAds() override;
    void HideBannerAds() override;
    // No interstitial is ever shown; what is registered to follow one follows at once.
    void ShowInterstialAds(int interids) override;

private:
    static void HandleNotificationOpened(const engine::NotificationOpened& result);
    void RewardedAdCompletedHandler(const std::string& network, const std::string& location);
    void RewardedAdSkippedHandler(const std::string& network, const std::string& location);
    void RefreshReadiness();
    void RouteReward();
    engine::MobileServices& Services() const;

    engine::Subscription completed_ = 0;
    engine::Subscription skipped_ = 0;
};
