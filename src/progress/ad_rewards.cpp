// The handlers the screens registered for the advertisements' requests, one list a thread as the
// engine is, and the screen each request is paid by.
#include "progress/ad_rewards.h"

#include <utility>
#include <vector>

namespace Marvolt::Skelda {
namespace {

// Handlers from all live screens of a thread sit in one list, each marked with its owner's number.
// Lookups search it from the newest end and hand out copies, and Clear removes one owner's
// entries.
struct Entry {
    std::uint64_t owner;
    bool interstitial;
    int id;
    AdReward reward;
    std::function<void()> closed;
};

thread_local std::vector<Entry> entries;
thread_local std::uint64_t lastOwner = 0;

const Entry* Latest(bool interstitial, int id) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // Both kinds share the list, so the flag keeps interstitial 1 apart from rewarded request
        // 1.
        if (it->interstitial == interstitial && it->id == id) return &*it;
    }
    return nullptr;
}

}  // namespace

const char* PayerOf(AdRequest id) {
    switch (id) {
        case AdRequest::HomeGiftExtra:
        case AdRequest::HomeGiftForAd:
        case AdRequest::HomeGiftOpen:
            return "home gift box";
        case AdRequest::ShopDoubleKeys:
            return "key shop";
        case AdRequest::RunX4Diamonds:
        case AdRequest::RunRelive:
            return "run";
        case AdRequest::LevelGiftExtra:
            return "in-run gift box";
        case AdRequest::OpenChosenLevel:
        case AdRequest::TwentyDiamonds:
        case AdRequest::TwoKeys:
            return "home screen";
    }
    // Reached by a number cast to AdRequest that matches no case, such as 7.
    return nullptr;
}

// Numbers start at 1 and go up, so a new screen does not take over an earlier one's entries.
AdRewardHandlers::AdRewardHandlers() : owner_(++lastOwner) {}

void AdRewardHandlers::Add(AdRequest id, std::function<void(engine::Component&)> watched,
                           std::function<void()> skipped) {
    entries.push_back(
        {owner_, false, static_cast<int>(id), {std::move(watched), std::move(skipped)}, {}});
}

void AdRewardHandlers::AddInterstitial(int interids, std::function<void()> closed) {
    entries.push_back({owner_, true, interids, {}, std::move(closed)});
}

void AdRewardHandlers::Clear() {
    // The rest keep their order, so an older handler for the same request pays again.
    std::erase_if(entries, [this](const Entry& e) { return e.owner == owner_; });
}

std::optional<AdReward> RewardFor(AdRequest id) {
    const Entry* e = Latest(false, static_cast<int>(id));
    if (!e) return std::nullopt;
    // A copy, because a handler that adds or clears entries while running would invalidate a
    // pointer into the list.
    return e->reward;
}

std::function<void()> InterstitialFor(int interids) {
    const Entry* e = Latest(true, interids);
    // Empty when none is registered; calling an empty function throws, so test it first.
    return e ? e->closed : std::function<void()>{};
}

}  // namespace Marvolt::Skelda
