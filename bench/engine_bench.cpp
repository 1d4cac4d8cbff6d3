// Frame-cost benchmarks of the engine layer on the headless backend: a typical scene, many
// tweens, and the heap allocations of a steady frame (counted_new.cpp counts operator new).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "backends/headless/headless.h"
#include "counted_new.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/visual.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Mesh;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

// ---------------------------------------------------------------------------------------------
// The typical scene: 100 objects, 12 endless tweens, 10 waiting routines.

constexpr int kSceneIndex = 1;
constexpr int kTiles = 57;
constexpr int kTilesWithChildren = 20;  // each has two children: a gem and a marker
constexpr int kOtherRoots = 3;          // director, ball, light
constexpr int kSceneObjects = kOtherRoots + kTiles + 2 * kTilesWithChildren;
static_assert(kSceneObjects == 100);
constexpr int kSceneTweens = 12;
constexpr int kSceneRoutines = 10;
constexpr int kWarmUpFrames = 600;  // 10 s: every short wait has resumed several times

// The one component type with a per-frame step: turns its object about y.
class Spinner : public engine::Component {
public:
    float degreesPerSecond = 90.0f;

    void OnFrame() override {
        angle_ += degreesPerSecond * GetEngine().time().DeltaTime();
        if (angle_ >= 360.0f) angle_ -= 360.0f;
        Object().SetLocalRotation(Quat::AxisAngle({0.0f, 1.0f, 0.0f}, angle_));
    }

private:
    float angle_ = 0.0f;
};

// Plain data a controller would keep on a tile; no per-frame step.
class TileInfo : public engine::Component {
public:
    int index = 0;
    int points = 1;
};

// Starts the scene's routines and tweens in its first frame, as a game controller does.
class Director : public engine::Component {
public:
    int ticks = 0;
    int wakes = 0;
    int updates = 0;

    void OnFirstFrame() override {
        engine::Engine& e = GetEngine();
        // 4 that sleep, 3 that resume every frame, 3 that alternate a frame and a short wait.
        for (int i = 0; i < 4; ++i) StartRoutine(Sleep());
        for (int i = 0; i < 3; ++i) StartRoutine(Tick());
        for (int i = 0; i < 3; ++i) StartRoutine(Pulse(0.1f + 0.1f * static_cast<float>(i)));

        engine::Tweens& tw = e.tweens();
        const Ease eases[] = {Ease::Linear, Ease::OutQuad, Ease::OutExpo, Ease::InExpo};
        for (int i = 0; i < kSceneTweens; ++i) {
            // Tiles 0, 2, 4, ...: each has a child for the local-y tweens.
            SceneObject* tile = e.FindObject("Tile[" + std::to_string(2 * i) + "]");
            float seconds = 0.5f + 0.125f * static_cast<float>(i);
            engine::Tween* t = nullptr;
            switch (i % 4) {
                case 0:
                    t = &tw.MoveY(*tile, 1.0f, seconds);
                    break;
                case 1:
                    t = &tw.ScaleTo(*tile, 1.25f, seconds);
                    break;
                case 2:
                    t = &tw.MoveX(*tile, 0.75f, seconds);
                    break;
                default:
                    t = &tw.MoveLocalY(*tile->Child(0), 1.5f, seconds);
                    break;
            }
            t->SetEase(eases[i % 4]).SetLoops(-1, LoopType::Yoyo);
            if (i % 3 == 0) t->OnUpdate([this] { ++updates; });
        }
    }

private:
    engine::Routine Sleep() {
        for (;;) co_await engine::WaitSeconds{1000.0f};
    }
    engine::Routine Tick() {
        for (;;) {
            ++ticks;
            co_await engine::NextFrame{};
        }
    }
    engine::Routine Pulse(float seconds) {
        for (;;) {
            co_await engine::NextFrame{};
            ++wakes;
            co_await engine::WaitSeconds{seconds};
        }
    }
};

