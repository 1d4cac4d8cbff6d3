// The run of a level as its record sees it: the level scenes, the game's shared
// generator, the run's result so far, its end at the result screen, and a checksum of its state.
#pragma once

#include <cstdint>

#include "platform/run_tape.h"

namespace replay {

// The build's simulation: raised whenever a change could change a run's outcome (and only
// then), so that a record from another simulation is refused instead of replayed wrongly. The
// records in tests/replays/ hold it to that: they must still replay (tests/replays/make makes
// them again after a raise).
inline constexpr uint32_t kSimulationStamp = 2;

// How many levels a run can be of; they are numbered 1 to this (the level table's count).
int LevelCount();

class LevelWitness : public engine::RunWitness {
public:
    bool IsRun(int sceneIndex) const override;
    engine::Random& GameRandom() override;
    void Begin() override;
    void Observe(engine::Engine& engine) override;
    engine::RunClaim Claim() const override { return claim_; }
    bool Over(engine::Engine& engine) const override;
    uint32_t Checksum(engine::Engine& engine) const override;

private:
    engine::RunClaim claim_;
};

}  // namespace replay
