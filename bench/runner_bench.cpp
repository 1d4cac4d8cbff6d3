// The scenario runner's speed: frames per second of an empty scene driven by a script, and a
// dump of a store as large as a long-played one can grow.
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

// One `dump` of a store of 115,000 keys: a frame of the game takes about 0.19 s with such a store.
void BM_RunnerDumpOfALargeStore(benchmark::State& state) {
    engine::HeadlessBackend backend;
    engine::PrefSnapshot values;
    for (int i = 0; i < 115'000; ++i) values["Key" + std::to_string(i)] = int32_t{i};
    backend.engine().prefs().ReplaceAll(std::move(values));
    std::ostringstream out, err;
    ivorela::ScenarioRunner runner(backend, out, err);
    for (auto _ : state) {
        out.str({});
        if (runner.Run("dump\n", "bench") != 0) state.SkipWithError("script failed");
    }
    state.counters["dump_bytes"] = static_cast<double>(out.str().size());
}
BENCHMARK(BM_RunnerDumpOfALargeStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
