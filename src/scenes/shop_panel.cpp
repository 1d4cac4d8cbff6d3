// The key shop's content: four key items, the pre-buy panel with its confirm, advertisement
// and close controls, and the shop's close control.
#include <string>

#include "home/main_screen_manager.h"
#include "home/shop_manager.h"
#include "platform/log.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace scenes {
namespace {

using Marvolt::Skelda::MainScreenManager;

const engine::Color kDimColor{0.0f, 0.0f, 0.0f, 0.7f};
const engine::Color kWindowColor{0.12f, 0.1f, 0.25f, 0.95f};

void CloseShop() {
    if (MainScreenManager* home = MainScreenManager::mainScreenManagerRef) {
        home->OpenShop(false);
    } else {
        engine::Log("Shop panel: no home screen to close it");
    }
}

// The pre-buy panel's advertisement: its completion pays the shop twice the keys.
void RequestDoubleKeysAd() {
    if (AdsManager::Instance) {
        AdsManager::Instance->ShowRewardAds(3);
    } else {
        engine::Log("Shop panel: no ad dispatcher for request 3");
    }
}

void BuildItem(engine::SceneObject& window, ShopManager& shop, int i) {
    const std::string n = std::to_string(i);
    const size_t item = static_cast<size_t>(i);
    const Place at{{0.5f, 0.5f}, {0, 220.0f - 150.0f * static_cast<float>(i)}, {560, 130}};
    engine::UiButton& buy = MakeButton(
        window, "BuyKeyBtn[" + n + "]", "ShopManager.BuyKeyByDiamond(" + n + ")",
        [&shop, i] { shop.BuyKeyByDiamond(i); }, at, "Button/shop item");
    MakeImage(buy.Object(), "ShopKeyIcon[" + n + "]", "Button/chavi 1",
              {{0.0f, 0.5f}, {70, 0}, {90, 90}})
        .raycastTarget = false;
    MakeLabel(buy.Object(), "QuantityList[" + n + "]",
              "x" + std::to_string(shop.QuantityList[item]), {{0.5f, 0.5f}, {-60, 0}, {200, 90}},
              52);
    MakeLabel(buy.Object(), "PriceList[" + n + "]", std::to_string(shop.PriceList[item]),
              {{1.0f, 0.5f}, {-110, 0}, {180, 90}}, 48);
}

engine::SceneObject& BuildPreBuyPanel(engine::SceneObject& root, ShopManager& shop) {
    engine::SceneObject& pre = MakePanel(root, "PreBuyPanel", kFill, kDimColor);
    engine::SceneObject& box =
        MakePanel(pre, "PreBuyWindow", {{0.5f, 0.5f}, {0, 0}, {600, 720}}, kWindowColor);
    shop.ShopItemTitle =
        &MakeLabel(box, "ShopItemTitle", "", {{0.5f, 1.0f}, {0, -90}, {560, 100}}, 44);
    shop.ShopImage =
        &MakeImage(box, "ShopImage", "Button/chavi 1", {{0.5f, 0.5f}, {0, 90}, {200, 200}});
    MakeButton(
        box, "BuyBtn", "ShopManager.BuyKeyFinalByDiamond()",
        [&shop] { shop.BuyKeyFinalByDiamond(); }, {{0.5f, 0.5f}, {0, -110}, {380, 110}},
        "Button/green");
    MakeButton(box, "AdX2KeyBtn", "AdsManager.ShowRewardAds(3)", RequestDoubleKeysAd,
               {{0.5f, 0.5f}, {0, -250}, {380, 110}}, "Button/orange");
    MakeButton(
        box, "PreBuyCloseBtn", "ShopManager.closePreBuyPanel()",
        [&shop] { shop.closePreBuyPanel(); }, {{1.0f, 1.0f}, {-50, -50}, {80, 80}}, "Button/close");
    pre.SetActive(false);
    return pre;
}

}  // namespace

ShopManager& BuildShopPanel(engine::SceneObject& panel) {
    engine::SceneObject& root = MakeRect(panel, "ShopManager", kFill).Object();
    ShopManager& shop = root.AddComponent<ShopManager>();
    shop.PriceList = {100, 250, 500, 1000};
    shop.QuantityList = {1, 3, 7, 15};
    MakePanel(root, "ShopDim", kFill, kDimColor);
    engine::SceneObject& window =
        MakePanel(root, "ShopWindow", {{0.5f, 0.5f}, {0, 0}, {660, 900}}, kWindowColor);
    MakeLabel(window, "ShopTitle", "Key Shop", {{0.5f, 1.0f}, {0, -80}, {560, 90}}, 60);
    for (int i = 0; i < static_cast<int>(shop.PriceList.size()); ++i) BuildItem(window, shop, i);
    MakeButton(window, "ShopCloseBtn", "MainScreenManager.OpenShop(false)", CloseShop,
               {{1.0f, 1.0f}, {-50, -50}, {80, 80}}, "Button/close");
    shop.PreBuyPanel = &BuildPreBuyPanel(root, shop);
    return shop;
}

}  // namespace scenes