void BuildScene(engine::Engine& e) {
    e.CreateObject("Director").AddComponent<Director>();

    SceneObject& ball = e.CreateObject("Ball");
    ball.SetLocalPosition({0.0f, 1.0f, -3.0f});
    ball.AddComponent<engine::MeshRenderer>().mesh = Mesh::Sphere;
    auto& body = ball.AddComponent<engine::SphereCollider>();
    body.SetMoving(true);
    body.radius = 0.5f;
    ball.AddComponent<Spinner>().degreesPerSecond = 360.0f;

    e.CreateObject("Light").AddComponent<engine::Light>();

    for (int i = 0; i < kTiles; ++i) {
        SceneObject& tile = e.CreateObject("Tile[" + std::to_string(i) + "]");
        tile.SetTag("Tile");
        tile.SetLocalPosition({0.0f, 0.0f, 2.0f * static_cast<float>(i)});
        tile.AddComponent<engine::MeshRenderer>();
        tile.AddComponent<engine::BoxCollider>().size = {1.5f, 0.2f, 1.5f};
        tile.AddComponent<TileInfo>().index = i;
        // Tiles 0, 2, 4, ... 38 carry a gem and a marker.
        if (i % 2 != 0 || i / 2 >= kTilesWithChildren) continue;
        SceneObject& gem = tile.CreateChild("Gem");
        gem.SetLocalPosition({0.0f, 0.8f, 0.0f});
        gem.AddComponent<engine::MeshRenderer>().mesh = Mesh::Gem;
        auto& trigger = gem.AddComponent<engine::SphereCollider>();
        trigger.SetTrigger(true);
        trigger.radius = 0.3f;
        gem.AddComponent<Spinner>();
        SceneObject& marker = tile.CreateChild("Marker");
        marker.SetLocalPosition({0.5f, 0.1f, 0.0f});
        marker.AddComponent<engine::MeshRenderer>().mesh = Mesh::Plane;
        marker.AddComponent<TileInfo>().points = 5;
    }
}

// Loads the scene and runs it into its steady state; false (with a message) when the scene is
// not what the benchmark claims to measure.
bool StartScene(engine::HeadlessBackend& backend, benchmark::State& state) {
    engine::Engine& e = backend.engine();
    e.RegisterScene(kSceneIndex, BuildScene);
    e.LoadSceneAsync(kSceneIndex);
    backend.RunFrames(kWarmUpFrames);
    if (e.Objects().size() != kSceneObjects || e.tweens().ActiveCount() != kSceneTweens ||
        e.routines().Count() != kSceneRoutines) {
        const std::string what =
            "the scene did not reach its steady state: " + std::to_string(e.Objects().size()) +
            " objects, " + std::to_string(e.tweens().ActiveCount()) + " tweens, " +
            std::to_string(e.routines().Count()) + " routines";
        state.SkipWithError(what.c_str());
        return false;
    }
    return true;
}

// Benchmark 1: one headless frame of the typical scene.
void BM_SceneFrame(benchmark::State& state) {
    engine::HeadlessBackend backend;
    if (!StartScene(backend, state)) return;
    for (auto _ : state) backend.RunFrame();
    state.counters["objects"] = static_cast<double>(backend.engine().Objects().size());
}
BENCHMARK(BM_SceneFrame)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

// ---------------------------------------------------------------------------------------------
// Benchmark 2: 1,000 live tweens, one per object, every property and ease.

constexpr int kManyTweens = 1000;

