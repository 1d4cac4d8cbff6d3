// The demo: a built-in player that plays a level headless the way a person would (press,
// drag, hold), aiming the ball at the tile of the next landing, and a summary of the run.
#pragma once

#include <cstdint>
#include <string>

#include "backends/headless/headless.h"
#include "platform/random.h"

namespace ivorela {

struct DemoSummary {
    int level = 0;
    uint64_t frames = 0;
    int score = 0;
    int diamonds = 0;
    int keys = 0;
    int highestBoostStage = 0;
    int powerJumps = 0;
    std::string ended;  // "fell" or "frames ran out"

    std::string Line() const;
};

class DemoPlayer {
public:
    // `aimError` is the widest miss, in units, of the player's aim at a tile (drawn for each
    // bounce, most often small); above 1 (half a tile) a bounce can miss now and then.
    DemoPlayer(engine::HeadlessBackend& backend, uint64_t seed, float aimError = 1.08f);

    // Plays the loaded level until the ball's fall ends or `maxFrames` have run.
    DemoSummary Play(uint64_t maxFrames);

private:
    void Steer();
    float AimAt(float landingZ);
    float PixelsPerUnit() const;
    bool FallEnded() const;
    void Observe(DemoSummary& summary);

    engine::HeadlessBackend& backend_;
    engine::Random random_;
    float aimError_;
    float pressX_ = 0.0f;     // screen pixels where the finger went down
    float aimedFor_ = -1.0f;  // the landing z the current aim belongs to
    float aimX_ = 0.0f;
    bool wasPowered_ = false;
};

}  // namespace ivorela
