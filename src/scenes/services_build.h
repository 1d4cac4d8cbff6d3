// The service objects that every scene carries: the ad dispatcher and the music player.
#pragma once

#include "platform/engine.h"

namespace scenes {

// "AdsManager": the scene's ad dispatcher with its (silent) native advertisements.
void BuildAdDispatcher(engine::Engine& engine);
// "SoundManagerr": the background music player; only the first one made survives loads.
void BuildMusicPlayer(engine::Engine& engine);

}  // namespace scenes
