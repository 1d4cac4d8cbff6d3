// Benchmarks of level 1 played by a perfect hand: one frame at boost stage 5, a whole demo run
// of 20,000 frames, the scene's object count over a run (the lane keeps its ten tiles), the heap
// allocations of a level frame, and the store reads every level frame makes, by name and by key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/options.h"
#include "backends/headless/headless.h"
#include "counted_new.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "run/platform.h"
#include "scenes/next_landing.h"

namespace {

using engine::QuietLog;
using Marvolt::Skelda::GameManager;

constexpr int kLevel = 1;
constexpr uint64_t kSeed = 3;
constexpr int kTiles = 10;
constexpr int kLastStage = 5;
constexpr uint64_t kMostFramesToStageFive = 40000;  // the perfect hand gets there near 14,500
constexpr uint64_t kDemoFrames = 20000;

// The demo player's hand with a perfect aim: one press mid-screen, then a drag that puts the
// ball over the tile of the next landing.
class PerfectHand {
public:
    explicit PerfectHand(engine::HeadlessBackend& backend) : backend_(backend) {}

    void Press() {
        const engine::Screen& screen = backend_.engine().screen();
        pressX_ = static_cast<float>(screen.width) * 0.5f;
        backend_.Press({pressX_, static_cast<float>(screen.height) * 0.3f});
    }

