// Opening the sound output and attaching it to the engine.
#include "app/game_sound.h"

#include <cstdio>

#include "platform/null_audio.h"

namespace ivorela {

GameSound::GameSound(engine::Engine& engine) : engine_(engine) {
    std::string error;
    output_ = OpenSoundOutput(error);
    if (output_) {
        // The capabilities are changed in a copy and set back whole, so the other flags keep their
        // values.
        engine::Capabilities capabilities = engine.capabilities();
        capabilities.audio = true;
        engine.SetCapabilities(capabilities);
    } else {
        std::fprintf(stderr, "ivorela: no sound (%s); playing silent\n", error.c_str());
        output_ = std::make_unique<engine::NullAudioOutput>();
    }
    // The engine gets a plain pointer while `output_` keeps ownership, which is why the destructor
    // must detach it.
    engine.audio().SetOutput(output_.get());
}

GameSound::~GameSound() { engine_.audio().SetOutput(nullptr); }

}  // namespace ivorela
