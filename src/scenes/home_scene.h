// The home screen (build index 0): balances, level cards, the panels and the services.
#pragma once

#include "platform/engine.h"

namespace scenes {

void BuildHomeScene(engine::Engine& engine);

}  // namespace scenes
