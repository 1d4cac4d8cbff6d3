// Building the ad dispatcher and the music player, the same in every scene.
#include "scenes/services_build.h"

#include "home/sound_managerr.h"
#include "platform/audio.h"
#include "services/ads_manager.h"
#include "services/native_ads_script.h"

namespace scenes {

// Gives a scene its two service objects: one carries the ad dispatcher and the native
// advertisements, the other the music player with its audio source and single clip.
void BuildAdDispatcher(engine::Engine& engine) {
    engine::SceneObject& ads = engine.CreateObject("AdsManager");
    ads.AddComponent<AdsManager>();
    ads.AddComponent<NativeAdsScript>();
}

void BuildMusicPlayer(engine::Engine& engine) {
    engine::SceneObject& music = engine.CreateObject("SoundManagerr");
    auto& source = music.AddComponent<engine::AudioSource>();
    source.SetVolume(0.9f);
    auto& player = music.AddComponent<SoundManagerr>();
    player._BgMusicSource = &source;
    player.clips = {engine::AudioClip{"Audio/bg-music", 96.0f}};
    // The longest sound: made over the home screen's frames, long before a run plays it.
    for (const engine::AudioClip& clip : player.clips) engine.audio().Prepare(clip);
}

}  // namespace scenes
