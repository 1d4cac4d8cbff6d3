// The panels of the home screen, each built by its own builder under a panel object that the
// home scene makes (inactive at first) and hands over; each returns the panel's controller.
// kHomePanels lists them all: the home scene builds what it lists, and hands each panel to the
// home controller, whose back key and calm moments know a panel only that way.
#pragma once

#include <array>

#include "home/main_screen_manager.h"
#include "platform/scene.h"

class DailyRewardManger;
class GIftManager;
class LevelUnlockScript;
class SettingManager;
class ShopManager;

namespace scenes {

DailyRewardManger& BuildDailyRewardPanel(engine::SceneObject& panel);
ShopManager& BuildShopPanel(engine::SceneObject& panel);
SettingManager& BuildSettingPanel(engine::SceneObject& panel);
GIftManager& BuildHomeGiftPanel(engine::SceneObject& panel);
LevelUnlockScript& BuildLevelUnlockPanel(engine::SceneObject& panel);

// A panel of the home screen: its object's name (that of the home controller's field that holds
// it), its sort order over the level list, that field, its builder, and how the home screen
// opens it at once (the daily reward's own wait left out).
struct HomePanel {
    using Home = Marvolt::Skelda::MainScreenManager;
    const char* name;
    int order;
    engine::SceneObject* Home::*field;
    void (*build)(engine::SceneObject& panel);
    void (*open)(Home& home);
};

// Every panel, in the order they are built, with the order they are drawn in: a panel is drawn
// over any it opens from (the gift box over the daily reward, the shop over the level unlock
// panel and over the settings).
inline const std::array<HomePanel, 5> kHomePanels{{
    {"LevelUnlockCanvas", 10, &HomePanel::Home::LevelUnlockCanvas,
     [](engine::SceneObject& p) { BuildLevelUnlockPanel(p); },
     [](HomePanel::Home& home) { home.ShowUnlockLevel(true); }},
    {"ShopCanvas", 30, &HomePanel::Home::ShopCanvas,
     [](engine::SceneObject& p) { BuildShopPanel(p); },
     [](HomePanel::Home& home) { home.OpenShop(true); }},
    {"SettingCanvas", 20, &HomePanel::Home::SettingCanvas,
     [](engine::SceneObject& p) { BuildSettingPanel(p); },
     [](HomePanel::Home& home) { home.OpenSetting(true); }},
    {"DailyRewardCanvas", 40, &HomePanel::Home::DailyRewardCanvas,
     [](engine::SceneObject& p) { BuildDailyRewardPanel(p); },
     [](HomePanel::Home& home) { home.DailyRewardCanvas->SetActive(true); }},
    {"GiftCanvas", 50, &HomePanel::Home::GiftCanvas,
     [](engine::SceneObject& p) { BuildHomeGiftPanel(p); },
     [](HomePanel::Home& home) { home.OpenGift(true); }},
}};

}  // namespace scenes
