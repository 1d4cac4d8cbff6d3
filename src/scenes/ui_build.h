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

// The dark rim that keeps light text readable over a light picture or card.
inline const engine::Color kTextRim{0.05f, 0.04f, 0.12f, 0.85f};
// Titles of the panels: a warm light gold.
inline const engine::Color kTitleColor{1.0f, 0.9f, 0.55f, 1.0f};
// The tint of a control the player cannot afford now: greyed, still pressable.
inline const engine::Color kUnaffordableTint{0.5f, 0.5f, 0.56f, 1.0f};

// The bold display face, for numbers and titles.
engine::UiText& Bold(engine::UiText& label);
// A dark rim around the label's letters.
engine::UiText& Rimmed(engine::UiText& label);
// A picture or label that lets the pointer through to the control under it.
engine::UiImage& Passive(engine::UiImage& image);
// The element grows and fades in each time it opens (drawing only).
engine::SceneObject& PopIn(engine::SceneObject& element);
// Tints a control's picture by whether the player can pay for it now (drawing only).
void ShowAffordable(engine::UiImage& picture, bool affordable);

// A line the player types into, named `name`: a tap on it calls `operation` (which gives it the
// keyboard); its label shows the text, or `placeholder` while empty.
engine::UiTextField& MakeTextField(engine::SceneObject& parent, const std::string& name,
                                   const std::string& operation, std::function<void()> action,
                                   const Place& at, const std::string& placeholder,
                                   size_t maxLength);

// A panel's window: the rounded window picture, popping in when it opens.
engine::SceneObject& MakeWindow(engine::SceneObject& parent, const std::string& name,
                                const Place& at);
// A round close control in the top-right corner of a window, clear of its title; the back key
// presses it too.
engine::UiButton& MakeCloseControl(engine::SceneObject& window, const std::string& name,
                                   const std::string& operation, std::function<void()> action);
// A title across the top of a window, left clear of its close control.
engine::UiText& MakeTitle(engine::SceneObject& window, const std::string& name,
                          const std::string& text, float y, float fontSize);

// A dark pill with the diamond and key balances, kept current while it shows; its parts are
// named `prefix` + "Balance", "DiamondText", "KeyText" and their icons.
engine::SceneObject& MakeBalancePill(engine::SceneObject& parent, const std::string& prefix,
                                     const Place& at);

// Sets a label's text only when it differs, so a renderer that caches drawn text keeps it.
void KeepText(engine::UiText& label, const std::string& text);

// Drawing-only upkeep run every frame while `owner` is active: it keeps a label's text or a
// picture's tint in step with the store. A step reads what the game stores and writes only
// what no controller reads.
void EveryFrame(engine::SceneObject& owner, std::function<void()> step);

}  // namespace scenes
