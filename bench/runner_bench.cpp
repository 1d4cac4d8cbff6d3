// The scenario runner's speed: frames per second of an empty scene driven by a script.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/scenario_runner.h"

namespace {

constexpr int kFrames = 100'000;

// One iteration runs "frames 100000" through the runner on a fresh backend.
void BM_RunnerEmptySceneFrames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        engine::HeadlessBackend backend;
        std::ostringstream out, err;
        ivorela::ScenarioRunner runner(backend, out, err);
        state.ResumeTiming();
        if (runner.Run("frames 100000\n", "bench") != 0) state.SkipWithError("script failed");
        if (backend.engine().time().FrameCount() != kFrames) state.SkipWithError("frame count");
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunnerEmptySceneFrames)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