    // Before each frame.
    void Steer() {
        const GameManager* gm = GameManager::gameManagerRef;
        if (!gm || !gm->gameIsStarted || gm->isGameOver) return;
        if (gm->posZTarget != aimedFor_) {
            aimedFor_ = gm->posZTarget;
            aimX_ = ivorela::NextLandingTileX(backend_.engine());
        }
        engine::Engine& e = backend_.engine();
        const float stored = e.prefs().Get(Marvolt::Skelda::StoredKeys::SwipeSensibility);
        float offset = aimX_ * 100.0f / (std::clamp(stored, 0.0f, 1.0f) + 1.0f);
        // A finger back exactly where it went down steers nowhere.
        if (offset == 0.0f) offset = 0.01f;
        const float width = static_cast<float>(e.screen().width);
        backend_.Move({std::clamp(pressX_ + offset, 1.0f, width - 1.0f),
                       static_cast<float>(e.screen().height) * 0.3f});
    }

private:
    engine::HeadlessBackend& backend_;
    float pressX_ = 0.0f;
    float aimedFor_ = -1.0f;
    float aimX_ = 0.0f;
};

// Level 1 as `ivorela --demo --seed S` sets it up, its first frame not yet run.
std::unique_ptr<engine::HeadlessBackend> LoadLevel(benchmark::State& state) {
    ivorela::Options options;
    options.mode = ivorela::RunMode::Demo;
    options.level = kLevel;
    options.seed = kSeed;
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeHeadlessGame(options, false, error);
    if (!game.backend) {
        state.SkipWithError(("no game: " + error).c_str());
        return nullptr;
    }
    game.backend->engine().LoadSceneAsync(kLevel);
    return std::move(game.backend);
}

int AllTiles(const engine::Engine& e) {
    int tiles = 0;
    for (const auto& o : e.Objects()) {
        if (o->GetComponent<Marvolt::Skelda::Platform>()) ++tiles;
    }
    return tiles;
}

int LiveTiles(const engine::Engine& e) {
    return static_cast<int>(e.FindObjectsWithTag("Plateform").size());
}

bool Fell() {
    const GameManager* gm = GameManager::gameManagerRef;
    return !gm || gm->isGameOver;
}

// ---------------------------------------------------------------------------------------------
// One headless frame at boost stage 5, the hand steering on, every tile live.

void BM_LevelFrameBoostStage5(benchmark::State& state) {
    QuietLog quiet;
    std::unique_ptr<engine::HeadlessBackend> backend = LoadLevel(state);
    if (!backend) return;
    engine::Engine& e = backend->engine();
    PerfectHand hand(*backend);
    backend->RunFrame();  // the level is built
    hand.Press();
    for (uint64_t frame = 1; frame < kMostFramesToStageFive && !Fell(); ++frame) {
        if (GameManager::gameManagerRef->BoostMode == kLastStage) break;
        hand.Steer();
        backend->RunFrame();
    }
    if (Fell() || GameManager::gameManagerRef->BoostMode != kLastStage || LiveTiles(e) != kTiles ||
        AllTiles(e) != kTiles) {
        const std::string what =
            "the run did not reach boost stage 5 with its tiles live: " +
            std::string(Fell() ? "the ball fell, " : "") + "boost stage " +
            std::to_string(GameManager::gameManagerRef ? GameManager::gameManagerRef->BoostMode
                                                       : -1) +
            ", " + std::to_string(LiveTiles(e)) + " live tiles of " + std::to_string(AllTiles(e));
        state.SkipWithError(what.c_str());
        return;
    }
    const uint64_t startFrame = e.time().FrameCount();
    for (auto _ : state) {
        hand.Steer();
        backend->RunFrame();
    }
    // Frames after a fall do no run's work: the measurement would not be the one claimed.
    if (Fell() || LiveTiles(e) != kTiles) {
        state.SkipWithError("the ball fell or a tile was lost while timed");
        return;
    }
    state.counters["start_frame"] = static_cast<double>(startFrame);
    state.counters["objects"] = static_cast<double>(e.Objects().size());
}
BENCHMARK(BM_LevelFrameBoostStage5)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

// ---------------------------------------------------------------------------------------------
// A whole demo run: the demo player with a perfect aim, 20,000 frames (5.5 minutes of play).
// The game's set-up is not timed; the run's first frame, which builds the level, is.

void BM_DemoRun20000(benchmark::State& state) {
    QuietLog quiet;
    ivorela::DemoSummary summary;
    bool fell = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<engine::HeadlessBackend> backend = LoadLevel(state);
        if (!backend) return;
        ivorela::DemoOptions perfect;
        perfect.aimError = 0.0f;
        ivorela::DemoPlayer player(*backend, kSeed, perfect);
        state.ResumeTiming();
        summary = player.Play(kDemoFrames);
        state.PauseTiming();
        fell = fell || Fell();
        backend.reset();
        state.ResumeTiming();
    }
    if (fell || summary.frames != kDemoFrames) {
        state.SkipWithError(("the run was cut short: " + summary.Line()).c_str());
        return;
    }
    state.counters["score"] = static_cast<double>(summary.score);
    state.counters["boost_stage"] = static_cast<double>(summary.highestBoostStage);
    state.counters["power_jumps"] = static_cast<double>(summary.powerJumps);
}
BENCHMARK(BM_DemoRun20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// ---------------------------------------------------------------------------------------------
// The scene's objects over a perfect run of 20,000 frames, counted after every frame: the lane
// must keep exactly ten tiles; road segments come and go, so the total moves in a band.

void BM_LevelObjectCount(benchmark::State& state) {
    QuietLog quiet;
    int fewestTiles = 0;
    int mostTiles = 0;
    size_t fewestObjects = 0;
    size_t mostObjects = 0;
    bool fell = false;
    for (auto _ : state) {
        std::unique_ptr<engine::HeadlessBackend> backend = LoadLevel(state);
        if (!backend) return;
        engine::Engine& e = backend->engine();
        PerfectHand hand(*backend);
        backend->RunFrame();
        hand.Press();
        fewestTiles = mostTiles = AllTiles(e);
        fewestObjects = mostObjects = e.Objects().size();
        for (uint64_t frame = 1; frame < kDemoFrames; ++frame) {
            hand.Steer();
            backend->RunFrame();
            const int tiles = AllTiles(e);
            fewestTiles = std::min(fewestTiles, tiles);
            mostTiles = std::max(mostTiles, tiles);
            fewestObjects = std::min(fewestObjects, e.Objects().size());
            mostObjects = std::max(mostObjects, e.Objects().size());
        }
        fell = Fell();
    }
    if (fell) {
        state.SkipWithError("the ball fell: the run did not last");
        return;
    }
    if (fewestTiles != kTiles || mostTiles != kTiles) {
        const std::string what =
            "the lane did not keep its ten tiles: " + std::to_string(fewestTiles) + " to " +
            std::to_string(mostTiles);
        state.SkipWithError(what.c_str());
        return;
    }
    state.counters["tiles"] = static_cast<double>(mostTiles);
    state.counters["objects_min"] = static_cast<double>(fewestObjects);
    state.counters["objects_max"] = static_cast<double>(mostObjects);
}
BENCHMARK(BM_LevelObjectCount)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------------------------
// Heap allocations per level frame in steady play: the perfect hand's run of 20,000 frames
// (through every boost stage), counted once 2,000 have filled what the run keeps; then the level
// played again on the same engine, as a player's next try is, counted the same way. The first
// run's pools (routine frames, tweens, components) grow to its peaks, the second's find them
// grown. Also the blocks of an object's size kept for the objects to come at the end (a passed
// road's segments give theirs back), which must stay as few as the most freed at once.

constexpr uint64_t kWarmFrames = 2000;
constexpr uint64_t kCountedFrames = kDemoFrames - kWarmFrames;

struct CountedRun {
    uint64_t allocations = 0;
    uint64_t bytes = 0;
    bool fell = false;
};

// One run of the level just asked for, from its build: false (with the benchmark's error) when
// the build was not counted, so that a 0 would mean nothing.
bool CountRun(benchmark::State& state, engine::HeadlessBackend& backend, CountedRun& run) {
    PerfectHand hand(backend);
    if (bench::CountAllocations([&] { backend.RunFrame(); }).allocations == 0) {
        state.SkipWithError("operator new is not being counted");
        return false;
    }
    hand.Press();
    for (uint64_t frame = 1; frame < kWarmFrames; ++frame) {
        hand.Steer();
        backend.RunFrame();
    }
    for (uint64_t frame = 0; frame < kCountedFrames && !Fell(); ++frame) {
        hand.Steer();
        const bench::CountedAllocations counted =
            bench::CountAllocations([&] { backend.RunFrame(); });
        run.allocations += counted.allocations;
        run.bytes += counted.bytes;
    }
    run.fell = Fell();
    return true;
}

void BM_LevelFrameAllocations(benchmark::State& state) {
    QuietLog quiet;
    CountedRun first, again;
    size_t kept = 0;
    for (auto _ : state) {
        std::unique_ptr<engine::HeadlessBackend> backend = LoadLevel(state);
        if (!backend || !CountRun(state, *backend, first)) return;
        backend->engine().LoadSceneAsync(kLevel);
        if (!CountRun(state, *backend, again)) return;
        kept = engine::Engine::KeptObjectBlocks();
    }
    if (first.fell || again.fell) {
        state.SkipWithError("the ball fell: the run did not last");
        return;
    }
    const double frames = static_cast<double>(kCountedFrames * state.iterations());
    state.counters["frames"] = frames;
    state.counters["allocs_per_frame"] = static_cast<double>(first.allocations) / frames;
    state.counters["bytes_per_frame"] = static_cast<double>(first.bytes) / frames;
    state.counters["allocs_per_frame_again"] = static_cast<double>(again.allocations) / frames;
    state.counters["bytes_per_frame_again"] = static_cast<double>(again.bytes) / frames;
    state.counters["object_blocks_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_LevelFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------------------------
// The two store reads of every level frame (the level being played, for the camera, and the
// steering sensitivity) on a store holding what a player's holds once every level was played,
// after 2,000 frames of the run: by name, and through handles as the run makes them.

void FillAsAPlayersStore(engine::PrefStore& store) {
    namespace Keys = Marvolt::Skelda::StoredKeys;
    for (int level = 1; level <= Marvolt::Skelda::kLevelCount; ++level) {
        store.Set(Keys::BestScore(level), 100 * level);
        store.Set(Keys::MaxBase(level), level % 4);
        store.Set(Keys::Unlock(level), 1);
        store.Set(Keys::LevelBuy(level), 0);
        store.Set(Keys::LevelPlayCounter(level), level % 3);
        store.Set(Keys::LevelLockTime(level), "2026-01-02 03:04:05");
    }
    for (const engine::PrefKey<int32_t>& key :
         {Keys::Diamond, Keys::Key, Keys::LastScore, Keys::RatingOne, Keys::AvailGift, Keys::Sound,
          Keys::Music, Keys::ReliveCounter}) {
        store.Set(key, 1);
    }
    store.Set(Keys::SwipeSensibility, 0.5f);
}

template <class Reads>
void StoredReadsOfALevelFrame(benchmark::State& state, Reads reads) {
    QuietLog quiet;
    std::unique_ptr<engine::HeadlessBackend> backend = LoadLevel(state);
    if (!backend) return;
    FillAsAPlayersStore(backend->engine().prefs());
    PerfectHand hand(*backend);
    backend->RunFrame();
    hand.Press();
    for (int frame = 0; frame < 2000 && !Fell(); ++frame) {
        hand.Steer();
        backend->RunFrame();
    }
    const engine::PrefStore& store = backend->engine().prefs();
    for (auto _ : state) benchmark::DoNotOptimize(reads(store));
    state.counters["keys"] = static_cast<double>(store.Values().size());
}

void BM_StoredReadsByName(benchmark::State& state) {
    StoredReadsOfALevelFrame(state, [](const engine::PrefStore& store) {
        return static_cast<float>(store.GetInt(Marvolt::Skelda::StoredKeys::LevelIndex.name, 1)) +
               store.GetFloat(Marvolt::Skelda::StoredKeys::SwipeSensibility.name, 0.5f);
    });
}
BENCHMARK(BM_StoredReadsByName)->Repetitions(25)->ReportAggregatesOnly(true);

void BM_StoredReadsByKey(benchmark::State& state) {
    StoredReadsOfALevelFrame(state, [](const engine::PrefStore& store) {
        return static_cast<float>(store.Get(Marvolt::Skelda::StoredKeys::LevelIndex)) +
               store.Get(Marvolt::Skelda::StoredKeys::SwipeSensibility);
    });
}
BENCHMARK(BM_StoredReadsByKey)->Repetitions(25)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
