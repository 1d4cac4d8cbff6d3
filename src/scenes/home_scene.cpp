// Builds the home screen: controller, top bar, sensitivity bar, thirteen level cards, bottom
// controls, the panels and the services, each object named after the field that holds it.
#include "scenes/home_scene.h"
#include "platform/type_scale.h"

#include <string>

#include "home/main_screen_manager.h"
#include "platform/audio.h"
#include "platform/visual.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "scenes/home_panels.h"
#include "scenes/level_themes.h"
#include "scenes/services_build.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"
#include "services/services_manager.h"

namespace scenes {
namespace {

using Marvolt::Skelda::MainScreenManager;
namespace Keys = Marvolt::Skelda::StoredKeys;

// Level cards: three columns, one row every 160 below the top controls.
constexpr int kColumns = 3;
constexpr float kCardLeft = 120.0f;
constexpr float kCardStep = 240.0f;
constexpr float kCardTop = -320.0f;
constexpr float kRowStep = 160.0f;
constexpr engine::Vec2 kCardSize{220.0f, 150.0f};
// The part of a level's picture its card shows: the skyline as the run sees it.
constexpr engine::Rect kCardPictureCrop{0.27f, 0.58f, 0.46f, 0.115f};

const engine::Color kWhite{};
const engine::Color kBarColor{0.08f, 0.1f, 0.2f, 0.9f};
// Dark brown letters read on the gold buy control where white would not.
const engine::Color kOnGold{0.35f, 0.2f, 0.0f, 1.0f};
const engine::Color kFaintText{0.7f, 0.74f, 0.88f, 1.0f};
const engine::Color kLockedName{0.78f, 0.8f, 0.9f, 1.0f};

std::string Indexed(const std::string& name, int i) { return name + "[" + std::to_string(i) + "]"; }

// A control bound to one of the home controller's operations.
engine::UiButton& HomeControl(engine::SceneObject& parent, const std::string& name,
                              const std::string& call, std::function<void()> action,
                              const Place& at, const std::string& sprite) {
    return MakeButton(parent, name, "MainScreenManager." + call, std::move(action), at, sprite);
}

MainScreenManager& BuildController(engine::Engine& engine) {
    engine::SceneObject& o = engine.CreateObject("MainScreenManager");
    o.AddComponent<engine::AudioSource>();
    MainScreenManager& home = o.AddComponent<MainScreenManager>();
    home.ButtonClick = {"Audio/button-click", 0.2f};
    home.CoinDropClick = {"Audio/coin-drop", 0.4f};
    engine.audio().Prepare(home.ButtonClick);
    engine.audio().Prepare(home.CoinDropClick);
    for (int n = 1; n <= MainScreenManager::kLevels; ++n) {
        home.ChartImage[static_cast<size_t>(n - 1)] = "Chart/level" + std::to_string(n);
    }
    return home;
}

void BuildTopBar(engine::SceneObject& canvas, MainScreenManager& home) {
    engine::SceneObject& bar =
        MakeImage(canvas, "TopBar", "UI/top-bar", {{0.5f, 1.0f}, {0, -50}, {720, 100}}).Object();
    MakeImage(bar, "DiamondIcon", "UI/diamond", {{0.0f, 0.5f}, {50, 0}, {60, 60}});
    home.TotalDiamond =
        &Bold(MakeLabel(bar, "TotalDiamond", "0", {{0.0f, 0.5f}, {150, 0}, {140, 60}},
                        engine::type::kBody, kWhite));
    MakeImage(bar, "KeyIcon", "UI/key", {{1.0f, 0.5f}, {-290, 0}, {60, 60}});
    home.TotalKey = &Bold(MakeLabel(bar, "TotalKey", "0", {{1.0f, 0.5f}, {-190, 0}, {140, 60}},
                                    engine::type::kBody, kWhite));
    HomeControl(
        bar, "SettingButton", "OpenSetting(true)", [&home] { home.OpenSetting(true); },
        {{1.0f, 0.5f}, {-55, 0}, {80, 80}}, "Button/setting");
}

// The picture of the level last chosen and, beside it, the steering-sensitivity bar on a card
// of its own with its label and the two ends of its range.
void BuildSensitivity(engine::SceneObject& canvas, MainScreenManager& home) {
    home.CharcterImage = &MakeImage(canvas, "CharcterImage", "Chart/level1",
                                    {{0.0f, 1.0f}, {100, -180}, {140, 140}});
    engine::SceneObject& card = Passive(MakeImage(canvas, "SensitivityCard", "UI/steering-card",
                                                  {{0.5f, 1.0f}, {80, -175}, {500, 130}}))
                                    .Object();
    Bold(MakeLabel(canvas, "SensitivityLabel", "Steering", {{0.5f, 1.0f}, {80, -140}, {440, 50}},
                   engine::type::kBody, kWhite));
    MakeLabel(card, "SensitivitySlowText", "Calm", {{0.0f, 1.0f}, {55, -30}, {90, 30}},
              engine::type::kSmall, kFaintText);
    MakeLabel(card, "SensitivityFastText", "Quick", {{1.0f, 1.0f}, {-55, -30}, {90, 30}},
              engine::type::kSmall, kFaintText);
    engine::SceneObject& bar =
        MakePanel(canvas, "swipeSensibility", {{0.5f, 1.0f}, {80, -200}, {440, 40}}, kBarColor);
    home.swipeSensibility = &bar.AddComponent<engine::UiScrollBar>();
}

// The play control of a card is the card's picture, tinted with the level's colour, with the
// level's name, stars, plays and best score on it; light cards keep the white text readable
// through its rim and the darker band under the name.
void BuildPlayControl(engine::SceneObject& card, MainScreenManager& home, int i) {
    const int n = i + 1;
    engine::SceneObject& play =
        HomeControl(
            card, Indexed("LevelButton", i), "OpenLevel(" + std::to_string(n) + ")",
            [&home, n] { home.OpenLevel(n); }, kFill, "UI/level-card")
            .Object();
    play.GetComponent<engine::UiImage>()->color = ThemeOf(n).tile;
    // A small picture of the place across the card's middle: the level's own skyline.
    engine::UiImage& place =
        Passive(MakeImage(play, "", ThemeOf(n).background, {{0.5f, 0.5f}, {0, 2}, {206, 66}}));
    place.crop = kCardPictureCrop;
    Bold(Rimmed(MakeLabel(play, Indexed("LevelName", i), Marvolt::Skelda::Util::CurrectLevelName[n],
                          {{0.5f, 1.0f}, {0, -20}, {210, 36}}, engine::type::kSmall, kWhite)));
    const size_t s = static_cast<size_t>(i);
    home.LevelBaseImage[s] = &Passive(MakeImage(play, Indexed("LevelBaseImage", i), "0star",
                                                {{0.5f, 0.5f}, {-50, 2}, {100, 40}}));
    home.LevelLifeImage[s] = &Passive(MakeImage(play, Indexed("LevelLifeImage", i), "Button/heart0",
                                                {{0.5f, 0.5f}, {55, 2}, {90, 36}}));
    home.LevelBestScore[s] =
        &Bold(Rimmed(MakeLabel(play, Indexed("LevelBestScore", i), "0",
                               {{0.5f, 0.0f}, {0, 24}, {200, 36}}, engine::type::kLabel, kWhite)));
}

// During a bought period the plays picture is left as it was; a badge over it says that plays
// are not counted against the level now. Drawing only: it reads the store and lets taps through.
void BuildBoughtBadge(engine::SceneObject& card, int i) {
    const int n = i + 1;
    engine::SceneObject& badge = Passive(MakeImage(card, Indexed("LevelBoughtBadge", i),
                                                   "UI/bought", {{0.5f, 0.5f}, {55, 2}, {92, 42}}))
                                     .Object();
    badge.SetActive(false);
    EveryFrame(card, [&card, &badge, n] {
        const engine::PrefStore& store = card.GetEngine().prefs();
        const bool bought = store.Get(Keys::LevelBuy(n)) == 1 && store.Get(Keys::Unlock(n)) != 0;
        if (badge.ActiveSelf() != bought) badge.SetActive(bought);
    });
}

// The lock overlay covers the whole card: every tap on a locked card buys, on the pill or not. Its
// own rows: the name, the lock with the countdown, the buy control.
void BuildLockOverlay(engine::SceneObject& card, MainScreenManager& home, int i) {
    const int n = i + 1;
    engine::SceneObject& lock = MakePanel(card, Indexed("LevelUnlock", i), kFill, kWhite);
    lock.GetComponent<engine::UiImage>()->sprite = "UI/locked-card";
    // A touch anywhere on a locked card is for its buy control, small as the pill is.
    lock.AddComponent<engine::UiButton>().Bind(
        "MainScreenManager.UnlockLevel(" + std::to_string(n) + ")",
        [&home, n] { home.UnlockLevel(n); });
    Bold(MakeLabel(lock, Indexed("LockedLevelName", i), Marvolt::Skelda::Util::CurrectLevelName[n],
                   {{0.5f, 1.0f}, {0, -20}, {210, 36}}, engine::type::kSmall, kLockedName));
    Passive(MakeImage(lock, Indexed("LockIcon", i), "UI/lock", {{0.5f, 0.5f}, {-84, 5}, {32, 32}}));
    const size_t s = static_cast<size_t>(i);
    home.RemainingTime[s] =
        &Bold(MakeLabel(lock, Indexed("RemainingTime", i), "", {{0.5f, 0.5f}, {14, 5}, {176, 36}},
                        engine::type::kSmall, kWhite));
    engine::SceneObject& buy =
        HomeControl(
            lock, Indexed("LevelBuyButton", i), "UnlockLevel(" + std::to_string(n) + ")",
            [&home, n] { home.UnlockLevel(n); }, {{0.5f, 0.0f}, {0, 30}, {160, 44}},
            "Button/unlock")
            .Object();
    Bold(MakeLabel(buy, Indexed("LevelBuyText", i), "Unlock", {{0.5f, 0.5f}, {0, 3}, {160, 40}},
                   engine::type::kSmall, kOnGold));
    lock.SetActive(false);
    home.LevelUnlock[s] = &lock;
}

void BuildCard(engine::SceneObject& canvas, MainScreenManager& home, int i) {
    const engine::Vec2 at{kCardLeft + kCardStep * static_cast<float>(i % kColumns),
                          kCardTop - kRowStep * static_cast<float>(i / kColumns)};
    engine::SceneObject& card =
        MakeRect(canvas, Indexed("LevelCard", i), {{0.0f, 1.0f}, at, kCardSize}).Object();
    BuildPlayControl(card, home, i);
    BuildBoughtBadge(card, i);
    BuildLockOverlay(card, home, i);
}

// A button with an icon that carries the animator of its indicator, and the indicator's dot.
// The icon covers the whole button like the other bottom-bar pictures and lets taps through.
engine::Animator& IconButton(engine::UiButton& button, const std::string& icon,
                             const std::string& sprite, const std::string& animation) {
    engine::UiImage& image =
        Passive(MakeImage(button.Object(), icon, sprite, {{0.5f, 0.5f}, {0, 0}, {100, 100}}));
    engine::Animator& animator = image.Object().AddComponent<engine::Animator>();
    animator.animation = animation;
    return animator;
}

engine::SceneObject& Dot(engine::UiButton& button, const std::string& name) {
    engine::SceneObject& dot = Passive(MakeImage(button.Object(), name, "UI/red-dot",
                                                 {{1.0f, 1.0f}, {-10, -10}, {28, 28}}))
                                   .Object();
    dot.SetActive(false);
    return dot;
}

void AdControl(engine::SceneObject& parent, const std::string& name, Marvolt::Skelda::AdRequest id,
               const Place& at, const std::string& sprite) {
    MakeButton(
        parent, name, "AdsManager.ShowRewardAds(" + std::to_string(static_cast<int>(id)) + ")",
        [id] {
            if (AdsManager::Instance) AdsManager::Instance->ShowRewardAds(id);
        },
        at, sprite);
}

// The gift and shop buttons with their indicators, the game services' screens and the two
// advertisement rewards.
void BuildBottomBar(engine::SceneObject& canvas, MainScreenManager& home) {
    const auto slot = [](float x) { return Place{{0.5f, 0.0f}, {x, 110}, {100, 100}}; };
    engine::UiButton& gift = HomeControl(
        canvas, "GiftButton", "OpenGift(true)", [&home] { home.OpenGift(true); }, slot(-300),
        "Button/gift-base");
    home.GiftIconImage = &IconButton(gift, "GiftIconImage", "UI/gift", "gift-shake");
    home.RedDotImage = &Dot(gift, "RedDotImage");
    engine::UiButton& shop = HomeControl(
        canvas, "ShopButton", "OpenShop(true)", [&home] { home.OpenShop(true); }, slot(-180),
        "Button/shop-base");
    home.ShopIconImage = &IconButton(shop, "ShopIconImage", "UI/shop", "shop-shake");
    home.ShopRedDotImage = &Dot(shop, "ShopRedDotImage");
    HomeControl(
        canvas, "LeaderBoardButton", "ShowLeaderBoardUi()", [&home] { home.ShowLeaderBoardUi(); },
        slot(-60), "Button/leaderboard");
    HomeControl(
        canvas, "AchievementButton", "ShowAchievementUi()", [&home] { home.ShowAchievementUi(); },
        slot(60), "Button/achievement");
    AdControl(canvas, "FreeDiamondButton", Marvolt::Skelda::AdRequest::TwentyDiamonds, slot(180),
              "Button/free-diamond");
    AdControl(canvas, "FreeKeyButton", Marvolt::Skelda::AdRequest::TwoKeys, slot(300),
              "Button/free-key");
}

// A panel's canvas over the level list, closed at first, handed to its builder.
engine::SceneObject& PanelCanvas(engine::Engine& engine, const std::string& name, int order) {
    engine::SceneObject& panel = MakeCanvas(engine, name, order);
    panel.SetActive(false);
    return panel;
}

void BuildPanels(engine::Engine& engine, MainScreenManager& home) {
    for (const HomePanel& entry : kHomePanels) {
        engine::SceneObject& panel = PanelCanvas(engine, entry.name, entry.order);
        home.*entry.field = &panel;
        entry.build(panel);
        home.AddPanel(panel);
    }
}

}  // namespace

void BuildHomeScene(engine::Engine& engine) {
    MainScreenManager& home = BuildController(engine);
    engine::SceneObject& canvas = MakeCanvas(engine, "HomeCanvas", 0);
    MakeImage(canvas, "HomeBackground", "UI/home-background", kFill);
    BuildTopBar(canvas, home);
    BuildSensitivity(canvas, home);
    for (int i = 0; i < MainScreenManager::kLevels; ++i) BuildCard(canvas, home, i);
    BuildBottomBar(canvas, home);
    BuildPanels(engine, home);
    BuildAdDispatcher(engine);
    engine.CreateObject("ServicesManager").AddComponent<ServicesManager>();
    BuildMusicPlayer(engine);
}

}  // namespace scenes
