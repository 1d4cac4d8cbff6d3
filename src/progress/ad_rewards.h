// The rewarded advertisements' requests and what pays them: each screen registers a handler for
// its requests while it lives, and the scene's ad dispatcher, which the screens ask for
// advertisements, calls whatever is registered when one ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/scene.h"
#include "progress/current_one.h"

namespace Marvolt::Skelda {

// A rewarded request, by the number the controls' operations and the scripts know it by.
enum class AdRequest : int {
    HomeGiftExtra = 1,     // the home gift box's reward, counted up again
    HomeGiftForAd = 2,     // a gift for the advertisement, when the home gift box holds none
    ShopDoubleKeys = 3,    // the key shop's keys twice over
    RunX4Diamonds = 4,     // the run's diamonds four times over
    RunRelive = 5,         // the run goes on from its fall
    LevelGiftExtra = 6,    // the in-run gift box's reward, counted up again
    OpenChosenLevel = 44,  // the level chosen last opens
    TwentyDiamonds = 55,   // twenty diamonds on the home screen
    TwoKeys = 66,          // two keys on the home screen
    HomeGiftOpen = 77,     // the home gift box opens its gift
};

// The interstitial the run asks for at the end of a fall; no other one leads anywhere.
inline constexpr int kInterstitialAfterFall = 0;

// The screen that pays a request, as a log line names it when that screen is gone; null for a
// number that is no request.
const char* PayerOf(AdRequest id);

// What the screens may ask of the scene's ad dispatcher; Current() is that of the scene
// loaded last.
class AdDispatcher : public CurrentOne<AdDispatcher> {
public:
    virtual void ShowRewardAds(AdRequest id) = 0;
    virtual void ShowBannerAds() = 0;
    virtual void HideBannerAds() = 0;
    virtual void ShowInterstialAds(int interids) = 0;

protected:
    ~AdDispatcher() = default;
};

// What pays one request: `watched` when its advertisement was watched to the end, handed the
// dispatcher, whose object runs a routine that must outlive the screen's own stopping of its
// routines; `skipped`, if set, when it was closed early.
struct AdReward {
    std::function<void(engine::Component& dispatcher)> watched;
    std::function<void()> skipped;
};

// A screen's handlers, registered from its making until Clear (its OnDestroy) or its end, so a
// request whose screen is gone finds none. The one registered last for a request pays it.
class AdRewardHandlers {
public:
    AdRewardHandlers();
    ~AdRewardHandlers() { Clear(); }
    AdRewardHandlers(const AdRewardHandlers&) = delete;
    AdRewardHandlers& operator=(const AdRewardHandlers&) = delete;

    void Add(AdRequest id, std::function<void(engine::Component& dispatcher)> watched,
             std::function<void()> skipped = {});
    // What follows an interstitial of this number, which shows nothing.
    void AddInterstitial(int interids, std::function<void()> closed);
    void Clear();

private:
    std::uint64_t owner_;
};

// The dispatcher's side: copies of what is registered now, or nothing.
std::optional<AdReward> RewardFor(AdRequest id);
std::function<void()> InterstitialFor(int interids);

}  // namespace Marvolt::Skelda
