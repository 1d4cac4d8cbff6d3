// The headless backend's frame stepping and sound recording.
#include "backends/headless/headless.h"

#include <cmath>

namespace engine {

// Records what the audio model plays while the engine is stepped by hand at a fixed frame time.
// The constructor sets the engine's screen, capabilities and random seed, then makes the recorder
// its audio output, so sounds played in a frame are appended to one event list. Each event copies
// the source's state at the moment of the call, stamped with the engine's frame count.
SoundEvent SoundRecorder::Event(SoundEventKind kind, const AudioSource& source) const {
    SoundEvent e;
    e.kind = kind;
    e.frame = source.GetEngine().time().FrameCount();
    e.source = source.Object().Name();
    e.clip = source.clip.name;
    e.volume = source.Volume();
    e.pan = source.PanStereo();
    e.loop = source.loop;
    return e;
}

void SoundRecorder::Played(const AudioSource& source) {
    events_.push_back(Event(SoundEventKind::Play, source));
}

void SoundRecorder::PlayedOneShot(const AudioSource& source, const AudioClip& clip, float volume) {
    // Starts from the source's own record, so name, pan and frame stay the source's, then replaces
    // what belongs to the one-shot.
    SoundEvent e = Event(SoundEventKind::OneShot, source);
    e.clip = clip.name;
    e.volume = volume;
    e.loop = false;
    events_.push_back(e);
}

void SoundRecorder::Stopped(const AudioSource& source) {
    events_.push_back(Event(SoundEventKind::Stop, source));
}

size_t SoundRecorder::CountPlays(const std::string& clip) const {
    size_t n = 0;
    for (const SoundEvent& e : events_) {
        if (e.kind != SoundEventKind::Stop && e.clip == clip) ++n;
    }
    return n;
}

HeadlessBackend::HeadlessBackend(const HeadlessOptions& options) : options_(options) {
    engine_.SetScreen(options_.screen);
    engine_.SetCapabilities(Capabilities{options_.mobile, false, false, false});
    engine_.random().Seed(options_.seed);
    engine_.audio().SetOutput(&sounds_);
}

void HeadlessBackend::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

int64_t HeadlessBackend::FramesFor(double seconds) const {
    // The small subtraction absorbs rounding: a quotient of 30.0000005 gives 30 frames, not 31,
    // while 30.6 still rounds up to 31.
    const double frames = std::ceil(seconds / static_cast<double>(options_.frameTime) - 1e-6);
    return frames > 0 ? static_cast<int64_t>(frames) : 0;
}

void HeadlessBackend::RunSeconds(double seconds) {
    RunFrames(static_cast<int>(FramesFor(seconds)));
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    double elapsed = 0.0;
    // With a limit of zero or less no frame runs and `done` is not called.
    while (elapsed + 1e-9 < maxSeconds) {
        RunFrame();
        elapsed += options_.frameTime;
        if (done()) return true;
    }
    return false;
}

}  // namespace engine
