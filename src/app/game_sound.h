// The game's sound in a window or a page: the OpenAL output attached to the engine while it
// lives, or silence when no device opens.
#pragma once

#include "backends/openal/openal_output.h"
#include "platform/engine.h"

namespace ivorela {

// The engine's sources report to the output until they are gone, so it detaches itself
// before it is destroyed. Opening marks the engine as one with audio.
class GameSound {
public:
    explicit GameSound(engine::Engine& engine);
    ~GameSound();
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // Once a frame: the sources' volumes and pans reach the device.
    void Update() { output_.Update(engine_.audio()); }
    // Pauses the sound (while the window is minimised) or resumes it.
    void SetPaused(bool paused) { output_.SetPaused(paused); }

private:
    engine::Engine& engine_;
    engine::OpenAlOutput output_;
};

}  // namespace ivorela
