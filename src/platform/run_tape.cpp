// The run recorder and the record feeder.
#include "platform/run_tape.h"

#include <cstring>
#include <utility>

#include "platform/log.h"

namespace engine {
namespace {

// Bit for bit, so that a ratio that is not a number still counts as the same one.
bool SameRatio(float a, float b) {
    // With == a NaN ratio would never equal itself, and RunFeeder::BeforeFrame would set the
    // screen again before every frame.
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

// --- Recording -----------------------------------------------------------------------------

RunRecorder::RunRecorder(Engine& engine, RunWitness& witness, uint32_t stamp)
    : engine_(engine), witness_(witness), stamp_(stamp) {
    engine_.SetTap(this);
}

RunRecorder::~RunRecorder() {
    // Another tap may have taken this one's place since, and it must stay. A run still in progress
    // gets no record here; Finish has to be called first for that.
    if (engine_.Tap() == this) engine_.SetTap(nullptr);
    engine_.prefs().SetWatcher(nullptr);
}

void RunRecorder::Finish() {
    if (recording_) End(false);
}

void RunRecorder::SeedNextRun(uint64_t engineSeed, uint64_t gameSeed) {
    // Held until the next run's scene is built and used up there; a second call before that
    // replaces the pair.
    seeds_ = {engineSeed, gameSeed};
}

void RunRecorder::BeforeFrame(Engine& engine) {
    const int pending = engine.PendingSceneIndex();
    // Another scene replaces the run's in this frame: the run ends with the frame before.
    if (recording_ && built_ && pending >= 0) End(false);
    // Tested after the End above, so a restart closes one record and opens the next in the same
    // frame. Until built_ is set, the pending scene is still this run's own and must not end it.
    if (!recording_ && pending >= 0 && witness_.IsRun(pending)) Begin(engine, pending);
    if (!recording_) return;
    const Input& input = engine.input();
    // The input is looked at, not taken, so the frame still gets it.
    for (const PointerEvent& e : input.Pending()) {
        const RunEntryKind kind = e.kind == PointerEventKind::Press  ? RunEntryKind::Press
                                  : e.kind == PointerEventKind::Move ? RunEntryKind::Move
                                                                     : RunEntryKind::Release;
        Add(kind, e.position);
    }
    // Back goes in after the frame's pointer entries, whichever came first.
    if (input.BackPending()) Add(RunEntryKind::Back);
}

// Where the run starts from is read as its first frame begins; the generators, the services
// and the store as its scene is built, after the old scene has gone (a replay has none).
void RunRecorder::Begin(Engine& engine, int level) {
    // Called before the scene is built, so seeds given in this callback reach the run that is
    // beginning.
    if (beforeRun) beforeRun();
    recording_ = true;
    built_ = false;
    frames_ = 0;
    record_ = RunRecord{};
    record_.stamp = stamp_;
    RunStart& start = record_.start;
    start.level = level;
    start.mobile = engine.capabilities().mobile;
    start.screenWidth = engine.screen().width;
    start.screenHeight = engine.screen().height;
    start.pixelRatio = engine.screen().pixelRatio;
    start.time = engine.time().State();
}

void RunRecorder::SceneBuilding(Engine& engine, int index) {
    // Only the first build of the run's own scene counts.
    if (!recording_ || built_ || index != record_.start.level) return;
    built_ = true;
    // Seeding must come before the State calls below, or the record would hold generator states
    // the run never used.
    if (seeds_) {
        engine.random().Seed(seeds_->first);
        witness_.GameRandom().Seed(seeds_->second);
        seeds_.reset();
    }
    RunStart& start = record_.start;
    start.buildTimeScale = engine.time().TimeScale();
    start.engineRandom = engine.random().State();
    start.progressRandom = witness_.GameRandom().State();
    start.servicesInitialized = engine.services().IsInitialized();
    if (const LocalServices* local = engine.services().Local()) start.services = local->State();
    seen_.clear();
    written_.clear();
    // Watching starts only now, so what was read or written before this build is not taken for the
    // run's.
    engine.prefs().SetWatcher(this);
    witness_.Begin();
}

void RunRecorder::AfterFrame(Engine& engine) {
    if (!recording_) return;
    // Counted first, so the first checksum falls at 60, after the frame with index 59.
    // RunFeeder::AfterFrame keeps the same order of count, Observe and Checksum; a change to one
    // needs the same change to the other.
    ++frames_;
    witness_.Observe(engine);
    if (frames_ % kChecksumInterval == 0) record_.checksums.push_back(witness_.Checksum(engine));
    // Asked before the length limit, so a run that is over on its last allowed frame still counts
    // as finished.
    if (witness_.Over(engine)) {
        End(true);
    } else if (frames_ >= kMaxRunFrames) {
        Log("run record: the run is over " + std::to_string(kMaxRunFrames) +
            " frames long; its record ends here");
        End(false);
    }
}

void RunRecorder::End(bool finished) {
    recording_ = false;
    engine_.prefs().SetWatcher(nullptr);
    record_.finished = finished;
    record_.claim = witness_.Claim();
    // The witness's claim leaves frames aside, so the recorder's own count goes in.
    record_.claim.frames = frames_;
    // Entries already taken for a frame that will not run are not the run's.
    while (!record_.entries.empty() && record_.entries.back().frame >= frames_) {
        // With 120 whole frames the last index is 119, so a focus change noted afterwards for
        // frame 120 goes. Entries are in frame order, so looking at the back is enough.
        record_.entries.pop_back();
    }
    if (onRecord) onRecord(record_);
}

void RunRecorder::Add(RunEntryKind kind, Vec2 position) {
    RunEntry e;
    // During a frame, frames_ is that frame's index; between frames it is the next one's, so an
    // event arriving there belongs to the frame that will see it.
    e.frame = frames_;
    e.kind = kind;
    e.position = position;
    record_.entries.push_back(std::move(e));
}

void RunRecorder::FocusChanged(Engine&, bool focused) {
    if (recording_) Add(focused ? RunEntryKind::FocusGained : RunEntryKind::FocusLost);
}

void RunRecorder::ScreenChanged(Engine&, const Screen& screen) {
    if (!recording_) return;
    Add(RunEntryKind::Screen);
    record_.entries.back().width = screen.width;
    record_.entries.back().height = screen.height;
    record_.entries.back().pixelRatio = screen.pixelRatio;
}

void RunRecorder::Outside(Engine&, const OutsideEvent& event) {
    if (!recording_) return;
    Add(RunEntryKind::Outside);
    record_.entries.back().outside = event;
}

void RunRecorder::Read(std::string_view key) {
    // Only the value from before the run's own writes belongs to its start: a key read as 5,
    // written as 7 and read again is stored as 5. A key written first is never stored.
    if (written_.count(key) || seen_.count(key)) return;
    seen_.emplace(key);
    const PrefSnapshot& values = engine_.prefs().Values();
    // A key the store lacks is marked as seen but leaves no entry.
    if (auto it = values.find(key); it != values.end()) record_.start.stored.emplace(*it);
}

void RunRecorder::Written(std::string_view key) {
    // The lookup works on the view itself, so a repeated write builds no string.
    if (!written_.count(key)) written_.emplace(key);
}

// --- Feeding -------------------------------------------------------------------------------

RunFeeder::RunFeeder(const RunRecord& record, RunWitness& witness, bool watching)
    : record_(record), witness_(witness), cursor_(record.entries), watching_(watching) {
    screen_.width = record.start.screenWidth;
    screen_.height = record.start.screenHeight;
    screen_.pixelRatio = record.start.pixelRatio;
}

void RunFeeder::BeforeFrame(Engine& engine) {
    if (Done()) return;
    // While this is set, ScreenChanged ignores the feeder's own SetScreen calls, so live_ keeps
    // the window's screen.
    feeding_ = true;
    if (frame_ == 0) {
        // Must be saved before the record's screen is set below.
        live_ = engine.screen();
        witness_.Begin();
    }
    if (watching_) {
        Input& input = engine.input();
        for (const PointerEvent& e : input.Pending()) {
            if (e.kind == PointerEventKind::Press) stopAsked_ = true;
        }
        if (input.BackPending()) stopAsked_ = true;
        // Live input is dropped before the record's entries are queued; cleared later, those would
        // go with it.
        input.ClearPending();
    }
    const Screen& now = engine.screen();
    if (now.width != screen_.width || now.height != screen_.height ||
        !SameRatio(now.pixelRatio, screen_.pixelRatio)) {
        // A live resize since the last frame is undone here, before the frame's entries are fed.
        engine.SetScreen(screen_);
    }
    cursor_.ForFrame(frame_, [&](const RunEntry& e) { Feed(engine, e); });
    feeding_ = false;
}

// Where the recorded game had an old scene to take down, the replay has none: what that left
// behind (the time scale) is set here instead.
void RunFeeder::SceneBuilding(Engine& engine, int index) {
    if (frame_ == 0 && index == record_.start.level)
        engine.time().SetTimeScale(record_.start.buildTimeScale);
}

void RunFeeder::Feed(Engine& engine, const RunEntry& e) {
    Input& input = engine.input();
    switch (e.kind) {
        case RunEntryKind::Press:
            return input.QueuePress(e.position);
        case RunEntryKind::Move:
            return input.QueueMove(e.position);
        case RunEntryKind::Release:
            return input.QueueRelease(e.position);
        case RunEntryKind::Back:
            return input.QueueBack();
        case RunEntryKind::FocusLost:
        case RunEntryKind::FocusGained:
            return engine.SetFocus(e.kind == RunEntryKind::FocusGained);
        case RunEntryKind::Screen:
            // Kept in screen_ as well, or the next BeforeFrame would put the old size back.
            screen_.width = e.width;
            screen_.height = e.height;
            screen_.pixelRatio = e.pixelRatio;
            return engine.SetScreen(screen_);
        case RunEntryKind::Outside:
            // An event that cannot be delivered is marked with the index of the frame about to
            // run, so 0 is possible.
            if (!DeliverOutside(engine, e.outside)) Diverged(frame_);
            return;
    }
}

void RunFeeder::AfterFrame(Engine& engine) {
    if (Done()) return;
    ++frame_;
    witness_.Observe(engine);
    if (frame_ % kChecksumInterval == 0) {
        // Frame count 60 checks entry 0, 120 entry 1. A checksum the record lacks counts as a
        // divergence too.
        const size_t i = frame_ / kChecksumInterval - 1;
        if (i >= record_.checksums.size() || witness_.Checksum(engine) != record_.checksums[i])
            Diverged(frame_);
    }
    // A run over before its record ends is not the recorded run.
    if (!Done() && witness_.Over(engine)) Diverged(frame_);
}

void RunFeeder::ScreenChanged(Engine&, const Screen& screen) {
    if (!feeding_) live_ = screen;
}

bool RunFeeder::MatchesClaim(Engine& engine) const {
    // The witness gives everything but the frame count, so a call before the last frame fails on
    // frames. A run cut short matches only if it is not over here either.
    RunClaim got = witness_.Claim();
    got.frames = frame_;
    return !divergedAt_ && got == record_.claim && witness_.Over(engine) == record_.finished;
}

void RunFeeder::Diverged(uint32_t frame) {
    // The first divergence stays; later ones may merely follow from it.
    if (!divergedAt_) divergedAt_ = frame;
}

}  // namespace engine
