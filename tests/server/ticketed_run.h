// A run played as the game plays a ticketed one: the level's generators from the ticket's seeds,
// the demo's hand (a shaky one, so that it ends within a few thousand frames), to its result
// screen.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "platform/run_record.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"

namespace servertest {

inline engine::RunRecord TicketedRun(int level, uint64_t engineSeed, uint64_t gameSeed,
                                     uint64_t hand) {
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeDemoGame(level, hand, error);
    EXPECT_TRUE(game.backend) << error;
    replay::LevelWitness witness;
    engine::RunRecorder recorder(game.backend->engine(), witness, replay::kSimulationStamp);
    recorder.SeedNextRun(engineSeed, gameSeed);
    std::optional<engine::RunRecord> kept;
    recorder.onRecord = [&kept](const engine::RunRecord& r) { kept = r; };
    ivorela::DemoPlayer(*game.backend, hand, 1.6f).Play(20000);
    recorder.Finish();
    EXPECT_TRUE(kept && kept->finished);
    return kept ? *kept : engine::RunRecord{};
}

}  // namespace servertest
