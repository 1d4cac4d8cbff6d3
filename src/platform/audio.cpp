// Audio sources and the clip clock that ends non-looping plays.
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace engine {

namespace {

// Clamp cannot bring a not-a-number into range, so such a setting is refused instead.
bool Refused(float value, const char* what, const SceneObject& object) {
    if (!std::isnan(value)) return false;
    Log(std::string("AudioSource: ") + object.Name() + " refused a " + what +
        " that is not a number");
    return true;
}

}  // namespace

void AudioSource::SetVolume(float volume) {
    // A refused value returns before the write, so the source keeps its earlier volume.
    if (Refused(volume, "volume", Object())) return;
    volume_ = Clamp01(volume);
}

void AudioSource::SetPanStereo(float pan) {
    if (Refused(pan, "pan", Object())) return;
    pan_ = Clamp(pan, -1.0f, 1.0f);
}

void AudioSource::Play() {
    // OnDeactivate stops a source whose object goes inactive; this test keeps an inactive one from
    // starting.
    if (!Object().ActiveInHierarchy()) {
        Log("AudioSource: " + Object().Name() + " is inactive; nothing played");
        return;
    }
    // Leaves before any state changes, so a play already running goes on.
    if (clip.IsEmpty()) return;
    // The state is set whether or not there is an output, so a silent game still times its clips.
    // Playing again restarts the clock, and the output hears a second Played with no Stopped in
    // between.
    playing_ = true;
    playedFor_ = 0.0f;
    if (AudioOutput* out = GetEngine().audio().Output()) out->Played(*this);
}

void AudioSource::Stop() {
    // Makes repeated stops harmless: the output hears nothing when no clip of the source's own is
    // playing, as after a one-shot.
    if (!playing_) return;
    playing_ = false;
    if (AudioOutput* out = GetEngine().audio().Output()) out->Stopped(*this);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!Object().ActiveInHierarchy()) {
        Log("AudioSource: " + Object().Name() + " is inactive; nothing played");
        return;
    }
    if (oneShot.IsEmpty() || Refused(volumeScale, "volume scale", Object())) return;
    if (AudioOutput* out = GetEngine().audio().Output()) {
        // The product is clamped, not the scale: volume 0.5 with scale 0.5 gives 0.25, with scale
        // 3 it gives 1. playing_ stays untouched, so IsPlaying does not report one-shots.
        out->PlayedOneShot(*this, oneShot, Clamp01(volume_ * volumeScale));
    }
}

void AudioSource::OnCreate() { GetEngine().audio().Register(*this); }

void AudioSource::OnDeactivate() { Stop(); }

void AudioSource::OnDestroy() { GetEngine().audio().Unregister(*this); }

void Audio::Register(AudioSource& source) { sources_.push_back(&source); }

void Audio::Unregister(AudioSource& source) {
    // `sources_` holds plain pointers that Advance follows, so a source has to leave before it is
    // gone. It is taken out before Removed is called, and an output that walks Sources() there no
    // longer meets it.
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
    if (output_) output_->Removed(source);
}

void Audio::SetOutput(AudioOutput* output) {
    output_ = output;
    if (!output_) return;
    // Only a pause is passed on, so an output must begin in the resumed state.
    if (paused_) output_->SetPaused(true);
    for (const AudioClip& clip : prepared_) output_->Prepare(clip);
}

void Audio::Prepare(const AudioClip& clip) {
    if (clip.IsEmpty()) return;
    // Clips are matched by name alone; a second one with the same name but another length is
    // ignored.
    const auto same = [&clip](const AudioClip& c) { return c.name == clip.name; };
    if (std::any_of(prepared_.begin(), prepared_.end(), same)) return;
    prepared_.push_back(clip);
    if (output_) output_->Prepare(clip);
}

void Audio::Advance(float realDeltaTime) {
    for (AudioSource* s : sources_) {
        // A looping source's clock stands still, so when `loop` is turned off mid-play the count
        // goes on from the time gathered before.
        if (!s->playing_ || s->loop) continue;
        s->playedFor_ += realDeltaTime;
        // The tolerance absorbs rounding in the summed frame times, which could otherwise fall
        // just short of the length and end the clip a frame late. Stop leaves `sources_`
        // unchanged, which keeps this loop valid.
        if (s->playedFor_ + static_cast<float>(kTimeEpsilon) >= s->clip.length) s->Stop();
    }
    if (output_) output_->Update(*this);
}

void Audio::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (output_) output_->SetPaused(paused);
}

}  // namespace engine
