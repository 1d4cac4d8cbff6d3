// The sound backend on OpenAL: plays the audio model's sources with synthesised clips.
//
// Contract:
//   Open       - opens the default device and makes a context current; false with the reason
//                when there is no device (the game then plays silent). One open output at a time.
//   clips      - each clip name is synthesised (ClipSynthesis) and uploaded once. A clip asked
//                to be prepared is made in Update, the shortest first, a few milliseconds of
//                work a frame, so no frame makes a long clip (the music) whole. A looping
//                play of a clip that repeats (the music) plays one cycle of it over and over
//                (LoopCycle), and that cycle is what Prepare makes. A looping play whose
//                clip is not made yet waits for it (its making goes first), since a loop has
//                no moment it must start at; a clip first heard in any other play is made at
//                once (what is left of it, if it was under way).
//   sources    - each AudioSource gets its own AL source for its own clip: Played sets the
//                buffer, loop, gain = volume and pan, and plays from the start (a waiting loop
//                once its clip is made); Stopped stops; Removed deletes it. Either drops a
//                wait.
//   one-shots  - a small pool of AL sources, mixed over everything; when all are busy the one
//                started longest ago is reused. Gain = the given volume, pan from the source.
//   Update     - once a frame: applies every source's current volume and pan to its AL source.
//   pan        - a mono source placed on the unit circle in front of the listener, x = pan.
//   SetPaused  - true pauses what is sounding and mutes what starts meanwhile (the game without
//                focus); false resumes the paused sounds that were not stopped since.
// Before Open succeeds every call does nothing. The destructor releases everything; detach
// the output from the engine (Audio::SetOutput(nullptr)) before it is destroyed.
// Making clips ahead takes a few milliseconds in each window of about a frame, shared by the
// Updates in it (the steps of one displayed frame).
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/openal/synth.h"
#include "platform/audio.h"

// The system's types, declared as its own headers declare them, so that what includes this
// header (app/) needs no audio header of the system.
typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;
typedef unsigned int ALuint;

namespace engine {

class OpenAlOutput : public AudioOutput {
public:
    OpenAlOutput() = default;
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    bool Open(std::string& error);
    bool IsOpen() const { return context_ != nullptr; }

    void Played(const AudioSource& source) override;
    void PlayedOneShot(const AudioSource& source, const AudioClip& clip, float volume) override;
    void Stopped(const AudioSource& source) override;
    void Removed(const AudioSource& source) override;
    void Prepare(const AudioClip& clip) override;

    void Update(const Audio& audio) override;
    void SetPaused(bool paused) override;
    bool IsPaused() const { return paused_; }

    // AL errors met so far (each is also logged).
    int ErrorCount() const { return errors_; }
    // Whether the AL source of `source` is playing (false when it has none).
    bool IsSounding(const AudioSource& source) const;
    // Whether the clip's buffer for a play (looping or not) is made; how many wait to be made.
    bool IsReady(const AudioClip& clip, bool loop) const;
    size_t Preparing() const { return preparing_.size(); }
    // Whether a looping play of `source` waits for its clip to be made.
    bool IsWaiting(const AudioSource& source) const { return waiting_.count(&source) != 0; }

private:
    struct Preparation {
        std::string name;
        float length = 0.0f;
        ClipSynthesis synthesis;
    };

    ALuint Buffer(const AudioClip& clip, bool loop);
    // A looping play of a clip not made yet: waits for it (true), its making put first.
    bool WaitForClip(const AudioSource& source);
    // The making of the clip kept under `key`, or preparing_.end() when none is under way.
    std::vector<Preparation>::iterator Making(const std::string& key);
    // That making put first (nothing when none is under way).
    void PutFirst(const std::string& key);
    void Start(const AudioSource& source, ALuint buffer);
    void StartWaiting(const std::string& key, ALuint buffer);
    ALuint Upload(const std::string& name, const std::vector<int16_t>& pcm);
    void PrepareSome();
    ALuint VoiceFor(const AudioSource& source);
    ALuint NextOneShotVoice();
    void Check(const char* what);
    void Release();

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::unordered_map<std::string, ALuint> buffers_;
    std::vector<Preparation> preparing_;  // in the order they are made: the shortest first
    // Making clips ahead has its share of time once in a while (kPreparingWindow), however
    // many Updates come in it: the game's steps that catch up after a long frame come within a
    // few milliseconds of each other and share one frame's time.
    std::chrono::steady_clock::time_point windowStart_{};
    std::chrono::steady_clock::duration spent_{};
    std::unordered_map<const AudioSource*, ALuint> voices_;
    // Looping plays waiting for their clip, by the key of the buffer they wait for.
    std::unordered_map<const AudioSource*, std::string> waiting_;
    std::vector<ALuint> oneShots_;
    size_t nextOneShot_ = 0;
    int errors_ = 0;
    bool paused_ = false;
    std::vector<ALuint> pausedVoices_;  // sounding when the output paused
};

}  // namespace engine
