// What must hold after every frame of play, whatever the player's fingers did: the checks the
// monkey soak runs (ivorela --monkey).
#pragma once

#include <optional>
#include <string>

#include "platform/engine.h"

namespace ivorela {

// Empty when every rule holds after the frame just run; else what broke, in a sentence.
//  - a level scene has one run controller and the lane's ten tiles (live or not), the home
//    scene none of either; there is at most one music player;
//  - every static reference of the game (gameManagerRef, mainScreenManagerRef, ...) is null or
//    on a live object;
//  - the stored balances ("_DIAMOND", "_KEY") are never negative;
//  - no object's world position is NaN or infinite;
//  - the time scale is 1, or 0 exactly while a level's pause panel shows: the run is paused
//    when the player lifts the finger during a run that is not over (GameManager::PauseGame),
//    and a press resumes it; the end of a run never stops time.
std::optional<std::string> BrokenRule(engine::Engine& engine);

// Empty when every static reference is null, as it must be once the engine has gone.
std::optional<std::string> StaticReferenceLeft();

}  // namespace ivorela
