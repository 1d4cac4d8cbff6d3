// Builds the gift box both gift screens show: the closed box, the opened box with its reward
// picture and animations, the count panel and the three controls, each named after its field;
// and the level's gift screen around it.
#include "scenes/gift_screen.h"
#include "platform/type_scale.h"

#include "platform/visual.h"
#include "scenes/look_build.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace scenes {
namespace {

// Lays out the gift box as scene objects under a given root and records the ones the box must
// later change as pointers in GiftBoxParts. The private builders each add one group of pictures,
// text or a button, and BuildGiftBoxLayout runs them all. The level's screen adds its controller
// first, then passes it to BuildGiftBox as the holder of those parts, which are filled in before
// ShowClosedBox sets the first state. Presses travel the other way, from each button's action to
// the controller or the ads manager.
constexpr engine::Color kClear{0.0f, 0.0f, 0.0f, 0.0f};

// A picture that plays a canned animation whenever it is shown.
engine::SceneObject& MakeAnimation(engine::SceneObject& parent, const std::string& name,
                                   const std::string& sprite, const std::string& animation,
                                   const Place& at) {
    engine::SceneObject& o = MakeImage(parent, name, sprite, at).Object();
    o.AddComponent<engine::Animator>().animation = animation;
    return o;
}

void BuildPictures(engine::SceneObject& root, gifts::GiftBoxParts& box) {
    // No pointer to the glow is kept in the parts, so the box has no field through which to hide
    // it.
    Passive(MakeImage(root, "GiftGlow", "Gift/glow", {{0.5f, 0.5f}, {0, 170}, {500, 500}}));
    // Same centre and size as OpenBoxAnimImage below, so the box does not jump when one takes the
    // other's place; change both together.
    box.OpenBoxImage =
        &MakeImage(root, "OpenBoxImage", "Gift/box", {{0.5f, 0.5f}, {0, 160}, {360, 360}}).Object();
    box.OpenBoxAnimImage = &MakeAnimation(root, "OpenBoxAnimImage", "Gift/box open", "GiftBoxOpen",
                                          {{0.5f, 0.5f}, {0, 160}, {360, 360}});
    box.DiamondAndKeyImage = &MakeImage(root, "DiamondAndKeyImage", "Button/diamond 1",
                                        {{0.5f, 0.5f}, {0, 220}, {220, 220}})
                                  .Object();
    // The two animations mirror each other at x -190 and 190. Each is 160 wide, so this one spans
    // -270 to -110 and just meets the reward picture, which spans -110 to 110.
    box.DiamondAnimImage = &MakeAnimation(root, "DiamondAnimImage", "Gift/diamonds",
                                          "DiamondShower", {{0.5f, 0.5f}, {-190, 300}, {160, 160}});
    box.KeyAnimImage = &MakeAnimation(root, "KeyAnimImage", "Gift/keys", "KeySpin",
                                      {{0.5f, 0.5f}, {190, 300}, {160, 160}});
}

void BuildCountPanel(engine::SceneObject& root, gifts::GiftBoxParts& box) {
    // The panel's own fill is fully transparent; what shows is the strip laid over it. As the
    // icons and counts are its children, switching the panel switches them together.
    engine::SceneObject& panel =
        MakePanel(root, "GrabedDiamondAndKeyPanel", {{0.5f, 0.5f}, {0, -90}, {560, 110}}, kClear);
    Passive(MakeImage(panel, "GiftCountStrip", "Gift/count", kFill));
    Passive(MakeImage(panel, "GiftDiamondIcon", "UI/diamond", {{0.5f, 0.5f}, {-210, 0}, {72, 72}}));
    // Bold and Rimmed hand back the label they are given, so the stored pointer is to the label
    // itself. The zero stands until the box writes a count.
    box.DiamondText = &Bold(Rimmed(MakeLabel(
        panel, "DiamondText", "0", {{0.5f, 0.5f}, {-95, 0}, {170, 80}}, engine::type::kTitle)));
    Passive(MakeImage(panel, "GiftKeyIcon", "UI/key", {{0.5f, 0.5f}, {65, 0}, {72, 72}}));
    box.KeyText = &Bold(Rimmed(MakeLabel(panel, "KeyText", "0", {{0.5f, 0.5f}, {180, 0}, {170, 80}},
                                         engine::type::kTitle)));
    box.GrabedDiamondAndKeyPanel = &panel;
}

void BuildOpenButton(engine::SceneObject& root, const GiftControl& control,
                     gifts::GiftBoxParts& box) {
    engine::UiButton& open = MakeButton(root, "OpenBtn", control.operation, control.action,
                                        {{0.5f, 0.5f}, {0, -260}, {380, 120}}, "Button/green");
    box.BtnText = &MakeLabel(open.Object(), "BtnText", "Open",
                             {{0.5f, 0.5f}, {0, -7.625f}, {360, 100}}, engine::type::kTitle);
    Embolden(*box.BtnText, kGreenRim);
    // The advertisement mark of the open button; the box keeps it hidden.
    Passive(
        MakeImage(open.Object(), "OpenBtnAdBadge", "UI/ad", {{1.0f, 1.0f}, {-20, -20}, {48, 48}}));
    box.OpenBtn = &open.Object();
}

void BuildExtraButton(engine::SceneObject& root, const GiftControl& control,
                      gifts::GiftBoxParts& box) {
    engine::UiButton& extra = MakeButton(root, "ExtraAdBtn", control.operation, control.action,
                                         {{0.5f, 0.5f}, {0, -400}, {380, 110}}, "Button/orange");
    // Shifted 30 to the right to leave room for the icon: in the 380 wide button the label spans
    // 70 to 370 from the left edge, the icon 20 to 80.
    box.ExtraBtnText = &MakeLabel(extra.Object(), "ExtraBtnText", "Extra x4",
                                  {{0.5f, 0.5f}, {30, 0}, {300, 90}}, engine::type::kHeading);
    Embolden(*box.ExtraBtnText, kOrangeRim);
    Passive(MakeImage(extra.Object(), "ExtraAdIcon", "UI/ad", {{0.0f, 0.5f}, {50, 0}, {60, 60}}));
    box.ExtraAdBtn = &extra.Object();
}

// The decline is a secondary button in the extra button's place: the box shows the one only
// in its closed state and the other only after a count-up, never both.
void BuildNoThanksButton(engine::SceneObject& root, const GiftControl& control,
                         gifts::GiftBoxParts& box) {
    engine::UiButton& decline = MakeButton(root, "NoThanksBtn", control.operation, control.action,
                                           {{0.5f, 0.5f}, {0, -400}, {300, 90}}, "Button/grey");
    // Unlike the labels of the other two buttons, this one is not stored in the parts; its wording
    // is set here.
    Bold(Rimmed(MakeLabel(decline.Object(), "NoThanksText", "No, thanks",
                          {{0.5f, 0.5f}, {0, 3}, {280, 80}}, engine::type::kBody)));
    box.NoThanksBtn = &decline.Object();
}

// The extra button's rewarded request; the ad dispatcher pays it to the box.
void RequestExtraAd() {
    // With no ads manager in the scene the press does nothing.
    if (AdsManager::Instance)
        AdsManager::Instance->ShowRewardAds(Marvolt::Skelda::AdRequest::LevelGiftExtra);
}

}  // namespace

