// Builds the home screen's gift box under its panel: the gift view shared with the in-run box,
// the no-gift view with its advertisement offer, and the close control.
#include "gifts/giftmanager.h"
#include "platform/type_scale.h"
#include "scenes/gift_screen.h"
#include "scenes/home_panels.h"
#include "scenes/look_build.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace scenes {
namespace {

const engine::Color kBackdropColor{0.05f, 0.05f, 0.12f, 0.85f};

// A rewarded request; the ad dispatcher pays the box when it completes.
void RequestRewardAd(Marvolt::Skelda::AdRequest id) {
    if (AdsManager::Instance) AdsManager::Instance->ShowRewardAds(id);
}

void BuildGiftView(engine::SceneObject& root, GIftManager& box) {
    engine::SceneObject& view = MakeRect(root, "AllGiftPanel", kFill).Object();
    MakeGiftTitle(view, "Your gift");
    BuildGiftBox(view, box,
                 {{"GIftManager.BtnClick()", [&box] { box.BtnClick(); }},
                  {"AdsManager.ShowRewardAds(1)",
                   [] { RequestRewardAd(Marvolt::Skelda::AdRequest::HomeGiftExtra); }},
                  {"GIftManager.NoThanksBtnClick()", [&box] { box.NoThanksBtnClick(); }}});
    box.AllGiftPanel = &view;
}

void BuildNoGiftView(engine::SceneObject& root, GIftManager& box) {
    engine::SceneObject& view = MakeRect(root, "NoGiftPanel", kFill).Object();
    MakeGiftTitle(view, "Free gift");
    Passive(MakeImage(view, "NoGiftGlow", "Gift/glow", {{0.5f, 0.5f}, {0, 170}, {420, 420}}));
    Passive(MakeImage(view, "NoGiftBoxImage", "Gift/box", {{0.5f, 0.5f}, {0, 160}, {300, 300}}));
    MakeLabel(view, "NoGiftText", "No gift waiting.\nWatch a video for one!",
              {{0.5f, 0.5f}, {0, -60}, {560, 140}}, engine::type::kHeading)
        .bold = true;
    engine::UiButton& watch = MakeButton(
        view, "GiftAdBtn", "AdsManager.ShowRewardAds(2)",
        [] { RequestRewardAd(Marvolt::Skelda::AdRequest::HomeGiftForAd); },
        {{0.5f, 0.5f}, {0, -260}, {380, 120}}, "Button/orange");
    Embolden(MakeLabel(watch.Object(), "GiftAdText", "Get a gift",
                       {{0.5f, 0.5f}, {30, 0}, {300, 90}}, engine::type::kHeading),
             kOrangeRim);
    Passive(MakeImage(watch.Object(), "GiftAdIcon", "UI/ad", {{0.0f, 0.5f}, {50, 0}, {60, 60}}));
    view.SetActive(false);
    box.NoGiftPanel = &view;
}

// On the card's top-right corner, placed from the screen's centre as the card is, so a tall
// screen keeps it on the card.
void BuildCloseButton(engine::SceneObject& root, GIftManager& box) {
    engine::UiButton& close = MakeButton(
        root, "CloseBtn", "GIftManager.CloseButton()", [&box] { box.CloseButton(); },
        {{0.5f, 0.5f}, {290, 500}, {90, 90}}, "Button/close");
    // Hidden while the gift counts up: the back key waits for it too.
    close.answersBack = true;
    close.Object().SetActive(false);
    box.CloseBtn = &close.Object();
}

}  // namespace

GIftManager& BuildHomeGiftPanel(engine::SceneObject& panel) {
    engine::SceneObject& root = MakePanel(panel, "GIftManager", kFill, kBackdropColor);
    root.GetComponent<engine::UiRect>()->popIn = true;
    GIftManager& box = root.AddComponent<GIftManager>();
    // One card behind both views, so the level grid never shows through the box.
    MakeGiftCard(root);
    BuildGiftView(root, box);
    BuildNoGiftView(root, box);
    BuildCloseButton(root, box);
    return box;
}

}  // namespace scenes
