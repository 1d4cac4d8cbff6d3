// Benchmarks of the GLES renderer on the software rasterizer (an offscreen EGL context, as the
// screenshots use): a level frame a few seconds into a run at 720 x 1280, its draw calls and
// its CPU time, and the home screen's frame, also as the window draws it with a panel popping in.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/options.h"
#include "app/window_run.h"
#include "backends/desktop/folder_resources.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "backends/headless/headless.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace {

using engine::QuietLog;

constexpr uint64_t kSeed = 3;
constexpr uint64_t kRunFrames = 240;  // four seconds into the run

// A game on the headless backend (level `level`, or the home screen for 0), played for
// `frames` by the demo's hand, and a renderer on its own offscreen context.
struct Rig {
    QuietLog quiet;
    std::unique_ptr<engine::HeadlessBackend> backend;
    engine::FolderResources resources{engine::AssetsBesideExecutable()};
    engine::OffscreenGlContext context;
    std::unique_ptr<engine::GlesRenderer> renderer;

    bool Open(int level, uint64_t frames, std::string& error) {
        ivorela::Options options;
        options.mode = ivorela::RunMode::Demo;
        options.level = level;
        options.seed = kSeed;
        backend = ivorela::MakeHeadlessGame(options, false, error).backend;
        if (!backend) return false;
        engine::Engine& e = backend->engine();
        if (e.screen().width != 720 || e.screen().height != 1280) {
            error = "the headless screen is not 720 x 1280";
            return false;
        }
        e.LoadSceneAsync(level);
        if (level > 0) {
            ivorela::DemoOptions perfect;
            perfect.aimError = 0.0f;
            ivorela::DemoPlayer(*backend, kSeed, perfect).Play(frames);
        } else {
            for (uint64_t i = 0; i < frames; ++i) backend->RunFrame();
        }
        if (!context.Open(720, 1280, error)) return false;
        renderer = std::make_unique<engine::GlesRenderer>(resources);
        return true;
    }
};

// How the frames are drawn: the samples and the drawing size on a software rasterizer, and
// whether each is drawn whole, as if all of it had changed, or as a frame that moves after the
// frame before it, whose leading layers in common are copied back.
struct Drawing {
    int samples = 4;
    float scale = 1.0f;
    bool afterTheFrameBefore = false;
    float fullSizeShare = 1.0f;
};

// DrawFrame and glFinish, so the rasterizer's work on the frame is in the figure.
void DrawFrames(benchmark::State& state, int level, uint64_t frames, Drawing drawing = {}) {
    Rig rig;
    std::string error;
    const bool after = drawing.afterTheFrameBefore;
    if (!rig.Open(level, after ? frames - 1 : frames, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    rig.renderer->SetSoftwareSamples(drawing.samples);
    rig.renderer->SetSoftwareRenderScale(drawing.scale);
    rig.renderer->SetSoftwareFullSizeShare(drawing.fullSizeShare);
    rig.renderer->SetLayerCache(after);
    engine::Engine& e = rig.backend->engine();
    rig.renderer->DrawFrame(e);  // first frame: programs, meshes, the font and the pictures
    if (after) {
        rig.backend->RunFrame();
        rig.renderer->DrawFrame(e);  // keeps the picture of the layers the two frames share
    }
    glFinish();
    const int uploads = rig.renderer->TextureUploads();
    for (auto _ : state) {
        rig.renderer->Invalidate();
        rig.renderer->DrawFrame(e);
        glFinish();
    }
    state.counters["draw_calls"] = rig.renderer->DrawCalls();
    state.counters["layers_copied"] = rig.renderer->LayersCopied();
    state.counters["shapes_copied"] = rig.renderer->ShapesCopied();
    state.counters["uploads_per_frame"] = benchmark::Counter(
        rig.renderer->TextureUploads() - uploads, benchmark::Counter::kAvgIterations);
}

void BM_LevelFrame(benchmark::State& state) {
    DrawFrames(state, static_cast<int>(state.range(0)), kRunFrames);
}
// Medians of five: the software rasterizer's frame moves with what else uses the memory.
BENCHMARK(BM_LevelFrame)
    ->Arg(1)
    ->Arg(4)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5);

// The same with the window's samples on a software rasterizer.
void BM_LevelFrameWindow(benchmark::State& state) {
    DrawFrames(state, static_cast<int>(state.range(0)), kRunFrames, {1});
}
BENCHMARK(BM_LevelFrameWindow)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5);

void BM_HomeFrame(benchmark::State& state) { DrawFrames(state, 0, 60); }
BENCHMARK(BM_HomeFrame)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5);

// The home screen as the window draws it while something moves on it: its daily reward panel
// half-way through popping in (it opens three seconds after the screen), at the window's samples.
constexpr uint64_t kPanelPoppingIn = 186;

void BM_HomeFrameWindow(benchmark::State& state) { DrawFrames(state, 0, kPanelPoppingIn, {1}); }
BENCHMARK(BM_HomeFrameWindow)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5);

// The same frame after the one before it was drawn, as the window draws the pop-in: the home
// screen's layer and the panel's dimming, the same in both, are copied back and only the rest of
// the panel is drawn. Stops with an error if no layer was copied back.
void PopInFrames(benchmark::State& state, Drawing drawing) {
    drawing.afterTheFrameBefore = true;
    DrawFrames(state, 0, kPanelPoppingIn, drawing);
    if (state.counters["layers_copied"] < 1) state.SkipWithError("no layer was copied back");
}

// With the window's drawing size and pictures on a software rasterizer.
void BM_HomePopInWindow(benchmark::State& state) {
    PopInFrames(state, {ivorela::kSoftwareWindowSamples, ivorela::kSoftwareWindowScale, false,
                        ivorela::kSoftwareWindowFullSizeShare});
}
BENCHMARK(BM_HomePopInWindow)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5);

// With the home screen and the dimming copied back alone: the pixels of BM_HomeFrameWindow.
void BM_HomePopInSamePixels(benchmark::State& state) {
    PopInFrames(state, {ivorela::kSoftwareWindowSamples});
}
BENCHMARK(BM_HomePopInSamePixels)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
