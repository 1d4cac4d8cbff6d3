// The daily reward panel's content: seven day cards, each a claim control under its day's
// cover, the status label and the close control.
#include <string>

#include "home/daily_reward_manger.h"
#include "home/main_screen_manager.h"
#include "platform/log.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"

namespace scenes {
namespace {

using Marvolt::Skelda::MainScreenManager;

const engine::Color kDimColor{0.0f, 0.0f, 0.0f, 0.7f};
const engine::Color kWindowColor{0.12f, 0.1f, 0.25f, 0.95f};
const engine::Color kCoverColor{0.05f, 0.05f, 0.1f, 0.75f};

// Days 1 to 4 on the upper row, 5 to 7 centred below.
engine::Vec2 CardPosition(int day) {
    if (day <= 4) return {-240.0f + 160.0f * static_cast<float>(day - 1), 150.0f};
    return {-160.0f + 160.0f * static_cast<float>(day - 5), -120.0f};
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
    const Place at{{0.5f, 0.5f}, CardPosition(day), {150, 230}};
    engine::SceneObject& card = MakeRect(window, "Day" + n + "Card", at).Object();
    engine::UiButton& claim = MakeButton(
        card, "Day" + n + "ClaimBtn", "DailyRewardManger.ClaimBtnClick(" + n + ")",
        [&manager, day] { manager.ClaimBtnClick(day); }, kFill, "DailyReward/day " + n);
    MakeLabel(claim.Object(), "Day" + n + "Text", "Day " + n, {{0.5f, 1.0f}, {0, -28}, {140, 48}},
              34);
    engine::UiImage& cover = MakeImage(card, "Day" + n + "Panel", "DailyReward/cover", kFill);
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
        MakePanel(root, "DailyRewardWindow", {{0.5f, 0.5f}, {0, 0}, {680, 860}}, kWindowColor);
    MakeLabel(window, "DailyRewardTitle", "Daily Reward", {{0.5f, 1.0f}, {0, -80}, {560, 90}}, 60);
    BuildDays(window, manager);
    manager.NextRewardTimeText =
        &MakeLabel(window, "NextRewardTimeText", "", {{0.5f, 0.0f}, {0, 150}, {620, 80}}, 40);
    MakeButton(window, "DailyRewardCloseBtn", "MainScreenManager.OpenDailyReward(false)",
               CloseDailyReward, {{1.0f, 1.0f}, {-50, -50}, {80, 80}}, "Button/close");
    return manager;
}

}  // namespace scenes
