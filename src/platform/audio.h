// The audio model: clips, and sources that play them. Sources keep their own state (playing,
// volume, pan); an AudioOutput (the sound backend, the headless recorder, or silence) hears
// every play and stop, reads the sources once a frame, and pauses while the game has no focus.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.h"

namespace engine {

// A sound by resource path, with its length in seconds.
struct AudioClip {
    std::string name;
    float length = 1.0f;

    bool IsEmpty() const { return name.empty(); }
};

class AudioSource;

class Audio;

// Contract of a sound backend: hear what sources do. Calls arrive on the main thread; a new
// backend fills every call below (platform/null_audio.h is the smallest that does).
//   Played / PlayedOneShot / Stopped - as the sources do it, at once;
//   Removed   - the source is gone: let go of whatever was kept for it;
//   Prepare   - the game will play this clip: make it ready ahead, in small parts in Update, so
//               that its first play costs its frame nothing (a play that comes first makes
//               the rest at once);
//   Update    - once a frame, in the frame's sound step (after the model's clock): the sources'
//               current volume and pan reach what sounds; work the output spreads over frames
//               (preparing clips) takes a small part of a frame here;
//   SetPaused - true while the game has no focus (a hidden page, an unfocused or minimised
//               window): what sounds pauses and what starts meanwhile stays silent; false
//               resumes the paused sounds that were not stopped since. Only on a change.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The source started its own clip (from the beginning).
    virtual void Played(const AudioSource& source) = 0;
    // A one-shot of `clip` at `volume` (source volume x scale), mixed over anything playing.
    virtual void PlayedOneShot(const AudioSource& source, const AudioClip& clip, float volume) = 0;
    virtual void Stopped(const AudioSource& source) = 0;
    virtual void Removed(const AudioSource& source) = 0;
    virtual void Prepare(const AudioClip& clip) = 0;
    virtual void Update(const Audio& audio) = 0;
    virtual void SetPaused(bool paused) = 0;
};

class AudioSource : public Component {
public:
    AudioClip clip;
    bool loop = false;

    float Volume() const { return volume_; }
    // Clamped to [0, 1].
    void SetVolume(float volume);
    float PanStereo() const { return pan_; }
    // Clamped to [-1, 1]: full left to full right.
    void SetPanStereo(float pan);

    // Plays `clip` from the start; a source with no clip stays silent.
    void Play();
    void Stop();
    // Plays `oneShot` over whatever this source is playing; does not change `clip`.
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
    // True while the source's own clip plays (a looping clip until stopped).
    bool IsPlaying() const { return playing_; }

    void OnCreate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    friend class Audio;
    float volume_ = 1.0f;
    float pan_ = 0.0f;
    bool playing_ = false;
    float playedFor_ = 0.0f;
};

class Audio {
public:
    // nullptr silences everything (the model still keeps time). A new output starts paused
    // when the sound is paused, and hears every clip asked to be prepared so far.
    void SetOutput(AudioOutput* output);
    AudioOutput* Output() const { return output_; }
    const std::vector<AudioSource*>& Sources() const { return sources_; }

    // The frame's sound step: a clip that played to its end stops, then the output updates.
    void Advance(float realDeltaTime);
    // The engine's focus, lost or regained between frames (Engine::SetFocus), reaches the
    // output at once: a page being hidden may run no frame before it goes.
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }
    // A clip the game will play (a scene's sounds, as it is built): the output makes it ready
    // ahead of its first play. Once a clip name; an empty clip is ignored.
    void Prepare(const AudioClip& clip);

    void Register(AudioSource& source);
    void Unregister(AudioSource& source);

private:
    AudioOutput* output_ = nullptr;
    std::vector<AudioSource*> sources_;
    bool paused_ = false;
    std::vector<AudioClip> prepared_;
};

}  // namespace engine