void MakeGiftCard(engine::SceneObject& root) {
    // Centred 30 above the middle and 1040 high, the card spans -490 to 550; the title and the
    // lowest button must stay within that.
    Passive(MakeImage(root, "GiftCard", "Gift/card", {{0.5f, 0.5f}, {0, 30}, {640, 1040}}));
}

void MakeGiftTitle(engine::SceneObject& root, const std::string& title) {
    Bold(Rimmed(MakeLabel(root, "GiftTitleText", title, {{0.5f, 0.5f}, {0, 460}, {600, 100}},
                          engine::type::kTitle, {1.0f, 0.86f, 0.3f, 1.0f})));
}

// Visibility is left untouched here: the extra and no-thanks buttons overlap, at -455 to -345 and
// -445 to -355, until the caller puts the box in a state. Each call makes new objects and
// overwrites the pointers, so run it once per box.
void BuildGiftBoxLayout(engine::SceneObject& root, const GiftBoxControls& controls,
                        gifts::GiftBoxParts& parts) {
    BuildPictures(root, parts);
    BuildCountPanel(root, parts);
    BuildOpenButton(root, controls.open, parts);
    BuildExtraButton(root, controls.extra, parts);
    BuildNoThanksButton(root, controls.noThanks, parts);
}

GIftManagerForLevel& BuildLevelGiftScreen(engine::SceneObject& giftScreenCanvas) {
    engine::UiRect& rect = MakeRect(giftScreenCanvas, "GIftManagerForLevel", kFill);
    rect.popIn = true;
    engine::SceneObject& root = rect.Object();
    // Added before the layout because the button actions below capture it by reference and the
    // builders write into it.
    GIftManagerForLevel& box = root.AddComponent<GIftManagerForLevel>();
    MakeGiftCard(root);
    MakeGiftTitle(root, "You earned a gift!");
    // The operation names are typed by hand beside their actions, so renaming a method means
    // changing both.
    BuildGiftBox(root, box,
                 {{"GIftManagerForLevel.BtnClick()", [&box] { box.BtnClick(); }},
                  {"AdsManager.ShowRewardAds(6)", RequestExtraAd},
                  {"GIftManagerForLevel.NoThanksBtnClick()", [&box] { box.NoThanksBtnClick(); }}});
    return box;
}

}  // namespace scenes
