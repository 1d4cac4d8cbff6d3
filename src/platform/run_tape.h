// Recording a run as it is played, and feeding a record back into an engine frame by frame.
// The engine layer knows frames, input, the store and the services; what a run is (which scenes,
// its state, its result, when it is over) the game tells through a RunWitness.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/engine.h"
#include "platform/run_record.h"

namespace engine {

// The game's side of a run's record.
class RunWitness {
public:
    virtual ~RunWitness() = default;
    // Whether the scene with this build index holds a run.
    virtual bool IsRun(int sceneIndex) const = 0;
    // The game's own generator beside the engine's.
    virtual Random& GameRandom() = 0;
    // A run begins (its scene is being built): forget the last one.
    virtual void Begin() = 0;
    // After each frame of the run.
    virtual void Observe(Engine& engine) = 0;
    // What the run has come to so far (frames aside).
    virtual RunClaim Claim() const = 0;
    // The run is over: its result screen shows.
    virtual bool Over(Engine& engine) const = 0;
    // A checksum of the run's state after a frame.
    virtual uint32_t Checksum(Engine& engine) const = 0;
};

// Records every run played on an engine: from the frame that builds its scene to the frame its
// result screen shows (finished), or to the frame before another scene replaces it, or to Finish
// (cut short). Each record goes to onRecord as its run ends.
class RunRecorder : public FrameTap, private PrefWatcher {
public:
    RunRecorder(Engine& engine, RunWitness& witness, uint32_t stamp);
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    std::function<void(const RunRecord&)> onRecord;
    // As a run begins, before its scene is built: the moment to SeedNextRun it.
    std::function<void()> beforeRun;

    bool Recording() const { return recording_; }
    // The run in progress, up to its last whole frame (no claim yet).
    const RunRecord& Current() const { return record_; }
    // Ends the run in progress here, cut short (the game is closing).
    void Finish();
    // The next run's generators start from these seeds (a ticket's, so that the run's luck is
    // not the player's to choose), set as its scene is built.
    void SeedNextRun(uint64_t engineSeed, uint64_t gameSeed);

    void BeforeFrame(Engine& engine) override;
    void SceneBuilding(Engine& engine, int index) override;
    void AfterFrame(Engine& engine) override;
    void FocusChanged(Engine& engine, bool focused) override;
    void ScreenChanged(Engine& engine, const Screen& screen) override;
    void Outside(Engine& engine, const OutsideEvent& event) override;

private:
    void Read(std::string_view key) override;
    void Written(std::string_view key) override;
    void Begin(Engine& engine, int level);
    void End(bool finished);
    void Add(RunEntryKind kind, Vec2 position = {});

    Engine& engine_;
    RunWitness& witness_;
    uint32_t stamp_;
    bool recording_ = false;
    bool built_ = false;  // the run's scene has been built
    RunRecord record_;
    uint32_t frames_ = 0;                                 // whole frames recorded
    std::optional<std::pair<uint64_t, uint64_t>> seeds_;  // the next run's, when given
    std::set<std::string, std::less<>> seen_;             // keys read before any write of the run
    std::set<std::string, std::less<>> written_;          // keys the run wrote
};

// Feeds a record into an engine: before each frame its entries, after each its checks. A
// watching feeder also drops the live input and holds the record's screen; a live press or the
// back key asks it to stop.
class RunFeeder : public FrameTap {
public:
    RunFeeder(const RunRecord& record, RunWitness& witness, bool watching = false);

    // Every frame of the record has run.
    bool Done() const { return frame_ >= record_.claim.frames; }
    uint32_t Frame() const { return frame_; }
    // The first frame whose state is not the record's: a checksum that differs, an outside
    // event that no longer applies, a run over too soon; none while it holds.
    std::optional<uint32_t> DivergedAt() const { return divergedAt_; }
    // A live press or the back key came while watching.
    bool StopAsked() const { return stopAsked_; }
    // The window's own screen, which a watch gives back when it ends.
    const Screen& LiveScreen() const { return live_; }
    // After the last frame: whether the run came to what the record claims.
    bool MatchesClaim(Engine& engine) const;

    void BeforeFrame(Engine& engine) override;
    void SceneBuilding(Engine& engine, int index) override;
    void AfterFrame(Engine& engine) override;
    void FocusChanged(Engine&, bool) override {}
    void ScreenChanged(Engine&, const Screen& screen) override;
    void Outside(Engine&, const OutsideEvent&) override {}

private:
    void Feed(Engine& engine, const RunEntry& entry);
    void Diverged(uint32_t frame);

    const RunRecord& record_;
    RunWitness& witness_;
    RunEntryCursor cursor_;
    bool watching_;
    uint32_t frame_ = 0;
    Screen screen_;  // the record's
    Screen live_;    // the window's, while watching
    bool feeding_ = false;
    std::optional<uint32_t> divergedAt_;
    bool stopAsked_ = false;
};

}  // namespace engine
