// The background music player: the first one made survives every scene load and plays the
// music during runs when music is on; a later one removes itself.
#pragma once

#include <vector>

#include "platform/audio.h"
#include "platform/scene.h"

class SoundManagerr : public engine::Component {
public:
    // The one live player; null until the first is made.
    static thread_local SoundManagerr* Instance;

    engine::AudioSource* _BgMusicSource = nullptr;
    std::vector<engine::AudioClip> clips;

    void OnCreate() override;
    void OnDestroy() override;

    void PlayBgMusicInLoop();
    // The music source; when none was set, the audio source of the player's own object.
    engine::AudioSource* BgMusicSource();
};
