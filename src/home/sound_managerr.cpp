// The music player's single instance and its looping music.
#include "home/sound_managerr.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "progress/stored_keys.h"

thread_local SoundManagerr* SoundManagerr::Instance = nullptr;

void SoundManagerr::OnCreate() {
    // Instance is cleared as its object goes, so one that is set lives.
    if (Instance) {
        Object().Destroy();
        return;
    }
    Instance = this;
    Object().KeepAcrossLoads();
}

void SoundManagerr::OnDestroy() {
    // A duplicate removing itself must not clear the survivor's pointer.
    if (Instance == this) Instance = nullptr;
}

void SoundManagerr::PlayBgMusicInLoop() {
    if (GetEngine().prefs().Get(Marvolt::Skelda::StoredKeys::Music) != 1) return;
    engine::AudioSource* source = BgMusicSource();
    if (!source || clips.empty()) {
        engine::Log("SoundManagerr: no music source or clip; nothing to play");
        return;
    }
    source->clip = clips.front();
    source->loop = true;
    source->Play();
}

engine::AudioSource* SoundManagerr::BgMusicSource() {
    if (!_BgMusicSource) _BgMusicSource = Object().GetComponent<engine::AudioSource>();
    return _BgMusicSource;
}
