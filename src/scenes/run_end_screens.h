// The run's end screens: the relive offers, the result screen and the pause panel's look, each
// object named after the controller field that references it.
#pragma once

#include "platform/engine.h"
#include "platform/scene.h"
#include "run/game_manager.h"

namespace scenes {

// The relive screen: the key offer and the advertisement countdown, each with a decline
// control under the one relive control they share.
void BuildReliveScreen(engine::Engine& engine, Marvolt::Skelda::GameManager& gm);
// The result screen: the level's name, stars, score and pickups, the x4 reward, share and the
// three ways out.
void BuildResultScreen(engine::Engine& engine, Marvolt::Skelda::GameManager& gm);
// The card and mark around the pause panel's "Paused".
void BuildPauseLook(engine::SceneObject& pausePanel);

}  // namespace scenes
