// Silence as a sound output: hears every call of the contract and plays nothing, for a build
// without sound or a machine whose sound device does not open.
#pragma once

#include "platform/audio.h"

namespace engine {

class NullAudioOutput : public AudioOutput {
public:
    void Played(const AudioSource&) override {}
    void PlayedOneShot(const AudioSource&, const AudioClip&, float) override {}
    void Stopped(const AudioSource&) override {}
    void Removed(const AudioSource&) override {}
    void Prepare(const AudioClip&) override {}
    void Update(const Audio&) override {}
    void SetPaused(bool paused) override { paused_ = paused; }
    // What the engine last asked: paused while the game has no focus.
    bool IsPaused() const { return paused_; }

private:
    bool paused_ = false;
};

}  // namespace engine
