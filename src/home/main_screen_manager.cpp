// The home screen's controller: set-up, indicators, panels, sounds, the sensitivity bar, the
// home advertisement rewards, the game services' screens and the exit question.
#include "home/main_screen_manager.h"

#include <string>

#include "home/home_gift_box.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

namespace Marvolt::Skelda {
namespace {

// Keeps the home screen's widgets in step with what is stored. Start-up publishes the controller
// for other components and registers the advertisement rewards; the first frame then fills the
// widgets from the store, and every later frame polls the back key, the indicators and the level
// cards. The balances themselves live in the store and the texts are copies, so code that changes
// a balance stores it first and then calls UpdateDiamondKeyText. Panel pointers, animators and the
// audio source may be null, in which case that part of the screen is skipped.
constexpr float kDailyRewardDelay = 3.0f;
constexpr int kShopDotAbove = 100;

void Show(engine::SceneObject* panel, bool show) {
    if (panel) panel->SetActive(show);
}

bool IsOpen(const engine::SceneObject* panel) { return panel && panel->ActiveSelf(); }

void SetAnimatorBool(engine::Animator* animator, const char* name, bool value) {
    if (animator) animator->SetBool(name, value);
}

}  // namespace

// Each thread has its own copy, so code on a thread other than the one that ran OnCreate reads
// null here.
thread_local MainScreenManager* MainScreenManager::mainScreenManagerRef = nullptr;

void MainScreenManager::OnCreate() {
    mainScreenManagerRef = this;
    audioSource = Object().GetComponent<engine::AudioSource>();
    RegisterAdRewards();
}

// The home screen's own advertisements: the free diamonds and keys, and the level chosen last.
void MainScreenManager::RegisterAdRewards() {
    adRewards_.Add(AdRequest::TwentyDiamonds, [this](engine::Component&) { Add20Diamond(); });
    adRewards_.Add(AdRequest::TwoKeys, [this](engine::Component&) { Add2Key(); });
    adRewards_.Add(AdRequest::OpenChosenLevel, [this](engine::Component&) { OpenChosenLevel(); });
}

// The level to open is the one stored last; with none stored there is none to open (a level "0"
// would count plays of a level that does not exist and reload the home screen).
void MainScreenManager::OpenChosenLevel() {
    engine::PrefStore& prefs = GetEngine().prefs();
    if (!prefs.Has(StoredKeys::LevelIndex)) {
        engine::Log("AdsManager: reward 44 with no level chosen; nothing opened");
        return;
    }
    OpenLevel(prefs.Get(StoredKeys::LevelIndex));
}

void MainScreenManager::OnDestroy() {
    // A new home scene's controller may already have put itself here before the old one goes;
    // clearing without the test would wipe out the newer one.
    if (mainScreenManagerRef == this) mainScreenManagerRef = nullptr;
    // The handlers captured `this`, so they are dropped together with the controller.
    adRewards_.Clear();
}

// Paired with OnDeactivate, which gives both subscriptions back; without that, each further
// activation would add another pair of listeners.
void MainScreenManager::OnActivate() {
    engine::MobileServices& services = GetEngine().services();
    signInSucceeded_ = services.SubscribeSignInSucceeded(
        [] { engine::Log("MainScreenManager: game services signed in"); });
    signInFailed_ = services.SubscribeSignInFailed(
        [] { engine::Log("MainScreenManager: game services sign-in failed"); });
}

void MainScreenManager::OnDeactivate() {
    engine::MobileServices& services = GetEngine().services();
    services.Unsubscribe(signInSucceeded_);
    services.Unsubscribe(signInFailed_);
    signInSucceeded_ = signInFailed_ = 0;
}

void MainScreenManager::OnFirstFrame() {
    engine::MobileServices& services = GetEngine().services();
    if (!services.IsSignedIn()) services.SignIn();
    newOpenLevel = true;
    if (swipeSensibility) {
        // The stored value goes in before the listener, so it is not written back.
        swipeSensibility->SetValue(GetEngine().prefs().Get(StoredKeys::SwipeSensibility));
        swipeSensibility->AddListener([this](float value) { ScrollbarCallback(value); });
    }
    ShowChosenLevel();
    UpdateDiamondKeyText();
    RefressLevelUi();
    engine::PrefStore& store = GetEngine().prefs();
    // A request left in the store to open the gift panel on arrival. It is reset and saved before
    // the panel opens, so one request opens it once and the next visit starts without it.
    if (store.Get(StoredKeys::OutGiftClick) == 1) {
        store.Set(StoredKeys::OutGiftClick, 0);
        store.Save();
        OpenGift(true);
    }
    // Availability is decided now, not after the wait: the routine receives a plain bool, and a
    // reward that becomes available during the delay does not change it.
    StartRoutine(WaitForSecondsDo(Util::RewardIsAvailable()));
}

// A damaged "LevelIndex" has no picture; the image keeps the one the scene gave it.
void MainScreenManager::ShowChosenLevel() {
    const int level = Util::GetLevelIndex();
    // The range test also protects the index: level 0 would become -1 and, cast to size_t, an
    // enormous position. Level 1 reads entry 0 and level kLevels the last one.
    if (CharcterImage && level >= 1 && level <= kLevels) {
        CharcterImage->sprite = ChartImage[static_cast<size_t>(level - 1)];
    }
}

void MainScreenManager::OnFrame() {
    BackKey();
    Indicators();
    LevelCheck();
}

// Only the address is kept and nothing here takes it out again, so a panel must stay alive for as
// long as AnyPanelOpen may run, which is every frame the back key is released.
void MainScreenManager::AddPanel(engine::SceneObject& panel) { panels_.push_back(&panel); }

bool MainScreenManager::AnyPanelOpen() const {
    for (const engine::SceneObject* panel : panels_) {
        if (IsOpen(panel)) return true;
    }
    return false;
}

void MainScreenManager::BackKey() {
    if (!GetEngine().input().BackReleased() || AnyPanelOpen()) return;
    engine::Engine& engine = GetEngine();
    // Button 0 is the first label, "Yes"; any other answer leaves the game running. The callback
    // captures the engine and not `this`, so an answer that comes after the home screen has gone
    // does not touch the controller.
    engine.services().ShowAlert("Exit App", "Do you want to exit?", "Yes", "No",
                                [&engine](int button) {
                                    if (button == 0) engine.Quit();
                                });
}

// Runs every frame from the stored values, so a gift or balance changed by any other component
// shows without a call to this class.
void MainScreenManager::Indicators() {
    const bool gift = GetEngine().prefs().Get(StoredKeys::AvailGift) >= 1;
    Show(RedDotImage, gift);
    SetAnimatorBool(GiftIconImage, "opengift", gift);
    // Strictly above the limit: 100 diamonds leave the dot off, 101 turn it on.
    const bool shop = Util::GetDiamond() > kShopDotAbove;
    SetAnimatorBool(ShopIconImage, "openshop", shop);
    Show(ShopRedDotImage, shop);
}

void MainScreenManager::ScrollbarCallback(float value) {
    engine::Log("swipeSensibility " + std::to_string(value));
    engine::PrefStore& store = GetEngine().prefs();
    store.Set(StoredKeys::SwipeSensibility, value);
    store.Save();
}

// A showing wait still running opens the panel even after a later hide.
engine::Routine MainScreenManager::WaitForSecondsDo(bool show) {
    if (show) {
        // OpenDailyReward(true) comes through here as well, so a request to show always opens the
        // panel after the delay, while a hide takes effect without waiting.
        co_await engine::WaitSeconds{kDailyRewardDelay};
        Show(DailyRewardCanvas, true);
    } else {
        Show(DailyRewardCanvas, false);
    }
}

void MainScreenManager::PlayButtonClick() {
    // The flag is read at each click rather than cached, so a switch pressed in the settings
    // counts from the next sound on. Any stored value but 1 is silent.
    if (GetEngine().prefs().Get(StoredKeys::Sound) != 1 || !audioSource) return;
    audioSource->PlayOneShot(ButtonClick);
}

void MainScreenManager::CoinDropSound() {
    if (GetEngine().prefs().Get(StoredKeys::Sound) != 1 || !audioSource) return;
    audioSource->PlayOneShot(CoinDropClick);
}

void MainScreenManager::UpdateDiamondKeyText() {
    if (TotalDiamond) TotalDiamond->text = std::to_string(Util::GetDiamond());
    if (TotalKey) TotalKey->text = std::to_string(Util::GetKey());
}

void MainScreenManager::OpenShop(bool show) {
    PlayButtonClick();
    Show(ShopCanvas, show);
}

void MainScreenManager::OpenSetting(bool show) {
    PlayButtonClick();
    Show(SettingCanvas, show);
}

// A show also prepares the gift, after the panel has been made active; this holds too for the show
// that OnFirstFrame starts from the stored request. A hide returns early and leaves the box alone.
void MainScreenManager::OpenGift(bool show) {
    PlayButtonClick();
    Show(GiftCanvas, show);
    if (!show) return;
    if (HomeGiftBox* box = HomeGiftBox::Current()) {
        box->PrepareGift();
    } else {
        engine::Log("MainScreenManager: no gift box in this scene; nothing prepared");
    }
}

void MainScreenManager::OpenDailyReward(bool show) { StartRoutine(WaitForSecondsDo(show)); }

// Balances saturate rather than wrap.
void MainScreenManager::Add20Diamond() {
    CoinDropSound();
    // Stored before the text is refreshed, because UpdateDiamondKeyText reads the balance back.
    // From 95 diamonds this stores 115, which also lights the shop dot when Indicators next runs.
    Util::SetDiamond(Util::SaturatingAdd(Util::GetDiamond(), 20));
    UpdateDiamondKeyText();
}

void MainScreenManager::Add2Key() {
    CoinDropSound();
    Util::SetKey(Util::SaturatingAdd(Util::GetKey(), 2));
    UpdateDiamondKeyText();
}

void MainScreenManager::AddGift(int GiftType) {
    Util::PlusGift(GiftType);
    engine::Log("AddGift " + std::to_string(GiftType));
}

// A signed-out player only gets the sign-in here. The success listener set in OnActivate just
// logs, so the board opens on a further press once signed in. ShowAchievementUi follows the same
// pattern.
void MainScreenManager::ShowLeaderBoardUi() {
    engine::MobileServices& services = GetEngine().services();
    if (services.IsSignedIn()) {
        services.ShowLeaderboardScreen();
    } else {
        services.SignIn();
    }
}

void MainScreenManager::ShowAchievementUi() {
    engine::MobileServices& services = GetEngine().services();
    if (services.IsSignedIn()) {
        services.ShowAchievementScreen();
    } else {
        services.SignIn();
    }
}

}  // namespace Marvolt::Skelda
