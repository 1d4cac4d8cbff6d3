// Watching a kept run in the running game: the level scene plays with its input from the
// record and a small "Replay" badge, until the record ends (and a moment after) or a touch or
// the back key ends it; then the home screen again. Nothing of it reaches the player's progress:
// while it plays the store holds the record's values and commits nothing, the services are a
// local stand-in of their own (reports, unlocks and advertisements go to it), and the
// generators, screen and capabilities are given back as they were.
#pragma once

#include <memory>
#include <optional>

#include "platform/engine.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"

namespace replay {

class Watching : public engine::FrameTap {
public:
    explicit Watching(engine::Engine& engine) : engine_(engine) {}
    ~Watching() override;
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

    // Starts watching from the home screen, in the next frame; false (with a log line) for a
    // record this build cannot replay or while a watch is already under way.
    bool Start(engine::RunRecord record);
    bool Active() const { return phase_ != Phase::Idle; }
    // How long the last state stays on screen once the record has run out.
    static constexpr double kHoldSeconds = 3.0;

    void BeforeFrame(engine::Engine& engine) override;
    void SceneBuilding(engine::Engine& engine, int index) override;
    void AfterFrame(engine::Engine& engine) override;
    void FocusChanged(engine::Engine&, bool) override {}
    void ScreenChanged(engine::Engine& engine, const engine::Screen& screen) override;
    void Outside(engine::Engine&, const engine::OutsideEvent&) override {}

private:
    enum class Phase { Idle, Starting, Playing, Holding, Leaving };

    void StandIn();
    void GiveBack();
    void Leave();
    void ShowBadge();

    engine::Engine& engine_;
    Phase phase_ = Phase::Idle;
    engine::RunRecord record_;
    LevelWitness witness_;
    std::unique_ptr<engine::RunFeeder> feeder_;
    engine::FrameTap* previousTap_ = nullptr;
    // What the watch takes over and gives back.
    std::unique_ptr<engine::MobileServices> ownServices_;
    engine::RandomState ownRandom_;
    engine::RandomState ownGameRandom_;
    engine::Capabilities ownCapabilities_;
    float ownTimeScale_ = 1.0f;
    float ownLargestFrameTime_ = 1.0f / 3.0f;
    uint32_t heldFrames_ = 0;
};

}  // namespace replay