void MakeManyTweens(engine::Engine& e) {
    const Ease eases[] = {Ease::Linear, Ease::OutQuad, Ease::OutExpo, Ease::InExpo};
    // A tenth of the objects sit under a moved parent, so world writes go through a parent.
    SceneObject& lane = e.CreateObject("Lane");
    lane.SetLocalPosition({0.0f, -1.0f, 5.0f});
    for (int i = 0; i < kManyTweens; ++i) {
        SceneObject& o = i % 10 == 0 ? lane.CreateChild("Piece") : e.CreateObject("Piece");
        o.SetLocalPosition({0.1f * static_cast<float>(i % 50), 0.0f, static_cast<float>(i)});
        float seconds = 0.3f + 0.01f * static_cast<float>(i % 97);
        engine::Tweens& tw = e.tweens();
        engine::Tween* t = nullptr;
        switch (i % 5) {
            case 0:
                t = &tw.MoveX(o, 2.0f, seconds);
                break;
            case 1:
                t = &tw.MoveY(o, 2.0f, seconds);
                break;
            case 2:
                t = &tw.MoveZ(o, static_cast<float>(i) + 1.0f, seconds);
                break;
            case 3:
                t = &tw.MoveLocalY(o, 0.5f, seconds);
                break;
            default:
                t = &tw.ScaleTo(o, 1.5f, seconds);
                break;
        }
        t->SetEase(eases[i % 4]).SetLoops(-1, LoopType::Yoyo);
    }
}

// Tweens::Advance alone.
void BM_TweensAdvance1000(benchmark::State& state) {
    engine::HeadlessBackend backend;
    engine::Engine& e = backend.engine();
    MakeManyTweens(e);
    const float dt = backend.FrameTime();
    for (int i = 0; i < 60; ++i) e.tweens().Advance(dt);
    if (e.tweens().ActiveCount() != kManyTweens) {
        state.SkipWithError("the tweens did not stay live");
        return;
    }
    for (auto _ : state) e.tweens().Advance(dt);
    state.counters["tweens"] = static_cast<double>(e.tweens().ActiveCount());
}
BENCHMARK(BM_TweensAdvance1000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

// A whole headless frame whose only work is those tweens.
void BM_FrameWith1000Tweens(benchmark::State& state) {
    engine::HeadlessBackend backend;
    engine::Engine& e = backend.engine();
    MakeManyTweens(e);
    backend.RunFrames(60);
    if (e.tweens().ActiveCount() != kManyTweens) {
        state.SkipWithError("the tweens did not stay live");
        return;
    }
    for (auto _ : state) backend.RunFrame();
    state.counters["tweens"] = static_cast<double>(e.tweens().ActiveCount());
}
BENCHMARK(BM_FrameWith1000Tweens)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

// ---------------------------------------------------------------------------------------------
// Benchmark 3: heap allocations per steady frame of the typical scene (the target is 0).
// Only the frame itself is counted, never the benchmark library's own bookkeeping.

void CountFrameAllocations(benchmark::State& state, engine::HeadlessBackend& backend) {
    uint64_t allocations = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        const bench::CountedAllocations counted =
            bench::CountAllocations([&] { backend.RunFrame(); });
        allocations += counted.allocations;
        bytes += counted.bytes;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frames"] = frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames;
}

void BM_SceneAllocationsPerFrame(benchmark::State& state) {
    const uint64_t beforeBuild = bench::AllocationsSoFar();
    engine::HeadlessBackend backend;
    if (!StartScene(backend, state)) return;
    // Building 100 objects must have been counted; if not, a 0 below would mean nothing.
    if (bench::AllocationsSoFar() == beforeBuild) {
        state.SkipWithError("operator new is not being counted");
        return;
    }
    CountFrameAllocations(state, backend);
}
// 20,000 frames (about 5.5 minutes of game time): every wait but the 1000 s sleeps resumes.
BENCHMARK(BM_SceneAllocationsPerFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The same count for the frame with 1,000 tweens.
void BM_TweenFrameAllocationsPerFrame(benchmark::State& state) {
    engine::HeadlessBackend backend;
    MakeManyTweens(backend.engine());
    backend.RunFrames(60);
    CountFrameAllocations(state, backend);
}
BENCHMARK(BM_TweenFrameAllocationsPerFrame)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
