// The ad dispatcher's banner and interstitial requests.
#include "services/ads_manager.h"

#include <string>

#include "platform/log.h"

AdsManager* AdsManager::Instance = nullptr;

void AdsManager::OnCreate() { Instance = this; }

void AdsManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AdsManager::ShowBannerAds() {}

void AdsManager::HideBannerAds() {}

// The relive offer that follows a fall is not part of the game yet: the run ends with the
// fall.
void AdsManager::ShowInterstialAds(int interids) {
    InterId = interids;
    if (interids == 0) engine::Log("AdsManager: interstitial 0; the run is over");
}
