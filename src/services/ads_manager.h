// The ad dispatcher of a scene: rewarded requests and their rewards, and the banner and
// interstitial requests, which never show anything.
#pragma once

#include "platform/scene.h"

class AdsManager : public engine::Component {
public:
    // The dispatcher of the scene loaded last; null once it is gone.
    static AdsManager* Instance;

    int Ad_id = 0;
    int InterId = 0;
    bool AdsToggle = true;
    bool FBRewardIsReady = false;
    bool AdmobRewardIsReady = false;

    void OnCreate() override;
    void OnDestroy() override;

    // Banners are never shown.
    void ShowBannerAds();
    void HideBannerAds();
    // No interstitial is ever shown; id 0 is the end of a fall in a run.
    void ShowInterstialAds(int interids);
};
