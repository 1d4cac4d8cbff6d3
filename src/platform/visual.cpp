// Playback bookkeeping of particle effects and animator parameters.
#include "platform/visual.h"

#include "platform/engine.h"

namespace engine {

void ParticleEffect::Play() {
    playing_ = true;
    startedAt_ = GetEngine().time().ScaledTime();
    ++playCount_;
}

void ParticleEffect::Stop() { playing_ = false; }

float ParticleEffect::PlaybackTime() const {
    if (!playing_) return 0.0f;
    return static_cast<float>(GetEngine().time().ScaledTime() - startedAt_);
}

// Running past duration does not clear playing_: a 1-second effect reports false from 1.0 on,
// while PlaybackTime keeps counting until Stop or another Play.
bool ParticleEffect::IsPlaying() const { return playing_ && PlaybackTime() < duration; }

bool Animator::GetBool(const std::string& name) const {
    // Looked up with find, so asking for an unset parameter adds no entry.
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

}  // namespace engine
