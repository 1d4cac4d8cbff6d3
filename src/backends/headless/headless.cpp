// The headless backend's frame stepping and sound recording.
#include "backends/headless/headless.h"

#include <cmath>
#include <cstddef>

namespace engine {

// Steps the engine a frame at a time without a window and records the sounds it plays. Each sound
// call goes through Record, which fills a slot from a ring of at most kKeptEvents events, while
// the total and the plays per clip are counted apart and so outlast overwritten events. RunSeconds
// turns time into a frame count first; RunUntil adds up frame times and asks its condition after
// each frame.
SoundEvent& SoundRecorder::NextSlot() {
    if (kept_.size() < kKeptEvents) return kept_.emplace_back();
    // Once the ring is full, next_ marks the oldest event, which is overwritten. It stays 0 while
    // the ring is still filling.
    SoundEvent& slot = kept_[next_];
    next_ = (next_ + 1) % kKeptEvents;
    return slot;
}

void SoundRecorder::Record(SoundEventKind kind, const AudioSource& source, const std::string& clip,
                           float volume, bool loop) {
    SoundEvent& e = NextSlot();
    e.kind = kind;
    e.frame = source.GetEngine().time().FrameCount();
    e.source.assign(source.Object().Name());  // in place: the slot's text keeps its room
    e.clip.assign(clip);
    e.volume = volume;
    e.pan = source.PanStereo();
    e.loop = loop;
    ++heard_;
    // A stop is kept as an event and adds to heard_, but it is not a play.
    if (kind == SoundEventKind::Stop) return;
    const auto counted = plays_.find(clip);
    if (counted != plays_.end()) {
        ++counted->second;
    } else {
        plays_.emplace(clip, 1);
    }
}

void SoundRecorder::Played(const AudioSource& source) {
    Record(SoundEventKind::Play, source, source.clip.name, source.Volume(), source.loop);
}

void SoundRecorder::PlayedOneShot(const AudioSource& source, const AudioClip& clip, float volume) {
    Record(SoundEventKind::OneShot, source, clip.name, volume, false);
}

void SoundRecorder::Stopped(const AudioSource& source) {
    Record(SoundEventKind::Stop, source, source.clip.name, source.Volume(), source.loop);
}

std::vector<SoundEvent> SoundRecorder::Events() const {
    // Oldest first: with next_ at 2, slots 2 to the end come before slots 0 and 1. Until the ring
    // wraps, the second part is empty.
    std::vector<SoundEvent> inOrder(kept_.begin() + static_cast<std::ptrdiff_t>(next_),
                                    kept_.end());
    inOrder.insert(inOrder.end(), kept_.begin(),
                   kept_.begin() + static_cast<std::ptrdiff_t>(next_));
    return inOrder;
}

size_t SoundRecorder::CountPlays(const std::string& clip) const {
    const auto counted = plays_.find(clip);
    return counted == plays_.end() ? 0 : counted->second;
}

void SoundRecorder::Clear() {
    kept_.clear();
    // Must return to 0 with the emptied ring, or Events would start past its end.
    next_ = 0;
    heard_ = 0;
    plays_.clear();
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
    // Part of a frame counts as a whole one: 1.1 seconds at 0.25 each is 4.4, so 5 frames. The
    // small subtraction keeps a quotient such as 4.0000005 at 4.
    const double frames = std::ceil(seconds / static_cast<double>(options_.frameTime) - 1e-6);
    return frames > 0 ? static_cast<int64_t>(frames) : 0;
}

void HeadlessBackend::RunSeconds(double seconds) {
    RunFrames(static_cast<int>(FramesFor(seconds)));
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    double elapsed = 0.0;
    // A limit of zero returns false without running a frame or asking `done`. The margin stops
    // rounding in the sum from adding a frame.
    while (elapsed + 1e-9 < maxSeconds) {
        RunFrame();
        elapsed += options_.frameTime;
        if (done()) return true;
    }
    return false;
}

}  // namespace engine
