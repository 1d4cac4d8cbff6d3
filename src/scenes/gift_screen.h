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

// The card both gift screens lay their content on, and their title at its top.
void MakeGiftCard(engine::SceneObject& root);
void MakeGiftTitle(engine::SceneObject& root, const std::string& title);

// The closed box, the opened box with its reward picture and animations, the count panel and
// the open, extra and no-thanks controls, under `root`.
void BuildGiftBoxLayout(engine::SceneObject& root, const GiftBoxControls& controls,
                        gifts::GiftBoxParts& parts);

// Lays the box out under `root` and hands it its parts; the box is then closed.
template <class Box>
void BuildGiftBox(engine::SceneObject& root, gifts::GiftBox<Box>& box,
                  const GiftBoxControls& controls) {
    BuildGiftBoxLayout(root, controls, box);
    box.ShowClosedBox();
}

// Builds the box under the level's gift canvas, closed, with its controls bound.
GIftManagerForLevel& BuildLevelGiftScreen(engine::SceneObject& giftScreenCanvas);

}  // namespace scenes
