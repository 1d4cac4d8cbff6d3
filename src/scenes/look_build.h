// Helpers for the finished look of the run's end screens and the gift boxes: cards behind a
// screen's content, bold titles and numbers with a dark rim, and icon-and-number rows.
#pragma once

#include <string>

#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/ui_build.h"

namespace scenes {

// Rims for labels on the green, orange and pink buttons.
constexpr engine::Color kGreenRim{0.06f, 0.33f, 0.12f, 0.9f};
constexpr engine::Color kOrangeRim{0.45f, 0.22f, 0.0f, 0.9f};
constexpr engine::Color kPinkRim{0.5f, 0.08f, 0.2f, 0.9f};

// A picture for the look only: it never takes the pointer from a control.
engine::UiImage& MakeDecor(engine::SceneObject& parent, const std::string& name,
                           const std::string& sprite, const Place& at);
// A light, bold, rimmed label: titles and numbers.
engine::UiText& MakeBoldLabel(engine::SceneObject& parent, const std::string& name,
                              const std::string& text, const Place& at, float fontSize,
                              engine::Color color = {});
// Makes an existing label bold and rimmed.
void Embolden(engine::UiText& label, engine::Color rim = kTextRim);

}  // namespace scenes
