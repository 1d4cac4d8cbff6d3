// The home gift box: which gift it shows, its gift bookkeeping and its calls into the home
// screen.
#include "gifts/giftmanager.h"

#include <string>

#include "gifts/daily_rewards.h"
#include "home/main_screen_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

using Marvolt::Skelda::MainScreenManager;
using Marvolt::Skelda::Util;
namespace StoredKeys = Marvolt::Skelda::StoredKeys;

namespace {

// Stored kinds 1 to 3, at kind - 1; kind 4, the achievement gift, reads its amounts.
constexpr gifts::GiftContents kStoredGifts[] = {{1, 100, 0}, {2, 50, 5}, {3, 0, 7}};
constexpr int kAchievementKind = 4;
constexpr int kAchievementShownAs = 2;
constexpr int kAdGiftKind = 1;

// The home screen's controller, or null (with a log line) when the home scene has none.
MainScreenManager* Home(const char* call) {
    MainScreenManager* home = MainScreenManager::mainScreenManagerRef;
    if (!home) engine::Log(std::string("GIftManager: no home screen for ") + call);
    return home;
}

}  // namespace

thread_local GIftManager* GIftManager::giftManagerRef = nullptr;

void GIftManager::OnCreate() {
    giftManagerRef = this;
    BecomeCurrent();
    RegisterAdRewards();
}

// The routines of requests 1 and 77 run on the dispatcher's object, so the box's stopping of
// its own routines never cuts them short.
void GIftManager::RegisterAdRewards() {
    using Marvolt::Skelda::AdRequest;
    adRewards_.Add(AdRequest::HomeGiftExtra, [this](engine::Component& dispatcher) {
        dispatcher.StartRoutine(ReturnToExtraRewardAdd());
    });
    adRewards_.Add(AdRequest::HomeGiftForAd,
                   [this](engine::Component&) { AfterAdAddGiftButton(); });
    adRewards_.Add(AdRequest::HomeGiftOpen, [this](engine::Component& dispatcher) {
        dispatcher.StartRoutine(OpenBtnClick());
    });
}

void GIftManager::OnFirstFrame() { PrepareGift(); }

void GIftManager::OnDestroy() {
    if (giftManagerRef == this) giftManagerRef = nullptr;
    StopBeingCurrent();
    adRewards_.Clear();
}

void GIftManager::PrepareGift() {
    engine::Log("GIftManager: preparing the gift");
    MinusGift = false;
    if (GetEngine().prefs().Get(StoredKeys::Reward) == 1) {
        ShowGiftView();
        TakeDailyReward(GetEngine().prefs().Get(StoredKeys::LastRewardDay));
        return;
    }
    if (GetEngine().prefs().Get(StoredKeys::AvailGift) <= 0) {
        ShowNoGiftView();
        return;
    }
    ShowGiftView();
    TakeStoredGift(Util::GetGiftType());
}

void GIftManager::TakeDailyReward(int day) {
    if (day < 1 || day > gifts::kDailyRewardDays) return;
    const gifts::GiftContents& gift = gifts::kDailyRewards[day - 1];
    GiftType = gift.kind;
    GiftDiamond = gift.diamonds;
    GiftKey = gift.keys;
}

void GIftManager::TakeStoredGift(int kind) {
    GiftType = kind;
    engine::Log("GIftManager: stored gift kind " + std::to_string(kind));
    if (kind == kAchievementKind) {
        GiftType = kAchievementShownAs;
        GiftDiamond = GetEngine().prefs().Get(StoredKeys::Diamond4Gift);
        GiftKey = GetEngine().prefs().Get(StoredKeys::Key4Gift);
        MinusGift = true;
        return;
    }
    if (kind < 1 || kind > gifts::kKeysKind) return;
    const gifts::GiftContents& gift = kStoredGifts[kind - 1];
    GiftDiamond = gift.diamonds;
    GiftKey = gift.keys;
}

void GIftManager::ShowGiftView() {
    AllGiftPanel->SetActive(true);
    NoGiftPanel->SetActive(false);
    CloseBtn->SetActive(false);
}

void GIftManager::ShowNoGiftView() {
    AllGiftPanel->SetActive(false);
    NoGiftPanel->SetActive(true);
    CloseBtn->SetActive(true);
}

void GIftManager::AfterAdAddGiftButton() {
    Util::PlusGift(kAdGiftKind);
    ShowGiftView();
    if (MainScreenManager* home = Home("OpenGift")) home->OpenGift(false);
}

void GIftManager::OpeningBegins() {
    if (MainScreenManager* home = Home("PlayButtonClick")) home->PlayButtonClick();
}

void GIftManager::CountSound() {
    if (MainScreenManager* home = Home("CoinDropSound")) home->CoinDropSound();
}

void GIftManager::BeforeGrant() {
    engine::Log("GIftManager: collecting the gift");
    BookCollectedGift();
}

// A daily reward leaves the stack alone; a stored gift, or an achievement gift shown while a
// daily reward waits, leaves "Reward" alone.
void GIftManager::BookCollectedGift() {
    if (GetEngine().prefs().Get(StoredKeys::Reward) == 0 || MinusGift) {
        Util::MinusGift();
        return;
    }
    GetEngine().prefs().Set(StoredKeys::Reward, 0);
    GetEngine().prefs().Save();
}

void GIftManager::AfterCollectWait() {
    MainScreenManager* home = Home("CoinDropSound and UpdateDiamondKeyText");
    if (!home) return;
    home->CoinDropSound();
    home->UpdateDiamondKeyText();
}

void GIftManager::LeaveBox() {
    if (MainScreenManager* home = Home("OpenGift")) home->OpenGift(false);
}

void GIftManager::KeepCountUps(engine::RoutineHandle diamond, engine::RoutineHandle key) {
    AddDiamondRoutine = diamond;
    AddKeyRoutine = key;
    if (GiftType < 1 || GiftType > gifts::kKeysKind) StartRoutine(ReleaseUnknownKind());
}

void GIftManager::StopAfterKeyEnd() { StopRoutine(AddKeyRoutine); }

// Neither count-up ends a kind the box does not know (a damaged stored slot, a day outside the
// week), which left the player in front of an opened box with no control at all. Once both
// counts are done the open button comes back so the gift can still be collected.
engine::Routine GIftManager::ReleaseUnknownKind() {
    while (currCountdownValue < static_cast<float>(GiftDiamond) ||
           currCountdownValue1 < static_cast<float>(GiftKey)) {
        co_await engine::NextFrame{};
    }
    OpenBtn->SetActive(true);
    ExtraAdBtn->SetActive(false);
}
