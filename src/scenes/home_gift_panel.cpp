// Builds the home screen's gift box under its panel: the gift view shared with the in-run box,
// the no-gift view with its advertisement offer, and the close control.
#include "gifts/giftmanager.h"
#include "scenes/gift_screen.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace scenes {
namespace {

const engine::Color kBackdropColor{0.05f, 0.05f, 0.12f, 0.85f};

// A rewarded request; the ad dispatcher pays the box when it completes.
void RequestRewardAd(int id) {
    if (AdsManager::Instance) AdsManager::Instance->ShowRewardAds(id);
}

void BuildGiftView(engine::SceneObject& root, GIftManager& box) {
    engine::SceneObject& view = MakeRect(root, "AllGiftPanel", kFill).Object();
    MakeLabel(view, "GiftTitleText", "Your gift", {{0.5f, 1.0f}, {0, -180}, {640, 100}}, 64);
    BuildGiftBox(view, box,
                 {{"GIftManager.BtnClick()", [&box] { box.BtnClick(); }},
                  {"AdsManager.ShowRewardAds(1)", [] { RequestRewardAd(1); }},
                  {"GIftManager.NoThanksBtnClick()", [&box] { box.NoThanksBtnClick(); }}});
    box.AllGiftPanel = &view;
}

void BuildNoGiftView(engine::SceneObject& root, GIftManager& box) {
    engine::SceneObject& view = MakeRect(root, "NoGiftPanel", kFill).Object();
    MakeImage(view, "NoGiftBoxImage", "Gift/box", {{0.5f, 0.5f}, {0, 160}, {300, 300}})
        .raycastTarget = false;
    MakeLabel(view, "NoGiftText", "No gift waiting.\nWatch a video for one!",
              {{0.5f, 0.5f}, {0, -60}, {620, 140}}, 44);
    engine::UiButton& watch = MakeButton(
        view, "GiftAdBtn", "AdsManager.ShowRewardAds(2)", [] { RequestRewardAd(2); },
        {{0.5f, 0.5f}, {0, -260}, {380, 120}}, "Button/orange");
    MakeLabel(watch.Object(), "GiftAdText", "Get a gift", {{0.5f, 0.5f}, {30, 0}, {300, 90}}, 48);
    MakeImage(watch.Object(), "GiftAdIcon", "UI/ad", {{0.0f, 0.5f}, {50, 0}, {60, 60}})
        .raycastTarget = false;
    view.SetActive(false);
    box.NoGiftPanel = &view;
}

void BuildCloseButton(engine::SceneObject& root, GIftManager& box) {
    engine::UiButton& close = MakeButton(
        root, "CloseBtn", "GIftManager.CloseButton()", [&box] { box.CloseButton(); },
        {{1.0f, 1.0f}, {-70, -140}, {90, 90}}, "Button/close");
    close.Object().SetActive(false);
    box.CloseBtn = &close.Object();
}

}  // namespace

GIftManager& BuildHomeGiftPanel(engine::SceneObject& panel) {
    engine::SceneObject& root = MakePanel(panel, "GIftManager", kFill, kBackdropColor);
    GIftManager& box = root.AddComponent<GIftManager>();
    BuildGiftView(root, box);
    BuildNoGiftView(root, box);
    BuildCloseButton(root, box);
    return box;
}

}  // namespace scenes
