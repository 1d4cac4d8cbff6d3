// The daily reward panel's content: seven day cards, each a claim control under its day's
// cover, the status label and the close control.
#include <string>

#include "gifts/daily_rewards.h"
#include "home/daily_reward_manger.h"
#include "home/main_screen_manager.h"
#include "platform/log.h"
#include "platform/type_scale.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"

namespace scenes {
namespace {

using Marvolt::Skelda::MainScreenManager;

const engine::Color kDimColor{0.0f, 0.0f, 0.0f, 0.7f};
// Light enough that the player still reads what the coming days give.
const engine::Color kCoverColor{0.04f, 0.04f, 0.12f, 0.55f};
const engine::Color kDiamondText{0.6f, 0.9f, 1.0f, 1.0f};
const engine::Color kKeyText{1.0f, 0.85f, 0.35f, 1.0f};

// Days 1 to 4 on the upper row; 5 and 6 below with the wide day 7 beside them.
Place CardPlace(int day) {
    if (day <= 4)
        return {{0.5f, 0.5f}, {-240.0f + 160.0f * static_cast<float>(day - 1), 130}, {150, 230}};
    if (day <= 6)
        return {{0.5f, 0.5f}, {-240.0f + 160.0f * static_cast<float>(day - 5), -125}, {150, 230}};
    return {{0.5f, 0.5f}, {160, -125}, {310, 230}};
}

// The amounts on the card's lower strip, each in its currency's colour; day 7 shows both.
void BuildAmounts(engine::SceneObject& claim, const std::string& n,
                  const gifts::GiftContents& reward) {
    const bool both = reward.diamonds > 0 && reward.keys > 0;
    const auto amount = [&](const std::string& currency, int value, float x, engine::Color color) {
        Bold(MakeLabel(claim, "Day" + n + currency + "Amount", "+" + std::to_string(value),
                       {{0.5f, 0.0f}, {x, 37}, {140, 40}}, engine::type::kLabel, color));
    };
    if (reward.diamonds > 0) amount("Diamond", reward.diamonds, both ? -60.0f : 0.0f, kDiamondText);
    if (reward.keys > 0) amount("Key", reward.keys, both ? 60.0f : 0.0f, kKeyText);
}

void CloseDailyReward() {
    if (MainScreenManager* home = MainScreenManager::mainScreenManagerRef) {
        home->OpenDailyReward(false);
    } else {
        engine::Log("Daily reward panel: no home screen to close it");
    }
}

// The cover is the card's last child, so it lies over the claim control and takes its taps.
engine::SceneObject& BuildDay(engine::SceneObject& window, DailyRewardManger& manager, int day) {
    const std::string n = std::to_string(day);
    engine::SceneObject& card = MakeRect(window, "Day" + n + "Card", CardPlace(day)).Object();
    engine::UiButton& claim = MakeButton(
        card, "Day" + n + "ClaimBtn", "DailyRewardManger.ClaimBtnClick(" + n + ")",
        [&manager, day] { manager.ClaimBtnClick(day); }, kFill, "DailyReward/day " + n);
    Bold(Rimmed(MakeLabel(claim.Object(), "Day" + n + "Text", "Day " + n,
                          {{0.5f, 1.0f}, {0, -32}, {140, 48}}, engine::type::kLabel)));
    BuildAmounts(claim.Object(), n, gifts::kDailyRewards[day - 1]);
    engine::UiImage& cover = MakeImage(
        card, "Day" + n + "Panel", day == 7 ? "DailyReward/cover 7" : "DailyReward/cover", kFill);
    cover.color = kCoverColor;
    return cover.Object();
}

void BuildDays(engine::SceneObject& window, DailyRewardManger& manager) {
    manager.Day1Panel = &BuildDay(window, manager, 1);
    manager.Day2Panel = &BuildDay(window, manager, 2);
    manager.Day3Panel = &BuildDay(window, manager, 3);
    manager.Day4Panel = &BuildDay(window, manager, 4);
    manager.Day5Panel = &BuildDay(window, manager, 5);
    manager.Day6Panel = &BuildDay(window, manager, 6);
    manager.Day7Panel = &BuildDay(window, manager, 7);
}

}  // namespace

DailyRewardManger& BuildDailyRewardPanel(engine::SceneObject& panel) {
    engine::SceneObject& root = MakeRect(panel, "DailyRewardManger", kFill).Object();
    DailyRewardManger& manager = root.AddComponent<DailyRewardManger>();
    MakePanel(root, "DailyRewardDim", kFill, kDimColor);
    engine::SceneObject& window =
        MakeWindow(root, "DailyRewardWindow", {{0.5f, 0.5f}, {0, 0}, {680, 860}});
    MakeTitle(window, "DailyRewardTitle", "Daily Reward", -75, engine::type::kTitle);
    BuildDays(window, manager);
    engine::SceneObject& status = Passive(MakeImage(window, "NextRewardTimeBar", "UI/balance-strip",
                                                    {{0.5f, 0.0f}, {0, 85}, {600, 80}}))
                                      .Object();
    manager.NextRewardTimeText =
        &Bold(MakeLabel(status, "NextRewardTimeText", "", kFill, 30, kTitleColor));
    MakeCloseControl(window, "DailyRewardCloseBtn", "MainScreenManager.OpenDailyReward(false)",
                     CloseDailyReward);
    return manager;
}

}  // namespace scenes
