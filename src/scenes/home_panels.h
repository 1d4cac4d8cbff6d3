// The panels of the home screen, each built by its own builder under a panel object that the
// home scene makes (inactive at first) and hands over; each returns the panel's controller.
#pragma once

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

}  // namespace scenes
