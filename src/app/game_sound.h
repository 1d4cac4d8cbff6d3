// The game's sound in a window or a page: the build's sound output attached to the engine while
// it lives, or silence (platform/null_audio.h) when the build has none or no device opens.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"

namespace ivorela {

// The build's own sound output, opened; null with `error` set when it cannot play (no device,
// or a build without sound). One source file a build: sound_openal.cpp or sound_none.cpp.
std::unique_ptr<engine::AudioOutput> OpenSoundOutput(std::string& error);

// The engine's sources report to the output until they are gone, so it detaches itself before
// it is destroyed. An output that opens marks the engine as one with audio. The engine's frame
// updates it and its focus pauses it (platform/audio.h).
class GameSound {
public:
    explicit GameSound(engine::Engine& engine);
    ~GameSound();
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

private:
    engine::Engine& engine_;
    std::unique_ptr<engine::AudioOutput> output_;
};

}  // namespace ivorela
