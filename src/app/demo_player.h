// The demo: a built-in player that plays a level headless the way a person would (press,
// drag, hold; taps on the run's screens), aiming the ball at the tile of the next landing, and
// a summary of the run from the first touch to the result screen.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_summary.h"
#include "backends/headless/headless.h"
#include "platform/random.h"

namespace ivorela {

struct DemoOptions {
    // The widest miss, in units, of the player's aim at a tile (drawn for each bounce, most
    // often small); above 1 (half a tile) a bounce can miss now and then. 0 never misses.
    float aimError = 1.08f;
    // Take the relive offers (keys, or the advertisement, watched to its end) instead of
    // declining them.
    bool relive = false;
    // From this frame on (0: never) the hand drags the ball off the lane: a run of a chosen
    // length, to its result screen.
    uint64_t fallAfter = 0;
};

class DemoPlayer {
public:
    DemoPlayer(engine::HeadlessBackend& backend, uint64_t seed, DemoOptions options = {});
    DemoPlayer(engine::HeadlessBackend& backend, uint64_t seed, float aimError)
        : DemoPlayer(backend, seed, DemoOptions{aimError, false, 0}) {}

    // Plays the loaded level until its result screen shows or `maxFrames` have run.
    DemoSummary Play(uint64_t maxFrames);

    // The hand alone, for scripts that play on their own between its frames: the finger goes
    // down in the lower middle of the screen; then, before each frame, it drags towards the
    // next landing tile.
    void StartSteering();
    void Steer();

private:
    enum class Phase { Steering, Lifted, Done };

    void Screens(DemoSummary& summary);
    bool ReliveScreen();
    bool GiftScreen();
    bool ResultScreen(DemoSummary& summary);
    bool Tap(const std::string& control);
    float PixelsPerUnit() const;

    engine::HeadlessBackend& backend_;
    engine::Random random_;
    DemoOptions options_;
    Phase phase_ = Phase::Steering;
    float pressX_ = 0.0f;     // screen pixels where the finger went down
    float aimedFor_ = -1.0f;  // the landing z the current aim belongs to
    float aimX_ = 0.0f;
    bool opened_ = false;  // the gift box was opened
    RunObserver observer_;
};

}  // namespace ivorela
