// The ad dispatcher of a scene: rewarded requests and their rewards, and the banner and
// interstitial requests, which never show anything.
#pragma once

#include <string>

#include "platform/mobile_services.h"
#include "platform/push.h"
#include "platform/scene.h"

class AdsManager : public engine::Component {
public:
    // The dispatcher of the scene loaded last; null once it is gone.
    static thread_local AdsManager* Instance;

    int Ad_id = 0;
    int InterId = 0;
    bool AdsToggle = true;
    bool FBRewardIsReady = false;
    bool AdmobRewardIsReady = false;

    void OnCreate() override;
    void OnActivate() override;
    void OnFirstFrame() override;
    void OnDeactivate() override;
    void OnDestroy() override;

    // A rewarded advertisement whose completion pays the handler of `id`.
    void ShowRewardAds(int id);

    // Banners are never shown.
    void ShowBannerAds();
    void HideBannerAds();
    // No interstitial is ever shown; id 0 is the end of a fall in a run.
    void ShowInterstialAds(int interids);

private:
    static void HandleNotificationOpened(const engine::NotificationOpened& result);
    void RewardedAdCompletedHandler(const std::string& network, const std::string& location);
    void RewardedAdSkippedHandler(const std::string& network, const std::string& location);
    void RefreshReadiness();
    void RouteReward();
    void HomeGiftReward();
    void HomeScreenReward();
    engine::MobileServices& Services() const;

    engine::Subscription completed_ = 0;
    engine::Subscription skipped_ = 0;
};
