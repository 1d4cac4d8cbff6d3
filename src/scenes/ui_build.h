// Small helpers that scene builders use to lay out UI: every element is anchored at a point
// of its parent (fractions) and placed by its centre, in reference pixels (720 wide).
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace scenes {

struct Place {
    engine::Vec2 anchor{0.5f, 0.5f};  // fraction of the parent
    engine::Vec2 position;            // of the centre, from the anchor
    engine::Vec2 size{100.0f, 100.0f};
};

// A full-size element stretched over its parent.
constexpr Place kFill{{0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}};

engine::SceneObject& MakeCanvas(engine::Engine& engine, const std::string& name, int sortOrder);
engine::UiRect& MakeRect(engine::SceneObject& parent, const std::string& name, const Place& at);
// A panel: a plain image behind its children.
engine::SceneObject& MakePanel(engine::SceneObject& parent, const std::string& name,
                               const Place& at, engine::Color color);
engine::UiText& MakeLabel(engine::SceneObject& parent, const std::string& name,
                          const std::string& text, const Place& at, float fontSize,
                          engine::Color color = {});
engine::UiImage& MakeImage(engine::SceneObject& parent, const std::string& name,
                           const std::string& sprite, const Place& at);
// A control named `name` bound to `operation` ("Class.Operation(argument)").
engine::UiButton& MakeButton(engine::SceneObject& parent, const std::string& name,
                             const std::string& operation, std::function<void()> action,
                             const Place& at, const std::string& sprite = {});

}  // namespace scenes
