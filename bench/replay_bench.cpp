// What verifying a run costs: a three-minute run of level 1 (10,800 frames, the demo player's
// hand with no aim error) recorded once, then replayed from its record as the game services'
// server replays a run before it posts the score.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/options.h"
#include "platform/log.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"
#include "replay/replay.h"

namespace {

constexpr int kLevel = 1;
constexpr uint64_t kSeed = 3;
constexpr uint64_t kThreeMinutes = 3 * 60 * 60;

// The run recorded, once for the whole program; nothing when it could not be played.
const std::optional<engine::RunRecord>& ThreeMinuteRun() {
    static const std::optional<engine::RunRecord> run = [] {
        engine::QuietLog quiet;
        std::string error;
        ivorela::HeadlessGame game = ivorela::MakeDemoGame(kLevel, kSeed, error);
        if (!game.backend) return std::optional<engine::RunRecord>();
        std::optional<engine::RunRecord> recorded;
        replay::LevelWitness witness;
        engine::RunRecorder recorder(game.backend->engine(), witness, replay::kSimulationStamp);
        recorder.onRecord = [&recorded](const engine::RunRecord& r) { recorded = r; };
        ivorela::DemoOptions hand;
        hand.aimError = 0.0f;
        ivorela::DemoPlayer(*game.backend, kSeed, hand).Play(kThreeMinutes);
        recorder.Finish();
        return recorded;
    }();
    return run;
}

void BM_VerifyThreeMinuteRun(benchmark::State& state) {
    const std::optional<engine::RunRecord>& run = ThreeMinuteRun();
    if (!run || run->claim.frames != kThreeMinutes) {
        state.SkipWithError("the three-minute run could not be recorded whole");
        return;
    }
    for (auto _ : state) {
        const replay::ReplayOutcome outcome = replay::Replay(*run);
        if (outcome.verdict != replay::Verdict::Matches) {
            state.SkipWithError("the replay does not match its record");
            return;
        }
        benchmark::DoNotOptimize(outcome.replayed.score);
    }
    state.counters["frames"] = static_cast<double>(run->claim.frames);
    state.counters["score"] = run->claim.score;
    state.counters["record_bytes"] = static_cast<double>(engine::EncodeRunRecord(*run).size());
}
BENCHMARK(BM_VerifyThreeMinuteRun)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
