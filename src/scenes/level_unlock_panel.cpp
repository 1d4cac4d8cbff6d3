// Builds the level-buying panel: the level it buys, the balances, six options with their prices
// and days (greyed while the player cannot pay for one), and a close control.
#include <array>
#include <string>

#include "home/level_unlock_script.h"
#include "home/main_screen_manager.h"
#include "platform/type_scale.h"
#include "progress/util.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"

namespace scenes {
namespace {

using Marvolt::Skelda::MainScreenManager;
using Marvolt::Skelda::Util;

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

// Which level the panel buys, as "LevelIndex" holds it while the panel is open.
std::string LevelText() {
    const int level = Util::GetLevelIndex();
    if (level < 1 || level > MainScreenManager::kLevels) return "";
    return "Level " + std::to_string(level) + ": " + Util::CurrectLevelName[level];
}

// An option can be paid when the balances are strictly greater than its price.
bool CanPay(const LevelUnlockScript& script, int option) {
    const size_t i = static_cast<size_t>(option - 1);
    if (Util::GetDiamond() <= script.Diamonds[i]) return false;
    return option != LevelUnlockScript::kOptions || Util::GetKey() > LevelUnlockScript::kOptionKeys;
}

void BuildOption(engine::SceneObject& window, LevelUnlockScript& script, int option) {
    const size_t i = static_cast<size_t>(option - 1);
    const std::string name = "UnlockOption[" + std::to_string(option) + "]";
    engine::UiButton& button = MakeButton(
        window, name, "LevelUnlockScript.UnlockLevelByDIamond(" + std::to_string(option) + ")",
        [&script, option] { script.UnlockLevelByDIamond(option); },
        {{0.5f, 1.0f}, {0, -315 - 112 * static_cast<float>(i)}, {560, 100}}, "Button/option");
    Bold(Rimmed(MakeLabel(button.Object(), name + "Text",
                          OptionText(kPrices[i], kDays[i], option == LevelUnlockScript::kOptions),
                          {{0.5f, 0.5f}, {0, 3}, {540, 60}}, engine::type::kLabel, kWhite)));
    engine::UiImage& picture = *button.Object().GetComponent<engine::UiImage>();
    EveryFrame(button.Object(),
               [&script, &picture, option] { ShowAffordable(picture, CanPay(script, option)); });
}

}  // namespace

LevelUnlockScript& BuildLevelUnlockPanel(engine::SceneObject& panel) {
    LevelUnlockScript& script = panel.AddComponent<LevelUnlockScript>();
    script.Diamonds = kPrices;
    script.Days = kDays;
    MakePanel(panel, "LevelUnlockShade", kFill, {0.0f, 0.0f, 0.0f, 0.6f});
    engine::SceneObject& window =
        MakeWindow(panel, "LevelUnlockWindow", {{0.5f, 0.5f}, {0, -10}, {640, 980}});
    MakeTitle(window, "LevelUnlockTitle", "Unlock Level", -70, engine::type::kTitle);
    engine::UiText& level =
        MakeLabel(window, "LevelUnlockLevelText", "", {{0.5f, 1.0f}, {0, -135}, {600, 50}},
                  engine::type::kBody, kWhite);
    EveryFrame(level.Object(), [&level] { KeepText(level, LevelText()); });
    // The balances, so the player sees which options they can pay for.
    MakeBalancePill(window, "LevelUnlock", {{0.5f, 1.0f}, {0, -205}, {420, 70}});
    for (int option = 1; option <= LevelUnlockScript::kOptions; ++option) {
        BuildOption(window, script, option);
    }
    MakeCloseControl(window, "LevelUnlockClose", "MainScreenManager.ShowUnlockLevel(false)", [] {
        if (MainScreenManager::mainScreenManagerRef) {
            MainScreenManager::mainScreenManagerRef->ShowUnlockLevel(false);
        }
    });
    return script;
}

}  // namespace scenes
