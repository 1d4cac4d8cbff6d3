// The rims of labels on the run's end screens' and the gift boxes' coloured buttons, and the
// helper that makes a label bold with one of them.
#pragma once

#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/ui_build.h"

namespace scenes {

// Rims for labels on the green, orange and pink buttons.
constexpr engine::Color kGreenRim{0.06f, 0.33f, 0.12f, 0.9f};
constexpr engine::Color kOrangeRim{0.45f, 0.22f, 0.0f, 0.9f};
constexpr engine::Color kPinkRim{0.5f, 0.08f, 0.2f, 0.9f};

// Makes an existing label bold, with `rim` round its letters.
void Embolden(engine::UiText& label, engine::Color rim);

}  // namespace scenes
