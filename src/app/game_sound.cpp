// Opening the sound output and attaching it to the engine.
#include "app/game_sound.h"

#include <cstdio>
#include <string>

namespace ivorela {

GameSound::GameSound(engine::Engine& engine) : engine_(engine) {
    std::string error;
    if (!output_.Open(error)) {
        std::fprintf(stderr, "ivorela: no sound (%s); playing silent\n", error.c_str());
        return;
    }
    engine.audio().SetOutput(&output_);
    engine::Capabilities capabilities = engine.capabilities();
    capabilities.audio = true;
    engine.SetCapabilities(capabilities);
}

GameSound::~GameSound() {
    if (output_.IsOpen()) engine_.audio().SetOutput(nullptr);
}

}  // namespace ivorela
