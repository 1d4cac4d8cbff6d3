// The sound of a build with OpenAL: its output, opened on the default device.
#include "app/game_sound.h"
#include "backends/openal/openal_output.h"

namespace ivorela {

std::unique_ptr<engine::AudioOutput> OpenSoundOutput(std::string& error) {
    auto output = std::make_unique<engine::OpenAlOutput>();
    if (!output->Open(error)) return nullptr;
    return output;
}

}  // namespace ivorela
