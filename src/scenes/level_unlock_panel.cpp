// Builds the level-buying panel: six options with their prices and days, and a close control.
#include <array>
#include <string>

#include "home/level_unlock_script.h"
#include "home/main_screen_manager.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"

namespace scenes {
namespace {

// Longer periods cost less a day; the last option also takes keys.
constexpr std::array<int, LevelUnlockScript::kOptions> kPrices = {500,  1000, 2000,
                                                                  3500, 5000, 8000};
constexpr std::array<int, LevelUnlockScript::kOptions> kDays = {1, 3, 7, 15, 30, 60};

const engine::Color kWhite{};

std::string OptionText(int price, int days, bool keys) {
    std::string text = std::to_string(price) + " Diamonds";
    if (keys) text += " + " + std::to_string(LevelUnlockScript::kOptionKeys) + " Keys";
    return text + " / " + std::to_string(days) + (days == 1 ? " Day" : " Days");
}

}  // namespace

LevelUnlockScript& BuildLevelUnlockPanel(engine::SceneObject& panel) {
    LevelUnlockScript& script = panel.AddComponent<LevelUnlockScript>();
    script.Diamonds = kPrices;
    script.Days = kDays;
    MakePanel(panel, "LevelUnlockShade", kFill, {0.0f, 0.0f, 0.0f, 0.6f});
    engine::SceneObject& window =
        MakePanel(panel, "LevelUnlockWindow", {{0.5f, 0.5f}, {0, 0}, {640, 960}},
                  {0.12f, 0.14f, 0.3f, 0.95f});
    MakeLabel(window, "LevelUnlockTitle", "Unlock Level", {{0.5f, 1.0f}, {0, -60}, {600, 80}}, 52,
              kWhite);
    for (int option = 1; option <= LevelUnlockScript::kOptions; ++option) {
        const size_t i = static_cast<size_t>(option - 1);
        const std::string name = "UnlockOption[" + std::to_string(option) + "]";
        engine::UiButton& button = MakeButton(
            window, name, "LevelUnlockScript.UnlockLevelByDIamond(" + std::to_string(option) + ")",
            [&script, option] { script.UnlockLevelByDIamond(option); },
            {{0.5f, 1.0f}, {0, -170 - 120 * static_cast<float>(i)}, {560, 100}}, "Button/option");
        MakeLabel(button.Object(), name + "Text",
                  OptionText(kPrices[i], kDays[i], option == LevelUnlockScript::kOptions), kFill,
                  30, kWhite);
    }
    MakeButton(
        window, "LevelUnlockClose", "MainScreenManager.ShowUnlockLevel(false)",
        [] {
            using Marvolt::Skelda::MainScreenManager;
            if (MainScreenManager::mainScreenManagerRef) {
                MainScreenManager::mainScreenManagerRef->ShowUnlockLevel(false);
            }
        },
        {{0.5f, 0.0f}, {0, 70}, {240, 90}}, "Button/close");
    return script;
}

}  // namespace scenes
