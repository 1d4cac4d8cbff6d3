// The gift screens' box layout, shared by the level's gift screen and the home gift panel, and
// the level scene's gift screen itself.
#pragma once

#include <functional>
#include <string>

#include "gifts/gift_box.h"
#include "gifts/giftmanager_for_level.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace scenes {

// One control of the box: its bound operation's name and what it does.
struct GiftControl {
    std::string operation;
    std::function<void()> action;
};

struct GiftBoxControls {
    GiftControl open;
    GiftControl extra;
    GiftControl noThanks;
};

// What the layout made, by the field of the box that refers to it.
struct GiftBoxParts {
    engine::SceneObject* GrabedDiamondAndKeyPanel = nullptr;
    engine::SceneObject* KeyAnimImage = nullptr;
    engine::SceneObject* DiamondAndKeyImage = nullptr;
    engine::SceneObject* DiamondAnimImage = nullptr;
    engine::SceneObject* OpenBoxAnimImage = nullptr;
    engine::SceneObject* OpenBoxImage = nullptr;
    engine::UiText* DiamondText = nullptr;
    engine::UiText* KeyText = nullptr;
    engine::UiText* BtnText = nullptr;
    engine::UiText* ExtraBtnText = nullptr;
    engine::SceneObject* OpenBtn = nullptr;
    engine::SceneObject* NoThanksBtn = nullptr;
    engine::SceneObject* ExtraAdBtn = nullptr;
};

// The closed box, the opened box with its reward picture and animations, the count panel and
// the open, extra and no-thanks controls, under `root`.
GiftBoxParts BuildGiftBoxLayout(engine::SceneObject& root, const GiftBoxControls& controls);

// Lays the box out under `root` and hands it its parts; the box is then closed.
template <class Box>
void BuildGiftBox(engine::SceneObject& root, gifts::GiftBox<Box>& box,
                  const GiftBoxControls& controls) {
    const GiftBoxParts p = BuildGiftBoxLayout(root, controls);
    box.GrabedDiamondAndKeyPanel = p.GrabedDiamondAndKeyPanel;
    box.KeyAnimImage = p.KeyAnimImage;
    box.DiamondAndKeyImage = p.DiamondAndKeyImage;
    box.DiamondAnimImage = p.DiamondAnimImage;
    box.OpenBoxAnimImage = p.OpenBoxAnimImage;
    box.OpenBoxImage = p.OpenBoxImage;
    box.DiamondText = p.DiamondText;
    box.KeyText = p.KeyText;
    box.BtnText = p.BtnText;
    box.ExtraBtnText = p.ExtraBtnText;
    box.OpenBtn = p.OpenBtn;
    box.NoThanksBtn = p.NoThanksBtn;
    box.ExtraAdBtn = p.ExtraAdBtn;
    box.ShowClosedBox();
}

// Builds the box under the level's gift canvas, closed, with its controls bound.
GIftManagerForLevel& BuildLevelGiftScreen(engine::SceneObject& giftScreenCanvas);

}  // namespace scenes
