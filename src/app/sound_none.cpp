// The sound of a build made without it (IVORELA_SOUND off): none, so the game plays silent.
#include "app/game_sound.h"

namespace ivorela {

std::unique_ptr<engine::AudioOutput> OpenSoundOutput(std::string& error) {
    error = "this build has no sound";
    return nullptr;
}

}  // namespace ivorela
