// Finding a control the way a script or the demo player addresses it: by its object's name or
// by the operation it is bound to, and where on the screen to touch it.
#pragma once

#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace ivorela {

// The first active control (in creation order) named `name` or bound to the operation `name`.
engine::UiButton* FindActiveControl(engine::Engine& engine, const std::string& name);

// The centre of a control in screen pixels; empty when it lies on no canvas.
std::optional<engine::Vec2> ControlCentre(const engine::UiButton& button);

}  // namespace ivorela
