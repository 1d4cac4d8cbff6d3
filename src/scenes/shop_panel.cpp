// The key shop's content: four key items, the pre-buy panel with its confirm, advertisement
// and close controls, and the shop's close control.
#include <string>

#include "home/main_screen_manager.h"
#include "home/shop_manager.h"
#include "platform/log.h"
#include "platform/type_scale.h"
#include "progress/util.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace scenes {
namespace {

using Marvolt::Skelda::MainScreenManager;

const engine::Color kDimColor{0.0f, 0.0f, 0.0f, 0.7f};
const engine::Color kHintColor{0.75f, 0.78f, 0.95f, 1.0f};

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
        AdsManager::Instance->ShowRewardAds(Marvolt::Skelda::AdRequest::ShopDoubleKeys);
    } else {
        engine::Log("Shop panel: no ad dispatcher for request 3");
    }
}

const engine::Color kWhite{};
// The price of an item the player cannot pay yet.
const engine::Color kShortPrice{1.0f, 0.62f, 0.62f, 1.0f};

// An item row: the key picture, the keys, and the price just left of the picture's diamond.
// Items the player cannot pay for now are greyed with a reddish price (drawing only: choosing
// one still runs the shop's own refusal).
void BuildItem(engine::SceneObject& window, ShopManager& shop, int i) {
    const std::string n = std::to_string(i);
    const size_t item = static_cast<size_t>(i);
    const Place at{{0.5f, 1.0f}, {0, -265.0f - 150.0f * static_cast<float>(i)}, {560, 130}};
    engine::UiButton& buy = MakeButton(
        window, "BuyKeyBtn[" + n + "]", "ShopManager.BuyKeyByDiamond(" + n + ")",
        [&shop, i] { shop.BuyKeyByDiamond(i); }, at, "Button/shop item");
    engine::UiImage& key = Passive(MakeImage(buy.Object(), "ShopKeyIcon[" + n + "]",
                                             "Button/chavi 1", {{0.0f, 0.5f}, {80, -2}, {96, 96}}));
    Bold(Rimmed(MakeLabel(buy.Object(), "QuantityList[" + n + "]",
                          "x" + std::to_string(shop.QuantityList[item]),
                          {{0.5f, 0.5f}, {-60, -2}, {160, 80}}, engine::type::kTitle)));
    engine::UiText& price = Bold(
        Rimmed(MakeLabel(buy.Object(), "PriceList[" + n + "]", std::to_string(shop.PriceList[item]),
                         {{0.5f, 0.5f}, {80, -2}, {170, 80}}, engine::type::kHeading)));
    price.alignment = engine::TextAlign::Right;
    engine::UiImage& picture = *buy.Object().GetComponent<engine::UiImage>();
    EveryFrame(buy.Object(), [&shop, &picture, &key, &price, item] {
        const bool affordable = Marvolt::Skelda::Util::GetDiamond() >= shop.PriceList[item];
        ShowAffordable(picture, affordable);
        ShowAffordable(key, affordable);
        price.color = affordable ? kWhite : kShortPrice;
    });
}

// A wide button's content: an icon at its left and a label beside it.
void ButtonContent(engine::UiButton& button, const std::string& name, const std::string& icon,
                   const std::string& text) {
    Passive(MakeImage(button.Object(), name + "Icon", icon, {{0.5f, 0.5f}, {-95, 3}, {64, 64}}));
    Bold(Rimmed(MakeLabel(button.Object(), name + "Text", text, {{0.5f, 0.5f}, {40, 3}, {220, 70}},
                          engine::type::kHeading)));
}

engine::SceneObject& BuildPreBuyPanel(engine::SceneObject& root, ShopManager& shop) {
    engine::SceneObject& pre = MakePanel(root, "PreBuyPanel", kFill, kDimColor);
    engine::SceneObject& box = MakeWindow(pre, "PreBuyWindow", {{0.5f, 0.5f}, {0, 0}, {600, 740}});
    MakeCloseControl(box, "PreBuyCloseBtn", "ShopManager.closePreBuyPanel()",
                     [&shop] { shop.closePreBuyPanel(); });
    // The title is the shop's own text, up to "Add +15 Key use for Relive": it has the row
    // under the close control to itself.
    shop.ShopItemTitle =
        &Bold(MakeLabel(box, "ShopItemTitle", "", {{0.5f, 1.0f}, {0, -130}, {560, 60}},
                        engine::type::kBody, kTitleColor));
    Passive(MakeImage(box, "ShopImageHalo", "UI/halo", {{0.5f, 0.5f}, {0, 95}, {300, 300}}));
    shop.ShopImage = &Passive(
        MakeImage(box, "ShopImage", "Button/chavi 1", {{0.5f, 0.5f}, {0, 95}, {210, 210}}));
    engine::UiButton& pay = MakeButton(
        box, "BuyBtn", "ShopManager.BuyKeyFinalByDiamond()",
        [&shop] { shop.BuyKeyFinalByDiamond(); }, {{0.5f, 0.5f}, {0, -100}, {400, 120}},
        "Button/green");
    ButtonContent(pay, "BuyBtn", "UI/diamond", "");
    engine::UiText& price = *pay.Object().GetComponentInChildren<engine::UiText>();
    EveryFrame(pay.Object(), [&shop, &price] {
        const size_t item = static_cast<size_t>(shop.index);
        if (item < shop.PriceList.size()) KeepText(price, std::to_string(shop.PriceList[item]));
    });
    engine::UiButton& watch =
        MakeButton(box, "AdX2KeyBtn", "AdsManager.ShowRewardAds(3)", RequestDoubleKeysAd,
                   {{0.5f, 0.5f}, {0, -245}, {400, 120}}, "Button/orange");
    ButtonContent(watch, "AdX2KeyBtn", "UI/ad", "x2 Keys");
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
        MakeWindow(root, "ShopWindow", {{0.5f, 0.5f}, {0, 0}, {660, 880}});
    MakeTitle(window, "ShopTitle", "Key Shop", -70, engine::type::kTitle);
    // The diamonds, so the player sees why some items are greyed.
    MakeBalancePill(window, "Shop", {{0.5f, 1.0f}, {0, -148}, {420, 70}});
    MakeLabel(window, "ShopHintText", "Keys bring you back after a fall",
              {{0.5f, 0.0f}, {0, 42}, {600, 40}}, engine::type::kLabel, kHintColor);
    for (int i = 0; i < static_cast<int>(shop.PriceList.size()); ++i) BuildItem(window, shop, i);
    MakeCloseControl(window, "ShopCloseBtn", "MainScreenManager.OpenShop(false)", CloseShop);
    shop.PreBuyPanel = &BuildPreBuyPanel(root, shop);
    return shop;
}

}  // namespace scenes
