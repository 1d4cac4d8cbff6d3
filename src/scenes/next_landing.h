// The lane as a player reads it: the x of the tile where the ball comes down next, which the
// demo player, the monkey, the page's autoplay and the tests' steady hand all aim at.
#pragma once

#include "platform/engine.h"

namespace ivorela {

// The x of the tile nearest the z where the ball comes down next, as a player sees the lane;
// where the ball is when no tile is near (or no run is loaded: 0).
float NextLandingTileX(engine::Engine& engine);

}  // namespace ivorela
