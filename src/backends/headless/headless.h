// The headless backend: a full backend with no window, used by every test, the demo and the
// scenario runner. It runs frames at a fixed real frame time, takes injected pointer and back
// key input, and records the sounds the audio model plays.
//
// Contract it fills (a new backend copies this list):
//   window and input  - queue pointer presses, moves, releases and the back key (Input::Queue*);
//                       report the screen size and whether the platform is mobile;
//   frame loop        - call Engine::Frame with the real frame time, once per frame;
//   audio             - an AudioOutput (platform/audio.h), here a recorder of plays and stops
//                       that keeps the latest and counts them all, and follows the pause;
//   renderer          - none yet: headless frames are not drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace engine {

enum class SoundEventKind : uint8_t { Play, OneShot, Stop };

struct SoundEvent {
    SoundEventKind kind = SoundEventKind::Play;
    uint64_t frame = 0;
    std::string source;  // the source's object name
    std::string clip;
    float volume = 1.0f;
    float pan = 0.0f;
    bool loop = false;
};

// What a player would have heard, for tests: the latest plays and stops in order, and a count of
// every play of each clip. A session of any length keeps the same few events, so its memory
// stays flat; a kept event's slot is written over in place, so recording allocates nothing once
// the slots and the clips' counters exist.
class SoundRecorder : public AudioOutput {
public:
    // The latest events kept; older ones still count in EventCount and CountPlays.
    static constexpr size_t kKeptEvents = 1024;

    // The slots are there from the start, so that a frame's sound allocates nothing.
    SoundRecorder() { kept_.reserve(kKeptEvents); }
    void Played(const AudioSource& source) override;
    void PlayedOneShot(const AudioSource& source, const AudioClip& clip, float volume) override;
    void Stopped(const AudioSource& source) override;
    void Removed(const AudioSource&) override {}
    void Prepare(const AudioClip&) override {}
    void Update(const Audio&) override {}
    void SetPaused(bool paused) override { paused_ = paused; }

    // The latest events (at most kKeptEvents), oldest first.
    std::vector<SoundEvent> Events() const;
    // Every event since the start or the last Clear, kept or not.
    uint64_t EventCount() const { return heard_; }
    // Plays and one-shots of a clip since the start or the last Clear.
    size_t CountPlays(const std::string& clip) const;
    void Clear();
    // Whether the engine has the sound paused (the game without focus).
    bool IsPaused() const { return paused_; }

private:
    SoundEvent& NextSlot();
    void Record(SoundEventKind kind, const AudioSource& source, const std::string& clip,
                float volume, bool loop);

    std::vector<SoundEvent> kept_;  // a ring once full; next_ is the oldest
    size_t next_ = 0;
    uint64_t heard_ = 0;
    std::unordered_map<std::string, size_t> plays_;
    bool paused_ = false;
};

struct HeadlessOptions {
    float frameTime = 1.0f / 60.0f;  // real seconds per frame
    Screen screen;
    bool mobile = false;
    uint64_t seed = 0;
};

class HeadlessBackend {
public:
    explicit HeadlessBackend(const HeadlessOptions& options = {});
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    Engine& engine() { return engine_; }
    SoundRecorder& sounds() { return sounds_; }
    float FrameTime() const { return options_.frameTime; }
    // The whole frames that cover `seconds` of real time: a hair under a whole frame still
    // counts as that frame, so 0.5 s at 1/60 is 30 frames. None for no time, or less.
    int64_t FramesFor(double seconds) const;

    void RunFrame() { engine_.Frame(options_.frameTime); }
    void RunFrames(int count);
    // Whole frames covering `seconds` of real time.
    void RunSeconds(double seconds);
    // Frame by frame until `done` holds (checked after each frame); false after `maxSeconds`.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds);

    // Pointer input in screen pixels (origin bottom-left), applied at the next frame.
    void Press(Vec2 position) { engine_.input().QueuePress(position); }
    void Move(Vec2 position) { engine_.input().QueueMove(position); }
    void Release() { engine_.input().QueueRelease(); }
    void Back() { engine_.input().QueueBack(); }

private:
    HeadlessOptions options_;
    SoundRecorder sounds_;  // declared first: it must outlive the engine's sources
    Engine engine_;
};

}  // namespace engine
